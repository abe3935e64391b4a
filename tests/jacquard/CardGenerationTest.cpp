#include <gtest/gtest.h>

#include <random>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct CardGenerationTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
};

// A 4 x 4 satin, rows from the top; its bottom-left cell is warp up.
const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};

TEST_F(CardGenerationTest, DamaskRepeatsTheColourWeaveFromEndZeroLineZero) {
  Design(d, 6, 5, 2);
  d.JacquardCellWeaves[0][0][0] = Weave(Satin);
  d.JacquardCellWeaves[1][0][0] = Weave({"0"});
  SetCell(d, 5, 4, 1);
  design.GenerateCarton(true, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  EXPECT_TRUE(ui.Messages.empty());
  // Satin read from its bottom row up: line k uses row 3 - (k mod 4).
  for (int k = 0; k < 5; ++k)
    for (int x = 0; x < 6; ++x) {
      if (x == 5 && k == 4) continue;
      const char cell = Satin[std::size_t(3 - k % 4)][std::size_t(x % 4)];
      EXPECT_EQ(Card(d, x, k), cell == '0' ? CardWarpUp : CardWeftUp) << x << "," << k;
    }
  EXPECT_EQ(Card(d, 5, 4), CardWarpUp) << "colour 1's weave is all warp up";
  EXPECT_EQ(PickStrip(d, 0, 0), 16);
  EXPECT_EQ(PickStrip(d, 0, 5), 230);
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(0, 0), 0);
  EXPECT_EQ(d.FinalDesignPreview->GetByte(5, 0), 1);
}

TEST_F(CardGenerationTest, AnEmptyPickGivesItsStripMarksAndNoPoint) {
  Design(d, 4, 3, 1);
  d.JacquardCellWeaves[0][0][0] = Weave({"0"});
  d.DesignPickStrip->SetByte(0, 3 - 1 - 1, 253);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  EXPECT_EQ(PickStrip(d, 1, 0), 253);
  EXPECT_EQ(PickStrip(d, 1, 1), 254);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Card(d, x, 1), CardWeftUp);
    EXPECT_EQ(Card(d, x, 0), CardWarpUp);
  }
}

TEST_F(CardGenerationTest, RefusalsKeepThePreviousCard) {
  Design(d, 4, 4, 2);
  d.JacquardCellWeaves[0][0][0] = Weave({"0"});
  d.JacquardCellWeaves[1][0][0] = Weave({"0"});
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  const TZDataBitMap* card = d.FinalWeaveMap.get();
  struct TCase {
    const char* Name;
    std::function<void()> Spoil;
    std::string Message;
  };
  const TCase cases[] = {
      {"two warps", [&] { d.JacquardWarpLayers = 2; }, LangText("IDS_1749")},
      {"missing weave", [&] { d.JacquardCellWeaves[1][0][0].reset(); }, LangText("IDS_1750") + " (2)"},
      {"cell beyond the palette", [&] { SetCell(d, 0, 0, 7); }, LangText("IDS_1750") + " (8)"},
      {"cells beyond the palette, the top one named", [&] { SetCell(d, 0, 0, 5), SetCell(d, 1, 3, 7); },
       LangText("IDS_1750") + " (8)"},
      {"a cell beyond the palette and a missing weave", [&] { SetCell(d, 2, 1, 9), d.JacquardCellWeaves[1][0][0].reset(); },
       LangText("IDS_1750") + " (10)"},
      {"short warp pattern", [&] { d.DesignEndStrip = Map8(3, 10, 256, 100); }, LangText("IDS_1762")},
      {"short weft pattern", [&] { d.DesignPickStrip = Map8(12, 3, 256, 200); }, LangText("IDS_1760")},
  };
  for (const auto& c : cases) {
    Design(d, 4, 4, 2);
    d.JacquardWarpLayers = 1;
    d.JacquardCellWeaves[1][0][0] = Weave({"0"});
    d.FinalWeaveMap->SetByte(0, 0, 77);
    c.Spoil();
    for (bool quiet : {true, false}) {
      ui.Messages.clear();
      design.GenerateCarton(false, quiet);
      EXPECT_EQ(d.FinalWeaveMap.get(), card);
      EXPECT_EQ(d.FinalWeaveMap->GetByte(0, 0), 77) << c.Name << ": the old card stays";
      if (quiet) EXPECT_TRUE(ui.Messages.empty()) << c.Name;
      else EXPECT_EQ(ui.Messages, std::vector<std::string>{c.Message}) << c.Name;
    }
  }
}

