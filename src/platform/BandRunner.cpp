// The threads are kept for the whole run: starting eight of them cost about
// as much as a short draw itself. A call hands itself to idle pool threads
// at once, each through a slot of its own, and wakes them all with one
// notify on a shared counter: a woken thread takes its call from its slot
// without a lock, so no thread waits for another to wake. The bands are then
// taken one at a time by the calling thread and those threads as they free
// up; the caller takes bands too, so a band that calls RunBands again never
// waits for a thread that is not free. A thread that frees up while other
// calls still have bands left joins one of them before it goes idle.
#include "platform/BandRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

int EffectiveWorkerCount(int requested) {
  int hw = static_cast<int>(std::thread::hardware_concurrency());
  if (hw < 1) hw = 1;
  if (requested <= 0) return hw;
  return requested < hw ? requested : hw;
}

namespace {

// One call's bands.
struct TBandJob {
  const std::function<void(int, int)>* Fn = nullptr;
  int Rows = 0, Bands = 0, Per = 0;
  std::atomic<int> Next{0};
  // Pool threads that hold the call: handed it in their slot, or joined it
  // from the queue. The call ends when it has handed out every band and
  // this is back at zero.
  std::atomic<int> Users{0};
  std::vector<int> Handed;  // the threads whose slot it was put in
  std::vector<std::exception_ptr> Errors;

  void RunSome() {
    for (int i; (i = Next.fetch_add(1, std::memory_order_relaxed)) < Bands;) {
      const int first = i * Per, last = i == Bands - 1 ? Rows : first + Per;
      try {
        (*Fn)(first, last);
      } catch (...) {
        Errors[static_cast<std::size_t>(i)] = std::current_exception();
      }
    }
  }
};

class TBandPool {
public:
  static TBandPool& Instance() {
    static TBandPool pool;
    return pool;
  }

  ~TBandPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t i = 0; i < threads_.size(); ++i) slots_[i].Job.store(Stopping(), std::memory_order_release);
    }
    Wake();
    for (auto& t : threads_) t.join();
  }

  void Run(TBandJob& job, const std::function<void()>* beside) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const int wanted = std::min(job.Bands, capacity_ + 1) - 1;
      while (static_cast<int>(threads_.size()) < wanted) {
        const int me = static_cast<int>(threads_.size());
        threads_.emplace_back([this, me] { Loop(me); });
        idle_.push_back(me);
      }
      jobs_.push_back(&job);
      while (static_cast<int>(job.Handed.size()) < wanted && !idle_.empty()) {
        job.Handed.push_back(idle_.back());
        idle_.pop_back();
      }
      // Counted before any slot shows the call, so that no user is missed.
      job.Users.store(static_cast<int>(job.Handed.size()), std::memory_order_relaxed);
      for (const int t : job.Handed) slots_[t].Job.store(&job, std::memory_order_release);
    }
    if (!job.Handed.empty()) Wake();
    std::exception_ptr besideError;
    if (beside) {
      try {
        (*beside)();
      } catch (...) {
        besideError = std::current_exception();
      }
    }
    job.RunSome();
    {
      // Every band is handed out: no pool thread may take the call up from now on.
      std::lock_guard<std::mutex> lock(mutex_);
      const auto queued = std::find(jobs_.begin(), jobs_.end(), &job);
      if (queued != jobs_.end()) jobs_.erase(queued);
    }
    // A thread that has not woken yet is not waited for: its slot is taken back.
    for (const int t : job.Handed) {
      TBandJob* expected = &job;
      if (slots_[t].Job.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        job.Users.fetch_sub(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(t);
      }
    }
    if (job.Users.load(std::memory_order_acquire) != 0) {
      std::unique_lock<std::mutex> lock(endMutex_);
      ended_.wait(lock, [&] { return job.Users.load(std::memory_order_acquire) == 0; });
    }
    if (besideError) std::rethrow_exception(besideError);
  }

private:
  struct alignas(64) TSlot {
    std::atomic<TBandJob*> Job{nullptr};
  };

  TBandPool() : capacity_(EffectiveWorkerCount(0) - 1), slots_(std::make_unique<TSlot[]>(std::size_t(std::max(capacity_, 1)))) {}

  TBandJob* Stopping() { return &stop_; }

  void Wake() {
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
  }

  // The last user of a call tells its caller; the call is not touched after.
  void Leave(TBandJob& job) {
    if (job.Users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(endMutex_);
      ended_.notify_all();
    }
  }

  void Loop(int me) {
    std::atomic<TBandJob*>& slot = slots_[me].Job;
    for (;;) {
      TBandJob* job;
      for (;;) {
        const std::uint32_t seen = generation_.load(std::memory_order_acquire);
        if ((job = slot.exchange(nullptr, std::memory_order_acq_rel))) break;
        generation_.wait(seen, std::memory_order_acquire);
      }
      if (job == Stopping()) return;
      job->RunSome();
      Leave(*job);
      // Other calls with bands left are joined before going idle.
      for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto open = std::find_if(jobs_.begin(), jobs_.end(),
                                       [](TBandJob* j) { return j->Next.load(std::memory_order_relaxed) < j->Bands; });
        if (open == jobs_.end()) {
          idle_.push_back(me);
          break;
        }
        job = *open;
        job->Users.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        job->RunSome();
        Leave(*job);
      }
    }
  }

  const int capacity_;  // pool threads at most: one fewer than the processors
  std::unique_ptr<TSlot[]> slots_;
  std::atomic<std::uint32_t> generation_{0};
  std::mutex mutex_;  // jobs_, idle_ and threads_
  std::deque<TBandJob*> jobs_;
  std::vector<int> idle_;
  std::vector<std::thread> threads_;
  std::mutex endMutex_;
  std::condition_variable ended_;
  TBandJob stop_;  // put in every slot when the program ends
};

}  // namespace

void RunBands(int rows, int workers, const std::function<void(int, int)>& fn) {
  RunBandsBeside(rows, workers, {}, fn);
}

void RunBandsBeside(int rows, int workers, const std::function<void()>& beside,
                    const std::function<void(int, int)>& fn) {
  if (rows <= 0) {
    if (beside) beside();
    return;
  }
  if (workers > rows) workers = rows;
  if (workers <= 1 || rows < 2) {
    if (beside) beside();
    fn(0, rows);
    return;
  }
  TBandJob job;
  job.Fn = &fn;
  job.Rows = rows;
  job.Bands = workers;
  job.Per = rows / workers;
  job.Errors.resize(static_cast<std::size_t>(workers));
  TBandPool::Instance().Run(job, beside ? &beside : nullptr);
  for (auto& e : job.Errors)
    if (e) std::rethrow_exception(e);
}
