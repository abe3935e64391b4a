/*
 * Drives the print area dialog's state by mouse calls and checks what it leaves in the document
 * and in the shared print area. A drag only changes the selection itself; Accept writes the area,
 * and RestoreColourway puts the colourway back.
 */
#include "reports/PrintAreaSelection.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"

TEST(PrintAreaSelection, RectangleDrawnUpwardsIsStoredOrderedOnOk) {
  TReportsFixture f;
  f.D().ColourwayCount = 3;
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 0;
  TPrintAreaSelection s(f.Dm);
  s.Box = PrintableBoxOf(210, 297, 10, 10, 10, 10);
  s.MouseDown(5, 5);  // outside the box: nothing starts
  EXPECT_FALSE(s.Drawing());
  EXPECT_FALSE(s.MouseMove(50, 50, true));
  EXPECT_FALSE(s.OkEnabled());
  s.MouseDown(150, 200);
  EXPECT_TRUE(s.MouseMove(40, 30.5, true));
  EXPECT_FALSE(s.MouseMove(5, 5, true));  // outside: the last inside point stays
  s.MouseUp();
  EXPECT_TRUE(s.OkEnabled());
  EXPECT_EQ(s.PointerText(), "x : 5 mm    y : 5 mm");
  // Before Accept, Left and Top are the point where the drag began, while the sizes are already
  // positive: 150 - 40 = 110 and 200 - 30.5 = 169.5.
  EXPECT_EQ(s.RectangleText(), "Left : 150 mm Top : 200 mm  /  Width : 110 mm Height : 169.5 mm ");
  s.SelectedColourway = 2;
  s.Accept();
  const TSimulationPrintArea& a = SimulationPrintArea();
  EXPECT_EQ(a.Left, 40);
  EXPECT_EQ(a.Top, 30.5);
  EXPECT_EQ(a.Right, 150);
  EXPECT_EQ(a.Bottom, 200);
  EXPECT_EQ(f.D().WeftColourway, 2);
  s.RestoreColourway();
  EXPECT_EQ(f.D().CurrentColourway, 0);
  EXPECT_EQ(f.D().WarpColourway, 0);
  // The area is shared beyond this selection, so it is reset to keep it out of other tests.
  SimulationPrintArea() = {};
}

TEST(PrintAreaSelection, CancelKeepsThePreviousAreaAndColourway) {
  TReportsFixture f;
  f.D().ColourwayCount = 2;
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 1;
  SimulationPrintArea() = {20, 20, 100, 80};
  {
    TPrintAreaSelection s(f.Dm);
    s.Box = PrintableBoxOf(210, 297, 10, 10, 10, 10);
    s.MouseDown(30, 30);
    s.MouseMove(60, 60, true);
    s.SelectedColourway = 0;
    s.RestoreColourway();  // Cancel
  }
  // Without Accept the drag to 60 never reaches the stored area.
  EXPECT_EQ(SimulationPrintArea().Right, 100);
  EXPECT_EQ(f.D().CurrentColourway, 1);
  // Another orientation gives another box for the next drag.
  EXPECT_EQ(PrintableBoxOf(297, 210, 10, 10, 10, 10).Right, 287);
  SimulationPrintArea() = {};
}
