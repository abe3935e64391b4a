/*
 * Checks the bitmap writer that takes a picture in bands, and the reader's refusal of incomplete
 * files. Each test writes a small file through TBitmapStripFile in the order Create, append,
 * Close. The two layout tests then compare the raw bytes on disk with values worked out by hand,
 * while the last one hands the file to the reading side.
 */
#include "document/BitmapStripFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// The process id keeps test runs at the same time apart, and the name keeps the tests of one run
// apart.
std::string StripTestPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("strip-") + std::to_string(::getpid()) + name))
      .string();
}

TEST(BitmapStripFile, HeaderIs54BytesWithPositiveHeightAndBandsInOneBlock) {
  const std::string path = StripTestPath("a.bmp");
  TDibImage band;
  CreateDib32(band, 2, 2);
  auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(band.GetScanLine(y)); };
  // Every byte differs, so a swapped channel, pixel or row would show. Stored low byte first,
  // 0x01020304 appears in the file as 4, 3, 2, 1.
  row(0)[0] = 0x01020304, row(0)[1] = 0x05060708, row(1)[0] = 0x11121314, row(1)[1] = 0x15161718;
  {
    TBitmapStripFile f;
    f.Create(path, 2, 4, 32);
    f.AppendBitmap32(band);
    f.AppendBitmap32(band);
    f.Close();
  }
  const auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  ASSERT_TRUE(bytes);
  const std::vector<std::uint8_t> head = {
      0x42, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  // "BM", size 0, reserved, offset 54
      0x28, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,               // info size 40, width 2, height +4
      1, 0, 0x20, 0,                                       // 1 plane, 32 bits
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(bytes->size(), 54u + 2 * 4 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 54), head);
  // The band's row 0 (its first pick) is written first: the bottom of the picture.
  const std::vector<std::uint8_t> rows = {4, 3, 2, 1, 8, 7, 6, 5, 0x14, 0x13, 0x12, 0x11, 0x18, 0x17, 0x16, 0x15};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + 54, bytes->begin() + 70), rows);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + 70, bytes->end()), rows);
}

TEST(BitmapStripFile, InkJetRowsAreBMinus128AMinus128LPaddedToFour) {
  const std::string path = StripTestPath("b.bmp");
  TDibImage band;
  CreateDib32(band, 3, 1);
  // L, a + 128, b + 128 in bytes 0, 1, 2.
  auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(0));
  // The writer takes 128 off a and b, modulo 256, and puts b first. 0xFF9070C8 has b 90, a 70, L
  // C8, which gives 10 F0 C8; in the last pixel b 00 becomes 80 and a FF becomes 7F.
  p[0] = 0xFF9070C8, p[1] = 0xFF8080FF, p[2] = 0xFF00FF10;
  {
    TBitmapStripFile f;
    f.Create(path, 3, 1, 24);
    f.AppendLabRows24(band);
    f.Close();
  }
  const auto bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  ASSERT_TRUE(bytes);
  // Three pixels of 3 bytes make 9, padded to 12.
  ASSERT_EQ(bytes->size(), 54u + 12);
  EXPECT_EQ((*bytes)[28], 24);
  const std::vector<std::uint8_t> row = {0x10, 0xF0, 0xC8, 0x00, 0x00, 0xFF, 0x80, 0x7F, 0x10, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + 54, bytes->end()), row);
}

TEST(BitmapStripFile, ReaderRefusesFilesShorterThanTheirHeader) {
  const std::string path = StripTestPath("c.bmp");
  {
    TBitmapStripFile f;
    f.Create(path, 100, 100, 32);
    // Only 99 of the 100 rows of 400 bytes are written, 39600 bytes where the header promises
    // 40000.
    std::vector<std::uint8_t> some(400 * 99);
    f.Append(some);
    f.Close();
  }
  TBitmapStripInfo info;
  std::string why;
  EXPECT_FALSE(ReadBitmapStripInfo(path, info, &why));
  EXPECT_FALSE(why.empty());
  TBitmapStripReader reader;
  EXPECT_THROW(reader.Open(path), EFileError);
  std::remove(path.c_str());
}

}  // namespace
