/*
 * Checks three Sulzer outputs byte by byte: the G6300 file, the memory card, and the Pas2000 pair
 * of a text description and a binary pattern. Recipes become fabrics, the writers turn them into
 * bytes or files, and the expected bytes are spelled out by hand. The formats place weft, no-weft
 * and regulator signals differently, so the weft colours that must be refused differ as well.
 * Pas2000 patterns are also read back, and a refused import must give one message and leave the
 * document unchanged. Messages are collected by a scripted user interface that has to exist before
 * the call under test.
 */
#include "production/SulzerFiles.h"

#include "ProductionFixture.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

TEST(SulzerFiles, G6300BlocksOfThirtyTwoPicks) {
  // A pick takes six bytes, so a full block is 4 + 32 x 6 = 196 bytes. The head's second byte is
  // the row bytes plus 2: 0xc2 = 192 + 2, and 0x26 = 36 + 2 for the six picks left over from 70.
  // After it comes the number of the block's first pick, low byte first: 1, 33, 65.
  struct {
    int picks;
    std::vector<std::pair<std::size_t, std::string>> blocks;  // offset, head bytes
    std::size_t size;
  } cases[] = {
      {64, {{23, "58 c2 01 00"}, {23 + 196, "58 c2 21 00"}}, 23 + 2 * 196},
      {70, {{23, "58 c2 01 00"}, {23 + 196, "58 c2 21 00"}, {23 + 392, "58 26 41 00"}}, 23 + 2 * 196 + 4 + 36},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Rows = std::vector<std::string>(std::size_t(c.picks), "1000");
    auto d = MakeFabric(recipe);
    const auto b = WriteG6300(*d, "/x/PATTERN.arm", 4, true, false);
    EXPECT_EQ(b.size(), c.size) << c.picks;
    std::vector<std::uint8_t> head = Hex("58 14 00 00") ;
    // The pick count has its low byte first; both cases fit in that byte, so the next one is 0.
    head.push_back(std::uint8_t(c.picks));
    head.push_back(0);
    EXPECT_EQ(Slice(b, 0, 6), head);
    EXPECT_EQ(Slice(b, 6, 17), Hex("50 41 54 54 45 52 4e 00 00 00 00 00 00 00 00 00 00"));  // "PATTERN"
    for (const auto& [offset, bytes] : c.blocks) EXPECT_EQ(Slice(b, offset, 4), Hex(bytes)) << c.picks << " @" << offset;
  }
}

TEST(SulzerFiles, G6300RowBitsOfWeftNoWeftAndRegulator) {
  // Bits are counted from the top bit of the first byte. Weft w is bit 24 + w, so weft 3 is bit
  // 27, the 0x10 of the fourth byte, and weft 23 is bit 47, the last of the row.
  struct {
    std::uint8_t weft, regulator;
    const char* row;
  } cases[] = {
      {0, 0, "c0 00 00 80 00 00"},    // shafts 1 and 2, weft 0 = bit 24
      {255, 0, "c0 00 00 00 00 20"},  // no weft = bit 42
      {3, 1, "c0 00 00 10 20 00"},    // regulator = bit 34
      {23, 0, "c0 00 00 00 00 01"},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Rows = {"1100"};
    recipe.Weft = {c.weft};
    recipe.Regulator = {c.regulator};
    auto d = MakeFabric(recipe);
    const auto b = WriteG6300(*d, "a.arm", 4, true, false);
    // The row of pick 1 starts after the 23-byte file head and the 4-byte block head.
    EXPECT_EQ(Slice(b, 27, 6), Hex(c.row)) << int(c.weft);
  }
}

TEST(SulzerFiles, G6300RefusesMoreThanTwentyShaftsAndWritesNothing) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("arm");
  auto d = MakeFabric(TFabricRecipe{});
  // 21 is the smallest count above the limit.
  EXPECT_FALSE(WriteG6300File(folder + "a.arm", *d, 21, true, false));
  EXPECT_FALSE(FileExists(folder + "a.arm"));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Vous ne pouvez utiliser plus de 20 cadres!");
}

