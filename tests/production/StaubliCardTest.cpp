/*
 * Checks the byte layout of Staubli DB1 cards in both directions. A fabric made from a recipe goes
 * through BuildStaubliCard, which gives one five-byte record per pick, and WriteStaubliDB1 adds a
 * tail of eight zero bytes and the pick count. Bytes 0 to 2 hold shafts 1 to 24 and byte 4 the low
 * weft selectors, while byte 3 is shared by higher shafts, higher selectors and loom signals whose
 * places depend on the loom type. The file tests also require that a refused write leaves no file
 * and a refused read leaves the document unchanged.
 */
#include "production/StaubliCard.h"

#include <filesystem>

#include "ProductionFixture.h"
#include "document/DMServices.h"
#include "imaging/ZBitmap.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

std::vector<std::uint8_t> CardBytes(const TStaubliCard& card) {
  std::vector<std::uint8_t> out;
  for (const auto& r : card) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(StaubliCard, Db1FileHoldsRecordsEightZerosAndBigEndianPickCount) {
  TFabricRecipe recipe;
  // Only pick 1 raises a shaft, so its first byte alone is 01; the 01 closing each record is weft
  // colour 0. The size is 4 x 5 + 8 + 2 = 30 bytes.
  recipe.Rows = {"10000000", "00000000", "00000000", "00000000"};
  auto d = MakeFabric(recipe);
  const auto bytes = WriteStaubliDB1(*d, false, 8, StaubliStandard, true);
  EXPECT_EQ(bytes, Hex("01 00 00 00 01  00 00 00 00 01  00 00 00 00 01  00 00 00 00 01"
                       "00 00 00 00 00 00 00 00  00 04"));
}

TEST(StaubliCard, LoomTypeBitsOfRegulatorNoWeftAndDensity) {
  // ZAX spreads the density index over three bits: 1 is bit 6 of byte 4, 2 is bit 7 of byte 4 and
  // 4 is bit 7 of byte 3. Index 5 without weft thus gives 0x80 | 0x01 and 0x40. On StaubliFast
  // index 1 is 0x20 and index 2 is 0x10, both in byte 3, next to the regulator's 0x80.
  struct {
    int loomType;
    std::uint8_t weft, regulator, density;
    std::uint8_t byte3, byte4;
  } cases[] = {
      {StaubliStandard, 0, 1, 5, 0x80, 0x01},  // density not written
      {StaubliZaxTerry, 3, 1, 0, 0x80, 0x08},
      {StaubliZax, 255, 0, 5, 0x81, 0x40},  // no weft bit, density 4 + 1
      {StaubliZax, 9, 1, 2, 0x02 | 0x02, 0x80},  // selector 9 is byte 3 bit 1, regulator bit 1
      {StaubliZax, 0, 0, 9, 0x00, 0x01},  // index above 7: nothing
      {StaubliFast, 0, 1, 1, 0xA0, 0x01},
      {StaubliFast, 0, 0, 2, 0x10, 0x01},
      {StaubliFast, 255, 0, 3, 0x30, 0x00},
      {StaubliFast, 0, 0, 4, 0x00, 0x01},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    // With no shaft raised, the bits found in bytes 3 and 4 come from selectors and loom signals
    // alone.
    recipe.Rows = {"0000"};
    recipe.Weft = {c.weft};
    recipe.Regulator = {c.regulator};
    recipe.Density = {c.density};
    auto d = MakeFabric(recipe);
    const auto card = BuildStaubliCard(*d, 1, c.loomType, 4);
    EXPECT_EQ(card[0][3], c.byte3) << "loom type " << c.loomType << " weft " << int(c.weft) << " density " << int(c.density);
    EXPECT_EQ(card[0][4], c.byte4) << "loom type " << c.loomType << " weft " << int(c.weft) << " density " << int(c.density);
  }
}

TEST(StaubliCard, MixerSequenceCyclesAndStartsAgainForEachCard) {
  TFabricRecipe recipe;
  recipe.Rows = {"0000"};
  recipe.Weft = {2};
  auto d = MakeFabric(recipe);
  d->MixerImage = std::make_shared<TZBitmap>();
  ResetMixerImage(*d->MixerImage);
  // Colour 2 is mixed from selectors 2 and 5, so the picks alternate between 1 << 2 = 0x04 and 1
  // << 5 = 0x20.
  d->MixerImage->SetByte(1, 13, 2);
  d->MixerImage->SetByte(2, 13, 5);
  const auto expected = Hex("00 00 00 00 04  00 00 00 00 20  00 00 00 00 04  00 00 00 00 20  00 00 00 00 04");
  EXPECT_EQ(CardBytes(BuildStaubliCard(*d, 5, StaubliStandard, 4)), expected);
  // Five picks stop in the middle of the two-step sequence. If the position outlived the card,
  // this second one would begin with 0x20.
  EXPECT_EQ(CardBytes(BuildStaubliCard(*d, 5, StaubliStandard, 4)), expected);
  // An empty sequence and colours without a mixer row give no selector.
  d->MixerImage->SetByte(1, 13, 16);
  EXPECT_EQ(CardBytes(BuildStaubliCard(*d, 1, StaubliStandard, 4)), Hex("00 00 00 00 00"));
  d->WeftSequence[0] = 16;
  EXPECT_EQ(CardBytes(BuildStaubliCard(*d, 1, StaubliStandard, 4)), Hex("00 00 00 00 00"));
}

TEST(StaubliCard, ShaftsAboveTwentyFourGoToByteThreeAndWrapOverTheFabricShafts) {
  TFabricRecipe recipe;
  // Shaft s reads plan column (s - 1) % 4, so eight shafts give 0x99. Shafts 25 to 28 fill the low
  // half of byte 3 with 0x09, and the last byte is weft colour 0.
  recipe.Rows = {"1001"};
  auto d = MakeFabric(recipe);
  // 28 shafts over a 4-shaft plan: shafts 1, 4, 5, 8, ..., 25 and 28 raised.
  EXPECT_EQ(CardBytes(BuildStaubliCard(*d, 1, StaubliStandard, 28)), Hex("99 99 99 09 01"));
}

TEST(StaubliCard, ReadingBackGivesPlanWeftDensityAndComplementedRegulator) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("db1");
  TFabricRecipe recipe;
  recipe.Rows = {"1000", "0100", "0010", "0001", "1100", "0110", "0011", "1001", "1010", "0101"};
  recipe.Weft = {0, 1, 255, 2, 0, 1, 255, 2, 0, 1};
  recipe.Regulator = {1, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // Indexes 0 to 7 all occur, which covers each combination of the three ZAX density bits.
  recipe.Density = {5, 0, 1, 2, 3, 4, 6, 7, 0, 0};
  auto source = MakeFabric(recipe);
  ASSERT_TRUE(WriteStaubliDB1File(folder + "card.db1", *source, false, 4, StaubliZax, true));
  TDM dm{MakeFabric(TFabricRecipe{})};
  ASSERT_TRUE(ReadStaubliDB1File(folder + "card.db1", dm, StaubliZax));
  const auto& d = dm.Doc();
  // The reader takes all 24 shafts of bytes 0 to 2, although the card was written with four.
  EXPECT_EQ(d.ShaftCount, 24);
  EXPECT_EQ(d.PegPlanPicks, 10);
  EXPECT_EQ(d.WeftRepeat, 10);
  EXPECT_EQ(d.DensityRepeat, 10);
  EXPECT_EQ(d.RegulatorRepeat, 20);
  for (int i = 0; i < 10; ++i) {
    // The plan stores 0 for a raised shaft and 1 for a lowered one, the reverse of the recipe
    // text. Shafts 5 to 24 had no bit set on the card, so they come back lowered.
    for (int s = 0; s < 24; ++s) EXPECT_EQ(d.PegPlan[i][s], s < 4 && recipe.Rows[i][s] == '1' ? 0 : 1) << i << "," << s;
    EXPECT_EQ(d.WeftSequence[i], recipe.Weft[i]) << i;
    EXPECT_EQ(d.DensitySequence[i], recipe.Density[i]) << i;
    EXPECT_EQ(d.RegulatorSequence[i], recipe.Regulator[i]) << i;
    // The second ten picks are the first ten inverted: pick 1 has regulator 1, pick 11 has 0.
    EXPECT_EQ(d.RegulatorSequence[10 + i], 1 - recipe.Regulator[i]) << i;
  }
  // The repeats are continued past their ends.
  EXPECT_EQ(d.WeftSequence[12], recipe.Weft[2]);
  // This repeat is 20 picks long, so 23 falls on 23 % 20 = 3.
  EXPECT_EQ(d.RegulatorSequence[23], recipe.Regulator[3]);
}

TEST(StaubliCard, RefusesFilesWhoseSizeDoesNotMatchThePickCountAndKeepsTheFabric) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("db1-bad");
  // Two picks need 2 x 5 + 10 = 20 bytes. The short and the long case change the front of the
  // file, so the count at its end still reads 2 and only the size disagrees. The 25001 case has
  // the size its count 0x61A9 asks for, so the size check alone would not stop it.
  const auto good = Hex("01 00 00 00 01  00 00 00 00 01  00 00 00 00 00 00 00 00  00 02");
  struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"one byte short", Slice(good, 1, good.size() - 1)},
      {"one byte more", [&] { auto b = good; b.insert(b.begin(), 0); return b; }()},
      {"no picks", Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00")},
      {"two bytes", Hex("00 01")},
      {"empty", {}},
      // The regulator repeat of a card is doubled: more than 25000 picks cannot be held.
      {"25001 picks", [] { std::vector<std::uint8_t> b(5 * 25001 + 10, 0); b[b.size() - 2] = 0x61; b[b.size() - 1] = 0xA9; return b; }()},
  };
  for (const auto& c : cases) {
    TFabricRecipe recipe;
    recipe.Weft = {1, 2, 3};
    TDM dm{MakeFabric(recipe)};
    // This must be a copy, which auto without & makes; a reference would compare the document with
    // itself.
    const auto before = dm.Doc();
    ASSERT_TRUE(WriteFileAtomic(folder + "card.db1", c.bytes));
    ui.Messages.clear();
    EXPECT_FALSE(ReadStaubliDB1File(folder + "card.db1", dm, StaubliStandard)) << c.what;
    EXPECT_EQ(ui.Messages.size(), 1u) << c.what;
    EXPECT_FALSE(dm.Modified()) << c.what;
    EXPECT_EQ(dm.Doc().PegPlan, before.PegPlan) << c.what;
    EXPECT_EQ(dm.Doc().ShaftCount, before.ShaftCount) << c.what;
    EXPECT_EQ(dm.Doc().WeftRepeat, before.WeftRepeat) << c.what;
    EXPECT_TRUE(std::equal(before.WeftSequence.begin(), before.WeftSequence.end(), dm.Doc().WeftSequence.begin())) << c.what;
  }
  // The good card itself is taken.
  ASSERT_TRUE(WriteFileAtomic(folder + "card.db1", good));
  TDM dm{MakeFabric(TFabricRecipe{})};
  EXPECT_TRUE(ReadStaubliDB1File(folder + "card.db1", dm, StaubliStandard));
  EXPECT_EQ(dm.Doc().PegPlanPicks, 2);
}

}  // namespace

