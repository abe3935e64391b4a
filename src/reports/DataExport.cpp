// The table writers build the whole file in memory (the spreadsheet in a
// private temporary file) and rename it over the target, so a failed export
// leaves an older file whole.
#include "reports/DataExport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "platform/XlsxFile.h"

namespace {

// Gathers fabric data into a TExportTable of captions, widths and typed cells, and writes such a
// table as a spreadsheet, separated text, HTML or XML. BuildStandardExport and TableExportContents
// fill it from the datasets; SaveExportTable finds the format by the file's extension and passes
// the table to WriteExportFile, which calls one writer per format. FillCustomExportTable instead
// copies the records into the export dataset. The functions that read the datasets move their
// cursors, so a caller can't count on a position being kept. This list serves both the file filter
// and the extension lookup.
constexpr TExportFormatInfo DataExportFormats[] = {
    {TExportFormat::Excel, "Microsoft Excel", ".xlsx"}, {TExportFormat::Csv, "CSV", ".csv"},
    {TExportFormat::Text, "Text", ".txt"},          {TExportFormat::Html, "HTML", ".htm"},
    {TExportFormat::Xml, "XML", ".xml"}};

std::string DataExportLower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Shortest text that reads back as the same double, with a point.
std::string DataExportNumber(double v) {
  // NaN and infinity have no number form in the files, so they become empty text.
  if (!std::isfinite(v)) return {};
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// Days since 30 December 1899 as yyyy-mm-dd.
std::string DataExportDate(double days) {
  // Zero and negative values count as no date. The upper limit is 9999-12-31, the last day that
  // fits the four-digit year.
  if (!std::isfinite(days) || days <= 0 || days > 2958465) return {};
  using namespace std::chrono;
  // The fraction of a day is dropped: 45000.75 becomes day 45000, which is 2023-03-15.
  const sys_days day = sys_days(year{1899} / December / 30) + std::chrono::days(std::int64_t(std::floor(days)));
  const year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  return text;
}

TExportCell DataExportCellOf(const TDataSet& table, int field) {
  // The range test comes first because a field looked up by name may be missing and come as -1. A
  // missing field, an empty table and a null all give the same empty cell.
  if (field < 0 || field >= table.FieldCount() || table.IsEmpty() || table.IsNull(field)) return {};
  const TFieldType type = table.Def().Fields[std::size_t(field)].Type;
  switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt: return table.AsInteger(field);
    case TFieldType::Float:
    case TFieldType::Currency: return table.AsFloat(field);
    // Dates leave here as text, so the spreadsheet and XML writers treat them as strings, not
    // numbers.
    case TFieldType::Date: return DataExportDate(table.AsFloat(field));
    default:
      // Binary blobs such as pictures stay empty, while text blobs are exported like other
      // strings.
      if (IsBlobType(type) && !IsTextType(type)) return {};
      return table.AsString(field);
  }
}

// Width in characters for the spreadsheet and XML columns. A declared field size wins; otherwise
// the type decides, and an unknown field gets 10.
int DataExportWidthOf(const TDataSet& table, int field) {
  if (field < 0 || field >= table.FieldCount()) return 10;
  const TFieldDef& f = table.Def().Fields[std::size_t(field)];
  if (f.Size > 0) return f.Size;
  switch (f.Type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt: return 10;
    case TFieldType::Float:
    case TFieldType::Currency: return 12;
    case TFieldType::Date: return 10;
    default: return 40;
  }
}

std::string DataExportCellText(const TExportCell& c) {
  if (auto* i = std::get_if<std::int64_t>(&c)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&c)) return DataExportNumber(*d);
  if (auto* s = std::get_if<std::string>(&c)) return *s;
  return {};
}

// Quotes a field only when it holds a semicolon, a quote or a line end, and doubles the quotes
// inside: a;"b" becomes "a;""b""". The semicolon tested here is the separator WriteExportFile
// passes for CSV, so the two must change together.
std::string DataExportCsvField(const std::string& s) {
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Works in one pass over the source, so the ampersands it adds are not escaped again. Apostrophes
// stay as they are, which suits element text and attributes in double quotes, but not attributes
// in single quotes.
std::string DataExportEscapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than tab and line ends cannot stand in XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
        else out += c;
    }
  }
  return out;
}

