/*
 * Checks the picture helpers on inputs of a few pixels, where each expected byte can be worked out
 * by hand. PNG data goes from EncodePng through the loader into a TDibImage, and the tests read
 * the image memory directly to fix the byte order. The remaining tests fill small rasters or DIBs
 * and compare the results of contrast stretching, background fills, copies and counts. Where a
 * refusal should be reported, a scripted user interface collects the messages, so it has to exist
 * before the call.
 */
#include "document/DMPictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "document/Histogramme.h"
#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "platform/BinaryStream.h"
#include "platform/UserInterface.h"

namespace {

// PNG bytes written by libpng itself: the reader is checked against the library.
std::vector<std::uint8_t> EncodePng(int w, int h, int colourType, int depth, const std::vector<std::uint8_t>& rows,
                                    const std::vector<png_color>& palette = {}) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        // libpng takes a plain function pointer, so the lambda captures nothing and gets the
        // output vector through the I/O pointer.
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_write_info(png, info);
  // The input is packed without padding, so its size over the height gives the row length, 16-bit
  // samples included.
  std::size_t rowBytes = rows.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rows.data() + y * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// levels must hold w * h values in row order, as the iterator is not checked against its end.
void Raster8(TZBitmap& r, int w, int h, std::initializer_list<std::uint8_t> levels) {
  r.AllocateInMemory(w, h, pf8bit, true);
  auto it = levels.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.SetByte(x, y, *it++);
}

}  // namespace

TEST(DMPictures, PngRowsGoIntoTheDibMemoryInStoredOrder) {
  // 2 x 2 RGBA: row 0 red and green, row 1 blue and half-transparent grey.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 128};
  auto png = EncodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
  TDibImage dib;
  ASSERT_TRUE(LoadPngStreamToDib32(dib, png));
  ASSERT_EQ(dib.GetBitCount(), 32);
  const std::uint8_t* memory = dib.Bits();
  // Two RGBA pixels make 8 bytes a row, so byte 9 is found in row 1 at offset 1; RowSize() gives
  // the step between rows.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(memory[(i / 8) * dib.RowSize() + i % 8], rgba[i]) << "byte " << i;

  // RGB without alpha gets 255; a palette picture its colours.
  auto rgb = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30});
  ASSERT_TRUE(LoadPngStreamToDib32(dib, rgb));
  // Stored as 10, 20, 30, 255 and read with the lowest byte first, the pixel is 0xFF1E140A.
  EXPECT_EQ(Pixel(dib, 0, 0), 0xFF1E140Au);
  auto pal = EncodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {40, 50, 60}});
  ASSERT_TRUE(LoadPngStreamToDib32(dib, pal));
  EXPECT_EQ(dib.Bits()[0], 40);
  EXPECT_EQ(dib.Bits()[4], 1);
  auto grey16 = EncodePng(1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD});
  ASSERT_TRUE(LoadPngStreamToDib32(dib, grey16));
  EXPECT_EQ(Pixel(dib, 0, 0), 0xFFABABABu) << "16-bit samples keep their high byte";
}

TEST(DMPictures, AnEmptyOrDamagedPngLeavesTheDibAndSaysSo) {
  TEnglishTexts english;
  TScopedScriptedUI ui;
  TDibImage dib;
  ASSERT_TRUE(dib.CreateDib(3, 3, 32));
  auto png = EncodePng(4, 4, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(16, 7));
  std::vector<std::uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
  // Nothing at all, half a real file, and bytes that are no PNG; the 3 x 3 image must survive each
  // of them.
  for (const auto& bytes : {std::vector<std::uint8_t>{}, cut, std::vector<std::uint8_t>(100, 0x89)}) {
    EXPECT_FALSE(LoadPngStreamToDib32(dib, bytes));
    EXPECT_EQ(dib.GetWidth(), 3);
  }
  ASSERT_EQ(ui.Messages.size(), 3u);
  EXPECT_EQ(ui.Messages[0], "This yarn file may be corrupted");
}

TEST(DMPictures, APngLargerThanTheLimitIsRefusedByItsHeader) {
  auto png = EncodePng(3, 2, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(6, 7));
  // The limit counts pixels and is inclusive: 3 x 2 = 6 passes at 6 and fails at 5.
  EXPECT_TRUE(DecodePng(png, 6));
  EXPECT_FALSE(DecodePng(png, 5));
}

