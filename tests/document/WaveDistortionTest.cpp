/*
 * Tests the sine-wave distortion of pictures along columns and along rows, its in-place form for
 * BMP files, the alpha and Lab helpers for 32-bit pictures, and the figure for the largest
 * allocation. The picture tests fill small images with a gradient or with noise, run the code
 * under test and compare pixels as whole words or channel by channel. Offsets are checked exactly
 * on a tiny gradient, blending against a slow reference in double. The file tests write a file
 * named after the process id, work on it and remove it at the end; ImageMagick and libtiff act as
 * outside witnesses for row order and sample layout.
 */
#include "document/WaveDistortion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>

#include "document/BitmapStripFile.h"
#include "document/WindowsMemoryInfo.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Reads the scan line as 32-bit words, so the picture has to be 32 bits deep with x and y inside
// it; nothing checks the range. Blue is the lowest byte and alpha the highest, and the returned
// reference lets a test write the pixel too.
std::uint32_t& WavePx(TDibImage& d, int x, int y) { return reinterpret_cast<std::uint32_t*>(d.GetScanLine(y))[x]; }

// Blue holds the row and green x * 7 + y * 3, so a pixel taken from a wrong row or column shows.
// Green has to stay below 256 or it spills into red; the 5 x 20 picture reaches 4 * 7 + 19 * 3 =
// 85.
void WaveGradient(TDibImage& d, int w, int h) {
  CreateDib32(d, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) WavePx(d, x, y) = 0xFF000000u | std::uint32_t(x * 7 + y * 3) << 8 | std::uint32_t(y);
}

// Compares whole words, so a difference in alpha alone counts too. The size check comes first
// because the loops use the size of a for both pictures.
bool WaveSame(TDibImage& a, TDibImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (WavePx(a, x, y) != WavePx(b, x, y)) return false;
  return true;
}

TEST(WaveDistortion, AmplitudeZeroAndOnePixelPicturesAreCopiedUnchanged) {
  struct {
    int w, h, a;
  } cases[] = {{9, 7, 0}, {1, 7, 5}, {9, 1, 5}, {1, 1, 3}};
  for (const auto& c : cases) {
    TDibImage s, byColumn, byRow;
    WaveGradient(s, c.w, c.h);
    // The amplitude goes to the pass whose axis is one pixel long, and the other pass gets 0. For
    // 1 x 7 with amplitude 5 the divisor w - 1 of the sine would be 0, so that size needs its own
    // answer: an unchanged copy.
    WaveDistortByColumn(byColumn, s, c.w == 1 ? c.a : 0);
    EXPECT_TRUE(WaveSame(byColumn, s)) << c.w << "x" << c.h;
    WaveDistortByRow(byRow, s, c.h == 1 ? c.a : 0);
    EXPECT_TRUE(WaveSame(byRow, s)) << c.w << "x" << c.h;
  }
}

TEST(WaveDistortion, ColumnWaveShiftsRowsByTheSineAndShowsWhiteOutside) {
  TDibImage s, t;
  WaveGradient(s, 5, 20);
  // A = 2: offset 2 sin(2 pi d / 4): 0, 2, 0, -2, 0 for d = 0..4.
  WaveDistortByColumn(t, s, 2);
  EXPECT_EQ(WavePx(t, 0, 5), WavePx(s, 0, 5));
  // At x = 1 the offset is +2, so row 5 shows source row 7; at x = 3 it is -2 and row 5 shows
  // source row 3.
  EXPECT_EQ(WavePx(t, 1, 5), WavePx(s, 1, 7));
  EXPECT_EQ(WavePx(t, 3, 5), WavePx(s, 3, 3));
  EXPECT_EQ(WavePx(t, 1, 19), 0xFFFFFFFFu);  // past the bottom: the white outside
  TDibImage empty, target;
  // The target holds a picture beforehand, so the check sees that an empty source clears it
  // instead of leaving the old pixels.
  WaveGradient(target, 2, 2);
  WaveDistortByColumn(target, empty, 3);
  EXPECT_FALSE(target.IsValid());
}

TEST(WaveDistortion, FileWithZeroAmplitudesHoldsTheSamePictureRightWayUp) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-" + std::to_string(::getpid()) + ".bmp")).string();
  TDibImage s;
  WaveGradient(s, 6, 4);
  {
    TBitmapStripFile f;
    f.Create(path, 6, 4, 32);
    // BMP rows run from the bottom up, so row 3 goes in first; 24 is 6 pixels of 4 bytes.
    for (int y = 3; y >= 0; --y) f.Append({s.GetScanLine(y), 24});
    f.Close();
  }
  const auto before = ReadFileBytes(path);
  ASSERT_TRUE(WaveDistortToBmpFile(path, 0, 0));
  EXPECT_EQ(*ReadFileBytes(path), *before);
  // With a wave the file is rewritten, same size, still a strip file.
  ASSERT_TRUE(WaveDistortToBmpFile(path, 2, 1));
  TBitmapStripInfo info;
  ASSERT_TRUE(ReadBitmapStripInfo(path, info));
  EXPECT_EQ(info.Width, 6);
  EXPECT_EQ(info.Height, 4);
  std::remove(path.c_str());
}

