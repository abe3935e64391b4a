// The design files, the pattern file and the dress file read as pictures,
// and the paint and separated designs written as pictures.
#include <gtest/gtest.h>

#include <memory>

#include "PictureFormatBytes.h"
#include "PictureFormatRead.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PaintDesignWriter.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

using picturebytes::Bmp24;
using picturebytes::Deflated;
using picturebytes::Head;
using picturebytes::Hex;
using picturebytes::Le32;
using picturebytes::PicRgb;
using picturebytes::Plain;
using picturebytes::ReadPic;
using picturebytes::Single;
using picturebytes::operator+;

// Two pictures in a row, 32 x 32 in black and 7 x 3 in the given colour. The readers must show the
// second, so a result of 7 x 3 in green proves that the first was skipped by its right length.
TBytes Previews(std::uint32_t rgb = 0x00FF00) { return Plain(32, 32, 0) + Plain(7, 3, rgb); }

// A 3 x 2 design of three colours (red, green, blue): top row 0 1 2, bottom row 2 2 0.
TBytes Zqp8(int v) {
  // The head grows with the version: the two resolutions (0x96 = 150, 0x78 = 120) come from
  // version 4 on, and the length of the body from version 2 on. The order of these appends is the
  // order in the file.
  TBytes head = Head("ZQPFILEFORMAT", 3, 2) + Le32(std::uint32_t(v)) + Hex("00000000 02000000 00000000 08000000");
  if (v > 3) head = head + Hex("96000000 78000000");
  // The same picture in both row rules. Up to version 2 the rows are 3 bytes each, top row first.
  // From 3 on the bottom row comes first and a zero pads each row to 4 bytes.
  const TBytes rows = v < 3 ? Hex("000102 020200") : Hex("02020000 00010200");
  const TBytes body = Hex("03000000 FF0000 00FF00 0000FF") + rows;
  // The length is that of the body before it is deflated, not of the bytes that follow in the
  // file.
  if (v > 1) head = head + Le32(std::uint32_t(body.size()));
  return head + Deflated(body);
}

// 24 bits, 3 x 1 rows padded to 12 bytes: blue, white, red.
TBytes Zqp24() {
  // Pixels are stored blue, green, red, so FF0000 is blue and 0000FF is red. Three of them make 9
  // bytes, and three zeros fill the row to 12. There is no palette in front, unlike in the 8-bit
  // files.
  const TBytes body = Hex("FF0000 FFFFFF 0000FF 000000");
  return Head("ZQPFILEFORMAT", 3, 1) + Hex("04000000 00000000 02000000 00000000 18000000 48000000 48000000") +
         Le32(std::uint32_t(body.size())) + Deflated(body);
}

// Version 6 is read from the previews right after the head, so this file carries no deflated body.
// The head gives 5 x 4 and the preview is 7 x 3, so the tests can tell which size came from where.
TBytes Zqp6() {
  return Head("ZQPFILEFORMAT", 5, 4) + Hex("06000000 00000000 02000000 00000000 08000000 96000000 78000000") + Previews();
}

// The 5 is the number of colours that the reader reports, and 0x64 = 100 is the resolution in both
// directions.
TBytes Zqt() {
  return Head("ZQTFILEFORMAT", 2, 2) + Hex("03000000 05000000 00000000 02000000 00000000 18000000 64000000 64000000") +
         Previews();
}

// The sizes are big-endian words, width 3 and height 2, in a head of 512 bytes. Then come four
// blocks of 256 bytes, of which the first three are the green, red and blue planes in that order,
// and last one index byte a pixel. In all 512 + 1024 + 6 = 1542 bytes.
TBytes Pat() {
  TBytes b = Hex("0003 0002") + TBytes(508, 0);
  TBytes green(256, 0), red(256, 0), blue(256, 0);
  // Different numbers in the three planes show up a mix-up of their order: index 0 must come out
  // as 0x0A141E, red 10, green 20 and blue 30.
  red[0] = 10, green[0] = 20, blue[0] = 30;
  red[1] = 200;
  blue[2] = 255;
  return b + green + red + blue + TBytes(256, 0) + Hex("000102 020100");
}

