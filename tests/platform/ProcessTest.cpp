/*
 * Runs real programs from argument lists and checks that arguments arrive unchanged and what a
 * failed start or a nonzero exit returns.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

TEST(Process, ArgumentsReachTheProgramAsTheyStand) {
  std::string out = ::testing::TempDir() + "process_args.txt";
  // Quotes, semicolons and $ stay text: no shell reads them.
  std::string tricky = "a b'; rm -rf / ; $(echo x) \"q\"";
  // The second "sh" fills $0, so tricky is $1 and out is $2; printf '%s' adds no newline that
  // would spoil the comparison.
  ASSERT_EQ(RunProgramAndWait({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}), 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, tricky);
  std::remove(out.c_str());
}

TEST(Process, AMissingProgramDoesNotStart) {
  EXPECT_FALSE(StartProgram({"vexa-weave-no-such-program"}));
  EXPECT_EQ(RunProgramAndWait({"vexa-weave-no-such-program"}), -1);
  EXPECT_FALSE(StartProgram({}));
  EXPECT_TRUE(StartProgram({"true"}));
  EXPECT_EQ(RunProgramAndWait({"false"}), 1);
}
