// The OpenDocument files are zip packages made with libzip: "mimetype" first
// and stored, then the manifest, the content and the pictures. Packages and
// workbooks are made in the private temporary folder and then put in place
// by WriteFileAtomic, as every other file.
#include "reports/ReportOfficeExport.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"
#include "platform/XlsxFile.h"
#include "reports/DataExport.h"
#include "reports/ReportDocumentExport.h"

namespace {

// One file of the package, in the order it is written. Stored entries go in uncompressed: ODF
// wants that of "mimetype", so that its text can be read at a fixed place, and the page PNGs are
// compressed already.
struct TPackageEntry {
  std::string Name;
  std::string Bytes;
  bool Stored = false;
};

// Builds the zip under a temporary name, reads it back and hands its bytes to WriteFileAtomic, so
// a failure at any step before that never touches fileName. The guard removes the temporary file
// on each way out, and its error code keeps a failed removal from throwing.
bool WritePackage(const std::string& fileName, const std::vector<TPackageEntry>& entries) {
  const std::string temp = PrivateTempFolder() + "package-" + NewGuidText() + ".zip";
  auto removeTemp = MakeScopeGuard([&] {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
  });
  int error = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  bool ok = true;
  for (const auto& e : entries) {
    // libzip reads the bytes at the close, while entries still holds them.
    zip_source_t* source = zip_source_buffer(zip, e.Bytes.data(), e.Bytes.size(), 0);
    // Once zip_file_add succeeds the archive owns the source. After a failure it is still ours,
    // which is why it is freed just below; freeing it after a success would release it twice.
    const zip_int64_t index = source ? zip_file_add(zip, e.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      ok = false;
      break;
    }
    if (e.Stored) ok &= zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
  }
  // Discarding drops the archive without writing it and releases the sources it took over.
  if (!ok) {
    zip_discard(zip);
    return false;
  }
  // The package is compressed and written here, so a full disk shows up at this call. A failed
  // zip_close leaves the archive open, and it must still be discarded.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return false;
  }
  auto bytes = ReadFileBytes(temp);
  return bytes && WriteFileAtomic(fileName, *bytes);
}

// Lists the parts of the package with their media types. The "/" entry carries the type of the
// whole document and must agree with the text of "mimetype"; both callers use the same string for
// the two. Picture paths go in unescaped, so they must hold no XML special characters, as
// "Pictures/page1.png" does not.
std::string Manifest(const char* mediaType, const std::vector<std::string>& pictures) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"" +
      std::string(mediaType) +
      "\"/>\n"
      " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
      " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n";
  for (const auto& p : pictures)
    out += " <manifest:file-entry manifest:full-path=\"" + p + "\" manifest:media-type=\"image/png\"/>\n";
  return out + "</manifest:manifest>\n";
}

constexpr const char* OdfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " office:version=\"1.2\"";

// Tenths of a millimetre as an ODF length.
std::string Centimetres(std::int32_t tenths) {
  const std::int32_t v = std::max(tenths, 0);
  std::string frac = std::to_string(v % 100);
  // Without the leading zero 2105 would read as 21.5 instead of 21.05.
  if (frac.size() < 2) frac = "0" + frac;
  return std::to_string(v / 100) + "." + frac + "cm";
}

// The styles of a text whose pages are the first page's size, without margins.
std::string TextStyles(const TDisplayPage& first) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles" + std::string(OdfNamespaces) +
         ">\n<office:automatic-styles>\n"
         " <style:page-layout style:name=\"Sheet\"><style:page-layout-properties fo:page-width=\"" +
         Centimetres(first.Width) + "\" fo:page-height=\"" + Centimetres(first.Height) +
         "\" fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\" fo:margin-left=\"0cm\" fo:margin-right=\"0cm\"/>"
         "</style:page-layout>\n</office:automatic-styles>\n<office:master-styles>\n"
         " <style:master-page style:name=\"Standard\" style:page-layout-name=\"Sheet\"/>\n"
         "</office:master-styles>\n</office:document-styles>\n";
}

// An empty styles document: the manifest names styles.xml for both kinds of package, so the
// spreadsheet must carry one too.
std::string SheetStyles() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles" + std::string(OdfNamespaces) +
         "/>\n";
}

// Pages count from 1 for the reader: index 0 is "Page 1". The names are unique in a report and
// need no XML escaping, so they are put straight into attributes.
std::string SheetName(std::size_t page) { return "Page " + std::to_string(page + 1); }

}  // namespace

