/*
 * Checks the colour chart as a grid of pages, columns and rows, from the computed cells to the
 * codes that name them and the search for the nearest cell. The colours come from formulas when
 * the chart bytes are empty and otherwise from a chart file, except for the grey page, which stays
 * computed. Search, code and selection have to agree on one position, so a test takes a colour
 * through all three and compares the result with the start. The last test holds the shipped chart
 * file against its generator and the default printer profile.
 */
#include "colourtools/ColourChart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "document/DM.h"
#include "platform/Files.h"

namespace {

// Built on the first call and then shared, as the tests only read it.
const TCMProfile& ChartTestProfile() {
  static const std::unique_ptr<TCMProfile> p = [] {
    auto profile = std::make_unique<TCMProfile>();
    profile->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
    return profile;
  }();
  return *p;
}

// A chart file whose every cell is one colour.
std::vector<std::uint8_t> UniformChart(TLabBytes c) {
  std::vector<std::uint8_t> chart(ChartFileBytes);
  for (std::size_t i = 0; i < chart.size(); i += 3) {
    chart[i] = c[0];
    chart[i + 1] = c[1];
    chart[i + 2] = c[2];
  }
  return chart;
}

// The index counts cells, not bytes: page x 256 + row x 16 + column, times three for the byte
// position.
void SetChartCell(std::vector<std::uint8_t>& chart, int index, TLabBytes c) {
  chart[3 * index] = c[0];
  chart[3 * index + 1] = c[1];
  chart[3 * index + 2] = c[2];
}

}  // namespace

TEST(ColourChart, GreyChartFallsFrom100AtTopLeftTo0AtBottomRight) {
  EXPECT_EQ(GreyChartCell(12, 0, 0), (TChartLab{100, 0, 0}));
  EXPECT_EQ(GreyChartCell(12, 11, 11), (TChartLab{0, 0, 0}));
  EXPECT_EQ(GreyChartCell(12, 0, 1).L, 99);  // Trunc(142 x 100 / 143 + 0.5)
  // Nine cells number 0 to 8, and the last one reaches 0 in any layout because the divisor is the
  // cell count less one.
  EXPECT_EQ(GreyChartCell(3, 2, 2).L, 0);
  EXPECT_EQ(GreyChartCell(25, 0, 0).L, 100);
}

TEST(ColourChart, StandardHuePageRowsFallInLightnessAndColumnsGainChroma) {
  // Row 1 and column 1 of the page are the first ones: L* Trunc(92.31 + 0.5), a* 11.
  const TChartLab first = StandardHueCell(12, 0, 0, 0);
  EXPECT_EQ(first, (TChartLab{92, 11, 0}));
  // Twelve rows divide the lightness by 13, so a hue page reaches neither 100 nor 0: 11 x 100 / 13
  // = 84.6 gives 85. Chroma divides by 12 and does reach 127: the second column is 2 x 127 / 12 =
  // 21.2, so 21.
  EXPECT_EQ(StandardHueCell(12, 0, 1, 0).L, 85);
  EXPECT_EQ(StandardHueCell(12, 0, 0, 1).A, 21);
  EXPECT_EQ(StandardHueCell(12, 90, 11, 11), (TChartLab{8, 0, 127}));
  // Trunc toward zero after adding 0.5: a* of -2.6 would give -2.
  const TChartLab blue = StandardHueCell(12, 180, 0, 11);
  EXPECT_EQ(blue.A, -126);  // Trunc(-127 + 0.5)
  EXPECT_EQ(StandardHueAngle(0), 0);
  EXPECT_EQ(StandardHueAngle(360), 360);
  EXPECT_EQ(StandardHueAngle(-1), 0);
  EXPECT_EQ(ChartRowCount(12.4), 12);
  // A row count out of range falls back to 12 and is not clamped: 26 gives 12, not 25.
  EXPECT_EQ(ChartRowCount(2), 12);
  EXPECT_EQ(ChartRowCount(26), 12);
  EXPECT_EQ(ChartRowCount(25), 25);
  EXPECT_EQ(StandardThumbnailCell(0, 1, 25), (TChartLab{96, 127, 0}));
}

TEST(ColourChart, SevenRowsGive34PixelCellsAndAStripOutsideEveryCell) {
  EXPECT_EQ(ChartCellSize(7), 34);
  EXPECT_EQ(CellUnderPointer(237, 237, 34, 7), (TChartCell{6, 6}));
  // 7 x 34 = 238, so 237 is the last pixel inside a cell, and the strip from 238 on selects
  // nothing.
  EXPECT_FALSE(CellUnderPointer(238, 10, 34, 7));
  EXPECT_FALSE(CellUnderPointer(10, 239, 34, 7));
  EXPECT_EQ(CellUnderPointer(34, 67, 34, 7), (TChartCell{1, 1}));
  EXPECT_EQ(CellUnderPointer(239, 239, OptimizedCellSize, 16), (TChartCell{15, 15}));
  EXPECT_FALSE(CellUnderPointer(-1, 0, 34, 7));
}

