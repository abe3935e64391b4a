/*
 * Checks the fabric information format by writing a filled fabric to bytes, reading them into a
 * second data module and comparing the fields. FillFabric supplies the fabric, and WithVersion
 * repacks a body under another version number, so older, newer and damaged files can be built from
 * the current writer. A refused file has to give one message and leave the open fabric as it was.
 * The scripted user interface that collects the messages is in place before each read. One test
 * needs no file and aligns repeats directly in the document.
 */
#include "document/formats/FabricInfoFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "platform/BinaryStream.h"
#include "platform/UserInterface.h"
#include "../support/ZlibBomb.h"
#include "../support/EnglishTexts.h"

namespace {

// Only the left selvedge has ends, so the body holds selvedge blocks for one side. High indices
// such as BeamWarpLength[15] and WarpBeams[31] show that a table is read beyond its first entries.
void FillFabric(TFabricDocument& d) {
  d.ShaftCount = 3;
  d.DraftingRepeat = 6;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1, 0}, {1, 0, 1}};
  for (int i = 0; i < 6; ++i) d.Drafting[std::size_t(i)] = i % 3;
  d.DentingRepeat = 6;
  for (int i = 0; i < 6; ++i) d.Denting[std::size_t(i)] = std::uint8_t(i % 2);
  d.MissDents[5] = 2;
  d.RegulatorRepeat = 2;
  d.RegulatorSequence[1] = 3;
  d.DensityRepeat = 1;
  // Fractions such as 21.5, 13.25 and 45000.25 are exact in binary, so the tests can compare them
  // without a tolerance.
  d.WeftDensities[3] = 21.5L;
  d.ReedNumber = 13.25L;
  d.TotalEnds = 3000;
  d.LeftSelvedgeEnds = 2;
  d.LeftSelvedgeDenting[1] = 1;
  d.LeftSelvedgeDrafting[1] = 2;
  d.RightSelvedgeEnds = 0;
  d.BeamWarpLength[15] = 812.5L;
  d.ArticleTexts[10] = "dix";
  d.CardName = "carte";
  d.DeliveryDate = 45000.25;
  d.FinishingCostCoeff = 1.5f;
  d.FinishingCost = 123456;
  d.WeavingMemo = {"first line", "second"};
  d.WarpBeams[31] = 1;
  d.CrinkleWeftColours[31] = true;
  d.TowelMode = true;
}

TBytes WithVersion(TBytes body, std::int32_t v) {
  // Changes only the low byte of the version that opens the body, which is enough for small
  // numbers. The body must not be empty; it is taken by value, so the caller's bytes keep their
  // version.
  body[0] = std::uint8_t(v);
  TBinaryWriter w;
  w.WriteCompressedPart(body);
  return w.Take();
}

}  // namespace

TEST(FabricInfoFile, VersionTwoRoundTripOfADobbyFabric) {
  auto src = MakeDM();
  FillFabric(src->Doc());
  TBytes file = src->WriteFifFile();
  auto dst = MakeDM();
  TScopedScriptedUI ui;
  TBinaryReader r(file);
  ASSERT_TRUE(dst->ReadFifFile(r));
  EXPECT_TRUE(r.AtEnd());
  const auto& a = src->Doc();
  const auto& b = dst->Doc();
  EXPECT_EQ(b.ShaftCount, 3);
  EXPECT_EQ(b.PegPlan, a.PegPlan);
  EXPECT_EQ(b.DraftingRepeat, 6);
  // End 7 lies past the six ends that were filled. The repeat goes on through the table: 7 mod 6
  // is 1, and end 1 is on shaft 1.
  EXPECT_EQ(b.Drafting[7], 1);
  EXPECT_EQ(b.MissDents[5], 2);
  EXPECT_EQ(b.RegulatorSequence[1], 3);
  EXPECT_EQ(b.WeftDensities[3], 21.5L);
  EXPECT_EQ(b.ReedNumber, 13.25L);
  EXPECT_EQ(b.LeftSelvedgeDrafting[1], 2);
  EXPECT_EQ(b.LeftSelvedgeDenting[1], 1);
  EXPECT_EQ(b.BeamWarpLength[15], 812.5L);
  EXPECT_EQ(b.ArticleTexts[10], "dix");
  EXPECT_EQ(b.CardName, "carte");
  EXPECT_EQ(b.DeliveryDate, 45000.25);
  EXPECT_EQ(b.FinishingCostCoeff, 1.5f);
  EXPECT_EQ(b.FinishingCost, 123456);
  EXPECT_EQ(b.WeavingMemo, a.WeavingMemo);
  EXPECT_EQ(b.WarpBeams[31], 1);
  EXPECT_TRUE(b.CrinkleWeftColours[31]);
  EXPECT_TRUE(b.TowelMode);
  EXPECT_TRUE(ui.Messages.empty());
  // The undo set has to follow the read as well, or it would still hold the repeat from before it.
  EXPECT_EQ(dst->UndoSet.DraftingRepeat, 6);
}

