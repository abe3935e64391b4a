/*
 * Checks reading and writing of picture files against ImageMagick as an independent judge, and the
 * tables that tie raster types, pixel formats, palettes and file extensions together. For reading,
 * Pattern is written as raw RGBA, converted to the wanted format, loaded into a raster, and
 * compared with what ImageMagick decodes from the same file. For writing, a raster is saved and
 * then read back by both sides. Rgba and Words bring rasters into ImageMagick's sample order
 * first. Damaged, oversized and unwritable cases check the refusals, and that a failed load leaves
 * the raster as it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>

#include "ImageMagick.h"
#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "../support/MissingInCI.h"

namespace {

// An odd width makes row padding matter: 13 pixels are 39 bytes at 24 bits, and they end inside a
// byte at 4 bits and at 1 bit.
constexpr int W = 13, H = 7;

std::string Temp(const std::string& name) { return PrivateTempFolder() + name; }

// A picture with every channel varying, written as raw RGBA for ImageMagick.
std::vector<std::uint8_t> Pattern(bool alpha) {
  // The first two channels stay in range, at most 12 * 19 = 228 and 6 * 37 = 222. The third
  // reaches 504 and wraps. Alpha falls from 255 to 135 and does not reach 0, so no pixel's colour
  // is hidden.
  std::vector<std::uint8_t> p;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      p.push_back(static_cast<std::uint8_t>(x * 19));
      p.push_back(static_cast<std::uint8_t>(y * 37));
      p.push_back(static_cast<std::uint8_t>((x * y * 7) & 255));
      p.push_back(alpha ? static_cast<std::uint8_t>(255 - 10 * x) : 255);
    }
  return p;
}

// The two variants have separate names, so writing one leaves the other in place. A failed write
// is reported here, but the path is still returned.
std::string RawPattern(bool alpha) {
  std::string path = Temp(alpha ? "pattern-a.rgba" : "pattern.rgba");
  EXPECT_TRUE(WriteFileAtomic(path, Pattern(alpha)));
  return path;
}

// Our raster as RGBA bytes, whatever its data type.
std::vector<std::uint8_t> Rgba(const TZDataBitMap& m) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < m.DataHeight(); ++y) {
    // Row is set once a line, and the position passed for each pixel counts from there.
    TColorContext c;
    c.Row = m.Rows()[y];
    for (int x = 0; x < m.DataWidth(); ++x) {
      // The position is a byte offset for 24-bit and 32-bit rows and a pixel index for the other
      // types, so packed pixels need no byte arithmetic here.
      int pos = m.DataType() == dt24bit ? 3 * x : m.DataType() == dt32bit ? 4 * x : x;
      m.ReadPixelRGB(pos, c);
      // C0 is blue and C2 red, so the channels are taken backwards to give RGBA.
      out.push_back(static_cast<std::uint8_t>(c.C2));
      out.push_back(static_cast<std::uint8_t>(c.C1));
      out.push_back(static_cast<std::uint8_t>(c.C0));
      // Alpha is copied from 32-bit pixels alone. The other types count as opaque, which matches
      // the 255 ImageMagick gives for pictures without alpha.
      out.push_back(m.DataType() == dt32bit ? c.Row[pos + 3] : 255);
    }
  }
  return out;
}

// Our Word raster's samples in ImageMagick's order (red first), little-endian.
std::vector<std::uint8_t> Words(const TZDataBitMap& m) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < m.DataHeight(); ++y) {
    auto* s = reinterpret_cast<const std::uint16_t*>(m.Rows()[y]);
    for (int x = 0; x < m.DataWidth(); ++x) {
      const std::uint16_t* px = s + x * m.Bands();
      // Samples are stored blue, green, red, alpha; the table picks red first and leaves alpha
      // last. It suits three or four bands, and a single band bypasses it.
      int order[4] = {2, 1, 0, 3};
      for (int b = 0; b < m.Bands(); ++b) {
        std::uint16_t v = m.Bands() == 1 ? px[0] : px[order[b]];
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Bytes differ by 255 at most, so 1000 exceeds any tolerance used here and a wrong size fails
  // like a wrong picture.
  if (a.size() != b.size()) return 1000;
  int d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

TEST(PictureFormats, DataTypesAndPictureFormatsMapBothWays) {
  // The type alone does not decide. Bytes map by their band count, and two bands have no format.
  // Without alpha, a four-band dt32bit raster is plain RGB, whereas a four-band dtWord raster is
  // still reported as ARGB.
  struct {
    int type, bands;
    bool alpha, premultiplied;
    TPicturePixelFormat format;
  } cases[] = {{dt8bit, 1, false, false, PixelFormat8bppIndexed},   {dtByte, 1, false, false, PixelFormat8bppIndexed},
               {dt24bit, 3, false, false, PixelFormat24bppRGB},     {dtByte, 3, false, false, PixelFormat24bppRGB},
               {dtByte, 2, false, false, PixelFormatUndefined},     {dt32bit, 4, false, false, PixelFormat32bppRGB},
               {dt32bit, 4, true, true, PixelFormat32bppPARGB},     {dtByte, 4, true, false, PixelFormat32bppARGB},
               {dtWord, 1, false, false, PixelFormat16bppGrayScale}, {dtWord, 3, false, false, PixelFormat48bppRGB},
               {dtWord, 4, true, true, PixelFormat64bppPARGB},      {dtWord, 4, false, false, PixelFormat64bppARGB},
               {dt15bit, 1, true, false, PixelFormat16bppARGB1555}, {dt15bit, 1, false, false, PixelFormat16bppRGB555},
               {dt16bit, 1, false, false, PixelFormat16bppRGB565},  {dt1bit, 1, false, false, PixelFormat1bppIndexed},
               {dt4bit, 1, false, false, PixelFormat4bppIndexed},   {dtFloat, 1, false, false, PixelFormatUndefined}};
  for (auto& c : cases) {
    TZDataBitMap m;
    m.AllocateDataInMemory(2, 2, c.bands, c.type, false);
    EXPECT_EQ(DataBitmapPictureFormat(m, c.alpha, c.premultiplied), c.format) << c.type << "/" << c.bands;
  }
  // The way back loses detail: both 15-bit formats give dt15bit, with or without alpha, and 8-bit
  // and 24-bit formats give dt8bit and dt24bit, not dtByte. An unknown format gives dtNone with
  // one band.
  struct {
    TPicturePixelFormat format;
    int type, bands;
  } back[] = {{PixelFormat16bppRGB555, dt15bit, 1}, {PixelFormat16bppARGB1555, dt15bit, 1},
              {PixelFormat16bppRGB565, dt16bit, 1}, {PixelFormat24bppRGB, dt24bit, 3},
              {PixelFormat32bppPARGB, dt32bit, 4},  {PixelFormat1bppIndexed, dt1bit, 1},
              {PixelFormat4bppIndexed, dt4bit, 1},  {PixelFormat8bppIndexed, dt8bit, 1},
              {PixelFormat16bppGrayScale, dtWord, 1}, {PixelFormat48bppRGB, dtWord, 3},
              {PixelFormat64bppARGB, dtWord, 4},    {0x12345, dtNone, 1}};
  for (auto& c : back) {
    // Starts from values that match no case, so an output left unset fails.
    int type = -1, bands = -1;
    GetPictureFormatInfo(c.format, type, bands);
    EXPECT_EQ(type, c.type) << std::hex << c.format;
    EXPECT_EQ(bands, c.bands) << std::hex << c.format;
  }
  // Here 15 and 16 bits are told apart as 555 and 565. A depth without a format, such as 2, gives
  // the undefined one.
  const struct {
    int bits;
    TPicturePixelFormat format;
  } dibs[] = {{1, PixelFormat1bppIndexed}, {4, PixelFormat4bppIndexed}, {8, PixelFormat8bppIndexed},
              {15, PixelFormat16bppRGB555}, {16, PixelFormat16bppRGB565}, {24, PixelFormat24bppRGB},
              {32, PixelFormat32bppRGB},   {2, PixelFormatUndefined}};
  for (auto& d : dibs) EXPECT_EQ(DibPictureFormat(d.bits, false, false), d.format) << d.bits;
  EXPECT_EQ(DibPictureFormat(32, true, false), PixelFormat32bppARGB);
}

TEST(PictureFormats, IndexedPicturesHandTheirPaletteOrGreys) {
  TZDataBitMap nibbles;
  nibbles.AllocateDataInMemory(4, 1, 1, dt4bit, false);
  auto greys = DataBitmapPicturePalette(nibbles);
  ASSERT_EQ(greys.size(), 16u);
  // Multiplying by 17 spreads 0..15 evenly over 0..255, and 0x010101 repeats the value in all
  // three channels: 1 gives 0x111111 and 15 gives 0xFFFFFF.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(greys[i], 17u * i * 0x010101u);
  TZDataBitMap two;
  two.AllocateDataInMemory(4, 1, 1, dt8bit, false, {{0x10, 0x20, 0x30, 0}, {0xFF, 0, 0, 0}});
  // The first byte of an entry ends up lowest, so 10, 20, 30 becomes 0x302010. A raster with its
  // own palette hands out just its two entries, not 256.
  EXPECT_EQ(DataBitmapPicturePalette(two), (std::vector<std::uint32_t>{0x302010, 0x0000FF}));
  TZDataBitMap rgb;
  rgb.AllocateDataInMemory(4, 1, 1, dt24bit, false);
  EXPECT_TRUE(DataBitmapPicturePalette(rgb).empty());
}

TEST(PictureFormats, ExtensionsNameTheirEncoders) {
  struct {
    const char* ext;
    const char* mime;
  } cases[] = {{".png", "image/png"}, {".GIF", "image/gif"},  {".jpg", "image/jpeg"}, {".JpEg", "image/jpeg"},
               {".TIF", "image/tiff"}, {".bmp", "image/bmp"}, {".tiff", "image/tiff"}, {".zqf", ""},
               {"", ""}};
  for (auto& c : cases) {
    EXPECT_EQ(EncoderMimeTypeOfExtension(c.ext), c.mime) << c.ext;
    // An encoder must be found exactly when the extension has a MIME type; an empty type has no
    // index.
    EXPECT_EQ(GetEncoderIndex(c.mime) >= 0, *c.mime != 0) << c.ext;
  }
  // Extensions match in either case, but MIME types must be in lower case.
  EXPECT_EQ(GetEncoderIndex("IMAGE/PNG"), -1);
}

// One format to read. In file, %s stands for the path without extension, and a prefix up to the
// colon picks ImageMagick's writer. The tolerance is the largest difference allowed in a channel;
// dtWord rows ignore it and must match exactly.
struct TReadCase {
  const char* name;
  const char* options;  // ImageMagick's, between input and output
  const char* file;
  int dataType, bands;
  int tolerance;
};

TEST(PictureIO, ReadsPicturesThatImageMagickMade) {
  if (!imagemagick::Available()) WEAVE_SKIP_OR_FAIL_IN_CI("ImageMagick is not installed");
  const TReadCase cases[] = {
      {"bmp", "-alpha off", "BMP3:%s.bmp", dt24bit, 3, 0},
      {"bmp v5 header", "-alpha off", "%s.bmp", dt24bit, 3, 0},
      {"bmp 4-bit palette", "-alpha off -colors 16 -type Palette", "BMP3:%s.bmp", dt4bit, 1, 0},
      {"bmp 8-bit palette", "-alpha off -colors 60 -type Palette", "BMP3:%s.bmp", dt8bit, 1, 0},
      {"png rgb", "", "PNG24:%s.png", dt24bit, 3, 0},
      {"png rgba", "", "PNG32:%s.png", dt32bit, 4, 0},
      {"png palette", "-colors 60", "PNG8:%s.png", dt8bit, 1, 0},
      {"png 4-bit palette", "-colors 16 -define png:bit-depth=4", "PNG8:%s.png", dt4bit, 1, 0},
      {"png grey", "-colorspace Gray", "PNG:%s.png", dt8bit, 1, 0},
      {"png interlaced", "-interlace PNG", "PNG24:%s.png", dt24bit, 3, 0},
      {"png 16-bit", "-depth 16", "PNG48:%s.png", dtWord, 3, 0},
      {"jpeg", "-quality 95", "%s.jpg", dt24bit, 3, 2},
      {"jpeg grey", "-colorspace Gray -quality 95", "%s.jpg", dt8bit, 1, 2},
      {"tiff 8-bit", "-alpha off -compress LZW", "%s.tif", dt24bit, 3, 0},
      {"tiff 8-bit alpha", "-compress Zip", "%s.tif", dt32bit, 4, 0},
      {"tiff 16-bit", "-alpha off -depth 16", "%s.tif", dtWord, 3, 0},
      {"tiff palette", "-alpha off -type Palette -depth 8", "%s.tif", dt8bit, 1, 0},
      {"tiff 4-bit palette", "-alpha off -colors 16 -type Palette -depth 4", "%s.tif", dt4bit, 1, 0},
      {"tiff grey", "-alpha off -colorspace Gray", "%s.tif", dt8bit, 1, 0},
      {"tiff bilevel", "-alpha off -monochrome -depth 1", "%s.tif", dt1bit, 1, 0},
      // Lab of 8 bits a sample, made sRGB by ImageMagick with its own constants.
      {"tiff cielab", "-alpha off -colorspace Lab", "%s.tif", dt24bit, 3, 6},
      {"gif", "-colors 60", "%s.gif", dt8bit, 1, 0},
      {"gif interlaced", "-colors 60 -interlace GIF", "%s.gif", dt8bit, 1, 0},
      {"jp2", "-alpha off", "%s.jp2", dt24bit, 3, 0},
      {"j2k codestream", "-alpha off", "%s.j2k", dt24bit, 3, 0},
      {"jp2 16-bit", "-alpha off -depth 16", "%s.jp2", dtWord, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool alpha = c.dataType == dt32bit && std::string(c.name).find("alpha") != std::string::npos;
    // Transparent input goes to the cases that keep alpha. The name "png rgba" does not contain
    // the word "alpha", so it is asked for separately.
    std::string raw = RawPattern(alpha || std::string(c.name) == "png rgba");
    // The distance from the start of the table is the row's index, which gives each case its own
    // file. It depends on c being a reference into the table, not a copy.
    std::string base = Temp(std::string("made-") + std::to_string(&c - cases));
    char out[512];
    std::snprintf(out, sizeof out, c.file, base.c_str());
    std::string outName = out;
    // Cuts off the writer prefix, so "PNG24:" is passed to ImageMagick but not to our reader. The
    // first colon counts, so the folder's path must not contain one.
    std::string file = outName.substr(outName.find(':') == std::string::npos ? 0 : outName.find(':') + 1);
    ASSERT_TRUE(imagemagick::Convert("-size " + std::to_string(W) + "x" + std::to_string(H) + " -depth 8 rgba:'" + raw +
                                     "' " + c.options + " '" + outName + "'"));
    TZDataBitMap m;
    std::string error;
    ASSERT_TRUE(LoadPictureToDataBitmap(file, m, &error)) << error;
    EXPECT_EQ(m.DataType(), c.dataType);
    EXPECT_EQ(m.Bands(), c.bands);
    EXPECT_EQ(m.DataWidth(), W);
    EXPECT_EQ(m.DataHeight(), H);
    // 16-bit samples are compared as they are. Reducing them to 8 bits would hide an error in the
    // low byte.
    if (c.dataType == dtWord) {
      EXPECT_EQ(Words(m), imagemagick::Pixels(file, c.bands == 1 ? "gray" : c.bands == 3 ? "rgb" : "rgba", 16));
    } else {
      // Rgba resolves palettes and greys to colours, so indexed rasters are compared by what they
      // show, not by their index order.
      EXPECT_LE(MaxDifference(Rgba(m), imagemagick::Pixels(file)), c.tolerance);
    }
  }
}

TEST(PictureIO, DamagedAndTruncatedPicturesAreRefusedAndTheOldRasterKept) {
  if (!imagemagick::Available()) WEAVE_SKIP_OR_FAIL_IN_CI("ImageMagick is not installed");
  std::string raw = RawPattern(false);
  const char* kinds[] = {"PNG24:%s.png", "%s.jpg", "%s.tif", "%s.gif", "%s.jp2", "%s.j2k", "%s.bmp"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    char out[512];
    std::snprintf(out, sizeof out, kind, Temp("whole").c_str());
    std::string outName = out;
    std::string file = outName.substr(outName.find(':') == std::string::npos ? 0 : outName.find(':') + 1);
    ASSERT_TRUE(imagemagick::Convert("-size 13x7 -depth 8 rgba:'" + raw + "' -alpha off '" + outName + "'"));
    auto bytes = *ReadFileBytes(file);
    TZDataBitMap m;
    m.AllocateDataInMemory(3, 3, 1, dt8bit, false);
    // A marker in an old 3 x 3 raster: after a refused load both its size and this value must
    // still be there.
    m.SetByte(1, 1, 77);
    // Both cuts leave the start of the file in place, so the format can be recognised and the
    // damage is met further on.
    for (double keep : {0.5, 0.75}) {
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * keep));
      std::string path = Temp("cut" + ExtractFileExt(file));
      ASSERT_TRUE(WriteFileAtomic(path, cut));
      std::string error;
      EXPECT_FALSE(LoadPictureToDataBitmap(path, m, &error)) << keep;
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(m.DataWidth(), 3);
      EXPECT_EQ(m.GetByte(1, 1), 77);
    }
  }
  // A PNG whose pixel data no longer matches its checksum.
  ASSERT_TRUE(imagemagick::Convert("-size 13x7 -depth 8 rgba:'" + raw + "' PNG24:'" + Temp("crc.png") + "'"));
  auto png = *ReadFileBytes(Temp("crc.png"));
  const std::string_view chunk = "IDAT";
  auto idat = std::search(png.begin(), png.end(), chunk.begin(), chunk.end());
  ASSERT_NE(idat, png.end());
  // The iterator points at the chunk's name. Four bytes of name come first, so offset 10 is the
  // seventh byte of compressed data, and the stored checksum no longer fits.
  idat[10] ^= 0x55;
  ASSERT_TRUE(WriteFileAtomic(Temp("crc.png"), png));
  TZDataBitMap m;
  EXPECT_FALSE(LoadPictureToDataBitmap(Temp("crc.png"), m));
  // This raster was not allocated before the load, and the failure must not leave a partly filled
  // one behind.
  EXPECT_FALSE(m.Allocated());
}

TEST(PictureIO, HugeClaimedSizesAreRefusedBeforeAllocation) {
  // GIF: a 65535 x 65535 screen and image over a two-colour table.
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0,
                                   0, 0, 0, 0xFF, 0xFF, 0xFF,                                     // colour table
                                   ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,                    // image
                                   2, 2, 0x4C, 0x01, 0, ';'};
  // PNG: a signature, an IHDR of 100000 x 100000 RGBA and the head of an
  // empty IDAT, with valid checksums.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0x01, 0x86, 0xA0, 0, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0};
  // Appends the checksum of everything from the given offset to the end, high byte first. A PNG
  // checksum covers a chunk's name and data but not its length field.
  auto addCrc = [&](std::size_t from) {
    uLong crc = crc32(0, png.data() + from, static_cast<uInt>(png.size() - from));
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  };
  // The header's name starts at 12, after 8 signature bytes and 4 length bytes.
  addCrc(12);
  // The length of 8 is given because the text begins with zero bytes, which would otherwise end it
  // at once.
  for (char c : std::string("\0\0\0\0IDAT", 8)) png.push_back(static_cast<std::uint8_t>(c));
  // The chunk is empty, so its checksum covers just the four letters at the end.
  addCrc(png.size() - 4);
  for (auto& [name, bytes] : {std::pair{std::string("huge.gif"), gif}, std::pair{std::string("huge.png"), png}}) {
    ASSERT_TRUE(WriteFileAtomic(Temp(name), bytes));
    TZDataBitMap m;
    std::string error;
    EXPECT_FALSE(LoadPictureToDataBitmap(Temp(name), m, &error)) << name;
    // The reason is checked as well, since both files are also incomplete and could be refused for
    // that instead.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
  }
  TZDataBitMap m;
  std::string error;
  // The extension says PNG but the content does not, so the name alone must not be enough to
  // accept a file.
  ASSERT_TRUE(WriteFileAtomic(Temp("text.png"), std::string_view("not a picture at all")));
  EXPECT_FALSE(LoadPictureToDataBitmap(Temp("text.png"), m, &error));
  EXPECT_NE(error.find("unknown picture format"), std::string::npos);
  EXPECT_FALSE(LoadPictureToDataBitmap(Temp("missing.png"), m, &error));
}

TEST(PictureIO, AJpegCutShortIsRefusedAtItsFirstDamageWithoutFillingItsWholeClaimedSize) {
  // A small baseline JPEG whose frame is made to claim 65288 x 8199 pixels
  // (within the caps) and whose scan is cut after two bytes: the library
  // would fill the 1.6 GB picture with grey before it was refused.
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0x80);
  auto jpeg = picture::WriteJpeg({16, 16, pixels.data(), 16 * 4, false}, 72, 72);
  // Finds the first 0xFF followed by the code. If there is none, the failure is recorded and 0
  // returned, so the test runs on to its end.
  auto marker = [&](std::uint8_t code) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
      if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    ADD_FAILURE() << "no marker " << int(code);
    return std::size_t(0);
  };
  const std::size_t frame = marker(0xC0);
  // Marker, length and precision take five bytes, then height and width follow, high byte first:
  // 0x2007 is 8199 and 0xFF08 is 65288.
  jpeg[frame + 5] = 0x20, jpeg[frame + 6] = 0x07, jpeg[frame + 7] = 0xFF, jpeg[frame + 8] = 0x08;
  const std::size_t scan = marker(0xDA);
  // The length field sits two bytes after the marker and counts itself, so scan + 2 + length is
  // the first byte of coded data. Two such bytes are kept.
  jpeg.resize(scan + 2 + (std::size_t(jpeg[scan + 2]) << 8 | jpeg[scan + 3]) + 2);
  ASSERT_TRUE(WriteFileAtomic(Temp("cut-huge.jpg"), jpeg));
  TZDataBitMap m;
  std::string error;
  // Page faults show how much memory was really touched. They are counted for the whole process,
  // so nothing but the load belongs between the two calls.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_FALSE(LoadPictureToDataBitmap(Temp("cut-huge.jpg"), m, &error));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_NE(error.find("Premature end"), std::string::npos) << error;
  EXPECT_FALSE(m.Allocated());
  // Pages touched while reading, of the 400000 the whole picture takes.
  EXPECT_LT(after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt, 20000);
}

TEST(PictureIO, SavedPicturesReadBackInImageMagickWithTheirResolution) {
  if (!imagemagick::Available()) WEAVE_SKIP_OR_FAIL_IN_CI("ImageMagick is not installed");
  TZDataBitMap m;
  m.AllocateDataInMemory(W, H, 4, dt32bit, false);
  auto rgba = Pattern(false);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* s = &rgba[4 * (y * W + x)];
      std::uint8_t* d = m.Rows()[y] + 4 * x;
      // Rasters store blue first, so red and blue change places on the way in from RGBA.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = 255;
    }
  // The GIF can be exact because 13 x 7 pixels have at most 91 colours, which fit in a palette of
  // 256. JPEG loses much on such steep steps, hence 160. The GIF's resolution is not checked.
  struct {
    const char* file;
    int tolerance;
    bool dpi;
  } cases[] = {{"saved.png", 0, true}, {"saved.JPG", 160, true}, {"saved.tif", 0, true}, {"saved.bmp", 0, true},
               {"saved.gif", 0, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = Temp(c.file);
    ASSERT_EQ(SaveBitmap32(path, &m, 300, 300), TPictureStatus::Ok);
    auto theirs = imagemagick::Pixels(path);
    EXPECT_LE(MaxDifference(theirs, rgba), c.tolerance);
    if (c.dpi) {
      // Formats that store whole pixels per metre cannot hold 300 exactly: 11811 per metre is
      // 299.9994 per inch.
      EXPECT_NEAR(std::atof(imagemagick::Identify("%x", path).c_str()), 300.0, 0.5);
    }
    TZDataBitMap back;
    ASSERT_TRUE(LoadPictureToDataBitmap(path, back));
    // Our reading is held against ImageMagick's reading of the same file, not against the
    // original. The loss from JPEG coding drops out, and 2 is left for differences between
    // decoders.
    EXPECT_LE(MaxDifference(Rgba(back), theirs), c.tolerance == 0 ? 0 : 2);
  }
  // One resolution alone is not written.
  ASSERT_EQ(SaveBitmap32(Temp("nodpi.bmp"), &m, 300, 0), TPictureStatus::Ok);
  auto bmp = *ReadFileBytes(Temp("nodpi.bmp"));
  // Bytes 38 to 45 are the two resolution fields of a BMP, 24 bytes into the info header that
  // follows the 14-byte file header. Both must be 0, although 300 was given for one of them.
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 38, bmp.begin() + 46), std::vector<std::uint8_t>(8, 0));
}

TEST(PictureIO, SavingNeedsAnEncoderAndPixels) {
  TZDataBitMap m;
  m.AllocateDataInMemory(2, 2, 4, dt32bit, false);
  // The extension picks the encoder. Without one the save is refused and no empty file may be left
  // behind.
  EXPECT_EQ(SaveBitmap32(Temp("x.webp"), &m, 0, 0), TPictureStatus::UnknownImageFormat);
  EXPECT_FALSE(FileExists(Temp("x.webp")));
  EXPECT_EQ(SaveBitmap32(Temp("x.png"), nullptr, 0, 0), TPictureStatus::InvalidParameter);
  TZDataBitMap empty;
  // A raster without pixels is refused with the same status as a null pointer.
  EXPECT_EQ(SaveBitmap32(Temp("x.png"), &empty, 0, 0), TPictureStatus::InvalidParameter);
  // The raster and the extension are fine here, so the status must come from the file that cannot
  // be created.
  EXPECT_EQ(SaveBitmap32(PrivateTempFolder() + "no/such/folder/x.png", &m, 0, 0), TPictureStatus::Win32Error);
}

}  // namespace