// The separator also chooses how awkward characters are handled. With a tab they are replaced by
// spaces, as that format has no quoting here; with another separator the field is quoted and keeps
// its text unchanged.
std::string DataExportCsv(const TExportTable& t, char separator) {
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) out += separator;
      if (separator == '\t') {
        // Tabs and line ends inside a text would break the row.
        std::string s = cells[i];
        std::replace_if(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        out += s;
      } else {
        out += DataExportCsvField(cells[i]);
      }
    }
    out += "\r\n";
  };
  line(t.Captions);
  for (const auto& row : t.Rows) {
    std::vector<std::string> cells;
    for (const auto& c : row) cells.push_back(DataExportCellText(c));
    line(cells);
  }
  return out;
}

std::string DataExportHtml(const TExportTable& t) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Export</title></head><body>\n<table border=\"1\">\n<tr>";
  for (const auto& c : t.Captions) out += "<th>" + DataExportEscapeXml(c) + "</th>";
  out += "</tr>\n";
  for (const auto& row : t.Rows) {
    out += "<tr>";
    // An empty cell still writes its element, so the cells after it stay under their captions.
    for (const auto& c : row) out += "<td>" + DataExportEscapeXml(DataExportCellText(c)) + "</td>";
    out += "</tr>\n";
  }
  return out + "</table>\n</body></html>\n";
}

std::string DataExportXml(const TExportTable& t) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export>\n<columns>\n";
  for (std::size_t i = 0; i < t.Captions.size(); ++i)
    out += "<column index=\"" + std::to_string(i) + "\" width=\"" +
           std::to_string(i < t.Widths.size() ? t.Widths[i] : 0) + "\">" + DataExportEscapeXml(t.Captions[i]) + "</column>\n";
  out += "</columns>\n";
  for (const auto& row : t.Rows) {
    out += "<row>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The type attribute lets a reader tell an empty cell from a text of no length, which look
      // the same in the element's content.
      const char* kind = std::holds_alternative<std::int64_t>(row[i])  ? "integer"
                         : std::holds_alternative<double>(row[i])      ? "real"
                         : std::holds_alternative<std::string>(row[i]) ? "text"
                                                                       : "empty";
      out += "<cell index=\"" + std::to_string(i) + "\" type=\"" + kind + "\">" +
             DataExportEscapeXml(DataExportCellText(row[i])) + "</cell>";
    }
    out += "</row>\n";
  }
  return out + "</export>\n";
}

// Each loop tests ok, so the first failed write ends the filling and false goes back to
// WriteWorkbookAtomic.
bool DataExportFillXlsx(lxw_workbook* book, const TExportTable& t) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  bool ok = sheet != nullptr;
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  for (std::size_t c = 0; ok && c < t.Captions.size(); ++c) {
    // Field sizes can be far too wide or narrow for a sheet: a size of 255 is held to 60 and a
    // size of 1 raised to 2.
    const int width = c < t.Widths.size() ? std::clamp(t.Widths[c], 2, 60) : 10;
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(width), nullptr);
    ok &= worksheet_write_string(sheet, 0, lxw_col_t(c), t.Captions[c].c_str(), bold) == LXW_NO_ERROR;
  }
  for (std::size_t r = 0; ok && r < t.Rows.size(); ++r) {
    for (std::size_t c = 0; ok && c < t.Rows[r].size(); ++c) {
      const auto& cell = t.Rows[r][c];
      // Row 0 holds the captions, so the data begins one row lower.
      const auto row = lxw_row_t(r + 1);
      // Number cells take a double, which holds whole numbers exactly up to 2^53.
      if (auto* i = std::get_if<std::int64_t>(&cell)) ok &= worksheet_write_number(sheet, row, lxw_col_t(c), double(*i), nullptr) == LXW_NO_ERROR;
      else if (auto* d = std::get_if<double>(&cell)) {
        // A value that is not finite leaves its cell unwritten and does not count as a failure;
        // the same goes for an empty string below.
        if (std::isfinite(*d)) ok &= worksheet_write_number(sheet, row, lxw_col_t(c), *d, nullptr) == LXW_NO_ERROR;
      } else if (auto* s = std::get_if<std::string>(&cell)) {
        if (!s->empty()) ok &= worksheet_write_string(sheet, row, lxw_col_t(c), s->c_str(), nullptr) == LXW_NO_ERROR;
      }
    }
  }
  return ok;
}