TBytes Zqd(int v) { return Head("ZQDFILEFORMAT", 9, 8) + Le32(std::uint32_t(v)) + Previews(); }

// The Id of the format that recognises the bytes by their content alone, or -1 when none does.
std::int32_t DesignProbedId(const TBytes& bytes) {
  const TPictureFileFormat* f = FindPictureFormatByProbe(bytes);
  return f ? f->Id : -1;
}

TEST(DesignPictureFormats, PaintDesignOfVersion6ShowsItsStoredPreview) {
  auto r = ReadPic(10111, Zqp6());
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Map->Width(), 7);
  EXPECT_EQ(r.Map->Height(), 3);
  EXPECT_EQ(PicRgb(*r.Map, 6, 2), 0x00FF00u);
  // The picture is the 7 x 3 preview, but the parameters give the design's own 5 x 4 from the
  // head.
  EXPECT_EQ(r.Params.Width, 5);
  EXPECT_EQ(r.Params.Height, 4);
  EXPECT_EQ(r.Params.DpiX, 150);
  EXPECT_EQ(r.Params.DpiY, 120);
  EXPECT_EQ(r.Params.SamplesPerPixel, 1);
}

TEST(DesignPictureFormats, OlderPaintDesignsAreDecodedByTheirRowRule) {
  // Versions 1 and 2 keep packed rows from the top; 3 on, padded rows from the bottom.
  for (int v : {1, 2, 3, 4, 5}) {
    auto r = ReadPic(10111, Zqp8(v));
    ASSERT_TRUE(r.Ok) << v;
    ASSERT_EQ(r.Map->Width(), 3);
    ASSERT_EQ(r.Map->Height(), 2);
    EXPECT_EQ(PicRgb(*r.Map, 0, 0), 0xFF0000u) << v;
    EXPECT_EQ(PicRgb(*r.Map, 1, 0), 0x00FF00u) << v;
    EXPECT_EQ(PicRgb(*r.Map, 2, 0), 0x0000FFu) << v;
    EXPECT_EQ(PicRgb(*r.Map, 0, 1), 0x0000FFu) << v;
    // The bottom row is 2 2 0, so its ends are blue and red. Reading the rows in the wrong order
    // would swap it with the top row 0 1 2, and ignoring the padding would shift it.
    EXPECT_EQ(PicRgb(*r.Map, 2, 1), 0xFF0000u) << v;
    EXPECT_EQ(r.Params.Info1, "Nombre de Couleurs : 3");
    // Versions up to 3 have no resolution in their head, and the reader then reports 92.
    EXPECT_EQ(r.Params.DpiX, v > 3 ? 150 : 92);
  }
  auto c = ReadPic(10111, Zqp24());
  ASSERT_TRUE(c.Ok);
  EXPECT_EQ(PicRgb(*c.Map, 0, 0), 0x0000FFu);
  EXPECT_EQ(PicRgb(*c.Map, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(PicRgb(*c.Map, 2, 0), 0xFF0000u);
  EXPECT_EQ(c.Params.SamplesPerPixel, 3);
  // The preview only: the size, no body.
  auto p = ReadPic(10111, Zqp8(4), true);
  ASSERT_TRUE(p.Ok);
  EXPECT_EQ(p.Params.Width, 3);
  // A preview-only read gives the size from the head and leaves the map without memory for pixels.
  EXPECT_FALSE(p.Map->Allocated());
}

TEST(DesignPictureFormats, StoredPreviewsAndTheirParameters) {
  // One row for each format: its file, and the parameters that must come from its head or tail.
  // Where a format stores no resolution, the row holds what the reader reports instead, 0 or 96.
  struct {
    std::int32_t Id;
    TBytes File;
    int Width, Height, BitsPerSample, DpiX, DpiY;
    const char* Info;
  } cases[] = {
      {10133, Zqt(), 2, 2, 8, 100, 100, "Nombre de Couleurs : 5"},
      {10129, Head("STPFILEFORMAT", 4, 5) + Hex("01000000") + Previews() + Single(299.6f) + Single(72.4f), 4, 5, 8, 300, 72, ""},
      {10130, Head("ZQLFILEFORMAT", 4, 5) + Hex("01000000 0B000000 0C000000") + Single(50) + Single(60) + Hex("00000000") + Previews(),
       11, 12, 24, 50, 60, ""},
      {10131, Head("SCLFILEFORMAT", 4, 5) + Hex("01000000 00000000") + Previews(), 4, 5, 24, 0, 0, ""},
      {10132, Head("DADFILEFORMAT", 4, 5) + Hex("02000000 07000000") + Previews(), 4, 5, 8, 0, 0, "Nombre de Couleurs : 7"},
      {10134, Head("CLWFILEFORMAT", 4, 5) + Hex("01000000 09000000") + Previews(), 4, 5, 8, 0, 0, "Nombre de Couleurs : 9"},
      {10149, Zqd(4), 9, 8, 8, 96, 96, ""},
  };
  for (const auto& c : cases) {
    // The probe is tried before the read, so a file that is readable by Id but not recognised by
    // its content fails too.
    EXPECT_EQ(DesignProbedId(c.File), c.Id);
    auto r = ReadPic(c.Id, c.File);
    ASSERT_TRUE(r.Ok) << c.Id;
    EXPECT_EQ(r.Map->Width(), 7) << c.Id;
    EXPECT_EQ(r.Map->Height(), 3) << c.Id;
    EXPECT_EQ(PicRgb(*r.Map, 0, 0), 0x00FF00u) << c.Id;
    // Format 10130 has its own size fields after the common head (0x0B = 11, 0x0C = 12), and these
    // win over the 4 x 5 there.
    EXPECT_EQ(r.Params.Width, c.Width) << c.Id;
    EXPECT_EQ(r.Params.Height, c.Height) << c.Id;
    EXPECT_EQ(r.Params.BitsPerSample, c.BitsPerSample) << c.Id;
    // Format 10129 keeps its resolutions as floating-point numbers behind the previews, and they
    // are rounded to the nearest whole: 299.6 gives 300 and 72.4 gives 72.
    EXPECT_EQ(r.Params.DpiX, c.DpiX) << c.Id;
    EXPECT_EQ(r.Params.DpiY, c.DpiY) << c.Id;
    EXPECT_EQ(r.Params.Info1, c.Info) << c.Id;
  }
}

TEST(DesignPictureFormats, DressFilesUpToVersion3AreRefused) {
  // Versions 3 and 4 differ here in the version number alone, so it is this number that decides.
  EXPECT_FALSE(ReadPic(10149, Zqd(3)).Ok);
  auto r = ReadPic(10149, Zqd(4));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Params.SamplesPerPixel, 4);
}

TEST(DesignPictureFormats, PatternFileOfWidthThreeUsesItsPlanarPalette) {
  const TBytes file = Pat();
  EXPECT_EQ(DesignProbedId(file), 10135);
  auto r = ReadPic(10135, file);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Map->Width(), 3);
  ASSERT_EQ(r.Map->Height(), 2);
  // The rows come from the top: 0 1 2, then 2 1 0.
  EXPECT_EQ(PicRgb(*r.Map, 0, 0), 0x0A141Eu);
  EXPECT_EQ(PicRgb(*r.Map, 1, 0), 0xC80000u);
  EXPECT_EQ(PicRgb(*r.Map, 2, 0), 0x0000FFu);
  EXPECT_EQ(PicRgb(*r.Map, 0, 1), 0x0000FFu);
  EXPECT_EQ(PicRgb(*r.Map, 2, 1), 0x0A141Eu);
  EXPECT_EQ(r.Params.SamplesPerPixel, 1);
}

