/*
 * Checks the bytes of the Vamatex PID and PIW outputs and of the Picanol PCS file. Each test
 * builds a fabric from a recipe, runs one writer in memory and compares the result with bytes laid
 * out by hand. The Vamatex files have a 6-byte head and 16 bytes per pick; the PCS file has a long
 * head followed by weft, density and shaft sections and a density table.
 */
#include "production/VamatexPicanolFiles.h"

#include "ProductionFixture.h"

namespace {

TEST(VamatexPicanolFiles, PidRecordsOfWeftRegulatorShaftsAndDensity) {
  // Weft 0 to 7 are bits of byte 1 and weft 8 to 11 bits of byte 2; higher colours share the last
  // one, so 14 gives 08 like 11 would. A regulator of 1 or 2 sets 08 in byte 3, shaft 28 is bit 3
  // of byte 7, and byte 9 is the density index plus 1.
  struct {
    std::uint8_t weft, regulator, density;
    const char* record;
  } cases[] = {
      {3, 0, 0, "00 08 00 00  01 00 00 08  04 01 00 00 00 00 00 00"},
      {9, 2, 1, "00 00 02 08  01 00 00 08  04 02 00 00 00 00 00 00"},
      {14, 0, 15, "00 00 08 00  01 00 00 08  04 10 00 00 00 00 00 00"},
      {255, 1, 0, "00 00 00 08  01 00 00 08  04 01 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Rows = {"1000000000000000000000000001"};
    recipe.Weft = {c.weft};
    recipe.Regulator = {c.regulator};
    recipe.Density = {c.density};
    auto d = MakeFabric(recipe);
    const auto b = WriteVamatexPid(*d, false, 28, true);
    ASSERT_EQ(b.size(), 22u);
    EXPECT_EQ(Slice(b, 0, 6), Hex("01 00 00 1c 0c 05"));
    EXPECT_EQ(Slice(b, 6, 16), Hex(c.record)) << int(c.weft);
  }
}

TEST(VamatexPicanolFiles, PidWritesNoShaftPastTheFabricShafts) {
  // Unlike the Staubli card, the plan is not wrapped: eight shafts give 09, not 99. With three,
  // shaft 4 is cut off.
  struct {
    int toolbarShafts;
    const char* shafts;
  } cases[] = {{8, "09 00 00 00"}, {28, "09 00 00 00"}, {4, "09 00 00 00"}, {3, "01 00 00 00"}};
  TFabricRecipe recipe;
  recipe.Rows = {"1001"};
  auto d = MakeFabric(recipe);
  // The peg plan has four columns: the shafts past them are never raised.
  for (const auto& c : cases)
    EXPECT_EQ(Slice(WriteVamatexPid(*d, false, c.toolbarShafts, true), 10, 4), Hex(c.shafts)) << c.toolbarShafts;
}

TEST(VamatexPicanolFiles, PiwWeftCodesAndDensity) {
  struct {
    // The code is the colour plus 1, held at 12 for higher colours; 0 stands for no weft.
    std::uint8_t weft, code;
  } cases[] = {{0, 1}, {10, 11}, {11, 12}, {20, 12}, {255, 0}};
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Weft = {c.weft};
    auto d = MakeFabric(recipe);
    const auto b = WriteVamatexPiw(*d, true, false);
    ASSERT_EQ(b.size(), 22u);
    std::vector<std::uint8_t> record = Hex("01 00 00 00 00 00 00 00  04 01 00 00 00 00 00 00");
    record[1] = c.code;
    EXPECT_EQ(Slice(b, 6, 16), record) << int(c.weft);
  }
}

std::vector<std::uint8_t> PcsHead(const std::string& name) {
  const std::string text = "-- PCS DESIGN Vs. SW00010003DSG -- Picanol N.V. Copyright 1994-1998 --";
  std::vector<std::uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);
  for (int k = 1; k < 100; ++k) b.insert(b.end(), {1, 0});
  return b;
}

TEST(VamatexPicanolFiles, PcsSectionsListPicksFromTheLast) {
  TFabricRecipe recipe;
  recipe.Rows = {"1000", "0110"};
  recipe.Weft = {0, 9};
  recipe.Density = {1};
  recipe.Densities = {20, 12.5};
  recipe.WeftColours = 10;
  auto d = MakeFabric(recipe);
  const auto b = WritePicanolPcs(*d, "/x/DESIGN.ptn");
  auto expected = PcsHead("DESIGN");
  auto add = [&](const std::string& hex) {
    auto v = Hex(hex);
    expected.insert(expected.end(), v.begin(), v.end());
  };
  // Picks run from last to first and a cleared bit marks the colour, counted from the top bit: ff
  // bf clears bit 9, 7f ff bit 0.
  add("0a 00 00 00 02 00  01 00 01 00  00 00 00 00 00 00 00 00  ff bf  7f ff");  // colour 9 first, then 0
  add("02 00 00 00 01 00  01 00  00 00 00 00  bf ff");                          // density index 1
  // The density repeat is one pick, so this section is shorter than its neighbours.
  add("04 00 00 00 02 00  01 00 01 00  00 00 00 00 00 00 00 00  90 00  70 00");  // lowered shafts
  add("00 00 00 00 10 00");
  // The two densities as little-endian floats, 20 and 12.5, followed by 14 empty places of the
  // same size.
  add("00 00 a0 41  00 00 48 41");
  for (int k = 0; k < 14 * 4 + 64; ++k) expected.push_back(0);
  EXPECT_EQ(b, expected);
}

TEST(VamatexPicanolFiles, PcsWritesASecondShaftWordAboveSixteenShafts) {
  struct {
    int shafts;
    std::size_t wordsPerPick;
  } cases[] = {{16, 1}, {20, 2}};
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Rows = {std::string(std::size_t(c.shafts), '0')};
    auto d = MakeFabric(recipe);
    const auto b = WritePicanolPcs(*d, "x.ptn");
    // A one-pick section with one word takes 6 + 2 + 4 + 2 = 14 bytes.
    const std::size_t pegSection = PcsHead("x").size() + 2 * 14;  // weft and density sections of one pick
    EXPECT_EQ(b.size(), pegSection + 6 + 2 + 4 + 2 * c.wordsPerPick + 6 + 128) << c.shafts;
    EXPECT_EQ(Slice(b, pegSection + 12, 2), Hex("ff ff")) << c.shafts;  // every shaft lowered
  }
}

}  // namespace
