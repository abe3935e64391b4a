// An independent reader of the office files a report is exported to:
// Python's zipfile and xml modules for the OpenDocument packages and the XML
// spreadsheet, openpyxl for the Excel workbook. It prints one line a sheet or
// page: its name, then its rows' cells joined by "|" and the rows by "/".
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/ReportDocumentExport.h"

inline constexpr const char* OfficeReaderScript = R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
path = sys.argv[1]
kind = path.rsplit('.', 1)[1].lower()
O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
X = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
D = '{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}'
S = '{urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0}'
L = '{http://www.w3.org/1999/xlink}'
def package(mime):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    first = z.infolist()[0]
    assert first.filename == 'mimetype' and first.compress_type == zipfile.ZIP_STORED, first
    assert z.read('mimetype').decode() == mime
    ET.fromstring(z.read('META-INF/manifest.xml'))
    ET.fromstring(z.read('styles.xml'))
    return z, ET.fromstring(z.read('content.xml'))
if kind == 'ods':
    z, root = package('application/vnd.oasis.opendocument.spreadsheet')
    for t in root.iter(T + 'table'):
        rows = ['|'.join(''.join(p.itertext()) for p in r.iter(X + 'p')) for r in t.iter(T + 'table-row')]
        print(t.get(T + 'name') + ': ' + '/'.join(rows))
elif kind == 'odt':
    z, root = package('application/vnd.oasis.opendocument.text')
    for f in root.iter(D + 'frame'):
        image = z.read(f.find(D + 'image').get(L + 'href'))
        assert image[:8] == b'\x89PNG\r\n\x1a\n'
        print(f.find(S + 'title').text + ': ' + '/'.join(l.replace('\t', '|') for l in (f.find(S + 'desc').text or '').split('\n')))
elif kind == 'xlsx':
    import openpyxl
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        rows = ['|'.join(str(c) for c in r if c is not None) for r in ws.iter_rows(values_only=True)]
        print(ws.title + ': ' + '/'.join(rows))
elif kind == 'xml':
    N = '{urn:schemas-microsoft-com:office:spreadsheet}'
    root = ET.parse(path).getroot()
    for ws in root.iter(N + 'Worksheet'):
        rows = ['|'.join(d.text or '' for d in r.iter(N + 'Data')) for r in ws.iter(N + 'Row')]
        print(ws.get(N + 'Name') + ': ' + '/'.join(rows))
)PY";

// What the reader prints of a file (its errors too).
inline std::string ReadOfficeFile(const std::string& folder, const std::string& file) {
  const std::string script = folder + "office_reader.py";
  if (!std::filesystem::exists(script)) std::ofstream(script) << OfficeReaderScript;
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::string out;
  if (FILE* p = ::popen((python + " '" + script + "' '" + file + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The same lines made from the report itself (for the ODT, the descriptions
// of its page pictures).
inline std::string ExpectedOfficeText(const TPreparedReport& report) {
  std::string out;
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    std::string rows;
    for (const auto& line : ReportPageTextLines(report.Pages[p])) {
      std::string row;
      for (const auto& cell : line) row += (row.empty() ? "" : "|") + cell;
      rows += (rows.empty() ? "" : "/") + row;
    }
    out += "Page " + std::to_string(p + 1) + ": " + rows + "\n";
  }
  return out;
}
