/*
 * Checks the import of Colorweave files, which are a row of tagged chunks found by scanning
 * forward. Small builders make the content of each chunk, CwChunk adds the head, and CwJoin puts
 * the chunks in file order. The tests import the result through a TDM with an open fabric and
 * compare the document with values traced from those bytes. Refused files go through
 * ExpectRefused, which also checks that the open fabric did not change. Order matters: a chunk
 * standing before the point the scan has reached is not found.
 */
#include "document/formats/ColorweaveFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "DataModuleFixture.h"
#include "../support/ScratchFile.h"
#include "document/DM.h"
#include "document/formats/FabricFileWriter.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

using TCwBytes = std::vector<std::uint8_t>;

// Takes ints so that callers can pass computed values without a cast; only the low byte of each is
// kept.
void CwPut(TCwBytes& out, const std::vector<int>& bytes) {
  for (int b : bytes) out.push_back(std::uint8_t(b));
}
// Writes exactly width bytes, cutting long text and filling up short text, so later offsets in the
// chunk do not depend on the text.
void CwText(TCwBytes& out, const std::string& text, std::size_t width, std::uint8_t fill = 0) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? std::uint8_t(text[i]) : fill);
}

// A chunk as the layout describes it: the tag, the 16-bit length at byte 6,
// "DATA" at byte 10, zeros up to the content at byte 30 (32 when wide).
TCwBytes CwChunk(const char* tag, const TCwBytes& content, bool wide = false, int length = 0) {
  // Copies the four letters of the tag without the closing zero of the literal.
  TCwBytes c(tag, tag + 4);
  // The length goes in low byte first: 288, or 0x0120, becomes 20 01. It is given by the caller
  // and not taken from the content, which lets a test state a length that does not match.
  CwPut(c, {0, 0, length & 0xFF, length >> 8 & 0xFF, 0, 0, 'D', 'A', 'T', 'A'});
  c.resize(wide ? 32 : 30, 0);
  c.insert(c.end(), content.begin(), content.end());
  return c;
}

// 12 shafts, 4 picks: pick p raises the shaft of bit p (pick 3: bit 11).
TCwBytes CwPegPlan(int shafts = 12) {
  TCwBytes c;
  CwText(c, "SERGE", 25);
  CwPut(c, {0x04, 0x00, shafts, 0x00});
  // Four bytes for each pick, with the shafts used here in the last two, low byte first: 00 08 is
  // 0x0800, bit 11, so the last pick raises shaft 11.
  CwPut(c, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x08});
  c.resize(c.size() + 16 + 2, 0);
  // Only the value 32 gives a 1 in the regulator sequence; the 7 counts as 0 like the zero byte,
  // so the four picks read 1 0 1 0.
  CwPut(c, {0x20, 0x00, 0x20, 0x07});  // regulator: 32 is a regulated pick
  return c;
}

// Shafts big-endian 00 0C; repeat 4, two left selvedge ends, none right;
// drafting 1 2 | 0 1 5 12; denting 00 80 | 00 20 80 A0.
TCwBytes CwDrafting() {
  // The repeat stands at byte 30 and the left selvedge ends at 32, low byte first, unlike the
  // shafts at 24. In both the drafting and the denting bytes the selvedge ends come before the
  // body ends.
  TCwBytes c;
  CwText(c, "RENTRAGE", 24);
  CwPut(c, {0x00, 0x0C, 0, 0, 0, 0, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00});
  CwPut(c, {0x01, 0x02, 0x00, 0x01, 0x05, 0x0C});
  CwPut(c, {0x00, 0x80, 0x00, 0x20, 0x80, 0xA0});
  return c;
}

TCwBytes CwColours(int base) {
  TCwBytes c;
  // The red value carries the slot number, so a colour that lands in the wrong slot shows: with
  // base 0x40, slot 2 has red 0x42.
  for (int k = 0; k < 16; ++k) CwPut(c, {base + k, 0x10, 0x20});
  return c;
}

