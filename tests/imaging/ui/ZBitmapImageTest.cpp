/*
 * Converts small bitmaps of each listed pixel format to a QImage and checks size, colours and
 * whether the image shares the bitmap's memory. One pixel is set in a zeroed 3 x 2 bitmap, so a
 * flipped or shifted row shows up as a wrong colour.
 */
#include <gtest/gtest.h>

#include "imaging/ZBitmap.h"
#include "imaging/ui/ZBitmapImage.h"

namespace {

TEST(ZBitmapImage, PixelsShowInTheirColoursWhateverTheFormat) {
  struct {
    TPixelFormat pf;
    std::vector<std::uint8_t> pixel;  // at (1, 1)
    QRgb expected;
  } cases[] = {{pf1bit, {1}, qRgb(255, 255, 255)},        {pf4bit, {15}, qRgb(255, 255, 255)},
               {pf8bit, {2}, qRgb(30, 20, 10)},           {pf15bit, {0, 0, 31}, qRgb(255, 0, 0)},
               {pf16bit, {31, 0, 0}, qRgb(0, 0, 255)},    {pf24bit, {1, 2, 3}, qRgb(3, 2, 1)},
               {pf32bit, {1, 2, 3, 0}, qRgb(3, 2, 1)}};
  for (bool topDown : {false, true}) {
    for (auto& c : cases) {
      TZBitmap b;
      TPalArray pal;
      // Palette entries are stored blue, green, red, so entry 2 = {10, 20, 30} is expected as
      // qRgb(30, 20, 10).
      if (c.pf == pf8bit) pal = {{0, 0, 0, 0}, {5, 5, 5, 0}, {10, 20, 30, 0}};
      b.AllocateInMemory(3, 2, c.pf, topDown, pal);
      b.FillBytes(0);
      SetPixelValue(b, 1, 1, c.pixel.data());
      bool shared = false;
      QImage image = ZBitmapToQImage(b, &shared);
      ASSERT_FALSE(image.isNull()) << c.pf;
      EXPECT_EQ(image.width(), 3);
      EXPECT_EQ(image.height(), 2);
      // The alpha byte is forced on because the pf32bit case stores 0 there.
      EXPECT_EQ(image.pixel(1, 1) | 0xFF000000u, c.expected) << c.pf << " top-down " << topDown;
      EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, qRgb(0, 0, 0)) << c.pf;
      // Bottom-up bitmaps and 4-bit ones are expected to be copied.
      EXPECT_EQ(shared, topDown && c.pf != pf4bit);
    }
  }
}

// The green byte is written after the conversion, so only an image over the same memory can show
// it. Such an image needs its bitmap to stay alive.
TEST(ZBitmapImage, SharedImagesShowLaterChanges) {
  TZBitmap b;
  b.AllocateInMemory(2, 2, pf32bit, true);
  b.FillBytes(0);
  QImage image = ZBitmapToQImage(b);
  b.GetPixel(1, 0)[1] = 200;
  EXPECT_EQ(qGreen(image.pixel(1, 0)), 200);
  TZBitmap empty;
  EXPECT_TRUE(ZBitmapToQImage(empty).isNull());
}

}  // namespace
