// The fabric sequence import window: reading a .dob through the dialog,
// its labels and strips, and importing either sequence.
#include "dobby/DobImportF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <filesystem>

#include "dobby/DesignCommands.h"
#include "dobby/DesignEdit.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

// A small fabric is written to disk by one data module, then the window, opened through its menu
// command, reads it back with scripted dialog answers. The steps build on each other: the import
// action stays disabled until a file is read, the first import takes the warp, and the second,
// after the radio switch, takes the weft. Both land in DesignLayerSequence(), which outlives the
// form, so it is emptied before and after.
TEST(DobImportForm, ReadsAFileAndImportsEitherSequence) {
  TScopedScriptedUI ui;
  const std::string dir = PrivateTempFolder() + "dobimport-" + NewGuidText() + "/";
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  ForceDirectories(folders.SettingsFolder);
  ForceDirectories(folders.AppDataProductFolder);
  // A fabric of 24 ends in 3 colours and 12 picks in 2, one of them without weft.
  const std::string path = dir + "stripes.dob";
  {
    TDM writer(std::make_unique<TFabricDocument>(7));
    auto& d = writer.Doc();
    d.WarpRepeat = 24;
    // Integer division gives three blocks of eight ends: 0 to 7 hold 0, 8 to 15 hold 1, 16 to 23
    // hold 2. The imported entry 23 is therefore 2.
    for (int i = 0; i < 24; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i / 8);
    d.WarpColourCount = 3;
    d.WeftRepeat = 12;
    for (int i = 0; i < 12; ++i) d.WeftSequence[std::size_t(i)] = std::uint8_t(i % 2);
    // Overwrites the 1 that 5 % 2 gave, so index 5 shows that the no-weft mark 255 survives both
    // the file and the import.
    d.WeftSequence[5] = 255;
    d.WeftColourCount = 2;
    ASSERT_TRUE(writer.SaveDobbyFile(path));
  }
  TDMOwner dataModule;  // the commands' DM(): a fresh one for this test
  dataModule.Get().ReplaceDocument(std::make_unique<TFabricDocument>(7));
  DesignLayerSequence().clear();
  auto main = std::make_unique<TMainForm>(folders);
  AttachDesignCommands(*main);
  QAction* command = main->Actions().Find("ActShowDobOpenForm");
  command->trigger();
  ASSERT_NE(DobImportForm.data(), nullptr);
  TDobImportForm& form = *DobImportForm;
  EXPECT_TRUE(command->isChecked());
  EXPECT_FALSE(form.ImportAction()->isEnabled()) << "nothing to import before a file";

  // Cancelling the dialog changes nothing.
  form.ActOpenExecute();
  EXPECT_TRUE(form.LabelChaine()->text().isEmpty());
  EXPECT_FALSE(form.ImportAction()->isEnabled());
  EXPECT_TRUE(form.isVisible());

  ui.FileAnswers.push_back(path);
  form.ActOpenExecute();
  // The cancelled dialog was recorded too, so the one that returned the path is entry 1. The
  // assertion guards the indexing below.
  ASSERT_EQ(ui.FileDialogs.size(), 2u);
  EXPECT_EQ(ui.FileDialogs[1].Title, "Importer un tissu simplifié");
  EXPECT_EQ(ui.FileDialogs[1].Filter, "Dobby file|*.dob");
  EXPECT_EQ(form.LabelChaine()->text().toStdString(), "Rapport : 24 fils 3 couleurs");
  EXPECT_EQ(form.LabelTrame()->text().toStdString(), "Rapport : 12 duites 2 couleurs");
  EXPECT_EQ(form.ImgViewChaine()->pixmap().width(), 24);
  EXPECT_EQ(form.ImgViewChaine()->pixmap().height(), 30);
  EXPECT_TRUE(form.ImportAction()->isEnabled());
  EXPECT_TRUE(ui.Messages.empty());

  form.ImportAction()->trigger();
  EXPECT_EQ(DesignLayerSequence().size(), 24u);
  EXPECT_EQ(DesignLayerSequence()[23], 2);
  form.SeqRG(1)->setChecked(true);
  form.ImportAction()->trigger();
  ASSERT_EQ(DesignLayerSequence().size(), 12u) << "the weft replaces the warp";
  EXPECT_EQ(DesignLayerSequence()[5], 255);
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form.grab().save(WEAVE_SCREENSHOT_DIR "/dobimport.png"));

  form.close();
  EXPECT_FALSE(command->isChecked());
  // The reference form is still used here, which holds only because closing leaves the object
  // alive.
  EXPECT_EQ(DobImportForm.data(), &form) << "only hidden";
  DesignLayerSequence().clear();
}
