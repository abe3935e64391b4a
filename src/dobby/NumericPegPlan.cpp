/*
 * Turns the peg plan into a grid of strings, then writes such a grid to a worksheet.
 * BuildNumericPegPlan reads the document once and the export works from the grid alone, so later
 * changes to the document do not reach it. Both halves rely on the same layout: even columns hold
 * pair numbers, odd columns shaft lists, and rows come in twos.
 */
#include "dobby/NumericPegPlan.h"

#include <xlsxwriter.h>

#include <cmath>

#include "document/FabricDocument.h"
#include "platform/DelphiMath.h"
#include "platform/XlsxFile.h"

TNumericPegPlanGrid BuildNumericPegPlan(const TFabricDocument& d) {
  TNumericPegPlanGrid g;
  const int picks = std::max(d.PegPlanPicks, 0);
  // 12 picks give 1.7, rounded to 2 row pairs. A multiple of ten lands on a half, where the
  // rounding rule decides whether a blank row pair follows.
  g.RowPairs = int(delphi::Round(double(picks) / 10.0 + 0.5));
  g.Cells.assign(std::size_t(2 * g.RowPairs), std::vector<std::string>(TNumericPegPlanGrid::Columns));
  for (int b = 0; b < g.RowPairs; ++b) {
    for (int j = 0; j < 5; ++j) g.Cells[std::size_t(2 * b)][std::size_t(2 * j)] = std::to_string(5 * b + j + 1);
    for (int k = 0; k < 10; ++k) {
      const int i = 10 * b + k;
      // The last row pair may be partly filled: its remaining lists stay empty though their
      // numbers are already set.
      if (i >= picks) break;
      std::string list;
      for (int s = 0; s < d.ShaftCount; ++s)
        if (d.PegPoint(i, s) == 0) list += (list.empty() ? "" : ",") + std::to_string(s + 1);
      // Pick index 13 has b = 1 and k = 3, so it goes to row 3, column 3, the lower line of pair
      // 7.
      g.Cells[std::size_t(2 * b + k % 2)][std::size_t(2 * (k / 2) + 1)] = list;
    }
  }
  return g;
}

namespace {

bool FillNumericPegPlan(lxw_workbook* book, const TNumericPegPlanGrid& grid) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* centred = workbook_add_format(book);
  format_set_align(centred, LXW_ALIGN_CENTER);
  format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
  format_set_border(centred, LXW_BORDER_THIN);
  bool ok = sheet != nullptr;
  for (int c = 0; ok && c < TNumericPegPlanGrid::Columns; ++c)
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), c % 2 ? 24 : 6, nullptr);
  for (std::size_t r = 0; ok && r < grid.Cells.size(); ++r) {
    for (int c = 0; c < TNumericPegPlanGrid::Columns; ++c) {
      const std::string& text = grid.Cells[r][std::size_t(c)];
      if (c % 2 == 0) {
        // The merge covers this row and the next, so the grid must have an even number of rows;
        // the lower number cell is skipped.
        if (r % 2 == 0)
          ok &= worksheet_merge_range(sheet, lxw_row_t(r), lxw_col_t(c), lxw_row_t(r + 1), lxw_col_t(c), text.c_str(),
                                      centred) == LXW_NO_ERROR;
      } else {
        ok &= worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.c_str(), centred) == LXW_NO_ERROR;
      }
    }
  }
  return ok;
}

}  // namespace

bool ExportNumericPegPlan(const TNumericPegPlanGrid& grid, const std::string& fileName) {
  return WriteWorkbookAtomic(fileName, [&](lxw_workbook* book) { return FillNumericPegPlan(book, grid); });
}
