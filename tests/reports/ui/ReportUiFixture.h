// The Qt front end of the report run over the demo fabric, with the
// choice dialog answered by the test and the printer dialog recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../ReportRunFixture.h"
#include "reports/SimulationReportObjects.h"
#include "reports/TechnicalSheet.h"
#include "reports/ui/ReportCommands.h"
#include "../../support/CommandOutput.h"

struct TReportUiCase : TReportsFixture {
  // The program's own report run, as AttachReportCommands and the program's
  // set-up make it: the filler of the drawings, grids and texts, the
  // simulation pictures and the sheet's tables.
  TReportCommands Commands{Dm, nullptr};
  TQtReportFrontEnd& FrontEnd = Commands.FrontEnd;
  TReportRun& Run = Commands.Run;
  int PrinterDialogs = 0;
  TReportUiCase() {
    // The sheet in the program's language, as the program starts it.
    Dm.siLangDatasChangeLanguage();
    MakeReportFabric(*this);
    InstallSimulationReportFill(Run, Dm);
    InstallReportTables(Dm);
    FrontEnd.PrinterSetup = [this](QPrinter&) {
      ++PrinterDialogs;
      return false;
    };
    ChooseShipped("Fiche technique.vrt", {true, true, true, true});
  }
  bool TablesEmpty() {
    auto& t = Dm.Tables();
    return t.ArticleTable.IsEmpty() && t.WarpTable.IsEmpty() && t.WeftTable.IsEmpty();
  }
  void ChooseShipped(const std::string& name, std::vector<bool> checked) {
    FrontEnd.Chooser = [name, checked](TReportRun&) {
      return std::optional<TSheetChoice>(TSheetChoice{std::string(WEAVE_RESOURCES_DIR) + "/reports/" + name, checked});
    };
  }
};

// The output of a poppler tool run on a file of the test's own making; the
// tool's absence fails under CI and skips elsewhere.
inline bool PopplerToolPresent(const char* tool) {
  const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

inline std::string RunTool(const std::string& command) { return CommandOutput(command); }

inline std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

#define REQUIRE_POPPLER()                                                              \
  do {                                                                                 \
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})                      \
      if (!PopplerToolPresent(tool)) {                                                 \
        if (std::getenv("CI")) FAIL() << tool << " is missing (poppler-utils)";        \
        GTEST_SKIP() << tool << " is missing (poppler-utils)";                         \
      }                                                                                \
  } while (0)

// A word of a PDF page as "pdftotext -bbox" places it, in points from the
// page's top left corner.
struct TPdfWord {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};

inline std::vector<TPdfWord> PdfWords(const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  const std::string html = RunTool("pdftotext -bbox -f " + n + " -l " + n + " " + ShellQuoted(pdf) + " -");
  std::vector<TPdfWord> words;
  auto number = [&html](std::size_t from, const char* key) {
    const std::size_t at = html.find(key, from);
    return at == std::string::npos ? 0.0 : std::atof(html.c_str() + at + std::strlen(key));
  };
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const std::size_t open = html.find('>', at), close = html.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    words.push_back({number(at, "xMin=\""), number(at, "yMin=\""), number(at, "xMax=\""), number(at, "yMax=\""),
                     html.substr(open + 1, close - open - 1)});
  }
  return words;
}

// The first line that starts with the label's words, in reading order: the
// label's first word and the word that follows the label on its line (empty
// when the line ends there).
struct TPdfField {
  bool Found = false;
  TPdfWord Label, Value;
};

inline TPdfField PdfFieldOf(std::vector<TPdfWord> words, const std::vector<std::string>& label) {
  // pdftotext gives the words block by block: put them in reading order.
  std::stable_sort(words.begin(), words.end(), [](const TPdfWord& a, const TPdfWord& b) {
    return std::lround(a.Y0 * 2) != std::lround(b.Y0 * 2) ? a.Y0 < b.Y0 : a.X0 < b.X0;
  });
  auto sameLine = [](const TPdfWord& a, const TPdfWord& b) { return std::abs(a.Y0 - b.Y0) < 1.0; };
  for (std::size_t i = 0; i + label.size() <= words.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < label.size() && match; ++k)
      match = words[i + k].Text == label[k] && sameLine(words[i], words[i + k]);
    if (!match) continue;
    TPdfField f;
    f.Found = true;
    f.Label = words[i];
    const std::size_t next = i + label.size();
    if (next < words.size() && sameLine(words[i], words[next])) f.Value = words[next];
    return f;
  }
  return {};
}
