/*
 * Checks the import of Colorado fabric files. A builder lays out one small valid file field by
 * field, and the tests import it whole, changed in a few bytes or cut short, through a TDM that
 * already holds an open fabric. An accepted file is compared value by value with what the builder
 * wrote; a refused one must give one message and leave the serialised fabric identical. Tests that
 * change bytes by offset rely on the builder's layout, so the two have to change together.
 */
#include "document/formats/ColoradoFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DataModuleFixture.h"
#include "YarnFileBytes.h"
#include "document/DM.h"
#include "document/formats/FabricFileWriter.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

using TCoBytes = std::vector<std::uint8_t>;

// Writes bytes at a fixed offset and first grows the file with zeros if they would run past its
// end. CoPut uses it with the current size as the offset, which makes it an append.
void CoAt(TCoBytes& f, std::size_t at, const std::vector<int>& bytes) {
  if (f.size() < at + bytes.size()) f.resize(at + bytes.size(), 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) f[at + i] = std::uint8_t(bytes[i]);
}
void CoPut(TCoBytes& f, const std::vector<int>& bytes) { CoAt(f, f.size(), bytes); }
// Text fields have a fixed width: shorter text is filled up with blanks and longer text is cut, so
// the fields after it keep their place.
void CoText(TCoBytes& f, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) f.push_back(i < text.size() ? std::uint8_t(text[i]) : ' ');
}

// One colourway, 20 shafts, drafting repeat 4, warp repeat 2, two picks.
TCoBytes CoFile(const std::string& firstYarn = "CO40") {
  // The fixed head is 612 bytes long and the variable part follows it. The drafting bytes
  // therefore stand at 612 to 615 and the warp sequence at 616 and 617, the offsets that later
  // tests overwrite.
  TCoBytes f(612, 0);
  CoAt(f, 34, {0x01});
  // Byte 169 holds the shafts on its own; the end count after it is four bytes with the high byte
  // first, like the other numbers of the head.
  CoAt(f, 169, {0x14, 0x00, 0x00, 0x00, 0x04});  // 20 shafts, 4 ends
  CoAt(f, 178, {0x00, 0x00, 0x00, 0x04});        // drafting repeat
  CoAt(f, 190, {0x00, 0x00, 0x00, 0x02});        // warp repeat
  // Reed number 1293, warp density 2800, reed space 17000, widths 16000 and 15500, all / 100.
  CoAt(f, 238, {0x00, 0x00, 0x05, 0x0D, 0x00, 0x00, 0x0A, 0xF0, 0x00, 0x00, 0x42, 0x68, 0x00, 0x00, 0x3E, 0x80,
                0x00, 0x00, 0x3C, 0x8C});
  // Two pairs of weaving-in and warp loss: the second stays.
  CoAt(f, 258, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 7});
  CoAt(f, 274, {0x00, 0x00, 0x00, 0x03});  // shrinkage
  CoAt(f, 306, {'A', 'R', 'T'});
  // Drafting 1 2 17 20, warp 0 1, denting 16 16 5 16, one byte skipped.
  CoPut(f, {0x01, 0x02, 0x11, 0x14, 0x00, 0x01, 0x10, 0x10, 0x05, 0x10, 0x00});
  // There are 16 colour codes but 17 yarn entries below: firstYarn, LI20 and 15 blank ones. Entry
  // k pairs with code k, so the last entry has none.
  for (int k = 0; k < 16; ++k) CoText(f, "W" + std::to_string(k), 11);
  CoText(f, "V1", 14);
  CoText(f, firstYarn, 14);
  CoText(f, "LI20", 14);
  for (int s = 2; s < 17; ++s) CoText(f, "", 14);
  CoText(f, "TOILE", 21);
  // 2 picks, weft density 2000, weft repeat 2, weft waste 4.
  CoPut(f, {0, 0, 0, 2, 0, 0, 0x07, 0xD0, 0, 0, 0, 2, 0, 0, 0, 4});
  f.resize(f.size() + 44 + 8 + 36, 0);
  // Pick 0: W1 80 00 (shaft 16), W2 80 01 (shafts 0 and 15); pick 1: W1 10 00 (shaft 19).
  CoPut(f, {0x80, 0x00, 0x80, 0x01, 0x10, 0x00, 0x00, 0x00});
  f.resize(f.size() + 514, 0);
  CoPut(f, {0x07, 0x07, 0x00, 0x01});  // regulator bytes, weft sequence
  // The reader skips zeros up to the first non-zero byte, so the 09 ends the run and the next
  // field is counted from there.
  CoPut(f, {0x00, 0x00, 0x00, 0x09});  // up to the first non-zero byte
  f.resize(f.size() + 32, 0);
  for (int k = 0; k < 16; ++k) CoText(f, "F" + std::to_string(k), 11);
  CoText(f, "", 14);
  for (int s = 0; s < 17; ++s) CoText(f, "SO" + std::to_string(s), 14);
  CoText(f, "DESSIN", 22);
  // These closing bytes belong to the file: a copy that lacks only the last one is refused.
  f.resize(f.size() + 54, 0);
  return f;
}

