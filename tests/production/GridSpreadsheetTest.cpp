/*
 * Checks the spreadsheet export of a grid of cells. The sheet name rules are tested on their own;
 * the file itself is written to a test folder and read back by a Python script with openpyxl, so
 * that writer and reader share no code. The machine running the test therefore needs Python with
 * that library.
 */
#include "production/GridSpreadsheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ProductionFixture.h"

namespace {

// Each character a sheet name may not hold becomes one "_", quotes at the ends are dropped and an
// empty name becomes "Sheet1". Names are cut at 31 characters, not bytes: é takes two bytes in
// UTF-8 and must not be split.
TEST(GridSpreadsheet, SheetNamesAreMadeAcceptable) {
  struct {
    const char* wanted;
    const char* name;
  } cases[] = {{"", "Sheet1"},
               {"/fabrics/shirt Colorway blue", "_fabrics_shirt Colorway blue"},
               {"a[b]:c*d?e\\f", "a_b__c_d_e_f"},
               {"'quoted'", "quoted"},
               {"0123456789012345678901234567890123", "0123456789012345678901234567890"},
               {"ééééééééééééééééééééééééééééééééé", "ééééééééééééééééééééééééééééééé"}};
  for (const auto& c : cases) EXPECT_EQ(SpreadsheetSheetName(c.wanted), c.name) << c.wanted;
}

TEST(GridSpreadsheet, WritesTextsNumbersColoursAndMergesReadBackByAnotherReader) {
  const std::string dir = TestFolder("gridsheet");
  TSpreadsheetGrid g;
  g.Rows = 3;
  g.Columns = 3;
  g.Cells.resize(9);
  g.SheetName = "creel/one";
  g.At(0, 0).Text = "Machine Side";
  g.Merges.push_back({0, 0, 0, 2});
  g.At(1, 0).Text = "A";
  // The low byte is red, so this reads back as FFC00000 in alpha, red, green, blue order.
  g.At(1, 0).Background = 0x0000C0;  // red, in the document's byte order
  g.At(1, 0).Foreground = 0xFFFFFF;
  g.At(1, 1).Text = "640";
  g.At(1, 2).Text = "007";  // not a plain number: stays a text
  g.At(2, 2).Text = "B";
  g.At(2, 2).Underline = true;
  const std::string file = dir + "table.xlsx";
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("old")));
  ASSERT_TRUE(WriteGridSpreadsheet(g, file));
  const std::string script = dir + "read.py";
  // The stream is a temporary that closes at the end of this statement, so the script is complete
  // on disk before Python starts.
  std::ofstream(script) << "import sys, openpyxl\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "print(ws.title, ws['A1'].value, ws['A2'].value, ws['A2'].fill.fgColor.rgb, ws['A2'].font.color.rgb,\n"
                           "      repr(ws['B2'].value), repr(ws['C2'].value), ws['C3'].font.underline,\n"
                           "      [str(r) for r in ws.merged_cells.ranges])\n";
  const std::string out = dir + "out.txt";
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // Errors go to the same output file, which the assertion below prints if the command fails.
  const std::string command = python + " '" + script + "' '" + file + "' > '" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << FileText(out);
  EXPECT_EQ(FileText(out), "creel_one Machine Side A FFC00000 FFFFFFFF 640 '007' single ['A1:C1']\n");
  // No folder to write into: failure, nothing left behind.
  EXPECT_FALSE(WriteGridSpreadsheet(g, dir + "missing/table.xlsx"));
  // Eight cells no longer fill 3 x 3, and such a grid is refused.
  g.Cells.pop_back();
  EXPECT_FALSE(WriteGridSpreadsheet(g, file));
  EXPECT_NE(FileText(file), "old");
  std::filesystem::remove_all(dir);
}

}  // namespace