TEST(DesignPictureFormats, AStreamShorterThanItsPatternIsNoPattern) {
  const TPictureFileFormat& pat = *FindPictureFormatById(10135);
  const TBytes unknown = Hex("0102030405060708090A");
  EXPECT_FALSE(pat.Probe(unknown));
  EXPECT_EQ(FindPictureFormatByProbe(unknown), nullptr);
  // One pixel byte less, 1541 instead of 1542. The pattern file has no name in its head, so the
  // probe has to compare its size with the length of the stream.
  TBytes shortOne = Pat();
  shortOne.pop_back();
  EXPECT_FALSE(pat.Probe(shortOne));
  EXPECT_FALSE(pat.Probe(TBytes(4000, 0)));  // no pixels at all
}

// Cuts each file after every possible number of bytes, from none to all but one, which puts a cut
// inside each field, preview and body.
TEST(DesignPictureFormats, EveryCutOfEveryFileIsRefused) {
  const std::vector<std::pair<std::int32_t, TBytes>> files = {
      {10111, Zqp6()},  {10111, Zqp8(2)}, {10111, Zqp8(4)}, {10111, Zqp24()}, {10133, Zqt()}, {10135, Pat()},
      {10149, Zqd(4)},
      {10129, Head("STPFILEFORMAT", 4, 5) + Hex("01000000") + Previews() + Single(1) + Single(1)},
      {10130, Head("ZQLFILEFORMAT", 4, 5) + Hex("01000000 0B000000 0C000000 00000000 00000000 00000000") + Previews()},
      {10131, Head("SCLFILEFORMAT", 4, 5) + Hex("01000000 00000000") + Previews()},
      {10132, Head("DADFILEFORMAT", 4, 5) + Hex("02000000 07000000") + Previews()},
      {10134, Head("CLWFILEFORMAT", 4, 5) + Hex("01000000 09000000") + Previews()}};
  for (const auto& [id, file] : files) {
    const TPictureFileFormat& f = *FindPictureFormatById(id);
    // The whole file must be readable first. Otherwise the refusals below would prove nothing.
    ASSERT_TRUE(ReadPic(id, file).Ok) << id;
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
      const TBytes part(file.begin(), file.begin() + std::ptrdiff_t(cut));
      TZDataBitMap map;
      TPictureIOParams p;
      // A refusal may be a false result or an EFileError. After a throw this stays false, so both
      // count alike, while any other exception fails the test.
      bool read = false;
      try {
        read = ReadPictureWithFormat(f, part, map, p);
      } catch (const EFileError&) {
      }
      EXPECT_FALSE(read) << id << " cut at " << cut;
    }
  }
}