TEST(WaveDistortion, UnreadablePictureShowsTheMessageAndStaysUntouched) {
  TScopedScriptedUI ui;
  // The language belongs to a shared store, so it is remembered here and put back at the end for
  // the tests that follow.
  const int lang = TTranslationStore::Instance().Language();
  TTranslationStore::Instance().SetLanguage(2);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-bad-" + std::to_string(::getpid()) + ".bmp")).string();
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("BM not a picture")));
  EXPECT_FALSE(WaveDistortToBmpFile(path, 5, 5));
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The text is compared letter for letter, so the stored string and this line have to change
  // together.
  EXPECT_EQ(ui.Messages[0], "Not enought memory to launch the irrégukar effect");
  EXPECT_EQ(*ReadFileText(path), "BM not a picture");
  std::remove(path.c_str());
  TTranslationStore::Instance().SetLanguage(lang);
}

TEST(WaveDistortion, OverPrintFixesSetAlphaAndMoveTheLabChannels) {
  TDibImage d;
  CreateDib32(d, 4, 1);
  // Pixel 0 is RGB white and pixel 2 is Lab white, L 255 with a and b at their midpoint 128, both
  // with alpha 0. The two helpers treat them the opposite way round, which is why lab gets the
  // same pixels.
  WavePx(d, 0, 0) = 0x00FFFFFF, WavePx(d, 1, 0) = 0xFFFFFFFF, WavePx(d, 2, 0) = 0x008080FF, WavePx(d, 3, 0) = 0x00123456;
  TDibImage lab;
  CreateDib32(lab, 4, 1);
  for (int x = 0; x < 4; ++x) WavePx(lab, x, 0) = WavePx(d, x, 0);
  MakeWhiteTransparent32(d);
  EXPECT_EQ(WavePx(d, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(WavePx(d, 1, 0), 0xFFFFFFFFu);  // white that is already opaque stays opaque
  EXPECT_EQ(WavePx(d, 2, 0), 0xFF8080FFu);
  MakeLabWhiteTransparent32(lab);
  EXPECT_EQ(WavePx(lab, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(WavePx(lab, 2, 0), 0x008080FFu);
  TDibImage tiff;
  CreateDib32(tiff, 1, 1);
  WavePx(tiff, 0, 0) = 0x7F10F0C8;  // bytes L 0xC8, a -16, b 0x10, alpha 0x7F
  ShiftLabChannelsToUnsigned32(tiff);
  // Red 0x10 moves to blue as it is, green 0xF0 + 0x80 wraps to 0x70, and blue 0xC8 + 0x80 wraps
  // to 0x48 and moves to red. Alpha 0x7F is kept.
  EXPECT_EQ(WavePx(tiff, 0, 0), 0x7F487010u);
}

// A slow reference of its own: the bilinear blend in double, white outside.
double WaveReferenceChannel(TDibImage& s, double x, double y, int shift) {
  auto at = [&](int px, int py) -> double {
    if (px < 0 || py < 0 || px >= s.GetWidth() || py >= s.GetHeight()) return 255.0;
    return double((WavePx(s, px, py) >> shift) & 0xFF);
  };
  // floor and not a cast: position -0.5 gives cell -1 with weight 0.5, where truncation would give
  // cell 0 and a negative weight. At a whole position on the last column wx is 0, so the white
  // neighbour beyond the edge has no weight.
  const double fx = std::floor(x), fy = std::floor(y), wx = x - fx, wy = y - fy;
  const int x0 = int(fx), y0 = int(fy);
  return (at(x0, y0) * (1 - wx) + at(x0 + 1, y0) * wx) * (1 - wy) + (at(x0, y0 + 1) * (1 - wx) + at(x0 + 1, y0 + 1) * wx) * wy;
}

// A linear congruential generator with a fixed start, wrapping modulo 2 to the 32nd, so the
// picture is the same on every run. It fills alpha as well, so the comparison covers four
// channels.
void WaveNoise(TDibImage& d, int w, int h) {
  CreateDib32(d, w, h);
  std::uint32_t v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v = v * 1664525u + 1013904223u;
      WavePx(d, x, y) = v;
    }
}

TEST(WaveDistortion, ColumnAndRowWavesMatchADoublePrecisionReferenceWithinOneLevel) {
  TDibImage s, byColumn, byRow;
  WaveNoise(s, 37, 29);
  const int a = 3, w = 37, h = 29;
  WaveDistortByColumn(byColumn, s, a);
  WaveDistortByRow(byRow, s, a);
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        // With a = 3 and w = 37, x = 6 gives a whole shift of 3 rows and x = 2 gives 1.5, an even
        // blend of two rows, so both whole and fractional offsets are covered.
        const double dy = a * std::sin(a * std::numbers::pi * x / (w - 1));
        const double dx = a * std::sin(a * std::numbers::pi * y / (h - 1));
        const int column = int((WavePx(byColumn, x, y) >> shift) & 0xFF), row = int((WavePx(byRow, x, y) >> shift) & 0xFF);
        worst = std::max(worst, std::abs(column - int(std::lround(WaveReferenceChannel(s, x, y + dy, shift)))));
        worst = std::max(worst, std::abs(row - int(std::lround(WaveReferenceChannel(s, x + dx, y, shift)))));
      }
  EXPECT_LE(worst, 1);
}

TEST(WaveDistortion, OneOrManyWorkersGiveTheSamePixels) {
  TDibImage s;
  // The height 203 is a multiple of neither 5 nor 8, so the rows cannot be shared out evenly among
  // the workers.
  WaveNoise(s, 61, 203);
  TDibImage one, many;
  WaveDistortByColumn(one, s, 7, {}, 1);
  WaveDistortByColumn(many, s, 7, {}, 5);
  EXPECT_TRUE(WaveSame(one, many));
  WaveDistortByRow(one, s, -4, {}, 1);
  WaveDistortByRow(many, s, -4, {}, 8);
  EXPECT_TRUE(WaveSame(one, many));
}

TEST(WaveDistortion, LargestAllocationIsWhatTheSystemHasAvailable) {
  TWindowsMemoryInfo memory;
  memory.RefreshFrom("MemTotal: 8000000 kB\nMemAvailable: 3000000 kB\n", "");
  // Kilobytes of 1024 bytes are counted in megabytes of 1,000,000. MemTotal would have given 8192.
  EXPECT_EQ(LargestAllocatableMegabytes(memory), 3072);  // 3,072,000,000 bytes
  memory.RefreshFrom("MemTotal: 9000000000000 kB\nMemAvailable: 9000000000000 kB\n", "");
  // 9,216,000,000 megabytes do not fit a 32-bit int, so the result stops at its largest value.
  EXPECT_EQ(LargestAllocatableMegabytes(memory), 2147483647);
  EXPECT_GT(LargestAllocatableMegabytes(), 0);
}

TEST(WaveDistortion, FileWithZeroAmplitudesReadsBackRightWayUpInImageMagick) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-im-" + std::to_string(::getpid()) + ".bmp")).string();
  TDibImage s;
  WaveGradient(s, 5, 3);
  {
    TBitmapStripFile f;
    f.Create(path, 5, 3, 32);
    for (int y = 2; y >= 0; --y) f.Append({s.GetScanLine(y), 20});
    f.Close();
  }
  ASSERT_TRUE(WaveDistortToBmpFile(path, 0, 0));
  // RGB:- writes bare bytes from the top row down, so they can be held directly against the source
  // picture.
  const std::string command = "convert 'BMP:" + path + "' -depth 8 RGB:- 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // One byte more than the 45 expected, so output that is too long reads as 46 and fails the count
  // below.
  std::vector<std::uint8_t> rgb(5 * 3 * 3 + 1);
  const std::size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
  ::pclose(pipe);
  ASSERT_EQ(got, 5u * 3u * 3u) << "ImageMagick's convert is needed";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t p = WavePx(s, x, y);
      const std::uint8_t* q = rgb.data() + 3 * (y * 5 + x);
      EXPECT_EQ(q[0], (p >> 16) & 0xFF) << x << "," << y;
      EXPECT_EQ(q[1], (p >> 8) & 0xFF) << x << "," << y;
      EXPECT_EQ(q[2], p & 0xFF) << x << "," << y;
    }
  std::remove(path.c_str());
}