// 96 body ends, weft repeat 2, warp repeat 3; selvedge colours 1 2, warp 1 2 1, weft 2 1.
TCwBytes CwSequences(const std::vector<int>& warp = {0x01, 0x02, 0x01}) {
  TCwBytes c;
  // The warp repeat is written from the size of the list, so a test that passes another sequence
  // still gets a consistent chunk. One byte holds it, which limits the list to 255 entries.
  CwPut(c, {0, 0, 0x60, 0x00, 0x02, 0x00, int(warp.size()), 0x00, 0, 0, 0, 0, 0, 0, 0x01, 0x02});
  CwPut(c, warp);
  CwPut(c, {0x02, 0x01});
  return c;
}

// Weaving-in 5 %, reed number 1293.0 / 100, weft density 2500.0 / 100, reed space 2.0.
TCwBytes CwTechnical() {
  TCwBytes c;
  // The first weaving-in is 5 and the second 4. 00 A0 A1 44 is a four-byte float, low byte first,
  // with the value 1293.0; the reader divides it by 100.
  CwPut(c, {0x05, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0xA0, 0xA1, 0x44, 0, 0, 0, 0});
  for (const char* t : {"DR", "ARMURE", "DESSIN", "ART-1", "CLIENT"}) CwText(c, t, 25);
  CwPut(c, {0x00, 0x40, 0x1C, 0x45, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40});
  c.resize(c.size() + 4 + 12, 0);
  // The second number, 8, is the one expected as the warp loss of beam 1.
  CwPut(c, {0x07, 0x00, 0x08, 0x00});
  return c;
}

// colourways x slots entries of 51 bytes of text and one filler.
TCwBytes CwYarns(int colourways, int slots) {
  TCwBytes c;
  for (int w = 0; w < colourways; ++w)
    for (int s = 0; s < slots; ++s) {
      // An entry takes 52 bytes: two halves of 25 and two zeros. The second half holds colourway
      // and slot, so NM11 belongs to colourway 1, slot 1, and a swapped index would show.
      CwText(c, "COTON", 25, ' ');
      CwText(c, "NM" + std::to_string(w) + std::to_string(s), 25, ' ');
      CwPut(c, {0, 0});
    }
  return c;
}

// The first pair's names, then 0xCC filler.
TCwBytes CwNames() {
  TCwBytes c;
  CwText(c, "ETE", 20, 0xCC);
  CwPut(c, {0, 0});
  // The hex escape ends at the V, which is not a hex digit, so the string holds one byte 0xCC
  // between HI and VER.
  CwText(c, "HI\xCCVER", 20, 0xCC);
  CwPut(c, {0, 0});
  // A pair of names takes 44 bytes, 22 for the warp and 22 for the weft, and the chunk has room
  // for 50 pairs.
  c.resize(50 * 44, 0xCC);
  return c;
}

TCwBytes CwArticle() {
  TCwBytes c;
  CwText(c, "ART-2", 25);
  CwText(c, "", 200);
  CwText(c, "", 200);
  // The line break inside the text is what splits it into two memo lines in the document.
  CwText(c, "ligne 1\r\nligne 2", 332);
  // Fills the gap up to the last text, which starts at byte 2464 and ends the content at 2489.
  c.resize(c.size() + 300 * 4 + 482 + 25, 0);
  CwText(c, "ART-7", 25);
  return c;
}

// Keeps the order of the list, which is the order in which the import meets the chunks.
TCwBytes CwJoin(std::initializer_list<TCwBytes> parts) {
  TCwBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TCwBytes CwColourChunks() { return CwJoin({CwChunk("COTC", CwColours(0x40)), CwChunk("COTT", CwColours(0x80))}); }

// The whole file: every chunk in scanning order, then the weft waste 3.5 before "LOOK".
TCwBytes CwWholeFile() {
  // Two warp colours: (288 - 30) div (2 x 52) = 2 colourways; weft likewise.
  return CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()), CwChunk("COTC", CwColours(0x40)),
                 CwChunk("COTT", CwColours(0x80)), CwChunk("WCON", CwSequences()), CwChunk("IFE1", CwTechnical()),
                 CwChunk("VARC", CwYarns(2, 2), true, 288), CwChunk("VART", CwYarns(2, 2), true, 288),
                 CwChunk("NOMV", CwNames(), true), CwChunk("CTIS", CwArticle(), true), {0x00, 0x00, 0x60, 0x40},
                 {'L', 'O', 'O', 'K', 0, 0}});
}

