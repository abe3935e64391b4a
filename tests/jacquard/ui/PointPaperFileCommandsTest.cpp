/*
 * Runs the point-paper open and save commands against a real main window, with scripted answers
 * standing in for file dialogs and questions. Each test saves a known design to a temporary
 * folder, changes the document or supplies a damaged file, then checks which design and window
 * survive. The document, the scripted UI and the global window pointer are shared by these steps,
 * so answers must be queued before the command that uses them.
 */
#include "jacquard/ui/PointPaperFileCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <filesystem>

#include "../JacquardFixture.h"
#include "../../support/MainWindowFixture.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

class PointPaperFileCommandsTest : public WindowFixture {
 protected:
  PointPaperFileCommandsTest() : WindowFixture({"ppfile", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "mec/");
    dm.Settings.MecFolder = dir + "mec/";
  }
  void Attach() override {
    AttachJacquardCommands(*form, dm);
    AttachPointPaperFileCommands(*form, dm);
  }
  // Deleting the parent takes the point-paper window with it. Posted deferred deletions are then
  // flushed by hand, because no event loop runs here to process them before the base fixture is
  // torn down.
  void TearDown() override {
    if (JacquardForm) {
      delete JacquardForm->parentWidget();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WindowFixture::TearDown();
  }
  // A 6 x 4 design with a diagonal of colour 2, saved as a point-paper file.
  std::string SaveDesign(const std::string& name) {
    jacfix::Design(dm.Doc(), 6, 4, 3);
    for (int i = 0; i < 4; ++i) jacfix::SetCell(dm.Doc(), i, i, 2);
    EXPECT_TRUE(dm.SaveMecFile(dir + "mec/" + name));
    return dir + "mec/" + name;
  }
  void Update() { form->Actions().RunUpdates(); }
};

TEST_F(PointPaperFileCommandsTest, OpeningAPointPaperFileReplacesTheWindow) {
  const std::string file = SaveDesign("diag.mec");
  dm.Doc().JacquardMode = false;
  Update();
  EXPECT_FALSE(Act("ActOpenMiseEncarte")->isEnabled()) << "a dobby fabric";
  // A 3 x 3 design in place of the saved 6 x 4 one, so a width of 6 later can only come from the
  // file. The action's enabled state is refreshed by Update, not by the change itself.
  jacfix::Design(dm.Doc(), 3, 3, 2);
  Update();
  ASSERT_TRUE(Act("ActOpenMiseEncarte")->isEnabled());
  // A QPointer turns null when its object is destroyed, which is how the replacement is detected
  // below.
  QPointer<TJacquardFrom> old = ShowPointPaperForm(*form, dm);

  ui.FileAnswers = {file};
  Run("ActOpenMiseEncarte");
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Mise en carte|*.mec");
  EXPECT_EQ(ui.FileDialogs[0].DefaultExt, "mec");
  EXPECT_EQ(ui.FileDialogs[0].Folder, dir + "mec/");
  EXPECT_TRUE(old.isNull()) << "the old window is gone";
  ASSERT_TRUE(JacquardForm);
  EXPECT_EQ(dm.Doc().DesignImage->Width(), 6);
  // The diagonal cell (i, i) is read back at (i, 3 - i) in this four-row design: cell 1 at (1, 2),
  // and cell 3 at (3, 0) in the round-trip test.
  EXPECT_EQ(dm.Doc().DesignImage->GetByte(1, 2), 2);
  form->resize(1100, 750);
  // Lets pending layout and paint events run so the grab shows the resized window.
  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOTS_DIR);
  form->grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOTS_DIR) + "/point-paper-opened-as-window.png"));

  // A file that is not a point paper keeps the design and its window.
  WriteFileAtomic(dir + "mec/bad.mec", std::string_view("nope"));
  QPointer<TJacquardFrom> shown = JacquardForm.data();
  ui.FileAnswers = {dir + "mec/bad.mec"};
  Run("ActOpenMiseEncarte");
  EXPECT_EQ(JacquardForm.data(), shown.data());
  EXPECT_EQ(dm.Doc().DesignImage->Width(), 6);
  EXPECT_FALSE(ui.Messages.empty());

  // Cancelled: nothing.
  ui.FileAnswers = {std::nullopt};
  Run("ActOpenMiseEncarte");
  EXPECT_EQ(JacquardForm.data(), shown.data());
}

