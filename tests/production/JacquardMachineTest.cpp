// The hook table: painting rules, grid layout, presets and the harness plan.
#include <gtest/gtest.h>

#include <algorithm>

#include "production/JacquardMachine.h"
#include "production/StaubliTieUp.h"

TEST(JacquardMachine, ShiftClickWithDistributorKindWrapsAfter215) {
  TJacquardMachine m;
  // 215 is the last of the distributor codes 200 to 215, so hook 5 starts over at 200. The shift
  // click fills each hook after the last painted one up to the clicked one, counting up from the
  // code on hook 4.
  m.HookTypes[4] = 215;
  m.HookPaintKind = 2;
  m.LastPaintedHook = 4;
  m.ClickHook(8, true);
  EXPECT_EQ((std::vector<int>{m.HookTypes[5], m.HookTypes[6], m.HookTypes[7], m.HookTypes[8]}),
            (std::vector<int>{200, 201, 202, 203}));
  EXPECT_EQ(m.LastPaintedHook, 8);
  // After a design hook the count starts at 200 too.
  m.HookTypes[20] = HookDesign;
  // Hook 20 holds no distributor code to count on from, so the run over hooks 21 and 22 begins at
  // 200.
  m.LastPaintedHook = 20;
  m.ClickHook(22, true);
  EXPECT_EQ(m.HookTypes[21], 200);
  EXPECT_EQ(m.HookTypes[22], 201);
}

// A shift click behind the start paints nothing and makes the clicked hook the new start. The
// start itself is not painted by the next range either: from 5 to 7 only hooks 6 and 7 take kind
// 3.
TEST(JacquardMachine, ShiftClickBeforeTheLastHookOnlyMovesTheStart) {
  TJacquardMachine m;
  m.HookPaintKind = 3;
  m.LastPaintedHook = 10;
  m.ClickHook(5, true);
  EXPECT_EQ(m.HookTypes[5], 0);
  EXPECT_EQ(m.LastPaintedHook, 5);
  m.ClickHook(7, true);
  EXPECT_EQ((std::vector<int>{m.HookTypes[5], m.HookTypes[6], m.HookTypes[7]}), (std::vector<int>{0, 3, 3}));
}

TEST(JacquardMachine, DraggingWithSelvedgeKindKeepsSelvedgeAndDistributorHooks) {
  TJacquardMachine m;
  m.HookTypes[0] = 31;
  m.HookTypes[1] = 205;
  m.HookTypes[2] = HookDesign;
  m.HookPaintKind = 1;
  m.SelectedSelvedgeCode = 20;
  // Dragging replaces the design hook but passes over 31 and 205, so a sweep cannot wipe selvedges
  // and distributors already placed. The selected code 20 is stored as 21.
  for (int h = 0; h < 3; ++h) m.DragHook(h);
  EXPECT_EQ((std::vector<int>{m.HookTypes[0], m.HookTypes[1], m.HookTypes[2]}), (std::vector<int>{31, 205, 21}));
  // A plain click is deliberate and does overwrite a selvedge hook.
  m.ClickHook(0, false);
  EXPECT_EQ(m.HookTypes[0], 21);
}

TEST(JacquardMachine, GridColumnsRoundUp) {
  TJacquardMachine m;
  EXPECT_EQ(m.GridColumns(), 84);
  // 1344 hooks at 16 per column fill 84 columns exactly, so one more hook opens column 84. Its
  // first cell is 84 * 16 + 0 = 1344, and the cell below would be hook 1345, past the table, hence
  // -1.
  m.HookCount = 1345;
  m.ResizeHookTable(0);
  EXPECT_EQ(m.GridColumns(), 85);
  EXPECT_EQ(m.HookAt(84, 0), 1344);
  EXPECT_EQ(m.HookAt(84, 1), -1);
}

TEST(JacquardMachine, ResizingKeepsTheCodesAlreadyPainted) {
  TJacquardMachine m;
  m.HookTypes[3] = HookDesign;
  m.HeadCount = 2;
  m.ResizeHookTable(0);
  EXPECT_EQ(m.TotalHooks(), 2688);
  EXPECT_EQ(m.HookTypes[3], HookDesign);
  EXPECT_EQ(m.HookTypes[2000], HookUnused) << "a painted table grows with unused hooks";
}

