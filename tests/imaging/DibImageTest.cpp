/*
 * Checks the life of a TDibImage: laying out its block, loading and saving .bmp data, decoding
 * RLE, copying whole images and swapping blocks. Most load tests build headers and pixel bytes by
 * hand, feed them in from memory, a file or a stream, and compare the resulting header, palette
 * and pixels. Refusal tests also check what is left behind: an empty image after a bad load, a
 * stream put back where it began, or an untouched block after bad RLE data. Where ImageMagick is
 * present it acts as an independent reader and writer.
 */
#include "imaging/DibImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "DibTestSupport.h"
#include "platform/BinaryStream.h"
#include "platform/Folders.h"
#include "platform/MappedMemory.h"
#include "platform/UserInterface.h"
#include "../support/MissingInCI.h"

using namespace dibtest;

namespace {

// Counting starts at construction, so tests prepare the image first and attach the counter just
// before the step they measure. The handler holds this, so the counter must stay where it was
// made: a copy would leave the handler adding to the original.
struct TChangeCounter {
  int Count = 0;
  explicit TChangeCounter(TDibImage& im) {
    im.OnChange = [this](TDibImage&) { ++Count; };
  }
};

// ---- Layout -------------------------------------------------------------

TEST(DibImage, CreateDibLaysOutRowsOrRefusesAndFiresOneChange) {
  // Rows are padded to four bytes: 10 pixels of 24 bits take 30 bytes and become 32, and 33 single
  // bits take 8. A bottom-up image keeps its top row last, so with five rows of 32 bytes row 0
  // lies at 4 * 32 = 128. RLE data has no fixed row size, so its byte count must be given and the
  // rows must be bottom-up.
  struct TCase {
    int width, height, bits;
    std::uint32_t compression, colors, imageSize;
    bool ok;
    std::uint32_t rowSize, size;
    int firstRowOffset;  // GetScanLine(0) - Bits
  } cases[] = {
      {10, -5, 24, BI_RGB, 0, 0, true, 32, 160, 0},
      {10, 5, 24, BI_RGB, 0, 0, true, 32, 160, 128},
      {33, 1, 1, BI_RGB, 2, 0, true, 8, 8, 0},
      {3, 2, 4, BI_RGB, 16, 0, true, 4, 8, 4},
      {7, 3, 16, BI_BITFIELDS, 0, 0, true, 16, 48, 32},
      {2, 2, 32, BI_RGB, 0, 0, true, 8, 16, 8},
      {4, 4, 8, BI_RLE8, 256, 100, true, 0, 100, 0},
      {4, 4, 8, BI_RLE4, 16, 100, false, 0, 0, 0},
      {4, 4, 24, BI_BITFIELDS, 0, 0, false, 0, 0, 0},
      {4, 4, 8, BI_RLE8, 256, 0, false, 0, 0, 0},
      {4, 4, 4, BI_RLE4, 16, 0, false, 0, 0, 0},
      {4, -4, 8, BI_RLE8, 256, 50, false, 0, 0, 0},
      {4, 4, 2, BI_RGB, 0, 0, false, 0, 0, 0},
      {4, 4, 8, 4, 0, 0, false, 0, 0, 0},
      {0, 4, 8, BI_RGB, 0, 0, false, 0, 0, 0},
      {4, 0, 8, BI_RGB, 0, 0, false, 0, 0, 0},
      {-3, 4, 8, BI_RGB, 0, 0, false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits) + " c" +
                 std::to_string(c.compression));
    TDibImage im;
    ASSERT_TRUE(CreateDib24(im, 2, 2));  // a failed layout must also drop what was there
    TChangeCounter changes(im);
    EXPECT_EQ(im.CreateDib(c.width, c.height, c.bits, c.compression, c.colors, c.imageSize), c.ok);
    // A refused layout fires the change as well, because the old picture is gone either way.
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(im.IsValid(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(im.Block(), nullptr);
      EXPECT_EQ(im.GetWidth(), 0);
      EXPECT_EQ(im.RoutineSet(), TDibRoutineSet::Empty);
      continue;
    }
    EXPECT_EQ(im.RowSize(), c.rowSize);
    EXPECT_EQ(im.ImageSize(), c.size);
    EXPECT_EQ(im.GetScanLine(0) - im.Bits(), c.firstRowOffset);
    // The block is header, masks, palette and pixels in one run. For 3 x 2 at 4 bits that is 40 +
    // 0 + 64 + 8 = 112 bytes.
    EXPECT_EQ(im.BlockSize(), 40 + im.MaskBytes() + im.PaletteBytes() + c.size);
    EXPECT_EQ(im.Bits(), im.InfoHeader() + 40 + im.MaskBytes() + im.PaletteBytes());
    TBitmapInfoHeader h = im.Header();
    EXPECT_EQ(h.biSize, 40u);
    // The header keeps the sign of the height, which records the row order; GetHeight gives the
    // absolute value.
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biSizeImage, c.size);
    EXPECT_EQ(h.biClrUsed, c.colors);
    EXPECT_EQ(im.FileHeader().bfType, 0x4D42);
    // The 14-byte file header is not part of the block, so file sizes and offsets are 14 more than
    // block ones. 54 is 14 + 40.
    EXPECT_EQ(im.FileHeader().bfSize, im.BlockSize() + 14);
    EXPECT_EQ(im.FileHeader().bfOffBits, 54 + im.MaskBytes() + im.PaletteBytes());
    EXPECT_EQ(im.GetFileSize(), 54 + im.MaskBytes() + im.PaletteBytes() + c.size);
  }
}

