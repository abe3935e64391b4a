// The document files a prepared report is exported to: the formats of the
// e-mail export and of the preview's export, chosen by the file's
// extension, and the text layouts (plain text, CSV) of the pages. The
// painted formats are drawn by the front end.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"

enum class TReportDocumentFormat { Pdf, Rtf, Html, Svg, Text, Csv, Png, Tiff, Bmp, Jpeg, Gif, Prepared, Odt, Ods, Xlsx, XmlSheet };

struct TReportDocumentFormatInfo {
  TReportDocumentFormat Format;
  const char* Name;
  const char* Extension;  // with the dot
};

// The e-mail export's formats, in the order of its dialog.
std::span<const TReportDocumentFormatInfo> MailExportFormats();
// The preview's "Exporter l'impression" formats.
std::span<const TReportDocumentFormatInfo> PreviewExportFormats();
// "Name (*.ext)|*.ext|..." of a list.
std::string ReportDocumentFilter(std::span<const TReportDocumentFormatInfo> formats);
// The format of the file's last extension (case ignored) within a list.
std::optional<TReportDocumentFormat> ReportDocumentFormatOfFile(std::span<const TReportDocumentFormatInfo> formats,
                                                                 const std::string& fileName);

// The texts of a page as lines, top to bottom, each the texts of one line
// left to right: texts whose tops lie within half a line of each other.
std::vector<std::vector<std::string>> ReportPageTextLines(const TDisplayPage& page);
// Plain text: each line's texts at their column (2 mm a character), pages
// separated by a form feed.
std::string ReportDocumentText(const TPreparedReport& report);
// One CSV row per text line (";" separated), a blank row between pages.
std::string ReportDocumentCsv(const TPreparedReport& report);
// Page n (from 0) of a format written one page a file: the name itself for
// the first, "name_2.ext" and so on for the others.
std::string ReportDocumentPageFileName(const std::string& fileName, int page);
