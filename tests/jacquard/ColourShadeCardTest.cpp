/*
 * Generates cards from designs whose separated layer gives each cell a colour and a shade, and
 * checks them point by point. An entry of SeparationPixels packs the shade in its high byte and
 * the colour index in its low byte. The tests fill the document, call GenerateCarton, and compare
 * FinalWeaveMap with points worked out separately from TShadedWeave and WeaveCellFromBottom, or
 * with the card of the other generation path. The document has to be complete before
 * GenerateCarton runs; refusals are read from ui.Messages.
 */
#include <gtest/gtest.h>

#include <random>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

// Members are initialised in the order they are declared: design is built on dm and d refers to
// dm's document, so dm has to stay ahead of both.
struct ColourShadeCardTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
  // A 0 is a warp-up point. Each row has just one, in columns 2, 0, 3 and 1 from the first row to
  // the last.
  const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};

  // Two compound colours, colour 0 shaded; the layer's shade varies by cell.
  void ShadeDesign(int w, int h, const std::vector<int>& lats, const std::vector<int>& warps) {
    Design(d, w, h, 2, lats, warps);
    d.JacquardFabricKind = 4;
    d.JacquardWarpLayers = int(warps.size());
    d.JacquardWeftLayers = int(lats.size());
    d.SeparationPalette = {TRGBQuad{}, TRGBQuad{}};
    // Indexed by column first, then by row from the top. Zero means shade 0 of colour 0.
    d.SeparationPixels.assign(std::size_t(w), std::vector<std::uint16_t>(std::size_t(h), 0));
    for (int c = 0; c < 2; ++c) {
      d.CompoundWeaveColours[std::size_t(c)] = true;
      d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave(c == 0 ? Satin : std::vector<std::string>{"01", "10"});
    }
    // The marks are indexed by colour, warp and lat. For a compound colour the expectations look
    // at warp 0, lat 0 alone.
    d.LisageShadeMarks[0][0][0] = 1;
    // The expected points have no term for the irregular effect, so a test that wants it must
    // switch it on after this call.
    design.CardOptions.Irregular = false;
  }
};

TEST_F(ColourShadeCardTest, ShadeZeroKeepsTheCellWeaveAnd255TakesTheLastLevel) {
  ShadeDesign(8, 8, {0}, {0});
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) d.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(x < 4 ? 0 : 255 << 8);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  TShadedWeave s;
  s.Build(*Weave(Satin));
  for (int p = 0; p < 8; ++p)
    for (int x = 0; x < 8; ++x) {
      // LevelImage holds the levels side by side, 4 columns each for this weave, so column x of
      // level n is at n * 4 + x % 4.
      const int level = x < 4 ? 0 : s.LevelCount - 1;
      // the shaded weave reads row 3 - (3 - p mod 4) from the top of its level
      const bool warp = s.LevelImage->GetByte(level * 4 + x % 4, p % 4) == 0;
      EXPECT_EQ(Card(d, x, p), warp ? CardWarpUp : CardWeftUp) << x << "," << p;
    }
}

TEST_F(ColourShadeCardTest, ACompoundCardOfTwoWarpsAndThreeLatsReadsEachCellsShade) {
  ShadeDesign(4, 3, {0, 1, 2}, {0, 1});
  // The shade is taken modulo 256 to fit the high byte: cell (3, 2) gives 210 + 80 = 290, stored
  // as 34, with colour (3 + 2) % 2 = 1.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y)
      d.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(((x * 70 + y * 40) % 256) << 8 | ((x + y) % 2));
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_EQ(d.FinalWeaveMap->Width(), 8);
  ASSERT_EQ(d.FinalWeaveMap->Height(), 9);
  TShadedWeave s;
  s.Build(*Weave(Satin));
  const auto twill = Weave({"01", "10"});
  for (int p = 0; p < 9; ++p)
    for (int x = 0; x < 8; ++x) {
      // A design cell covers two ends and three picks. Picks count from the bottom and layer rows
      // from the top, so x = 5, p = 7 reads column 2, row 2 - 2 = 0.
      const std::uint16_t cell = d.SeparationPixels[std::size_t(x / 2)][std::size_t(2 - p / 3)];
      bool warp;
      // GetPoint takes a row from the top and a grey that runs against the shade: p = 5 reads row
      // 3 - 1 = 2, and shade 70 is passed as 185. A compound colour is read at the card's own x
      // and p, with no separate count per warp or lat.
      if ((cell & 0xFF) == 0) warp = s.GetPoint(x, 3 - p % 4, std::uint8_t(255 - (cell >> 8))) == 0;
      else warp = WeaveCellFromBottom(*twill, x, p) == 0;
      EXPECT_EQ(Card(d, x, p), warp ? CardWarpUp : CardWeftUp) << x << "," << p;
    }
}