// A weft colour whose bit is the regulator's or the no-weft signal's, or
// which has no bit at all, would weave another fabric: nothing is written.
TEST(SulzerFiles, WritersRefuseWeftColoursWithoutABitOfTheirOwn) {
  enum TWriter { G6300, MemoryCard, Pas2000 };
  // In G6300, weft 10 would land on bit 34, the regulator, and weft 18 on bit 42, the no-weft
  // signal; weft 24 lies past the 48-bit row. On the memory card weft 8 meets the regulator bit
  // and 16 is past the last weft bit. Pas2000 takes colours 0 to 7. 255 means no weft and is
  // accepted by all three.
  struct {
    TWriter writer;
    std::uint8_t weft;
    bool written;
  } cases[] = {
      {G6300, 9, true},       {G6300, 10, false},     {G6300, 17, true},      {G6300, 18, false},
      {G6300, 23, true},      {G6300, 24, false},     {G6300, 255, true},     {MemoryCard, 7, true},
      {MemoryCard, 8, false}, {MemoryCard, 15, true}, {MemoryCard, 16, false}, {MemoryCard, 255, true},
      {Pas2000, 7, true},     {Pas2000, 8, false},    {Pas2000, 15, false},   {Pas2000, 255, true},
  };
  for (const auto& c : cases) {
    TScopedScriptedUI ui;
    // Cases reuse the same file names, so the folder must come back empty each time: G6300 with
    // weft 10 is refused right after weft 9 has written a.arm.
    const std::string folder = TestFolder("sulzer-weft");
    TFabricRecipe recipe;
    recipe.Weft = {0, c.weft};
    auto d = MakeFabric(recipe);
    bool ok = false;
    std::vector<std::string> files;
    switch (c.writer) {
      case G6300:
        files = {folder + "a.arm"};
        ok = WriteG6300File(files[0], *d, 4, true, false);
        break;
      case MemoryCard:
        files = {folder + "a.DS"};
        ok = WriteSulzerDSFile(files[0], *d, false, "Card", "G6200", 4, false, true);
        break;
      case Pas2000:
        // The writer derives both names from the given path and the lower-case machine type. A
        // refusal must leave neither half of the pair behind.
        files = {folder + "a_g6200.ds", folder + "a_g6200.pat"};
        ok = WriteSulzerDSFile(folder + "a.ds", *d, false, "Card", "G6200", 4, true, true);
        break;
    }
    EXPECT_EQ(ok, c.written) << c.writer << " weft " << int(c.weft);
    for (const auto& f : files) EXPECT_EQ(FileExists(f), c.written) << f << " weft " << int(c.weft);
    if (!c.written) {
      ASSERT_EQ(ui.Messages.size(), 1u);
      // The message counts colours from 1, so weft 10 has to appear as 11.
      EXPECT_NE(ui.Messages[0].find(std::to_string(int(c.weft) + 1)), std::string::npos) << ui.Messages[0];
    }
  }
}

