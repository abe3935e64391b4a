/*
 * Drives the print commands of a main window set up by the fixture: when they are enabled, when
 * the print server redirection can be installed and when the open fabric may be released. The
 * tests trigger actions by name and read the outcome from the recorded messages and questions.
 * Action states are read after RunUpdates.
 */
#include "reports/ui/ReportCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "platform/Translation.h"
#include "shell/Preferences.h"
#include "shell/ui/MainForm.h"
#include "ReportWindowFixture.h"

TEST_F(TReportWindow, PrintCommandsWaitForAFabricThenPreviewItsSheetOnce) {
  form->Actions().RunUpdates();
  for (const char* name : {"ActImprimer", "ActPrintSmall", "ActImprimerPreview", "ActPrintPreviewsmall"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  for (const char* name : {"ActImprimer", "ActPrintSmall", "ActImprimerPreview", "ActPrintPreviewsmall", "ActExportXML"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  Act("ActPrintPreviewsmall")->trigger();
  QApplication::processEvents();
  ASSERT_NE(reports->FrontEnd.Preview(), nullptr) << (ui.Messages.empty() ? "" : ui.Messages.back());
  EXPECT_EQ(reports->FrontEnd.Preview()->Report().Pages.size(), 1u);
  // The first preview is still open, so this second command ends in a message instead of another
  // sheet.
  Act("ActImprimerPreview")->trigger();
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_EQ(ui.Messages.back(), TTranslationStore::Instance().Text("DM", "IDS_1253"));
}

TEST_F(TReportWindow, ThePrintingServerCanBeSwitchedOnOnlyWithASpoolFolderThatTakesFiles) {
  auto& install = PrintServerRedirectionInstaller();
  ASSERT_TRUE(install);
  dm.Settings.SpoolFolder.clear();
  EXPECT_FALSE(install());
  dm.Settings.SpoolFolder = dir + "no-such-spool";
  EXPECT_FALSE(install());
  dm.Settings.SpoolFolder = dir + "spool";
  ForceDirectories(dm.Settings.SpoolFolder);
  EXPECT_TRUE(install());
}

TEST_F(TReportWindow, AnotherFabricsPrintAsksAboutTheOpenFabricsUnsavedChanges) {
  commands->Files().NewDobby();
  dm.SetModified(true);
  // Cancel refuses the release and leaves the modified flag set; No lets the release go ahead.
  ui.Answers = {TAnswer::Cancel};
  EXPECT_FALSE(reports->FrontEnd.ReleaseOpenFabric());
  EXPECT_TRUE(dm.Modified());
  ASSERT_FALSE(ui.Questions.empty());
  ui.Answers = {TAnswer::No};
  EXPECT_TRUE(reports->FrontEnd.ReleaseOpenFabric());
  // Nothing unsaved: nothing to ask.
  dm.SetModified(false);
  // Counted after the earlier questions, so an equal count below means this release asked nothing.
  const std::size_t asked = ui.Questions.size();
  EXPECT_TRUE(reports->FrontEnd.ReleaseOpenFabric());
  EXPECT_EQ(ui.Questions.size(), asked);
}