// Serialises the whole fabric, so a refused import can be checked against one byte string instead
// of field by field.
TCwBytes CwFabricBody(TDM& dm) {
  TBinaryWriter w;
  TFabricFileWriter(dm.Doc(), dm.FabricOptions).WriteBody(w);
  return w.Take();
}

class ColorweaveImport : public ::testing::Test {
protected:
  // The path shows the outcome later, since a successful import clears it and a refused one keeps
  // it. Language 2 makes the messages English, as the prefix check in ExpectRefused needs.
  void SetUp() override {
    dm_ = MakeDM();
    dm_->Doc().FabricFilePath = "/fabrics/open.zqf";
    language_ = TTranslationStore::Instance().Language();
    TTranslationStore::Instance().SetLanguage(2);
  }
  // Restores the process-wide language. The path is empty when a test wrote no file, and then
  // there is nothing to remove.
  void TearDown() override {
    TTranslationStore::Instance().SetLanguage(language_);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // Repeated calls in one test overwrite the same file, so a single removal in TearDown is enough.
  // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string Write(const TCwBytes& bytes) {
    path_ = ::testing::TempDir() + "cw-" + std::to_string(::getpid()) + ".tis";
    EXPECT_TRUE(WriteScratchFile(path_, bytes));
    return path_;
  }
  // The import is refused with one message and the open fabric is as it was.
  void ExpectRefused(const TCwBytes& bytes, const std::string& why) {
    // The text only labels a failure in the test output; it is not compared with the message.
    SCOPED_TRACE(why);
    // Taken before the import, so the comparison below covers whatever the attempt might have
    // altered.
    const TCwBytes before = CwFabricBody(*dm_);
    TScopedScriptedUI ui;
    EXPECT_FALSE(dm_->ImportColorweaveFile(Write(bytes)));
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].rfind("Error in File.", 0), 0u) << ui.Messages[0];
    EXPECT_TRUE(CwFabricBody(*dm_) == before);
    EXPECT_EQ(dm_->Doc().FabricFilePath, "/fabrics/open.zqf");
  }

  std::unique_ptr<TDM> dm_;
  std::string path_;
  int language_ = 1;
};