TEST(SulzerFiles, MemoryCardHeaderAndBlocks) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(10, "1000");
  // Only pick 1 raises shaft 4 too, so its row, 09, can be told from the 01 of the other picks.
  recipe.Rows[0] = "1001";
  recipe.Weft = {9};
  recipe.Regulator = {1};
  recipe.Density = {1};
  recipe.Densities = {20, 12.5};
  auto d = MakeFabric(recipe);
  std::tm when{};
  // The card stores these fields in this order, with the month counted from 1 and only the low
  // byte of the year: 1900 + 126 = 2026 = 0x7EA gives ea.
  when.tm_sec = 5, when.tm_min = 4, when.tm_hour = 3, when.tm_mday = 2, when.tm_mon = 0, when.tm_year = 126;
  const auto b = WriteSulzerMemoryCard(*d, "/f/CARD12345.DS", false, "Card", "P7100Q", 4, true, when);
  // Four blocks follow the 244-byte head, each with 12 bytes of its own head and 4, 2, 1 or 2
  // bytes for each of the ten picks: 244 + 52 + 32 + 22 + 32 = 382. The offsets checked below come
  // from this sum.
  ASSERT_EQ(b.size(), 382u);
  EXPECT_EQ(Slice(b, 0, 8), Hex("00 f4 43 41 52 44 31 32"));  // "CARD12"
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 27), "870 201 010  P7100Q");
  EXPECT_EQ(Slice(b, 27, 13), Hex("ff ff 05 04 03 02 01 ea  5a 00 00 00  00"));  // offset 35: 90
  EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 44), "Card");
  EXPECT_EQ(b[79], ' ');
  // Directory entries are 11 bytes long. The fourth starts at 200 + 3 x 11 = 233 and ends where
  // the first block begins.
  EXPECT_EQ(Slice(b, 200, 11), Hex("59 09 43 41 52 44 31 32 35 39 00"));
  EXPECT_EQ(Slice(b, 233, 11), Hex("5d 09 43 41 52 44 31 32 35 44 00"));
  // Block heads: name, id, big-endian length; pick 1 of each block.
  EXPECT_EQ(Slice(b, 244, 16), Hex("43 41 52 44 31 32 35 39 00 00 00 28  09 00 00 00"));
  EXPECT_EQ(Slice(b, 296, 14), Hex("43 41 52 44 31 32 35 41 00 00 00 14  00 00"));  // weft 9 is not in byte 4
  EXPECT_EQ(Slice(b, 328, 13), Hex("43 41 52 44 31 32 35 42 00 00 00 0a  03"));  // regulator bit 0, weft 9 bit 1
  EXPECT_EQ(Slice(b, 350, 14), Hex("43 41 52 44 31 32 35 44 00 00 00 14  7d 00"));  // 12.5 x 10
}

TEST(SulzerFiles, Pas2000PairNamesAndLines) {
  TFabricRecipe recipe;
  recipe.Weft = {0, 3};
  auto d = MakeFabric(recipe);
  const auto pair = BuildPas2000Pair(*d, "/f/A.ds", true, "P7100Q", 4, false, "17/12/2026");
  EXPECT_EQ(pair.DescriptionPath, "/f/A_p7100q.ds");
  EXPECT_EQ(pair.PatternPath, "/f/A_p7100q.pat");
  EXPECT_EQ(pair.Description,
            "[SRINFO]\r\nVersion=01.00_\r\nName=A\r\nCreator=PAS\r\nCreated=17/12/2026\r\nDS_Type=WDS\r\nWM_Type=P7100Q\r\n"
            "Origin=PAS\r\nRepeatLength=2\r\n\r\n[PATTERN]\r\nPAT=A_p7100q.pat\r\n\r\n");
  std::vector<std::uint8_t> name40(40, 0);
  name40[0] = 'A';
  auto expected = std::vector<std::uint8_t>{'S', 'R', 'P', 'A', 'T', '_', '0', '1', '.', '0', '0', '_', 'D', 'O', 'B', 'B', 'Y', ' ', ' ', ' '};
  auto add = [&](const std::vector<std::uint8_t>& v) { expected.insert(expected.end(), v.begin(), v.end()); };
  add(name40);
  // Each section gives the pick count in four bytes, the bytes per pick in two, then the rows, low
  // byte first. Here the rows are shaft 1 and shaft 2.
  add(Hex("02 00 00 00 04 00  01 00 00 00  02 00 00 00"));
  add({'C', 'O', 'L', 'O', 'U', 'R', ' ', ' '});
  add(name40);
  // Colours are single bits: weft 0 is 01 and weft 3 is 08.
  add(Hex("02 00 00 00 02 00  01 00 08 00"));
  add({'P', 'I', 'C', 'K', 'D', 'E', 'N', 'S'});
  add(name40);
  // Densities are stored as values in tenths, not as palette indexes: 20 x 10 = 200 = 0xc8. One
  // zero byte closes the file.
  add(Hex("02 00 00 00 02 00  c8 00 c8 00  00"));
  EXPECT_EQ(pair.Pattern, expected);
}