bool DataExportXlsx(const TExportTable& t, const std::string& fileName) {
  return WriteWorkbookAtomic(fileName, [&](lxw_workbook* book) { return DataExportFillXlsx(book, t); });
}

// Caption keys of the article columns 0..64; empty for the free texts
// (39..48) and for "Contexture" (62), which have none.
constexpr const char* StandardCaptionKeys[] = {
    "IDS_396", "IDS_397", "IDS_398", "IDS_399", "IDS_400", "IDS_401", "IDS_402", "IDS_403", "IDS_404", "IDS_405",
    "IDS_406", "IDS_407", "IDS_408", "IDS_409", "IDS_410", "IDS_411", "IDS_412", "IDS_413", "IDS_414", "IDS_415",
    "IDS_416", "IDS_417", "IDS_418", "IDS_419", "IDS_420", "IDS_421", "IDS_422", "IDS_423", "IDS_424", "IDS_425",
    "IDS_426", "IDS_427", "IDS_428", "IDS_429", "IDS_430", "IDS_431", "IDS_432", "IDS_433", "IDS_140", "",
    "",        "",        "",        "",        "",        "",        "",        "",        "",        "IDS_435",
    "IDS_436", "IDS_437", "IDS_438", "IDS_439", "IDS_440", "IDS_441", "IDS_442", "IDS_443", "IDS_444", "IDS_445",
    "IDS_446", "IDS_447", "",        "IDS_448", "IDS_449"};
// The Article field of each article column; empty where the value is computed.
constexpr const char* StandardArticleFields[] = {
    "Name", "", "VarNumber", "Colorway", "WeaveName", "DesignName", "RawWidth", "ReedSpace", "FinishedWidth",
    "ReedNumber", "Denting", "Dents", "WarpNBYarn", "SelvedgesLeft", "SelvedgesRight", "SelvedgesDenting",
    "WarpDensity", "WeavingIn1", "WarpLoss1", "WarpLength1", "FinishedLength", "WeftWaste", "WeftDensity",
    "TotalWarpWeight", "TotalWeftWeight", "TotalWeight", "WeightMl", "WeightM2", "WarpPattern", "WeftPattern",
    "Price", "BarCode", "WarpSequenceRepeat", "WeftSequenceRepeat", "ThreadingRepeat", "PegPlanRepeat",
    "WarpFinishedDensity", "WeftFinishedDensity", "Date", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6",
    "Text7", "Text8", "Text9", "Text10", "ThreadlingMemo", "WeavingMemo", "FinishingMemo", "WarpingMemo",
    "WeavingIn2", "WarpLoss2", "WarpLength2", "WarpNBYarn1", "WarpNBYarn2", "WarpSequenceRepeat1",
    "WarpSequenceRepeat2", "Shrinkage", "Composition", "Contexture", "", ""};
// Both lists are indexed by the same column number in BuildStandardExport, whose loops run to 65,
// so an entry added to one needs its partner in the other and a new count there.
static_assert(std::size(StandardCaptionKeys) == 65 && std::size(StandardArticleFields) == 65);

struct TYarnColumn {
  const char* Key;
  const char* Field;
};
// These nine columns repeat for each warp colour, and the six of WeftColumns for each weft colour.
// StandardExportColumnCount holds both numbers as literals and must follow a change here.
constexpr TYarnColumn WarpColumns[] = {{"IDS_450", "YarnNumber"},     {"IDS_451", "WarpName"},
                                       {"IDS_452", "RepeatThreads"},  {"IDS_453", "DesignThreads"},
                                       {"IDS_454", "SelvedgesThread"}, {"IDS_455", "TotalThreads"},
                                       {"IDS_456", "Percentage"},     {"IDS_457", "Consumption"},
                                       {"IDS_426", "Price"}};