TEST(WaveDistortion, LabShiftOfACieLabTiffPutsLightnessInBlueAndOffsetsAAndB) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-lab-" + std::to_string(::getpid()) + ".tif")).string();
  // L 200, a -16, b +16 and L 255, a 0, b 0 (white).
  const std::uint8_t samples[2][3] = {{200, 0xF0, 0x10}, {255, 0x00, 0x00}};
  {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    std::uint8_t row[6];
    std::memcpy(row, samples, 6);
    ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
    TIFFClose(t);
  }
  // The picture reader hands the samples over as red, green and blue.
  TDibImage picture;
  CreateDib32(picture, 2, 1);
  {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_CIELAB);
    std::uint8_t row[6];
    ASSERT_EQ(TIFFReadScanline(t, row, 0, 0), 1);
    TIFFClose(t);
    // L, a and b land in red, green and blue in sample order, so the first pixel starts as
    // 0xFFC8F010.
    for (int x = 0; x < 2; ++x)
      WavePx(picture, x, 0) = 0xFF000000u | std::uint32_t(row[3 * x]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
  }
  ShiftLabChannelsToUnsigned32(picture);
  // Blue L, green a + 128, red b + 128; white becomes the simulation's Lab white.
  EXPECT_EQ(WavePx(picture, 0, 0), 0xFF9070C8u);
  EXPECT_EQ(WavePx(picture, 1, 0), 0xFF8080FFu);
  // Alpha is cleared first, to show that Lab white is left at 0.
  WavePx(picture, 1, 0) &= 0x00FFFFFFu;
  MakeLabWhiteTransparent32(picture);
  EXPECT_EQ(WavePx(picture, 1, 0), 0x008080FFu);
  EXPECT_EQ(WavePx(picture, 0, 0) >> 24, 0xFFu);
  std::remove(path.c_str());
}

}  // namespace
