/*
 * Checks the memory figures that TWindowsMemoryInfo works out, first from fixed meminfo and status
 * texts and then from the running system.
 */
#include "document/WindowsMemoryInfo.h"

#include <gtest/gtest.h>

TEST(WindowsMemoryInfo, ReadsTheMemoryStatusOfTheSystem) {
  const char* meminfo =
      "MemTotal:        8000000 kB\n"
      "MemFree:          500000 kB\n"
      "MemAvailable:    4089447 kB\n"
      "SwapTotal:       2000000 kB\n"
      "SwapFree:        1000000 kB\n";
  const char* status = "Name:\tweave\nVmSize:\t  1048576 kB\n";
  TWindowsMemoryInfo m;
  m.RefreshFrom(meminfo, status);
  EXPECT_EQ(m.MemoryLoad, 48);  // (8000000 - 4089447) x 100 / 8000000 = 48.9
  // The complement of the truncated load, 100 - 48; dividing 4089447 by 8000000 directly would
  // give 51.
  EXPECT_EQ(m.FreePercent, 52);
  // The argument picks the unit in powers of 1024, from 0 for bytes to 3 for gigabytes, rounding
  // down: 4089447 / 1024 = 3993.6 gives 3993.
  EXPECT_EQ(m.TotalPhys(1), 8000000);
  EXPECT_EQ(m.AvailPhys(0), 4089447LL * 1024);
  EXPECT_EQ(m.AvailPhys(3), 3) << "3.9 gigabytes available";
  EXPECT_EQ(m.AvailPhys(2), 3993);
  EXPECT_EQ(m.TotalPageFileBytes, 10000000ULL * 1024);
  EXPECT_EQ(m.AvailPageFileBytes, 5089447ULL * 1024);
  EXPECT_EQ(m.TotalVirtualBytes - m.AvailVirtualBytes, 1ULL << 30);
}

TEST(WindowsMemoryInfo, AFailedStatusLeavesZeroesAndAllFree) {
  TWindowsMemoryInfo m;
  m.RefreshFrom("garbage", "");
  EXPECT_EQ(m.MemoryLoad, 0);
  EXPECT_EQ(m.FreePercent, 100);
  EXPECT_EQ(m.TotalPhys(0), 0);
  m.Refresh();
  EXPECT_GT(m.TotalPhys(2), 0) << "this machine answers";
  EXPECT_LE(m.AvailPhysBytes, m.TotalPhysBytes);
}