// A complex card that cannot be made names its first fault, in the order of
// the checks (the design's colours, then the codes, then the weaves), on one
// thread and on several, and the card before stays.
TEST_F(CardGenerationTest, ComplexRefusalsNameTheFirstFaultAndKeepThePreviousCard) {
  auto badCode = [&] { d.DesignEndStrip->SetByte(4, 0, 100 + 20); };
  auto noWeave = [&] { d.JacquardCellWeaves[1][2][2].reset(); };
  auto beyond = [&] { SetCell(d, 0, 0, 9); };
  struct TCase {
    const char* Name;
    std::vector<std::function<void()>> Spoils;
    std::string Message;
  };
  const TCase cases[] = {
      {"a bad warp code", {badCode}, LangText("IDS_1757") + "5"},
      {"a missing weave", {noWeave}, LangText("IDS_1750") + " (2)"},
      {"a cell beyond the palette and a bad code", {badCode, beyond}, LangText("IDS_1750") + " (10)"},
      {"a bad code and a missing weave", {noWeave, badCode}, LangText("IDS_1757") + "5"},
  };
  for (int threads : {1, 8})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      dm.Settings.ThreadCount = threads;
      RandomComplex(d, design, 3, 5, 20, 30);
      design.GenerateCarton(false, false);
      ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
      const TZDataBitMap* card = d.FinalWeaveMap.get();
      const auto before = Bytes(*card);
      for (const auto& spoil : c.Spoils) spoil();
      ui.Messages.clear();
      design.GenerateCarton(false, false);
      EXPECT_EQ(ui.Messages, std::vector<std::string>{c.Message});
      EXPECT_EQ(d.FinalWeaveMap.get(), card);
      EXPECT_EQ(Bytes(*d.FinalWeaveMap), before);
    }
}

// The damask card checks the design's colours in the pass that fills it, a
// block of rows at a time on any thread: the top row past the palette is
// named, whichever block it is in, and the card before stays.
TEST_F(CardGenerationTest, ADamaskDesignPastItsPaletteIsNamedFromItsTopRow) {
  for (int threads : {1, 3, 8}) {
    dm.Settings.ThreadCount = threads;
    Design(d, 30, 200, 3);
    for (int c = 0; c < 3; ++c) d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave({"10", "01", "11"});
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated());
    const auto before = Bytes(*d.FinalWeaveMap);
    SetCell(d, 4, 10, 5);
    SetCell(d, 9, 150, 7);
    ui.Messages.clear();
    design.GenerateCarton(false, false);
    EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText("IDS_1750") + " (8)"}) << threads << " threads";
    EXPECT_EQ(Bytes(*d.FinalWeaveMap), before) << threads << " threads";
  }
}

