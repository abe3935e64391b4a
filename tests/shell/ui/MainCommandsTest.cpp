/*
 * Drives the main window through its named actions and checks what a user would then find in the
 * document, the files, the ribbon and the captions. Run triggers an action by name and Act looks
 * one up; answers for file dialogs, questions and inputs are queued in ui before the command that
 * consumes them. Where a test writes to the document directly, it calls RunUpdates before it reads
 * which actions are enabled. The language tests share one TTranslationStore, whose language
 * outlives a Restart, so some of them switch back to French or set the language themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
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
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/QtUserInterface.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"
#include "../../support/MainWindowFixture.h"
#include "shell/ui/AboutForm.h"
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MessageForm.h"
#include "shell/ui/Startup.h"
#include "frame/MessageTables.h"

#include <QDockWidget>
#include <QFontInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <map>

namespace fs = std::filesystem;

namespace {

// Each switch is checked in three places, the settings file, the translation store and the data
// module's settings, so a language kept in only one of them fails.
TEST_F(WindowFixture, FlagStoresTheLanguageAndChecksOnlyItsAction) {
  const char* flags[] = {"French", "English", "German", "Spanish", "Turkish", "Chinese"};
  // Parallel to flags: the stored number is not the position. Turkish is entry 4 but tag 7, and 4
  // and 6 have no flag here.
  const int tags[] = {1, 2, 3, 5, 7, 8};
  // English comes first and French last, so French is tested as a real change and is the language
  // left behind.
  for (int i : {1, 4, 3, 0}) {
    Run(flags[i]);
    // Opened again on each pass, after the command, so the value read is the one the command
    // stored.
    TSettingsFile stored(folders.SettingsFileName(), folders);
    EXPECT_EQ(stored.Integer("Langue", "Langage"), tags[i]) << flags[i];
    EXPECT_EQ(TTranslationStore::Instance().Language(), tags[i]);
    EXPECT_EQ(dm.Settings.Language, tags[i]);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(Act(flags[j])->isChecked(), i == j) << flags[i] << " " << flags[j];
  }
}

// A fabric goes through open, Save As, reopen from the recent files and a plain save. A different
// fabric is made before each reload, so matching values can only come from the file.
TEST_F(WindowFixture, OpenSaveElsewhereReopenGivesTheSameFabric) {
  EXPECT_FALSE(Act("ActSave")->isEnabled());
  // The fixture: a six-shaft fabric saved by the data module.
  auto& d = dm.Doc();
  d.ShaftCount = d.PegPlanPicks = d.DraftingRepeat = 6;
  ResizeMatrix(d.PegPlan, 6, 6);
  // Row 0 becomes 0 1 1 0 1 1 and row 1 becomes 1 1 0 1 1 0: the gap moves one shaft per pick, so
  // shifted rows would show.
  for (int p = 0; p < 6; ++p)
    for (int s = 0; s < 6; ++s) d.PegPlan[p][s] = std::uint8_t((s + p) % 3 != 0);
  // A reversed draft, 5 4 3 2 1 0, makes entry 0 equal to 5, the value read back after the last
  // reopen. RepeatDrafting runs only once these entries and DraftingRepeat are set.
  for (int i = 0; i < 6; ++i) d.Drafting[i] = 5 - i;
  dm.RepeatDrafting();
  d.ArticleTexts[1] = "Article 17";
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("fixture.zqf")));
  // A copy, not a reference, because the commands below change the document that d refers to.
  const TMatrix plan = d.PegPlan;

  Run("ActNewDobby");
  EXPECT_EQ(form->windowTitle(), "Vexa-Weave - Nouveau tissu 1");
  EXPECT_TRUE(Act("ActSave")->isEnabled());
  // Four shafts instead of six: the fixture's fabric is no longer the current one when ActOpen
  // runs.
  EXPECT_EQ(dm.Doc().ShaftCount, 4);

  ui.FileAnswers = {Fabric("fixture.zqf")};
  Run("ActOpen");
  // One dialog so far, so ActNewDobby asked for no file.
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Fichier Vexa-Weave|*.zqf");
  EXPECT_EQ(ui.FileDialogs[0].Folder, dir + "fabrics/");
  EXPECT_EQ(dm.Doc().PegPlan, plan);
  EXPECT_EQ(form->StatusPanel(3)->text(), "fixture.zqf");

  ui.FileAnswers = {Fabric("elsewhere.zqf")};
  Run("ActSaveAs");
  ASSERT_TRUE(FileExists(Fabric("elsewhere.zqf")));
  // A jacquard fabric shows its toolbar group, so reopening the dobby one has to reset the mode
  // and hide the group again.
  Run("ActNewJacquard");
  EXPECT_TRUE(dm.Doc().JacquardMode);
  EXPECT_FALSE(form->Ribbon()->Group("JacquardToolbar")->isHidden());

  // Reopened from the recent files.
  QMenu* history = form->Ribbon()->Menu("HistoryMenu");
  ASSERT_FALSE(history->actions().isEmpty());
  // The entry carries the full path in its data, and the file saved last stands first.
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
  // Removed first, so that finding the file again proves ActSave wrote it.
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

// Runs over a dobby and then a jacquard fabric. The order matters, since the second pass converts
// the document left by the first.
TEST_F(WindowFixture, AfterOpeningAFabricEveryEnabledActionHasACommand) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
    // This reference is read again after ActOpen, so it relies on the data module loading into the
    // same document object.
    auto& d = dm.Doc();
    if (jacquard) dm.DobbyToJacquard();
    const std::string path = Fabric(jacquard ? "card.zqf" : "dobby.zqf");
    ASSERT_TRUE(dm.SaveFabricFile(path));
    ui.FileAnswers = {path};
    Run("ActOpen");
    // If the mode did not survive the save and open, the pass would examine the wrong set of
    // actions.
    ASSERT_EQ(d.JacquardMode, jacquard);
    form->Actions().RunUpdates();
    int enabled = 0;
    for (QAction* a : form->Actions().All()) {
      if (!a->isEnabled()) continue;
      ++enabled;
      EXPECT_TRUE(form->Actions().HasHandler(a->objectName().toStdString())) << a->objectName().toStdString();
    }
    // Without a minimum the loop would also pass when nothing is enabled.
    EXPECT_GT(enabled, 10);
    EXPECT_TRUE(Act("ActSave")->isEnabled());
  }
  // Enabling an action that has no command leaves it disabled.
  for (QAction* a : form->Actions().All()) {
    if (form->Actions().HasHandler(a->objectName().toStdString())) continue;
    // Both routes are tried, the form's own method and then QAction::setEnabled directly, and
    // neither may enable the action. The first action without a handler is enough, hence the
    // break.
    form->SetActionEnabled(a->objectName().toStdString(), true);
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    a->setEnabled(true);
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    break;
  }
}

// Closing asks two questions in turn, whether to quit and then whether to save. The answers are
// queued in that order.
TEST_F(WindowFixture, QuitWithAnEditedFabricAsksAndNoKeepsTheSavedFile) {
  Run("ActNewDobby");
  ui.FileAnswers = {Fabric("kept.zqf")};
  Run("ActSave");
  // The bytes on disk are the reference for the end of the test, where answering No must leave
  // them unchanged.
  const auto saved = ReadFileBytes(Fabric("kept.zqf"));
  ASSERT_TRUE(saved);
  dm.TakeUndoSnapshot();
  // Toggles a single cell whatever it held, so the document surely differs from the saved one. The
  // snapshot before it is taken with the plan still as saved.
  dm.Doc().PegPlan[0][0] ^= 1;

  // Cancel to the save question keeps the window open.
  ui.Questions.clear();
  // Yes to quitting, then Cancel to saving: close() returns false and the window stays usable for
  // the second attempt below.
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
  // The count is written straight into the document, so the tools learn of it only through the
  // RunUpdates that follows.
  dm.Doc().ColourwayCount = 3;
  form->Actions().RunUpdates();
  Run("ActVarLast");
  // Colourways count from 0, so the last of 3 is number 2. There the step forward is disabled
  // while the jump to the first is enabled.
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

  // Typing 0 leaves the factor at 0.05, whereas text that is no number sets it to 1.0. The percent
  // chosen from the menu is still 5 at the end.
  ui.InputAnswers = {"0"};
  emit form->Ribbon()->ZoomButtonClicked();
  EXPECT_DOUBLE_EQ(form->DesignZoomFactor, 0.05);
  ui.InputAnswers = {"abc"};
  emit form->Ribbon()->ZoomButtonClicked();
  EXPECT_DOUBLE_EQ(form->DesignZoomFactor, 1.0);
  EXPECT_EQ(form->DesignZoomPercent, 5);
}

// Uses the real Qt dialogs instead of the scripted answers, so the test itself must act inside a
// modal dialog and close it.
TEST_F(WindowFixture, OpenShowsTheFabricsPreviewAndTextsInThePictureDialog) {
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("preview.zqf")));
  TQtUserInterface qtUi;
  qtUi.SetWindow(form.get(), &form->Actions());
  SetUserInterface(&qtUi);
  bool seen = false;
  // Queued before the command because ActOpen blocks while the dialog is up; the timer then fires
  // from the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TPictureOpenDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    dialog->ShowPreview(QString::fromStdString(Fabric("preview.zqf")));
    EXPECT_FALSE(dialog->Preview().Image.isNull());
    EXPECT_EQ(dialog->Preview().Info1, "Dobby - Version 32");
    EXPECT_EQ(dialog->Preview().Info2, "Non Exported");
    dialog->grab().save(WEAVE_SCREENSHOT_DIR "/open-fabric-picture-dialog.png");
    // Ends the modal loop; until then Run does not return.
    dialog->reject();
  });
  Run("ActOpen");
  // The scripted interface goes back before qtUi leaves scope, as the interface was set by
  // pointer. The flag checked next shows that the timer's code did meet the dialog.
  SetUserInterface(&ui);
  EXPECT_TRUE(seen);
}

// The text a group or page shows in a language, read from the table file as a person would.
std::string MainCaptionIn(const std::string& name, int language) {
  // Names the language instead of using the current one, so the expected caption does not depend
  // on which flag ran last.
  return TTranslationStore::Instance().Text("MainForm", name + ".Caption", language);
}

// The atlas and the message box are open before the switch, so they must be retranslated in place,
// and again on the way back to French.
TEST_F(WindowFixture, EnglishRetranslatesTheRibbonTheMessageBoxAndTheToolWindows) {
  QDockWidget* atlas = form->Panel("ColorsWindow");
  atlas->show();
  auto box = BuildTranslatedMessageForm("?", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No},
                                        MessageTableForProgramLanguage(1), form.get());
  box->FollowProgramLanguage();
  box->show();
  QApplication::processEvents();
  ASSERT_EQ(box->Button(TMsgDlgBtn::Yes)->text(), "Oui");
  ASSERT_EQ(atlas->windowTitle(), "Atlas de couleurs");

  TRibbon* ribbon = form->Ribbon();
  // The French captions, by object name, serve twice: to count the groups that changed, and to
  // check that French restores each of them.
  std::map<QString, QString> french;
  for (auto* g : ribbon->findChildren<TRibbonGroupWidget*>()) french[g->objectName()] = g->Caption();
  Run("English");

  int changed = 0;
  for (int i = 0; i < ribbon->PageCount(); ++i) {
    const std::string page = ribbon->PageName(i).toStdString();
    EXPECT_EQ(ribbon->PageCaption(page).toStdString(), MainCaptionIn(page, 2)) << page;
  }
  for (auto* g : ribbon->findChildren<TRibbonGroupWidget*>()) {
    const std::string name = g->objectName().toStdString();
    const std::string english = MainCaptionIn(name, 2);
    EXPECT_EQ(g->Caption().toStdString(), english) << name;
    // A caption may read the same in both languages, so equality with the table is checked for
    // each group but change only as a total.
    if (english != french[g->objectName()].toStdString()) ++changed;
  }
  EXPECT_GT(changed, 40);
  // The buttons show their actions' texts.
  auto* designer = qobject_cast<QToolButton*>(ribbon->Control("ActShowDesignerBtn"));
  ASSERT_NE(designer, nullptr);
  EXPECT_EQ(designer->text(), "2D Design");
  EXPECT_EQ(Act("ActQuit")->toolTip(), "Quit the program");
  auto* hue = qobject_cast<TFineTrackBar*>(ribbon->Control("HTB"));
  ASSERT_NE(hue, nullptr);
  EXPECT_TRUE(hue->LabelText().startsWith("Hue: ")) << hue->LabelText().toStdString();
  // The field's label is a sibling of the edit, hence the search from their common parent.
  QWidget* repeats = ribbon->Control("RepeatEdit");
  ASSERT_NE(repeats, nullptr);
  EXPECT_EQ(repeats->parentWidget()->findChild<QLabel*>("ribbonFieldLabel")->text(), "Repetitions");
  EXPECT_EQ(ribbon->PageCaption("MainPage"), "Main functions");
  EXPECT_EQ(atlas->windowTitle(), "Colour atlas");
  EXPECT_EQ(box->Button(TMsgDlgBtn::Yes)->text(), "Yes");
  EXPECT_EQ(box->Button(TMsgDlgBtn::No)->text(), "No");
  EXPECT_EQ(box->windowTitle(), "Confirm");
  auto* reopen = ribbon->ApplicationMenu()->findChild<QToolButton*>("ReopenBtn");
  ASSERT_NE(reopen, nullptr);
  EXPECT_EQ(reopen->text(), "Reopen\nReopen recently opened projects");

  // A form opened now starts in English.
  auto later = BuildTranslatedMessageForm("?", TMsgDlgType::Information, {TMsgDlgBtn::Cancel},
                                          MessageTableForProgramLanguage(1), form.get());
  // Built from the French table, language 1, yet it must show the English text as soon as it
  // follows the program's language.
  later->FollowProgramLanguage();
  EXPECT_EQ(later->Button(TMsgDlgBtn::Cancel)->text(), "Cancel");

  Run("French");
  for (auto* g : ribbon->findChildren<TRibbonGroupWidget*>())
    EXPECT_EQ(g->Caption(), french[g->objectName()]) << g->objectName().toStdString();
  EXPECT_EQ(designer->text(), "Design 2D");
  EXPECT_EQ(box->Button(TMsgDlgBtn::No)->text(), "Non");
  box->close();
}

// Each language is sampled at three points that take their text by different ways: a ribbon group,
// an action's tooltip and a message looked up by key.
TEST_F(WindowFixture, TheFourOtherLanguagesShowTheirGroupsAndMessages) {
  const struct {
    const char* flag;
    const char* display;
    const char* quit;
    const char* question;
  } cases[] = {{"Turkish", "Görünüm", "Programdan çık", "VEXA-WEAVE'DEN ÇIKMAK İSTİYOR MUSUNUZ?"},
               {"Chinese", "显示", "退出程序", "是否退出 VEXA-WEAVE？"},
               {"German", "Anzeige", "Programm beenden", "MÖCHTEN SIE VEXA-WEAVE BEENDEN?"},
               {"Spanish", "Visualización", "Salir del programa", "¿DESEA SALIR DE VEXA-WEAVE?"}};
  for (const auto& c : cases) {
    Run(c.flag);
    EXPECT_EQ(form->Ribbon()->Group("TechDisplayToolbar")->Caption(), QString::fromUtf8(c.display)) << c.flag;
    EXPECT_EQ(Act("ActQuit")->toolTip(), QString::fromUtf8(c.quit)) << c.flag;
    EXPECT_EQ(FormText("MainForm", "IDS_205", "?"), c.question) << c.flag;
  }
  // Chinese has no built-in message table: the program's own gives its buttons.
  Run("Chinese");
  auto box = BuildTranslatedMessageForm("?", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No},
                                        MessageTableForProgramLanguage(8), form.get());
  // The same box later turns German without being rebuilt, so following is lasting and not a
  // single translation.
  box->FollowProgramLanguage();
  EXPECT_EQ(box->Button(TMsgDlgBtn::Yes)->text(), QString::fromUtf8("是"));
  EXPECT_EQ(box->Button(TMsgDlgBtn::No)->text(), QString::fromUtf8("否"));
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("确认"));
  Run("German");
  EXPECT_EQ(box->Button(TMsgDlgBtn::No)->text(), "Nein");
  // The splash's version text and the quick-access bar's menu follow too.
  TAboutForm splash;
  // The splash is made while German is set and then relabelled by the switch to Turkish; only the
  // start of the text is compared, since the version comes after it.
  EXPECT_TRUE(splash.VersionLabel()->text().startsWith("Version: ")) << splash.VersionLabel()->text().toStdString();
  Run("Turkish");
  EXPECT_TRUE(splash.VersionLabel()->text().startsWith(QString::fromUtf8("Sürüm: ")));
  auto* below = form->Ribbon()->findChild<QAction*>("Showtoolbarbelow1");
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->text(), QString::fromUtf8("Çubuğu altta göster"));
}

TEST_F(WindowFixture, ChinesePutsTheCjkFontOnTheMenusAndTheStatusBarAndFrenchTakesItBack) {
  QStatusBar* status = form->statusBar();
  // QFontInfo reports the family really used, not the one asked for, so these checks depend on the
  // fonts installed.
  const QString statusFamily = QFontInfo(status->font()).family();
  QMenu* flags = form->Ribbon()->Menu("Popupflag");
  ASSERT_NE(flags, nullptr);
  const QString menuFamily = QFontInfo(flags->font()).family();
  // If the menus already used this font, the checks after the switch would prove nothing.
  ASSERT_NE(menuFamily, "Noto Sans CJK SC");

  Run("Chinese");
  EXPECT_EQ(QFontInfo(status->font()).family(), "Noto Sans CJK SC") << "fonts-noto-cjk installed?";
  EXPECT_EQ(status->font().pixelSize(), 12);
  for (QMenu* m : form->findChildren<QMenu*>())
    EXPECT_EQ(QFontInfo(m->font()).family(), "Noto Sans CJK SC") << m->objectName().toStdString();
  EXPECT_EQ(QFontInfo(form->Ribbon()->ApplicationMenu()->font()).family(), "Noto Sans CJK SC");
  EXPECT_EQ(dm.InterfaceFontName, "Noto Sans CJK SC");
  // The window in Chinese, for a person to look at.
  form->resize(1400, 700);
  // Lets the resize take effect before the window is grabbed.
  QApplication::processEvents();
  fs::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/language-chinese.png"));

  // Every other window too, a dialog opened after the switch among them.
  QDialog dialog;
  // The dialog has no parent, so its label cannot get the font from the main window; it has to
  // come from the application.
  QLabel label(QString::fromUtf8("经纱"), &dialog);
  dialog.show();
  EXPECT_EQ(QFontInfo(label.font()).family(), "Noto Sans CJK SC");
  if (QWidget* documents = form->centralWidget()) {
    EXPECT_EQ(QFontInfo(documents->font()).family(), "Noto Sans CJK SC");
  }

  Run("French");
  EXPECT_EQ(QFontInfo(status->font()).family(), statusFamily);
  EXPECT_EQ(QFontInfo(flags->font()).family(), menuFamily);
  EXPECT_EQ(QFontInfo(form->Ribbon()->ApplicationMenu()->font()).family(), menuFamily);
  // The label's dialog is still open here, so the font must also be withdrawn from windows that
  // exist, not just from those opened later.
  EXPECT_NE(QFontInfo(label.font()).family(), "Noto Sans CJK SC");
  QDialog later;
  later.show();
  EXPECT_NE(QFontInfo(later.font()).family(), "Noto Sans CJK SC");
}

// The language menu names each language in itself, whatever the language shown;
// Qt's own buttons and dialogs follow the chosen language.
TEST_F(WindowFixture, LanguagesAreNamedInThemselvesAndQtsOwnTextsFollow) {
  const struct {
    const char* flag;
    const char* name;
    const char* cancel;
  } cases[] = {{"German", "Deutsch", "Abbrechen"}, {"Spanish", "Español", "Cancelar"},
               {"Turkish", "Türkçe", "İptal"},     {"Chinese", "中文", "取消"},
               {"French", "Français", "Annuler"},  {"English", "English", "Cancel"}};
  // Every language shown is combined with all six names, while the button box is made anew after
  // each switch to pick up Qt's own translation.
  for (const auto& shown : cases) {
    Run(shown.flag);
    for (const auto& c : cases) EXPECT_EQ(Act(c.flag)->text(), QString::fromUtf8(c.name)) << shown.flag;
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    // The ampersand marks the keyboard shortcut and may differ by language or style, so it is
    // removed before comparing.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), QString::fromUtf8(shown.cancel))
        << shown.flag << ": Debian's qt6-translations-l10n installed?";
  }
  // The last case leaves English set in the shared store.
  Run("French");
}

TEST_F(WindowFixture, UnicodeMarkerGivesGroupsAndPagesTheCaptionsOfTheirKeys) {
  TRibbon* ribbon = form->Ribbon();
  // Without the marker the groups keep their translator's captions.
  EXPECT_EQ(ribbon->Group("TechDisplayToolbar")->Caption(), "Affichage");
  Run("English");
  EXPECT_EQ(ribbon->Group("TechDisplayToolbar")->Caption(), "Display");
  Run("French");

  // The marker has to exist before Restart, since the new window is the one expected to have
  // UnicodeCaptions set.
  ASSERT_TRUE(WriteFileAtomic(folders.SettingsFolder + "unicode.txt", std::string_view()));
  Restart();
  // The pointer taken above belongs to the window from before the restart and must be fetched
  // again.
  ribbon = form->Ribbon();
  ASSERT_TRUE(form->UnicodeCaptions);
  EXPECT_EQ(ribbon->Group("TechDisplayToolbar")->Caption(), "Affichage et fichiers");
  EXPECT_EQ(ribbon->Group("TechInfToolbar")->Caption(), "Informations et Optimisations");
  // Groups outside the table keep their own captions.
  EXPECT_EQ(ribbon->Group("MECToolbar3")->Caption(), "Lattage");
  // Set before the language switch, so that the switch has a chance to overwrite it.
  form->ColourwayCaptionChanged("Variante 3 (3)");
  Run("English");
  EXPECT_EQ(ribbon->Group("TechDisplayToolbar")->Caption(), "Display and files");
  EXPECT_EQ(ribbon->Group("TechInfToolbar")->Caption(), "Datas and optimizations");
  EXPECT_EQ(ribbon->Group("SimulToolbar")->Caption(), "create");
  EXPECT_EQ(ribbon->PageCaption("TechnicalPage"), "Technical Section");
  EXPECT_EQ(ribbon->Group("AdvToolBar1")->Caption(), "Start view");
  // The colourway's name, set while running, is not replaced by the table's.
  EXPECT_EQ(ribbon->Group("VarianteToolbar")->Caption(), "Variante 3 (3)");
}

TEST_F(WindowFixture, StoredLanguageSelectsItsColumnAndChecksItsFlagAfterARestart) {
  const char* flags[] = {"French", "English", "German", "Spanish", "Turkish", "Chinese"};
  Run("Turkish");
  Restart();
  // The store would otherwise still hold 7 from the Run above, and the check would pass without
  // anything being read from the settings.
  TTranslationStore::Instance().SetLanguage(1);  // a new program starts in French
  ApplyStoredLanguage(*form);
  EXPECT_EQ(TTranslationStore::Instance().Language(), 7);
  for (const char* f : flags) EXPECT_EQ(Act(f)->isChecked(), std::string(f) == "Turkish") << f;
  EXPECT_EQ(form->Ribbon()->PageCaption("MainPage"), QString::fromUtf8("Ana işlevler"));
  EXPECT_EQ(Act("ActQuit")->toolTip(), QString::fromUtf8("Programdan çık"));

  // 4 and 6 are accepted as languages although no flag stands for them, so checked is null and
  // every flag must be off. 0, 9 and x fall back to French, which puts 0 and 9 just outside the
  // accepted range of 1 to 8.
  struct {
    const char* stored;
    int language;
    const char* checked;
  } cases[] = {{"4", 4, nullptr}, {"6", 6, nullptr}, {"0", 1, "French"},
               {"9", 1, "French"}, {"x", 1, "French"}, {"8", 8, "Chinese"}};
  for (const auto& c : cases) {
    {
      // The inner block ends the settings object, after its Commit, before ApplyStoredLanguage
      // reads the value.
      TSettingsFile settings(folders.SettingsFileName(), folders);
      settings.WriteText("Langue", "Langage", c.stored);
      settings.Commit();
    }
    ApplyStoredLanguage(*form);
    EXPECT_EQ(TTranslationStore::Instance().Language(), c.language) << c.stored;
    // The null test comes first, so a case without a flag expects false for each one and no string
    // is compared with null.
    for (const char* f : flags)
      EXPECT_EQ(Act(f)->isChecked(), c.checked && std::string(f) == c.checked) << c.stored << " " << f;
  }
}

}  // namespace
