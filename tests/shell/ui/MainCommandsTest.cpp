#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <filesystem>

#include "document/DM.h"
#include "imaging/ui/PictureOpenDialog.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"
#include "shell/DataModuleLink.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/QtUserInterface.h"
#include "shell/ui/Ribbon.h"
#include "shell/ui/RibbonGroup.h"
#include "MainWindowFixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(WindowFixture, FlagStoresTheLanguageAndChecksOnlyItsAction) {
  const char* flags[] = {"French", "English", "German", "Spanish", "Turkish", "Chinese"};
  const int tags[] = {1, 2, 3, 5, 7, 8};
  for (int i : {1, 4, 3, 0}) {
    Run(flags[i]);
    TSettingsFile stored(folders.SettingsFileName(), folders);
    EXPECT_EQ(stored.Integer("Langue", "Langage"), tags[i]) << flags[i];
    EXPECT_EQ(TTranslationStore::Instance().Language(), tags[i]);
    EXPECT_EQ(dm.Settings.Language, tags[i]);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(Act(flags[j])->isChecked(), i == j) << flags[i] << " " << flags[j];
  }
}

TEST_F(WindowFixture, OpenSaveElsewhereReopenGivesTheSameFabric) {
  EXPECT_FALSE(Act("ActSave")->isEnabled());
  // The fixture: a six-shaft fabric saved by the data module.
  auto& d = dm.Doc();
  d.ShaftCount = d.PegPlanPicks = d.DraftingRepeat = 6;
  ResizeMatrix(d.PegPlan, 6, 6);
  for (int p = 0; p < 6; ++p)
    for (int s = 0; s < 6; ++s) d.PegPlan[p][s] = std::uint8_t((s + p) % 3 != 0);
  for (int i = 0; i < 6; ++i) d.Drafting[i] = 5 - i;
  dm.RepeatDrafting();
  d.ArticleTexts[1] = "Article 17";
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("fixture.zqf")));
  const TMatrix plan = d.PegPlan;

  Run("ActNewDobby");
  EXPECT_EQ(form->windowTitle(), "Vexa-Weave - Nouveau tissu 1");
  EXPECT_TRUE(Act("ActSave")->isEnabled());
  EXPECT_EQ(dm.Doc().ShaftCount, 4);

  ui.FileAnswers = {Fabric("fixture.zqf")};
  Run("ActOpen");
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Fichier Vexa-Weave|*.zqf");
  EXPECT_EQ(ui.FileDialogs[0].Folder, dir + "fabrics/");
  EXPECT_EQ(dm.Doc().PegPlan, plan);
  EXPECT_EQ(form->StatusPanel(3)->text(), "fixture.zqf");

  ui.FileAnswers = {Fabric("elsewhere.zqf")};
  Run("ActSaveAs");
  ASSERT_TRUE(FileExists(Fabric("elsewhere.zqf")));
  Run("ActNewJacquard");
  EXPECT_TRUE(dm.Doc().JacquardMode);
  EXPECT_FALSE(form->Ribbon()->Group("JacquardToolbar")->isHidden());

  // Reopened from the recent files.
  QMenu* history = form->Ribbon()->Menu("HistoryMenu");
  ASSERT_FALSE(history->actions().isEmpty());
  EXPECT_EQ(history->actions().front()->data().toString().toStdString(), Fabric("elsewhere.zqf"));
  history->actions().front()->trigger();
  EXPECT_FALSE(dm.Doc().JacquardMode);
  EXPECT_TRUE(form->Ribbon()->Group("JacquardToolbar")->isHidden());
  EXPECT_EQ(dm.Doc().PegPlan, plan);
  EXPECT_EQ(dm.Doc().Drafting[0], 5);
  EXPECT_EQ(dm.Doc().ArticleTexts[1], "Article 17");
  EXPECT_EQ(dm.Doc().FabricFilePath, Fabric("elsewhere.zqf"));

  // Save writes to it without a dialog.
  const std::size_t dialogs = ui.FileDialogs.size();
  fs::remove(Fabric("elsewhere.zqf"));
  Run("ActSave");
  EXPECT_EQ(ui.FileDialogs.size(), dialogs);
  EXPECT_TRUE(FileExists(Fabric("elsewhere.zqf")));

  // The part commands follow Save As for a dobby fabric.
  form->Actions().RunUpdates();
  EXPECT_TRUE(Act("ActSaveCarton")->isEnabled());
  EXPECT_TRUE(Act("ActSaveAsSmall")->isEnabled());
  ui.FileAnswers = {Fabric("card.crd")};
  Run("ActSaveCarton");
  EXPECT_TRUE(FileExists(Fabric("card.crd")));
}