TEST_F(PointPaperFileCommandsTest, OpenAndSaveIntoTheWindowNeedTheWindow) {
  SaveDesign("x.mec");
  // Both actions stay enabled without the window, so the refusal has to come from running them. No
  // file answer is queued.
  for (const char* name : {"ActopenMEC", "ActSaveMEC"}) {
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
    Run(name);
  }
  EXPECT_TRUE(ui.FileDialogs.empty()) << "no dialog without the point-paper window";
}

TEST_F(PointPaperFileCommandsTest, DesignPictureAndPointPaperRoundTripByExtensionInAnyCase) {
  SaveDesign("x.mec");
  ShowPointPaperForm(*form, dm);
  // Ticked so that the later open has something to clear.
  Act("ActShowColorUsedInWarp")->setChecked(true);

  // Saved as a bitmap, then as a point paper.
  ui.FileAnswers = {dir + "mec/design.BMP"};
  Run("ActSaveMEC");
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Sauver Mise en carte");
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Mise en carte|*.mec|Windows Bitmap|*.bmp");
  EXPECT_TRUE(ui.FileDialogs[0].Save && ui.FileDialogs[0].ConfirmOverwrite);
  const auto bmp = ReadFileBytes(dir + "mec/design.BMP");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(std::string(bmp->begin(), bmp->begin() + 2), "BM");
  ui.FileAnswers = {dir + "mec/again.MEC"};
  Run("ActSaveMEC");
  ASSERT_TRUE(FileExists(dir + "mec/again.MEC"));

  // Another design, then the bitmap read back; Yes rebuilds the patterns.
  jacfix::Design(dm.Doc(), 2, 2, 2);
  // Dropped so that a strip found after the open must have been rebuilt.
  dm.Doc().DesignPickStrip.reset();
  ui.FileAnswers = {dir + "mec/design.BMP"};
  ui.Answers = {TAnswer::Yes};
  Run("ActopenMEC");
  // The dialog log accumulates: two saves came first, so this open is entry 2.
  ASSERT_EQ(ui.FileDialogs.size(), 3u);
  EXPECT_EQ(ui.FileDialogs[2].Title, "Ouvrir Mise en carte");
  EXPECT_EQ(ui.FileDialogs[2].Filter, "Mise en carte|*.mec|Fichier Bitmap|*.bmp");
  EXPECT_EQ(ui.FileDialogs[2].Folder, dir + "mec/");
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(dm.Doc().DesignImage->Width(), 6);
  EXPECT_EQ(dm.Doc().DesignImage->GetByte(3, 0), 2);
  ASSERT_TRUE(dm.Doc().DesignPickStrip) << "the patterns were made afresh";
  EXPECT_EQ(dm.Doc().DesignPickStrip->Height(), 4);
  EXPECT_FALSE(Act("ActShowColorUsedInWarp")->isChecked());

  // The point paper in capitals is read as one.
  jacfix::Design(dm.Doc(), 2, 2, 2);
  ui.FileAnswers = {dir + "mec/again.MEC"};
  Run("ActopenMEC");
  EXPECT_EQ(dm.Doc().DesignImage->Width(), 6);
  // Still the one question from the bitmap: reading a point paper asks nothing.
  EXPECT_EQ(ui.Questions.size(), 1u);
}

TEST_F(PointPaperFileCommandsTest, ABrokenPictureKeepsTheDesign) {
  SaveDesign("x.mec");
  ShowPointPaperForm(*form, dm);
  // The explicit length of 5 covers the two signature letters and three more bytes, far short of a
  // complete bitmap header.
  WriteFileAtomic(dir + "mec/broken.bmp", std::string_view("BM\x01\x02\x03", 5));
  ui.FileAnswers = {dir + "mec/broken.bmp"};
  Run("ActopenMEC");
  EXPECT_EQ(dm.Doc().DesignImage->Width(), 6);
  // The pattern question must not come up when the picture cannot be read.
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_FALSE(ui.Messages.empty()) << "the read error is shown";
}

}  // namespace