constexpr TYarnColumn WeftColumns[] = {{"IDS_450", "YarnNumber"},  {"IDS_451", "WeftName"},
                                       {"IDS_452", "RepeatThreads"}, {"IDS_456", "Percentage"},
                                       {"IDS_457", "Consumption"}, {"IDS_426", "Price"}};

// A missing field, an empty table or a null counts as 0, so the weight sums can go on without
// special cases.
double DataExportFloat(const TDataSet& t, const char* field) {
  const int i = t.FieldIndex(field);
  if (i < 0 || t.IsEmpty() || t.IsNull(i)) return 0;
  return t.AsFloat(i);
}

// Gives 0 for a zero divisor or a result that is not finite, so a yarn without a NmValue adds
// nothing to the weight.
double DataExportRatio(double a, double b) { return b != 0 && std::isfinite(a / b) ? a / b : 0; }

}  // namespace

std::span<const TExportFormatInfo> ExportFormats() { return DataExportFormats; }

std::string XmlEscapedText(const std::string& text) { return DataExportEscapeXml(text); }

std::string ExportFormatFilter() {
  std::string filter;
  // Builds pairs of label and pattern joined by bars, beginning "Microsoft Excel
  // (*.xlsx)|*.xlsx|CSV (*.csv)|*.csv".
  for (const auto& f : DataExportFormats)
    filter += std::string(filter.empty() ? "" : "|") + f.Name + " (*" + f.Extension + ")|*" + f.Extension;
  return filter;
}

std::optional<TExportFormat> ExportFormatOfFile(const std::string& fileName) {
  // Only the file's extension is lowered, so .XLSX matches, and the extensions in the list must be
  // kept in lower case.
  const std::string ext = DataExportLower(ExtractFileExt(fileName));
  for (const auto& f : DataExportFormats)
    if (ext == f.Extension) return f.Format;
  return std::nullopt;
}

int StandardExportColumnCount(int warpColours, int weftColours) {
  // Two warp and three weft colours give 65 + 18 + 18 = 101 columns.
  return 65 + 9 * std::max(0, warpColours) + 6 * std::max(0, weftColours);
}

