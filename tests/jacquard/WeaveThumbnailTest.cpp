/*
 * Checks how a weave becomes a thumbnail: its size, its colours and its likeness to a properly
 * resampled picture. A weave that fits is drawn at 8 pixels a point with black frames, red for
 * warp up and white for weft up; a larger one is shrunk in proportion into the given height and
 * width. For the likeness test, a twill is rendered directly, then drawn in full and resampled to
 * the same size, and the two are compared by block averages. The last test uses a weave far too
 * big to be drawn in full first.
 */
#include "jacquard/WeaveThumbnail.h"

#include <gtest/gtest.h>

#include <cmath>

#include "JacquardFixture.h"
#include "imaging/DibImage.h"
#include "simulation/ThreadedResample.h"

namespace {

// One raised point in four, moving one end to the left on each row down: ends 0, 4, 8 on row 0,
// then 3, 7, 11 on row 1.
std::shared_ptr<TDibImage> Twill(int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) r += (x + y) % 4 == 0 ? '0' : '1';
    rows.push_back(r);
  }
  return jacfix::Weave(rows);
}

// The full 8-pixel picture resampled with the Lanczos kernel: the way the
// thumbnails were first made, kept here as the picture they must look like.
TWeaveThumbnail ResampledReference(const TDibImage& weave, int width, int height) {
  // At 8 pixels a point this is large: a 24 x 16 weave gives 192 x 128 pixels.
  const TWeaveThumbnail full = RenderWeavePicture(weave);
  TDibImage src, dst;
  CreateDib32(src, full.Width, full.Height);
  CreateDib32(dst, width, height);
  for (int y = 0; y < full.Height; ++y)
    for (int x = 0; x < full.Width; ++x)
      std::memcpy(src.GetScanLine(y) + x * 4, &full.Pixels[std::size_t(y) * std::size_t(full.Width) + std::size_t(x)], 4);
  ResampleBitmap32Threaded(src, dst, TDibRect{0, 0, full.Width, full.Height}, TDibRect{0, 0, width, height}, true, 2);
  TWeaveThumbnail t;
  t.Width = width;
  t.Height = height;
  t.Pixels.resize(std::size_t(width) * std::size_t(height));
  // Copied row by row through GetScanLine, so the thumbnail's top-down pixel array does not depend
  // on how the DIB lays out its rows.
  for (int y = 0; y < height; ++y) std::memcpy(&t.Pixels[std::size_t(y) * std::size_t(width)], dst.GetScanLine(y), std::size_t(width) * 4);
  return t;
}

TEST(WeaveThumbnailTest, ASmallWeaveIsShownUnscaledWithFramedSquares) {
  const auto weave = jacfix::Weave({"011", "110"});
  const TWeaveThumbnail t = RenderWeaveThumbnail(weave.get(), 56, 60);
  ASSERT_EQ(t.Width, 24);
  ASSERT_EQ(t.Height, 16);
  // Pixels map to points by dividing by 8: (3, 3) is point (0, 0), (11, 3) is point (1, 0) and
  // (19, 11) is point (2, 1).
  EXPECT_EQ(t.At(3, 3), 0xFFFF0000u) << "point (0, 0) is warp up: red";
  EXPECT_EQ(t.At(11, 3), 0xFFFFFFFFu);
  EXPECT_EQ(t.At(19, 11), 0xFFFF0000u) << "point (2, 1)";
  // The first and last pixel column of each 8-pixel square are frame, so neighbouring squares
  // share a black line two pixels thick and the interior is 6 x 6.
  for (int x : {0, 7, 8, 15, 16, 23}) EXPECT_EQ(t.At(x, 4), 0xFF000000u) << x;
  EXPECT_EQ(t.At(4, 15), 0xFF000000u);
  EXPECT_TRUE(RenderWeaveThumbnail(nullptr, 56, 60).Empty());
}

