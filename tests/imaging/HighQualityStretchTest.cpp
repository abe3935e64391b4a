/*
 * Checks the bilinear and the cubic stretch by properties that can be computed without a reference
 * picture: flat areas stay flat, a checkerboard averages to grey, ramps stay straight, and
 * mirrored input gives mirrored output. These cases build a TPicture, pass it through Stretched
 * and compare bytes. The last two use DIBs instead, to cover pixel formats, row order and saving
 * to a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "imaging/Bitmap32Bridge.h"
#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Folders.h"

namespace {

// Holds tightly packed rows with interleaved channels. View points into Bytes, so the picture must
// outlive the view and Bytes must not be resized while one is in use.
struct TPicture {
  int Width, Height, Bpp;
  std::vector<std::uint8_t> Bytes;
  TPicture(int w, int h, int bpp = 4) : Width(w), Height(h), Bpp(bpp), Bytes(static_cast<std::size_t>(w) * h * bpp) {}
  TPixelView View() { return {Width, Height, Bytes.data(), static_cast<std::ptrdiff_t>(Width) * Bpp, Bpp}; }
  std::uint8_t& At(int x, int y, int c) { return Bytes[(static_cast<std::size_t>(y) * Width + x) * Bpp + c]; }
};

// The result has four bytes a pixel whatever the source has, since Bpp is left at its default.
TPicture Stretched(TPicture& src, int w, int h, bool bilinear, int workers = 1) {
  TPicture dst(w, h);
  StretchHighQuality(src.View(), dst.View(), bilinear, workers);
  return dst;
}

TEST(HighQualityStretch, SameSizeCopiesAndFlatPicturesStayFlatToTheBorder) {
  TPicture noise(9, 6);
  // 97 is odd, so i * 97 + 13 repeats modulo 256 only after 256 steps. The 216 bytes are therefore
  // all different, and a misplaced one shows.
  for (std::size_t i = 0; i < noise.Bytes.size(); ++i) noise.Bytes[i] = static_cast<std::uint8_t>(i * 97 + 13);
  for (bool bilinear : {true, false}) {
    EXPECT_EQ(Stretched(noise, 9, 6, bilinear).Bytes, noise.Bytes);
    TPicture flat(7, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) flat.At(x, y, 0) = 200, flat.At(x, y, 1) = 10, flat.At(x, y, 2) = 99, flat.At(x, y, 3) = 255;
    // Shrinking, enlarging and one-pixel sides. The filter weights must add up to one at the
    // borders as well, or 200 would drift.
    for (auto [w, h] : {std::pair{3, 2}, std::pair{20, 13}, std::pair{1, 1}, std::pair{7, 1}, std::pair{1, 9}}) {
      TPicture out = Stretched(flat, w, h, bilinear);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          EXPECT_EQ(out.At(x, y, 0), 200) << w << "x" << h << " at " << x << "," << y;
          EXPECT_EQ(out.At(x, y, 2), 99);
          EXPECT_EQ(out.At(x, y, 3), 255);
        }
    }
  }
}

TEST(HighQualityStretch, HalvingAveragesAndDoublingInterpolatesRamps) {
  // A one-pixel checkerboard halves to an even grey: every source pixel counts.
  TPicture checker(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 4; ++c) checker.At(x, y, c) = (x + y) % 2 ? 255 : 0;
  for (bool bilinear : {true, false}) {
    TPicture half = Stretched(checker, 8, 8, bilinear);
    // The border holds its edge pixels, so only the inside is exact.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool inside = x > 0 && x < 7 && y > 0 && y < 7;
        // 127.5 is no byte value, so a tolerance of 1.0 admits 127 and 128. The cubic filter gets
        // more room.
        EXPECT_NEAR(half.At(x, y, 0), 127.5, inside ? (bilinear ? 1.0 : 12.0) : 16.0) << x << "," << y;
      }
  }
  // A ramp doubled: pixel centres map onto centres, the ends are held.
  TPicture ramp(8, 1);
  for (int x = 0; x < 8; ++x) ramp.At(x, 0, 1) = static_cast<std::uint8_t>(20 * x + 10);
  TPicture wide = Stretched(ramp, 16, 1, true);
  for (int x = 0; x < 16; ++x) {
    // Target x = 0 maps to -0.25, held at 0, and gives 10; x = 1 maps to 0.25 and gives 15. The
    // 0.51 below covers rounding to a byte.
    double s = std::clamp((x + 0.5) / 2.0 - 0.5, 0.0, 7.0);
    EXPECT_NEAR(wide.At(x, 0, 1), 20 * s + 10, 0.51) << x;
  }
  TPicture cubic = Stretched(ramp, 16, 1, false);
  // These targets map to 0.75 up to 6.25, away from the held ends, so the plain ramp formula
  // applies without a clamp.
  for (int x = 2; x < 14; ++x) EXPECT_NEAR(cubic.At(x, 0, 1), 20 * ((x + 0.5) / 2.0 - 0.5) + 10, 1.0) << x;
}

TEST(HighQualityStretch, MirroredSourcesGiveMirroredResultsWhateverTheWorkers) {
  TPicture src(37, 23), mirrored(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      for (int c = 0; c < 4; ++c) {
        // The square makes the rows uneven from left to right, so a filter that leans to one side
        // cannot pass unnoticed.
        auto v = static_cast<std::uint8_t>((x * x * 7 + y * 31 + c * 50) % 256);
        src.At(x, y, c) = v;
        mirrored.At(36 - x, y, c) = v;
      }
  for (bool bilinear : {true, false}) {
    for (auto [w, h] : {std::pair{15, 40}, std::pair{80, 9}}) {
      TPicture a = Stretched(src, w, h, bilinear, 1), b = Stretched(mirrored, w, h, bilinear, 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_NEAR(a.At(x, y, 0), b.At(w - 1 - x, y, 0), 1) << x << "," << y;
      // Mirroring may shift a rounding by one, but sharing the work among four workers must not
      // change a single byte.
      EXPECT_EQ(Stretched(src, w, h, bilinear, 4).Bytes, a.Bytes);
    }
  }
}

TEST(HighQualityStretch, DibsOfAnyFormatStretchOntoEachOther) {
  TDibImage src, dst;
  ASSERT_TRUE(src.CreateDib(4, 4, 24));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = src.GetScanLine(y) + 3 * x;
      p[0] = 10, p[1] = 20, p[2] = static_cast<std::uint8_t>(y < 2 ? 0 : 255);
    }
  ASSERT_TRUE(dst.CreateDib(2, -6, 32));
  StretchDibHighQuality(src, dst, true);
  const std::uint8_t* top = dst.GetScanLine(0);
  const std::uint8_t* bottom = dst.GetScanLine(5);
  EXPECT_EQ(top[0], 10);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 0);
  // The 24-bit source has no alpha, so the fourth byte is filled with 255.
  EXPECT_EQ(top[3], 255);
  EXPECT_EQ(bottom[2], 255);
  // An 8-bit palette picture onto a one-pixel-high 24-bit one.
  TDibImage grey, line;
  ASSERT_TRUE(grey.CreateDib(3, 3, 8, BI_RGB, 256));
  // With a grey palette index 90 means grey 90, so the 24-bit result can be compared with the
  // index itself.
  grey.SetGreyPalette();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) grey.SetByte(x, y, 90);
  ASSERT_TRUE(line.CreateDib(5, 1, 24));
  StretchDibHighQuality(grey, line, false);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(line.GetScanLine(0)[3 * x + 1], 90);
}

TEST(HighQualityStretch, ThirtyTwoBitDibsSaveByExtension) {
  TDibImage dib;
  ASSERT_TRUE(dib.CreateDib(3, 2, 32));
  dib.GetScanLine(0)[2] = 0xFF;  // red top-left, fourth byte 0
  std::string path = PrivateTempFolder() + "dib.png";
  ASSERT_EQ(SaveDib32(path, dib, 0, 0), TPictureStatus::Ok);
  TZDataBitMap back;
  ASSERT_TRUE(LoadPictureToDataBitmap(path, back));
  EXPECT_EQ(back.DataType(), dt24bit);  // opaque: no alpha written
  EXPECT_EQ(back.Rows()[0][2], 0xFF);
  TDibImage eight;
  ASSERT_TRUE(eight.CreateDib(3, 2, 8));
  EXPECT_EQ(SaveDib32(path, eight, 0, 0), TPictureStatus::InvalidParameter);
}

}  // namespace
