/*
 * Paints a rectangle of a 32-bit bitmap by dealing row numbers from an atomic counter to several
 * workers. The caller is worker 0; the others are threads of one process-wide pool, parked on a
 * condition variable between jobs. Raising a generation number under the mutex publishes a job,
 * and the caller returns once the pending count is zero.
 */
#include "imaging/ZRasterizer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/ZBitmap.h"
#include "platform/BandRunner.h"

namespace {

// Set in pool threads and in a caller while it runs its own share. A nested request then runs in
// line; going to the pool would block on runMutex_, which the outer job holds.
thread_local bool RasterInPoolJob = false;

class TRasterPool {
public:
  ~TRasterPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  int ThreadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(threads_.size());
  }

  void Run(int count, const std::function<void(int)>& job) {
    std::lock_guard<std::mutex> one(runMutex_);
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
    auto guarded = [&](int worker) {
      try {
        job(worker);
      } catch (...) {
        errors[static_cast<std::size_t>(worker)] = std::current_exception();
      }
    };
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (static_cast<int>(threads_.size()) < count - 1) {
        int slot = static_cast<int>(threads_.size()) + 1;
        // The new thread has not seen the job posted below.
        threads_.emplace_back([this, slot, seen = generation_] { Loop(slot, seen); });
      }
      // guarded refers to locals of Run, so Run must not leave before pending_ is 0; as guarded
      // catches what the job throws, the wait below is still reached.
      job_ = guarded;
      wanted_ = count;
      pending_ = count - 1;
      ++generation_;
    }
    wake_.notify_all();
    RasterInPoolJob = true;
    guarded(0);
    RasterInPoolJob = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return pending_ == 0; });
      job_ = nullptr;
    }
    for (auto& e : errors)
      if (e) std::rethrow_exception(e);
  }

private:
  void Loop(int slot, std::uint64_t seen) {
    RasterInPoolJob = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      // A smaller job leaves higher slots idle and outside pending_: with count 3, slots 1 and 2
      // work and slot 3 waits for another generation.
      if (slot >= wanted_) continue;
      std::function<void(int)> job = job_;
      lock.unlock();
      job(slot);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  std::function<void(int)> job_;
  std::uint64_t generation_ = 0;
  int wanted_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
};

TRasterPool& RasterPool() {
  static TRasterPool pool;
  return pool;
}

}  // namespace

void RunOnRasterPool(int count, const std::function<void(int)>& job) {
  if (count <= 1 || RasterInPoolJob) {
    // A count of 0 or less still runs worker 0 once. An exception here leaves at once, and the
    // remaining workers are not run.
    for (int w = 0; w < std::max(count, 1); ++w) job(w);
    return;
  }
  RasterPool().Run(count, job);
}

int RasterPoolThreadCount() { return RasterPool().ThreadCount(); }

TRasterizeStats RasterizeArea(TZBitmap& dst, const TRect& dstRect, const TRasterSampler& sample,
                              const TRasterAssign& assign, int workers) {
  TRasterizeStats stats;
  stats.Workers = EffectiveWorkerCount(workers);
  if (!dst.Allocated() || dst.BytesPerPixel() != 4 || !sample) return stats;
  // Cut to the picture: the rows still go round, but nothing is written outside.
  TRect r = dstRect;
  int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, dst.Height());
  int left = std::max(r.Left, 0), right = std::min(r.Right, dst.Width());
  if (bottom < top) bottom = top;
  // One before the first row, since each worker adds 1 to the old value. With top 0, bottom 3 and
  // two workers, rows 0 to 2 go out, then each worker draws one number past the end: RowsTaken is
  // 5.
  std::atomic<int> counter{top - 1};
  std::atomic<int> taken{0};
  RunOnRasterPool(stats.Workers, [&](int) {
    for (;;) {
      int y = counter.fetch_add(1, std::memory_order_relaxed) + 1;
      taken.fetch_add(1, std::memory_order_relaxed);
      if (y >= bottom) return;
      std::uint8_t* row = dst.Rows()[static_cast<std::size_t>(y)];
      for (int x = left; x < right; ++x) {
        std::uint32_t colour = sample(x, y);
        std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row) + x;
        if (assign)
          assign(*p, colour);
        else
          *p = colour;
      }
    }
  });
  stats.RowsTaken = taken.load();
  dst.SetModified(true);
  return stats;
}