// Serialises the whole fabric, so that comparing two results shows a change in any field the
// writer stores, without naming the fields.
TCoBytes CoFabricBody(TDM& dm) {
  TBinaryWriter w;
  TFabricFileWriter(dm.Doc(), dm.FabricOptions).WriteBody(w);
  return w.Take();
}

class ColoradoImport : public ::testing::Test {
protected:
  // The open fabric gets a path because a successful import clears it and a refused one keeps it.
  // Language 2 is English, which the message checks need; the former language is kept because the
  // translation store is shared by the whole process.
  void SetUp() override {
    dm_ = MakeDM();
    dm_->Doc().FabricFilePath = "/fabrics/open.zqf";
    language_ = TTranslationStore::Instance().Language();
    TTranslationStore::Instance().SetLanguage(2);
    path_ = ::testing::TempDir() + "co-" + std::to_string(::getpid()) + ".dat";
  }
  // Puts the shared language back, so that tests after this one are not affected, and removes the
  // file written by the test.
  void TearDown() override {
    TTranslationStore::Instance().SetLanguage(language_);
    std::remove(path_.c_str());
  }
  std::unique_ptr<TDM> dm_;
  std::string path_;
  int language_ = 1;
};

// Follows each field of CoFile into the document. Denting depends on a byte being 16 or not: 16
// keeps the current value and the 5 flips it, so 16 16 5 16 gives 0 0 1 1.
TEST_F(ColoradoImport, FixedPositionsGiveTheFabricWithTwentyShafts) {
  ASSERT_TRUE(WriteFileAtomic(path_, CoFile()));
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm_->ImportColoradoFile(path_));
  EXPECT_TRUE(ui.Messages.empty());
  const auto& d = dm_->Doc();
  EXPECT_TRUE(d.FabricFilePath.empty());
  EXPECT_EQ(d.ShaftCount, 20);
  EXPECT_EQ(d.TotalEnds, 4);
  EXPECT_EQ(d.DraftingRepeat, 4);
  // The file counts shafts from 1 and the document from 0, so 1 2 17 20 become 0 1 16 19.
  EXPECT_EQ((std::vector<int>{d.Drafting[0], d.Drafting[1], d.Drafting[2], d.Drafting[3], d.Drafting[4]}),
            (std::vector<int>{0, 1, 16, 19, 0}));
  // Denting bytes 16, 16, 5, 16.
  EXPECT_EQ((std::vector<int>{d.Denting[0], d.Denting[1], d.Denting[2], d.Denting[3]}), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(d.DentingRepeat, 4);
  EXPECT_EQ(d.WarpRepeat, 2);
  EXPECT_EQ(d.WarpSequence[1], 1);
  EXPECT_EQ(d.WarpColourCount, 2);
  // The file keeps these five numbers in hundredths: 00 00 05 0D is 1293, read as 12.93.
  EXPECT_NEAR(double(d.ReedNumber), 12.93, 1e-9);
  EXPECT_NEAR(double(d.WarpDensity), 28, 1e-9);
  EXPECT_NEAR(double(d.ReedSpace), 170, 1e-9);
  EXPECT_NEAR(double(d.RawWidth), 160, 1e-9);
  EXPECT_NEAR(double(d.FinishedWidth), 155, 1e-9);
  EXPECT_EQ(d.BeamWeavingIn[1], 6);
  EXPECT_EQ(d.BeamWarpLoss[1], 7);
  EXPECT_EQ(d.Shrinkage, 3);
  EXPECT_EQ(d.ArticleTexts[1].substr(0, 3), "ART");
  EXPECT_EQ(d.ColourwayCount, 1);
  EXPECT_EQ(d.ColourwayWarpNames[0], "V1");
  EXPECT_EQ(d.WeaveName.substr(0, 5), "TOILE");
  EXPECT_EQ(d.DesignName.substr(0, 6), "DESSIN");
  // Shafts 1..16 from the second word, 17..20 from the first.
  ASSERT_EQ(d.PegPlanPicks, 2);
  // A 0 in the peg plan means raised. In the first word the top bit is shaft 16 and the shafts
  // count upwards as the bits go down, so 0x1000, bit 12, is shaft 19.
  std::vector<int> raised0, raised1;
  for (int s = 0; s < 20; ++s) {
    if (d.PegPlan[0][s] == 0) raised0.push_back(s);
    if (d.PegPlan[1][s] == 0) raised1.push_back(s);
  }
  EXPECT_EQ(raised0, (std::vector<int>{0, 15, 16}));
  EXPECT_EQ(raised1, (std::vector<int>{19}));
  EXPECT_EQ(d.RegulatorRepeat, 2);
  EXPECT_EQ(d.RegulatorSequence[0], 0);
  EXPECT_EQ(d.RegulatorSequence[1], 1);
  EXPECT_EQ(d.WeftRepeat, 2);
  EXPECT_EQ(d.WeftSequence[1], 1);
  EXPECT_NEAR(double(d.WeftDensities[0]), 20, 1e-9);
  EXPECT_EQ(d.WeftWaste, 4);
  // The colour count is the highest index of the sequence plus one; 0 1 gives 2.
  EXPECT_EQ(d.WeftColourCount, 2);
}