// The complex card checks the design's colours in the pass that fills it,
// each block of rows by the first piece of picks that reads it: the top row
// past the palette is named, whichever block it is in, on any thread count,
// the card before stays, and with the design mended the card is the literal
// one.
TEST_F(CardGenerationTest, AComplexDesignPastItsPaletteIsNamedFromItsTopRow) {
  constexpr int Lines = 300;
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Cells;  // line from the bottom, colour
    std::string Message;
  };
  // Blocks of 64 rows from the top: the bottom one, lines 0 to 43, is short.
  const TCase cases[] = {
      {"in the second block", {{230, 9}}, LangText("IDS_1750") + " (10)"},
      {"in the short bottom block", {{3, 6}}, LangText("IDS_1750") + " (7)"},
      {"in two blocks", {{99, 6}, {230, 9}}, LangText("IDS_1750") + " (10)"},
  };
  for (int threads : {1, 3, 8})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      dm.Settings.ThreadCount = threads;
      RandomComplex(d, design, 11, 5, 23, Lines);
      ASSERT_FALSE(design.IsUniformLattage());
      design.UseLiteralComplexPath = true;
      design.GenerateCarton(false, false);
      ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
      const auto literal = Bytes(*d.FinalWeaveMap), literalPreview = Bytes(*d.FinalDesignPreview);
      design.UseLiteralComplexPath = false;
      const TZDataBitMap* card = d.FinalWeaveMap.get();
      std::vector<int> before;
      for (const auto& [line, colour] : c.Cells) {
        before.push_back(d.DesignImage->GetByte(0, Lines - 1 - line));
        SetCell(d, 0, line, colour);
      }
      ui.Messages.clear();
      design.GenerateCarton(false, false);
      EXPECT_EQ(ui.Messages, std::vector<std::string>{c.Message});
      EXPECT_EQ(d.FinalWeaveMap.get(), card);
      EXPECT_EQ(Bytes(*d.FinalWeaveMap), literal);
      for (std::size_t i = 0; i < c.Cells.size(); ++i) SetCell(d, 0, c.Cells[i].first, before[i]);
      ui.Messages.clear();
      Spoil(d);
      design.GenerateCarton(false, false);
      EXPECT_TRUE(ui.Messages.empty());
      EXPECT_EQ(Bytes(*d.FinalWeaveMap), literal);
      EXPECT_EQ(Bytes(*d.FinalDesignPreview), literalPreview);
    }
}

// Two warps and one lat: ends alternate warp 0 and warp 1, and each warp's
// cell weave advances one column per end of its own warp only.
TEST_F(CardGenerationTest, ComplexEndsOfOneWarpReadConsecutiveWeaveColumns) {
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 2;
  Design(d, 3, 2, 1, {0}, {0, 1});
  d.DesignEndStrip->SetByte(1, 1, 255);  // end 1 carries warp 0 only
  d.JacquardCellWeaves[0][0][0] = Weave({"1010", "0101"});
  d.JacquardCellWeaves[0][1][0] = Weave({"0"});
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_EQ(d.FinalWeaveMap->Width(), 5);
  // Card ends: (end 0, warp 0), (end 0, warp 1), (end 1, warp 0), (end 2, warp 0), (end 2, warp 1).
  const int warp0Ends[] = {0, 2, 3};
  for (int p = 0; p < 2; ++p) {
    const std::string& row = p == 0 ? "0101" : "1010";
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(Card(d, warp0Ends[n], p), row[std::size_t(n)] == '0' ? CardWarpUp : CardWeftUp) << n << "," << p;
    EXPECT_EQ(Card(d, 1, p), CardWarpUp);
    EXPECT_EQ(Card(d, 4, p), CardWarpUp);
  }
  // Dent marks alternate from 33; a warp sharing the dent repeats the mark.
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(0, 3), 33);
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(1, 3), 32);
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(4, 0), 1);
  design.WarpSharesDent[1] = true;
  design.GenerateCarton(false, false);
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(1, 3), 33);
}

