// The data exports of the report rows: the standard export (one row per
// colourway with the article's data and, per warp and weft yarn, its
// counts, share, weight and price), the custom export through the Export
// table, and the table files they write (spreadsheet, CSV, text, HTML, XML).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

class TDM;
class TDataSet;

// A value of an exported cell: empty, a whole number, a real or a text.
using TExportCell = std::variant<std::monostate, std::int64_t, double, std::string>;

struct TExportTable {
  std::vector<std::string> Captions;
  // Characters, per column.
  std::vector<int> Widths;
  std::vector<std::vector<TExportCell>> Rows;
};

enum class TExportFormat { Excel, Csv, Text, Html, Xml };

struct TExportFormatInfo {
  TExportFormat Format;
  const char* Name;
  const char* Extension;  // with the dot
};
std::span<const TExportFormatInfo> ExportFormats();
// "Microsoft Excel (*.xlsx)|*.xlsx|..." for the save dialog.
std::string ExportFormatFilter();
// By the file's extension, case ignored; nothing for an unknown one.
std::optional<TExportFormat> ExportFormatOfFile(const std::string& fileName);

// The standard export's columns: 65 + 9 x warp colours + 6 x weft colours.
int StandardExportColumnCount(int warpColours, int weftColours);
// The rows of the standard export from the current Article record on, one
// per colourway, with the captions in the current language.
TExportTable BuildStandardExport(TDM& dm);

// Fills the Export table from Article and its Warp and Weft records: one
// record per colourway, warp yarn j in block Thread_(j+1), weft yarn j in
// Pick_(j+1); the two setting blobs stay empty. Yarns past the 16 blocks
// are not exported. Returns the records written.
int FillCustomExportTable(TDM& dm);
// The chosen fields of every record of a table, captions the field names.
TExportTable TableExportContents(TDataSet& table, const std::vector<int>& fields);

// A text for XML content and attribute values: the markup signs escaped,
// control characters other than tab and line ends as spaces.
std::string XmlEscapedText(const std::string& text);

// The file in the format, written atomically; false (old file whole) on failure.
bool WriteExportFile(const TExportTable& table, TExportFormat format, const std::string& fileName);

// An export of the rows to a file as the export component did it: an
// existing file is replaced only after IDS_711 is answered Yes, progress
// runs per row, and a failure shows IDS_712. False when nothing was written.
bool SaveExportTable(const TExportTable& table, const std::string& fileName);
