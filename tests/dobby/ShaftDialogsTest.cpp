// The cores of the redistribution, redeployment and numeric peg plan dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dobby/NumericPegPlan.h"
#include "dobby/PickListRedeploy.h"
#include "dobby/ShaftRedistribution.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Shaft s of pick p holds p * 10 + s, so that every move shows; end e is on shaft e.
std::unique_ptr<TDM> ShaftDialogsFabric(int shafts, int picks) {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  auto& d = dm->Doc();
  d.JacquardMode = false;
  d.ShaftCount = shafts;
  d.PegPlanPicks = picks;
  d.DraftingRepeat = shafts;
  ResizeMatrix(d.PegPlan, picks, shafts, 1);
  // Pick 2, shaft 1 holds 21. The byte wraps above 255, so pick 26, shaft 0 would hold 260 - 256 =
  // 4; the larger plans here are only counted, not read.
  for (int p = 0; p < picks; ++p)
    for (int s = 0; s < shafts; ++s) d.PegPlan[p][s] = std::uint8_t(p * 10 + s);
  // One end per shaft is threaded by hand. RepeatDrafting continues from DraftingRepeat, which
  // therefore has to be set first.
  for (int e = 0; e < shafts; ++e) d.Drafting[e] = e;
  dm->RepeatDrafting();
  return dm;
}

TEST(ShaftRedistribution, MovesEveryShaftToItsDestination) {
  // Entry r is the one-based place that shaft r + 1 moves to. The lists cover a swap, cycles of
  // three and four, a cycle of three beside a swap (1-3-4 and 2-5), and no move at all; a cycle
  // fails if a column is overwritten before it has been read.
  struct Case {
    std::vector<std::string> destinations;
  } cases[] = {{{"2", "1", "3", "4"}}, {{"2", "3", "1"}}, {{"2", "3", "4", "1"}}, {{"3", "5", "4", "1", "2"}},
               {{"1", "2", "3"}}};
  for (const auto& c : cases) {
    TScopedScriptedUI ui;
    const int s = int(c.destinations.size());
    auto dm = ShaftDialogsFabric(s, 3);
    ASSERT_TRUE(RedistributeShafts(*dm, c.destinations));
    const auto& d = dm->Doc();
    // End r started on shaft r, so its new shaft is the destination itself, and column `to` must
    // hold what column r held. With "2", "3", "1" and r = 0, pick 2 has 20 in column 1.
    for (int r = 0; r < s; ++r) {
      const int to = std::stoi(c.destinations[std::size_t(r)]) - 1;
      EXPECT_EQ(d.Drafting[std::size_t(r)], to) << r;
      for (int p = 0; p < 3; ++p) EXPECT_EQ(d.PegPlan[p][std::size_t(to)], p * 10 + r) << r;
    }
    EXPECT_TRUE(dm->Modified());
  }
}

TEST(ShaftRedistribution, ADestinationUsedTwiceIsRefused) {
  TScopedScriptedUI ui;
  auto dm = ShaftDialogsFabric(4, 2);
  const TMatrix before = dm->Doc().PegPlan;
  // Place 2 is taken twice and place 1 by no shaft; the answer is the one-based 1 that the message
  // below also names.
  EXPECT_EQ(FirstMisplacedShaft({"2", "2", "3", "4"}), 1);
  EXPECT_FALSE(RedistributeShafts(*dm, {"2", "2", "3", "4"}));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "le cadre 1 doit être échangé une et une seule fois !");
  EXPECT_EQ(dm->Doc().PegPlan, before);
  // A text that is no number leaves place 2 unfilled and is reported like a misplaced shaft.
  EXPECT_EQ(FirstMisplacedShaft({"1", "x", "3"}), 2);
}

TEST(PickListRedeploy, ReadsListsAndGroups) {
  struct Case {
    const char* text;
    std::vector<int> picks;
  } cases[] = {
      {"2(1-2-)3-", {1, 2, 1, 2, 3}},
      {"2(1-2(3-))", {1, 3, 3, 1, 3, 3}},
      {"1-2-3", {1, 2}},
      {"0-1-", {1}},
      {"3-1-2-", {3, 1, 2}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto picks = ReadPickList(c.text);
    ASSERT_TRUE(picks) << c.text;
    EXPECT_EQ(*picks, c.picks) << c.text;
  }
}

TEST(PickListRedeploy, HugeGroupsAreRefusedBeforeTheyAreBuilt) {
  EXPECT_FALSE(ReadPickList("9999999(1-)"));
  // Each count is below the limit of 15000, but together they ask for 9999 * 9999 = 99980001
  // picks, so the limit has to hold for the product of nested groups.
  EXPECT_FALSE(ReadPickList("9999(9999(1-))"));
  EXPECT_FALSE(ReadPickList("15001(1-)"));
  auto full = ReadPickList("15000(1-)");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 15000u);
  TScopedScriptedUI ui;
  auto dm = ShaftDialogsFabric(4, 4);
  const TMatrix before = dm->Doc().PegPlan;
  EXPECT_FALSE(ApplyPickList(*dm, "9999999(1-)"));
  EXPECT_EQ(dm->Doc().PegPlan, before);
  EXPECT_EQ(ui.Messages.size(), 1u);
}