// Cell by cell and from the weave rows laid along the card, on one thread
// and on several, over designs tall enough for several blocks of picks and
// wide enough for several words of ends: the same card as the literal
// per-colour layers.
TEST_F(CardGenerationTest, OnePassCardEqualsTheLiteralPerColourCard) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    const int colours = seed < 6 ? 2 + int(seed) : 40;
    const int lines = seed > 12 ? 400 + int(seed) : 13 + int(seed) % 5;
    const int ends = seed > 8 ? 60 + 9 * int(seed) : 17 + int(seed);
    RandomComplex(d, design, seed, colours, ends, lines);
    ASSERT_FALSE(design.IsUniformLattage());
    design.UseLiteralComplexPath = true;
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << seed << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const auto literalCard = Bytes(*d.FinalWeaveMap), literalPreview = Bytes(*d.FinalDesignPreview);
    const auto literalStrip = Bytes(*d.FinalWeavePickStrip), literalEnds = Bytes(*d.FinalWeaveEndStrip);
    design.UseLiteralComplexPath = false;
    for (auto fill : {TJacquardDesign::TCardFill::Cells, TJacquardDesign::TCardFill::Rows})
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << threads << " threads, "
                                        << (fill == TJacquardDesign::TCardFill::Rows ? "rows" : "cells"));
        design.CardFill = fill;
        dm.Settings.ThreadCount = threads;
        Spoil(d);
        design.GenerateCarton(false, false);
        EXPECT_EQ(Bytes(*d.FinalWeaveMap), literalCard);
        EXPECT_EQ(Bytes(*d.FinalDesignPreview), literalPreview);
        EXPECT_EQ(Bytes(*d.FinalWeavePickStrip), literalStrip);
        EXPECT_EQ(Bytes(*d.FinalWeaveEndStrip), literalEnds);
      }
    design.CardFill = TJacquardDesign::TCardFill::Auto;
  }
}

// The weave rows laid along the card as one repeat of the ends' warps and
// columns, or along the whole card where they do not repeat, for weaves
// narrow and wide, short and tall: the same card as the literal layers, at 64
// and 256 colours, with compound colours and colours no cell uses.
TEST_F(CardGenerationTest, RowTablesOfEveryShapeGiveTheLiteralCard) {
  struct TCase {
    int Colours, Ends, Lines, MaxHeight, MaxWidth;
    std::vector<std::vector<int>> Warps;  // per end of a repeat its warp codes; none: at random
    bool Compound;
  };
  const TCase cases[] = {
      {64, 150, 60, 12, 12, {{0}, {1}}, false},
      {64, 211, 40, 40, 9, {{0, 1}, {2}, {1}}, true},      // a repeat that does not divide the card
      {64, 170, 30, 7, 90, {{0}, {1, 2}}, false},           // weaves wider than a word of ends
      {256, 120, 30, 5, 6, {{0}, {1}, {2}}, true},
      {256, 97, 20, 20, 70, {}, false},                     // ends that do not repeat
      {64, 700, 24, 6, 5, {{0}, {1}, {0, 2}, {1}, {2}}, false},  // a repeat of more than a word of ends
  };
  unsigned seed = 100;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Colours << " colours, " << c.Ends << " ends");
    RandomComplex(d, design, ++seed, c.Colours, c.Ends, c.Lines);
    std::mt19937 rng(seed);
    if (!c.Warps.empty())
      for (int e = 0; e < c.Ends; ++e) {
        const auto& codes = c.Warps[std::size_t(e) % c.Warps.size()];
        for (int i = 0; i < 10; ++i)
          d.DesignEndStrip->SetByte(e, i, i < int(codes.size()) ? std::uint8_t(100 + codes[std::size_t(i)]) : 255);
      }
    for (int k = 0; k < c.Colours; ++k) {
      d.CompoundWeaveColours[std::size_t(k)] = c.Compound && k % 3 == 1;
      for (int m = 0; m < 3; ++m)
        for (int l = 0; l < 3; ++l)
          d.JacquardCellWeaves[std::size_t(k)][std::size_t(m)][std::size_t(l)] = RandomWeaveOf(rng, c.MaxHeight, c.MaxWidth);
    }
    // Half the palette is on no cell.
    for (int y = 0; y < c.Lines; ++y)
      for (int x = 0; x < c.Ends; ++x)
        d.DesignImage->SetByte(x, y, std::uint8_t(d.DesignImage->GetByte(x, y) % (c.Colours / 2) * 2));
    ASSERT_FALSE(design.IsUniformLattage());
    design.UseLiteralComplexPath = true;
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const auto literalCard = Bytes(*d.FinalWeaveMap), literalPreview = Bytes(*d.FinalDesignPreview);
    design.UseLiteralComplexPath = false;
    design.CardFill = TJacquardDesign::TCardFill::Rows;
    for (int threads : {1, 4}) {
      dm.Settings.ThreadCount = threads;
      Spoil(d);
      design.GenerateCarton(false, false);
      EXPECT_EQ(Bytes(*d.FinalWeaveMap), literalCard) << threads << " threads";
      EXPECT_EQ(Bytes(*d.FinalDesignPreview), literalPreview) << threads << " threads";
    }
    design.CardFill = TJacquardDesign::TCardFill::Auto;
  }
}