// Makes one row per colourway: the 65 article columns, then a block for each warp colour, then one
// for each weft colour. Captions, widths and cells are added in the same order in separate loops,
// so a change to one must be made in all.
TExportTable BuildStandardExport(TDM& dm) {
  const auto& d = dm.Doc();
  const int w = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const int f = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  auto& tables = dm.Tables();
  TDataSet& article = tables.ArticleTable;
  TDataSet& warp = tables.WarpTable;
  TDataSet& weft = tables.WeftTable;
  // The free texts' captions as the settings name them now.
  try {
    // An EWeaveError here does not stop the export; the captions dm holds at that point are used.
    dm.GetCustomField();
  } catch (const EWeaveError&) {
  }
  TExportTable t;
  for (int c = 0; c < 65; ++c) {
    std::string caption;
    if (c >= 39 && c <= 48) {
      // Column 39 takes the first custom caption, or "Text1" when that is empty; column 48 takes
      // the tenth, or "Text10".
      caption = dm.CustomFieldCaptions[std::size_t(c - 39)];
      if (caption.empty()) caption = "Text" + std::to_string(c - 38);
    } else if (c == 62) {
      caption = "Contexture";
    } else {
      caption = LangText(StandardCaptionKeys[c]);
    }
    t.Captions.push_back(caption);
    int width = 2;
    // Columns 1, 63 and 64 are counts taken from the document and have no field to ask, so they
    // keep the width 2.
    if (c != 1 && c != 63 && c != 64) width = DataExportWidthOf(article, article.FieldIndex(StandardArticleFields[c]));
    t.Widths.push_back(width);
  }
  for (int k = 0; k < w; ++k)
    for (const auto& col : WarpColumns) {
      t.Captions.push_back(LangText(col.Key));
      t.Widths.push_back(DataExportWidthOf(warp, warp.FieldIndex(col.Field)));
    }
  for (int k = 0; k < f; ++k)
    for (const auto& col : WeftColumns) {
      t.Captions.push_back(LangText(col.Key));
      t.Widths.push_back(DataExportWidthOf(weft, weft.FieldIndex(col.Field)));
    }

  const int rows = std::clamp(d.ColourwayCount, 0, MaxColourways);
  TProgressScope progress("", 100);
  for (int index = 0; index < rows; ++index) {
    // RecNo counts from 1: at index 1 a cursor on record 1 moves to record 2, and one already
    // there stays.
    if (article.RecNo() - 1 < index) article.Next();
    std::vector<TExportCell> row;
    row.reserve(t.Captions.size());
    for (int c = 0; c < 65; ++c) {
      if (c == 1) row.emplace_back(std::int64_t(d.ColourwayCount));
      else if (c == 63) row.emplace_back(std::int64_t(d.WarpColourCount));
      else if (c == 64) row.emplace_back(std::int64_t(d.WeftColourCount));
      else row.push_back(DataExportCellOf(article, article.FieldIndex(StandardArticleFields[c])));
    }
    double warpPart = 0, weftPart = 0;
    warp.First();
    for (int k = 0; k < w; ++k) {
      // With fewer yarn records than colours the rest of the blocks are filled with empty cells.
      // Without them the weft columns would slide under the warp captions.
      const bool has = !warp.IsEmpty() && !warp.Eof();
      for (const auto& col : WarpColumns) row.push_back(has ? DataExportCellOf(warp, warp.FieldIndex(col.Field)) : TExportCell{});
      if (has) {
        // Threads lengthened by the WeavingIn1 percentage, divided by NmValue: 2000 threads, 5
        // percent and 50 give 2100 / 50 = 42.
        warpPart += DataExportRatio(DataExportFloat(warp, "TotalThreads") * (1 + DataExportFloat(article, "WeavingIn1") / 100),
                                    DataExportFloat(warp, "NmValue"));
        warp.Next();
      }
    }
    weft.First();
    for (int k = 0; k < f; ++k) {
      const bool has = !weft.IsEmpty() && !weft.Eof();
      for (const auto& col : WeftColumns) row.push_back(has ? DataExportCellOf(weft, weft.FieldIndex(col.Field)) : TExportCell{});
      if (has) {
        // The value as if every pick were this yarn, then scaled below by its share of the repeat.
        // A density of 20, a reed space of 160 and a NmValue of 40 give 80; with 3 of 8 picks in
        // the repeat, 30 is added.
        const double perPick = DataExportRatio(DataExportFloat(article, "RawWeftDensity") * DataExportFloat(article, "ReedSpace"),
                                               DataExportFloat(weft, "NmValue"));
        weftPart += DataExportRatio(perPick * DataExportFloat(weft, "RepeatThreads"), DataExportFloat(article, "WeftSequenceRepeat"));
        weft.Next();
      }
    }
    // Under this setting the computed sum replaces the stored WeightMl (26) and WeightM2 (27).
    // Parts of 42 and 30 give 72, and over a RawWidth of 150 that makes 48. The indexes are
    // positions in StandardArticleFields and move with it.
    if (dm.Settings.TournelleVariant) {
      row[26] = warpPart + weftPart;
      row[27] = DataExportRatio(warpPart + weftPart, DataExportFloat(article, "RawWidth")) * 100;
    }
    t.Rows.push_back(std::move(row));
    if (rows) progress.Step((index + 1) * 100 / rows);
  }
  return t;
}

