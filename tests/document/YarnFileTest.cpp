/*
 * Checks how yarn files are read and how virtual yarns are recorded, drawn and swapped to disk.
 * The fixture tests lay out file bytes with TYarn, add a picture, write them through Put into a
 * folder of their own and read them back, comparing the record, the colour and the messages caught
 * by ui_. The swap test goes through the data module instead and inflates the swap file with zlib
 * itself. The VirtualYarn and YarnNames tests need no folder: they fill a record or a picture in
 * memory and compare sizes, texts and pixels with figures worked out by hand.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "FabricFileBytes.h"
#include "YarnFileBytes.h"
#include "../support/ZlibBomb.h"
#include "document/DM.h"
#include "document/formats/FileTexts.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/VirtualYarnRecord.h"
#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;
using fixture::TBytes;
using fixture::TOut;
using fixture::PutCompressedPicture;
using fixture::TYarn;

namespace {

// PNG bytes from libpng itself: 3 x 2 pixels of RGBA.
TBytes Png(const std::vector<std::uint8_t>& rgba, int w, int h) {
  // libpng's simplified writer wants a zeroed image with its version set. The first call has no
  // buffer and just reports the size needed, the second writes, and the last resize trims the
  // vector to the bytes really written.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  TBytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

class YarnFile : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder, which TearDown removes whole.
    folder_ = fs::temp_directory_path() / ("fil-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Put(const std::string& name, const TBytes& bytes) {
    std::string path = (folder_ / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }

  TScopedScriptedUI ui_;
  fs::path folder_;
};

// Row i in the order of memory, counted from Bits(), not through GetScanLine, so a test can see
// whether a reader turned the rows round. The picture must have 32 bits per pixel, since four
// bytes are taken for each.
std::vector<std::uint8_t> MemoryRow(const TDibImage& dib, int i) {
  const std::uint8_t* p = dib.Bits() + std::size_t(i) * dib.RowSize();
  return std::vector<std::uint8_t>(p, p + dib.GetWidth() * 4);
}

}  // namespace

TEST_F(YarnFile, ReadsTheLayoutsOfEveryPictureKind) {
  const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  struct TCase {
    int version;
    int width, height;  // of Picture after the split
  } cases[] = {{2, 4, 20}, {5, 3, 2}, {14, 5, 3}, {19, 20, 3}};
  // One version stands for each way a picture is stored: BMP up to 4, PNG from 5 to 13, zlib from
  // 14, and a set shared flag in 19. In that last case nothing is put after the head, yet a
  // picture must still come out.
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    TYarn y;
    y.Version = c.version;
    y.SharedPicture = c.version == 19;
    TOut o = y.Head();
    if (c.version <= 4) o.Raw(fixture::Bmp24(4, 20, 200, 128, 128));
    else if (c.version <= 13) o.Raw(Png(rgba, 3, 2));
    else if (!y.SharedPicture) PutCompressedPicture(o, 5, 6, 0);
    TParamYarnImage record;
    // A value that no layout holds. Version 2 stores no colour, so it must come back untouched;
    // from version 3 the stored 0x00123456 replaces it, and from 11 the Lab bytes decide.
    TColor colour = 0xABCDEF;
    ASSERT_TRUE(LoadYarnFile(Put("y.fil", o.b), record, colour)) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
    EXPECT_FALSE(record.IsVirtual);
    EXPECT_EQ(record.YarnType, 1);
    EXPECT_EQ(record.CountText, "Nm 28") << "two decimals for the text";
    EXPECT_EQ(record.Plies, c.version >= 20 ? 2 : 1);
    EXPECT_EQ(record.Twist, 300);
    EXPECT_EQ(record.Relief, 30);
    EXPECT_EQ(record.MaterialCount, 2);
    EXPECT_EQ(record.Materials[1].Name, "Coton") << "an empty name";
    EXPECT_EQ(record.Materials[1].Percentage, 11);
    EXPECT_EQ(record.Roundness, c.version >= 7 ? 11 : 0);
    // From version 10 the head stores the band as rows 1 to 3. Older files have no such fields and
    // get the band 0 to 19, which leaves the 20-row picture of version 2 whole.
    EXPECT_EQ(record.BandLastRow, c.version >= 10 ? 3 : 19);
    EXPECT_EQ(record.Spacing, 7);
    EXPECT_EQ(record.ColourCount, 2);
    // Entry 1 is written as 101, 121, 141 and then its share 2. The reader has to reverse the
    // three to L, a, b and add 255 as the fourth byte.
    EXPECT_EQ(record.Colours[1], (std::array<std::uint8_t, 4>{141, 121, 101, 255})) << "stored b, a, L";
    EXPECT_EQ(record.ColourShares[1], 2);
    EXPECT_EQ(record.Description, c.version >= 8 ? "Red cotton" : "");
    if (c.version >= 11) {
      EXPECT_EQ(record.DisplayLab, (TLabBytes{150, 100, 200}));
    }
    EXPECT_EQ(colour, c.version >= 11 ? LabBytesToSrgb({150, 100, 200}) : (c.version >= 3 ? 0x123456u : 0xABCDEFu));
    ASSERT_TRUE(record.Picture);
    EXPECT_EQ(record.Picture->GetBitCount(), 32);
    EXPECT_EQ(record.Picture->GetWidth(), c.width);
    EXPECT_EQ(record.Picture->GetHeight(), c.height);
    ASSERT_TRUE(record.Picture32);
    if (c.version == 5) {
      // PNG row i into memory row i, the bytes as stored; the band 0..19 of a 2-row picture is the whole.
      EXPECT_EQ(MemoryRow(*record.Picture, 0), std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 12));
      EXPECT_EQ(MemoryRow(*record.Picture, 1), std::vector<std::uint8_t>(rgba.begin() + 12, rgba.end()));
    }
    if (c.version == 14) {
      // Rows 1 to 3 of the stored 6 form the band; the part above is row 0.
      ASSERT_TRUE(record.PicturePart2);
      // One row above, three in the band and two below make up the six rows that were stored.
      EXPECT_EQ(record.PicturePart2->GetHeight(), 1);
      EXPECT_EQ(record.PicturePart3->GetHeight(), 2);
      EXPECT_TRUE(record.IsSplit);
    }
  }
}

// The record keeps ten of each list, but the file's other two entries still have to be consumed.
// If they were skipped, the fields behind them and the picture would be read from the wrong place,
// which the width of 2 at the end would show.
TEST_F(YarnFile, KeepsTenMaterialsAndColoursAndReadsPastTheRest) {
  TYarn y;
  y.Materials = 12;
  y.Colours = 12;
  TOut o = y.Head();
  PutCompressedPicture(o, 2, 20, 9);
  TParamYarnImage record;
  TColor colour = 0;
  ASSERT_TRUE(LoadYarnFile(Put("y.fil", o.b), record, colour));
  EXPECT_EQ(record.MaterialCount, 10);
  EXPECT_EQ(record.Materials[9].Name, "Lin9");
  EXPECT_EQ(record.ColourCount, 10);
  EXPECT_EQ(record.Picture->GetWidth(), 2) << "the picture after all twelve";
}

TEST_F(YarnFile, RefusesWhatIsNoYarnOfThisProgram) {
  TParamYarnImage record;
  // A mark for the refusals below: a reader that filled the caller's record before it was sure of
  // the file would overwrite this 5.
  record.Count = 5;
  TColor colour = 0;
  TYarn y;
  TOut newer = y.Head();
  // The version byte follows the 24 bytes of the file head. No picture is put behind this one, so
  // the message also shows that the version is judged before the missing picture is noticed.
  newer.b[24] = 22;
  TOut cut = y.Head();
  PutCompressedPicture(cut, 5, 6, 0);
  // The length in front of the packed picture stays as it was, so it now promises three bytes more
  // than the file has.
  cut.b.resize(cut.b.size() - 3);
  TOut inflating = y.Head();
  {
    // Declares 2 x 2 but holds 3 rows more.
    TOut body;
    body.I32(1);
    body.I32(2);
    body.I32(2);
    // Five rows of 8 bytes follow the 12-byte head, 40 bytes where 2 x 2 pixels take 16. The
    // packed length itself is right, so the excess appears only on inflating.
    body.b.resize(body.b.size() + 5 * 8, 1);
    TBytes packed = fixture::Deflate(body.b);
    inflating.I32(std::int32_t(packed.size()));
    inflating.Raw(packed);
  }
  TOut bomb = y.Head();
  {
    // A 2 x 2 head, then 80 MiB of zeros: refused after its 16 bytes of pixels.
    TBytes packed = fixture::ZlibBomb(std::uint64_t(80) << 20, {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
    bomb.I32(std::int32_t(packed.size()));
    bomb.Raw(packed);
  }
  struct TCase {
    const char* what;
    TBytes bytes;
    std::string message;
  } cases[] = {
      {"signature", TBytes(40, 'x'), ComposeFileText({"IDS_1096"})},
      {"bomb behind a small head", bomb.b, ComposeFileText({"IDS_1089"})},
      {"version 22", newer.b, ComposeFileText({"IDS_1470"})},
      {"cut short", cut.b, ComposeFileText({"IDS_1089"})},
      {"inflates past its size", inflating.b, ComposeFileText({"IDS_1089"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, because the comparison below asks for exactly one message and would
    // also count those of the case before.
    ui_.Messages.clear();
    EXPECT_FALSE(LoadYarnFile(Put("bad.fil", c.bytes), record, colour));
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{c.message});
    EXPECT_EQ(record.Count, 5) << "the record keeps what it held";
  }
  EXPECT_FALSE(LoadYarnFile(folder_.string(), record, colour)) << "a folder is no yarn file";
  EXPECT_FALSE(LoadYarnFile((folder_ / "missing.fil").string(), record, colour));
}

TEST_F(YarnFile, SearchFieldsSitAtTheirFixedOffsets) {
  // Worked for version 10: head 24, version and next byte 2, colour 4, a 32 x 32 bitmap of 54 +
  // 3072 and a 123 x 123 one of 54 + 45756, whose rows of 369 bytes are padded to 372. That makes
  // 48966. Version 12 has three Lab bytes more, version 13 a 32-bit small bitmap (1024 more), and
  // version 19 the shared flag.
  for (auto [v, offset] : {std::pair{10, 48966}, {12, 48969}, {13, 49993}, {19, 49994}}) {
    SCOPED_TRACE("version " + std::to_string(v));
    TYarn y;
    y.Version = v;
    TOut o = y.Head();
    PutCompressedPicture(o, 2, 20, 0);
    EXPECT_EQ(YarnSearchInfoOffset(v), std::uint64_t(offset));
    // The material code's length stands at the offset in a real layout.
    EXPECT_EQ(o.b[std::size_t(offset)], 2);
    TYarnSearchInfo info;
    ASSERT_TRUE(ReadYarnFileSearchInfo(Put("s.fil", o.b), info));
    EXPECT_EQ(info.MaterialCode, "CO");
    EXPECT_EQ(info.ColourCode, "RED");
    EXPECT_EQ(info.Description, "Red cotton");
    EXPECT_EQ(info.Count, 28.005f);
  }
  TYarnSearchInfo info;
  EXPECT_FALSE(ReadYarnFileSearchInfo(Put("short.fil", TBytes(30, 0)), info));
  // rfind from position 0 asks whether the message begins with this text; what follows it is left
  // open.
  EXPECT_EQ(ui_.Messages.back().rfind(ComposeFileText({"IDS_1094"}), 0), 0u);
}

TEST_F(YarnFile, SplitsTheBandFromTheRowsAboveAndBelow) {
  TParamYarnImage y;
  y.Picture = std::make_shared<TDibImage>();
  ASSERT_TRUE(CreateDib32(*y.Picture, 3, 40));
  // Each row is filled with its own number, so the first byte of a row tells where it came from: 0
  // to 9 go above, 10 to 29 stay, 30 to 39 go below.
  for (int r = 0; r < 40; ++r) std::memset(y.Picture->GetScanLine(r), r, 12);
  y.BandFirstRow = 10;
  y.BandLastRow = 29;
  SplitYarnPicture(y);
  EXPECT_TRUE(y.IsSplit);
  ASSERT_TRUE(y.PicturePart2 && y.PicturePart3);
  EXPECT_EQ(y.PicturePart2->GetHeight(), 10);
  EXPECT_EQ(y.Picture->GetHeight(), 20);
  EXPECT_EQ(y.PicturePart3->GetHeight(), 10);
  EXPECT_EQ(y.Picture->GetScanLine(0)[0], 10);
  EXPECT_EQ(y.PicturePart3->GetScanLine(9)[0], 39);
  // A 20-row picture with the band 0..19 stays whole.
  y.BandFirstRow = 0;
  y.BandLastRow = 19;
  // This second split works on the 20 rows the first one left, so row 19 is the old row 29. The
  // parts of the first split must be cleared, or they would pass for parts of this picture.
  SplitYarnPicture(y);
  EXPECT_FALSE(y.IsSplit);
  EXPECT_FALSE(y.PicturePart2);
  EXPECT_EQ(y.Picture->GetScanLine(19)[0], 29);
}

TEST_F(YarnFile, SwapsPicturesOutAndLoadsThemBack) {
  TDM dm(std::make_unique<TFabricDocument>(5));
  dm.Settings.CompressYarnImages = true;
  auto& d = dm.Doc();
  // One warp and one weft colour, so slot 0 of the warp is the first that a reload comes to.
  d.WarpColourCount = 1;
  d.WeftColourCount = 1;
  TColor colour = 0;
  TParamYarnImage& warp = d.WarpYarnParams[0][0];
  ASSERT_TRUE(BuildVirtualYarnImages(warp, colour, dm.YarnContext()));
  ASSERT_FALSE(warp.Picture) << "swapped out";
  ASSERT_FALSE(warp.PictureFiles[0].empty());
  EXPECT_EQ(ExtractFileExt(warp.PictureFiles[0]), ".fmp");
  // The file is the compressed form at zlib's best level, which zlib itself reads.
  TBytes file = ReadFileBytes(warp.PictureFiles[0]).value();
  std::int32_t n = 0;
  std::memcpy(&n, file.data(), 4);
  // The int32 in front counts the packed bytes without itself. The zlib stream therefore starts at
  // byte 4, and byte 5 is its flag byte, which carries the level.
  ASSERT_EQ(std::size_t(n) + 4, file.size());
  EXPECT_EQ(file[5], 0xDA) << "level 9";
  // The irregular lengths of a plain virtual yarn make it up to the widest picture.
  std::vector<std::uint8_t> body(std::size_t(12 + 4 * 20 * MaxIrregularYarnWidth));
  uLongf size = uLongf(body.size());
  ASSERT_EQ(uncompress(body.data(), &size, file.data() + 4, uLong(n)), Z_OK);
  std::int32_t head[3];
  std::memcpy(head, body.data(), 12);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[2], 20);
  int index = -1;
  bool weft = true;
  ASSERT_TRUE(dm.LoadYarnImages(index, weft));
  ASSERT_TRUE(warp.Picture);
  EXPECT_EQ(warp.Picture->GetWidth(), head[1]);
  // Row 7 starts 12 + 7 x width x 4 bytes into the inflated data. Equal bytes mean that the rows
  // lie in the file in the order of memory.
  EXPECT_EQ(MemoryRow(*warp.Picture, 7), std::vector<std::uint8_t>(body.begin() + 12 + 7 * head[1] * 4,
                                                                    body.begin() + 12 + 8 * head[1] * 4));
  // A swap file that is gone stops the reload at its slot.
  ::unlink(warp.PictureFiles[0].c_str());
  // The reload goes to the file again although the picture was loaded a moment ago. On failure
  // index and weft name the slot, here warp 0.
  EXPECT_FALSE(dm.LoadYarnImages(index, weft));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(weft);
  EXPECT_EQ(ui_.Messages.back(), ComposeFileText({"IDS_1108"}));
}

TEST(VirtualYarn, InitialisesAPlainYarnFromItsCount) {
  TParamYarnImage y;
  InitVirtualYarn(y, cuTex, 2, 0xFFFFFF, "Laine", 20);
  // 20 Tex is 1000 / 20 = Nm 50 for the single thread, and two plies halve it to 25. The text
  // keeps the count as it was given.
  EXPECT_EQ(y.Nm, 25);
  EXPECT_EQ(y.CountText, "20 Tex/2");
  EXPECT_EQ(y.Twist, 200);
  EXPECT_EQ(y.Colours[3], (std::array<std::uint8_t, 4>{255, 128, 128, 255})) << "white";
  // Nm and Ne stand before the number, Tex and Denier behind it, and the plies are added only when
  // there is more than one.
  EXPECT_EQ(BuildCountText(40, cuNm, 2), "Nm 40/2");
  EXPECT_EQ(BuildCountText(12.5f, cuNe, 1), "Ne 12.5");
}

TEST(VirtualYarn, RecordReadsBackAndOlderRecordsGetDefaults) {
  TParamYarnImage y;
  InitVirtualYarn(y, cuDenier, 3, RGBColor(200, 10, 10), "Soie", 150);
  y.ColourCount = 3;
  y.VerticalAmplitude = 9;
  TBinaryWriter w;
  WriteVirtualYarn(y, w);
  // Every colour entry and material is written whatever the counts say.
  // version .. direction 23, colours 80, flags and ints to Price 80, six int32 24, materials 84, amplitudes 12.
  EXPECT_EQ(w.Bytes().size(), std::size_t(23 + 80 + 2 + 8 + 1 + 8 + 1 + 28 + 10 + 1 + 8 + 24 + (8 + 4) + 9 * 8 + 12));
  TParamYarnImage back;
  TBinaryReader r(w.Bytes());
  ReadVirtualYarn(back, r);
  EXPECT_EQ(back.Colours, y.Colours);
  EXPECT_EQ(back.Materials, y.Materials);
  EXPECT_EQ(back.CountText, "150 Denier/3");
  EXPECT_EQ(back.VerticalAmplitude, 9);
  // Version 21: no plies, no amplitudes.
  fixture::TVirtualYarn old;
  old.Version = 21;
  TOut o;
  old.Put(o);
  TBinaryReader r21(o.b);
  // back still holds three plies and the amplitude 9 from the first read, so the reader must set
  // the defaults itself and not just pass over the fields that version 21 lacks.
  ReadVirtualYarn(back, r21);
  EXPECT_EQ(r21.Position(), o.b.size());
  EXPECT_EQ(back.Plies, 1);
  EXPECT_EQ(back.VerticalAmplitude, 0);
  EXPECT_EQ(back.CountText, "20 Tex");
  fixture::TVirtualYarn newer;
  newer.Version = 24;
  TOut n;
  newer.Put(n);
  TBinaryReader r24(n.b);
  EXPECT_THROW(ReadVirtualYarn(back, r24), ENewerVirtualYarn);
}

TEST(VirtualYarn, PictureSizesFollowCountTwistAndType) {
  struct TCase {
    std::uint8_t type, direction;
    std::int32_t twist;
    int width;
  } cases[] = {
      // Nm 25, density 13: d = sqrt(40) / 13, turn = 25, a band Round(25 x 20 / 5d) wide.
      {0, 0, 200, 206},
      {0, 1, 200, 206},
      {0, 2, 200, 100},  // untwisted: the plain 100 x 20 picture
      {0, 0, 0, 411},    // twist 0 draws as 100
      {5, 0, 200, 100},  // nothing drawn
  };
  for (const auto& c : cases) {
    TParamYarnImage y;
    InitVirtualYarn(y, cuNm, 1, RGBColor(90, 120, 60), "Coton", 25);
    y.YarnType = c.type;
    y.TwistDirection = c.direction;
    y.Twist = c.twist;
    // The sizes before the irregular lengths repeat the picture.
    y.IrregularVariation = 0;
    std::shared_ptr<TDibImage> picture;
    GenerateVirtualYarnPicture(y, picture);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), c.width) << "type " << int(c.type) << " twist " << c.twist;
    EXPECT_EQ(picture->GetHeight(), 20);
    // The 100 is written back into the record. Half the twist doubles the turn from 25 to 50, and
    // 50 x 20 / (5 x 0.4865) rounds to 411.
    EXPECT_EQ(y.Twist, c.twist == 0 ? 100 : c.twist);
    if (c.direction == 2) {
      // Filled with the colour itself, then shaded across the yarn: the middle rows keep most of it.
      TLabBytes lab = SrgbToLabBytes(RGBColor(90, 120, 60));
      EXPECT_EQ(picture->GetScanLine(10)[1], lab[1]);
      EXPECT_EQ(picture->GetScanLine(10)[2], lab[2]);
    }
    if (c.type == 5) {
      EXPECT_EQ(picture->GetScanLine(3)[3], 0) << "an empty picture";
    }
  }
}

TEST(VirtualYarn, SegmentValuesOfAStrangeRecordStayInsideThePicture) {
  for (std::uint8_t type : {2, 3}) {
    for (std::int32_t value : {INT32_MAX, INT32_MIN, 0}) {
      SCOPED_TRACE("type " + std::to_string(type) + " value " + std::to_string(value));
      TParamYarnImage y;
      InitVirtualYarn(y, cuNm, 1, RGBColor(90, 120, 60), "Coton", 25);
      y.YarnType = type;
      y.ColourCount = 10;
      // Ten shares of this size add up to far more than 32 bits hold, so a plain int sum over them
      // would overflow.
      y.ColourShares.fill(INT32_MAX);
      y.SegmentsPerColour = y.SegmentLength = y.SegmentLengthRange = value;
      std::shared_ptr<TDibImage> picture;
      GenerateVirtualYarnPicture(y, picture);
      ASSERT_TRUE(picture);
      EXPECT_GE(picture->GetWidth(), 1);
      EXPECT_LE(picture->GetWidth(), MaxVirtualYarnWidth);
    }
  }
}

TEST(VirtualYarn, ScatterWithChanceZeroCopies) {
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib32(src, 7, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 28; ++x) src.GetScanLine(y)[x] = std::uint8_t(x * 9 + y);
  // The bytes run from 0 to 247 with none repeated, so any pixel taken from another place changes
  // its row. The fixed seed makes each run draw the same numbers.
  std::mt19937 random(1);
  ScatterDibPixels(src, dst, 4, 0, random);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(src.GetScanLine(y), dst.GetScanLine(y), 28), 0);
  ScatterDibPixels(src, dst, 4, 20, random);
  int moved = 0;
  for (int y = 0; y < 5; ++y) moved += std::memcmp(src.GetScanLine(y), dst.GetScanLine(y), 28) != 0;
  EXPECT_GT(moved, 0);
}

TEST(YarnNames, FilterIgnoresCase) {
  EXPECT_TRUE(YarnNameMatchesFilter("Coton 20/1", "COT"));
  EXPECT_TRUE(YarnNameMatchesFilter("Lin", ""));
  EXPECT_FALSE(YarnNameMatchesFilter("Lin", "laine"));
  // Accented capitals are the same letters as their small ones.
  struct {
    // UTF-8 bytes. The literals are split after the escapes because a following c or e would be
    // read as one more hex digit.
    const char* Name;
    const char* Filter;
    bool Matches;
  } accents[] = {
      {"\xC3\x89" "cru 2/60", "\xC3\xA9" "cru", true},      // Écru / écru
      {"Laine peign\xC3\xA9" "e", "PEIGN\xC3\x89", true},  // peignée / PEIGNÉ
      {"Soie \xC3\xA9" "cru", "\xC3\x89" "CRU", true},
      {"Coton \xC3\x97 2", "\xC3\xB7", false},             // × is no capital of ÷
      {"\xC3\x89" "cru", "ecru", false},
  };
  // Small accented letters lie 0x20 above their capitals in the second byte, as A9 does above 89.
  // The signs × (97) and ÷ (B7) are the same distance apart and must not be folded.
  for (const auto& c : accents) EXPECT_EQ(YarnNameMatchesFilter(c.Name, c.Filter), c.Matches) << c.Name << " " << c.Filter;
}
