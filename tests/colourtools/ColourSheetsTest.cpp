// The colour sheets: the gradient table, the records of the library sheet,
// and a sheet prepared by the report engine with its rows, tiles and values.
#include <gtest/gtest.h>

#include "colourtools/ColourSheets.h"
#include "reports/CadReportObjects.h"
#include "reports/ReportObjects.h"
#include "reports/ReportTemplate.h"

namespace {

// The 49 entries form seven rows of seven with the given colour at index 24, so entry i lies (i %
// 7 - 3) steps along a* and (i / 7 - 3) steps along b*. With step 2, entry 0 is 10 - 6 = 4 and 20
// - 6 = 14, and entry 48 is 16 and 26.
TEST(ColourGradient, TwoAxesMoveAAlongTheInnerAndBAlongTheOuterStep) {
  const auto g = BuildGradient(50, 10, 20, {false, true, true}, 2);
  EXPECT_EQ(g[0].L, 50);
  EXPECT_EQ(g[0].A, 4);
  EXPECT_EQ(g[0].B, 14);
  EXPECT_EQ(g[48].A, 16);
  EXPECT_EQ(g[48].B, 26);
  EXPECT_EQ(g[24].A, 10);
  EXPECT_EQ(g[24].B, 20);
  EXPECT_EQ(g[24].Text, "50 | 10 | 20");
  // one step of a* within a row of seven
  EXPECT_EQ(g[1].A, 6);
  EXPECT_EQ(g[1].B, 14);
  // Both ends overshoot here: 125 + 6 = 131 is held at 127, and -126 - 6 = -132 is held at -127,
  // not at -128.
  const auto clamped = BuildGradient(50, 125, -126, {false, true, true}, 2);
  EXPECT_EQ(clamped[48].A, 127);
  EXPECT_EQ(clamped[0].B, -127);
}

TEST(ColourGradient, LightnessAloneClampsAtZeroAndTextsKeepThreeDigits) {
  const auto g = BuildGradient(22.5L, 1.23456L, -0.5L, {true, false, false}, 5);
  // With one axis the 49 entries are a single line of steps around index 24. At i = -5 the sum is
  // -2.5 and becomes 0; at i = 16 it is 102.5 and becomes 100.
  for (int i = -24; i <= 24; ++i) {
    const long double expected = std::max(0.0L, 22.5L + 5 * i);
    EXPECT_EQ(g[std::size_t(i + 24)].L, std::min(100.0L, expected)) << i;
  }
  EXPECT_EQ(g[0].L, 0);
  EXPECT_EQ(g[24].Text, "22.5 | 1.23 | -0.5");
  EXPECT_EQ(GradientCodeCoul(22.5L, 1.23456L, -0.5L), "L : 22.50 a : 1.23 b : -0.50");
  EXPECT_EQ(LibraryCodeCoul(22.5L, 0.1L, -3), "L : 22.5 a : 0.1 b : -3");
}

TEST(ColourSheets, ThreeCheckedOfTenPrintThreeRowsInListOrderWithTheirTiles) {
  RegisterCadReportObjects();
  std::vector<bool> checked(10, false);
  // The boxes are ticked out of order on purpose: the result must follow the list, 2, 5, 7, and
  // not the order of ticking.
  checked[7] = checked[2] = checked[5] = true;
  const auto records = LibrarySheetRecords(10, checked, true);
  EXPECT_EQ(records, (std::vector<int>{2, 5, 7}));
  // With the last argument false the ticks are not consulted, so an empty vector is accepted and
  // all three records come back.
  EXPECT_EQ(LibrarySheetRecords(3, {}, false), (std::vector<int>{0, 1, 2}));

  std::vector<TColourSheetRow> rows;
  for (int r : records)
    rows.push_back({"Coloris " + std::to_string(r), "gamme.clr", LibraryCodeCoul(r, 0, 0), "",
                    {std::uint8_t(10 * r), 0, 200}});
  TReportTemplate report = TReportTemplate::Parse(LibrarySheetTemplateText());
  TColourSheetRun run;
  run.Footer = false;
  const TPreparedReport prepared = PrepareColourSheet(report, ColourSheetDataSet, rows, false, run);
  ASSERT_EQ(prepared.Pages.size(), 1u);
  std::vector<std::string> cells;
  std::vector<std::uint32_t> tiles;
  bool fileName = false;
  for (const auto& item : prepared.Pages[0].Items) {
    if (item.Kind == TDisplayKind::Text && item.Text.rfind("Coloris ", 0) == 0) cells.push_back(item.Text);
    if (item.Kind == TDisplayKind::Text && item.Text == "gamme.clr") fileName = true;
    // The first pixel stands for the whole tile. Its red and blue bytes are packed into one
    // number; red is 10 times the record number, so record 2 gives 20 and each tile can be matched
    // to its row.
    if (item.Kind == TDisplayKind::Image && item.Image && !item.Image->Rgba.empty())
      tiles.push_back(std::uint32_t(item.Image->Rgba[0]) << 16 | std::uint32_t(item.Image->Rgba[2]));
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"Coloris 2", "Coloris 5", "Coloris 7"}));
  EXPECT_TRUE(fileName);
  EXPECT_EQ(tiles, (std::vector<std::uint32_t>{20u << 16 | 200, 50u << 16 | 200, 70u << 16 | 200}));
  EXPECT_EQ(prepared.Author, "Vexa\xC2\xAE");
}

TEST(ColourSheets, AUsersTemplateMayWriteTheValuesInAnyCaseAndGetsTheFooter) {
  const std::string text = LibrarySheetTemplateText();
  std::string custom = text;
  // Only the letter case of the first value changes; the second is added to the same text, so one
  // printed item must show both values filled in.
  custom.replace(custom.find("[Cell]"), 6, "[CELL] [codecoul]");
  TReportTemplate report = TReportTemplate::Parse(custom);
  const TPreparedReport prepared =
      PrepareColourSheet(report, ColourSheetDataSet, {{"Bleu", "f.clr", "L : 1 a : 2 b : 3", "", {}}}, false, {});
  bool row = false, footer = false;
  for (const auto& item : prepared.Pages.at(0).Items) {
    row = row || item.Text == "Bleu L : 1 a : 2 b : 3";
    footer = footer || item.Text.find("Imprimé avec ZE-Vozo") != std::string::npos;
  }
  EXPECT_TRUE(row);
  EXPECT_TRUE(footer);
}

}  // namespace
