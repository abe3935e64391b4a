// The gradient stripe form: its proposals, its refusals, the position it
// shows while the design paints with it, and closing.
#include "dobby/DegSeqF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "dobby/DesignCommands.h"
#include "dobby/DesignEdit.h"
#include "dobby/DesignF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

TSettingsFolders DegSeqFolders() {
  std::string dir = PrivateTempFolder() + "degseq-" + NewGuidText() + "/";
  // All three folders hang under one directory with a new GUID, so no test meets the settings of
  // another.
  TSettingsFolders f{dir + "cfg/", dir + "data/", dir + "docs/"};
  ForceDirectories(f.SettingsFolder);
  ForceDirectories(f.AppDataProductFolder);
  return f;
}

}  // namespace

TEST(DegSeqForm, ProposesReadsAndRefusesFromTheRibbon) {
  TScopedScriptedUI ui;
  TDMOwner dataModule;  // the commands' DM(): a fresh one for this test
  dataModule.Get().ReplaceDocument(std::make_unique<TFabricDocument>(7));
  // Built after the data module and therefore destroyed before it, so the module is still there
  // while the window goes.
  auto main = std::make_unique<TMainForm>(DegSeqFolders());
  AttachDesignCommands(*main);
  main->resize(1200, 800);
  main->show();
  QAction* command = main->Actions().Find("ActGradientSeq");
  command->trigger();
  QApplication::processEvents();
  ASSERT_NE(DegSeqForm.data(), nullptr);
  // Taken only after the null check above. It stays valid across close() below, which hides the
  // form without deleting it.
  TDegSeqForm& form = *DegSeqForm;
  EXPECT_TRUE(command->isChecked());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isWindow()) << "a floating window of the main window";

  form.ComputeBtnClick();
  // One half is A falling from 10 to 1, 55 threads, with a single B after each, 10 more: 65. Two
  // mirrored halves and the band of 30 C make the 160 threads of the label.
  EXPECT_EQ(form.Memo1()->toPlainText().toStdString(),
            "10A1B9A1B8A1B7A1B6A1B5A1B4A1B3A1B2A1B1A1B30C1B1A1B2A1B3A1B4A1B5A1B6A1B7A1B8A1B9A1B10A");
  EXPECT_EQ(form.LabelRepeat()->text().toStdString(), "Rapport de 160 fils");
  // The pending sequence holds one entry per thread, not one per run.
  EXPECT_EQ(DesignLayerSequence().size(), 160u);

  form.Methode(1)->setChecked(true);
  form.SymCB()->setChecked(false);
  EXPECT_FALSE(form.BandEdit()->isEnabled());
  // A goes down from 9 to 7 while B goes up from 1 to 3, so each pair makes 10 threads and the
  // three pairs 30. With symmetry off there is neither a second half nor a band.
  form.Number1()->setValue(9);
  form.End1()->setValue(7);
  form.ComputeBtnClick();
  EXPECT_EQ(form.Memo1()->toPlainText().toStdString(), "9A1B8A2B7A3B");
  EXPECT_EQ(form.LabelRepeat()->text().toStdString(), "Rapport de 30 fils");

  // A first width below the second one: the message, and the proposal stays.
  form.Number2()->setValue(12);
  form.ComputeBtnClick();
  // Exactly one message also shows that the two computations before it raised none.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Le premier nombre de fils doit être superieur au deuxieme !");
  EXPECT_EQ(form.Memo1()->toPlainText().toStdString(), "9A1B8A2B7A3B");
  EXPECT_TRUE(form.isVisible()) << "shown again after its message";

  // The argument counts from 0 and the display from 1: index 4 is thread 5. The maximum of 30
  // comes from the last accepted proposal, not from the refused one.
  form.ShowPosition(4);
  EXPECT_EQ(form.Pb()->maximum(), 30);
  EXPECT_EQ(form.Pb()->value(), 5);
  EXPECT_EQ(form.PosLabel()->text().toStdString(), "Fil 5 / 30");
  // Saving an image does not create its folder, so the folder has to exist first.
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form.grab().save(WEAVE_SCREENSHOT_DIR "/degseq.png"));

  form.close();
  QApplication::processEvents();
  EXPECT_FALSE(command->isChecked());
  EXPECT_EQ(DegSeqForm.data(), &form) << "only hidden";
  command->trigger();
  EXPECT_TRUE(form.isVisible());
  // The pending sequence is shared and outlives the form; left filled, it could reach a later
  // test.
  DesignLayerSequence().clear();
}

TEST(DegSeqForm, TheDesignPaintsThePendingSequenceWhileTheFormIsShown) {
  TScopedScriptedUI ui;
  TDMOwner dataModule;  // the commands' DM(): a fresh one for this test
  TDM& dm = dataModule.Get();
  dm.ReplaceDocument(std::make_unique<TFabricDocument>(7));
  auto main = std::make_unique<TMainForm>(DegSeqFolders());
  AttachDesignCommands(*main);
  // With protection on, a drag in the design changes nothing.
  main->Actions().Find("ActProtectDesign")->setChecked(false);
  main->Actions().Find("ActGradientSeq")->trigger();
  ASSERT_NE(DegSeqForm.data(), nullptr);
  DegSeqForm->Number1()->setValue(3);
  DegSeqForm->SymCB()->setChecked(false);
  DegSeqForm->ComputeBtnClick();  // 3A1B2A1B1A1B: 9 entries
  ASSERT_EQ(DesignLayerSequence().size(), 9u);
  TDesignForm design(dm, main.get());
  design.resize(400, 300);
  design.show();
  QApplication::processEvents();
  const int bottom = design.PaintBox()->height() - 1;
  design.PaintBox1MouseDown({0, bottom}, Qt::LeftButton, {});
  // At this zoom an end is one pixel wide, so the drag covers ends 0 to 10.
  design.PaintBox1MouseMove({10, bottom}, Qt::LeftButton, {});
  std::string ends;
  for (int i = 0; i <= 10; ++i) ends += char('A' + dm.Doc().WarpSequence[std::size_t(i)]);
  // The nine entries AAABAABAB are laid once, then start again with AA. End 10 falls on entry 10 -
  // 9 = 1, shown as thread 2 of 9.
  EXPECT_EQ(ends, "AAABAABABAA");
  EXPECT_EQ(DegSeqForm->PosLabel()->text().toStdString(), "Fil 2 / 9");
  // Hidden, the form's sequence no longer paints: the current colour does.
  DegSeqForm->close();
  dm.CurrentWarpColour = 2;
  design.PaintBox1MouseDown({0, bottom}, Qt::LeftButton, {});
  design.PaintBox1MouseMove({3, bottom}, Qt::LeftButton, {});
  // End 3 tells the two sources apart: the pending sequence has B, 1, at that place, the current
  // colour is 2.
  EXPECT_EQ(dm.Doc().WarpSequence[3], 2);
  dm.CurrentWarpColour = 0;
  DesignLayerSequence().clear();
}
