/*
 * Writes pictures as DFF files in memory and checks the bytes, the reader and the registry against
 * each other. A file is a head of 41 bytes, a 32 x 32 BMP thumbnail, a preview with its length in
 * front, and the zlib-packed picture up to the end. The tests build their pixels with one helper
 * and find the parts by the sizes stored in the file. Some checks go round the reader and use zlib
 * and ImageMagick directly, so that an error shared by writer and reader would still show.
 */
#include "imaging/DffFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include <cstring>
#include <vector>

#include "ImageMagick.h"
#include "imaging/PictureIO.h"
#include "imaging/ZBitmap.h"
#include "imaging/plugins/PictureFormatRegistry.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Errors.h"
#include "../support/MissingInCI.h"

namespace {

// Four bytes a pixel with no padding: column, row, 200 and 255. The 200 is the red that later
// checks look for. Columns wrap at 256, so in a picture 400 wide column 256 starts again at 0.
std::vector<std::uint8_t> DffPicture(int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 200, p[3] = 255;
    }
  return px;
}

// Puts four bytes together, lowest first, whatever the machine's own byte order. The caller must
// make sure that at + 3 is inside the vector.
std::uint32_t DffLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

TEST(DffFormat, FourHundredByTwoHundredHasCentredThumbnailAndRoundedPreview) {
  const auto px = DffPicture(400, 200);
  // The pixels are handed over by address with a row length of 400 x 4 bytes, so px has to live
  // until the writing is done.
  TPixels32 p{400, 200, px.data(), 400 * 4, true};
  TBinaryWriter w;
  WriteDffFromPixels32(p, 150, 75, w, "sent");
  const std::vector<std::uint8_t>& b = w.Bytes();
  // Head: 13, "DFFFILEFORMAT", two zeros, width, height; version 2, 32 bits, both resolutions, flag.
  std::vector<std::uint8_t> head = {13, 'D', 'F', 'F', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0,
                                    0x90, 0x01, 0, 0, 0xC8, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0,
                                    150, 0, 0, 0, 75, 0, 0, 0, 1};
  ASSERT_GT(b.size(), head.size());
  // 16 bytes of name, four numbers and two resolutions of 4 bytes, and the flag: 16 + 16 + 8 + 1 =
  // 41. The sizes are little-endian: 0x0190 = 400 and 0xC8 = 200.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 41), head);
  // The thumbnail: a 32 x 32 24-bit BMP, 54 + 32 x 96 bytes.
  EXPECT_EQ(b[41], 'B');
  // A BMP stores its whole length at offset 2, its width at 18 and its height at 22.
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
  // Row 0 from the top is stored last, hence 31 - yFromTop. A row has 32 x 3 = 96 bytes, and + 2
  // picks red out of blue, green, red.
  auto thumbPixel = [&](int x, int yFromTop) { return b[rows + std::size_t(31 - yFromTop) * 96 + std::size_t(x) * 3 + 2]; };
  // 400 x 200 shrinks to 32 x 16, which leaves (32 - 16) / 2 = 8 rows free above and below. The
  // four checks sit on both sides of the two borders.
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
  // An empty text clears the flag that "sent" sets in the first test.
  EXPECT_FALSE(ReadDff(b, false).Named);
  // One cut in each part: in the head, in the thumbnail, a few bytes into the preview (the
  // thumbnail ends at 41 + 3126), and just before the end of the packed picture. The last one is
  // why the body is read here.
  for (std::size_t cut : {std::size_t(10), std::size_t(60), std::size_t(41 + 3126 + 10), b.size() - 5}) {
    std::vector<std::uint8_t> part(b.begin(), b.begin() + std::ptrdiff_t(cut));
    EXPECT_THROW(ReadDff(part, true), EFileError) << cut;
  }
  // A letter inside the name in the head: byte 0 is the length 13, so the letters start at byte 1.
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
  // A real file is needed because this test goes through the loader by path. The process id in the
  // name keeps test processes that run side by side from using the same file.
  ASSERT_TRUE(WriteFileAtomic(path, w.Bytes()));
  TZDataBitMap map;
  std::string why;
  ASSERT_TRUE(LoadPictureToDataBitmap(path, map, &why)) << why;
  std::remove(path.c_str());
  // The map gets the preview of the 400 x 200 picture, not the full picture.
  EXPECT_EQ(map.Width(), 123);
  EXPECT_EQ(map.Height(), 62);
  EXPECT_EQ(map.Rows()[10][2], 200);  // red of the picture, 24 bits
}

// The parts of a written DFF file, found by the sizes written in it.
struct TDffParts {
  std::size_t ThumbAt = 41, ThumbSize = 0, PreviewAt = 0, PreviewSize = 0, BodyAt = 0;
};

TDffParts DffPartsOf(const std::vector<std::uint8_t>& b) {
  TDffParts p;
  // The thumbnail has no length of its own in front, so its size comes from the BMP head. The
  // preview does have one, 4 bytes right behind the thumbnail. For 400 x 200 the preview then
  // starts at 41 + 3126 + 4 = 3171 and the body at 3171 + 30512 = 33683.
  p.ThumbSize = DffLe32(b, 41 + 2);
  p.PreviewSize = DffLe32(b, p.ThumbAt + p.ThumbSize);
  p.PreviewAt = p.ThumbAt + p.ThumbSize + 4;
  p.BodyAt = p.PreviewAt + p.PreviewSize;
  return p;
}