TEST(ColourChart, CodesNameTheirCellOrAreRefused) {
  // A code is the page counted from 1, then the column letter, then the row letter: 12CF is page
  // index 11, column 2, row 5. Pages end at 62 and letters at P, in either case. WrongValue is a
  // well-formed code outside those limits, Unreadable one of another form.
  struct {
    const char* text;
    TChartCodeEntry::TKind kind;
    int page, column, row;
  } cases[] = {
      {"61AA", TChartCodeEntry::Valid, 60, 0, 0},   {"1AA", TChartCodeEntry::Valid, 0, 0, 0},
      {"1aa", TChartCodeEntry::Valid, 0, 0, 0},     {"12CF", TChartCodeEntry::Valid, 11, 2, 5},
      {"62PP", TChartCodeEntry::Valid, 61, 15, 15}, {"63AA", TChartCodeEntry::WrongValue, 0, 0, 0},
      {"0AA", TChartCodeEntry::WrongValue, 0, 0, 0}, {"1AQ", TChartCodeEntry::WrongValue, 0, 0, 0},
      {"12", TChartCodeEntry::Unreadable, 0, 0, 0},  {"XAA", TChartCodeEntry::Unreadable, 0, 0, 0},
      {"1 AA", TChartCodeEntry::Unreadable, 0, 0, 0}, {"", TChartCodeEntry::Empty, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TChartCodeEntry e = ParseChartCode(c.text);
    EXPECT_EQ(e.Kind, c.kind) << c.text;
    if (c.kind != TChartCodeEntry::Valid) continue;
    EXPECT_EQ(e.Page, c.page) << c.text;
    EXPECT_EQ(e.Column, c.column) << c.text;
    EXPECT_EQ(e.Row, c.row) << c.text;
  }
  EXPECT_EQ(ChartCode(12, 2, 5), "12CF");
  // Column 16 would need a letter after P, so there is no code for it.
  EXPECT_EQ(ChartCode(1, 16, 0), "");
}

TEST(ColourChart, CodeCellsGiveTheGreyAndStandardColours) {
  // 61AA: L* 100; 1AA: hue 0, L* 92, a* 11.
  EXPECT_EQ(SelectChartCellBytes(60, 0, 0, {}), (TLabBytes{255, 128, 128}));
  EXPECT_EQ(SelectChartCellBytes(0, 0, 0, {}), (TLabBytes{235, 139, 128}));  // 92 x 2.55 = 234.6
  // Page 62 row P column P: Trunc(0 + 0.5) = 0.
  EXPECT_EQ(SelectChartCellBytes(61, 15, 15, {}), (TLabBytes{0, 128, 128}));
  std::vector<std::uint8_t> chart = UniformChart({10, 20, 30});
  // Page 11, row 5, column 2. All other cells hold another colour, so a swap of row and column
  // would show.
  SetChartCell(chart, 11 * 256 + 5 * 16 + 2, {1, 2, 3});
  EXPECT_EQ(SelectChartCellBytes(11, 2, 5, chart), (TLabBytes{1, 2, 3}));
  // The grey page stays computed with a chart file.
  EXPECT_EQ(SelectChartCellBytes(60, 0, 0, chart), (TLabBytes{255, 128, 128}));
}

TEST(ColourChart, NearestCellKeepsTheFirstOfEqualDifferences) {
  std::vector<std::uint8_t> chart = UniformChart({128, 128, 128});
  SetChartCell(chart, 300, {200, 140, 120});
  SetChartCell(chart, 5000, {200, 140, 120});
  auto found = FindNearestChartCell(DecodeLabL(200), 12, -8, false, nullptr, chart);
  ASSERT_TRUE(found);
  // Cell 300 is page 1 with 44 left over: column 44 % 16 = 12, row 44 / 16 = 2. Cell 5000 holds
  // the same colour and must lose because it comes later.
  EXPECT_EQ(*found, (TChartPosition{1, 300 % 16, (300 % 256) / 16}));
  // All cells equal: the very first.
  found = FindNearestChartCell(10, 10, 10, false, nullptr, UniformChart({0, 0, 0}));
  EXPECT_EQ(*found, (TChartPosition{0, 0, 0}));

  // Standard mode: a hue cell of the 12-row layout and a grey one.
  found = FindNearestChartCell(92, 11, 0, false, nullptr, {});
  EXPECT_EQ(*found, (TChartPosition{0, 0, 0}));
  found = FindNearestChartCell(100, 0, 0, false, nullptr, {});
  EXPECT_EQ(*found, (TChartPosition{60, 0, 0}));
}

TEST(ColourChart, NearestCodeInStandardModeSelectsTheColourItWasFoundFor) {
  // The library page shows the code of the nearest cell; typing that code
  // must give back that cell, greys included.
  const struct {
    float L, a, b;
  } wanted[] = {{50, 0, 0}, {23.7f, 0, 0}, {0, 0, 0}, {81, 0, 0}, {92, 11, 0}, {100, 0, 0}};
  for (const auto& w : wanted) {
    const auto found = FindNearestChartCell(w.L, w.a, w.b, false, nullptr, {});
    ASSERT_TRUE(found);
    // Positions count pages from 0 and ChartCode from 1; ParseChartCode takes the one off again.
    const std::string code = ChartCode(found->Page + 1, found->Column, found->Row);
    const TChartCodeEntry entry = ParseChartCode(code);
    ASSERT_EQ(entry.Kind, TChartCodeEntry::Valid) << code;
    const TLabBytes got = SelectChartCellBytes(entry.Page, entry.Column, entry.Row, {});
    const float de = TCMProfile::DeltaE2000(DecodeLabL(got[0]), DecodeLabAB(got[1]), DecodeLabAB(got[2]), w.L, w.a,
                                            w.b, 1, 1, 1);
    // A limit and not equality, because cells hold whole L* values: 23.7 can be met only
    // approximately.
    EXPECT_LT(de, 1.0f) << "L* " << w.L << " gave the code " << code << ", which selects L* " << DecodeLabL(got[0]);
  }
}

TEST(ColourChart, NearestCellInGamutOnlySkipsCellsThePrinterCannotReproduce) {
  const TCMProfile& p = ChartTestProfile();
  const TLabBytes outside{128, 0, 255};  // L* 50, a* -128, b* 127
  // If the printer could reproduce this colour, the checks below would say nothing about skipping.
  ASSERT_FALSE(p.IsLabBytesInGamut(outside[0], outside[1], outside[2]));
  std::vector<std::uint8_t> chart = UniformChart(outside);
  EXPECT_FALSE(FindNearestChartCell(50, -128, 127, true, &p, chart));
  EXPECT_TRUE(FindNearestChartCell(50, -128, 127, false, &p, chart));
  SetChartCell(chart, 7000, {128, 128, 128});
  auto found = FindNearestChartCell(50, -128, 127, true, &p, chart);
  ASSERT_TRUE(found);
  // 7000 = 27 x 256 + 88, so page 27, column 8, row 5. This grey is far from the wanted colour but
  // is the one cell in gamut.
  EXPECT_EQ(*found, (TChartPosition{7000 / 256, 7000 % 16, (7000 % 256) / 16}));
  // Standard mode in gamut: the nearest cell is one the printer reproduces.
  found = FindNearestChartCell(50, -128, 127, true, &p, {});
  ASSERT_TRUE(found);
  const TLabBytes cell = SelectChartCellBytes(found->Page, found->Column, found->Row, {});
  EXPECT_TRUE(p.IsLabBytesInGamut(cell[0], cell[1], cell[2]));
}

TEST(ColourChart, ShippedChartHoldsSixtyPagesInsideTheDefaultPrinterGamut) {
  const std::string file = TDM::FindColourChartFile("LABChart.crt", BuildResourcesFolder());
  ASSERT_FALSE(file.empty()) << "the build makes LABChart.crt";
  auto bytes = ReadFileBytes(file, 1 << 20);
  ASSERT_TRUE(bytes);
  // 60 pages x 16 rows x 16 columns x 3 bytes.
  ASSERT_EQ(bytes->size(), 46080u);
  auto standard = FindStandardProfile();
  ASSERT_TRUE(standard);
  auto printer = OpenCMProfile(*standard);
  ASSERT_TRUE(printer);
  int outside = 0;
  for (std::size_t i = 0; i < bytes->size(); i += 3)
    outside += !printer->IsLabBytesInGamut((*bytes)[i], (*bytes)[i + 1], (*bytes)[i + 2]);
  EXPECT_EQ(outside, 0);
  // The file must match the generator byte for byte, so a change to the generator or to the
  // default profile calls for a newly made chart.
  EXPECT_EQ(*bytes, MakeColourChartBytes(*printer));
  // Chroma grows along a row of a page.
  const TLabBytes c0 = ChartFileCell(*bytes, 0, 8, 0), c15 = ChartFileCell(*bytes, 0, 8, 15);
  EXPECT_GT(c15[1], c0[1]);
}
