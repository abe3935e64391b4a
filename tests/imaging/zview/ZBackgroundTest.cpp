/*
 * Paints gradients and a tiled picture into top-down 32-bit bitmaps and reads single pixels back
 * through Px. Each test sets the style and end colour on the background, while the start colour
 * comes with the PaintTo call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/ZBitmap.h"
#include "imaging/zview/ZBackground.h"
#include "platform/BinaryStream.h"

namespace {

// The top byte is masked off, leaving 0xRRGGBB. TColor has red in the low byte instead, so
// 0x0000FF set as a colour reads back as 0xFF0000.
std::uint32_t Px(TZBitmap& b, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(b.Rows()[static_cast<std::size_t>(y)])[x] & 0xFFFFFF;
}

TEST(ZBackground, VerticalCentreGradientIsDarkestInTheMiddleRow) {
  TZBackground bg;
  bg.SetStyle(gsVerticalCenter);
  bg.SetEndColor(clBlack);
  TZBitmap b;
  b.AllocateInMemory(4, 5, pf32bit, true);
  bg.PaintTo(b, {0, 0, 4, 5}, clWhite);
  EXPECT_EQ(Px(b, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(b, 3, 4), 0xFFFFFFu);
  EXPECT_EQ(Px(b, 1, 2), 0x000000u);
  // Halfway rows: start + MulDiv(1, -255, 2) = 255 - 128 (rounded away from zero).
  EXPECT_EQ(Px(b, 2, 1), 0x7F7F7Fu);
  EXPECT_EQ(Px(b, 2, 3), 0x7F7F7Fu);
}

TEST(ZBackground, PaintsOnlyItsArea) {
  TZBackground bg;
  bg.SetStyle(gsHorizontal);
  bg.SetEndColor(0x0000FF);  // red
  TZBitmap b;
  b.AllocateInMemory(256, 2, pf32bit, true);
  // The area's right and bottom edges are exclusive: a bottom of 1 covers row 0 only. With 256
  // columns the last one lands exactly on the end colour.
  bg.PaintTo(b, {0, 0, 256, 1}, clBlack);
  EXPECT_EQ(Px(b, 0, 0), 0x000000u);
  EXPECT_EQ(Px(b, 255, 0), 0xFF0000u);
  EXPECT_EQ(Px(b, 255, 1), 0x000000u);  // outside the area, untouched
}

TEST(ZBackground, ResourcePictureIsDecodedFromMemoryAndTiled) {
  TZBitmap tile;
  tile.AllocateInMemory(2, 2, pf32bit, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) reinterpret_cast<std::uint32_t*>(tile.Rows()[y])[x] = (x + y) % 2 ? 0xFFFFFF : 0x0000FF;
  TBinaryWriter w;
  tile.SaveToStream(w);
  std::vector<std::uint8_t> bytes = w.Bytes();
  std::string asked;
  TZBackground::SetResourceLoader([&](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    asked = name;
    return bytes;
  });
  TZBackground bg;
  bg.SetBitmapName("CHECKER");
  bg.SetStyle(gsResourceBitmap);
  // The loader has been called by the time SetStyle returns, before any painting.
  EXPECT_EQ(asked, "CHECKER");
  ASSERT_NE(bg.Bitmap(), nullptr);
  EXPECT_FALSE(std::filesystem::exists("temp_res.bmp"));
  TZBitmap b;
  b.AllocateInMemory(5, 3, pf32bit, true);
  bg.PaintTo(b, {0, 0, 5, 3}, clWhite);
  EXPECT_EQ(Px(b, 0, 0), 0x0000FFu);
  EXPECT_EQ(Px(b, 1, 0), 0xFFFFFFu);
  // Column 4 and row 2 wrap round the 2 x 2 tile to its pixel (0, 0).
  EXPECT_EQ(Px(b, 4, 2), 0x0000FFu);
  // The loader is shared by the whole class and refers to this test's locals, so it is removed
  // before they go.
  TZBackground::SetResourceLoader(nullptr);
}

}  // namespace
