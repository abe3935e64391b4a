/*
 * Checks the dobby file by writing it from a TDM's fabric document and reading it back into the
 * module's separate Dob record. Expected bytes are built with TBinaryWriter and compared from the
 * end of the two embedded pictures, whose sizes are taken from their own headers. The later tests
 * patch or cut a good file and check that ReadDobbyFile returns false, reports one message and
 * leaves Dob as the last good read set it.
 */
#include "document/formats/DobbyFile.h"

#include <gtest/gtest.h>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"
#include "platform/UserInterface.h"

namespace {

// Offset of the sequences: head, version and the two pictures.
std::size_t AfterPictures(const TBytes& b) {
  // The head takes 24 bytes and the version 4, so the first picture starts at 28.
  std::size_t at = 28;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(b.at(at), 'B');
    // Bytes 2 to 5 of a BMP hold its whole size, low byte first: 36 0C 00 00 is 3126, so the next
    // item starts 3126 bytes on.
    at += std::size_t(b[at + 2]) | std::size_t(b[at + 3]) << 8 | std::size_t(b[at + 4]) << 16 | std::size_t(b[at + 5]) << 24;
  }
  return at;
}

}  // namespace

TEST(DobbyFile, ThreeWarpRecordsAndFiveColourEntriesForFourColours) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WarpSequence[2] = 2;
  d.WarpSequence[3] = 9;  // beyond the repeat: never in a record
  d.WeftRepeat = 1;
  d.WeftSequence[0] = 3;
  d.WarpColourCount = 4;
  d.WeftColourCount = 1;
  // The file carries one colour entry more than the count, so the fifth colour gets a value of its
  // own to be checked.
  for (int i = 0; i < 5; ++i) d.WarpColours[std::size_t(i)] = RGBColor(std::uint8_t(10 * i), 1, 2);
  d.ShaftCount = 2;
  d.DraftingRepeat = 2;
  d.Drafting[0] = 0;
  d.Drafting[1] = 1;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1}, {1, 0}};
  TBytes b = dm->WriteDobbyFile();
  ASSERT_GT(b.size(), 28u);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 14), "DOBFILEFORMAT");
  EXPECT_EQ(b[24], 1);

  std::size_t at = AfterPictures(b);
  TBinaryWriter w;
  w.WriteI32(3);
  for (std::uint8_t s : {0, 1, 2}) {
    w.WriteU8(s);
    w.WriteZeros(3);
  }
  w.WriteI32(1);
  w.WriteBytes("\3\0\0\0", 4);
  w.WriteI32(2);
  w.WriteI32(2);
  w.WriteBytes("\0\1\1\0", 4);  // end 0 raised on pick 0, end 1 on pick 1
  w.WriteI32(4);
  w.WriteI32(1);
  for (int i = 0; i < 5; ++i) w.WriteU32(d.WarpColours[std::size_t(i)]);
  w.WriteU32(d.WeftColours[0]);
  w.WriteU32(d.WeftColours[1]);
  EXPECT_EQ(TBytes(b.begin() + std::ptrdiff_t(at), b.end()), w.Bytes());

  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ReadDobbyFile(b));
  EXPECT_EQ(dm->Dob.DobWarpRepeat, 3);
  // Entry 3 held 9 in the document but lay beyond the repeat of 3, so it reads back as 0.
  EXPECT_EQ((std::vector<int>{dm->Dob.DobWarpSequence[0], dm->Dob.DobWarpSequence[1], dm->Dob.DobWarpSequence[2],
                              dm->Dob.DobWarpSequence[3]}),
            (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(dm->Dob.DobWarpColourCount, 4);
  EXPECT_EQ(dm->Dob.DobWarpColours[4], d.WarpColours[4]);
  EXPECT_EQ(dm->Dob.DobPegPlan, (TMatrix{{0, 1}, {1, 0}}));
}

TEST(DobbyFile, WithoutAPreviewTheTwoDefaultPicturesAreWritten) {
  auto dm = MakeDM();
  dm->FabricPreviewPicture.reset();
  std::shared_ptr<TDibImage> thumbnail, preview;
  dm->MakeFilePictures(thumbnail, preview);
  TBytes b = TDobbyFile::Write(dm->Doc(), *thumbnail, *preview);
  // Called for its checks alone: both pictures must start with 'B'.
  AfterPictures(b);
  TScopedScriptedUI ui;
  EXPECT_TRUE(dm->ReadDobbyFile(b));
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(DobbyFile, FullSequencesStayInsideTheArrays) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WarpRepeat = MaxSequenceEntries;
  // A period of 7 keeps the entries below the colour count of 32 and lets the last one reveal a
  // shifted or shortened sequence.
  for (int i = 0; i < MaxSequenceEntries; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i % 7);
  d.WarpColourCount = 32;
  TBytes b = dm->WriteDobbyFile();
  ASSERT_TRUE(dm->ReadDobbyFile(b));
  EXPECT_EQ(dm->Dob.DobWarpSequence[MaxSequenceEntries - 1], (MaxSequenceEntries - 1) % 7);
  EXPECT_EQ(dm->Dob.DobWarpColourCount, 32);
}

TEST(DobbyFile, RefusalsKeepTheLastReadFabric) {
  auto dm = MakeDM();
  dm->Doc().WarpRepeat = 2;
  TBytes good = dm->WriteDobbyFile();
  ASSERT_TRUE(dm->ReadDobbyFile(good));
  TBytes notDobby = good, newer = good, cut(good.begin(), good.end() - 3), huge = good;
  // Byte 0 is the length of the signature, 13 in a good file.
  notDobby[0] = 12;
  newer[24] = 2;
  std::size_t at = AfterPictures(huge);
  // Setting the top byte of the little-endian warp count turns 2 into 0x7F000002, about 2.1
  // billion records.
  huge[at + 3] = 0x7F;
  TScopedScriptedUI ui;
  for (const TBytes& f : {notDobby, newer, cut, huge}) EXPECT_FALSE(dm->ReadDobbyFile(f));
  ASSERT_EQ(ui.Messages.size(), 4u);
  EXPECT_EQ(ui.Messages[0], NotADobbyFileText);
  EXPECT_EQ(ui.Messages[1], NewerDobbyFileText);
  EXPECT_EQ(dm->Dob.DobWarpRepeat, 2);
}

TEST(DobbyFile, EntriesMustNameAColourSlotAndNoWeftOnlyInTheWeft) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WarpRepeat = 2;
  d.WeftRepeat = 2;
  d.WeftSequence[1] = 255;
  TBytes good = dm->WriteDobbyFile();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ReadDobbyFile(good));
  EXPECT_EQ(dm->Dob.DobWeftSequence[1], 255);
  // The first warp record follows the warp count.
  const std::size_t warp = AfterPictures(good) + 4;
  // 40 names no colour slot, and 255 is accepted in the weft above but not in the warp.
  for (std::uint8_t bad : {std::uint8_t(40), std::uint8_t(255)}) {
    TBytes b = good;
    b[warp] = bad;
    EXPECT_FALSE(dm->ReadDobbyFile(b)) << int(bad);
  }
  EXPECT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(dm->Dob.DobWarpRepeat, 2);
}
