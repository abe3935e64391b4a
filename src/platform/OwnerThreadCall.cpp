/*
 * Runs a job on another thread while the calling thread blocks. Run posts a wrapper and waits on a
 * condition variable; wrapper and waiter settle under one mutex who moves the job out of Queued,
 * so it either runs to its end or never starts. The shared block and the job state are
 * reference-counted, so a wrapper that comes late still finds them valid.
 */
#include "platform/OwnerThreadCall.h"

#include <condition_variable>
#include <exception>
#include <mutex>

struct TOwnerThreadCaller::TShared {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Closed = false;
};

namespace {

enum class TJobState { Queued, Running, Done, Dropped };

struct TJob {
  TJobState State = TJobState::Queued;
  std::exception_ptr Error;
};

}  // namespace

TOwnerThreadCaller::TOwnerThreadCaller(TPoster post) : shared_(std::make_shared<TShared>()), post_(std::move(post)) {}

TOwnerThreadCaller::~TOwnerThreadCaller() { Close(); }

bool TOwnerThreadCaller::Run(const std::function<void()>& job, std::chrono::milliseconds timeout) {
  auto shared = shared_;
  auto state = std::make_shared<TJob>();
  {
    std::lock_guard<std::mutex> lock(shared->Mutex);
    if (shared->Closed || !post_) return false;
  }
  // The posted job holds only shared state and, while its caller waits, the
  // caller's job; a dropped job touches neither.
  const std::function<void()>* body = &job;
  post_([shared, state, body] {
    {
      // Checking and claiming are one locked step: once Running is set, the caller can no longer
      // drop the job, and body stays valid.
      std::lock_guard<std::mutex> lock(shared->Mutex);
      if (state->State != TJobState::Queued) return;
      state->State = TJobState::Running;
    }
    // The job runs unlocked, so Close and other callers are not held up; its exception is kept for
    // the caller's thread.
    std::exception_ptr error;
    try {
      (*body)();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(shared->Mutex);
    state->Error = error;
    state->State = TJobState::Done;
    shared->Changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(shared->Mutex);
  shared->Changed.wait_for(lock, timeout, [&] { return state->State == TJobState::Done || shared->Closed; });
  // Still Queued means a time-out or Close; the mark makes the wrapper return early.
  if (state->State == TJobState::Queued) {
    state->State = TJobState::Dropped;
    return false;
  }
  // Begun: the owner is running it now and will finish.
  shared->Changed.wait(lock, [&] { return state->State == TJobState::Done; });
  if (state->Error) std::rethrow_exception(state->Error);
  return true;
}

void TOwnerThreadCaller::Close() {
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  shared_->Closed = true;
  shared_->Changed.notify_all();
}

bool TOwnerThreadCaller::Closed() const {
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  return shared_->Closed;
}