// A design of 256 colours whose first colour alone is compound is woven
// with each colour's own cell weaves, as the same cells are with 2 colours.
TEST_F(CardGenerationTest, AFullPaletteWithOneCompoundColourWeavesEveryColourByItsCellWeaves) {
  RandomComplex(d, design, 31, 256, 40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) d.DesignImage->SetByte(x, y, std::uint8_t((x / 3 + y / 2) % 2));
  for (int k = 0; k < 256; ++k) d.CompoundWeaveColours[std::size_t(k)] = k == 0;
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto fullPalette = Bytes(*d.FinalWeaveMap);
  auto two = Map8(40, 30, 2, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) two->SetByte(x, y, d.DesignImage->GetByte(x, y));
  d.DesignImage = two;
  d.DesignColourCount = 2;
  Spoil(d);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  EXPECT_EQ(fullPalette, Bytes(*d.FinalWeaveMap));
}

// The next card of the same size rewrites the maps of the card before the
// one installed, and a card of another size takes fresh ones: either way the
// card is the one its design gives.
TEST_F(CardGenerationTest, ACardRewritesTheMapsOfTheCardBeforeOnlyWhereTheyFit) {
  RandomComplex(d, design, 4, 6, 30, 40);
  design.UseLiteralComplexPath = true;
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto first = Bytes(*d.FinalWeaveMap), firstPreview = Bytes(*d.FinalDesignPreview);
  design.UseLiteralComplexPath = false;
  std::vector<std::uint8_t*> rows;
  for (int round = 0; round < 3; ++round) {
    Spoil(d);
    design.GenerateCarton(false, false);
    EXPECT_EQ(Bytes(*d.FinalWeaveMap), first) << round;
    EXPECT_EQ(Bytes(*d.FinalDesignPreview), firstPreview) << round;
    rows.push_back(d.FinalWeaveMap->Row0());
  }
  EXPECT_EQ(rows[2], rows[0]) << "the third card is written where the first of the three was";
  RandomComplex(d, design, 6, 5, 31, 40);
  design.UseLiteralComplexPath = true;
  design.GenerateCarton(false, false);
  const auto wider = Bytes(*d.FinalWeaveMap);
  design.UseLiteralComplexPath = false;
  design.GenerateCarton(false, false);
  EXPECT_EQ(Bytes(*d.FinalWeaveMap), wider);

  // A damask card's preview too, which is the design's rows.
  Design(d, 45, 70, 3);
  for (int k = 0; k < 70; ++k) SetCell(d, (k * 7) % 45, k, k % 3);
  for (int c = 0; c < 3; ++c) d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave({"10", "01", "11"});
  std::vector<std::uint8_t*> previews;
  for (int round = 0; round < 3; ++round) {
    Spoil(d);
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalDesignPreview->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    EXPECT_EQ(Bytes(*d.FinalDesignPreview), Bytes(*d.DesignImage)) << round;
    previews.push_back(d.FinalDesignPreview->Row0());
  }
  EXPECT_EQ(previews[2], previews[0]) << "the third preview is written where the first of the three was";
}

