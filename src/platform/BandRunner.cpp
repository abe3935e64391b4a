// The threads are kept for the whole run: starting eight of them cost about
// as much as a short draw itself. Bands are handed out one at a time to the
// calling thread and to idle pool threads; the caller takes bands too, so a
// band that calls RunBands again never waits for a thread that is not free.
#include "platform/BandRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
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

// One call's bands. Done and Users change under the pool's mutex.
struct TBandJob {
  const std::function<void(int, int)>* Fn = nullptr;
  int Rows = 0, Bands = 0, Per = 0;
  std::atomic<int> Next{0};
  int Done = 0;   // bands that ended
  int Users = 0;  // pool threads that may still take a band
  std::vector<std::exception_ptr> Errors;

  // Runs bands until none is left to hand out; returns how many it ran.
  int RunSome() {
    int ran = 0;
    for (int i; (i = Next.fetch_add(1)) < Bands; ++ran) {
      const int first = i * Per, last = i == Bands - 1 ? Rows : first + Per;
      try {
        (*Fn)(first, last);
      } catch (...) {
        Errors[static_cast<std::size_t>(i)] = std::current_exception();
      }
    }
    return ran;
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
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Run(TBandJob& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const int wanted = std::min(job.Bands, EffectiveWorkerCount(0)) - 1;
      while (static_cast<int>(threads_.size()) < wanted) threads_.emplace_back([this] { Loop(); });
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    const int ran = job.RunSome();
    std::unique_lock<std::mutex> lock(mutex_);
    job.Done += ran;
    // Every band is handed out: no pool thread may take it up from now on.
    const auto queued = std::find(jobs_.begin(), jobs_.end(), &job);
    if (queued != jobs_.end()) jobs_.erase(queued);
    ended_.wait(lock, [&] { return job.Done == job.Bands && job.Users == 0; });
  }

private:
  TBandPool() = default;

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      TBandJob* job = jobs_.front();
      if (job->Next.load() >= job->Bands) {
        jobs_.pop_front();
        continue;
      }
      ++job->Users;
      lock.unlock();
      const int ran = job->RunSome();
      lock.lock();
      job->Done += ran;
      --job->Users;
      if (job->Done == job->Bands && job->Users == 0) ended_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<TBandJob*> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace

void RunBands(int rows, int workers, const std::function<void(int, int)>& fn) {
  if (rows <= 0) return;
  if (workers > rows) workers = rows;
  if (workers <= 1 || rows < 2) {
    fn(0, rows);
    return;
  }
  TBandJob job;
  job.Fn = &fn;
  job.Rows = rows;
  job.Bands = workers;
  job.Per = rows / workers;
  job.Errors.resize(static_cast<std::size_t>(workers));
  TBandPool::Instance().Run(job);
  for (auto& e : job.Errors)
    if (e) std::rethrow_exception(e);
}