TEST(DesignPictureFormats, HugeSizesAreRefusedBeforeAllocating) {
  // 60000 x 60000 claimed by a few bytes of body, and by a pattern head.
  TBytes zqp = Head("ZQPFILEFORMAT", 60000, 60000) + Hex("04000000 00000000 02000000 00000000 18000000 48000000 48000000") +
               Le32(0) + Deflated(TBytes(64, 0));
  // 60000 x 60000 pixels of 3 bytes would take 10.8 GB. The error has to come from comparing the
  // sizes with the body, before memory for the rows is asked for.
  EXPECT_THROW(ReadPic(10111, zqp), EFileError);
  // 65535 x 65535 would need over 4 billion index bytes, and the stream has 2004 in all.
  EXPECT_FALSE(FindPictureFormatById(10135)->Probe(Hex("FFFF FFFF") + TBytes(2000, 0)));
}

// A 5 x 3 picture whose index is (x + y) % 3, so neighbouring rows differ: 0 1 2 0 1, then 1 2 0 1
// 2, then 2 0 1 2 0. A wrong row order in the written file cannot go unseen.
void PaintDesignIndexed(TZDataBitMap& m) {
  TPalArray pal(3);
  pal[0].Red = 255;
  pal[1].Green = 255;
  pal[2].Blue = 255;
  m.AllocateInMemory(5, 3, pf8bit, false, pal);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) m.Rows()[std::size_t(y)][x] = std::uint8_t((x + y) % 3);
}