TEST(DibImage, NewImagesCarryTheDefaultPalettesAndMasks) {
  TDibImage one, four, eight, sixteen, sixteenRgb, thirtyTwo, screen;
  ASSERT_TRUE(one.CreateDib(8, 1, 1, BI_RGB, 2));
  EXPECT_EQ(one.PaletteColor(0), 0x000000u);
  EXPECT_EQ(one.PaletteColor(1), 0xFFFFFFu);

  ASSERT_TRUE(four.CreateDib(2, 1, 4, BI_RGB, 16));
  const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(four.PaletteColor(i), vga[i]) << i;
  // RGBQUAD order in the block: blue, green, red, 0.
  EXPECT_EQ(four.Palette()[4 * 9 + 2], 0xFF);
  EXPECT_EQ(four.Palette()[4 * 9 + 0], 0x00);

  ASSERT_TRUE(eight.CreateDib(2, 1, 8, BI_RGB, 256));
  // Colours sit at the two ends of the 256 entries, 0 to 9 and 246 to 255, and everything between
  // them starts out black.
  const std::pair<int, std::uint32_t> system[] = {{0, 0x000000}, {6, 0x008080}, {7, 0xC0C0C0}, {8, 0xC0DCC0},
                                                  {9, 0xA6CAF0}, {246, 0xFFFBF0}, {247, 0xA0A0A4}, {248, 0x808080},
                                                  {249, 0xFF0000}, {254, 0x00FFFF}, {255, 0xFFFFFF}};
  for (auto [i, rgb] : system) EXPECT_EQ(eight.PaletteColor(i), rgb) << i;
  for (int i = 10; i < 246; ++i) EXPECT_EQ(eight.PaletteColor(i), 0u) << i;

  // Bit fields at 16 bits default to 5-6-5 masks, while plain BI_RGB at the same depth stores no
  // masks and is read as 5-5-5.
  ASSERT_TRUE(sixteen.CreateDib(2, 1, 16, BI_BITFIELDS));
  EXPECT_EQ(sixteen.Mask(0), 0xF800u);
  EXPECT_EQ(sixteen.Mask(1), 0x07E0u);
  EXPECT_EQ(sixteen.Mask(2), 0x001Fu);
  ASSERT_TRUE(CreateDib16(sixteenRgb, 2, 1));
  EXPECT_EQ(sixteenRgb.MaskCount(), 0u);
  EXPECT_EQ(sixteenRgb.RoutineSet(), TDibRoutineSet::Rgb555);

  ASSERT_TRUE(thirtyTwo.CreateDib(2, 1, 32, BI_BITFIELDS));
  EXPECT_EQ(thirtyTwo.Mask(0), 0xFF0000u);
  EXPECT_EQ(thirtyTwo.Mask(1), 0x00FF00u);
  EXPECT_EQ(thirtyTwo.Mask(2), 0x0000FFu);

  // The screen format here is 32-bit bit-fields 8-8-8.
  ASSERT_TRUE(screen.CreateDib(3, 3, 8, BI_RGB, 0, 0, true));
  // The final true asks for the screen format, which overrides the 8 bits and BI_RGB passed in the
  // same call.
  EXPECT_EQ(screen.GetBitCount(), 32);
  EXPECT_EQ(screen.GetCompression(), BI_BITFIELDS);
  EXPECT_EQ(screen.RoutineSet(), TDibRoutineSet::BitFields32);
  EXPECT_EQ(screen.Mask(0), 0xFF0000u);

  eight.SetGreyPalette();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(eight.PaletteColor(i), std::uint32_t(i) * 0x010101u);
  four.SetGreyPalette();  // only 256-entry palettes
  EXPECT_EQ(four.PaletteColor(1), 0x800000u);
}

TEST(DibImage, TooLargeAPictureSaysNotEnoughMemoryWithTheByteCount) {
  TScopedScriptedUI ui;
  TDibImage im;
  // 70000 * 70000 * 4 is 19,600,000,000 bytes, and the 40-byte header makes the figure in the
  // second message. It is far above 32 bits, so the size has to be worked out in a wider type
  // before it is tested; a wrapped value could look like a small request.
  EXPECT_FALSE(CreateDib32(im, 70000, 70000));
  EXPECT_FALSE(im.IsValid());
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0], "pas assez de memoire");
  EXPECT_EQ(ui.Messages[1], "19600000040");
}

TEST(DibImage, DiskBlocksLiveInPrivateTempFilesRemovedOnRelease) {
  // Declared outside the inner scope so that the last path outlives the image and the removal by
  // the destructor can be checked.
  std::string name;
  {
    TDibImage im(true);
    ASSERT_TRUE(CreateDib32(im, 16, 16));
    ASSERT_EQ(im.MappedBlocks().size(), 1u);
    name = im.MappedBlocks()[0]->FileName();
    // rfind with position 0 can match only at the start, so a result of 0 means the name begins
    // with the folder.
    EXPECT_EQ(name.rfind(PrivateTempFolder(), 0), 0u);
    EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("tmp", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(name));
    // The file holds the block alone, without the 14-byte file header, and a fresh block reads as
    // zero.
    EXPECT_EQ(std::filesystem::file_size(name), im.BlockSize());
    EXPECT_EQ(im.Bits()[0], 0);

    // A new layout releases the old block's file before taking a new one.
    ASSERT_TRUE(CreateDib24(im, 4, 4));
    EXPECT_FALSE(std::filesystem::exists(name));
    ASSERT_EQ(im.MappedBlocks().size(), 1u);
    name = im.MappedBlocks()[0]->FileName();
    EXPECT_TRUE(im.Clear());
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(im.MappedBlocks().empty());
    // The second Clear has nothing to release and says so with false.
    EXPECT_FALSE(im.Clear());

    ASSERT_TRUE(CreateDib24(im, 4, 4));
    name = im.MappedBlocks()[0]->FileName();
  }
  EXPECT_FALSE(std::filesystem::exists(name));  // the destructor releases it too
}

// ---- .bmp input and output --------------------------------------------