TEST_F(ColoradoImport, AYarnNameThatLeavesTheYarnFolderIsRefused) {
  const TCoBytes before = CoFabricBody(*dm_);
  // The names cover a parent folder, a subfolder, the bare parent and the backslash as separator.
  for (const char* name : {"../x", "a/b", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteFileAtomic(path_, CoFile(name)));
    TScopedScriptedUI ui;
    EXPECT_FALSE(dm_->ImportColoradoFile(path_));
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find("yarn name"), std::string::npos) << ui.Messages[0];
    EXPECT_TRUE(CoFabricBody(*dm_) == before);
    // The path is checked separately from the serialised body.
    EXPECT_EQ(dm_->Doc().FabricFilePath, "/fabrics/open.zqf");
  }
}

TEST_F(ColoradoImport, TheSeventeenthYarnEntryHasNoColourCode) {
  // Warp colour 17 in use: all 17 yarn entries count, but the file keeps 16 colour codes.
  TCoBytes f = CoFile();
  // Byte 617 is the second warp sequence entry. Index 16 there makes 17 colours.
  f[617] = 16;
  const auto doc = std::make_unique<TFabricDocument>();
  const auto yarns = ReadColoradoFile(f, *doc);
  ASSERT_EQ(doc->WarpColourCount, 17);
  const auto last = std::find_if(yarns.begin(), yarns.end(), [](const TColoradoYarn& y) { return !y.Weft && y.Slot == 16; });
  ASSERT_NE(last, yarns.end());
  EXPECT_EQ(last->FileName, "@.fil");
}

