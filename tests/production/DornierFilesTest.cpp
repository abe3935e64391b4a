/*
 * Checks three kinds of weave file against bytes and text written out by hand. Each test that
 * writes a file describes a small cloth in a TFabricRecipe and has MakeFabric turn it into the
 * document the writer takes. The Dotech writer works on disk, so its tests need a folder of their
 * own and a scripted UI that catches its messages. The DoStyle and DoWeave writers return their
 * content and take a flag for a weft without a code.
 */
#include "production/DornierFiles.h"

#include "ProductionFixture.h"
#include "platform/UserInterface.h"

namespace {

TEST(DornierFiles, DotechLinesMusdatAndJobList) {
  TScopedScriptedUI ui;
  const std::string root = TestFolder("dotech");
  ASSERT_TRUE(ForceDirectories(root + "Mus/Musdat") && ForceDirectories(root + "TMP"));
  ASSERT_TRUE(WriteFileAtomic(root + "TMP/MAKEPAT.TMP", std::string("OLD 4 4 1\r\n")));
  TFabricRecipe recipe;
  recipe.Rows = {"1010", "1010"};
  recipe.Regulator = {1};
  recipe.WeftColours = 3;
  auto d = MakeFabric(recipe);
  ASSERT_TRUE(WriteDotechFiles(root + "PAT1", root, *d, false, true));
  EXPECT_EQ(FileText(root + "PAT1"), "05 00 00 00 00 00 00 00\r\n05 00 00 80 00 00 00 00\r\n");
  // The 2 and the 3 of the first line are the picks and WeftColours. The last line ends without CR
  // LF, unlike the lines of PAT1.
  EXPECT_EQ(FileText(root + "Mus/Musdat/PAT1"),
            "2 4 3 0 0 0\r\n0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0");
  // The list keeps its old line and gains the new one behind it.
  EXPECT_EQ(FileText(root + "TMP/MAKEPAT.TMP"), "OLD 4 4 1\r\nPAT1 2 4 3\r\n");
  // Weft colour 0 has no agreed code: written 0, and said so.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], WeftNotCodedWarning);
}

TEST(DornierFiles, DotechRefusesEmptyNamesNamesWithBlanksAndMissingFolders) {
  TScopedScriptedUI ui;
  const std::string root = TestFolder("dotech-bad");
  auto d = MakeFabric(TFabricRecipe{});
  struct {
    std::string file, folder, message;
  } cases[] = {
      {"", root, "Nom de fichier non valide!"},
      {root + "MY PAT", root, "must not hold blanks"},
      {root + "PAT", root + "nowhere", "does not exist"},
  };
  for (const auto& c : cases) {
    // Exactly one message is expected per case, so those of the case before must go first.
    ui.Messages.clear();
    EXPECT_FALSE(WriteDotechFiles(c.file, c.folder, *d, true, false)) << c.file;
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find(c.message), std::string::npos) << ui.Messages[0];
    if (!c.file.empty()) {
      // In the last case the file's own folder exists, so its absence shows that the other folder
      // is checked before anything is written.
      EXPECT_FALSE(FileExists(c.file));
    }
  }
}

// The field is one bit, 1 << (weft - 16), for the zero-based wefts 16 to 23: 19 gives 1 << 3 =
// 0x08. Wefts 15 and 24 lie just outside and give 0 with the flag set.
TEST(DornierFiles, WeftFieldCodesOnlyColoursSeventeenToTwentyFour) {
  struct {
    std::uint8_t weft, field;
    bool uncoded;
  } cases[] = {{16, 0x01, false}, {19, 0x08, false}, {23, 0x80, false}, {0, 0, true}, {15, 0, true}, {24, 0, true}, {255, 0, true}};
  for (const auto& c : cases) {
    bool uncoded = false;
    EXPECT_EQ(DornierWeftField(c.weft, uncoded), c.field) << int(c.weft);
    EXPECT_EQ(uncoded, c.uncoded) << int(c.weft);
  }
}

TEST(DornierFiles, DoStyleHeaderAndBlocksOfSixPicks) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(13, "0000");
  recipe.Rows[12] = "1100";
  recipe.Weft = {18};
  recipe.Regulator = {0, 1};
  recipe.WeftColours = 19;
  auto d = MakeFabric(recipe);
  bool uncoded = false;
  const auto b = WriteDoStyle(*d, "/x/DESIGN.DST", uncoded);
  EXPECT_FALSE(uncoded);
  // The head takes 37 bytes, each block 4 bytes and 8 more per pick: 13 picks make blocks of 6, 6
  // and 1, so 52 + 52 + 12.
  ASSERT_EQ(b.size(), 37u + 2 * 52 + 12);
  EXPECT_EQ(Slice(b, 0, 26), Hex("42 23 00 00  44 45 53 49 47 4e 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  // Numbers are stored low byte first: 0d is 13 picks, 68 is 13 x 8 = 104 bytes of picks, 13 is 19
  // weft colours.
  EXPECT_EQ(Slice(b, 26, 11), Hex("0d 00  68 00 00 00  04  13 01 01 01"));
  EXPECT_EQ(Slice(b, 37, 12), Hex("43 32 00 00  00 00 00 00 04 00 00 00"));  // pick 0: weft 18 = 4
  EXPECT_EQ(Slice(b, 49, 8), Hex("00 00 00 80 04 00 00 00"));               // pick 1: regulator
  // 32 is 50, the bytes that follow in the block: 2 for its first pick number and 6 x 8 for the
  // picks. The last block has 2 + 8 = 0a.
  EXPECT_EQ(Slice(b, 89, 4), Hex("43 32 06 00"));
  EXPECT_EQ(Slice(b, 141, 12), Hex("43 0a 0c 00  03 00 00 00 04 00 00 00"));
}

TEST(DornierFiles, DoStyleNameFieldHoldsTwentyOneCharacters) {
  auto d = MakeFabric(TFabricRecipe{});
  bool uncoded = false;
  const auto b = WriteDoStyle(*d, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.DST", uncoded);
  // The field has 22 bytes, of which the last stays 0.
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 25), "ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(b[25], 0);
}

TEST(DornierFiles, DoWeaveHeadLineAndPickLines) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(16, "11000000");
  recipe.Weft = {9, 1};
  recipe.Regulator = {1, 0};
  recipe.Density = {1, 0};
  recipe.WeftColours = 4;
  auto d = MakeFabric(recipe);
  bool uncoded = false;
  const std::string text = WriteDoWeave(*d, false, 8, true, uncoded);
  EXPECT_EQ(text.substr(0, 15), "0010 02.30.00\r\n");
  EXPECT_EQ(text.substr(15, 66), "00440000001a10000000100000000f000408ff0000001005ff02000000000000\r\n");
  // Pick 0: shafts 1 and 2, weft 9, density 1, regulator; pick 1: weft 1.
  EXPECT_EQ(text.substr(81, 31), "0043" "0000" "008" "03000080" "00" "0002" "01" "00" "\r\n");
  // Weft 1 sets bit 1 of the two-digit field. Weft 9 sets bit 9 - 8 = 1 of the four-digit field
  // behind it, hence the 0002 of pick 0.
  EXPECT_EQ(text.substr(112, 31), "0043" "0001" "008" "03000000" "02" "0000" "00" "00" "\r\n");
  EXPECT_EQ(text.size(), 81u + 16 * 31);
}

}  // namespace