// Fills an image with a pattern that tells every pixel apart.
void Paint(TDibImage& im) {
  // Writes bytes rather than pixels, so it works at any uncompressed depth and also fills the
  // padding at the row ends. Byte 2 of row 1 becomes 37 + 22 + 1 = 60. An RLE image has a row size
  // of 0 and would get nothing.
  for (int y = 0; y < im.GetHeight(); ++y) {
    std::uint8_t* row = im.GetScanLine(y);
    for (std::uint32_t i = 0; i < im.RowSize(); ++i) row[i] = static_cast<std::uint8_t>(y * 37 + i * 11 + 1);
  }
}

TEST(DibImage, SavedFilesLoadBackWithTheSamePixelsAndBfSizeIsTheFileLength) {
  struct TCase {
    int bits;
    std::uint32_t compression, colors;
    int height;
  } cases[] = {{1, BI_RGB, 2, 3},  {4, BI_RGB, 16, 3},        {8, BI_RGB, 256, 3}, {16, BI_RGB, 0, 3},
               {16, BI_BITFIELDS, 0, 3}, {24, BI_RGB, 0, 3}, {24, BI_RGB, 0, -3}, {32, BI_RGB, 0, 3},
               {32, BI_BITFIELDS, 0, -3}};
  const std::string dir = TempDir("roundtrip");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, height " + std::to_string(c.height));
    TDibImage im;
    ASSERT_TRUE(im.CreateDib(5, c.height, c.bits, c.compression, c.colors));
    Paint(im);
    // A colour that is not a default shows that the palette came from the file and was not built
    // again on loading.
    if (c.colors) im.SetPaletteColor(1, 0x123456);
    const std::string path = dir + "p" + std::to_string(c.bits) + ".bmp";
    ASSERT_TRUE(im.SaveToFile(path));
    TBytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 14 + im.BlockSize());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Bytes 2 to 5 hold bfSize, low byte first.
    EXPECT_EQ(file[2] | (file[3] << 8) | (file[4] << 16) | (file[5] << 24), static_cast<int>(file.size()));

    // The three routes are a file, a memory buffer, and a stream without the file header read into
    // a disk-backed image.
    for (int how = 0; how < 3; ++how) {
      TDibImage back(how == 2);
      bool ok = false;
      if (how == 0) ok = back.LoadFromFile(path);
      if (how == 1) ok = back.LoadFromMemory(file);
      if (how == 2) {
        std::stringstream s;
        ASSERT_TRUE(im.SaveToStream(s, false));
        ok = back.LoadFromStream(s);
      }
      ASSERT_TRUE(ok) << how;
      EXPECT_EQ(back.GetWidth(), 5);
      EXPECT_EQ(back.Header().biHeight, c.height);
      EXPECT_EQ(back.RoutineSet(), im.RoutineSet());
      EXPECT_EQ(back.ColorCount(), im.ColorCount());
      EXPECT_EQ(back.Mask(1), im.Mask(1));
      if (c.colors) {
        EXPECT_EQ(back.PaletteColor(1), 0x123456u);
      }
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(back.GetScanLine(y), im.GetScanLine(y), im.RowSize())) << "row " << y;
      // In a file the pixels begin at 54 plus masks and palette, which is two more than a multiple
      // of four. An aligned copy of the whole file would therefore leave them misaligned, so the
      // block has to start at the info header.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(back.Bits()) % 4, 0u);
    }
  }
}

TEST(DibImage, StreamWithoutFileHeaderReadsDefaultPaletteAndStopsAfterThePixels) {
  // 3 x 2, 4 bits, biClrUsed 0: 64 palette bytes, rows of 4 bytes.
  TBytes b;
  PutInfoHeader(b, 3, 2, 4, BI_RGB, 0, 0);
  for (int i = 0; i < 16; ++i) Append(b, {i, i, i, 0});
  // Two pixels share a byte, high nibble first: 12 30 is 1, 2, 3 and AB C0 is 10, 11, 12. The
  // first row in the data is the bottom one.
  Append(b, {0x12, 0x30, 0, 0, 0xAB, 0xC0, 0, 0});
  ASSERT_EQ(b.size(), 112u);
  Append(b, {'t', 'a', 'i', 'l'});
  std::stringstream s(std::string(b.begin(), b.end()));
  s.seekg(0);

  TDibImage im;
  ASSERT_TRUE(im.LoadFromStream(s));
  // Without a file header nothing states the total length, so it must follow from the info header:
  // 40 + 64 + 8 = 112. Reading further would swallow the tail that belongs to the caller.
  EXPECT_EQ(s.tellg(), 112);
  EXPECT_EQ(im.ColorCount(), 16u);
  EXPECT_EQ(im.PaletteBytes(), 64u);
  // Bottom row first in the data.
  EXPECT_EQ(Rgb(im, 0, 0), 0x0A0A0Au);
  EXPECT_EQ(Rgb(im, 2, 0), 0x0C0C0Cu);
  EXPECT_EQ(Rgb(im, 1, 1), 0x020202u);
}

