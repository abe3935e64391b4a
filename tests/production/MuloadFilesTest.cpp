/*
 * Small fabrics are written in two binary card formats and compared with bytes laid out by hand.
 * Each test builds its fabric from rows of 0 and 1, calls WriteMuloadUpt or WriteBonasEp with a
 * shaft count, and checks the header, the hook bits of the picks or the padding at the end.
 */
#include "production/MuloadFiles.h"

#include "ProductionFixture.h"

namespace {

TEST(MuloadFiles, UptHeaderAndHookBytes) {
  TFabricRecipe recipe;
  // The first shaft is the lowest bit, so "01000000" becomes 02, and each pick fills 4 bytes.
  recipe.Rows = {"10000001", "01000000", "00000000", "11111111"};
  auto d = MakeFabric(recipe);
  const auto b = WriteMuloadUpt(*d, 8);
  EXPECT_EQ(b, Hex("00 00 00 24  20 14  01 00  00 00 00 00  00 00 00 20  00 00 00 04  00 04  01 33"
                   "00 00 00 00 00 00 00 00  01 00"
                   "81 00 00 00  02 00 00 00  00 00 00 00  ff 00 00 00"));
}

TEST(MuloadFiles, UptWrapsToolbarShaftsOverTheFabricShafts) {
  TFabricRecipe recipe;
  recipe.Rows = {"1001"};
  auto d = MakeFabric(recipe);
  // Four shafts repeat over twelve: 1001 is 9, three times gives 999, stored low byte first as 99
  // 09.
  EXPECT_EQ(Slice(WriteMuloadUpt(*d, 12), 34, 4), Hex("99 09 00 00"));
}

TEST(MuloadFiles, EpHeaderHooksPaddingAndTrailer) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(100, "00000000");
  recipe.Rows[0] = "11000000";
  auto d = MakeFabric(recipe);
  const auto b = WriteBonasEp(*d, "/x/CARD.ep", 8);
  ASSERT_EQ(b.size(), 5120u);
  EXPECT_EQ(Slice(b, 0, 34), Hex("01 00  00  64 00  00  04 43 41 52 44 00 00 00  00  04  00 00  00  00 00 00 00 00"
                                 "00 00 00 00 00 00  00  04  20 00"));
  EXPECT_EQ(Slice(b, 34, 8), Hex("00 00 00 00 03 00 00 00"));
  // The picks end at 34 + 100 * 8 = 834. FF fills up to 2 + 4096 = 4098, and 1022 zeros bring the
  // file to 5120.
  EXPECT_EQ(b[833], 0);
  EXPECT_EQ(b[834], 0xFF);
  EXPECT_EQ(b[4097], 0xFF);
  EXPECT_EQ(b[4098], 0);
  EXPECT_EQ(std::count(b.begin() + 4098, b.end(), 0), 1022);
}

// The length byte stops at 8 although only seven characters follow it.
TEST(MuloadFiles, EpNameFieldLengthAndFirstSevenCharacters) {
  struct {
    const char* file;
    const char* field;
  } cases[] = {{"AB.ep", "02 41 42 00 00 00 00 00"}, {"/f/ABCDEFGHIJ.ep", "08 41 42 43 44 45 46 47"}, {"ABCDEFGH.EP", "08 41 42 43 44 45 46 47"}};
  auto d = MakeFabric(TFabricRecipe{});
  for (const auto& c : cases) EXPECT_EQ(Slice(WriteBonasEp(*d, c.file, 4), 6, 8), Hex(c.field)) << c.file;
}

TEST(MuloadFiles, EpEndingOnABlockGetsAWholeBlockOfPadding) {
  // 34 + 8 P - 2 = 4096 for P = 508.
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(508, "0000");
  auto d = MakeFabric(recipe);
  const auto b = WriteBonasEp(*d, "x.ep", 4);
  // The picks already end at 4098, yet another 4096 bytes are added, so the block count is 2.
  EXPECT_EQ(b.size(), 2u + 2 * 4096 + 1022);
  EXPECT_EQ(Slice(b, 0, 2), Hex("02 00"));
}

}  // namespace