TEST(DffFormat, BodyInflatedByZlibIsTheWholePictureAndThumbnailOpensInImageMagick) {
  const auto px = DffPicture(400, 200);
  TPixels32 p{400, 200, px.data(), 400 * 4, true};
  TBinaryWriter w;
  WriteDffFromPixels32(p, 96, 96, w, "sent");
  const std::vector<std::uint8_t>& b = w.Bytes();
  const TDffParts parts = DffPartsOf(b);
  // The preview block: 123 x 62, then its rows of 4 bytes.
  EXPECT_EQ(parts.PreviewSize, 8u + 123 * 62 * 4);
  EXPECT_EQ(DffLe32(b, parts.PreviewAt), 123u);
  EXPECT_EQ(DffLe32(b, parts.PreviewAt + 4), 62u);
  // zlib itself inflates the rest: int32 W, int32 H, then the rows as given.
  std::vector<std::uint8_t> raw(8 + px.size());
  uLongf size = uLongf(raw.size());
  // The buffer is exactly as large as the expected picture, so a longer body fails here. A shorter
  // one is caught by the size in the next line.
  ASSERT_EQ(uncompress(raw.data(), &size, b.data() + parts.BodyAt, uLong(b.size() - parts.BodyAt)), Z_OK);
  ASSERT_EQ(size, raw.size());
  EXPECT_EQ(DffLe32(raw, 0), 400u);
  EXPECT_EQ(DffLe32(raw, 4), 200u);
  EXPECT_TRUE(std::equal(px.begin(), px.end(), raw.begin() + 8));

  // Comes after the zlib checks, so these run even where ImageMagick is missing.
  if (!imagemagick::Available()) WEAVE_SKIP_OR_FAIL_IN_CI("ImageMagick is not installed");
  const std::string thumb =
      (std::filesystem::temp_directory_path() / ("thumb-" + std::to_string(::getpid()) + ".bmp")).string();
  ASSERT_TRUE(WriteFileAtomic(thumb, std::vector<std::uint8_t>(b.begin() + std::ptrdiff_t(parts.ThumbAt),
                                                              b.begin() + std::ptrdiff_t(parts.ThumbAt + parts.ThumbSize))));
  EXPECT_EQ(imagemagick::Identify("%w %h", thumb), "32 32");
  const auto rgb = imagemagick::Pixels(thumb, "rgb");
  std::remove(thumb.c_str());
  ASSERT_EQ(rgb.size(), 32u * 32 * 3);
  // Rows 8 to 23 hold the 32 x 16 picture (red 200), the rest the new bitmap's black.
  for (int y : {0, 7, 8, 15, 23, 24, 31}) EXPECT_EQ(rgb[std::size_t(y * 32 + 10) * 3], y >= 8 && y <= 23 ? 200 : 0) << y;
}

TEST(DffFormat, Bitmap32WrittenAndReadBackGivesThePicture) {
  TZBitmap bmp;
  bmp.AllocateInMemory(50, 70, pf32bit, false);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 50; ++x) {
      std::uint8_t* q = bmp.Rows()[std::size_t(y)] + 4 * x;
      // Row and column are in separate bytes. 3 x 49 = 147 still fits a byte, so no two pixels are
      // alike and a swapped row or column is noticed.
      q[0] = std::uint8_t(3 * x), q[1] = std::uint8_t(y), q[2] = 9, q[3] = 255;
    }
  TBinaryWriter w;
  ASSERT_TRUE(WriteDffFromBitmap32(bmp, 300, 300, w, ""));
  const TDffPicture d = ReadDff(w.Bytes(), true);
  // The body has no padding: 50 x 4 = 200 bytes a row, which is also the step used in the
  // comparison below.
  ASSERT_EQ(d.Body.size(), 50u * 70 * 4);
  for (int y = 0; y < 70; ++y)
    EXPECT_EQ(std::memcmp(d.Body.data() + std::size_t(y) * 200, bmp.Rows()[std::size_t(y)], 200), 0) << y;
  // The longer side becomes 123, here the height, and the other follows in proportion.
  EXPECT_EQ(d.PreviewWidth, 88);  // 123 x 50 / 70 = 87.9
  EXPECT_EQ(d.PreviewHeight, 123);
  // Through the registry: the preview, and the head's numbers for the dialogs.
  TZDataBitMap map;
  TPictureIOParams params;
  ASSERT_TRUE(ReadPictureWithFormat(*FindPictureFormatById(10145), w.Bytes(), map, params));
  // The map holds the preview, while the parameters keep the size of the full picture, 50 x 70.
  EXPECT_EQ(map.Width(), 88);
  EXPECT_EQ(params.Width, 50);
  EXPECT_EQ(params.Height, 70);
  EXPECT_EQ(params.SamplesPerPixel, 4);
  EXPECT_EQ(params.DpiX, 300);
  // Only 32-bit pictures are written.
  TZBitmap grey;
  grey.AllocateInMemory(4, 4, pf8bit, false);
  TBinaryWriter none;
  EXPECT_FALSE(WriteDffFromBitmap32(grey, 96, 96, none, ""));
  // The refusal comes before the first byte is written.
  EXPECT_TRUE(none.Bytes().empty());
}

}  // namespace
