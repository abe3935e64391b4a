// A thread that stands for the user-interface thread in core tests: jobs
// posted to it run there in order; Drain waits until the queue is empty.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TOwnerLoop {
 public:
  TOwnerLoop() : thread_([this] { Loop(); }) {}
  ~TOwnerLoop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    queued_.notify_all();
  }
  // While held, the loop takes no job: the thread is "busy".
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = held;
    }
    changed_.notify_all();
  }
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !running_; });
  }
  // Waits until count jobs wait in the queue: a caller that posted one is
  // then waiting for it, which no fixed pause can promise.
  void WaitForQueued(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait(lock, [&] { return jobs_.size() >= count; });
  }
  std::thread::id Id() const { return thread_.get_id(); }
  std::function<void(std::function<void()>)> Poster() {
    return [this](std::function<void()> job) { Post(std::move(job)); };
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || (!held_ && !jobs_.empty()); });
      if (stop_) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      lock.unlock();
      job();
      lock.lock();
      running_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_, idle_, queued_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false, held_ = false, running_ = false;
  std::thread thread_;
};