TEST(DibImage, Os2CoreHeaderBecomesAnInfoHeaderWithWidenedPalette) {
  // 3 x 2, 1 bit: file header, 12-byte core header, two 3-byte entries, rows.
  const TBytes file = {'B', 'M', 0x28, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0,  // bfSize 40, bfOffBits 32
                       0x0C, 0, 0, 0, 3, 0, 2, 0, 1, 0, 1, 0,              // core header
                       0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF,                  // blue, green, red
                       0xA0, 0, 0, 0,                                        // bottom row 1 0 1
                       0x40, 0, 0, 0};                                       // top row 0 1 0
  // Drops the 14-byte file header, leaving 12 + 6 + 8 = 26 bytes. The stream case adds three more,
  // which must stay unread.
  const TBytes packed(file.begin() + 14, file.end());
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "with file header" : "packed, from a stream");
    TDibImage im;
    if (how == 0) {
      ASSERT_TRUE(im.LoadFromMemory(file));
    } else {
      TBytes more = packed;
      Append(more, {9, 9, 9});
      TBinaryReader r(more);
      ASSERT_TRUE(im.LoadFromStream(r));
      EXPECT_EQ(r.Position(), packed.size());
    }
    TBitmapInfoHeader h = im.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biClrUsed, 2u);
    EXPECT_EQ(h.biClrImportant, 2u);
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(im.PaletteBytes(), 8u);
    // The palette widens from two 3-byte entries to two 4-byte ones with a zero fourth byte, so
    // the pixels start at 40 + 8 = 48 instead of the 12 + 6 they had after the core header.
    EXPECT_EQ(im.Bits(), im.InfoHeader() + 48);
    EXPECT_EQ(im.Palette()[3], 0);
    EXPECT_EQ(im.PaletteColor(0), 0x302010u);
    EXPECT_EQ(im.PaletteColor(1), 0xFFFFFFu);
    // 0xA0 starts with bits 1 0 1 and is the bottom row; 0x40 starts with 0 1 0 and is the top
    // one. Pixel (0, 0) is therefore entry 0, stored as 10 20 30 in blue, green, red order.
    EXPECT_EQ(Rgb(im, 0, 0), 0x302010u);
    EXPECT_EQ(Rgb(im, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(im, 0, 1), 0xFFFFFFu);
    EXPECT_EQ(Rgb(im, 1, 1), 0x302010u);
  }
}

// A 2 x 2 24-bit file: 14 + 40 + two rows of 8 bytes.
TBytes Small24File() {
  // Each row has 6 pixel bytes and 2 of padding. The data counts from 1 to 16, so the bottom-left
  // pixel is 01 02 03 and reads as 0x030201.
  TBytes b;
  PutFileHeader(b, 70, 54);
  PutInfoHeader(b, 2, 2, 24, BI_RGB, 16, 0);
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(i + 1));
  return b;
}