// A damask card on one thread and on several is the colours' weaves read
// cell by cell from their bottom rows, on random designs with empty lines.
TEST_F(CardGenerationTest, DamaskCardIsEveryCellsWeaveOnAnyThreadCount) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int colours = 2 + pick(30), w = 20 + pick(160), h = seed % 2 ? 30 + pick(20) : 500 + pick(300);
    Design(d, w, h, colours);
    for (int y = 0; y < h; ++y) {
      if (pick(9) == 0) d.DesignPickStrip->SetByte(0, y, 253);
      int colour = pick(colours);
      for (int x = 0; x < w; ++x) {
        if (seed % 3 != 0 || pick(10) == 0) colour = pick(colours);  // some designs in runs of one colour
        d.DesignImage->SetByte(x, y, std::uint8_t(colour));
      }
    }
    d.LatTable = BuildLatTable(d.DesignPickStrip.get());
    for (int c = 0; c < colours; ++c) {
      d.JacquardCellWeaves[std::size_t(c)][0][0] = RandomWeaveOf(rng, 9, 11);
    }
    std::vector<std::uint8_t> pickStrip, endStrip;  // of the first card, made on one thread
    for (auto fill : {TJacquardDesign::TCardFill::Cells, TJacquardDesign::TCardFill::Rows})
    for (int threads : {1, 3, 8}) {
      design.CardFill = fill;
      dm.Settings.ThreadCount = threads;
      Spoil(d);
      design.GenerateCarton(false, false);
      ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << seed << (ui.Messages.empty() ? "" : ui.Messages[0]);
      int wrong = 0;
      for (int k = 0; k < h; ++k) {
        const bool empty = d.DesignPickStrip->GetByte(0, h - 1 - k) == 253;
        for (int x = 0; x < w; ++x) {
          const int colour = d.DesignImage->GetByte(x, h - 1 - k);
          const std::uint8_t expected = empty ? CardWeftUp
                                        : WeaveCellFromBottom(*d.JacquardCellWeaves[std::size_t(colour)][0][0], x, k) != 0
                                            ? CardWeftUp
                                            : CardWarpUp;
          wrong += Card(d, x, k) != expected;
        }
      }
      EXPECT_EQ(wrong, 0) << "seed " << seed << ", " << threads << " threads, fill " << int(fill);
      EXPECT_EQ(Bytes(*d.FinalDesignPreview), Bytes(*d.DesignImage)) << "the preview is the design";
      // The strips come out the same on whichever thread made them.
      for (int k = 0; k < h; ++k) {
        const bool empty = d.DesignPickStrip->GetByte(0, h - 1 - k) == 253;
        ASSERT_EQ(PickStrip(d, k, 0), empty ? 253 : 16) << k;
        ASSERT_EQ(PickStrip(d, k, 1), empty ? 254 : 16) << k;
      }
      if (pickStrip.empty()) {
        pickStrip = Bytes(*d.FinalWeavePickStrip);
        endStrip = Bytes(*d.FinalWeaveEndStrip);
      }
      EXPECT_EQ(Bytes(*d.FinalWeavePickStrip), pickStrip) << threads << " threads";
      EXPECT_EQ(Bytes(*d.FinalWeaveEndStrip), endStrip) << threads << " threads";
    }
  }
}

TEST_F(CardGenerationTest, ACancelledComplexGenerationKeepsThePreviousCard) {
  RandomComplex(d, design, 3, 5, 20, 200);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  const auto before = Bytes(*d.FinalWeaveMap);
  d.JacquardCellWeaves[0][0][0] = Weave({"0"});
  d.CompoundWeaveColours.fill(false);
  for (bool literal : {false, true}) {
    design.UseLiteralComplexPath = literal;
    ui.ProgressSteps.clear();
    ui.CancelAtStep = 2;
    design.GenerateCarton(false, false);
    EXPECT_EQ(Bytes(*d.FinalWeaveMap), before) << literal;
    EXPECT_EQ(ui.ProgressOpen, 0);
  }
}

