/*
 * Runs one job at a time and keeps its exception until someone waits. The job writes error_ and
 * the caller reads it only after the join, so it needs no lock.
 */
#include "platform/BackgroundJob.h"

#include <system_error>
#include <utility>

TBackgroundJob::~TBackgroundJob() { WaitQuietly(); }

void TBackgroundJob::Start(std::function<void()> job, bool ownThread) {
  WaitQuietly();
  started_ = true;
  auto run = [this, job = std::move(job)] {
    try {
      job();
    } catch (...) {
      error_ = std::current_exception();
    }
  };
  if (ownThread && std::thread::hardware_concurrency() > 1) {
    try {
      // The thread gets a copy of run, which leaves the job whole for the fallback below.
      thread_ = std::thread(run);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the job runs here, as on one core.
    }
  }
  run();
}

std::exception_ptr TBackgroundJob::WaitQuietly() {
  if (thread_.joinable()) thread_.join();
  started_ = false;
  return std::exchange(error_, nullptr);
}

void TBackgroundJob::Wait() {
  if (auto e = WaitQuietly()) std::rethrow_exception(e);
}