// Writes a header field with its low byte first. The buffer must already reach at + 4, since
// nothing is added.
void Patch32(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Several sizes are picked to wrap in 32 bits. 0x40000000 palette entries of 4 bytes make exactly
// 2^32, which wraps to 0, and the height 0x80000000 has no positive counterpart in a 32-bit int.
// Checks that multiply in 32 bits, or negate the height first, could let such headers through.
TEST(DibImage, HeadersThatPlaceDataOutsideWhatWasReadAreRefused) {
  // Offsets: 2 bfSize, 10 bfOffBits, 14 biSize, 18 biWidth, 22 biHeight,
  // 26 biPlanes, 28 biBitCount, 30 biCompression, 34 biSizeImage, 46 biClrUsed.
  struct TCase {
    const char* what;
    std::function<void(TBytes&)> spoil;
    // False where the change touches only the file header: the packed copy drops those 14 bytes,
    // so there is nothing wrong left in it to refuse.
    bool infoHeaderAtFault;  // also refused when read from a stream without the file header
  } cases[] = {
      {"DM signature with an address", [](TBytes& b) { b[0] = 'D'; Patch32(b, 10, 0x7FFF0000); }, false},
      {"bfOffBits far past the end", [](TBytes& b) { Patch32(b, 10, 0x7FFFFFF0); }, false},
      {"bfOffBits inside the headers", [](TBytes& b) { Patch32(b, 10, 20); }, false},
      {"pixels run past the end", [](TBytes& b) { Patch32(b, 10, 60); }, false},
      {"truncated pixels", [](TBytes& b) { b.pop_back(); }, true},
      {"later header version", [](TBytes& b) { Patch32(b, 14, 108); }, true},
      {"negative width", [](TBytes& b) { Patch32(b, 18, 0xFFFFFFFE); }, true},
      {"width that no data holds", [](TBytes& b) { Patch32(b, 18, 0x10000000); }, true},
      {"most negative height", [](TBytes& b) { Patch32(b, 22, 0x80000000); }, true},
      {"two planes", [](TBytes& b) { b[26] = 2; }, true},
      {"palette far past the end", [](TBytes& b) { b[28] = 8; Patch32(b, 46, 0x40000000); }, true},
      {"bit fields at 24 bits", [](TBytes& b) { Patch32(b, 30, BI_BITFIELDS); }, true},
      {"RLE8 data past the end",
       [](TBytes& b) {
         // One palette entry puts the pixels at 54 + 4 = 58, leaving 12 of the 70 bytes, while
         // biSizeImage claims 0x1000.
         b[28] = 8;
         Patch32(b, 30, BI_RLE8);
         Patch32(b, 34, 0x1000);
         Patch32(b, 46, 1);
         Patch32(b, 10, 58);
       },
       true},
      {"RLE with top-down rows",
       [](TBytes& b) {
         // Height -2 is the only fault here: the 4 bytes of RLE data fit in the 12 that follow the
         // palette.
         b[28] = 8;
         Patch32(b, 22, 0xFFFFFFFE);
         Patch32(b, 30, BI_RLE8);
         Patch32(b, 34, 4);
         Patch32(b, 46, 1);
         Patch32(b, 10, 58);
       },
       true},
  };
  const std::string dir = TempDir("refused");
  {
    // The unspoilt file loads, so each refusal comes from its one change.
    TDibImage im;
    ASSERT_TRUE(im.LoadFromMemory(Small24File()));
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TBytes b = Small24File();
    c.spoil(b);
    TDibImage im;
    // Starts with a valid picture, so a refused load must also drop the old contents and not
    // merely return false.
    ASSERT_TRUE(CreateDib24(im, 3, 3));
    EXPECT_FALSE(im.LoadFromMemory(b));
    EXPECT_FALSE(im.IsValid());
    EXPECT_EQ(im.Block(), nullptr);

    WriteAll(dir + "bad.bmp", b);
    EXPECT_FALSE(im.LoadFromFile(dir + "bad.bmp"));
    EXPECT_FALSE(im.IsValid());

    std::stringstream s;
    // Two bytes stand before the data so that going back to the starting position can be told from
    // going back to 0.
    s << "xy" << std::string(b.begin(), b.end());
    s.seekg(2);
    EXPECT_FALSE(im.LoadFromStream(s));
    EXPECT_EQ(s.tellg(), 2);
    // Without its file header the same info header is read from the stream.
    TBytes packed(b.begin() + 14, b.end());
    TBinaryReader r(packed);
    if (c.infoHeaderAtFault) {
      EXPECT_FALSE(im.LoadFromStream(r));
      EXPECT_EQ(r.Position(), 0u);
    }
  }
}

TEST(DibImage, StreamBfSizeMustHoldTheDataAndFitTheStream) {
  // The file needs 70 bytes. 60 cannot hold the data its headers describe, and 71 and 0x7FFFFFFF
  // promise more than the stream has.
  for (std::uint32_t bfSize : {60u, 71u, 0x7FFFFFFFu}) {
    TBytes b = Small24File();
    Patch32(b, 2, bfSize);
    TBinaryReader r(b);
    TDibImage im;
    EXPECT_FALSE(im.LoadFromStream(r)) << bfSize;
    EXPECT_EQ(r.Position(), 0u);
  }
  // A stream that throws on a short read is refused the same way.
  std::stringstream thrower(std::string("BM\x10\x00\x00", 5));
  // With these flags a short read throws instead of setting a state bit. Only five bytes exist,
  // which end inside bfSize, so the loader has to catch the exception, return false and still
  // restore the position.
  thrower.exceptions(std::ios::failbit | std::ios::badbit);
  TDibImage fromThrower;
  EXPECT_FALSE(fromThrower.LoadFromStream(thrower));
  EXPECT_EQ(thrower.tellg(), 0);

  // A file is read to its end whatever bfSize says, and bfSize is rebuilt.
  TBytes b = Small24File();
  Patch32(b, 2, 0);
  TDibImage im;
  ASSERT_TRUE(im.LoadFromMemory(b));
  EXPECT_EQ(im.FileHeader().bfSize, 70u);
}

TEST(DibImage, LoadFromFileAtAnOffsetAndAStreamPositionAfterTheRead) {
  // Three bytes before the file and two after it: the offset must be honoured and the rest
  // ignored. The whole buffer is 75 bytes, so offset 1000 lies past its end.
  TBytes b = {1, 2, 3};
  TBytes f = Small24File();
  b.insert(b.end(), f.begin(), f.end());
  Append(b, {7, 7});
  const std::string path = TempDir("offset") + "embedded.bin";
  WriteAll(path, b);
  TDibImage im;
  ASSERT_TRUE(im.LoadFromFile(path, 3));
  EXPECT_EQ(Rgb(im, 0, 1), 0x030201u);  // bottom row first in the data
  EXPECT_FALSE(im.LoadFromFile(path, 1000));
  EXPECT_FALSE(im.LoadFromFile(path + ".missing"));

  TBinaryReader r(b);
  // The offset counts from the current position: 1 + 2 = 3 is where the file starts. Afterwards
  // the reader stands at 3 + 70 = 73, just before the two trailing bytes.
  r.Seek(1);
  ASSERT_TRUE(im.LoadFromStream(r, 2));
  EXPECT_EQ(r.Position(), 3 + f.size());
}

// ---- RLE ------------------------------------------------------------------

// A packed RLE DIB with a grey palette (entry i = i, i, i).
TBytes RleDib(int width, int height, int bits, const TBytes& data) {
  // Has no file header. The sizeImage field must be the length of the data, because RLE length
  // cannot be worked out from the dimensions, and the colour count of 0 stands for a full palette
  // of 16 or 256 entries.
  TBytes b;
  PutInfoHeader(b, width, height, bits, bits == 8 ? BI_RLE8 : BI_RLE4, static_cast<std::uint32_t>(data.size()), 0);
  for (int i = 0; i < (1 << bits); ++i) Append(b, {i, i, i, 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Gets indices back from colours, which works only with the grey palette of RleDib, where the low
// byte of entry i is i. Rows come out top first, the reverse of the order in the data.
std::vector<std::vector<int>> Indices(const TDibImage& im) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < im.GetHeight(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < im.GetWidth(); ++x) rows.back().push_back(static_cast<int>(Rgb(im, x, y) & 0xFF));
  }
  return rows;
}

using TRows = std::vector<std::vector<int>>;

TEST(DibImage, RleImagesDecodeRunsDeltasAndEscapes) {
  // In the delta case, 01 09 puts one 9 at the bottom left, 00 02 01 02 moves one right and two up
  // to column 2, and 01 04 writes a 4 there. A run may pass the end of a row: six pixels at width
  // 4 fill the bottom row and two of the next. In RLE4, 05 12 alternates nibbles into 1 2 1 2 1.
  struct TCase {
    const char* what;
    int width, height, bits;
    TBytes data;
    TRows topFirst;
  } cases[] = {
      {"RLE8 runs, delta right, absolute run, end of line and bitmap", 4, 3, 8,
       {0x03, 0x05, 0x00, 0x00,                    // bottom: 5 5 5
        0x00, 0x02, 0x02, 0x00, 0x02, 0x07, 0x00, 0x00,  // skip 2, 7 7
        0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01},  // absolute 1 2 3 + pad
       {{1, 2, 3, 0}, {0, 0, 7, 7}, {5, 5, 5, 0}}},
      {"RLE8 delta up two rows leaves the skipped pixels at index 0", 4, 3, 8,
       {0x01, 0x09, 0x00, 0x02, 0x01, 0x02, 0x01, 0x04, 0x00, 0x01},
       {{0, 0, 4, 0}, {0, 0, 0, 0}, {9, 0, 0, 0}}},
      {"RLE8 run goes on into the next row", 4, 2, 8, {0x06, 0x03, 0x00, 0x01}, {{3, 3, 0, 0}, {3, 3, 3, 3}}},
      {"RLE4 alternating nibbles and absolute nibbles", 5, 2, 4,
       {0x05, 0x12, 0x00, 0x00, 0x00, 0x03, 0xAB, 0xC0, 0x00, 0x01},
       {{10, 11, 12, 0, 0}, {1, 2, 1, 2, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    ASSERT_TRUE(im.LoadFromMemory(RleDib(c.width, c.height, c.bits, c.data)));
    EXPECT_TRUE(im.IsCompressed());
    // Before decoding there are no rows to address, so the routine set is Empty and the row size
    // 0. Pixels can be read only after Decompress.
    EXPECT_EQ(im.RoutineSet(), TDibRoutineSet::Empty);
    EXPECT_EQ(im.RowSize(), 0u);
    TChangeCounter changes(im);
    ASSERT_TRUE(im.Decompress());
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(im.GetCompression(), BI_RGB);
    EXPECT_EQ(im.RoutineSet(), c.bits == 8 ? TDibRoutineSet::Bits8 : TDibRoutineSet::Bits4);
    // The header has to describe the decoded rows now, not the shorter RLE data.
    EXPECT_EQ(im.Header().biSizeImage, im.RowSize() * c.height);
    EXPECT_EQ(im.ColorCount(), 1u << c.bits);
    EXPECT_EQ(im.FileHeader().bfSize, im.BlockSize() + 14);
    for (int i = 0; i < (1 << c.bits); ++i) ASSERT_EQ(im.PaletteColor(i), std::uint32_t(i) * 0x010101u);
    EXPECT_EQ(Indices(im), c.topFirst);
    EXPECT_FALSE(im.Decompress());  // nothing left to decode
  }
}

TEST(DibImage, RleDataThatWouldWriteOutsideThePictureIsRefusedAndLeftAsItWas) {
  // A run that spills into a following row is fine, but here no row is left to take it. In the
  // second case, 00 02 00 02 climbs to the top of three rows and a run of 5 meets a width of 4.
  // Other cases end in the middle of a code or lack the closing 00 01.
  struct TCase {
    const char* what;
    int width, height, bits;
    TBytes data;
  } cases[] = {
      {"run in the row after the last", 4, 3, 8, {0, 0, 0, 0, 0, 0, 0x01, 0x05, 0x00, 0x01}},
      {"run longer than the last row", 4, 3, 8, {0x00, 0x02, 0x00, 0x02, 0x05, 0x01, 0x00, 0x01}},
      {"absolute run longer than the last row", 4, 1, 8, {0x00, 0x05, 1, 2, 3, 4, 5, 0, 0x00, 0x01}},
      {"delta past the end", 4, 3, 8, {0x00, 0x02, 0x00, 0x05, 0x00, 0x01}},
      {"no end-of-bitmap code", 4, 3, 8, {0x03, 0x05, 0x00, 0x00}},
      {"absolute run cut short", 4, 3, 8, {0x00, 0x05, 0x01, 0x02}},
      {"delta cut short", 4, 3, 8, {0x00, 0x02, 0x01}},
      {"RLE4 run in the row after the last", 5, 2, 4, {0, 0, 0, 0, 0x01, 0x11, 0x00, 0x01}},
      {"RLE4 absolute run past the end", 5, 1, 4, {0x00, 0xFF, 0x12, 0x34}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    ASSERT_TRUE(im.LoadFromMemory(RleDib(c.width, c.height, c.bits, c.data)));
    const TBytes before(im.Bits(), im.Bits() + im.ImageSize());
    // The address is compared as well as the bytes: a failed decode must keep the very same block,
    // so the decoded rows cannot be built in place.
    const std::uint8_t* block = im.Block();
    TChangeCounter changes(im);
    EXPECT_FALSE(im.Decompress());
    EXPECT_FALSE(im.DecompressSilently());
    EXPECT_EQ(changes.Count, 0);
    EXPECT_EQ(im.Block(), block);
    EXPECT_TRUE(im.IsCompressed());
    EXPECT_EQ(TBytes(im.Bits(), im.Bits() + im.ImageSize()), before);

    // A copy from it finds nothing to read and leaves the destination alone.
    TDibImage dst;
    ASSERT_TRUE(dst.CreateDib(c.width, c.height, c.bits == 8 ? 8 : 4, BI_RGB, 1u << c.bits));
    // The fill makes any write visible, whether pixels or cleared rows.
    std::memset(dst.Bits(), 0x11, dst.ImageSize());
    dst.CopyFrom(im);
    for (std::uint32_t i = 0; i < dst.ImageSize(); ++i) ASSERT_EQ(dst.Bits()[i], 0x11);
  }
}

TEST(DibImage, CopyingFromAnRleImageDecodesItFirst) {
  TDibImage rle, dst;
  // Four 2s fill the bottom row, so the next run starts on the row above without an end-of-line
  // code. It writes two 6s, and the last two pixels stay at index 0.
  ASSERT_TRUE(rle.LoadFromMemory(RleDib(4, 2, 8, {0x04, 0x02, 0x02, 0x06, 0x00, 0x01})));
  ASSERT_TRUE(dst.CreateDib(4, 2, 24));
  dst.CopyFrom(rle);
  // The copy changes its source: the RLE image is decoded in place and remains uncompressed
  // afterwards.
  EXPECT_FALSE(rle.IsCompressed());
  EXPECT_EQ(Rgb(dst, 0, 1), 0x020202u);
  EXPECT_EQ(Rgb(dst, 1, 0), 0x060606u);
  EXPECT_EQ(Rgb(dst, 3, 0), 0x000000u);
}

// ---- Copies of whole images ----------------------------------------------

TEST(DibImage, CloneAndAssignKeepFormatPaletteRowOrderAndPixels) {
  TDibImage src;
  ASSERT_TRUE(src.CreateDib(5, -3, 8, BI_RGB, 256));
  src.SetGreyPalette();
  // Set after SetGreyPalette, which rewrites all 256 entries and would wipe it out.
  src.SetPaletteColor(200, 0xABCDEF);
  Paint(src);
  for (int how = 0; how < 2; ++how) {
    // The second round copies with Assign into a disk-backed image.
    TDibImage copy(how == 1);
    TChangeCounter changes(copy);
    ASSERT_TRUE(how == 0 ? copy.CloneFrom(src) : copy.Assign(src));
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(copy.Header().biHeight, -3);
    EXPECT_EQ(copy.ColorCount(), 256u);
    EXPECT_EQ(copy.PaletteColor(200), 0xABCDEFu);
    EXPECT_EQ(copy.RoutineSet(), TDibRoutineSet::Bits8);
    EXPECT_EQ(0, std::memcmp(copy.Bits(), src.Bits(), src.ImageSize()));
    // The copy must own its pixels, so a later change to one image does not reach the other.
    EXPECT_NE(copy.Bits(), src.Bits());
  }
  TDibImage empty, copy;
  ASSERT_TRUE(CreateDib24(copy, 2, 2));
  EXPECT_FALSE(copy.Assign(empty));
  EXPECT_FALSE(copy.IsValid());
}

TEST(DibImage, BitmapBytesAreTheWholeFileImage) {
  TDibImage im, back;
  ASSERT_TRUE(im.CreateDib(3, 2, 4, BI_RGB, 16));
  Paint(im);
  std::vector<std::uint8_t> bitmap;
  ASSERT_TRUE(im.SaveToBitmap(bitmap));
  ASSERT_EQ(bitmap.size(), 14 + im.BlockSize());
  // Byte 10 is the low byte of bfOffBits: 14 + 40 + 16 entries of 4 bytes = 118, which fits in one
  // byte.
  EXPECT_EQ(bitmap[10], 54 + 64);
  ASSERT_TRUE(back.LoadFromBitmap(bitmap));
  EXPECT_EQ(0, std::memcmp(back.Bits(), im.Bits(), im.ImageSize()));
  TDibImage empty;
  EXPECT_FALSE(empty.SaveToBitmap(bitmap));
  // A failed save empties the vector, so the earlier bitmap cannot be mistaken for a new result.
  EXPECT_TRUE(bitmap.empty());
  EXPECT_FALSE(empty.SaveToFile(TempDir("empty") + "x.bmp"));
}

// ---- ImageMagick as the outside reader and writer --------------------------

TPpm Colourful(int w, int h) {
  // At 23 x 7 there are at most 161 pixels and so at most 161 colours, which fit a 256-entry
  // palette but need more than 16. Blue is y * 30 + 5, which stays within a byte up to row 8.
  TPpm p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Append(p.Rgb, {(x / 3) * 40 % 256, (x % 5) * 50, y * 30 + 5});
  return p;
}

// Few colours in long horizontal runs, the case RLE is made for.
TPpm Striped(int w, int h) {
  TPpm p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // k runs from 0 to 3, so the picture has four colours: too many for 1 bit, few enough for 4.
      // At width 41 the runs are 17, 13 and 11 pixels long.
      int k = (x < 17 ? 0 : x < 30 ? 1 : 2) + y % 2;
      Append(p.Rgb, {k * 60, 200 - k * 50, 30});
    }
  return p;
}

TEST(DibImage, ReadsTheBmpVariantsImageMagickWrites) {
  if (!HaveConvert()) WEAVE_SKIP_OR_FAIL_IN_CI("no /usr/bin/convert");
  struct TCase {
    const char* options;
    bool striped;
    int bits;
    std::uint32_t compression;
    bool core;
  } cases[] = {
      {"BMP3:", false, 24, BI_RGB, false},
      {"-type Palette -compress None BMP3:", false, 8, BI_RGB, false},
      {"-type Palette -compress RLE BMP3:", true, 8, BI_RLE8, false},
      {"-type Palette -compress None BMP3:", true, 4, BI_RGB, false},
      {"-type Bilevel BMP3:", false, 1, BI_RGB, false},
      {"BMP2:", false, 24, BI_RGB, true},
      {"-type Palette BMP2:", false, 8, BI_RGB, true},
      {"-type Palette BMP2:", true, 4, BI_RGB, true},
  };
  const std::string dir = TempDir("magick-in");
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options);
    TPpm picture = c.striped ? Striped(41, 6) : Colourful(23, 7);
    // The input file is overwritten for each case, while the counter gives each output a name of
    // its own.
    const std::string in = dir + "in.ppm", out = dir + "out" + std::to_string(n++) + ".bmp";
    WriteAll(in, PpmBytes(picture));
    // The options end in a format prefix and the quoted path follows without a space, so the shell
    // joins the two into one argument such as BMP3:path.
    ASSERT_TRUE(RunConvert("'" + in + "' " + c.options + "'" + out + "'"));
    TBytes file = ReadAll(out);
    ASSERT_GE(file.size(), 30u);
    // Byte 14 is the low byte of the header size that follows the file header: 12 for a core
    // header, 40 for an info header. The length check above keeps this index in range.
    EXPECT_EQ(file[14], c.core ? 12 : 40);
    // The expected pixels come from ImageMagick reading its own file, since steps such as -type
    // Bilevel change the colours of the picture.
    auto oracle = ConvertToPpm(out, dir);
    ASSERT_TRUE(oracle);

    TDibImage im;
    ASSERT_TRUE(im.LoadFromFile(out));
    EXPECT_EQ(im.GetBitCount(), c.bits);
    EXPECT_EQ(im.GetCompression(), c.compression);
    if (im.IsCompressed()) {
      ASSERT_TRUE(im.Decompress());
    }
    ASSERT_EQ(im.GetWidth(), oracle->Width);
    ASSERT_EQ(im.GetHeight(), oracle->Height);
    for (int y = 0; y < im.GetHeight(); ++y)
      for (int x = 0; x < im.GetWidth(); ++x) ASSERT_EQ(Rgb(im, x, y), oracle->At(x, y)) << x << "," << y;
    // At 24 bits no palette step comes between, so the pixels must also equal the original
    // picture, not just what ImageMagick reads back.
    if (c.bits == 24) {
      for (int y = 0; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x) ASSERT_EQ(Rgb(im, x, y), picture.At(x, y));
    }
  }
}

TEST(DibImage, ImageMagickReadsTheFilesWeWriteWithTheSamePixels) {
  if (!HaveConvert()) WEAVE_SKIP_OR_FAIL_IN_CI("no /usr/bin/convert");
  struct TCase {
    int bits, height;
    std::uint32_t colors;
  } cases[] = {{24, 6, 0}, {24, -6, 0}, {8, 6, 256}, {4, 6, 16}, {1, -6, 2}, {32, 6, 0}};
  const std::string dir = TempDir("magick-out");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, height " + std::to_string(c.height));
    TDibImage im;
    ASSERT_TRUE(im.CreateDib(13, c.height, c.bits, BI_RGB, c.colors));
    if (c.bits == 8)
      for (int i = 0; i < 256; ++i) im.SetPaletteColor(i, std::uint32_t(i) * 0x010203u);
    // A colour other than black shows whether the reader takes our palette or assumes black and
    // white.
    if (c.bits == 1) im.SetPaletteColor(0, 0x336699);
    TPpm want = Colourful(13, 6);
    std::vector<std::uint8_t> row(im.GetRgb24RowSize());
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 13; ++x) {
        std::uint32_t v = want.At(x, y);
        row[3 * x] = v & 0xFF;
        row[3 * x + 1] = (v >> 8) & 0xFF;
        row[3 * x + 2] = v >> 16;
      }
      // For palette images this picks the closest entry, so the stored colour can differ from
      // want. That is why the result is compared with Rgb of our image below.
      im.Rgb24ToRow(y, row.data());
    }
    const std::string path = dir + "ours" + std::to_string(c.bits) + ".bmp";
    ASSERT_TRUE(im.SaveToFile(path));
    auto oracle = ConvertToPpm(path, dir);
    ASSERT_TRUE(oracle);
    ASSERT_EQ(oracle->Width, 13);
    ASSERT_EQ(oracle->Height, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(oracle->At(x, y), Rgb(im, x, y)) << x << "," << y;
  }
}

}  // namespace