TEST_F(WindowFixture, AfterOpeningAFabricEveryEnabledActionHasACommand) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
    auto& d = dm.Doc();
    if (jacquard) dm.DobbyToJacquard();
    const std::string path = Fabric(jacquard ? "card.zqf" : "dobby.zqf");
    ASSERT_TRUE(dm.SaveFabricFile(path));
    ui.FileAnswers = {path};
    Run("ActOpen");
    ASSERT_EQ(d.JacquardMode, jacquard);
    form->Actions().RunUpdates();
    int enabled = 0;
    for (QAction* a : form->Actions().All()) {
      if (!a->isEnabled()) continue;
      ++enabled;
      EXPECT_TRUE(form->Actions().HasHandler(a->objectName().toStdString())) << a->objectName().toStdString();
    }
    EXPECT_GT(enabled, 10);
    EXPECT_TRUE(Act("ActSave")->isEnabled());
  }
  // Enabling an action that has no command leaves it disabled.
  for (QAction* a : form->Actions().All()) {
    if (form->Actions().HasHandler(a->objectName().toStdString())) continue;
    form->SetActionEnabled(a->objectName().toStdString(), true);
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    a->setEnabled(true);
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    break;
  }
}

TEST_F(WindowFixture, QuitWithAnEditedFabricAsksAndNoKeepsTheSavedFile) {
  Run("ActNewDobby");
  ui.FileAnswers = {Fabric("kept.zqf")};
  Run("ActSave");
  const auto saved = ReadFileBytes(Fabric("kept.zqf"));
  ASSERT_TRUE(saved);
  dm.TakeUndoSnapshot();
  dm.Doc().PegPlan[0][0] ^= 1;

  // Cancel to the save question keeps the window open.
  ui.Questions.clear();
  ui.Answers = {TAnswer::Yes, TAnswer::Cancel};
  EXPECT_FALSE(form->close());
  ASSERT_EQ(ui.Questions.size(), 2u);
  EXPECT_EQ(ui.Questions[1].buttons, TMsgButtons::YesNoCancel);

  ui.Answers = {TAnswer::Yes, TAnswer::No};
  EXPECT_TRUE(form->close());
  EXPECT_EQ(ReadFileBytes(Fabric("kept.zqf")), saved);
}

TEST_F(WindowFixture, ColourwayToolsFollowThePositionAndTheZoomItemsTheirPercent) {
  Run("ActNewDobby");
  form->Actions().RunUpdates();
  for (auto name : {"ActVarFirst", "ActVarMoins", "ActVarPlus", "ActVarLast"}) EXPECT_FALSE(Act(name)->isEnabled()) << name;
  dm.Doc().ColourwayCount = 3;
  form->Actions().RunUpdates();
  Run("ActVarLast");
  EXPECT_EQ(dm.Doc().CurrentColourway, 2);
  EXPECT_EQ(form->Ribbon()->Group("VarianteToolbar")->Caption(), "Variante  (3)");
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActVarPlus")->isEnabled());
  EXPECT_TRUE(Act("ActVarFirst")->isEnabled());

  QMenu* zoom = form->Ribbon()->Menu("PMZoom");
  QAction* five = zoom->actions().front();
  EXPECT_EQ(five->text(), "5%");
  five->trigger();
  EXPECT_EQ(form->DesignZoomPercent, 5);
  EXPECT_DOUBLE_EQ(form->DesignZoomFactor, 0.05);
  EXPECT_TRUE(five->isChecked());

  ui.InputAnswers = {"0"};
  emit form->Ribbon()->ZoomButtonClicked();
  EXPECT_DOUBLE_EQ(form->DesignZoomFactor, 0.05);
  ui.InputAnswers = {"abc"};
  emit form->Ribbon()->ZoomButtonClicked();
  EXPECT_DOUBLE_EQ(form->DesignZoomFactor, 1.0);
  EXPECT_EQ(form->DesignZoomPercent, 5);
}

TEST_F(WindowFixture, OpenShowsTheFabricsPreviewAndTextsInThePictureDialog) {
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("preview.zqf")));
  TQtUserInterface qtUi;
  qtUi.SetWindow(form.get(), &form->Actions());
  SetUserInterface(&qtUi);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TPictureOpenDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    dialog->ShowPreview(QString::fromStdString(Fabric("preview.zqf")));
    EXPECT_FALSE(dialog->Preview().Image.isNull());
    EXPECT_EQ(dialog->Preview().Info1, "Dobby - Version 32");
    EXPECT_EQ(dialog->Preview().Info2, "Non Exported");
    dialog->grab().save(WEAVE_SCREENSHOT_DIR "/open-fabric-picture-dialog.png");
    dialog->reject();
  });
  Run("ActOpen");
  SetUserInterface(&ui);
  EXPECT_TRUE(seen);
}

}  // namespace