TEST(DMPictures, StretchSpreadsTheLevelsOverTheWholeRange) {
  struct {
    std::initializer_list<std::uint8_t> In;
    std::vector<int> Out;
  } cases[] = {
      {{7, 7, 7, 7}, {7, 7, 7, 7}},
      {{10, 20, 20, 10}, {0, 255, 255, 0}},
      {{0, 1, 2, 3}, {0, 85, 170, 255}},
      {{100, 101, 102, 104}, {0, 64, 128, 255}},  // 63.75 and 127.5 round half to even
  };
  // A level v becomes (v - lowest) * 255 / (highest - lowest): 1 in the range 0 to 3 gives 85. A
  // flat picture has no range to divide by and keeps its levels.
  for (const auto& c : cases) {
    TZBitmap r;
    Raster8(r, 2, 2, c.In);
    ASSERT_TRUE(StretchImageContrast(r));
    std::vector<int> got;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) got.push_back(r.GetByte(x, y));
    EXPECT_EQ(got, c.Out);
  }
  TScopedScriptedUI ui;
  TZBitmap colour;
  colour.AllocateInMemory(2, 2, pf24bit, true);
  EXPECT_FALSE(StretchImageContrast(colour));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], LangText("IDS_13"));
}

TEST(DMPictures, BackgroundFillsAreLabWhite) {
  TDibImage d;
  ASSERT_TRUE(d.CreateDib(2, 2, 32));
  ASSERT_TRUE(FillDibDefaultBackground(d, false));
  EXPECT_EQ(Pixel(d, 1, 1), 0xFF8080FFu);
  const std::uint8_t* p = d.GetScanLine(0);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 128, 128, 255}));
  // With true the colour bytes stay the same and alpha is 0xC8, or 200, instead of 255.
  ASSERT_TRUE(FillBitmap32DefaultBackground(d, true));
  EXPECT_EQ(Pixel(d, 0, 0), 0xC88080FFu);
  ASSERT_TRUE(ClearBitmap32Transparent(d));
  EXPECT_EQ(Pixel(d, 0, 1), 0x008080FFu);
  ASSERT_TRUE(FillDibProfiledColour(d, RGBColor(255, 255, 255), nullptr, false));
  auto white = SrgbToLabBytes(RGBColor(255, 255, 255));
  EXPECT_EQ(Pixel(d, 0, 0), 0xFF000000u | white[0] | (white[1] << 8) | (white[2] << 16));
  TDibImage eight;
  ASSERT_TRUE(eight.CreateDib(2, 2, 8));
  EXPECT_FALSE(FillDibDefaultBackground(eight, false));
}

TEST(DMPictures, PixelMemoryMeanLevelAndEightBitCopies) {
  TDibImage d;
  ASSERT_TRUE(d.CreateDib(2, 2, 32));
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 8; ++i) d.GetScanLine(y)[i] = std::uint8_t(y * 8 + i);
  TBinaryWriter w;
  WriteBitmap32Pixels(w, d);
  ASSERT_EQ(w.Bytes().size(), 16u);
  EXPECT_EQ(w.Bytes()[9], 9);
  // The first width bytes of each row: (0 + 1 + 8 + 9) / 4.
  EXPECT_EQ(DibMeanLevel(d), 4);
  EXPECT_EQ(DibMeanLevel(TDibImage()), 0);

  TZBitmap r;
  r.AllocateInMemory(3, 2, pf8bit, false, {{1, 2, 3, 0}, {4, 5, 6, 0}});
  r.SetByte(2, 0, 1);
  TDibImage eight;
  ASSERT_TRUE(ZDataBitmapToDib8(r, eight));
  EXPECT_EQ(eight.GetBitCount(), 8);
  EXPECT_EQ(eight.GetScanLine(0)[2], 1);
  // The entry was given as blue 4, green 5, red 6, and the result holds red in the highest of the
  // three bytes.
  EXPECT_EQ(eight.PaletteColor(1), 0x060504u);
}

TEST(DMPictures, RandomMaybeFlippedCountsFromTheOtherEnd) {
  auto three = [](int) { return 3; };
  EXPECT_EQ(RandomMaybeFlipped(10, false, three), 3);
  EXPECT_EQ(RandomMaybeFlipped(10, true, three), 7);
  // An empty range gives 0 even though the source returns 3.
  EXPECT_EQ(RandomMaybeFlipped(0, true, three), 0);
}

TEST(DMPictures, HistogrammeCountsEightBitRastersOnly) {
  TZBitmap r;
  Raster8(r, 2, 1, {3, 3});
  THistogramme h;
  ASSERT_TRUE(h.SetRaster(r));
  EXPECT_EQ(h.Counts[3], 2);
  EXPECT_EQ(h.Low(), 3);
  EXPECT_EQ(h.High(), 3);
}
