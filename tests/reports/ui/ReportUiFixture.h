// The Qt front end of the report run over the demo fabric, with the
// choice dialog answered by the test and the printer dialog recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../ReportRunFixture.h"
#include "reports/ui/ReportCommands.h"
#include "../../support/CommandOutput.h"

struct TReportUiCase : TReportsFixture {
  TQtReportFrontEnd FrontEnd{Dm, nullptr};
  TReportRun Run{Dm, FrontEnd};
  int PrinterDialogs = 0;
  TReportUiCase() {
    MakeReportFabric(*this);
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