// Colour 200 reads its own cell weaves through its own identity tables.
TEST_F(CardGenerationTest, HighDesignColoursGetTheirOwnWeaves) {
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 2;
  Design(d, 2, 1, 256, {0}, {0, 1});
  d.DesignEndStrip->SetByte(1, 0, 101);
  d.DesignEndStrip->SetByte(1, 1, 255);  // end 0: warps 0, 1; end 1: warp 1
  for (int c = 0; c < 256; ++c) {
    d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave({"1"});
    d.JacquardCellWeaves[std::size_t(c)][1][0] = Weave({"1"});
  }
  d.JacquardCellWeaves[200][1][0] = Weave({"01"});
  design.WarpCellIndexUsed[200][0] = true;
  for (int x = 0; x < 2; ++x) SetCell(d, x, 0, 200);
  for (bool literal : {false, true}) {
    design.UseLiteralComplexPath = literal;
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    ASSERT_EQ(d.FinalWeaveMap->Width(), 3);
    EXPECT_EQ(Card(d, 0, 0), CardWeftUp);
    EXPECT_EQ(Card(d, 1, 0), CardWarpUp) << "first end of warp 1 reads column 0 of colour 200's weave";
    EXPECT_EQ(Card(d, 2, 0), CardWeftUp) << "second end of warp 1 reads column 1";
  }
}

// Every colour compound, or a uniform lattage that composes each colour's
// weave: on random designs every card cell is its colour's weave read at the
// cell itself, and the preview its colour.
TEST_F(CardGenerationTest, ColourWeaveCardsAreEveryCellsOwnWeaveOnRandomDesigns) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const bool compound = seed % 2 == 1;
    const int colours = 2 + int(seed), w = 15 + 11 * int(seed), lines = 9 + int(seed);
    const std::vector<int> lats = compound ? std::vector<int>{0, 253, 1} : std::vector<int>{0, 1};
    d.JacquardFabricKind = 1;
    d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
    Design(d, w, lines, colours, lats, {0, 1});
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < w; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(rng() % unsigned(colours)));
    for (int c = 0; c < colours; ++c) {
      d.CompoundWeaveColours[std::size_t(c)] = compound;
      for (int m = 0; m < 2; ++m)
        for (int l = 0; l < 2; ++l) {
          d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(l)] = RandomWeaveOf(rng, 6, 7);
        }
    }
    ASSERT_TRUE(compound || design.IsUniformLattage());
    Spoil(d);
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const int picks = int(lats.size()) * lines;
    ASSERT_EQ(d.FinalWeaveMap->Height(), picks);
    int wrong = 0;
    for (int p = 0; p < picks; ++p)
      for (int x = 0; x < 2 * w; ++x) {
        const int c = d.DesignImage->GetByte(x / 2, lines - 1 - p / int(lats.size()));
        const TDibImage& weave = compound ? *d.JacquardCellWeaves[std::size_t(c)][0][0] : *design.ColourWeaves[std::size_t(c)];
        const bool empty = lats[std::size_t(p) % lats.size()] == 253;
        const std::uint8_t expected = !empty && WeaveCellFromBottom(weave, x, p) == 0 ? CardWarpUp : CardWeftUp;
        wrong += Card(d, x, p) != expected;
        wrong += d.FinalDesignPreview->GetByte(x, picks - 1 - p) != c;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Uniform lattage: each colour's weave is composed from its cell weaves and
// laid on card coordinates.
TEST_F(CardGenerationTest, UniformLattageComposesEachColourWeave) {
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 2;
  Design(d, 4, 2, 40, {0}, {0, 1});
  for (int c = 0; c < 40; ++c) {
    d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave({"0"});
    d.JacquardCellWeaves[std::size_t(c)][1][0] = Weave({"1"});
  }
  SetCell(d, 3, 1, 35);
  d.JacquardCellWeaves[35][1][0] = Weave({"0"});
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_TRUE(design.ColourWeaves[0] && design.ColourWeaves[39]) << "colours past 32 are composed too";
  EXPECT_EQ(design.ColourWeaves[0]->GetWidth(), 2);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Card(d, x, 0), x % 2 == 0 ? CardWarpUp : CardWeftUp) << x;
  EXPECT_EQ(Card(d, 7, 1), CardWarpUp) << "colour 35's warp 1 is warp up";
  // A colour left without its weave is named.
  d.JacquardCellWeaves[39][1][0].reset();
  design.GenerateCarton(false, false);
  EXPECT_EQ(ui.Messages.back(), LangText("IDS_1750") + " (40)");
}

}  // namespace
