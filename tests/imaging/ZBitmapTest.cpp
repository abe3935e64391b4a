/*
 * Exercises the bitmap class from its header layout to its storage in memory, in files and over
 * pixels the caller owns. The expected numbers follow a few layout rules: rows are padded to 4
 * bytes, pixels of newly laid out images start at a multiple of 8, and row 0 is the top one in
 * either storage order. A BMP from another program opened from disk keeps its own pixel offset and
 * its file stays unchanged, while a disk image the class made can be reopened for writing. Closing
 * an image also removes its temporary file, if it owns one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "imaging/ZBitmap.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

// Reads a little-endian number. The top byte is cast before the shift because 0x80 or more shifted
// by 24 does not fit a signed int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

// A 2 x 2 24-bit BMP as other programs write it: bottom-up, pixel offset 54.
// Bottom row blue, green; top row red, white. Rows padded to 8 bytes.
const std::vector<std::uint8_t> Bmp24 = {
    0x42, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,  // file header, bfSize 70
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // info header
    0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,                                      // bottom: blue, green
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};                                     // top: red, white

// A failed write is reported but the path is still returned, so the caller runs on and may fail
// again at the open.
std::string WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::string path = PrivateTempFolder() + name;
  EXPECT_TRUE(WriteFileAtomic(path, bytes));
  return path;
}

TEST(ZBitmap, NewImagesLayTheirHeadersOutAsABmpFile) {
  struct {
    TPixelFormat pf;
    int width;
    std::size_t paletteEntries;
    // The pixel offset is 54 header bytes plus 4 per colour, rounded up to 8: 256 colours give
    // 1078, so 1080; two give 62, so 64. Rows round up to 4 bytes: 33 pixels of 1 bit need 5
    // bytes, so 8.
    std::uint32_t offBits, rowBytes, clrUsed;
  } cases[] = {{pf8bit, 10, 0, 1080, 12, 256},  {pf24bit, 10, 0, 56, 32, 0}, {pf8bit, 10, 2, 64, 12, 2},
               {pf1bit, 33, 0, 64, 8, 2},       {pf4bit, 3, 0, 120, 4, 16},  {pf32bit, 1, 0, 56, 4, 0},
               {pf16bit, 3, 0, 56, 8, 0}};
  for (auto& c : cases) {
    TZBitmap b;
    // A count of 0 passes an empty palette, for which the image makes a full default table: 256,
    // 16 or 2 colours by bit depth.
    TPalArray pal(c.paletteEntries, TPalEntry{1, 2, 3, 0});
    b.AllocateInMemory(c.width, 5, c.pf, false, pal);
    const std::uint8_t* v = b.View();
    EXPECT_EQ(v[0], 'B');
    EXPECT_EQ(v[1], 'M');
    EXPECT_EQ(U32(v + 10), c.offBits) << c.pf;
    // The file size field covers headers, padding and five rows: 1080 + 5 * 12 = 1140 in the first
    // case.
    EXPECT_EQ(U32(v + 2), c.offBits + 5 * c.rowBytes) << c.pf;
    EXPECT_EQ(U32(v + 6), 0u);
    EXPECT_EQ(U32(v + 14), 40u);
    EXPECT_EQ(U32(v + 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32(v + 22), 5u);
    // Compression 3 is BI_BITFIELDS, expected for 16-bit pixels alone; the other formats are
    // stored as plain RGB.
    EXPECT_EQ(U32(v + 30), c.pf == pf16bit ? 3u : 0u);
    EXPECT_EQ(U32(v + 46), c.clrUsed) << c.pf;
    EXPECT_EQ(b.RowBytes(), c.rowBytes);
    EXPECT_EQ(b.ColorCount(), static_cast<int>(c.clrUsed));
  }
}

TEST(ZBitmap, ColourTablesAreWrittenWithReservedByteFourAndGreyRampByDefault) {
  TZBitmap grey;
  grey.AllocateInMemory(4, 1, pf4bit, false);
  EXPECT_EQ(grey.PaletteKind(), 2);
  const std::uint8_t* table = grey.View() + 54;
  for (int i = 0; i < 16; ++i) {
    // Sixteen greys spread over 0 to 255 lie 17 apart, as 15 * 17 = 255.
    EXPECT_EQ(table[4 * i], 17 * i);
    EXPECT_EQ(table[4 * i + 3], 4);
  }
  TZBitmap two;
  two.AllocateInMemory(4, 1, pf8bit, false, {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}});
  const std::uint8_t expected[] = {0x10, 0x20, 0x30, 0x04, 0x40, 0x50, 0x60, 0x04};
  EXPECT_EQ(std::memcmp(two.View() + 54, expected, sizeof expected), 0);
  // GetPalette gives the two colours stored, while Palette has room for 256 whatever the table
  // holds.
  EXPECT_EQ(two.GetPalette().size(), 2u);
  EXPECT_EQ(two.Palette().size(), 256u);
}

TEST(ZBitmap, RowZeroIsTheTopRowInBothStorageOrders) {
  for (bool topDown : {false, true}) {
    TZBitmap b;
    b.AllocateInMemory(3, 4, pf8bit, topDown);
    EXPECT_EQ(b.IsTopDown(), topDown);
    // Three 8-bit pixels pad to 4 bytes. Bottom-up storage makes the step to the next lower row
    // negative, and the top row then starts 3 * 4 bytes into the pixels.
    EXPECT_EQ(b.Stride(), topDown ? 4 : -4);
    EXPECT_EQ(b.Rows()[0], topDown ? b.Bits() : b.Bits() + 3 * 4);
    EXPECT_EQ(b.Row0(), b.Rows()[0]);
    for (int i = 0; i + 1 < 4; ++i) EXPECT_EQ(b.Rows()[i + 1], b.Rows()[i] + b.Stride());
    b.SetByte(2, 1, 7);
    EXPECT_EQ(b.Rows()[1][2], 7);
    EXPECT_EQ(b.GetByte(2, 1), 7);
  }
}

TEST(ZBitmap, PackedPixelsUnpackAndPackAgain) {
  struct {
    TPixelFormat pf;
    int x;
    // Channels come blue, green, red, one per byte, and are packed from the low bits up. For 15
    // bits, {1, 2, 3} is 1 + 2 * 32 + 3 * 1024 = 0x0C41, stored as 0x41, 0x0C. In the 1-bit and
    // 4-bit formats the leftmost pixel takes the high bits, so x = 1 sets 0x40 and x = 8 starts
    // the second byte.
    std::vector<std::uint8_t> value;
    std::vector<std::uint8_t> rowBytes;  // the first bytes of the row afterwards
  } cases[] = {{pf1bit, 1, {1}, {0x40}},
               {pf1bit, 8, {1}, {0x00, 0x80}},
               {pf4bit, 0, {0xA}, {0xA0}},
               {pf4bit, 1, {0x5}, {0x05}},
               {pf15bit, 0, {1, 2, 3}, {0x41, 0x0C}},
               {pf16bit, 1, {31, 63, 31}, {0, 0, 0xFF, 0xFF}},
               {pf24bit, 1, {1, 2, 3}, {0, 0, 0, 1, 2, 3}}};
  for (auto& c : cases) {
    TZBitmap b;
    b.AllocateInMemory(16, 2, c.pf, false);
    // Starting from zero makes a write to a neighbouring pixel visible, and row 0 is checked
    // afterwards for the same reason.
    b.FillBytes(0);
    SetPixelValue(b, c.x, 1, c.value.data());
    EXPECT_EQ(std::vector<std::uint8_t>(b.Rows()[1], b.Rows()[1] + c.rowBytes.size()), c.rowBytes) << c.pf;
    const std::uint8_t* got = b.GetPixel(c.x, 1);
    for (std::size_t i = 0; i < c.value.size(); ++i) EXPECT_EQ(got[i], c.value[i]) << c.pf;
    EXPECT_EQ(b.GetPixel(c.x, 0)[0], 0);
  }
}

TEST(ZBitmap, RowPointersOfInclusiveRectanglesIncludeSingleColumnsAndRows) {
  TZBitmap b;
  b.AllocateInMemory(10, 6, pf24bit, false);
  struct {
    TRect rect;
    // Both edges belong to the rectangle, so the width is right - left + 1: columns 2 to 2 make
    // one column, 0 to 9 make ten.
    int width, count;
    TRect clipped;
  } cases[] = {{{2, 1, 2, 4}, 1, 4, {2, 1, 2, 4}},  // one column wide
               {{0, 3, 9, 3}, 10, 1, {0, 3, 9, 3}},  // one row high
               {{-5, -5, 50, 50}, 10, 6, {0, 0, 9, 5}},
               {{4, 0, 3, 5}, 0, 0, {4, 0, 3, 5}},  // right before left
               {{12, 0, 20, 5}, 0, 0, {12, 0, 9, 5}}};
  for (auto& c : cases) {
    TRect r = c.rect;
    // Starting at -1 shows that the call sets both numbers even when the rectangle is empty.
    int width = -1, count = -1;
    TArrayOfPointer rows;
    b.GetRowPointers(r, width, rows, count);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(r, c.clipped);
    if (count > 0) {
      // The pointers lead to the left edge of the rectangle, 3 bytes per column into the row, not
      // to the row's start.
      EXPECT_EQ(rows[0], b.Rows()[r.Top] + 3 * r.Left);
    }
  }
}

TEST(ZBitmap, StreamLoadInMemoryMovesPixelsToAMultipleOfEight) {
  std::vector<std::uint8_t> data = Bmp24;
  data.push_back(0xEE);  // the next item of the stream
  TBinaryReader reader(data);
  TZBitmap b;
  b.LoadFromStream(reader, mmMemory);
  // The reader must stop after the 70 bytes of the picture, leaving the extra byte for whoever
  // reads next.
  EXPECT_EQ(reader.Position(), Bmp24.size());
  // The source has its pixels at 54; in memory they move to 56, so the size becomes 56 + 2 * 8 =
  // 72, and saving writes this new layout.
  EXPECT_EQ(U32(b.View() + 10), 56u);
  EXPECT_EQ(U32(b.View() + 2), 72u);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  const std::uint8_t red[] = {0, 0, 0xFF}, green[] = {0, 0xFF, 0};
  EXPECT_EQ(std::memcmp(b.GetPixel(0, 0), red, 3), 0);
  EXPECT_EQ(std::memcmp(b.GetPixel(1, 1), green, 3), 0);
  TBinaryWriter out;
  b.SaveToStream(out);
  EXPECT_EQ(out.Bytes().size(), 72u);
}

TEST(ZBitmap, DamagedHeadersAreRefusedAndLeaveNothingMapped) {
  auto patched = [](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> d = Bmp24;
    std::copy(bytes.begin(), bytes.end(), d.begin() + at);
    return d;
  };
  std::vector<std::uint8_t> truncated(Bmp24.begin(), Bmp24.end() - 1);
  // Most cases change one field of a valid file. An offset of 0x40 is 64, and 64 + 16 pixel bytes
  // would end at 80, past the 70 there are; 0x10 is 16, inside the 54 header bytes.
  std::vector<std::vector<std::uint8_t>> bad = {
      truncated,
      patched(0, {'X', 'M'}),
      patched(10, {0x40, 0, 0, 0}),          // pixel offset past the rows' room
      patched(10, {0x10, 0, 0, 0}),          // pixel offset inside the headers
      patched(14, {12, 0, 0, 0}),            // unknown header size
      patched(18, {0, 0, 0, 0x40}),          // huge width
      patched(28, {7, 0}),                   // bit count
      patched(30, {1, 0, 0, 0}),             // run-length pixels
      std::vector<std::uint8_t>(Bmp24.begin(), Bmp24.begin() + 20)};
  for (std::size_t i = 0; i < bad.size(); ++i) {
    TBinaryReader reader(bad[i]);
    TZBitmap b;
    try {
      b.LoadFromStream(reader, mmMemory);
      ADD_FAILURE() << "case " << i << " was accepted";
    } catch (const EFileError& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid") << i;
    }
    EXPECT_FALSE(b.Allocated());
    // A refused picture leaves the stream where it was, so the caller can still read the same
    // bytes another way.
    EXPECT_EQ(reader.Position(), 0u);
    std::string path = WriteTemp("bad" + std::to_string(i) + ".bmp", bad[i]);
    // The same object is used again after the failed load, now through a file, and must again end
    // up empty.
    EXPECT_THROW(b.OpenFile(mmDisk, path, true), EFileError) << i;
    EXPECT_FALSE(b.Allocated());
  }
}

TEST(ZBitmap, ReservedWordsOfOutsideFilesAreNeverTakenForAddresses) {
  // Reserved words holding an "address", and a bfSize larger than the file.
  std::vector<std::uint8_t> d = Bmp24;
  // The first four bytes overwrite the file size with 65535, the other four fill the reserved
  // words.
  const std::uint8_t junk[] = {0xFF, 0xFF, 0x00, 0x00, 0x34, 0x12, 0x78, 0x56};
  std::copy(junk, junk + 8, d.begin() + 2);
  std::string path = WriteTemp("reserved.bmp", d);
  TZBitmap b;
  b.OpenFile(mmDisk, path, true);
  // Opened from disk, the picture keeps its own offset of 54, unlike one loaded from a stream,
  // which moves to 56.
  EXPECT_EQ(b.Bits(), b.View() + 54);
  EXPECT_EQ(b.GetPixel(0, 0)[2], 0xFF);
  // The size field in the view is corrected to the real 70 bytes.
  EXPECT_EQ(U32(b.View() + 2), Bmp24.size());
  TBinaryReader reader(d);
  b.LoadFromStream(reader, mmMemory);
  EXPECT_EQ(b.GetPixel(1, 0)[0], 0xFF);
  EXPECT_EQ(reader.Position(), Bmp24.size());
}

TEST(ZBitmap, OutsidePicturesOpenReadOnlyAndTheirFileIsNeverWritten) {
  std::string path = WriteTemp("outside.bmp", Bmp24);
  for (bool inPlace : {true, false}) {
    TZBitmap b;
    b.OpenFile(mmDisk, path, inPlace);
    EXPECT_TRUE(b.ReadOnly());
    // Read-only concerns the file: pixels and palette can still be changed in the view, but the
    // bytes on disk must be the same after Close.
    b.FillBytes(0x55);
    b.SetGreyPalette();
    EXPECT_EQ(b.GetPixel(0, 0)[0], 0x55);
    b.Close();
    EXPECT_EQ(*ReadFileBytes(path), Bmp24);
  }
  // Nor can a new image be laid over it.
  TZBitmap b;
  EXPECT_THROW(b.Allocate(mmDisk, path, 4, 4, pf8bit, false), EFileError);
  EXPECT_EQ(*ReadFileBytes(path), Bmp24);
}

TEST(ZBitmap, DiskImagesOfTheProgramReopenForWritingAndKeepTheirFile) {
  std::string path = PrivateTempFolder() + "own.bmp";
  {
    // The inner block ends the object's life, so the file must be complete through the destructor
    // alone, without a call to Close.
    TZBitmap b;
    b.Allocate(mmDisk, path, 5, 3, pf8bit, false);
    b.FillBytes(9);
  }
  ASSERT_TRUE(FileExists(path));
  TZBitmap b;
  b.OpenFile(mmDisk, path, false);
  // The flag passed is the same false that still left the outside picture read-only; an image made
  // by this class is opened for writing.
  EXPECT_FALSE(b.ReadOnly());
  EXPECT_EQ(b.GetByte(4, 2), 9);
  b.SetByte(4, 2, 10);
  b.Close();
  EXPECT_TRUE(FileExists(path));
  TZBitmap again;
  again.OpenFile(mmDisk, path, true);
  EXPECT_EQ(again.GetByte(4, 2), 10);
}

TEST(ZBitmap, TemporaryImagesAreExclusiveFilesOfThePrivateFolderRemovedOnClose) {
  TZBitmap a, b;
  a.Allocate(mmDisk, "", 4, 4, pf32bit, false);
  b.Allocate(mmDisk, "", 4, 4, pf32bit, false);
  std::string fa = a.FileName(), fb = b.FileName();
  EXPECT_NE(fa, fb);
  // rfind with position 0 can match at the start alone, so this tests the prefix of the name.
  EXPECT_EQ(fa.rfind(PrivateTempFolder() + "PIX-", 0), 0u) << fa;
  EXPECT_EQ(ExtractFileExt(fa), ".tmp");
  EXPECT_TRUE(a.OwnsTempFile());
  struct stat st {};
  ASSERT_EQ(::stat(fa.c_str(), &st), 0);
  // Mode 0600 lets the owner read and write and gives nobody else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  a.Close();
  EXPECT_FALSE(FileExists(fa));
  std::vector<std::uint8_t> data = Bmp24;
  TBinaryReader reader(data);
  b.LoadFromStream(reader, mmDisk);  // closes the old image and its file first
  EXPECT_FALSE(FileExists(fb));
  EXPECT_TRUE(b.OwnsTempFile());
  std::string loaded = b.FileName();
  EXPECT_TRUE(FileExists(loaded));
  b.Close();
  EXPECT_FALSE(FileExists(loaded));
}

TEST(ZBitmap, CloneCopiesPixelsAndWrittenFilesReadBackEqual) {
  TZBitmap src;
  src.AllocateInMemory(7, 5, pf8bit, false, {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}});
  // x * 10 + y with y below 5 is different for each pixel, so a swapped or shifted copy would
  // show.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) src.SetByte(x, y, static_cast<std::uint8_t>(x * 10 + y));
  auto clone = src.Clone(mmMemory, "", true);
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetPalette(), src.GetPalette());
  // The comparison covers headers and colour table as well as pixels, so the clone must be laid
  // out exactly like its source.
  EXPECT_EQ(std::memcmp(clone->View(), src.View(), src.MappingSize()), 0);
  EXPECT_EQ(src.GetByte(6, 4), 64);
  std::string path = PrivateTempFolder() + "written.bmp";
  src.WriteToFile(path);
  auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::vector<std::uint8_t>(src.View(), src.View() + src.MappingSize()));
}

TEST(ZBitmap, MemoryImagesAreSharedByName) {
  TZBitmap a;
  a.Allocate(mmMemory, "C:\\pictures\\design", 3, 3, pf8bit, false);
  // The colon and the backslashes become underscores in the name under which the image is shared.
  EXPECT_EQ(a.MappingName(), "C__pictures_design");
  a.SetByte(1, 1, 42);
  TZBitmap b;
  // The first image is still open here; the second finds it by name and sees the 42 written
  // through the first.
  b.OpenFile(mmMemory, "C:\\pictures\\design", true);
  EXPECT_TRUE(b.ReadOnly());
  EXPECT_EQ(b.GetByte(1, 1), 42);
  TZBitmap none;
  EXPECT_THROW(none.OpenFile(mmMemory, "no such picture", true), EFileError);
}

TEST(ZBitmap, PixelsKeptOutsideAreUsedInPlaceAndSavedAsAWholeFile) {
  // The bitmap works on this buffer directly, so it must outlive the bitmap and must not be
  // reallocated meanwhile; being declared first, it is destroyed last. A row is 2 pixels of 4
  // bytes.
  std::vector<std::uint8_t> pixels(8 * 2, 0);
  pixels[0] = 0xAB;  // bottom-up: first byte of the bottom row
  TZBitmap b;
  b.AllocateOverPixels(pixels.data(), "", 2, 2, pf32bit, false);
  EXPECT_EQ(b.Bits(), pixels.data());
  // The mapping holds the 54 header bytes alone, since the pixels stay with the caller.
  EXPECT_EQ(b.MappingSize(), 54u);
  EXPECT_EQ(U32(b.View() + 6), 0u);  // no address in the header
  EXPECT_EQ(b.GetPixel(0, 1)[0], 0xAB);
  TBinaryWriter w;
  b.SaveToStream(w);
  // Saving joins headers and pixels into one file: 54 bytes padded to 56, then 16 pixel bytes,
  // whose first is the 0xAB.
  ASSERT_EQ(w.Bytes().size(), 56u + 16u);
  EXPECT_EQ(U32(w.Bytes().data() + 10), 56u);
  EXPECT_EQ(w.Bytes()[56], 0xAB);
}

}  // namespace
