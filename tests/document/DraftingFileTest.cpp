/*
 * Checks how a TDM writes its drafting and denting repeats to a drafting file and reads them back,
 * together with the empty dents in MissDents. SetRepeat puts a repeat into a document, and
 * HandFile builds file bytes without the program's writer, so that older versions and damaged
 * files can be read. Version 1 ends after the denting, version 2 adds a list by dent and version 3
 * one value per end. Further tests cover the straight-draft check, the denting normaliser and the
 * library record that stores the file as a blob.
 */
#include "document/formats/DraftingFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "document/Checksum.h"
#include "document/DM.h"
#include "platform/BinaryStream.h"
#include "platform/UserInterface.h"

namespace {

// Clears MissDents, so a test must set its empty dents after this call. Entries of Drafting and
// Denting past the given lengths keep their old values.
void SetRepeat(TDM& dm, std::vector<std::int32_t> drafting, std::vector<std::uint8_t> denting, std::int32_t shafts) {
  auto& d = dm.Doc();
  d.ShaftCount = shafts;
  d.DraftingRepeat = std::int32_t(drafting.size());
  d.DentingRepeat = std::int32_t(denting.size());
  for (std::size_t i = 0; i < drafting.size(); ++i) d.Drafting[i] = drafting[i];
  for (std::size_t i = 0; i < denting.size(); ++i) d.Denting[i] = denting[i];
  d.MissDents.fill(0);
}

// A file written by hand: head, version, counts, drafting, denting records.
TBytes HandFile(std::int32_t version, std::int32_t shafts, std::vector<std::int32_t> drafting, std::vector<std::uint8_t> denting) {
  // Writes no empty-dent tail: version 1 is then complete, version 2 is for the caller to extend
  // and version 3 is a cut file. The version lands at offset 24, the shaft count at 28, the
  // drafting repeat at 32 and the denting repeat at 36.
  TBinaryWriter w;
  w.WriteU8(13);
  w.WriteBytes("DFTFILEFORMAT", 13);
  w.WriteZeros(2);
  w.WriteI32(std::int32_t(drafting.size()) * 6);
  w.WriteI32(shafts * 6);
  w.WriteI32(version);
  w.WriteI32(shafts);
  w.WriteI32(std::int32_t(drafting.size()));
  w.WriteI32(std::int32_t(denting.size()));
  for (auto s : drafting) w.WriteI32(s);
  for (auto v : denting) {
    w.WriteU8(v);
    w.WriteU8(0xEE);  // the three following bytes are not read
    w.WriteU8(0xEE);
    w.WriteU8(0xEE);
  }
  return w.Take();
}

}  // namespace

TEST(DraftingFile, TheLayoutIsTheHeadCountsDraftingDentingAndEmptyDents) {
  auto dm = MakeDM();
  SetRepeat(*dm, {0, 1, 2}, {0, 1}, 3);
  dm->Doc().MissDents[1] = 2;
  TBytes b = dm->WriteDraftingFile();
  TBinaryWriter w;
  w.WriteU8(13);
  w.WriteBytes("DFTFILEFORMAT", 13);
  w.WriteZeros(2);
  // Two sizes of 3 * 6 = 18, version 3, 3 shafts, 3 drafting entries, 2 denting entries, then the
  // drafting 0, 1, 2.
  for (std::int32_t v : {18, 18, 3, 3, 3, 2, 0, 1, 2}) w.WriteI32(v);
  // Each dent entry with the three entries after it.
  for (std::uint8_t v : {0, 1, 0, 1, 1, 0, 1, 0}) w.WriteU8(v);
  // One empty-dent count per drafting end, not per denting entry: 3 values for 3 ends.
  for (std::int32_t v : {0, 2, 0}) w.WriteI32(v);
  // The writer copies three entries beyond each dent entry, so those past the repeat of 2 reach
  // the file and need fixed values: 0, 1, 0, 1, 0 gives the records 0 1 0 1 and 1 0 1 0.
  dm->Doc().Denting[2] = 0;
  dm->Doc().Denting[3] = 1;
  dm->Doc().Denting[4] = 0;
  EXPECT_EQ(dm->WriteDraftingFile(), w.Bytes());
}

TEST(DraftingFile, VersionThreeRoundTripKeepsEveryEmptyDentAndResizesThePegPlan) {
  auto src = MakeDM();
  SetRepeat(*src, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 0, 0, 1, 1}, 12);
  src->Doc().MissDents[3] = 1;
  src->Doc().MissDents[7] = 2;
  TBytes file = src->WriteDraftingFile();

  auto dst = MakeDM();
  dst->Doc().PegPlanPicks = 6;
  // The plan starts 4 shafts wide; the read must widen each of its 6 picks to the 12 shafts of the
  // file.
  ResizeMatrix(dst->Doc().PegPlan, 6, 4, 0);
  TScopedScriptedUI ui;
  ASSERT_TRUE(dst->ReadDraftingFile(file));
  const auto& d = dst->Doc();
  EXPECT_EQ(d.ShaftCount, 12);
  EXPECT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.PegPlanPicks, 6);
  ASSERT_EQ(d.PegPlan.size(), 6u);
  EXPECT_EQ(d.PegPlan[0].size(), 12u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(d.Drafting[std::size_t(i)], i);
    EXPECT_EQ(d.MissDents[std::size_t(i)], i == 3 ? 1 : i == 7 ? 2 : 0) << i;
  }
  EXPECT_EQ(d.Drafting[8], 0) << "drafting refilled past the repeat";
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(dst->UndoSet.ShaftCount, 4) << "the undo snapshot holds the fabric before the read";
}