TEST_F(ColoradoImport, ShortOrOutOfRangeFilesAreRefusedAndTheFabricStays) {
  const TCoBytes whole = CoFile();
  std::vector<std::pair<std::string, TCoBytes>> bad;
  // The cuts fall before the first field, just before the colourway count at 34, inside the head,
  // one byte short of its 612 bytes, among the texts, one byte into the design name's field from
  // its end, and at the last byte.
  for (std::size_t cut : {std::size_t(0), std::size_t(34), std::size_t(200), std::size_t(611), std::size_t(700),
                          whole.size() - 55, whole.size() - 1})
    bad.push_back({"cut at " + std::to_string(cut), TCoBytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut))});
  TCoBytes manyColourways = whole, longRepeat = whole, noShafts = whole, colour32 = whole;
  manyColourways[34] = 101;
  CoAt(longRepeat, 178, {0x00, 0x00, 0xC3, 0x51});  // 50001
  noShafts[169] = 0;
  colour32[616] = 32;  // warp colour index 32: 33 colours
  bad.push_back({"101 colourways", manyColourways});
  bad.push_back({"drafting repeat 50001", longRepeat});
  bad.push_back({"no shafts", noShafts});
  bad.push_back({"33 warp colours", colour32});
  const TCoBytes before = CoFabricBody(*dm_);
  for (const auto& [why, bytes] : bad) {
    SCOPED_TRACE(why);
    ASSERT_TRUE(WriteFileAtomic(path_, bytes));
    TScopedScriptedUI ui;
    EXPECT_FALSE(dm_->ImportColoradoFile(path_));
    // This has to be an ASSERT, since the next line reads the first message.
    ASSERT_EQ(ui.Messages.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(ui.Messages[0].rfind("Error in File.", 0), 0u) << ui.Messages[0];
    EXPECT_TRUE(CoFabricBody(*dm_) == before);
  }
}

TEST_F(ColoradoImport, TheDialogAsksForTheFileFirst) {
  EXPECT_EQ(TDM::ColoradoDialog().Title, "Import a Colorado file");  // the fixture works in English
  EXPECT_TRUE(TDM::ColoradoDialog().Filter.empty());
  TScopedScriptedUI ui;
  // Without a path the import asks for a file first. The scripted interface has been given no
  // answer, which counts as cancelling, and the open fabric stays.
  EXPECT_FALSE(dm_->ImportColoradoFile());  // cancelled
  EXPECT_EQ(dm_->Doc().FabricFilePath, "/fabrics/open.zqf");
}

TEST_F(ColoradoImport, YarnsFoundInTheYarnFolderAreLoadedAndMissingOnesSkipped) {
  const std::string root = FreshFolder("colorado");
  ASSERT_TRUE(ForceDirectories(root + "yarns/Sub"));
  fixture::TYarn yarn;
  fixture::TOut yarnFile = yarn.Head();
  fixture::PutCompressedPicture(yarnFile, 5, 20, 3);
  // Entry "CO40" of colour code "W0"; "LI20@W1.fil" is not there.
  ASSERT_TRUE(WriteFileAtomic(root + "yarns/Sub/CO40@W0.fil", yarnFile.b));
  // The search path is put together from the yarn folder, the subfolder and the file name, so both
  // parts have to be set before the import.
  dm_->Doc().YarnFolder = root + "yarns";
  dm_->Doc().YarnSubFolder = "Sub";
  ASSERT_TRUE(WriteFileAtomic(path_, CoFile()));
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm_->ImportColoradoFile(path_));
  EXPECT_TRUE(ui.Messages.empty());
  const auto& d = dm_->Doc();
  EXPECT_EQ(d.WarpYarnFiles[0][0], root + "yarns/Sub/CO40@W0.fil");
  // The count comes from the yarn file's head, so this shows that the file was read and not just
  // its name stored.
  EXPECT_FLOAT_EQ(d.WarpYarnParams[0][0].Count, 28.005f);
  // The missing yarn leaves its slot empty, and the import still succeeds without a message.
  EXPECT_TRUE(d.WarpYarnFiles[0][1].empty());
}

}  // namespace
