/*
 * Checks that Wait returns only when the job's work is done and passes its exception on once, and
 * that destroying a job waits for it too.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/BackgroundJob.h"

namespace {

TEST(BackgroundJob, WaitGivesTheJobsWorkOrItsException) {
  TBackgroundJob job;
  job.Wait();  // none started
  int made = 0;
  job.Start([&] { made = 42; });
  EXPECT_TRUE(job.Started());
  job.Wait();
  EXPECT_EQ(made, 42);
  EXPECT_FALSE(job.Started());

  job.Start([] { throw std::runtime_error("broken"); });
  EXPECT_THROW(job.Wait(), std::runtime_error);
  job.Wait();  // the exception is passed on once

  job.Start([] { throw std::runtime_error("broken"); });
  // A failure is reported as true instead of being thrown. It is then used up, so the second call
  // gives false.
  EXPECT_TRUE(job.WaitQuietly());
  EXPECT_FALSE(job.WaitQuietly());
}

TEST(BackgroundJob, RunsBesideTheCallerAndIsWaitedForWhenItGoes) {
  std::thread::id ran;
  int made = 0;
  {
    TBackgroundJob job;
    job.Start([&] {
      ran = std::this_thread::get_id();
      made = 1;
    });
  }
  EXPECT_EQ(made, 1) << "the destructor waits";
  // The thread is compared only where several hardware threads exist.
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_NE(ran, std::this_thread::get_id());
  }
}

}  // namespace
