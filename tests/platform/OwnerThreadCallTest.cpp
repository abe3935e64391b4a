/*
 * Checks running a job on the thread of an owner loop while the calling thread waits for it, up to
 * a time limit. Each test posts through the loop's poster. Hold(true) keeps a posted job in the
 * queue so that the timeout or Close comes first; Hold(false) and Drain then give it the chance to
 * run before the flag is read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "../support/OwnerLoop.h"
#include "platform/OwnerThreadCall.h"

namespace owner_thread_call_test {

using namespace std::chrono_literals;

TEST(OwnerThreadCall, AJobRunsOnTheOwnersThreadAndItsCallerWaitsForIt) {
  TOwnerLoop owner;
  TOwnerThreadCaller caller(owner.Poster());
  std::thread::id ranOn;
  int value = 0;
  EXPECT_TRUE(caller.Run(
      [&] {
        // Plain variables will do here: Run returns true only once the job has ended, so the reads
        // below cannot race with these writes.
        ranOn = std::this_thread::get_id();
        value = 42;
      },
      2s));
  EXPECT_EQ(ranOn, owner.Id());
  EXPECT_EQ(value, 42);
  EXPECT_THROW(caller.Run([] { throw std::runtime_error("x"); }, 2s), std::runtime_error);
}

TEST(OwnerThreadCall, AJobNotTakenUpInTimeNeverRuns) {
  TOwnerLoop owner;
  TOwnerThreadCaller caller(owner.Poster());
  std::atomic<bool> ran{false};
  owner.Hold(true);
  EXPECT_FALSE(caller.Run([&] { ran = true; }, 50ms));
  owner.Hold(false);
  owner.Drain();
  EXPECT_FALSE(ran) << "the job may use its caller's stack, which is gone";
}

TEST(OwnerThreadCall, CloseReleasesAWaitingCallerAndRefusesNewJobs) {
  TOwnerLoop owner;
  TOwnerThreadCaller caller(owner.Poster());
  owner.Hold(true);
  std::atomic<int> result{-1};
  std::atomic<bool> ran{false};
  // A wait far past the test's own time limit: only Close can end it in time.
  std::thread waiter([&] { result = caller.Run([&] { ran = true; }, 24h) ? 1 : 0; });
  // Close must find the job already queued; called earlier, it would only test the refusal of a
  // new job.
  owner.WaitForQueued(1);
  caller.Close();
  waiter.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(caller.Run([&] { ran = true; }, 1s));
  owner.Hold(false);
  owner.Drain();
  EXPECT_FALSE(ran);
}

}  // namespace owner_thread_call_test