TEST(PickListRedeploy, RebuildsThePegPlanFromTheListedPicks) {
  TScopedScriptedUI ui;
  auto dm = ShaftDialogsFabric(3, 4);
  const TMatrix old = dm->Doc().PegPlan;
  // Picks are one-based: 4 and 2 take the old rows 3 and 1, and 9 lies past the four picks.
  ASSERT_TRUE(ApplyPickList(*dm, "4-2-9-"));
  const auto& d = dm->Doc();
  ASSERT_EQ(d.PegPlanPicks, 3);
  EXPECT_EQ(d.PegPlan[0], old[3]);
  EXPECT_EQ(d.PegPlan[1], old[1]);
  EXPECT_EQ(d.PegPlan[2], std::vector<std::uint8_t>(3, 0));  // past the plan: every shaft raised
  // A text without a single pick succeeds and leaves the plan at its three picks instead of
  // emptying it.
  ASSERT_TRUE(ApplyPickList(*dm, "nothing"));
  EXPECT_EQ(d.PegPlanPicks, 3);
}

TEST(NumericPegPlan, RowPairsFollowTheRoundingOfTheForm) {
  struct Case {
    // The count is no plain division: 10 and 20 picks both give two pairs, 30 gives four. A pair
    // is two rows of cells, hence twice as many rows below.
    int picks, pairs;
  } cases[] = {{12, 2}, {10, 2}, {5, 1}, {20, 2}, {30, 4}, {1, 1}};
  for (const auto& c : cases) {
    auto dm = ShaftDialogsFabric(4, c.picks);
    auto g = BuildNumericPegPlan(dm->Doc());
    EXPECT_EQ(g.RowPairs, c.pairs) << c.picks;
    EXPECT_EQ(g.Cells.size(), std::size_t(2 * c.pairs)) << c.picks;
  }
}

TEST(NumericPegPlan, ListsTheRaisedShaftsOfEveryPick) {
  auto dm = ShaftDialogsFabric(4, 12);
  auto& d = dm->Doc();
  for (auto& row : d.PegPlan) row = {1, 1, 1, 1};
  d.PegPlan[0] = {0, 1, 0, 0};   // pick 1: shafts 1, 3, 4
  d.PegPlan[11] = {1, 0, 1, 1};  // pick 12
  auto g = BuildNumericPegPlan(d);
  EXPECT_EQ(g.Cells[0][1], "1,3,4");
  // Pick 2 sits under pick 1 in the same pair; with its four shafts lowered its text is empty.
  EXPECT_EQ(g.Cells[1][1], "");
  EXPECT_EQ(g.Cells[3][1], "2");  // pick 12: second pair, lower row
  EXPECT_EQ(g.Cells[0][0], "1");
  EXPECT_EQ(g.Cells[2][8], "10");
  EXPECT_EQ(g.Cells[2][3], "");
}

TEST(NumericPegPlan, ExportReadsBackAsASpreadsheet) {
  auto dm = ShaftDialogsFabric(4, 12);
  auto& d = dm->Doc();
  for (auto& row : d.PegPlan) row = {1, 1, 1, 1};
  d.PegPlan[0] = {0, 1, 0, 0};
  d.PegPlan[11] = {1, 0, 1, 1};
  const std::string dir = PrivateTempFolder() + "pegplan-" + NewGuidText() + "/";
  ForceDirectories(dir);
  const std::string file = dir + "plan.xlsx";
  // An older file already stands at the path, so the export has to replace it and not just create
  // one.
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("old")));
  ASSERT_TRUE(ExportNumericPegPlan(BuildNumericPegPlan(d), file));
  // Read back with an independent reader.
  const std::string script = dir + "read.py";
  // The unnamed stream is closed at the end of this statement, so the script is fully written
  // before the interpreter opens it.
  std::ofstream(script) << "import sys, openpyxl\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "print(ws.max_row, ws['A1'].value, ws['B1'].value, ws['D4'].value, ws['I3'].value,\n"
                           "      ws['B4'].value, sorted(str(r) for r in ws.merged_cells.ranges)[0])\n";
  const std::string out = dir + "out.txt";
  // The system's interpreter, where the distribution installs openpyxl.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = python + " '" + script + "' '" + file + "' > '" + out + "' 2>&1";
  // Errors go to the same file as the output, so a failed import or an unreadable workbook shows
  // up in the test's message.
  ASSERT_EQ(std::system(command.c_str()), 0) << *ReadFileText(out);
  EXPECT_EQ(*ReadFileText(out), "4 1 1,3,4 None 10 2 A1:A2\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
