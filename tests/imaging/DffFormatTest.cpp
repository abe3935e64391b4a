#include "imaging/DffFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <cstring>
#include <vector>

#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Errors.h"

namespace {

std::vector<std::uint8_t> DffPicture(int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 200, p[3] = 255;
    }
  return px;
}

std::uint32_t DffLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

TEST(DffFormat, FourHundredByTwoHundredHasCentredThumbnailAndRoundedPreview) {
  const auto px = DffPicture(400, 200);
  TPixels32 p{400, 200, px.data(), 400 * 4, true};
  TBinaryWriter w;
  WriteDffFromPixels32(p, 150, 75, w, "sent");
  const std::vector<std::uint8_t>& b = w.Bytes();
  // Head: 13, "DFFFILEFORMAT", two zeros, width, height; version 2, 32 bits, both resolutions, flag.
  std::vector<std::uint8_t> head = {13, 'D', 'F', 'F', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0,
                                    0x90, 0x01, 0, 0, 0xC8, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0,
                                    150, 0, 0, 0, 75, 0, 0, 0, 1};
  ASSERT_GT(b.size(), head.size());
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 41), head);
  // The thumbnail: a 32 x 32 24-bit BMP, 54 + 32 x 96 bytes.
  EXPECT_EQ(b[41], 'B');
  EXPECT_EQ(DffLe32(b, 41 + 2), 54u + 32 * 96);
  EXPECT_EQ(DffLe32(b, 41 + 18), 32u);
  EXPECT_EQ(DffLe32(b, 41 + 22), 32u);

  const TDffPicture d = ReadDff(b, true);
  EXPECT_EQ(d.Width, 400);
  EXPECT_EQ(d.Height, 200);
  EXPECT_EQ(d.Version, 2);
  EXPECT_EQ(d.DpiX, 150);
  EXPECT_EQ(d.DpiY, 75);
  EXPECT_TRUE(d.Named);
  // 123 x 200 / 400 = 61.5, rounded to even: 62.
  EXPECT_EQ(d.PreviewWidth, 123);
  EXPECT_EQ(d.PreviewHeight, 62);
  EXPECT_EQ(d.Body, px);
  // The 32 x 16 picture lies in rows 8..23 of the thumbnail (bottom-up BMP rows).
  const std::size_t rows = 41 + 54;
  auto thumbPixel = [&](int x, int yFromTop) { return b[rows + std::size_t(31 - yFromTop) * 96 + std::size_t(x) * 3 + 2]; };
  EXPECT_EQ(thumbPixel(5, 7), 0);
  EXPECT_EQ(thumbPixel(5, 8), 200);
  EXPECT_EQ(thumbPixel(5, 23), 200);
  EXPECT_EQ(thumbPixel(5, 24), 0);
}

TEST(DffFormat, TruncatedOrForeignFilesAreRefused) {
  const auto px = DffPicture(40, 30);
  TPixels32 p{40, 30, px.data(), 40 * 4, true};
  TBinaryWriter w;
  WriteDffFromPixels32(p, 96, 96, w, "");
  std::vector<std::uint8_t> b = w.Bytes();
  EXPECT_FALSE(ReadDff(b, false).Named);
  for (std::size_t cut : {std::size_t(10), std::size_t(60), std::size_t(41 + 3126 + 10), b.size() - 5}) {
    std::vector<std::uint8_t> part(b.begin(), b.begin() + std::ptrdiff_t(cut));
    EXPECT_THROW(ReadDff(part, true), EFileError) << cut;
  }
  b[3] = 'X';
  EXPECT_THROW(ReadDff(b, false), EFileError);
}

TEST(DffFormat, PictureReaderShowsThePreviewOfADffFile) {
  const auto px = DffPicture(400, 200);
  TPixels32 p{400, 200, px.data(), 400 * 4, true};
  TBinaryWriter w;
  WriteDffFromPixels32(p, 96, 96, w, "");
  const std::string path =
      (std::filesystem::temp_directory_path() / ("pv-" + std::to_string(::getpid()) + ".dff")).string();
  ASSERT_TRUE(WriteFileAtomic(path, w.Bytes()));
  TZDataBitMap map;
  std::string why;
  ASSERT_TRUE(LoadPictureToDataBitmap(path, map, &why)) << why;
  std::remove(path.c_str());
  EXPECT_EQ(map.Width(), 123);
  EXPECT_EQ(map.Height(), 62);
  EXPECT_EQ(map.Rows()[10][2], 200);  // red of the picture, 24 bits
}

}  // namespace