// The separated layer at random: shades, colours, and now and then a colour
// past the design's, which leaves its cell alone; shade marks at random.
void RandomLayer(TFabricDocument& d, unsigned seed, int colours) {
  // The derived seed keeps these draws apart from those of a caller that seeds its own generator
  // with seed itself.
  std::mt19937 rng(seed * 31 + 7);
  // The layer takes its size from DesignImage, so the design has to be in place before this is
  // called.
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  d.JacquardFabricKind = 4;
  d.SeparationPalette.assign(std::size_t(colours), TRGBQuad{});
  d.SeparationPixels.assign(std::size_t(w), std::vector<std::uint16_t>(std::size_t(h)));
  for (auto& column : d.SeparationPixels)
    for (auto& cell : column) cell = std::uint16_t((rng() % 256) << 8 | (rng() % 10 == 0 ? colours : rng() % unsigned(colours)));
  for (int c = 0; c < colours; ++c)
    for (int m = 0; m < 3; ++m)
      for (int l = 0; l < 3; ++l) d.LisageShadeMarks[std::size_t(c)][std::size_t(m)][std::size_t(l)] = rng() % 2;
}

// With both shading methods and the irregular effect on a fixed draw: the
// one pass gives the colour-by-colour card.
TEST_F(ColourShadeCardTest, OnePassCardEqualsTheColourByColourCardOnRandomDesigns) {
  const TKeepShadedMethod keep;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const int colours = 2 + int(seed) % 5;
    RandomComplex(d, design, seed, colours, 20 + 7 * int(seed), 10 + int(seed));
    RandomLayer(d, seed, colours);
    // Even seeds switch ShadedWeaveMethod on, and seeds 3 and 6 the irregular effect, so the
    // effect is compared once under each setting.
    dm.Settings.ShadedWeaveMethod = seed % 2 == 0;
    design.CardOptions.Irregular = seed % 3 == 0;
    design.CardOptions.Moirrage = 40;
    // The draw depends on the range alone (40 gives 13), so both paths get the same values even if
    // they draw in a different order or number.
    design.CardOptions.Random = [](int range) { return range / 3; };
    design.UseLiteralComplexPath = true;
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    // Taken before the second run, which generates into the same document.
    const auto card = Bytes(*d.FinalWeaveMap), preview = Bytes(*d.FinalDesignPreview);
    design.UseLiteralComplexPath = false;
    Spoil(d);
    design.GenerateCarton(false, false);
    EXPECT_EQ(Bytes(*d.FinalWeaveMap), card);
    EXPECT_EQ(Bytes(*d.FinalDesignPreview), preview);
  }
}