TEST(FabricInfoFile, SelvedgeBlocksAreAbsentWithoutSelvedges) {
  auto dm = MakeDM();
  FillFabric(dm->Doc());
  const std::size_t with = TFabricInfoFile::WriteBody(dm->Doc()).size();
  dm->Doc().LeftSelvedgeEnds = 0;
  // Two left selvedge ends cost one denting byte and one 4-byte drafting entry each, so the body
  // shrinks by 2 + 8 = 10 bytes.
  EXPECT_EQ(TFabricInfoFile::WriteBody(dm->Doc()).size(), with - 2 - 2 * 4);
}

TEST(FabricInfoFile, VersionOneSpreadsTheOldDentList) {
  auto src = MakeDM();
  auto& s = src->Doc();
  FillFabric(s);
  s.DraftingRepeat = 4;
  s.DentingRepeat = 4;
  for (int i = 0; i < 4; ++i) s.Denting[std::size_t(i)] = std::uint8_t(i / 2);  // two ends per dent
  s.LeftSelvedgeEnds = 0;
  s.MissDents.fill(0);
  // A version-1 body: the dent-list count after the selvedge counts, the list in place of the miss-dents.
  TBytes v2 = TFabricInfoFile::WriteBody(s);
  // The part that both versions share at the front: 28 + 160 + 60 + 16 = 264 bytes.
  const std::size_t countAt = 4 * 7 + 16 * 10 + 6 * 10 + 4 * 4;
  // Counted back from the end: the miss-dents take 4 bytes for each of the four ends, and 65 bytes
  // follow them.
  const std::size_t missAt = v2.size() - 64 - 1 - 4 * 4;
  TBytes v1(v2.begin(), v2.begin() + std::ptrdiff_t(countAt));
  // The entry count 3 as a little-endian int32.
  for (std::uint8_t b : {3, 0, 0, 0}) v1.push_back(b);
  v1.insert(v1.end(), v2.begin() + std::ptrdiff_t(countAt), v2.begin() + std::ptrdiff_t(missAt));
  // One byte per entry: two zeros for the dents that hold ends 0-1 and 2-3, then a 1 for the empty
  // dent. The read turns that into a miss-dent count of 1 at end 3.
  for (std::uint8_t b : {0, 0, 1}) v1.push_back(b);
  v1.insert(v1.end(), v2.begin() + std::ptrdiff_t(missAt + 16), v2.end());

  auto dst = MakeDM();
  TScopedScriptedUI ui;
  const TBytes file = WithVersion(v1, 1);
  TBinaryReader r(file);
  ASSERT_TRUE(dst->ReadFifFile(r)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dst->Doc();
  // Dents of two ends: empty dent after every second dent.
  ASSERT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ((std::vector<int>{d.MissDents[0], d.MissDents[1], d.MissDents[2], d.MissDents[3]}),
            (std::vector<int>{0, 0, 0, 1}));
}

TEST(FabricInfoFile, NewerVersionsAndOtherLayoutsAreRefusedWithAMessage) {
  auto src = MakeDM();
  FillFabric(src->Doc());
  TBytes body = TFabricInfoFile::WriteBody(src->Doc());
  auto dm = MakeDM();
  dm->Doc().WeaveName = "open";
  TScopedScriptedUI ui;
  TBytes newer = WithVersion(body, 3);
  TBinaryReader r1(newer);
  EXPECT_FALSE(dm->ReadFifFile(r1));
  EXPECT_TRUE(r1.AtEnd()) << "the stream is left after the part";
  // A dobby body read by a jacquard fabric.
  dm->Doc().JacquardMode = true;
  TBytes dobby = WithVersion(body, 2);
  TBinaryReader r2(dobby);
  EXPECT_FALSE(dm->ReadFifFile(r2));
  // Five bytes short, but repacked as a sound compressed part, so the shortage shows only while
  // the body is being read.
  TBytes cut = WithVersion(TBytes(body.begin(), body.end() - 5), 2);
  dm->Doc().JacquardMode = false;
  TBinaryReader r3(cut);
  EXPECT_FALSE(dm->ReadFifFile(r3));
  ASSERT_EQ(ui.Messages.size(), 3u);
  EXPECT_EQ(ui.Messages[0], NewerFabricInfoText);
  EXPECT_EQ(ui.Messages[1], FabricInfoForDobbyText);
  EXPECT_EQ(dm->Doc().WeaveName, "open");
  // The repeat this module started with; a 6 here would have leaked from one of the refused
  // bodies.
  EXPECT_EQ(dm->Doc().DraftingRepeat, 4);
}

TEST(FabricInfoFile, AlignedRepeatsTakeTheCommonRepeatUpToTheBodyEnds) {
  struct Case {
    // The common repeat of 4 and 6 is 12. With 100 ends it fits; with 10 ends it is cut to 10.
    std::int32_t totalEnds, expected;
  } cases[] = {{100, 12}, {10, 10}};
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[std::size_t(i)] = i;
    d.DentingRepeat = 6;
    for (int i = 0; i < 6; ++i) d.Denting[std::size_t(i)] = std::uint8_t(i / 3);
    d.TotalEnds = c.totalEnds;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    dm->AlignImportedRepeats();
    EXPECT_EQ(d.DraftingRepeat, c.expected) << c.totalEnds;
    EXPECT_EQ(d.DentingRepeat, c.expected);
    // End 5 continues the drafting repeat of four: 5 mod 4 is 1.
    EXPECT_EQ(d.Drafting[5], 1);
    EXPECT_EQ(d.Denting[7], 0) << "the denting repeat continued into the common repeat";
  }
}

