/*
 * Checks how a large picture becomes a small one and how the result is stored as JPEG. Solid
 * supplies uniform pictures, and the other sources are written pixel by pixel, three bytes each,
 * so the expected bytes can be worked out by hand. The caller sizes the target first, and
 * MakeThumbnail fills it from the source.
 */
#include "catalogue/ThumbPicture.h"

#include <gtest/gtest.h>

namespace {

TThumbPicture Solid(int w, int h, std::uint8_t v) {
  TThumbPicture p;
  p.SetSize(w, h);
  p.Fill(v, v, v);
  return p;
}

}  // namespace

TEST(FitSize, KeepsShapeAndSmallPictures) {
  struct {
    int w, h, maxW, maxH, ew, eh;
  } cases[] = {
      {1000, 10, 112, 84, 112, 1}, {0, 0, 112, 84, 0, 0},     {50, 40, 112, 84, 50, 40},
      {300, 100, 112, 84, 112, 37}, {100, 300, 112, 84, 28, 84}, {200, 200, 112, 84, 84, 84},
      {112, 20, 112, 84, 112, 20},  {400, 350, 112, 84, 96, 84},
  };
  // The tighter limit sets the scale and the other side is cut down to a whole number: 300 x 100
  // gives 112 wide and 100 x 112 / 300 = 37.3, so 37.
  for (const auto& c : cases) {
    const auto [w, h] = FitSize(c.w, c.h, c.maxW, c.maxH);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(MakeThumbnail, AveragesBlocksAndScalesByTheCopysFactor) {
  // Columns alternate 0 and 200: every 2 x 2 block averages to 100.
  TThumbPicture source;
  source.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) source.Row(y)[x * 3 + c] = x % 2 ? 200 : 0;
  TThumbPicture builder;
  builder.SetSize(2, 2);
  MakeThumbnail(source, builder, false, TShrinkKind::Builder);
  EXPECT_EQ(builder.Row(1)[3], 100);
  // The view's copy scales by 2^24 - 1 and lands one below.
  TThumbPicture view;
  view.SetSize(2, 2);
  MakeThumbnail(source, view, false, TShrinkKind::View, 1, 1);
  EXPECT_EQ(view.Row(0)[0], 99);
}

TEST(MakeThumbnail, CopiesPicturesThatFitAndSharpensOnlyEdges) {
  const TThumbPicture small = Solid(20, 10, 77);
  TThumbPicture out;
  out.SetSize(20, 10);
  MakeThumbnail(small, out, true, TShrinkKind::Builder);
  EXPECT_EQ(out.Bits, small.Bits);

  // A uniform picture stays uniform under the sharpening; a bright spot grows.
  TThumbPicture spot = Solid(12, 12, 100);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      for (int c = 0; c < 3; ++c) spot.Row(y)[x * 3 + c] = 200;
  TThumbPicture sharp;
  sharp.SetSize(6, 6);
  // An inner pixel is weighed against its four diagonal neighbours: pixel (1, 1) meets the bright
  // 2 x 2 spot only at the corner (2, 2). The weights add up to 17 - 4 = 13, the divisor, which
  // keeps a uniform area unchanged.
  MakeThumbnail(spot, sharp, true, TShrinkKind::Builder);
  EXPECT_EQ(sharp.Row(0)[0], 100);  // the border is left alone
  EXPECT_EQ(sharp.Row(1)[1 * 3], 92);  // (17 x 100 - 3 x 100 - 200) / 13
  EXPECT_EQ(sharp.Row(2)[2 * 3], 224);  // (17 x 200 - 92 - 92 - 100 - 200) / 13: the upper neighbours are already sharpened
  TThumbPicture flat;
  flat.SetSize(6, 6);
  MakeThumbnail(Solid(12, 12, 100), flat, true, TShrinkKind::Builder);
  EXPECT_EQ(flat.Bits, Solid(6, 6, 100).Bits);
}

TEST(ThumbJpeg, RoundTripsSizeAndColour) {
  const TThumbPicture p = Solid(37, 21, 180);
  const auto jpeg = EncodeThumbJpeg(p, 80);
  ASSERT_GT(jpeg.size(), 100u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  TThumbPicture back;
  ASSERT_TRUE(DecodeThumbJpeg(jpeg, back));
  EXPECT_EQ(back.Width, 37);
  EXPECT_EQ(back.Height, 21);
  EXPECT_NEAR(back.Row(10)[30], 180, 3);
  // A right start marker is not enough: what follows it has to decode too, and the failure comes
  // back as false.
  const std::vector<std::uint8_t> junk{0xFF, 0xD8, 1, 2, 3};
  EXPECT_FALSE(DecodeThumbJpeg(junk, back));
}
