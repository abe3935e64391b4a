/*
 * Keeps two tables of export formats, builds a dialog filter from a table and picks a format by a
 * file's extension, and lays out the pages' texts as plain text or CSV. Both layouts start from
 * DocumentPlacedLines, which gathers a page's text items into lines with their left edges.
 * ReportDocumentText turns those edges into columns, while ReportPageTextLines drops them and
 * feeds ReportDocumentCsv. Items other than texts leave no trace in either. The functions keep no
 * state between calls.
 */
#include "reports/ReportDocumentExport.h"

#include <algorithm>
#include <map>

#include "platform/Files.h"

namespace {

// The order here is the order of the filter. Extensions must be lower case and carry the dot,
// because ReportDocumentFormatOfFile compares them as they stand with a lowered extension.
constexpr TReportDocumentFormatInfo MailDocumentFormats[] = {
    {TReportDocumentFormat::Pdf, "Adobe PDF Files", ".pdf"},
    {TReportDocumentFormat::Rtf, "Rich Text Format", ".rtf"},
    {TReportDocumentFormat::Html, "HyperText Markup Language", ".htm"},
    {TReportDocumentFormat::Svg, "Scalable Vector Graphics", ".svg"},
    {TReportDocumentFormat::Text, "Text Document", ".txt"},
    {TReportDocumentFormat::Png, "Portable Network Graphics", ".png"},
    {TReportDocumentFormat::Tiff, "Tagged Image File Format", ".tif"},
    {TReportDocumentFormat::Bmp, "Windows Bitmap", ".bmp"},
    {TReportDocumentFormat::Jpeg, "JPEG File Interchange Format", ".jpg"},
    {TReportDocumentFormat::Gif, "Graphics Interchange Format", ".gif"}};

// Svg and Png are in the mail list only, so a ".png" name finds no format in this one.
constexpr TReportDocumentFormatInfo PreviewDocumentFormats[] = {
    {TReportDocumentFormat::Pdf, "Adobe PDF", ".pdf"},
    {TReportDocumentFormat::Rtf, "Microsoft Word", ".rtf"},
    {TReportDocumentFormat::Odt, "Open office Text", ".odt"},
    {TReportDocumentFormat::Html, "HTML", ".htm"},
    {TReportDocumentFormat::Bmp, "Windows Bitmap", ".bmp"},
    {TReportDocumentFormat::Jpeg, "Jpeg Picture", ".jpg"},
    {TReportDocumentFormat::Tiff, "Tiff Picture", ".tif"},
    {TReportDocumentFormat::Gif, "Gif Picture", ".gif"},
    {TReportDocumentFormat::Xlsx, "Microsoft Excel", ".xlsx"},
    {TReportDocumentFormat::Ods, "Open Office Spreadsheet", ".ods"},
    {TReportDocumentFormat::XmlSheet, "XML", ".xml"},
    {TReportDocumentFormat::Text, "Text File", ".txt"},
    {TReportDocumentFormat::Csv, "CSV Document", ".csv"},
    {TReportDocumentFormat::Prepared, "Prepared Report", PreparedReportExtension}};

std::string DocumentExportLower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Quotes a field only when it holds a semicolon, a quote or a line break, and doubles the quotes
// inside: 5" pipe becomes "5"" pipe". A comma needs no quoting, as the separator is the semicolon.
std::string DocumentCsvField(const std::string& s) {
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as
// one. Counting bytes would pull the columns after accented words to the left.
std::size_t DocumentUtf8Length(const std::string& s) {
  return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::span<const TReportDocumentFormatInfo> MailExportFormats() { return MailDocumentFormats; }
std::span<const TReportDocumentFormatInfo> PreviewExportFormats() { return PreviewDocumentFormats; }

// Two entries give "Adobe PDF (*.pdf)|*.pdf|Microsoft Word (*.rtf)|*.rtf", so the n-th choice of
// the filter is the n-th entry of the list.
std::string ReportDocumentFilter(std::span<const TReportDocumentFormatInfo> formats) {
  std::string filter;
  for (const auto& f : formats)
    filter += std::string(filter.empty() ? "" : "|") + f.Name + " (*" + f.Extension + ")|*" + f.Extension;
  return filter;
}

std::optional<TReportDocumentFormat> ReportDocumentFormatOfFile(std::span<const TReportDocumentFormatInfo> formats,
                                                                 const std::string& fileName) {
  const std::string ext = DocumentExportLower(ExtractFileExt(fileName));
  for (const auto& f : formats)
    if (ext == f.Extension) return f.Format;
  return std::nullopt;
}

namespace {

// The texts of a page as lines of (left edge, text), top to bottom and left to right.
std::vector<std::vector<std::pair<std::int32_t, std::string>>> DocumentPlacedLines(const TDisplayPage& page) {
  // Pointers into the page's own items, valid because the page is not changed while they are in
  // use.
  std::vector<const TDisplayItem*> texts;
  for (const auto& item : page.Items)
    if (item.Kind == TDisplayKind::Text && !item.Text.empty()) texts.push_back(&item);
  // Stable, so texts with the same top stay in the order of the page's items.
  std::stable_sort(texts.begin(), texts.end(), [](const TDisplayItem* a, const TDisplayItem* b) { return a->Y < b->Y; });
  std::vector<std::vector<std::pair<std::int32_t, std::string>>> lines;
  std::int32_t top = 0, height = 0;
  for (const TDisplayItem* t : texts) {
    // Measured from the first text of the line, not the previous one, so a line cannot creep down
    // the page. With a first top of 100 and a height of 40, tops up to 120 join and 121 opens a
    // new line.
    if (lines.empty() || t->Y - top > std::max(1, height / 2)) {
      lines.emplace_back();
      top = t->Y;
      height = std::max(1, t->H);
    }
    lines.back().emplace_back(t->X, t->Text);
  }
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return lines;
}

}  // namespace

std::vector<std::vector<std::string>> ReportPageTextLines(const TDisplayPage& page) {
  std::vector<std::vector<std::string>> out;
  for (const auto& line : DocumentPlacedLines(page)) {
    std::vector<std::string> cells;
    for (const auto& cell : line) cells.push_back(cell.second);
    out.push_back(std::move(cells));
  }
  return out;
}

std::string ReportDocumentText(const TPreparedReport& report) {
  std::string out;
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    // Goes between pages only, so the text does not end in a form feed.
    if (p) out += "\f";
    // Columns come from the texts' left edges, so the lines keep their layout.
    for (const auto& line : DocumentPlacedLines(report.Pages[p])) {
      std::string text;
      for (const auto& [x, s] : line) {
        // Left edges are in tenths of a millimetre, so 400 (40 mm) gives column 20. A text
        // starting left of the paper goes to column 0.
        const std::size_t column = std::size_t(std::max(0, x) / 20);
        const std::size_t length = DocumentUtf8Length(text);
        // Pads up to the column. When the line has already reached or passed it, one space keeps
        // the texts apart.
        if (length < column) text.append(column - length, ' ');
        else if (!text.empty()) text += ' ';
        text += s;
      }
      out += text + "\r\n";
    }
  }
  return out;
}

std::string ReportDocumentCsv(const TPreparedReport& report) {
  std::string out;
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    if (p) out += "\r\n";
    for (const auto& line : ReportPageTextLines(report.Pages[p])) {
      for (std::size_t i = 0; i < line.size(); ++i) out += (i ? ";" : "") + DocumentCsvField(line[i]);
      out += "\r\n";
    }
  }
  return out;
}

// Page 1 of "plan.png" becomes "plan_2.png": pages count from 0, names from 1. A page of 0 or less
// returns the name unchanged.
std::string ReportDocumentPageFileName(const std::string& fileName, int page) {
  if (page <= 0) return fileName;
  const std::string ext = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - ext.size()) + "_" + std::to_string(page + 1) + ext;
}
