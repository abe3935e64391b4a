/*
 * Checks BuildColourwaySheet, which renders the ticked colourways of a fabric through a caller's
 * callback and lays the pictures out as captioned cells. The callbacks here record which weft
 * colourway the document holds at each call, return no picture, or throw. The build switches the
 * document's colourway while it works, so the tests also read the document's colourway fields
 * afterwards.
 */
#include "reports/ColourwaySheet.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "imaging/DibImage.h"

TEST(ColourwaySheet, TickedColourwaysSitSideBySideAndTheColourwayComesBack) {
  TReportsFixture f;
  f.D().ColourwayCount = 5;
  for (int i = 0; i < 5; ++i) f.D().ColourwayWeftNames[i] = "C" + std::to_string(i);
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 3;
  std::vector<int> rendered;
  // The picture comes back half as high as asked, 80 / 2 = 40, so the stacked spacing below shows
  // that the layout follows the real picture height and not the request.
  const auto render = [&rendered](TDM& dm, double w, double h) {
    rendered.push_back(dm.Doc().WeftColourway);
    auto p = std::make_shared<TDibImage>();
    p->CreateDib(int(w), int(h) / 2, 32);
    return p;
  };
  TColourwaySheetRequest r;
  r.WidthMm = 120;
  r.HeightMm = 80;
  r.Columns = 4;
  r.Ticked = {false, true, false, true, false};
  const auto cells = BuildColourwaySheet(f.Dm, r, render);
  EXPECT_EQ(rendered, (std::vector<int>{1, 3}));
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].PictureLeft, 50);
  EXPECT_EQ(cells[0].PictureTop, 12);
  EXPECT_EQ(cells[0].LabelLeft, 70);
  EXPECT_EQ(cells[1].PictureLeft, 120 + 50);
  EXPECT_EQ(cells[1].PictureTop, 12);
  // The caption joins the weft name with the colourway's number counted from 1, so index 3 shows
  // as 4.
  EXPECT_EQ(cells[1].Caption, "C3 - (4)");
  EXPECT_EQ(f.D().CurrentColourway, 3);
  EXPECT_EQ(f.D().WarpColourway, 3);
  // One column stacks them, H + 20 apart; selvedges shown take the asked proportions.
  r.Columns = 1;
  r.SelvedgesShown = true;
  const auto stacked = BuildColourwaySheet(f.Dm, r, render);
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[1].PictureTop - stacked[0].PictureTop, 40 + 20);
  // The width follows from the picture height and the asked 120 : 80, so 40 x 120 / 80 = 60.
  EXPECT_EQ(stacked[0].PictureWidth, 60);
}

TEST(ColourwaySheet, FailedRenderGivesNoCellAndAnExceptionStillRestoresTheColourway) {
  TReportsFixture f;
  f.D().ColourwayCount = 3;
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 2;
  TColourwaySheetRequest r;
  r.Ticked = {true, true, true};
  EXPECT_TRUE(BuildColourwaySheet(f.Dm, r, [](TDM&, double, double) { return std::shared_ptr<TDibImage>(); }).empty());
  // The throw comes at the first ticked colourway, 0, so finding 2 afterwards cannot be a leftover
  // of the last step.
  EXPECT_THROW(BuildColourwaySheet(f.Dm, r, [](TDM&, double, double) -> std::shared_ptr<TDibImage> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(f.D().CurrentColourway, 2);
  // A step that says stop ends the run after the first colourway.
  int calls = 0;
  BuildColourwaySheet(f.Dm, r, [&calls](TDM&, double, double) { ++calls; return std::shared_ptr<TDibImage>(); },
                      [](int) { return false; });
  EXPECT_EQ(calls, 1);
}