bool WriteReportOdt(const TPreparedReport& report, const std::vector<std::vector<std::uint8_t>>& pagePictures,
                    const std::string& fileName) {
  // One picture a page is a precondition: the loop below indexes pagePictures by page number.
  if (report.Pages.empty() || pagePictures.size() != report.Pages.size()) return false;
  std::vector<TPackageEntry> entries;
  // Must stay the first entry pushed, since the order of entries is the order in the package.
  entries.push_back({"mimetype", "application/vnd.oasis.opendocument.text", true});
  std::vector<std::string> pictures;
  std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" +
                        std::string(OdfNamespaces) +
                        ">\n<office:automatic-styles>\n"
                        " <style:style style:name=\"NextPage\" style:family=\"paragraph\">"
                        "<style:paragraph-properties fo:break-before=\"page\"/></style:style>\n"
                        "</office:automatic-styles>\n<office:body>\n<office:text>\n";
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    // Nothing has been written yet at this point, so a page without its picture refuses the export
    // and leaves an existing file as it was.
    if (pagePictures[p].empty()) return false;
    const auto& page = report.Pages[p];
    // The same path serves as the link in content.xml, the manifest entry and the entry name in
    // the package; the three must match or the picture is not found.
    const std::string picture = "Pictures/page" + std::to_string(p + 1) + ".png";
    pictures.push_back(picture);
    // The page's texts go along as the picture's description, for search:
    // a line a row, its texts apart by tabs.
    std::string texts;
    for (const auto& line : ReportPageTextLines(page)) {
      std::string row;
      for (const auto& cell : line) row += (row.empty() ? "" : "\t") + cell;
      texts += (texts.empty() ? "" : "\n") + row;
    }
    // Each page is a paragraph holding its picture as a character. From the second page on, the
    // paragraph has the NextPage style with a break before it; on the first one the break could
    // leave a blank sheet in front.
    content += "<text:p" + std::string(p ? " text:style-name=\"NextPage\"" : "") + "><draw:frame draw:name=\"" +
               SheetName(p) + "\" text:anchor-type=\"as-char\" svg:width=\"" + Centimetres(page.Width) +
               "\" svg:height=\"" + Centimetres(page.Height) + "\"><draw:image xlink:href=\"" + picture +
               "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/><svg:title>" +
               XmlEscapedText(SheetName(p)) + "</svg:title><svg:desc>" + XmlEscapedText(texts) +
               "</svg:desc></draw:frame></text:p>\n";
  }
  content += "</office:text>\n</office:body>\n</office:document-content>\n";
  entries.push_back({"META-INF/manifest.xml", Manifest("application/vnd.oasis.opendocument.text", pictures)});
  entries.push_back({"content.xml", std::move(content)});
  // The sheet size comes from the first page alone, while each picture keeps its own page's size.
  entries.push_back({"styles.xml", TextStyles(report.Pages[0])});
  for (std::size_t p = 0; p < pagePictures.size(); ++p)
    entries.push_back({pictures[p], std::string(pagePictures[p].begin(), pagePictures[p].end()), true});
  return WritePackage(fileName, entries);
}

// Writes a table a page and puts the texts in as strings, so a number printed on the report is not
// read again as a value.
bool WriteReportOds(const TPreparedReport& report, const std::string& fileName) {
  if (report.Pages.empty()) return false;
  std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" +
                        std::string(OdfNamespaces) + ">\n<office:body>\n<office:spreadsheet>\n";
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const auto lines = ReportPageTextLines(report.Pages[p]);
    // The column count is that of the longest line: lines of 2, 5 and 3 cells give 5. It starts at
    // 1, so a page without texts still declares a column.
    std::size_t columns = 1;
    for (const auto& line : lines) columns = std::max(columns, line.size());
    content += "<table:table table:name=\"" + SheetName(p) + "\">\n<table:table-column table:number-columns-repeated=\"" +
               std::to_string(columns) + "\"/>\n";
    // A table holds at least one row.
    if (lines.empty()) content += "<table:table-row><table:table-cell/></table:table-row>\n";
    for (const auto& line : lines) {
      content += "<table:table-row>";
      for (const auto& cell : line)
        content += "<table:table-cell office:value-type=\"string\"><text:p>" + XmlEscapedText(cell) +
                   "</text:p></table:table-cell>";
      content += "</table:table-row>\n";
    }
    content += "</table:table>\n";
  }
  content += "</office:spreadsheet>\n</office:body>\n</office:document-content>\n";
  const char* type = "application/vnd.oasis.opendocument.spreadsheet";
  return WritePackage(fileName, {{"mimetype", type, true},
                                 {"META-INF/manifest.xml", Manifest(type, {})},
                                 {"content.xml", std::move(content)},
                                 {"styles.xml", SheetStyles()}});
}

bool WriteReportXlsx(const TPreparedReport& report, const std::string& fileName) {
  if (report.Pages.empty()) return false;
  // The callback's false gives up the workbook, be it a sheet or a single cell that libxlsxwriter
  // refuses. Row and column numbers start at 0, so the first text of a page lands in A1.
  return WriteWorkbookAtomic(fileName, [&](lxw_workbook* book) {
    for (std::size_t p = 0; p < report.Pages.size(); ++p) {
      lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(p).c_str());
      if (!sheet) return false;
      const auto lines = ReportPageTextLines(report.Pages[p]);
      for (std::size_t r = 0; r < lines.size(); ++r)
        for (std::size_t c = 0; c < lines[r].size(); ++c)
          if (worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), lines[r][c].c_str(), nullptr) != LXW_NO_ERROR)
            return false;
    }
    return true;
  });
}

// Returns the document as text and leaves the writing to the caller. The mso-application line
// tells Windows to open the XML in Excel. A report without pages gives a Workbook without sheets
// here, where the writers above return false.
std::string ReportSpreadsheetXml(const TPreparedReport& report) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    out += "<Worksheet ss:Name=\"" + SheetName(p) + "\">\n<Table>\n";
    for (const auto& line : ReportPageTextLines(report.Pages[p])) {
      out += "<Row>";
      for (const auto& cell : line) out += "<Cell><Data ss:Type=\"String\">" + XmlEscapedText(cell) + "</Data></Cell>";
      out += "</Row>\n";
    }
    out += "</Table>\n</Worksheet>\n";
  }
  return out + "</Workbook>\n";
}
