// The main window of the tests' support with the report commands attached,
// over a data module with its scratch database and the report tests'
// language: the fixture of the tests that drive the report commands.
#pragma once

#include <optional>
#include <string>

#include "../../support/MainWindowFixture.h"
#include "reports/ui/ReportCommands.h"

namespace {

struct TReportWindow : WindowFixture {
  explicit TReportWindow(const char* folder = "reportcmds") : WindowFixture({folder, 7, true}) {}
  TReportCommands* reports = nullptr;
  void Prepare() override {
    dm.ActiveLanguageNumber = 2;
    dm.Settings.TempFolder = dir;
    ASSERT_TRUE(dm.OpenDatabase(dir));
    dm.Settings.DefaultYarnFolder = dir;
  }
  void Attach() override {
    reports = &AttachReportCommands(*form, dm);
    reports->FrontEnd.Chooser = [](TReportRun&) {
      return std::optional<TSheetChoice>(TSheetChoice{std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt", {true}});
    };
  }
  void TearDown() override {
    if (reports)
      if (auto* p = reports->FrontEnd.Preview()) p->close();
    Close();
    if (dm.DatabaseOpen()) dm.CloseDatabase();
    WindowFixture::TearDown();
  }
};

}  // namespace