// Follows the complete file through the document, including the cases where a later chunk
// overrides an earlier one. The comments below give the rule that turns the bytes into each value.
TEST_F(ColorweaveImport, WholeFileGivesPegPlanDraftingDentingSequencesAndTexts) {
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm_->ImportColorweaveFile(Write(CwWholeFile())));
  EXPECT_TRUE(ui.Messages.empty());
  const auto& d = dm_->Doc();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_TRUE(d.FabricFilePath.empty());
  EXPECT_TRUE(dm_->Modified());
  // The weave name of the technical chunk replaces the peg plan's.
  EXPECT_EQ(d.WeaveName.substr(0, 6), "ARMURE");
  EXPECT_EQ(d.ShaftCount, 12);
  ASSERT_EQ(d.PegPlanPicks, 4);
  ASSERT_EQ(d.PegPlan.size(), 4u);
  for (int p = 0; p < 4; ++p)
    for (int s = 0; s < 12; ++s) EXPECT_EQ(d.PegPlan[p][s], s == (p == 3 ? 11 : p) ? 0 : 1) << p << "," << s;
  EXPECT_EQ(d.RegulatorRepeat, 4);
  EXPECT_EQ((std::vector<int>{d.RegulatorSequence[0], d.RegulatorSequence[1], d.RegulatorSequence[2], d.RegulatorSequence[3]}),
            (std::vector<int>{1, 0, 1, 0}));
  // A drafting byte 0 gives shaft 0, v gives v - 1.
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ((std::vector<int>{d.Drafting[0], d.Drafting[1], d.Drafting[2], d.Drafting[3], d.Drafting[4]}),
            (std::vector<int>{0, 0, 4, 11, 0}));
  EXPECT_EQ(d.LeftSelvedgeEnds, 2);
  // The first two drafting bytes, 1 and 2, belong to the left selvedge and become shafts 0 and 1;
  // the four after them are the body.
  EXPECT_EQ(d.LeftSelvedgeDrafting[0], 0);
  EXPECT_EQ(d.LeftSelvedgeDrafting[1], 1);
  // Denting bytes 0 (skipped), 32, 128, 160: keep, change, change.
  EXPECT_EQ(d.DentingRepeat, 4);
  EXPECT_EQ((std::vector<int>{d.Denting[0], d.Denting[1], d.Denting[2], d.Denting[3]}), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(d.LeftSelvedgeDenting[0], 0);
  EXPECT_EQ(d.LeftSelvedgeDenting[1], 1);
  EXPECT_EQ(d.WarpColours[2], RGBColor(0x42, 0x10, 0x20));
  EXPECT_EQ(d.WeftColours[15], RGBColor(0x8F, 0x10, 0x20));
  // Sequences are the file's colour numbers less one, repeated past the repeat.
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ((std::vector<int>{d.WarpSequence[0], d.WarpSequence[1], d.WarpSequence[2], d.WarpSequence[3]}),
            (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(d.WeftSequence[0], 1);
  EXPECT_EQ(d.WeftSequence[1], 0);
  EXPECT_EQ(d.LeftSelvedgeColours[1], 1);
  EXPECT_EQ(d.BodyEnds, 96);
  // The file gives 96 body ends, and the total adds 2 left selvedge ends and no right ones.
  EXPECT_EQ(d.TotalEnds, 98);
  EXPECT_EQ(d.WarpColourCount, 2);
  EXPECT_EQ(d.WeftColourCount, 2);
  // The tolerance is wider than for exact decimals because the value comes from a single-precision
  // float.
  EXPECT_NEAR(double(d.ReedNumber), 12.93, 1e-4);
  EXPECT_NEAR(double(d.WeftDensities[0]), 25.0, 1e-6);
  EXPECT_NEAR(double(d.RawWidth), 190.0, 1e-6);  // (100 - 5) x 2.0
  EXPECT_EQ(d.RawWidth, d.FinishedWidth);
  EXPECT_EQ(d.BeamWarpLoss[1], 8);
  EXPECT_EQ(d.ArticleTexts[1].substr(0, 5), "ART-1");
  EXPECT_EQ(d.ArticleTexts[2].substr(0, 5), "ART-2");
  EXPECT_EQ(d.ArticleTexts[7].substr(0, 5), "ART-7");
  ASSERT_GE(d.DraftingMemo.size(), 2u);
  EXPECT_EQ(d.DraftingMemo[0], "ligne 1");
  // (288 - 30) div (2 x 52) colourways, each yarn named from its two halves.
  EXPECT_EQ(d.ColourwayCount, 2);
  // The length 288 leaves 258 bytes after the head, and 258 div 104 is 2; the remainder of 50 is
  // dropped.
  EXPECT_EQ(d.WarpYarnFiles[1][1], "COTON NM11.fil");
  EXPECT_EQ(d.WeftYarnFiles[0][1], "COTON NM01.fil");
  EXPECT_TRUE(d.WarpYarnFiles[2][0].empty());
  // Byte 0xCC is a blank in the names.
  EXPECT_EQ(d.ColourwayWarpNames[0], "ETE");
  EXPECT_EQ(d.ColourwayWeftNames[0], "HI VER");
  EXPECT_EQ(d.ColourwayWarpNames[1], "");
  // The waste is the float in the four bytes just before LOOK: 00 00 60 40 is 3.5.
  EXPECT_NEAR(double(d.WeftWaste), 3.5, 1e-6);
}

TEST_F(ColorweaveImport, InvertedShaftsTurnThePegPlanAndTheDraftingOver) {
  // Peg plan and drafting are mirrored by the same rule, so an end keeps following its own shaft:
  // drafting byte 5 moves from shaft 4 to 7, and bit 4 of a pick moves from column 4 to 7.
  dm_->Settings.ColorweaveInvertedShafts = true;
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm_->ImportColorweaveFile(Write(CwWholeFile())));
  const auto& d = dm_->Doc();
  // Bit 0 of 12 shafts is column 11, bit 11 column 0.
  EXPECT_EQ(d.PegPlan[0][11], 0);
  EXPECT_EQ(d.PegPlan[0][0], 1);
  EXPECT_EQ(d.PegPlan[3][0], 0);
  // v gives 12 - v; 0 stays shaft 0.
  EXPECT_EQ((std::vector<int>{d.Drafting[0], d.Drafting[1], d.Drafting[2], d.Drafting[3]}), (std::vector<int>{0, 11, 7, 0}));
  EXPECT_EQ(d.LeftSelvedgeDrafting[0], 11);
}

// The cases stand around the limits of the division. One byte short of a colourway, 103 div 104,
// gives 0; three colourways and 51 spare bytes, 207 div 52, give 3; an exact fit, 312 div 156,
// gives 2.
TEST_F(ColorweaveImport, ColourwayCountIsTheChunkLengthPastItsHeadDividedByTheColours) {
  struct {
    std::vector<int> warp;
    int length, colourways;
  } cases[] = {
      {{0x01, 0x02, 0x01}, 30 + 2 * 52 - 1, 0},
      {{0x01, 0x01, 0x01}, 30 + 3 * 52 + 51, 3},
      {{0x01, 0x03, 0x01}, 30 + 3 * 52 * 2, 2},
  };
  for (const auto& c : cases) {
    // The number of colours is the highest colour number in the sequence, not how many different
    // ones occur: 1 3 1 counts as three colours.
    const int colours = *std::max_element(c.warp.begin(), c.warp.end());
    SCOPED_TRACE(c.length);
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm_->ImportColorweaveFile(Write(CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()), CwColourChunks(),
                                                        CwChunk("WCON", CwSequences(c.warp)), CwChunk("IFE1", CwTechnical()),
                                                        CwChunk("VARC", CwYarns(c.colourways, colours), true, c.length)}))));
    EXPECT_EQ(dm_->Doc().WarpColourCount, colours);
    EXPECT_EQ(dm_->Doc().ColourwayCount, c.colourways);
  }
}

