/*
 * Checks the list of print jobs for a multi-fabric report, each a fabric file and a colourway
 * index, with one layout file for the whole list. Ticked colourways are turned into jobs, the list
 * is serialized and read back, and damaged input is refused without changing the list. The later
 * tests cover the limit of 300 jobs and the removal of rows.
 */
#include "reports/MultiFabricJobs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {
TMultiFabricJobList TwoJobs() {
  TMultiFabricJobList list;
  list.LayoutFile = "/data/layouts/four.FR3";
  // Ticks are matched to colourways by position, so this adds 0 and 2 and returns the number of
  // jobs added.
  EXPECT_EQ(list.AddTicked("/data/fabrics/shirt.zqf", {true, false, true}), 2);
  return list;
}
}  // namespace

TEST(MultiFabricJobs, TickedColourwaysBecomeJobsInListOrder) {
  const auto list = TwoJobs();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Jobs()[0], (TMultiFabricPrint{"/data/fabrics/shirt.zqf", 0}));
  EXPECT_EQ(list.Jobs()[1], (TMultiFabricPrint{"/data/fabrics/shirt.zqf", 2}));
}

TEST(MultiFabricJobs, ListFileIsWrittenFieldByField) {
  const auto bytes = TwoJobs().Serialize();
  const std::size_t L = std::string("/data/layouts/four.FR3").size(), F = std::string("/data/fabrics/shirt.zqf").size();
  // Version, layout length and text, job count, then for each job the name's length, its text and
  // the colourway: 34 + 2 x 31 = 96 bytes.
  ASSERT_EQ(bytes.size(), 4 + 4 + L + 4 + 2 * (4 + F + 4));
  TBinaryReader r(bytes);
  EXPECT_EQ(r.ReadI32(), 1);
  EXPECT_EQ(r.ReadI32(), std::int32_t(L));
  r.Skip(L);
  EXPECT_EQ(r.ReadI32(), 2);
  EXPECT_EQ(r.ReadI32(), std::int32_t(F));
  r.Skip(F);
  EXPECT_EQ(r.ReadI32(), 0);
  r.Skip(4 + F);
  EXPECT_EQ(r.ReadI32(), 2);
  EXPECT_TRUE(r.AtEnd());
}

TEST(MultiFabricJobs, SavedListReadsBackWhole) {
  // The process number in the folder name keeps test runs at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("mfc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "list.mfc").string();
  const auto saved = TwoJobs();
  ASSERT_TRUE(saved.Save(file));
  TMultiFabricJobList read;
  read.Load(file);
  EXPECT_EQ(read.LayoutFile, saved.LayoutFile);
  EXPECT_EQ(read.Jobs(), saved.Jobs());
  std::filesystem::remove_all(dir);
}

TEST(MultiFabricJobs, DamagedNewerOrTooLongListsAreRefusedAndTheListKept) {
  const auto good = TwoJobs().Serialize();
  // Builds a valid start with no job behind it, so a count of 5 promises more than the file holds,
  // while 301 and -1 are outside the allowed range.
  auto withCount = [&](std::int32_t n) {
    TBinaryWriter w;
    w.WriteI32(1);
    w.WriteAnsiString("x.FR3");
    w.WriteI32(n);
    return w.Take();
  };
  auto newer = good;
  // Integers are stored low byte first: byte 0 is the low byte of the version, and the last byte
  // of the file carries the sign of the last colourway.
  newer[0] = 2;
  auto badColourway = good;
  badColourway[good.size() - 1] = 0x80;  // last colourway negative
  const std::vector<std::vector<std::uint8_t>> cases = {
      std::vector<std::uint8_t>(good.begin(), good.end() - 3), newer, withCount(301), withCount(-1), withCount(5),
      badColourway, {}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh filled list for each case, so that a partly applied parse would show in the count or
    // the layout name.
    auto list = TwoJobs();
    EXPECT_THROW(list.Parse(cases[i]), ERefusedValue) << i;
    EXPECT_EQ(list.Count(), 2) << i;
    EXPECT_EQ(list.LayoutFile, "/data/layouts/four.FR3") << i;
  }
}

TEST(MultiFabricJobs, ListStopsAtThreeHundredJobs) {
  TMultiFabricJobList list;
  for (int i = 0; i < 299; ++i) ASSERT_TRUE(list.Add("f.zqf", 0));
  // With 299 jobs there is room for one of the three, so colourway 0 is added and the result is 1.
  EXPECT_EQ(list.AddTicked("g.zqf", {true, true, true}), 1);
  EXPECT_EQ(list.Count(), 300);
  EXPECT_FALSE(list.Add("h.zqf", 0));
  EXPECT_EQ(list.Jobs().back(), (TMultiFabricPrint{"g.zqf", 0}));
}

TEST(MultiFabricJobs, RemovingSelectedRowsKeepsTheOthersInOrder) {
  TMultiFabricJobList list;
  for (int i = 0; i < 5; ++i) list.Add("f" + std::to_string(i), i);
  // The numbers refer to the rows before any removal. The repeated 3 counts once and 9 and -1 are
  // ignored, so rows 0 and 3 go and 1, 2 and 4 remain.
  list.Remove({3, 0, 3, 9, -1});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Jobs()[0].Colourway, 1);
  EXPECT_EQ(list.Jobs()[1].Colourway, 2);
  EXPECT_EQ(list.Jobs()[2].Colourway, 4);
}
