/*
 * Checks the Lab TIFF writer twice over: a small directory reader parses the bytes here, and
 * tiffinfo and tiffdump, where installed, give an independent reading of the same bytes. A second
 * test loads a written file back as a picture to see that the colours survive, and saves ordinary
 * pixels under an upper-case .TIFF name. Files go to the system's temporary folder with the
 * process id in their names, so parallel runs do not collide.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Files.h"
#include "../support/CommandOutput.h"

namespace {

// The fields of the first directory of a little-endian classic TIFF: tag ->
// (type, count, value or offset).
struct TLabTiffField {
  std::uint16_t type = 0;
  std::uint32_t count = 0, value = 0;
};
// Follows the offset at byte 4 to the directory: a 16-bit entry count, then entries of 12 bytes. A
// wrong header gives an empty map, while at() throws on a read past the end, so a bad offset fails
// the test instead of reading stray memory.
std::map<std::uint16_t, TLabTiffField> LabTiffFields(const std::vector<std::uint8_t>& b) {
  auto u16 = [&](std::size_t at) { return std::uint16_t(b.at(at) | b.at(at + 1) << 8); };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
  std::map<std::uint16_t, TLabTiffField> out;
  if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || u16(2) != 42) return out;
  const std::size_t ifd = u32(4);
  for (std::size_t i = 0, n = u16(ifd); i < n; ++i) {
    const std::size_t e = ifd + 2 + 12 * i;
    TLabTiffField f{u16(e + 2), u32(e + 4), 0};
    // A single SHORT (type 3) fills just the first two of the four value bytes. Three SHORTs need
    // 6 bytes, so for them the field holds an offset.
    f.value = f.type == 3 && f.count == 1 ? u16(e + 8) : u32(e + 8);
    out[u16(e)] = f;
  }
  return out;
}

TEST(TiffLabWriter, WritesUncompressedCieLabWithBothResolutions) {
  // Rows from the top: L, signed a, signed b.
  const std::vector<std::uint8_t> rows = {200, 10, 246, 255, 0, 0, 50, 127, 128, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  // The writer asks for one row at a time; a row is 3 pixels of 3 bytes, hence the steps of 9. The
  // byte 246 stands for a signed a of -10.
  const auto bytes = picture::WriteTiffLab(3, 2, [&](int y, std::uint8_t* lab) {
    std::copy(rows.begin() + y * 9, rows.begin() + y * 9 + 9, lab);
  }, 120, 60);
  auto f = LabTiffFields(bytes);
  ASSERT_FALSE(f.empty());
  // Indexing the map creates a zero field for an absent tag, so a missing tag fails the
  // comparison.
  EXPECT_EQ(f[256].value, 3u);
  EXPECT_EQ(f[257].value, 2u);
  EXPECT_EQ(f[262].value, 8u);  // photometric CIELab
  EXPECT_EQ(f[259].value, 1u);  // no compression
  EXPECT_EQ(f[277].value, 3u);
  ASSERT_EQ(f[258].count, 3u);  // 8/8/8 bits, stored at an offset
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes[f[258].value + 2 * i], 8) << i;
  // A RATIONAL is two 32-bit numbers, numerator first. Comparing the quotient accepts 120/1 as
  // well as 1200/10.
  auto rational = [&](std::uint16_t tag) {
    const std::size_t at = f[tag].value;
    const double num = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
    const double den = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24;
    return num / den;
  };
  EXPECT_DOUBLE_EQ(rational(282), 120.0);
  EXPECT_DOUBLE_EQ(rational(283), 60.0);
  EXPECT_EQ(f[296].value, 2u);  // inch
  // One strip means the 18 sample bytes lie together at a single offset.
  ASSERT_EQ(f[273].count, 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + f[273].value, bytes.begin() + f[273].value + 18), rows);

  // Without the tools the test fails on CI but is skipped elsewhere; the checks above have run by
  // then.
  if (std::system("command -v tiffinfo >/dev/null 2>&1 && command -v tiffdump >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "tiffinfo and tiffdump (libtiff-tools) are missing";
    GTEST_SKIP() << "libtiff-tools not installed";
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lab-" + std::to_string(::getpid()) + ".tif")).string();
  ASSERT_TRUE(WriteFileAtomic(path, bytes));
  const std::string info = CommandOutput("tiffinfo '" + path + "' 2>&1");
  const std::string dump = CommandOutput("tiffdump '" + path + "' 2>&1");
  std::remove(path.c_str());
  EXPECT_NE(info.find("CIE L*a*b*"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 120, 60 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: 3 Image Length: 2"), std::string::npos) << info;
  EXPECT_NE(dump.find("BitsPerSample (258) SHORT (3) 3<8 8 8>"), std::string::npos) << dump;
}

TEST(TiffLabWriter, ReadsBackAsColoursAndTiffNamesHaveAnEncoder) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/";
  const std::string lab = dir + "labrt-" + std::to_string(::getpid()) + ".tif";
  // White, black and a saturated red-ish (a +60).
  const std::vector<std::uint8_t> row = {255, 0, 0, 0, 0, 0, 136, 60, 40};
  ASSERT_TRUE(WriteFileAtomic(lab, picture::WriteTiffLab(3, 1, [&](int, std::uint8_t* p) {
    std::copy(row.begin(), row.end(), p);
  }, 96, 96)));
  TZDataBitMap map;
  std::string why;
  ASSERT_TRUE(LoadPictureToDataBitmap(lab, map, &why)) << why;
  // Pixels take three bytes, so px[3] is the blue of the black pixel, and px[7] and px[8] are the
  // green and red of the third.
  const std::uint8_t* px = map.Rows()[0];
  EXPECT_GE(px[0], 250);  // white: blue, green, red near 255
  EXPECT_GE(px[2], 250);
  EXPECT_LE(px[3], 5);    // black
  EXPECT_GT(px[8], px[7]);  // red over green
  std::remove(lab.c_str());
  // ".tiff" is saved as TIFF, like ".tif".
  std::vector<std::uint8_t> pixels(4 * 4, 200);
  TPixels32 p{2, 2, pixels.data(), 8, true};
  const std::string tiff = dir + "enc-" + std::to_string(::getpid()) + ".TIFF";
  ASSERT_EQ(SavePicture32(tiff, p, 0, 0), TPictureStatus::Ok);
  const auto bytes = ReadFileBytes(tiff);
  std::remove(tiff.c_str());
  ASSERT_TRUE(bytes && bytes->size() > 4);
  EXPECT_EQ((*bytes)[0], 'I');
  EXPECT_EQ((*bytes)[2], 42);
}

}  // namespace