TEST_F(ColorweaveImport, DraftingBeforeThePegPlanIsNeverFoundAndTheFileIsRefused) {
  // The peg plan's scan passes the drafting; the drafting's scan starts after the peg plan.
  ExpectRefused(CwJoin({CwChunk("RENT", CwDrafting()), CwChunk("CART", CwPegPlan()), CwColourChunks(),
                        CwChunk("WCON", CwSequences())}),
                "drafting first");
}

TEST_F(ColorweaveImport, CountsBeyondTheDocumentAreRefused) {
  TCwBytes picks = CwPegPlan();
  // Low byte first, so 51 C3 reads as 0xC351.
  picks[25] = 0x51, picks[26] = 0xC3;  // 50001 picks
  TCwBytes selvedge = CwDrafting();
  selvedge[32] = 0xEA, selvedge[33] = 0x03;  // 1002 left selvedge ends
  TCwBytes noShafts = CwPegPlan(0);
  // Builds the shortest file the import accepts, with the colour chunks fixed, so each case below
  // differs from a valid file in one chunk only.
  auto file = [](const TCwBytes& cart, const TCwBytes& rent, const TCwBytes& wcon) {
    return CwJoin({CwChunk("CART", cart), CwChunk("RENT", rent), CwColourChunks(), CwChunk("WCON", wcon)});
  };
  ExpectRefused(file(picks, CwDrafting(), CwSequences()), "50001 picks");
  ExpectRefused(file(noShafts, CwDrafting(), CwSequences()), "no shafts");
  ExpectRefused(file(CwPegPlan(), selvedge, CwSequences()), "1002 selvedge ends");
  // Colour numbers start at 1 and are stored less one, so a 0 would wrap round to 255 in a byte.
  ExpectRefused(file(CwPegPlan(), CwDrafting(), CwSequences({0x01, 0x00, 0x01})), "colour 0 would be slot 255");
  ExpectRefused(file(CwPegPlan(), CwDrafting(), CwSequences({0x01, 0x21, 0x01})), "colour 33");
  ExpectRefused(CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()), CwColourChunks()}), "no sequences");
  // A chunk that is not there ends its scan at the end: the sequences after it are not found.
  ExpectRefused(CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()), CwChunk("WCON", CwSequences())}),
                "no colours before the sequences");
  // This file is accepted on its own, so the refusals below come from the chunks added to it.
  const TCwBytes base = file(CwPegPlan(), CwDrafting(), CwSequences());
  ExpectRefused(CwJoin({base, CwChunk("IFE1", CwTechnical()), CwChunk("VARC", CwYarns(0, 2), true, 29)}), "chunk shorter than its head");
  // 101 colourways of one colour: 30 + 101 x 52.
  ExpectRefused(CwJoin({file(CwPegPlan(), CwDrafting(), CwSequences({0x01})), CwChunk("IFE1", CwTechnical()),
                        CwChunk("VARC", CwYarns(101, 1), true, 30 + 101 * 52)}),
                "101 colourways");
}

