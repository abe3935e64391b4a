/*
 * Checks the jacquard parts of a fabric: the point paper, the lisage and the compressed weave
 * card. Byte images of old and current versions are read through the data module, and the
 * resulting document is compared field by field, then in places saved and read again. Older
 * layouts must arrive converted to the current one. A refused point paper or lisage must leave the
 * loaded parts untouched, while a bad card throws EStreamError. Tests that need real files make a
 * temporary folder named after the process id and remove it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "FabricFileBytes.h"
#include "document/DM.h"
#include "document/formats/CardPart.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "../support/ZlibBomb.h"
#include "../support/EnglishTexts.h"

namespace fs = std::filesystem;
using fixture::TBytes;

namespace {

// Gives each test a new data module in jacquard mode. ReadMec and ReadLisage also check that the
// reader stops exactly at the end of the part, since further parts can follow it in a stream;
// tests of refused parts therefore use a reader of their own or open a file.
class JacquardParts : public ::testing::Test {
protected:
  void SetUp() override {
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    dm_->Doc().JacquardMode = true;
    // These two colours are looked up again in the strip palettes: warp colour 0 at entry 100 and
    // weft colour 15 at entry 215.
    dm_->Doc().WarpColours[0] = RGBColor(1, 2, 3);
    dm_->Doc().WeftColours[15] = RGBColor(4, 5, 6);
  }
  bool ReadMec(const TBytes& part) {
    TBinaryReader r(part);
    bool ok = dm_->ReadMecPart(r);
    EXPECT_EQ(r.Position(), part.size()) << "the reader goes on right after the part";
    return ok;
  }
  bool ReadLisage(const TBytes& part) {
    TBinaryReader r(part);
    bool ok = dm_->ReadLisagePart(r);
    EXPECT_EQ(r.Position(), part.size());
    return ok;
  }
  // Copies one byte per pixel and only as many as the strip is wide, so bytes beyond the width are
  // not compared. Row 0 is the top line, while the pattern numbers and the lat table count from
  // the bottom.
  std::vector<std::uint8_t> Row(const std::shared_ptr<TZDataBitMap>& strip, int y) {
    return std::vector<std::uint8_t>(strip->Rows()[y], strip->Rows()[y] + strip->Width());
  }

  // Declared before dm_, so it is destroyed after the module.
  TScopedScriptedUI ui_;
  std::unique_ptr<TDM> dm_;
};

// Builds a strip row from its leading codes and fills the rest with 255, which stands for no code.
// Strip({201, 203}, 11) gives 201, 203 and nine times 255; a head longer than the width would be
// cut.
std::vector<std::uint8_t> Strip(std::initializer_list<std::uint8_t> head, int width, std::uint8_t fill = 255) {
  std::vector<std::uint8_t> row(head);
  row.resize(std::size_t(width), fill);
  return row;
}

}  // namespace

TEST_F(JacquardParts, PointPaperUpToVersion4IsStoredPlain) {
  // The same part in both forms; before version 5 the body follows the version directly.
  for (int v : {4, 5, 11}) {
    fixture::TMecPart part;
    part.Version = v;
    TBytes bytes = part.Part();
    ASSERT_TRUE(ReadMec(bytes)) << "version " << v;
    const auto& d = dm_->Doc();
    ASSERT_TRUE(d.DesignImage);
    EXPECT_EQ(d.DesignImage->Width(), 4);
    EXPECT_EQ(d.DesignImage->GetByte(3, 2), 1);
    EXPECT_EQ(d.DesignImage->GetByte(0, 2), 0);
    EXPECT_EQ(d.DesignColourCount, 2);
    EXPECT_EQ(d.JacquardWeftLayers, 3);
    EXPECT_EQ(d.LatRegulatorFlags[1], 1);
    EXPECT_FALSE(d.AutoSequenceReplication);
    EXPECT_EQ(d.PickStripLats, 10) << "always 10 after a read";
    if (v == 4) {
      // The head takes 24 bytes and the version 4, so byte 28 is the first of the body. From
      // version 5 on, the length of the compressed stream starts there instead.
      EXPECT_EQ(bytes[28], 2) << "the colour count, not a zlib length";
    }
  }
}

TEST_F(JacquardParts, TheFirstPointPaperCountsItsLatsFromTheLargestNumber) {
  fixture::TMecPart part;
  part.Version = 1;
  TBytes bytes = part.Part();
  ASSERT_TRUE(ReadMec(bytes));
  EXPECT_EQ(dm_->Doc().LegacyLatNumbers, (std::vector<std::int32_t>{0, 2, 4}));
  // Lat numbers start at 0, so the largest one, 4, means five lats.
  EXPECT_EQ(dm_->Doc().LegacyLatCount, 5);
  // The largest int32 as the last line's number: the count stays at the largest int32.
  for (std::size_t i = bytes.size() - 4; i < bytes.size() - 1; ++i) bytes[i] = 0xFF;
  // The last four bytes are now FF FF FF 7F, which is 2147483647 in little-endian order. Adding
  // one for the count would overflow, so the reader has to stop at the limit.
  bytes.back() = 0x7F;
  ASSERT_TRUE(ReadMec(bytes));
  EXPECT_EQ(dm_->Doc().LegacyLatCount, INT32_MAX);
}

TEST_F(JacquardParts, OlderPointPapersGetTheirStripsConverted) {
  struct TCase {
    int version;
    // Rows as stored, top line first. In version 6 the row 7, 201, 202, 0, 4 splits up: 7 becomes
    // the pattern number, 201 and 202 move to the front, and the 4 goes to column 10. The top
    // line's 7 comes last in pickNumbers, which starts at the bottom.
    std::vector<std::vector<std::uint8_t>> pick;
    std::vector<std::uint8_t> pickRow0;  // after conversion
    std::vector<std::int32_t> pickNumbers;
    // Bottom line first. For version 8 it is worked out from the strip, where a lat code is the
    // lat number plus 200: 201 and 203 in the top row become {1, 3} in the last table row.
    std::vector<std::vector<std::int32_t>> latTable;
  } cases[] = {
      // Version 5: widened by two marker columns, then the old layout: pattern number first, last column to 10.
      {5, {{7, 201, 9}, {8, 202, 9}, {9, 203, 9}}, Strip({201, 9}, 12), {9, 8, 7}, {}},
      {6, {{7, 201, 202, 0, 4}, {8, 1, 1, 1, 5}, {9, 1, 1, 1, 6}}, Strip({201, 202}, 10), {9, 8, 7}, {}},
      // Version 8: the lat table comes from the strip, which gets its last column.
      {8, {Strip({201, 203}, 11, 255), Strip({200}, 11), Strip({}, 11)}, Strip({201, 203}, 11), {}, {{}, {0}, {1, 3}}},
      {9, {Strip({201}, 11), Strip({202}, 11), Strip({203}, 11)}, Strip({201}, 11), {}, {{3}, {2}, {1}}},
      {10, {Strip({201}, 12), Strip({202}, 12), Strip({203}, 12)}, Strip({201}, 12), {}, {{3}, {2}, {1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    fixture::TMecPart part;
    part.Version = c.version;
    part.PickStrip = c.pick;
    part.EndStrip = {{5, 6, 7, 8}, {1, 1, 1, 1}, {2, 2, 2, 2}};
    // Version 8 gets no table here, so the expected one can only come from the strip.
    if (c.version >= 9) part.LatTable = c.latTable;
    ASSERT_TRUE(ReadMec(part.Part()));
    const auto& d = dm_->Doc();
    ASSERT_TRUE(d.DesignPickStrip);
    EXPECT_EQ(d.DesignPickStrip->Width(), 12);
    std::vector<std::uint8_t> row0 = Row(d.DesignPickStrip, 0);
    std::vector<std::uint8_t> expected = c.pickRow0;
    if (c.version <= 6) {
      // Columns 0 to 9 hold the codes. Column 10 takes the old last column, which in version 5 is
      // one of the added markers, and column 11 is a marker.
      expected.resize(10, 255);
      expected.push_back(c.version == 5 ? 230 : 4);
      expected.push_back(230);
    } else if (c.version < 10) {
      // Versions 8 and 9 store 11 columns and gain the marker as the twelfth. Version 10 already
      // stores 12 and passes unchanged.
      expected.push_back(230);
    }
    EXPECT_EQ(row0, expected);
    if (c.version <= 6) {
      EXPECT_EQ(d.DesignPickPatternNumbers, c.pickNumbers) << "one per design line, bottom first";
      EXPECT_EQ(d.DesignEndPatternNumbers, (std::vector<std::int32_t>{5, 6, 7, 8}));
      // The first stored row, 5 to 8, has become the pattern numbers, so the second one moves up
      // to row 0. The strip is then extended to 10 rows, with 255 where nothing was stored.
      EXPECT_EQ(d.DesignEndStrip->Height(), 10);
      EXPECT_EQ(Row(d.DesignEndStrip, 0), (std::vector<std::uint8_t>{1, 1, 1, 1}));
      EXPECT_EQ(Row(d.DesignEndStrip, 2), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    } else {
      EXPECT_EQ(d.LatTable, c.latTable);
    }
    // The strip palettes carry the active colours at 100 and 200, the marker colours at 230.
    const TPalArray& pal = d.DesignPickStrip->Palette();
    EXPECT_EQ((std::vector<int>{pal[100].Red, pal[100].Green, pal[100].Blue}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pal[215].Blue, 6);
    if (c.version == 5) {
      EXPECT_EQ(pal[233].Blue, 255) << "marker colour 3 is blue";
    }
  }
}

TEST_F(JacquardParts, PointPaperSurvivesSaveAndOpen) {
  fixture::TMecPart part;
  part.PickStrip = {Strip({201, 202}, 12), Strip({203}, 12), Strip({}, 12)};
  part.EndStrip = {{1, 2, 3, 4}};
  part.LatTable = {{}, {3}, {1, 2}};  // bottom line first, as long as its strip row
  part.PickNumbers = {4, 5, 6};
  part.Separated = true;
  ASSERT_TRUE(ReadMec(part.Part()));
  const auto& d = dm_->Doc();
  // The value is 770, more than one byte can hold, so both bytes of the pixel must have been read
  // in the right order.
  EXPECT_EQ(d.SeparationPixels[3][2], 3 * 256 + 2);
  EXPECT_EQ(d.SeparationPalette[1].Blue, 5);
  auto folder = fs::temp_directory_path() / ("mec-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "design.mec").string();
  ASSERT_TRUE(dm_->SaveMecFile(path));
  TBytes first = ReadFileBytes(path).value();
  // Dropped so that the design can only come back from the file.
  dm_->Doc().DesignImage.reset();
  ASSERT_TRUE(dm_->OpenMecFile(path));
  EXPECT_EQ(d.LatTable, part.LatTable) << "rows as long as the strip's lat codes";
  EXPECT_EQ(d.DesignPickPatternNumbers, part.PickNumbers);
  ASSERT_TRUE(dm_->SaveMecFile(path));
  // Saving what was just opened must give the same bytes, or a fabric would change with every
  // save.
  EXPECT_EQ(ReadFileBytes(path).value(), first);
  // Without a design nothing is written, not even an empty file.
  dm_->Doc().DesignImage.reset();
  EXPECT_FALSE(dm_->SaveMecFile((folder / "none.mec").string()));
  EXPECT_FALSE(FileExists((folder / "none.mec").string()));
  fs::remove_all(folder);
}

TEST_F(JacquardParts, LatTableRowsThatDisagreeWithTheStripKeepTheirOwnCodes) {
  fixture::TMecPart part;
  part.PickStrip = {Strip({201, 202}, 12), Strip({203}, 12), Strip({}, 12)};
  part.EndStrip = {{1, 2, 3, 4}};
  // Bottom line first: longer than its strip row, shorter, and with codes where the strip has none.
  part.LatTable = {{4, 5, 6}, {}, {1}};
  // From the bottom up the table rows hold 3, 0 and 1 codes, against 0, 1 and 2 in the strip. The
  // strip therefore cannot supply the row lengths, and the file must carry them itself.
  ASSERT_TRUE(ReadMec(part.Part()));
  auto folder = fs::temp_directory_path() / ("mec-lat-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "design.mec").string();
  ASSERT_TRUE(dm_->SaveMecFile(path));
  // Cleared so that the comparison cannot succeed on the table from the first read.
  dm_->Doc().LatTable.clear();
  ASSERT_TRUE(dm_->OpenMecFile(path));
  EXPECT_EQ(dm_->Doc().LatTable, part.LatTable);
  fs::remove_all(folder);
}

TEST_F(JacquardParts, RefusesANewerPointPaperAndKeepsTheDesign) {
  TEnglishTexts english;
  ASSERT_TRUE(ReadMec(fixture::TMecPart{}.Part()));
  auto design = dm_->Doc().DesignImage;
  fixture::TMecPart newer;
  TBytes bytes = newer.Part();
  // The version follows the 24-byte head. Version 11 is still read, so 12 is the first one
  // refused.
  bytes[24] = 12;
  TBinaryReader r(bytes);
  EXPECT_FALSE(dm_->ReadMecPart(r));
  EXPECT_EQ(ui_.Messages.back(), "THIS COMPLETE  DESIGN WAS MADE WITH A NEWER VERSION OF Vexa-Weave");
  // Compares the shared pointers: it must be the same image object, not an equal copy.
  EXPECT_EQ(dm_->Doc().DesignImage, design);
  // A head that is no point paper's is passed over silently.
  TBytes other = bytes;
  // The version byte is still 12 here, yet no message may appear, so the code in the head has to
  // be checked before the version.
  other[1] = 'X';
  TBinaryReader r2(other);
  ui_.Messages.clear();
  EXPECT_FALSE(dm_->ReadMecPart(r2));
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(JacquardParts, ReadsTheLisageLayouts) {
  TEnglishTexts english;
  struct TCase {
    int version;
    int colours;
    std::string name;
  } cases[] = {{1, 32, ""}, {4, 32, ""}, {6, 256, "Satin 5"}, {8, 256, "Satin 5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    // A new module for each version, because values left by the previous one would hide fields
    // that a layout does not store.
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    fixture::TLisagePart part;
    part.Version = c.version;
    if (c.version == 4) part.Name = "";
    ASSERT_TRUE(ReadLisage(part.Part()));
    const auto& d = dm_->Doc();
    EXPECT_EQ(d.JacquardFabricKind, 4);
    EXPECT_EQ(d.JacquardWarpLayers, 2);
    ASSERT_TRUE(d.JacquardCellWeaves[1][0][2]);
    EXPECT_EQ(d.JacquardCellWeaves[1][0][2]->GetWidth(), 2);
    EXPECT_EQ(d.JacquardCellWeaveNames[1][0][2], c.name);
    EXPECT_EQ(d.LisageShadeMarks[1][0][2], c.version > 5 ? 7 : 0);
    EXPECT_EQ(d.CompoundWeaveColours[5], c.version >= 7);
    EXPECT_EQ(bool(d.SelvedgeWeaves[3]), c.version > 7);
    if (c.version > 1) {
      EXPECT_EQ(d.LisageWeftNumbers[31][15], 3115);
      EXPECT_EQ(d.LisageWarpChecks[3][4], 1);
      // Colour 200 exists only in the layouts with 256 colours. Those with 32 leave it at the 0 of
      // the new document.
      EXPECT_EQ(d.LisageWarpNumbers[200][0], c.colours == 256 ? -200 : 0) << "colours past those read stay";
    } else {
      EXPECT_EQ(d.LegacyLisageTables.Lists[1], (std::vector<std::int32_t>{73, 74, 75}));
      EXPECT_EQ(d.LegacyLisageTables.Numbers, (std::vector<std::int32_t>{5, 6}));
      EXPECT_EQ(d.LegacyLisageTables.Rows[31][0], 31);
    }
  }
  // Written again, a lisage part is version 8 whatever it was read from.
  TBinaryWriter w;
  dm_->WriteLisagePart(w);
  EXPECT_EQ(w.Bytes()[0], 8);
  // A copy of the bytes, used both as input for the next read and as the expected result of the
  // second write.
  TBytes again(w.Bytes());
  ASSERT_TRUE(ReadLisage(again));
  TBinaryWriter w2;
  dm_->WriteLisagePart(w2);
  EXPECT_EQ(w2.Bytes(), again);
  TBytes newer = fixture::TLisagePart{}.Part();
  // Version 8 is the newest one read, so 9 has to be refused.
  newer[0] = 9;
  TBinaryReader r(newer);
  EXPECT_FALSE(dm_->ReadLisagePart(r));
  EXPECT_EQ(ui_.Messages.back(), "THIS WEAVE SETUP WAS MADE WITH A NEWER VERSION OF Vexa-Weave");
}

TEST_F(JacquardParts, TwoByTwoCardIsAFourByteBody) {
  auto& d = dm_->Doc();
  d.PegPlanPicks = d.DraftingRepeat = 2;
  d.WeaveMatrix = {{0, 1}, {1, 0}};
  TBinaryWriter w;
  dm_->WriteCompressedWeaveMatrix(w);
  const TBytes& part = w.Bytes();
  std::int64_t n = 0;
  // The part starts with the stream length as a 64-bit integer, copied out because the bytes need
  // not be aligned for one.
  std::memcpy(&n, part.data(), 8);
  ASSERT_EQ(std::size_t(n) + 8, part.size()) << "the length covers exactly the zlib stream";
  // Larger than the four points expected, so a body that is too long shows up in size instead of
  // failing for lack of room. uncompress takes the capacity in size and returns the real length
  // there.
  std::uint8_t body[16];
  uLongf size = sizeof body;
  ASSERT_EQ(uncompress(body, &size, part.data() + 8, uLong(n)), Z_OK);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ((std::vector<std::uint8_t>(body, body + 4)), (std::vector<std::uint8_t>{0, 1, 1, 0}));
  d.WeaveMatrix.clear();
  TBinaryReader r(part);
  dm_->ReadCompressedWeaveMatrix(r);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
  // A part that inflates past the card is refused.
  d.PegPlanPicks = 1;
  // With one pick and two ends the card has 2 points, but the part still inflates to 4.
  TBinaryReader r2(part);
  EXPECT_THROW(dm_->ReadCompressedWeaveMatrix(r2), EStreamError);
}

TEST(CardPart, CardReadIntoAnOldCardsRowsIsExactlyTheCard) {
  const TMatrix card = {{0, 1, 1, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}};
  TBinaryWriter w;
  WriteCompressedWeaveMatrix(w, card, 3, 4);
  // Old cards wider, narrower, longer and shorter than the new one.
  const TMatrix olds[] = {{}, TMatrix(5, std::vector<std::uint8_t>(9, 7)), {{7, 7}}, TMatrix(3), TMatrix(2, std::vector<std::uint8_t>(400, 7))};
  // The rows of the old card are passed in to be read into. Each must be brought to the new size,
  // and any 7 left over from the old card would make the comparison fail.
  for (const TMatrix& old : olds) {
    TBinaryReader r(w.Bytes());
    EXPECT_EQ(ReadCompressedWeaveMatrix(r, 3, 4, {}, old), card) << old.size();
    EXPECT_TRUE(r.AtEnd());
  }
  // A part that holds fewer points than the card says is refused, whatever rows it was read into.
  TBinaryReader shortPart(w.Bytes());
  // A card of 4 by 4 needs 16 points and the part holds 12. The old rows are large enough to cover
  // the gap with 7s, which must not pass for data.
  EXPECT_THROW(ReadCompressedWeaveMatrix(shortPart, 4, 4, {}, TMatrix(5, std::vector<std::uint8_t>(9, 7))), EStreamError);
}

namespace {

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 24-byte point-paper head: length 13, the code, two filler bytes, width, height.
TBytes MecHead(std::uint32_t width, std::uint32_t height) {
  TBytes h = {13, 'M', 'E', 'C', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0};
  // Written lowest byte first, so 65536 becomes 0, 0, 1, 0.
  for (std::uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) h.push_back(std::uint8_t(v >> (8 * i)));
  return h;
}

// An RLE8 .bmp of 65536 x 65536 pixels in 1080 bytes: file header, info
// header, 256 palette entries and one end-of-bitmap code.
TBytes RleClaimingFourGigapixels() {
  // The file size 0x0438 is 1080 and the pixel offset 0x0436 is 1078, which is 14 + 40 bytes of
  // headers plus the palette of 1024. The pixel data is only the last 2 bytes.
  TBytes b = {'B', 'M', 0x38, 0x04, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,
              40, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 0, 0, 0, 2, 0, 0, 0,
              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  b.resize(b.size() + 1024, 0);
  b.push_back(0);
  b.push_back(1);
  return b;
}

}  // namespace

TEST_F(JacquardParts, BombsAndStrangersAreRefusedWithTheMessageAndKeepTheParts) {
  TEnglishTexts english;
  ASSERT_TRUE(ReadMec(fixture::TMecPart{}.Part()));
  ASSERT_TRUE(ReadLisage(fixture::TLisagePart{}.Part()));
  // Held as a shared pointer, so the check after each case is for the same object.
  const auto design = dm_->Doc().DesignImage;
  const int kind = dm_->Doc().JacquardFabricKind;
  // A version-2 lisage (plain body) whose first cell holds the RLE picture.
  TBytes lisage = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Zeros for the tables ahead of the cells: 1024 + 4096 = 5120 bytes.
  lisage.resize(lisage.size() + 32 * 16 * 2 + 32 * 16 * 4 * 2, 0);
  lisage.push_back(1);
  // Each cell starts with a flag byte. The first has a 1 and the picture; the zeros mark the other
  // 8191 of the 32 * 16 * 16 cells as empty.
  lisage = Cat({lisage, RleClaimingFourGigapixels(), TBytes(32 * 16 * 16 - 1, 0)});
  struct {
    const char* name;
    bool mec;
    TBytes file;
  } cases[] = {
      {"empty point paper", true, {}},
      {"no point paper", true, Cat({{13}, TBytes(23, 'x')})},
      // Version 11 of 1 x 1 pixels whose body inflates to 8 MiB.
      {"point-paper bomb", true, Cat({MecHead(1, 1), {11, 0, 0, 0}, fixture::CompressedPart(fixture::ZlibBomb(8 << 20))})},
      // A head of 65536 x 65536 pixels: refused before anything is inflated.
      {"point paper too large", true, Cat({MecHead(65536, 65536), {11, 0, 0, 0}, fixture::CompressedPart(fixture::ZlibBomb(100))})},
      // Version 8 whose body inflates to 200 MiB.
      {"lisage bomb", false, Cat({{8, 0, 0, 0}, fixture::CompressedPart(fixture::ZlibBomb(std::uint64_t(200) << 20))})},
      {"lisage cell of four gigapixels", false, lisage},
  };
  const auto folder = fs::temp_directory_path() / ("bombs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / "part").string();
    ASSERT_TRUE(WriteFileAtomic(path, c.file));
    ui_.Messages.clear();
    // Opening a file reports a foreign head too, whereas ReadMecPart passes over one silently.
    EXPECT_FALSE(c.mec ? dm_->OpenMecFile(path) : dm_->OpenLisageFile(path));
    ASSERT_EQ(ui_.Messages.size(), 1u);
    EXPECT_EQ(ui_.Messages[0], "Error in File.");
    // Both parts are checked after each case, so a bad lisage must not disturb the point paper
    // either, nor the other way round.
    EXPECT_EQ(dm_->Doc().DesignImage, design);
    EXPECT_EQ(dm_->Doc().JacquardFabricKind, kind);
  }
  fs::remove_all(folder);
}
