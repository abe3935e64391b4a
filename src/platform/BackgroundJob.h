// One job run on a thread of its own while its caller goes on with other
// work, and waited for before the caller uses what the job makes. The job
// shares nothing with the caller until Wait() returns; the destructor waits
// too, so what the job uses cannot go away under it.
#pragma once

#include <exception>
#include <functional>
#include <thread>

class TBackgroundJob {
public:
  TBackgroundJob() = default;
  ~TBackgroundJob();
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Starts job on a thread of its own, or on the calling thread when asked
  // to or where no second thread can run it. A job still running is waited
  // for first.
  void Start(std::function<void()> job, bool ownThread = true);
  bool Started() const { return started_; }
  // Waits for the job and passes on its exception; a no-op when none started.
  void Wait();
  // Waits for the job and hands back its exception instead of throwing it.
  std::exception_ptr WaitQuietly();

private:
  std::thread thread_;
  std::exception_ptr error_;
  bool started_ = false;
};
