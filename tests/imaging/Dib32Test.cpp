/*
 * Checks the 32-bit drawing routines: plain, transparent and stretched copies, rectangle and line,
 * fill, flip, mirror and invert. Pictures are built in memory with pixels whose value tells where
 * they came from, then read back one by one. The transparent copies also write a number into a
 * second, 16-bit picture, the index map, at the places they draw. Large copies may be split into
 * bands by the global DibThreadCount, which a test changes only through a guard that sets it back
 * to 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "DibTestSupport.h"
#include "imaging/DibImage.h"

using namespace dibtest;

namespace {

// The map holds signed 16-bit numbers, low byte first, and GetScanLine counts y from the top.
std::int16_t IndexAt(const TDibImage& map, int x, int y) {
  const std::uint8_t* p = map.GetScanLine(y) + 2 * x;
  return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

// Spreads the sum of position and seed over all 32 bits, alpha included. The product wraps as
// unsigned numbers do, and as the factor is odd, different sums still give different colours.
void Fill32(TDibImage& im, std::uint32_t seed) {
  for (int y = 0; y < im.GetHeight(); ++y)
    for (int x = 0; x < im.GetWidth(); ++x) SetPixel32(im, x, y, (static_cast<std::uint32_t>(x * 31 + y * 17) + seed) * 2654435761u);
}

// Restores the band count whatever way a test ends.
struct TThreadCount {
  // The count is global, so without the guard a test that stops early would leave its bands to the
  // ones after it. The destructor sets 1, not the value found before.
  explicit TThreadCount(int n) { DibThreadCount = n; }
  ~TThreadCount() { DibThreadCount = 1; }
};

TEST(Dib32, FastBlitCopiesClippedRowsAndOnlyBetween32BitImages) {
  TDibImage src, dst, rgb;
  ASSERT_TRUE(CreateDib32(src, 6, 5));
  // The negative height makes a top-down picture, while the source is bottom-up, so the copy must
  // pair the rows by their place in the picture and not in memory.
  ASSERT_TRUE(CreateDib32(dst, 4, -4));
  ASSERT_TRUE(CreateDib24(rgb, 4, 4));
  Fill32(src, 1);
  // The source row -1 does not exist, so the copy starts one row lower in the destination. The
  // source has 6 - 3 = 3 columns left and the destination 4 - 1 = 3 rows.
  BltDibToDib32Fast(dst, src, 3, -1, 0, 0, 10, 10);  // rows from the top: source (3..5, 0..2) at (0, 1)
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pixel32(dst, x, y), x < 3 && y >= 1 ? Pixel32(src, x + 3, y - 1) : 0u) << x << "," << y;

  // A 24-bit destination has shorter pixels, so the call must leave it alone. The new picture is
  // still all zeros.
  BltDibToDib32Fast(rgb, src, 0, 0, 0, 0, 4, 4);
  for (std::uint32_t i = 0; i < rgb.ImageSize(); ++i) ASSERT_EQ(rgb.Bits()[i], 0);
}

TEST(Dib32, TransparentBlitTakesOnlyFullyOpaquePixelsAndRecordsTheirIndex) {
  TDibImage src, dst, map;
  ASSERT_TRUE(CreateDib32(src, 2, 1));
  ASSERT_TRUE(CreateDib32(dst, 3, 2));
  ASSERT_TRUE(CreateDib16(map, 3, 2));
  SetPixel32(src, 0, 0, 0xFF112233);  // alpha 255
  SetPixel32(src, 1, 0, 0xFE445566);  // alpha 254
  SetPixel32(dst, 1, 1, 0x01020304);
  SetPixel32(dst, 2, 1, 0x0A0B0C0D);
  TransBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 1, 1, 2, 1, 200, 7, &map);
  // The colour comes from the source, but the alpha is the one passed in, 200 = 0xC8, and not the
  // source's 255.
  EXPECT_EQ(Pixel32(dst, 1, 1), 0xC8112233u);
  EXPECT_EQ(IndexAt(map, 1, 1), 7);
  // Alpha 254 is not enough: the pixel keeps its old colour and the map its 0.
  EXPECT_EQ(Pixel32(dst, 2, 1), 0x0A0B0C0Du);
  EXPECT_EQ(IndexAt(map, 2, 1), 0);
  EXPECT_EQ(IndexAt(map, 1, 0), 0);

  // Without a map the colours still go; a map smaller than the destination
  // would be written past its rows, so nothing is drawn.
  TDibImage small;
  ASSERT_TRUE(CreateDib16(small, 2, 2));
  SetPixel32(dst, 0, 0, 0);
  TransBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 0, 0, 1, 1, 9, -3, &small);
  EXPECT_EQ(Pixel32(dst, 0, 0), 0u);
  TransBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 0, 0, 1, 1, 9, -3, nullptr);
  EXPECT_EQ(Pixel32(dst, 0, 0), 0x09112233u);
}

TEST(Dib32, StretchAtHalfScaleRepeatsEachSourceColumn) {
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib32(src, 3, 1));
  ASSERT_TRUE(CreateDib32(dst, 6, 2));
  for (int x = 0; x < 3; ++x) SetPixel32(src, x, 0, 0x80000000u + x);
  // The scale is 2 in both directions, so destination column x takes source column x / 2 and both
  // rows take the only source row.
  StretchBltDibToDib32Fast(dst, src, 0, 0, 3, 1, 0, 0, 6, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel32(dst, x, y), 0x80000000u + x / 2) << x << "," << y;

  // Hanging off the left: the visible columns show the source's right half.
  TDibImage off;
  ASSERT_TRUE(CreateDib32(off, 4, 1));
  // The stretch starts two columns left of the picture, so picture column 0 is stretch column 2
  // and shows source column 2 / 2 = 1. Column 2 shows 4 / 2 = 2.
  StretchBltDibToDib32Fast(off, src, 0, 0, 3, 1, -2, 0, 6, 1);
  EXPECT_EQ(Pixel32(off, 0, 0), 0x80000001u);
  EXPECT_EQ(Pixel32(off, 2, 0), 0x80000002u);

  // Equal sizes go to the plain copy.
  TDibImage same;
  ASSERT_TRUE(CreateDib32(same, 3, 1));
  StretchBltDibToDib32Fast(same, src, 0, 0, 3, 1, 0, 0, 3, 1);
  EXPECT_EQ(Pixel32(same, 2, 0), 0x80000002u);
}

TEST(Dib32, WideStretchesReachTheLastSourceColumnAndMatchTheGeneralStretch) {
  // Scales whose 256ths are not whole: a column step rounded to 256ths drifts
  // across a wide picture and never reaches the source's right edge.
  const struct {
    int SrcW, DstW;
  } cases[] = {{1000, 3000}, {700, 1000}, {3, 1000}};
  for (const auto& c : cases) {
    TDibImage src, fast, general;
    ASSERT_TRUE(CreateDib32(src, c.SrcW, 2));
    ASSERT_TRUE(CreateDib32(fast, c.DstW, 2));
    ASSERT_TRUE(CreateDib32(general, c.DstW, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.SrcW; ++x) SetPixel32(src, x, y, 0x01000000u * (y + 1) + static_cast<std::uint32_t>(x));
    StretchBltDibToDib32Fast(fast, src, 0, 0, c.SrcW, 2, 0, 0, c.DstW, 2);
    // The slower general stretch with the same arguments is the reference for the fast one.
    general.Stretch(src, 0, 0, c.SrcW, 2, 0, 0, c.DstW, 2);
    for (int y = 0; y < 2; ++y) {
      // For 1000 to 3000 the step is 85.33 / 256. Rounded to 85 it would give 2999 x 85 / 256 =
      // 995 in the last column, where 999 is right.
      EXPECT_EQ(Pixel32(fast, c.DstW - 1, y), 0x01000000u * (y + 1) + static_cast<std::uint32_t>(c.SrcW - 1)) << c.SrcW;
      // Differences are counted and reported once a row, as a drift would otherwise give hundreds
      // of messages.
      int differing = 0;
      for (int x = 0; x < c.DstW; ++x) differing += Pixel32(fast, x, y) != Pixel32(general, x, y);
      EXPECT_EQ(differing, 0) << c.SrcW << " -> " << c.DstW;
    }
  }
}

TEST(Dib32, TransparentStretchDrawsOpaqueSourcePixelsScaled) {
  TDibImage src, dst, map;
  ASSERT_TRUE(CreateDib32(src, 2, 1));
  ASSERT_TRUE(CreateDib32(dst, 4, 2));
  ASSERT_TRUE(CreateDib16(map, 4, 2));
  SetPixel32(src, 0, 0, 0xFF0000FF);
  SetPixel32(src, 1, 0, 0x7F00FF00);
  // Each source pixel covers a 2 x 2 block. The left one has alpha 255 and is drawn, the right one
  // has 0x7F and is left out, so columns 2 and 3 keep their 0 in the picture and in the map.
  TransStretchBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 2, 1, 0, 0, 4, 2, 255, 5, &map);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(Pixel32(dst, 0, y), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(dst, 1, y), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(dst, 2, y), 0u);
    EXPECT_EQ(IndexAt(map, 1, y), 5);
    EXPECT_EQ(IndexAt(map, 2, y), 0);
  }
}

// Runs the same three copies with 1, 4 and 7 bands and compares all bytes. Neither 41 nor 47 rows
// can be shared evenly among 4 or 7 bands, so rows lost or done twice at a seam would show.
TEST(Dib32, BandedCopiesGiveTheSameResultAsOneBand) {
  auto run = [](int bands) {
    TThreadCount count(bands);
    TDibImage src, dst, map;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return its bytes.
    EXPECT_TRUE(CreateDib32(src, 37, 41));
    EXPECT_TRUE(CreateDib32(dst, 53, 47));
    EXPECT_TRUE(CreateDib16(map, 53, 47));
    Fill32(src, 5);
    // The transparent copies draw only where alpha is 255, which the filling rarely gives. One
    // such pixel in every third row makes sure that they have something to do.
    for (int y = 0; y < 41; y += 3) SetPixel32(src, y % 37, y, 0xFF000000u | y);  // some opaque pixels
    BltDibToDib32Fast(dst, src, 2, 3, 1, 0, 30, 40);
    // Goes past the right and bottom edges, 20 + 37 > 53 and 10 + 41 > 47, so the bands are tried
    // together with clipping.
    TransBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 20, 10, 37, 41, 99, 4, &map);
    TransStretchBltDibToDib32FastAlphaIndex(dst, src, 0, 0, 37, 41, 3, 2, 45, 44, 17, 9, &map);
    std::vector<std::uint8_t> out(dst.Bits(), dst.Bits() + dst.ImageSize());
    // The map is added behind the picture, so the comparison covers the recorded numbers too.
    out.insert(out.end(), map.Bits(), map.Bits() + map.ImageSize());
    return out;
  };
  const auto one = run(1);
  EXPECT_EQ(run(4), one);
  EXPECT_EQ(run(7), one);
}

TEST(Dib32, FillRectClipsToThePicture) {
  // The right and bottom edges are not part of the rectangle: 8,7 to 20,20 in a 10 x 10 picture
  // fills columns 8 and 9 and rows 7 to 9. The last three cases have no width or lie outside.
  struct TCase {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // filled area, empty when nothing
  } cases[] = {
      {-5, -5, 3, 3, 0, 0, 3, 3},  {8, 7, 20, 20, 8, 7, 10, 10}, {2, 3, 4, 5, 2, 3, 4, 5},
      {3, 3, 3, 8, 0, 0, 0, 0},    {10, 0, 12, 5, 0, 0, 0, 0},   {-4, -4, 0, 5, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    TDibImage im;
    ASSERT_TRUE(CreateDib32(im, 10, 10));
    int changes = 0;
    im.OnChange = [&](TDibImage&) { ++changes; };
    FillRectDib32(im, c.x1, c.y1, c.x2, c.y2, 0x11223344);
    const bool filled = c.right > c.left;
    // A fill reports one change however many pixels it covers, and none when nothing is left after
    // clipping.
    EXPECT_EQ(changes, filled ? 1 : 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(Pixel32(im, x, y), inside ? 0x11223344u : 0u) << x << "," << y;
      }
  }
  TDibImage rgb;
  ASSERT_TRUE(CreateDib24(rgb, 2, 2));
  // Not a 32-bit picture, so it must stay as it was created.
  FillRectDib32(rgb, 0, 0, 2, 2, 0xFFFFFFFF);
  EXPECT_EQ(rgb.Bits()[0], 0);
}

TEST(Dib32, LineWrapsRoundThePictureAndLeavesOutTheEndPoint) {
  TDibImage im;
  ASSERT_TRUE(CreateDib32(im, 10, 10));
  // Four steps of one column and one row. The columns 8, 9, 10, 11 wrap to 8, 9, 0, 1, and the end
  // point 12,4 would be 2,4, which must stay empty.
  LineDib32(im, 8, 0, 12, 4, 0xFFABCDEF);
  EXPECT_EQ(im.LineColor, 0xFFABCDEFu);
  std::set<std::pair<int, int>> drawn;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (Pixel32(im, x, y)) {
        EXPECT_EQ(Pixel32(im, x, y), 0xFFABCDEFu);
        drawn.insert({x, y});
      }
  EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{8, 0}, {9, 1}, {0, 2}, {1, 3}}));

  // Negative coordinates come in from the far side; a shallow line steps evenly.
  TDibImage other;
  ASSERT_TRUE(CreateDib32(other, 10, 10));
  // Four columns and two rows apart, so y moves once every two columns: -1, -1, 0, 0 for x = -1 to
  // 2. Taken round the 10 x 10 picture, -1 becomes 9.
  LineDib32(other, -1, -1, 3, 1, 1);
  drawn.clear();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (Pixel32(other, x, y)) drawn.insert({x, y});
  EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{9, 9}, {0, 9}, {1, 0}, {2, 0}}));
}

// The colour is alpha 0x80 with full red. Red is the top five bits in both 16-bit formats, 0x7C00
// or 0xF800, stored low byte first. In 24 bits it is the third byte, and only the 32-bit picture
// keeps the alpha.
TEST(Dib32, FillDibWritesTheColourInEachImagesOwnPixelFormat) {
  struct TCase {
    const char* what;
    int bits;
    std::uint32_t compression;
    std::vector<std::uint8_t> pixel;  // bytes of one filled pixel
  } cases[] = {
      {"8 bits: index 0 whatever the colour", 8, BI_RGB, {0x00}},
      {"16-bit 5-5-5: two bytes a pixel", 16, BI_RGB, {0x00, 0x7C}},
      {"16-bit 5-6-5", 16, BI_BITFIELDS, {0x00, 0xF8}},
      {"24 bits", 24, BI_RGB, {0x00, 0x00, 0xFF}},
      {"32 bits", 32, BI_RGB, {0x00, 0x00, 0xFF, 0x80}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    ASSERT_TRUE(im.CreateDib(3, 4, c.bits, c.compression, c.bits == 8 ? 256 : 0));
    std::memset(im.Bits(), 0xAB, im.ImageSize());  // row padding must keep this
    int changes = 0;
    im.OnChange = [&](TDibImage&) { ++changes; };
    ASSERT_TRUE(FillDib(im, 0x80FF0000));
    // Unlike FillRectDib32, this fill does not report a change, so a caller that needs the report
    // has to make it.
    EXPECT_EQ(changes, 0);
    const std::size_t bpp = c.pixel.size();
    for (int y = 0; y < 4; ++y) {
      const std::uint8_t* row = im.GetScanLine(y);
      for (int x = 0; x < 3; ++x)
        ASSERT_EQ(std::vector<std::uint8_t>(row + x * bpp, row + (x + 1) * bpp), c.pixel) << x << "," << y;
      // Rows are filled up to a multiple of 4 bytes: three pixels leave 1 byte over at 8 bits, 2
      // at 16 bits, 3 at 24 bits and none at 32.
      for (std::size_t i = 3 * bpp; i < im.RowSize(); ++i) ASSERT_EQ(row[i], 0xAB) << "padding " << i;
    }
  }
  TDibImage one, empty, rle;
  ASSERT_TRUE(one.CreateDib(9, 2, 1, BI_RGB, 2));
  // As with 8 bits, a 1-bit picture takes index 0 even when the colour is white.
  EXPECT_TRUE(FillDib(one, 0xFFFFFFFF));
  EXPECT_EQ(one.Bits()[0], 0);
  // A picture without pixels and a run-length packed one are refused: packed rows have no fixed
  // place for a pixel.
  EXPECT_FALSE(FillDib(empty, 0));
  ASSERT_TRUE(rle.CreateDib(40, 2, 8, BI_RLE8, 256, 4));
  EXPECT_FALSE(FillDib(rle, 0));
}

TEST(Dib32, FlipMirrorAndInvertWorkOnBytesOrWords) {
  TDibImage im;
  ASSERT_TRUE(im.CreateDib(3, 3, 8, BI_RGB, 256));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) im.SetByte(x, y, static_cast<std::uint8_t>(10 * y + x));
  FlipDib8Vertical(im);
  EXPECT_EQ(im.GetByte(0, 0), 20);
  // The middle row of three stays where it is, still 10 11 12.
  EXPECT_EQ(im.GetByte(2, 1), 12);
  MirrorDib8Horizontal(im);
  // The top row is 20 21 22 after the flip and 22 21 20 after the mirror.
  EXPECT_EQ(im.GetByte(0, 0), 22);
  EXPECT_EQ(im.GetByte(1, 0), 21);
  InvertDib8(im);
  EXPECT_EQ(im.GetByte(0, 0), 255 - 22);
  // A row of three bytes is stored in four, so x = 3 would fall on the padding. Asking for it
  // gives 0 and not the byte there.
  EXPECT_EQ(im.GetByte(3, 0), 0);  // outside the picture

  TDibImage w;
  ASSERT_TRUE(CreateDib32(w, 4, 1));
  // The 5 in the low byte must stay there. A mirror that worked on single bytes would move it to
  // the top one.
  for (int x = 0; x < 4; ++x) SetPixel32(w, x, 0, 0x01000000u * x + 5);
  MirrorDib32Horizontal(w);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(w, x, 0), 0x01000000u * (3 - x) + 5);
  MirrorDib8Horizontal(w);  // not an 8-bit picture: left alone
  EXPECT_EQ(Pixel32(w, 0, 0), 0x03000005u);
}

}  // namespace