// Every colour compound, on random designs, weaves, shades and marks: each
// cell is its colour's shaded weave or weave read at the cell itself.
TEST_F(ColourShadeCardTest, ACompoundCardIsEveryCellsOwnWeaveOnRandomDesigns) {
  const TKeepShadedMethod keep;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int colours = 2 + int(seed), w = 15 + 11 * int(seed), lines = 9 + int(seed);
    Design(d, w, lines, colours, {0, 253, 1}, {0, 1});
    // The 253 entry is the empty pick, so only two of the three lats count as weft layers.
    d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
    // The design image gets random colours of its own, while the expectation reads the colour from
    // SeparationPixels alone. A card that followed the image instead would fail.
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < w; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(rng() % unsigned(colours)));
    for (int c = 0; c < colours; ++c) {
      d.CompoundWeaveColours[std::size_t(c)] = true;
      d.JacquardCellWeaves[std::size_t(c)][0][0] = RandomWeaveOf(rng, 6, 7);
    }
    RandomLayer(d, seed, colours);
    dm.Settings.ShadedWeaveMethod = seed % 2 == 0;
    design.CardOptions.Irregular = false;
    Spoil(d);
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    ASSERT_EQ(d.FinalWeaveMap->Width(), 2 * w);
    // An entry stays null for a colour without a mark, and that null later selects the plain
    // weave.
    std::vector<std::unique_ptr<TShadedWeave>> shaded(static_cast<std::size_t>(colours));
    for (int c = 0; c < colours; ++c)
      if (d.LisageShadeMarks[std::size_t(c)][0][0]) {
        shaded[std::size_t(c)] = std::make_unique<TShadedWeave>();
        shaded[std::size_t(c)]->Build(*d.JacquardCellWeaves[std::size_t(c)][0][0]);
      }
    // Wrong points are counted rather than reported one by one: the last seed alone checks 162 x
    // 45 = 7290 of them.
    int wrong = 0;
    for (int p = 0; p < 3 * lines; ++p)
      for (int x = 0; x < 2 * w; ++x) {
        const std::uint16_t cell = d.SeparationPixels[std::size_t(x / 2)][std::size_t(lines - 1 - p / 3)];
        const int c = cell & 0xFF;
        // Stays weft up on the empty middle pick and where the colour index is past the design's.
        // The test on c also keeps the lookup in shaded within bounds.
        std::uint8_t expected = CardWeftUp;
        if (p % 3 != 1 && c < colours) {
          // Weave heights vary here, so the row is turned over with the shaded weave's own Height:
          // with 5 rows, p = 7 reads row 5 - 1 - 2 = 2.
          if (const auto& s = shaded[std::size_t(c)])
            expected = s->GetPoint(x, s->Height - 1 - p % s->Height, std::uint8_t(255 - (cell >> 8))) == 0 ? CardWarpUp : CardWeftUp;
          else
            expected = WeaveCellFromBottom(*d.JacquardCellWeaves[std::size_t(c)][0][0], x, p) != 0 ? CardWeftUp : CardWarpUp;
        }
        wrong += Card(d, x, p) != expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ColourShadeCardTest, ADesignWithoutItsSeparatedLayerIsRefused) {
  ShadeDesign(4, 4, {0}, {0});
  // Three columns for a design 4 cells wide; the rows in those three are still complete.
  d.SeparationPixels.resize(3);
  design.GenerateCarton(false, false);
  EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"This is not a color shaded picture !"});
}

}  // namespace

namespace {

// Colour 0 compound and shaded; colour 1 has a weave per warp and lat, its
// (warp 0, lat 1) weave shaded, and a lat table that swaps the lats. The
// middle pick of every line is empty.
struct ColourShadeGeneralTest : ColourShadeCardTest {
  const std::vector<std::string> Twill = {"01", "10"};
  const std::vector<std::string> Basket = {"0011", "0011", "1100", "1100"};
  const std::vector<std::string> Rib = {"0", "1"};

  void MixedDesign() {
    // Has to come first: it makes both colours compound and counts the empty pick as a weft layer,
    // and the lines below override that.
    ShadeDesign(3, 2, {0, 253, 1}, {0, 1});
    d.JacquardWeftLayers = 2;
    d.CompoundWeaveColours[1] = false;
    d.JacquardCellWeaves[1][0][0] = Weave(Twill);
    d.JacquardCellWeaves[1][0][1] = Weave(Satin);
    d.JacquardCellWeaves[1][1][0] = Weave(Basket);
    d.JacquardCellWeaves[1][1][1] = Weave(Rib);
    d.LisageShadeMarks[1][0][1] = 1;
    // Lat code 0 now reads cell weave 1 and code 1 reads cell weave 0, so a card that ignored the
    // table would show the wrong weaves.
    design.SetLatCellIndex(1, 0, 1);
    design.SetLatCellIndex(1, 1, 0);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y)
        d.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(((x * 90 + y * 50 + 20) % 256) << 8 | ((x + y) % 2));
  }

