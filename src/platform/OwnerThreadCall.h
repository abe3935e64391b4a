// Hands jobs from worker threads to the one thread that owns some state (the
// user-interface thread, which alone may touch the document) and waits for
// them with a time-out. The owner installs how a job is posted to it; a job
// that is still queued when its caller stops waiting never runs, so a job may
// use what lives on its caller's stack.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class TOwnerThreadCaller {
 public:
  using TPoster = std::function<void(std::function<void()>)>;
  explicit TOwnerThreadCaller(TPoster post);
  ~TOwnerThreadCaller();
  TOwnerThreadCaller(const TOwnerThreadCaller&) = delete;
  TOwnerThreadCaller& operator=(const TOwnerThreadCaller&) = delete;

  // True when job ran to its end (an exception of the job is passed on).
  // False when the time ran out before the owner took the job up, or when the
  // caller was closed; a job the owner has begun is always waited for.
  bool Run(const std::function<void()>& job, std::chrono::milliseconds timeout);
  // Releases every waiting caller and refuses new jobs; queued jobs are
  // dropped when their turn comes. Called by the owner at shutdown.
  void Close();
  bool Closed() const;

 private:
  struct TShared;
  std::shared_ptr<TShared> shared_;
  TPoster post_;
};