namespace {

TEST(StaubliCard, RefusesACardWhereShaftsSelectorsAndLoomSignalsShareABit) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("db1-bits");
  // In byte 3, shaft 25 + n and selector 8 + n share bit n. Only shafts that are written count:
  // selector 10 is free with 26 shafts but would meet shaft 27 on a wider card.
  struct {
    int loomType, shafts;
    std::uint8_t weft;
    bool written;
  } cases[] = {
      {StaubliZax, 28, 0, false},       // shafts 25 and 26 are its no-weft and regulator bits
      {StaubliZax, 25, 0, false},
      {StaubliZax, 24, 0, true},
      {StaubliZax, 4, 8, false},        // selector 8 is the no-weft bit
      {StaubliStandard, 28, 0, true},   // shafts 25 to 28 in bits 0 to 3
      {StaubliStandard, 28, 8, false},  // selector 8 on shaft 25
      {StaubliStandard, 26, 10, true},  // selector 10 is bit 2, past shaft 26
      {StaubliStandard, 24, 15, false}, // selector 15 is the regulator bit
      {StaubliZaxTerry, 27, 11, true},
      {StaubliFast, 4, 12, false},      // a density bit
      {StaubliFast, 28, 14, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.loomType) + " " + std::to_string(c.shafts) + " " + std::to_string(c.weft));
    TFabricRecipe recipe;
    recipe.Rows = {"1000", "0100"};
    recipe.Weft = {c.weft};
    recipe.WeftColours = 16;
    auto d = MakeFabric(recipe);
    const std::string file = folder + "card.db1";
    // The cases share one file name, so a file left by an earlier case would look like output of a
    // refused one.
    std::filesystem::remove(file);
    ui.Messages.clear();
    EXPECT_EQ(WriteStaubliDB1File(file, *d, false, c.shafts, c.loomType, true), c.written);
    EXPECT_EQ(FileExists(file), c.written);
    EXPECT_EQ(ui.Messages.size(), c.written ? 0u : 1u);
  }
}

}  // namespace