TEST(DraftingFile, OlderVersionsReadTheirTails) {
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  // Version 1 ends after the denting: empty dents are cleared by the alignment only.
  ASSERT_TRUE(dm->ReadDraftingFile(HandFile(1, 2, {0, 1}, {0, 1})));
  EXPECT_EQ(dm->Doc().DraftingRepeat, 2);
  EXPECT_FALSE(dm->HasMissDents());
  // Version 2: the per-dent list 0, 0, 1 gives one empty dent after every second dent.
  TBytes v2 = HandFile(2, 2, {0, 1}, {0, 1});
  TBinaryWriter tail;
  // Each end has its own dent here, so the list reads dent, dent, empty, and the empty one falls
  // after end 1.
  tail.WriteI32(3);
  tail.WriteBytes("\0\0\1", 3);
  v2.insert(v2.end(), tail.Bytes().begin(), tail.Bytes().end());
  dm->Doc().TotalEnds = 4000;
  dm->Doc().LeftSelvedgeEnds = dm->Doc().RightSelvedgeEnds = 0;
  dm->Doc().BodyEnds = 4000;
  ASSERT_TRUE(dm->ReadDraftingFile(v2));
  EXPECT_TRUE(dm->HasMissDents());
  EXPECT_EQ(dm->Doc().MissDents[0], 0);
  EXPECT_EQ(dm->Doc().MissDents[1], 1);
}

TEST(DraftingFile, RefusalsLeaveTheFabricAsItWas) {
  TEnglishTexts english;
  auto dm = MakeDM();
  SetRepeat(*dm, {0, 1, 2, 3}, {0, 1, 0, 1}, 4);
  TScopedScriptedUI ui;
  TBytes other = HandFile(3, 2, {0, 1}, {0, 1});
  other[1] = 'X';
  TBytes newer = HandFile(4, 2, {0, 1}, {0, 1});
  TBytes cut = HandFile(3, 2, {0, 1}, {0, 1});  // no empty dents
  TBytes huge = HandFile(3, 2, {0, 1}, {0, 1});
  // The low two bytes of the count become FF FF, giving 65535.
  huge[32] = 0xFF;  // drafting repeat past the arrays
  huge[33] = 0xFF;
  for (const TBytes& f : {other, newer, cut, huge}) EXPECT_FALSE(dm->ReadDraftingFile(f));
  ASSERT_EQ(ui.Messages.size(), 4u);
  EXPECT_EQ(ui.Messages[0], "Not a Drafting File");
  EXPECT_EQ(ui.Messages[1], NewerDraftingFileText);
  EXPECT_EQ(dm->Doc().DraftingRepeat, 4);
  EXPECT_EQ(dm->Doc().ShaftCount, 4);
}

TEST(DraftingFile, StraightDraftNeedsOneEndPerShaftInOrder) {
  auto dm = MakeDM();
  SetRepeat(*dm, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}, 8);
  EXPECT_TRUE(dm->IsStraightDraft());
  dm->Doc().ShaftCount = 10;
  EXPECT_FALSE(dm->IsStraightDraft());
  SetRepeat(*dm, {0, 1, 3, 2}, {0, 1}, 4);
  EXPECT_FALSE(dm->IsStraightDraft());
}

TEST(DraftingFile, NormalisingStartsANewDentAfterEmptyDents) {
  struct Case {
    std::vector<std::uint8_t> denting;
    int emptyAfter;
    std::vector<std::uint8_t> expected;
  };
  // In the first case end 2 shares a dent with end 1 although an empty dent lies between them, so
  // end 2 flips to 1 and end 3 after it to 0.
  const Case cases[] = {
      {{0, 0, 0, 1}, 1, {0, 0, 1, 0}},
      {{0, 0, 1, 1}, 1, {0, 0, 1, 1}},
      {{0, 0, 0, 1}, 0, {0, 0, 0, 1}},  // end 0 is not examined
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    SetRepeat(*dm, {0, 1, 2, 3}, c.denting, 4);
    dm->Doc().MissDents[std::size_t(c.emptyAfter)] = 1;
    dm->NormaliseDentingAtMissDents();
    std::vector<std::uint8_t> got(dm->Doc().Denting.begin(), dm->Doc().Denting.begin() + 4);
    EXPECT_EQ(got, c.expected) << "empty dent after end " << c.emptyAfter;
  }
}

TEST(DraftingFile, ADraftingLibraryRecordHoldsTheFileAndItsChecksum) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("dftlib");
  TDM dm(std::make_unique<TFabricDocument>(7));
  ASSERT_TRUE(dm.OpenDatabase(folder));
  SetRepeat(dm, {0, 1, 2, 1}, {0, 0, 1, 1}, 3);
  auto& draft = dm.Tables().DraftTable;
  draft.Append();
  draft.SetValue("Name", std::string("Pointe 3"));
  ASSERT_TRUE(draft.Post());
  // The test set only Name, so Data and Identity must have been filled in by the time Post
  // returned.
  const TBytes data = draft.AsBytes("Data");
  EXPECT_EQ(data, dm.WriteDraftingFile());
  EXPECT_EQ(draft.AsInteger("Identity"), std::int64_t(HarnessChecksum(data)));
  // The blob reads back into another fabric.
  auto other = MakeDM();
  ASSERT_TRUE(other->ReadDraftingFile(data));
  EXPECT_EQ(other->Doc().DraftingRepeat, 4);
  EXPECT_EQ(other->Doc().Drafting[3], 1);
  // The database is closed before its folder is deleted, and the error code overload keeps a
  // failed removal from throwing.
  dm.CloseDatabase();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
