/*
 * Turns a grid of texts, colours and merged ranges into one worksheet. The grid's shape is checked
 * first, then a callback fills the workbook: merged ranges go in before the single cells, and a
 * shared map marks what they cover so that the cell pass leaves it alone. Formats are cached by
 * look, and the first library error stops the filling and comes back as false.
 */
#include "production/GridSpreadsheet.h"

#include <xlsxwriter.h>

#include <charconv>
#include <map>
#include <tuple>

#include "platform/XlsxFile.h"

namespace {

std::uint32_t SpreadsheetRgb(TColor c) { return std::uint32_t(RedOf(c)) << 16 | std::uint32_t(GreenOf(c)) << 8 | BlueOf(c); }

// Cuts after whole UTF-8 characters.
std::string SpreadsheetCut(const std::string& s, std::size_t characters) {
  std::size_t i = 0, count = 0;
  while (i < s.size() && count < characters) {
    ++i;
    while (i < s.size() && (std::uint8_t(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return s.substr(0, i);
}

// A number only when the whole text is one: "12" converts, but "007", "12 " and "+5" stay text so
// that codes keep their form. The limit of 15 characters keeps the value within what a double
// holds exactly.
std::optional<double> SpreadsheetWholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return double(v);
}

}  // namespace

std::string SpreadsheetSheetName(const std::string& wanted) {
  std::string name;
  for (char ch : wanted) name += std::string_view("[]:*?/\\").find(ch) == std::string_view::npos ? ch : '_';
  // The cut comes before the apostrophes are stripped, since cutting at 31 characters can leave a
  // new one at the end.
  name = SpreadsheetCut(name, 31);
  while (!name.empty() && name.front() == '\'') name.erase(name.begin());
  while (!name.empty() && name.back() == '\'') name.pop_back();
  return name.empty() ? "Sheet1" : name;
}

namespace {

bool FillGridSpreadsheet(lxw_workbook* book, const TSpreadsheetGrid& grid) {
  const std::string sheetName = SpreadsheetSheetName(grid.SheetName);
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.c_str());
  bool ok = sheet != nullptr;
  // One format per look, as the workbook wants them shared.
  std::map<std::tuple<std::int64_t, std::int64_t, bool>, lxw_format*> formats;
  const auto formatOf = [&](const TSpreadsheetCell& c) {
    // A missing colour is -1, which no RGB value can equal, so black and "no colour" get separate
    // formats.
    const auto key = std::make_tuple(c.Background ? std::int64_t(SpreadsheetRgb(*c.Background)) : -1,
                                     c.Foreground ? std::int64_t(SpreadsheetRgb(*c.Foreground)) : -1, c.Underline);
    auto it = formats.find(key);
    if (it != formats.end()) return it->second;
    lxw_format* f = workbook_add_format(book);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(f, LXW_BORDER_THIN);
    if (c.Background) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, SpreadsheetRgb(*c.Background));
    }
    if (c.Foreground) format_set_font_color(f, SpreadsheetRgb(*c.Foreground));
    if (c.Underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    return formats.emplace(key, f).first->second;
  };
  std::vector<bool> merged(grid.Cells.size());
  for (const TSpreadsheetMerge& m : grid.Merges) {
    if (!ok) break;
    // Ranges outside the grid are dropped. A range of one cell is dropped too, because the library
    // refuses it as a merge; the cell pass below then writes it as a plain cell.
    if (m.Row < 0 || m.Column < 0 || m.LastRow >= grid.Rows || m.LastColumn >= grid.Columns || m.LastRow < m.Row ||
        m.LastColumn < m.Column || (m.LastRow == m.Row && m.LastColumn == m.Column))
      continue;
    const TSpreadsheetCell& first = grid.Cells[std::size_t(m.Row * grid.Columns + m.Column)];
    ok = worksheet_merge_range(sheet, lxw_row_t(m.Row), lxw_col_t(m.Column), lxw_row_t(m.LastRow), lxw_col_t(m.LastColumn),
                               first.Text.c_str(), formatOf(first)) == LXW_NO_ERROR;
    for (int r = m.Row; r <= m.LastRow; ++r)
      for (int c = m.Column; c <= m.LastColumn; ++c) merged[std::size_t(r * grid.Columns + c)] = true;
  }
  for (int r = 0; ok && r < grid.Rows; ++r)
    for (int c = 0; ok && c < grid.Columns; ++c) {
      const std::size_t i = std::size_t(r * grid.Columns + c);
      if (merged[i]) continue;
      const TSpreadsheetCell& cell = grid.Cells[i];
      // A cell with neither text nor background is left out of the sheet, so it has no border
      // either; a foreground or underline alone does not bring it in.
      if (cell.Text.empty() && !cell.Background) continue;
      lxw_format* f = formatOf(cell);
      if (auto number = SpreadsheetWholeNumber(cell.Text))
        ok = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), *number, f) == LXW_NO_ERROR;
      else if (cell.Text.empty())
        ok = worksheet_write_blank(sheet, lxw_row_t(r), lxw_col_t(c), f) == LXW_NO_ERROR;
      else
        ok = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.Text.c_str(), f) == LXW_NO_ERROR;
    }
  return ok;
}

}  // namespace

bool WriteGridSpreadsheet(const TSpreadsheetGrid& grid, const std::string& fileName) {
  // The fill indexes Cells by row * Columns + column without further checks, so the count must
  // match exactly before it starts.
  if (grid.Rows < 0 || grid.Columns < 0 || grid.Cells.size() != std::size_t(grid.Rows) * std::size_t(grid.Columns) ||
      grid.Rows > int(LXW_ROW_MAX) || grid.Columns > int(LXW_COL_MAX))
    return false;
  return WriteWorkbookAtomic(fileName, [&](lxw_workbook* book) { return FillGridSpreadsheet(book, grid); });
}
