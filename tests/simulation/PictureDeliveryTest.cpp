/*
 * Checks the last steps of a run: scaling rendered zones into strips of a target picture, turning
 * that picture the right way round, and handing it over as a file preview or to a window. The
 * strip and orientation tests call their functions directly. The two output tests build an output
 * from delivery options, call it on a tiny woven run and examine the picture that arrives.
 */
#include "simulation/PictureDelivery.h"

#include <gtest/gtest.h>

#include "SimulationTestSupport.h"

namespace {

TEST(PictureDelivery, StripsOfThreeZonesTileTheTarget) {
  TSimulationState s;
  s.TotalHeightPx = 300;
  s.ZoneHeightPx = 100;
  s.ZoneCount = 3;
  int next = 0;
  for (int z = 0; z < 3; ++z) {
    // 300 rendered rows shrink to 123, so the tops fall at 0, 41 and 82. Each bottom must equal
    // the next top, or the strips would leave a gap or overlap.
    const TDibRect r = StripRows(s, z * 100, 100, 50, 123);
    EXPECT_EQ(r.Top, next) << z;
    EXPECT_EQ(r.Top, int(z * 100.0 / 300 * 123)) << z;
    next = r.Bottom;
  }
  EXPECT_EQ(next, 123);
  s.ZoneCount = 1;
  EXPECT_EQ(StripRows(s, 0, 300, 50, 123), (TDibRect{0, 0, 50, 123}));
}

TEST(PictureDelivery, FirstPickAtTheBottomAndMirroredWithFirstEndAtRight) {
  for (bool right : {false, true}) {
    TDibImage p;
    CreateDib32(p, 2, 2);
    // Rendered bands: first end left, first pick top.
    PixelRowOf(p, 0)[0] = 1, PixelRowOf(p, 0)[1] = 2;
    PixelRowOf(p, 1)[0] = 3, PixelRowOf(p, 1)[1] = 4;
    OrientPicture(p, right);
    EXPECT_EQ(PixelAt(p, right ? 1 : 0, 1), 1u) << right;  // first end, first pick
    EXPECT_EQ(PixelAt(p, right ? 0 : 1, 0), 4u) << right;
  }
}

TEST(PictureDelivery, FilePreviewIs123SquareAndFailedConversionIsReportedOnce) {
  TTinyRun t({{0, 1}, {1, 0}}, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
  std::shared_ptr<TDibImage> preview;
  int failures = 0;
  TDeliveryOptions options;
  options.OnConversionFailed = [&] { ++failures; };
  options.HighQualityResampling = false;
  ASSERT_TRUE(MakeFilePreviewOutput(options, preview)(t.run));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->GetWidth(), 123);
  EXPECT_EQ(preview->GetHeight(), 123);
  // A failed conversion does not fail the output: the preview above is still delivered, and the
  // callback fires once for the whole picture.
  EXPECT_EQ(failures, 1);
  // Unconverted Lab, flipped: the bottom-left pixel is end 0 under pick 0
  // (warp over in the plain weave's first pick).
  EXPECT_EQ(PixelAt(*preview, 0, 122) & 0xFFFFFF, TTinyRun::WarpColourOf(0) & 0xFFFFFF);
}

TEST(PictureDelivery, WindowOutputHandsOverThePictureOfTheShownSize) {
  TTinyRun t({{0, 1}, {1, 0}}, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
  t.run.Request.ShownWidth = 24;
  t.run.Request.ShownHeight = 36;
  int w = 0, h = 0;
  TDeliveryOptions options;
  ASSERT_TRUE(MakeWindowOutput(options, [&](TDibImage& p) { w = p.GetWidth(), h = p.GetHeight(); })(t.run));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 36);
}

}  // namespace