TEST(DesignPictureFormats, PaintDesignIsWrittenAsVersion5WithAZlibBody) {
  TZDataBitMap m;
  PaintDesignIndexed(m);
  TBinaryWriter w;
  TPictureIOParams dpi;
  dpi.DpiX = 150;
  dpi.DpiY = 75;
  ASSERT_TRUE(WritePictureWithFormat(*FindPictureFormatById(10111), m, dpi, w));
  const TBytes& b = w.Bytes();
  // Palette count and entries, then rows bottom-up padded to 8 bytes.
  const TBytes body = Hex("03000000 FF0000 00FF00 0000FF") + Hex("0200010200000000") + Hex("0102000102000000") +
                      Hex("0001020001000000");
  const TBytes head = Head("ZQPFILEFORMAT", 5, 3) +
                      Hex("05000000 00000000 02000000 00000000 08000000 96000000 4B000000") + Le32(std::uint32_t(body.size()));
  // Guards the two lines that follow: without bytes beyond the head, the ranges taken from b would
  // be wrong.
  ASSERT_GT(b.size(), head.size());
  EXPECT_EQ(TBytes(b.begin(), b.begin() + std::ptrdiff_t(head.size())), head);
  // 16 bytes more than expected, so that a body slightly too long still inflates and shows up as a
  // difference in the comparison instead of as a zlib error.
  TBytes inflated(body.size() + 16);
  uLongf size = uLongf(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &size, b.data() + head.size(), uLong(b.size() - head.size())), Z_OK);
  inflated.resize(size);
  EXPECT_EQ(inflated, body);

  // And it reads back as the same picture.
  auto r = ReadPic(10111, b);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(PicRgb(*r.Map, 0, 0), 0xFF0000u);
  // (1 + 2) % 3 = 0 is red. The next two are (2 + 2) % 3 = 1, green, and (4 + 1) % 3 = 2, blue.
  EXPECT_EQ(PicRgb(*r.Map, 1, 2), 0xFF0000u);
  EXPECT_EQ(PicRgb(*r.Map, 2, 2), 0x00FF00u);
  EXPECT_EQ(PicRgb(*r.Map, 4, 1), 0x0000FFu);
}

TEST(DesignPictureFormats, SeparatedDesignShowsItsWrittenPreview) {
  TZDataBitMap m;
  m.AllocateInMemory(246, 100, pf24bit, false);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 246; ++x) {
      std::uint8_t* p = m.Rows()[std::size_t(y)] + 3 * x;
      // Blue, green, red in memory: the picture is plain red.
      p[0] = 0, p[1] = 0, p[2] = 255;
    }
  TBinaryWriter w;
  ASSERT_TRUE(WriteSeparatedDesign(w, m, 0, 0));
  auto r = ReadPic(10133, w.Bytes());
  ASSERT_TRUE(r.Ok);
  // The preview is 123 wide, half of 246, and keeps the proportions: 100 / 2 = 50.
  EXPECT_EQ(r.Map->Width(), 123);
  EXPECT_EQ(r.Map->Height(), 50);
  EXPECT_EQ(PicRgb(*r.Map, 60, 25), 0xFF0000u);
  EXPECT_EQ(r.Params.DpiX, 72);
  EXPECT_EQ(r.Params.Info1, "Nombre de Couleurs : 0");
  // Pictures that are neither indexed nor true-colour are refused.
  TZDataBitMap empty;
  TBinaryWriter none;
  EXPECT_FALSE(WriteSeparatedDesign(none, empty, 0, 0));
  // A refused picture must leave the writer untouched, so no half-written head can end up in a
  // file.
  EXPECT_TRUE(none.Bytes().empty());
}

}  // namespace