TEST(FabricInfoFile, BodyInflatingPastTheLargestFabricIsRefused) {
  TEnglishTexts english;
  auto dm = MakeDM();
  dm->Doc().WeaveName = "open";
  TScopedScriptedUI ui;
  // 100 MiB of zeros in about 100 KB; the largest body is far smaller.
  const TBytes bomb = fixture::CompressedPart(fixture::ZlibBomb(std::uint64_t(100) << 20));
  TBinaryReader r(bomb);
  EXPECT_FALSE(dm->ReadFifFile(r));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Error in File.");
  EXPECT_EQ(dm->Doc().WeaveName, "open");
}

// Entries that a saved fabric file could not be read back with.
TEST(FabricInfoFile, DensityIndicesAndBeamsPastTheirTablesAreRefused) {
  struct {
    const char* Name;
    // Puts one bad entry into an otherwise good fabric, so a refusal can only come from that
    // entry.
    std::function<void(TFabricDocument&)> Spoil;
  } cases[] = {
      {"density index 16", [](TFabricDocument& d) { d.DensitySequence[0] = 16; }},
      {"beam 16", [](TFabricDocument& d) { d.WarpBeams[3] = 16; }},
  };
  for (const auto& c : cases) {
    auto src = MakeDM();
    FillFabric(src->Doc());
    c.Spoil(src->Doc());
    // The writer lets the bad entry through; it is the read that refuses the file.
    TBytes file = TFabricInfoFile::Write(src->Doc());
    auto dm = MakeDM();
    dm->Doc().WeaveName = "open";
    TScopedScriptedUI ui;
    TBinaryReader r(file);
    EXPECT_FALSE(dm->ReadFifFile(r)) << c.Name;
    EXPECT_EQ(ui.Messages.size(), 1u) << c.Name;
    EXPECT_EQ(dm->Doc().WeaveName, "open") << c.Name;
    EXPECT_EQ(dm->Doc().DensitySequence[0], 0) << c.Name;
  }
}