TEST(WeaveThumbnailTest, ALargeWeaveFitsItsCellKeepingItsShape) {
  int w = 0, h = 0;
  // The limits are passed height first: 56 high, 60 wide. Width binds here, as 60 / 192 is less
  // than 56 / 128, and the height follows as 128 * 60 / 192 = 40.
  WeaveThumbnailSize(24, 16, 56, 60, w, h);
  EXPECT_EQ(h, 40);  // 192 x 128 held by 60 pixels of width
  EXPECT_EQ(w, 60);
  WeaveThumbnailSize(24, 2, 56, 60, w, h);
  EXPECT_EQ(w, 60) << "a wide weave stays inside its column";
  EXPECT_EQ(h, 5);
  // Now the height binds: 300 pixels of width are offered, but a square weave stops at 56 x 56.
  WeaveThumbnailSize(2000, 2000, 56, 300, w, h);
  EXPECT_EQ(w, 56);
  EXPECT_EQ(h, 56);
}

TEST(WeaveThumbnailTest, DirectThumbnailLooksLikeTheResampledPicture) {
  for (auto [pw, ph] : {std::pair{24, 16}, std::pair{40, 40}, std::pair{13, 29}}) {
    const auto weave = Twill(pw, ph);
    const TWeaveThumbnail direct = RenderWeaveThumbnail(weave.get(), 56, 60);
    ASSERT_FALSE(direct.Empty());
    // The reference takes the size the direct thumbnail came out with, so the two can be compared
    // pixel for pixel.
    const TWeaveThumbnail reference = ResampledReference(*weave, direct.Width, direct.Height);
    // The kernels differ (an area average against a windowed sinc, which
    // rings along the frames), so the pictures are compared in 4 x 4 blocks.
    double sum = 0;
    int blocks = 0;
    // Blocks that would cross the right or bottom edge are left out, so no pixel is read outside
    // the pictures.
    for (int by = 0; by + 4 <= direct.Height; by += 4)
      for (int bx = 0; bx + 4 <= direct.Width; bx += 4)
        for (int shift : {0, 8, 16}) {
          // Sums of one colour channel over 16 pixels. The shifts cover the three colours and
          // leave out the top byte.
          double a = 0, b = 0;
          for (int y = by; y < by + 4; ++y)
            for (int x = bx; x < bx + 4; ++x) a += direct.At(x, y) >> shift & 0xFF, b += reference.At(x, y) >> shift & 0xFF;
          // Dividing by 16 turns the sums into averages, so the difference is in levels of 0 to
          // 255.
          sum += std::abs(a - b) / 16;
          ++blocks;
        }
    EXPECT_LT(sum / blocks, 6.0) << pw << " x " << ph;
  }
}

TEST(WeaveThumbnailTest, AHugeWeaveRendersAtTheCellsSizeOnly) {
  std::shared_ptr<TDibImage> weave = std::make_shared<TDibImage>();
  // Drawn at 8 pixels a point this would be 16000 x 16000 pixels, about 1 GB at 4 bytes each.
  ASSERT_TRUE(weave->CreateDib(2000, 2000, 8, BI_RGB, 256));
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 2000; ++x) weave->SetByte(x, y, 255);
  const TWeaveThumbnail t = RenderWeaveThumbnail(weave.get(), 56, 60);
  ASSERT_EQ(t.Width, 56);
  ASSERT_EQ(t.Height, 56);
  // All weft up: the white interiors (36 of 64 pixels a point) average with the black frames.
  const int grey = int(std::lround(255.0 * 36 / 64));
  // The expected grey is 255 * 36 / 64, rounded to 143. One thumbnail pixel spans nearly 36 points
  // each way, so where it falls on the frames hardly matters and a tolerance of 2 is enough.
  EXPECT_NEAR(int(t.At(20, 20) & 0xFF), grey, 2);
  EXPECT_EQ(t.At(20, 20) >> 16 & 0xFF, t.At(20, 20) & 0xFF);
}

}  // namespace