TEST(SulzerFiles, Pas2000ImportTakesPlanWeftAndDensities) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("pat");
  TFabricRecipe recipe;
  recipe.Rows = {"1000", "0100", "0011"};
  // Plan, weft and density repeat after 3, 4 and 4 picks. The file has a single length, so the
  // import yields their common repeat of 12.
  recipe.Weft = {0, 3, 7, 3};
  recipe.Density = {0, 1, 1, 0};
  recipe.Densities = {20, 12.5};
  auto source = MakeFabric(recipe);
  ASSERT_TRUE(WriteSulzerDSFile(folder + "P.ds", *source, false, "", "G6200", 4, true, false));
  EXPECT_TRUE(FileExists(folder + "P_g6200.ds"));
  TDM dm{MakeFabric(TFabricRecipe{})};
  ASSERT_TRUE(ImportPas2000File(folder + "P_g6200.pat", dm));
  const auto& d = dm.Doc();
  // Each plan row is four bytes wide, so 32 shafts come back and those past the fourth are
  // lowered.
  EXPECT_EQ(d.ShaftCount, 32);
  EXPECT_EQ(d.PegPlanPicks, 12);
  EXPECT_EQ(d.WeftRepeat, 12);
  EXPECT_EQ(d.DensityRepeat, 12);
  for (int i = 0; i < 12; ++i) {
    for (int s = 0; s < 32; ++s) EXPECT_EQ(d.PegPlan[i][s], s < 4 && recipe.Rows[i % 3][s] == '1' ? 0 : 1);
    EXPECT_EQ(d.WeftSequence[i], recipe.Weft[i % 4]);
    EXPECT_EQ(d.DensitySequence[i], recipe.Density[i % 4]);
  }
  // The palette has to be rebuilt from the values stored per pick.
  EXPECT_EQ(d.WeftDensities[0], 20);
  EXPECT_EQ(d.WeftDensities[1], 12.5L);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(SulzerFiles, Pas2000ImportRefusesDamagedFilesWholeAndKeepsTheFabric) {
  TScopedScriptedUI ui;
  const std::string seeds = std::string(WEAVE_TEST_DATA_DIR) + "/fuzz/production/";
  // Matching part of the message makes sure that each file is refused for its own reason and not
  // by some earlier check.
  struct {
    const char* file;
    const char* message;  // part of it
  } cases[] = {
      {"no-bit.pat", "exactly one colour"},
      {"seventeen.pat", "Nombre de différentes densités superieur à 16!"},
      {"cut.pat", "cut short"},
      {"two-picks.db1", "tag"},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Weft = {1, 2};
    TDM dm{MakeFabric(recipe)};
    const auto before = dm.Doc();
    ui.Messages.clear();
    EXPECT_FALSE(ImportPas2000File(seeds + c.file, dm)) << c.file;
    ASSERT_EQ(ui.Messages.size(), 1u) << c.file;
    EXPECT_NE(ui.Messages[0].find(c.message), std::string::npos) << ui.Messages[0];
    EXPECT_FALSE(dm.Modified());
    EXPECT_EQ(dm.Doc().PegPlan, before.PegPlan) << c.file;
    EXPECT_EQ(dm.Doc().ShaftCount, before.ShaftCount) << c.file;
    EXPECT_EQ(dm.Doc().PegPlanPicks, before.PegPlanPicks) << c.file;
    EXPECT_EQ(dm.Doc().DensityRepeat, before.DensityRepeat) << c.file;
    EXPECT_EQ(dm.Doc().WeftRepeat, before.WeftRepeat) << c.file;
    EXPECT_TRUE(std::equal(before.WeftSequence.begin(), before.WeftSequence.end(), dm.Doc().WeftSequence.begin())) << c.file;
    // The whole sequences are compared, so a change past the repeat would show up too.
    EXPECT_TRUE(std::equal(before.DensitySequence.begin(), before.DensitySequence.end(), dm.Doc().DensitySequence.begin()));
    EXPECT_EQ(dm.Doc().WeftDensities, before.WeftDensities) << c.file;
  }
  // The undamaged seed is taken.
  TDM dm{MakeFabric(TFabricRecipe{})};
  EXPECT_TRUE(ImportPas2000File(seeds + "pattern.pat", dm));
  EXPECT_EQ(dm.Doc().WeftSequence[1], 2);
  EXPECT_EQ(dm.Doc().WeftDensities[1], 12.5L);
}

}  // namespace