TEST(JacquardMachine, ATableOfDesignHooksGrowsWithDesignHooks) {
  TJacquardMachine m;
  // With nothing but design hooks the added ones are design hooks too, unlike the partly painted
  // table of the test above. Shrinking then cuts the table to the new count.
  m.HookTypes.assign(1344, HookDesign);
  m.HookCount = 2688;
  m.ResizeHookTable(0);
  ASSERT_EQ(m.TotalHooks(), 2688);
  EXPECT_EQ(std::count(m.HookTypes.begin(), m.HookTypes.end(), HookDesign), 2688);
  m.HookCount = 672;
  m.ResizeHookTable(0);
  EXPECT_EQ(m.TotalHooks(), 672);
}

TEST(JacquardMachine, PresetsGiveTheirHeadsHooksAndDepth) {
  for (int tag = 0; tag < 3; ++tag) {
    TJacquardMachine m;
    ASSERT_TRUE(ApplyMachinePreset(m, true, tag));
    EXPECT_EQ(m.MachineType, mtJC4);
    EXPECT_EQ(m.HeadCount, tag + 2);
    EXPECT_EQ(m.HookCount, 3072);
    EXPECT_EQ(m.HookGridDepth, 32);
    EXPECT_EQ(m.TotalHooks(), 3072 * (tag + 2));
  }
  for (int tag = 1; tag <= 6; ++tag) {
    TJacquardMachine m;
    ASSERT_TRUE(ApplyMachinePreset(m, false, tag));
    EXPECT_EQ(m.MachineType, mtJC3);
    EXPECT_EQ(m.HeadCount, tag);
    EXPECT_EQ(m.HookCount, 1344);
    EXPECT_EQ(m.HookGridDepth, 14);
  }
  TJacquardMachine m;
  // Tags outside 0 to 2 for the first group and below 1 for the second are refused, and the hook
  // count keeps its default.
  EXPECT_FALSE(ApplyMachinePreset(m, true, 3));
  EXPECT_FALSE(ApplyMachinePreset(m, false, 0));
  EXPECT_EQ(m.HookCount, 1344);
}

TEST(StaubliTieUp, EveryHookOf1344HasACell) {
  TJacquardMachine m;
  for (int h = 1280; h < 1344; ++h) m.HookTypes[std::size_t(h)] = HookDesign;
  const TStaubliTieUp t = BuildStaubliTieUp(m);
  EXPECT_EQ(t.Width, 100);
  EXPECT_EQ(t.Height, 49);
  int drawn = 0;
  for (int y = 0; y < t.Height; ++y)
    for (int x = 0; x < t.Width; ++x) {
      const int h = StaubliTieUpHookAt(x, y);
      if (h >= 1280 && h < 1344) {
        EXPECT_EQ(t.Pixels[std::size_t(y * t.Width + x)], 3);
        ++drawn;
      }
    }
  EXPECT_EQ(drawn, 64);
}

TEST(StaubliTieUp, CellsFollowTheStaggeredColumns) {
  struct {
    int x, y, hook;
  } cases[] = {{1, 2, 0}, {2, 1, 16}, {1, 1, -1}, {9, 2, -1}, {1, 3, -1}, {10, 2, 128}, {8, 46, 127}};
  // Eight columns of 16 hooks make a group of 128, with a grid line between groups at x = 9.
  // Neighbouring columns start at y = 2 and y = 1. Hook 127 is the last of the eighth column, 15
  // steps of 3 below y = 1, so y = 46.
  for (const auto& c : cases) {
    EXPECT_EQ(StaubliTieUpHookAt(c.x, c.y), c.hook) << c.x << "," << c.y;
    if (c.hook >= 0) {
      int x = 0, y = 0;
      StaubliTieUpCellOf(c.hook, x, y);
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
  TJacquardMachine m;
  const TStaubliTieUp t = BuildStaubliTieUp(m);
  EXPECT_EQ(t.Pixels[0], TieUpGridLine);
  EXPECT_EQ(t.Pixels[std::size_t(1 * t.Width + 1)], 0);
}