// Rebuilds the export table with one record per article record and returns how many were written.
// Fields are matched by position, not by name: the article's fields, then ExportYarnSlots warp
// blocks, then as many weft blocks.
int FillCustomExportTable(TDM& dm) {
  auto& tables = dm.Tables();
  TDataSet& article = tables.ArticleTable;
  TDataSet& warp = tables.WarpTable;
  TDataSet& weft = tables.WeftTable;
  TDataSet& out = tables.ExportTable;
  if (!out.Active()) out.Open();
  // Whatever the table held from an earlier run is discarded first.
  out.EmptyTable();
  const int a = article.FieldCount(), wf = warp.FieldCount(), ff = weft.FieldCount();
  const int heddles = article.FieldIndex("HeddlesSetting"), density = article.FieldIndex("DensitySetting");
  int written = 0;
  for (article.First(); !article.IsEmpty() && !article.Eof(); article.Next()) {
    out.Append();
    // The two setting fields are left out, but their positions stay reserved, so the fields after
    // them keep their numbers.
    for (int k = 0; k < a && k < out.FieldCount(); ++k)
      if (k != heddles && k != density) out.SetValue(k, article.Value(k));
    int j = 0;
    // The first two fields of a yarn record are not copied, so a block is wf - 2 wide. With a = 70
    // and wf = 12, field 5 of the second yarn (j = 1, m = 3) lands at 70 + 10 + 3 = 83. Yarns
    // beyond ExportYarnSlots are dropped.
    for (warp.First(); !warp.IsEmpty() && !warp.Eof() && j < ExportYarnSlots; warp.Next(), ++j)
      for (int m = 0; m < wf - 2; ++m) out.SetValue(a + (wf - 2) * j + m, warp.Value(m + 2));
    j = 0;
    // Weft blocks start after all the warp slots, used or not, so a weft field has the same
    // position in every record.
    for (weft.First(); !weft.IsEmpty() && !weft.Eof() && j < ExportYarnSlots; weft.Next(), ++j)
      for (int m = 0; m < ff - 2; ++m) out.SetValue(a + (wf - 2) * ExportYarnSlots + (ff - 2) * j + m, weft.Value(m + 2));
    out.Post();
    ++written;
  }
  out.First();
  article.First();
  return written;
}

// Exports the chosen fields in the order given. Captions and rows skip invalid field numbers by
// the same test, which keeps them aligned.
TExportTable TableExportContents(TDataSet& table, const std::vector<int>& fields) {
  TExportTable t;
  for (int f : fields) {
    if (f < 0 || f >= table.FieldCount()) continue;
    t.Captions.push_back(table.Def().Fields[std::size_t(f)].Name);
    t.Widths.push_back(DataExportWidthOf(table, f));
  }
  for (table.First(); !table.IsEmpty() && !table.Eof(); table.Next()) {
    std::vector<TExportCell> row;
    for (int f : fields)
      if (f >= 0 && f < table.FieldCount()) row.push_back(DataExportCellOf(table, f));
    t.Rows.push_back(std::move(row));
  }
  // The cursor ends on the first record, not where the caller had it.
  table.First();
  return t;
}

// Returns false when the writer fails or the format is none of those listed.
bool WriteExportFile(const TExportTable& table, TExportFormat format, const std::string& fileName) {
  switch (format) {
    case TExportFormat::Excel: return DataExportXlsx(table, fileName);
    case TExportFormat::Csv: return WriteFileAtomic(fileName, DataExportCsv(table, ';'));
    case TExportFormat::Text: return WriteFileAtomic(fileName, DataExportCsv(table, '\t'));
    case TExportFormat::Html: return WriteFileAtomic(fileName, DataExportHtml(table));
    case TExportFormat::Xml: return WriteFileAtomic(fileName, DataExportXml(table));
  }
  return false;
}

// False covers a refusal to overwrite as well as a failure, and only a failure shows a message
// here. The extension is checked before the question, so the user isn't asked about a file that
// can't be written.
bool SaveExportTable(const TExportTable& table, const std::string& fileName) {
  const auto format = ExportFormatOfFile(fileName);
  if (!format) {
    ShowLangMessage("IDS_712", {}, TMsgKind::Error);
    return false;
  }
  if (FileExists(fileName) && UI().Ask(LangText("IDS_711") + fileName, TMsgButtons::YesNo) != TAnswer::Yes) return false;
  // Made after the question, so the busy cursor covers the writing and not the wait for an answer.
  TBusyCursor busy;
  if (!WriteExportFile(table, *format, fileName)) {
    ShowLangMessage("IDS_712", {}, TMsgKind::Error);
    return false;
  }
  return true;
}