TEST_F(ColorweaveImport, EveryCutOfTheFileIsRefusedAndTheOpenFabricStaysByteForByte) {
  // Holds only the chunks a file must have. With an optional chunk at the end, a cut just before
  // it would leave a valid file and the loop would fail there.
  const TCwBytes whole = CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()), CwColourChunks(),
                                 CwChunk("WCON", CwSequences())});
  {
    TScopedScriptedUI ui;
    // The whole file has to be accepted first, otherwise the refusals below would prove nothing
    // about the cuts.
    ASSERT_TRUE(dm_->ImportColorweaveFile(Write(whole))) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  }
  // The successful import changed the fabric and cleared its path, so a fresh module is needed
  // before ExpectRefused can look for the old path.
  dm_ = MakeDM();
  dm_->Doc().FabricFilePath = "/fabrics/open.zqf";
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    ExpectRefused(TCwBytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), "cut at " + std::to_string(cut));
}

TEST_F(ColorweaveImport, TheMillVariantTakesTheRawWidthFromTheArticleChunk) {
  dm_->Settings.BrevelleVariant = true;
  struct {
    std::vector<int> single;
    // 00 00 16 43 is the float 150.0, which becomes the raw width, while the finished width stays
    // at (100 - 5) x 2.0 = 190.
    double raw, finished;
  } cases[] = {{{0x00, 0x00, 0x16, 0x43}, 150.0, 190.0}, {{0, 0, 0, 0}, 0.0, 160.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    // The Single stands 443 bytes after the end of "DATA": content byte 425.
    TCwBytes article(2489, 0);
    // DATA ends at byte 14 of the chunk and 14 + 443 is 457; the wide head takes 32 bytes, which
    // leaves content byte 425.
    for (std::size_t i = 0; i < 4; ++i) article[425 + i] = std::uint8_t(c.single[i]);
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm_->ImportColorweaveFile(Write(CwJoin({CwChunk("CART", CwPegPlan()), CwChunk("RENT", CwDrafting()),
                                                        CwColourChunks(), CwChunk("WCON", CwSequences()),
                                                        CwChunk("IFE1", CwTechnical()), CwChunk("VARC", CwYarns(2, 2), true, 288),
                                                        CwChunk("VART", CwYarns(2, 2), true, 288), CwChunk("NOMV", CwNames(), true),
                                                        CwChunk("CTIS", article, true)}))));
    EXPECT_NEAR(double(dm_->Doc().RawWidth), c.raw, 1e-6);
    EXPECT_NEAR(double(dm_->Doc().FinishedWidth), c.finished, 1e-6);
    EXPECT_EQ(dm_->Doc().Shrinkage, 4);  // the second weaving-in
  }
}

TEST(ColorweaveFile, NulBytesBecomeBlanks) {
  std::string out;
  // The length is passed explicitly because a string made from the literal alone would stop at the
  // first NUL. The trailing NUL also becomes a blank, so the length stays 4.
  ReplaceNulsWithBlanks(std::string("A\0B\0", 4), out);
  EXPECT_EQ(out, "A B ");
}

}  // namespace