TEST(DibImage, SwapTradesBlocksAndFewerTopDownRowsStayWithinTheBlock) {
  TDibImage a, b;
  ASSERT_TRUE(CreateDib32(a, 4, -6));
  ASSERT_TRUE(CreateDib16(b, 3, 2));
  // Marks the second pixel of row y with 100 + y, so a row can be recognised after the swap and
  // after the height changes.
  for (int y = 0; y < 6; ++y) reinterpret_cast<std::uint32_t*>(a.GetScanLine(y))[1] = 100u + y;
  std::uint8_t* bits = a.Bits();
  TChangeCounter ca(a), cb(b);
  a.Swap(b);
  // Handlers stay with their objects while the blocks change places, so each image reports one
  // change of its own.
  EXPECT_EQ(ca.Count, 1);
  EXPECT_EQ(cb.Count, 1);
  // The same address turns up in the other image: the swap hands over the block and copies no
  // pixels.
  EXPECT_EQ(b.Bits(), bits);
  EXPECT_EQ(b.GetBitCount(), 32);
  EXPECT_EQ(a.GetBitCount(), 16);
  // In a bottom-up block the top row comes last, so a shorter picture cannot be had by simply
  // counting fewer rows from the start.
  EXPECT_EQ(a.TopDownRowCapacity(), 0);  // bottom-up
  EXPECT_FALSE(a.SetTopDownRows(1));

  EXPECT_EQ(b.TopDownRowCapacity(), 6);
  // Lowers the row count in the header and leaves the pixels alone. ImageSize shrinks to 2 rows of
  // 16 bytes, but the capacity of 6 still bounds later calls, so 7 is refused, as is 0, and the
  // height stays at 2.
  ASSERT_TRUE(b.SetTopDownRows(2));
  EXPECT_EQ(b.GetHeight(), 2);
  EXPECT_EQ(b.Header().biHeight, -2);
  EXPECT_EQ(b.ImageSize(), 2u * 16u);
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(b.GetScanLine(1))[1], 101u);
  EXPECT_FALSE(b.SetTopDownRows(7));
  EXPECT_FALSE(b.SetTopDownRows(0));
  EXPECT_EQ(b.GetHeight(), 2);
  // Saved, the shorter image is a whole file of its rows.
  std::stringstream s;
  ASSERT_TRUE(b.SaveToStream(s, true));
  TDibImage back;
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.GetHeight(), 2);
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(back.GetScanLine(1))[1], 101u);
  // Growing back to the full capacity brings row 5 out again with its old value, since the rows
  // beyond the shorter height were kept in the block.
  ASSERT_TRUE(b.SetTopDownRows(6));
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(b.GetScanLine(5))[1], 105u);
}