  // The card cell worked out cell by cell, counting each colour's warps and lats.
  bool ExpectedWarp(int x, int p) const {
    // Valid for picks 0 and 2 of a line only; ExpectCard filters out the empty middle pick before
    // calling.
    const int e = x / 2, line = p / 3, code = p % 3 == 0 ? 0 : 1;
    const std::uint16_t cell = d.SeparationPixels[std::size_t(e)][std::size_t(1 - line)];
    const int k = cell & 0xFF;
    const auto grey = std::uint8_t(255 - (cell >> 8));
    TShadedWeave satin;
    satin.Build(*Weave(Satin));
    if (k == 0) return satin.GetPoint(x, 3 - p % 4, grey) == 0;
    const int m = x % 2, s = design.LatCellIndex(1, code);
    // hc counts the earlier ends of the same warp, vc the earlier non-empty picks that read the
    // same cell weave. For x = 5, ends 1 and 3 give hc = 2; for p = 5, cell weave 0 was read
    // before at pick 2 only, so vc = 1.
    int hc = 0, vc = 0;
    for (int i = 0; i < x; ++i) hc += i % 2 == m;
    for (int i = 0; i < p; ++i)
      if (i % 3 != 1) vc += design.LatCellIndex(1, i % 3 == 0 ? 0 : 1) == s;
    if (m == 0 && s == 1) return satin.GetPoint(hc, 3 - vc % 4, grey) != 255;
    // Laid out like JacquardCellWeaves[1], by warp and then cell weave; the Satin entry is not
    // reached, because that case has returned above.
    const std::vector<std::string>* rows[2][2] = {{&Twill, &Satin}, {&Basket, &Rib}};
    return WeaveCellFromBottom(*Weave(*rows[m][s]), hc, vc) == 0;
  }

  // A failed ASSERT leaves only this helper, and the calling test goes on after it.
  void ExpectCard() {
    ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    ASSERT_EQ(d.FinalWeaveMap->Width(), 6);
    ASSERT_EQ(d.FinalWeaveMap->Height(), 6);
    for (int p = 0; p < 6; ++p)
      for (int x = 0; x < 6; ++x) {
        const bool empty = p % 3 == 1;
        EXPECT_EQ(Card(d, x, p), !empty && ExpectedWarp(x, p) ? CardWarpUp : CardWeftUp) << x << "," << p;
      }
  }
};

TEST_F(ColourShadeGeneralTest, ColoursThatAreNotCompoundTakeTheirShadedCellWeavesThroughTheCounters) {
  for (bool literal : {false, true}) {
    SCOPED_TRACE(literal ? "colour by colour" : "one pass");
    MixedDesign();
    design.UseLiteralComplexPath = literal;
    design.GenerateCarton(false, false);
    ExpectCard();
    EXPECT_TRUE(ui.Messages.empty());
    // Without this, the second path could pass on the card left by the first.
    d.FinalWeaveMap.reset();
  }
}

TEST_F(ColourShadeGeneralTest, TheIrregularEffectAtAmplitudeZeroChangesNothing) {
  MixedDesign();
  // Set after MixedDesign, which turns the effect off. At Moirrage 100 the card has to equal the
  // one without the effect, so ExpectCard serves unchanged.
  design.CardOptions.Irregular = true;
  design.CardOptions.Moirrage = 100;
  design.GenerateCarton(false, false);
  ExpectCard();
}

TEST_F(ColourShadeGeneralTest, AMissingCellWeaveIsNamedAndLeavesNoCard) {
  MixedDesign();
  d.JacquardCellWeaves[1][1][0].reset();
  design.GenerateCarton(false, false);
  EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The message counts colours from 1, so colour 1 appears as 2.
  EXPECT_NE(ui.Messages[0].find("(2)"), std::string::npos) << ui.Messages[0];
}

TEST_F(ColourShadeGeneralTest, AShadedCellWeaveTooLargeToShadeIsNamedAndLeavesNoCard) {
  MixedDesign();
  // One row of 1400 points, placed in the cell weave that MixedDesign marks as shaded.
  d.JacquardCellWeaves[1][0][1] = Weave({"0" + std::string(1399, '1')});
  design.GenerateCarton(false, false);
  EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], LangText("JacShadedWeaveTooLarge") + " (2)");
}

}  // namespace
