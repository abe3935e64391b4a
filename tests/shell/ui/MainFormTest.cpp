/*
 * Runs the real main window with scripted answers to its questions and a temporary settings
 * folder, and checks how it starts, closes, restarts, places itself on the screens and reacts to
 * its hooks. State passes from one window to the next only through the settings files, which is
 * why the first test builds a second window on the same folders. A close normally asks for
 * confirmation, so tests that are not about that question set SkipCloseConfirmation before they
 * close the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>
#include <filesystem>

#include "../../support/CommandOutput.h"
#include "../../support/WaitForEvents.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "shell/DocumentServices.h"
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

// The GUID gives each call a folder of its own, so no test sees another's settings or recent
// files. The docs folder is only named here, not created.
TSettingsFolders TempFolders() {
  std::string dir = PrivateTempFolder() + "mainform-" + NewGuidText() + "/";
  TSettingsFolders f{dir + "cfg/", dir + "data/", dir + "docs/"};
  ForceDirectories(f.SettingsFolder);
  ForceDirectories(f.AppDataProductFolder);
  return f;
}

// A minimal document for the window: it records each path it is asked to load, and reports a fixed
// weft colourway of 2, which the status bar counts from one and shows as "Bleu (3)".
class TOneColourway : public IDocumentServices {
public:
  std::vector<std::string> Opened;
  bool LoadFabricFile(const std::string& path) override {
    Opened.push_back(path);
    return true;
  }
  int WeftColourway() const override { return 2; }
  std::string ColourwayWeftName(int) const override { return "Bleu"; }
  std::string TempFolder() const override { return {}; }
};

TEST(MainForm, OpensWithItsRibbonPanelsAndStatusBarAndClosesCleanly) {
  TScopedScriptedUI ui;
  auto folders = TempFolders();
  {
    // Both switches must be on disk before the window is built. The first is seen again in
    // NeedleLoomMode and the unchecked ActCrantage, the second in the window count of status panel
    // 4.
    TIniFile ini(folders.SettingsFileName());
    ini.WriteString("Simulation", "Needle Loom", "True");
    ini.WriteString("Verifications", "Show number of windows", "True");
    ini.UpdateFile();
  }
  auto form = std::make_unique<TMainForm>(folders);
  form->show();
  QApplication::processEvents();
  TRibbon* ribbon = form->Ribbon();
  ASSERT_EQ(ribbon->PageCount(), 10);
  EXPECT_EQ(ribbon->ActivePage(), "MainPage");
  EXPECT_EQ(ribbon->PageCaption("Finishingpage"), "Finitions");
  // The five pages shown here and the five hidden ones in the next loop make up the ten counted
  // above.
  for (auto page : {"MainPage", "SimulationPage", "Finishingpage", "ExtraPage", "WindowPage"}) EXPECT_TRUE(ribbon->PageTabShown(page)) << page;
  for (auto page : {"MECPage", "JacProdPage", "DesignPage", "TechnicalPage", "ColorwayPage"}) EXPECT_FALSE(ribbon->PageTabShown(page)) << page;
  EXPECT_TRUE(ribbon->Group("JacquardToolbar")->isHidden());
  EXPECT_EQ(ribbon->Group("MainToolbar")->Caption(), "Interfaces communes");
  // One action on two buttons: both show its state.
  QAction* yarn = form->Actions().Find("ActShowYarnLibrary");
  EXPECT_TRUE(yarn->isEnabled());
  auto* fine = qobject_cast<TFineTrackBar*>(ribbon->Control("LavagePoilsTB"));
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->LabelText(), "Longueur de poils: 20");
  // Needle loom mode unchecks the pinking shears.
  EXPECT_TRUE(form->NeedleLoomMode);
  EXPECT_FALSE(form->Actions().Find("ActCrantage")->isChecked());
  // The start panel opens unless it was hidden last time.
  EXPECT_TRUE(form->Panel("WizardToolbox")->isVisible());
  // It stays above the window and takes the focus once the window is up.
  QWidget* start = form->Panel("WizardToolbox");
  // The window system activates a window some time after it is shown, so this waits for the change
  // instead of testing once.
  EXPECT_TRUE(WaitForEvents([start] { return QApplication::activeWindow() == start; }));
  ASSERT_NE(start->windowHandle(), nullptr);
  EXPECT_EQ(start->windowHandle()->transientParent(), form->windowHandle());
  EXPECT_TRUE(form->TitleLabel()->text().startsWith("Vexa-Weave v."));

  // Idle: the colourway text, then the window count once windows are open.
  TOneColourway doc;
  // The window gets only a pointer, so doc has to outlive both windows: form is reset further
  // down, and again is declared after doc and therefore destroyed before it.
  form->SetDocument(&doc);
  // Called by hand, so that the status text is refreshed at a known moment and not whenever the
  // event loop falls idle.
  form->ApplicationIdle();
  EXPECT_EQ(form->StatusPanel(4)->text(), "Bleu (3)");
  form->DocumentArea()->addSubWindow(new QWidget)->show();
  form->DocumentArea()->addSubWindow(new QWidget)->show();
  form->ApplicationIdle();
  EXPECT_EQ(form->StatusPanel(4)->text(), QString::fromUtf8("2 fenêtres visibles"));
  EXPECT_TRUE(form->Actions().Find("WindowCascade1")->isEnabled());

  // No to the close question: the window stays and nothing is written.
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->Closing());
  EXPECT_FALSE(FileExists(folders.RecentListsFileName()));
  EXPECT_EQ(TIniFile(folders.SettingsFileName()).ReadString("StartWizard", "DontShowAgain"), "");

  // Yes: documents closed, the start panel's choice and the recent files kept.
  form->findChild<QCheckBox*>("DontShowAgainCB")->setChecked(true);
  form->AddRecentFile("/f/last.zqf");
  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(form->Closing());
  // A closed subwindow can stay in the list until it is deleted, so an empty list and a hidden
  // first entry both count as closed.
  EXPECT_TRUE(form->DocumentArea()->subWindowList().isEmpty() ||
              !form->DocumentArea()->subWindowList().front()->isVisible());
  // A new TIniFile for each check reads what reached the disk, not what the window still holds in
  // memory.
  EXPECT_EQ(TIniFile(folders.SettingsFileName()).ReadString("StartWizard", "DontShowAgain"), "True");
  EXPECT_EQ(TIniFile(folders.RecentListsFileName()).ReadString("RecentFiles", "RecentFile0"), "/f/last.zqf");
  form.reset();

  // Next start: the panel stays hidden and the recent file is offered again.
  TMainForm again(folders);
  EXPECT_FALSE(again.Closing()) << "the closed window's state stays with it";
  again.show();
  QApplication::processEvents();
  EXPECT_FALSE(again.Panel("WizardToolbox")->isVisible());
  QMenu* history = again.Ribbon()->Menu("HistoryMenu");
  ASSERT_EQ(history->actions().size(), 1);
  // Triggered once with no document set, which must do nothing, and once with doc in place. The
  // single path in Opened proves both halves: a second entry would mean the first trigger had been
  // kept and replayed.
  history->actions().front()->trigger();
  again.SetDocument(&doc);
  history->actions().front()->trigger();
  EXPECT_EQ(doc.Opened, (std::vector<std::string>{"/f/last.zqf"}));
  again.SkipCloseConfirmation = true;
  EXPECT_TRUE(again.close());
}

TEST(MainForm, StartsOnThePrimaryScreenOnly) {
  if (QGuiApplication::screens().size() != 1) GTEST_SKIP() << "the desktop has several screens";
  TScopedScriptedUI ui;
  TMainForm form(TempFolders());
  // The result tells whether the window was spread over several screens: false here with one, true
  // in the next test with two.
  EXPECT_FALSE(form.PlaceOnScreens());
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  // The window is never shown in this test, so its native window has to exist by the time
  // PlaceOnScreens returns.
  EXPECT_EQ(form.windowHandle()->screen(), primary);
  EXPECT_TRUE(primary->availableGeometry().contains(form.geometry()));
  form.SkipCloseConfirmation = true;
  form.close();
}

// The offscreen platform fakes two monitors, the second left of the first,
// for a run of this test in a process of its own.
TEST(MainForm, SpansTwoMonitorsOfTheDesktop) {
  // This test runs twice. The outer run finds the variable unset, writes the screen layout and
  // starts the same program again, filtered to this test and with the variable set; the inner run
  // takes this branch and makes the real checks. The screens come from the platform plugin's
  // configuration at application start, so the outer process cannot switch to them itself.
  if (qEnvironmentVariableIsSet("WEAVE_TWO_SCREEN_RUN")) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 900));
    TScopedScriptedUI ui;
    TMainForm form(TempFolders());
    EXPECT_TRUE(form.PlaceOnScreens());
    // The left edge is the second screen's -1280 and the right edge the first one's 1600, which
    // makes a width of 2880. The height is the primary's 900, which also fits within the second
    // screen's 1024.
    EXPECT_EQ(form.geometry(), QRect(-1280, 0, 1600 + 1280, 900));
    form.SkipCloseConfirmation = true;
    form.close();
    return;
  }
  const std::string dir = PrivateTempFolder() + "screens-" + NewGuidText() + "/";
  ForceDirectories(dir);
  const std::string config = dir + "screens.json";
  ASSERT_TRUE(WriteFileAtomic(config, std::string_view(R"({"screens": [
    {"name": "first", "x": 0, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96},
    {"name": "second", "x": -1280, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}]})")));
  // On Linux this link names the running binary, so the inner run uses the same build whatever the
  // working directory is.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = CommandOutput("WEAVE_TWO_SCREEN_RUN=1 QT_QPA_PLATFORM='offscreen:configfile=" + config + "' '" +
                                        self + "' --gtest_filter=MainForm.SpansTwoMonitorsOfTheDesktop 2>&1");
  // Asking for one passed test also catches a filter that matches nothing, since such a run
  // succeeds with 0 tests. The inner run's errors are merged into out and printed when this fails.
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

TEST(MainForm, HooksReachActionsRibbonAndStatusBar) {
  TScopedScriptedUI ui;
  TMainForm form(TempFolders());
  // The calls go in through the interface and the results are read from the form's own parts, so
  // the wiring between them is what gets tested.
  IMainWindowHooks& hooks = form;
  // Only an action with a command can be enabled.
  hooks.SetActionEnabled("ActSimuler", true);
  EXPECT_FALSE(form.Actions().Find("ActSimuler")->isEnabled());
  // An empty command is enough to let the action be enabled. The state is then driven to false and
  // back to true, so neither check can pass on whatever Attach left behind.
  form.Actions().Attach("ActSimuler", [](QAction*) {});
  hooks.SetActionEnabled("ActSimuler", false);
  EXPECT_FALSE(form.Actions().Find("ActSimuler")->isEnabled());
  hooks.SetActionEnabled("ActSimuler", true);
  EXPECT_TRUE(form.Actions().Find("ActSimuler")->isEnabled());
  hooks.SetActionChecked("ActShowPalette", true);
  EXPECT_TRUE(hooks.ActionChecked("ActShowPalette"));
  hooks.SetRibbonPartVisible("JacquardToolbar", true);
  EXPECT_FALSE(form.Ribbon()->Group("JacquardToolbar")->isHidden());
  hooks.SetRibbonPartVisible("DesignPage", true);
  EXPECT_TRUE(form.Ribbon()->PageTabShown("DesignPage"));
  hooks.SetRibbonPartCaption("VarianteToolbar", "Variante 3");
  EXPECT_EQ(form.Ribbon()->Group("VarianteToolbar")->Caption(), "Variante 3");
  hooks.SetStatusText(3, "a.zqf");
  EXPECT_EQ(form.StatusPanel(3)->text(), "a.zqf");
  // Twelve different paths go into a menu that keeps ten, so two of them have to drop out.
  for (int i = 0; i < 12; ++i) hooks.AddRecentFile("/f/" + std::to_string(i) + ".zqf");
  EXPECT_EQ(form.Ribbon()->Menu("HistoryMenu")->actions().size(), 10);
  hooks.SetActionEnabled("NoSuchAction", true);  // ignored
  // Two commands share F10: in the yarn panel it re-roots the panel, elsewhere it reloads the yarns.
  EXPECT_EQ(form.Actions().Find("ActResetYarnFolder")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  EXPECT_EQ(form.Actions().Find("ActUpdateYarns")->shortcutContext(), Qt::WindowShortcut);
  form.SkipCloseConfirmation = true;
  form.close();
}

TEST(MainForm, ReopenInTheApplicationMenuListsTheRecentFiles) {
  TScopedScriptedUI ui;
  TMainForm form(TempFolders());
  TOneColourway document;
  form.SetDocument(&document);
  IMainWindowHooks& hooks = form;
  hooks.AddRecentFile("/f/first.zqf");
  hooks.AddRecentFile("/f/second.zqf");
  QToolButton* reopen = nullptr;
  for (QToolButton* b : form.Ribbon()->ApplicationMenu()->Buttons())
    if (b->objectName() == "ReopenBtn") reopen = b;
  ASSERT_TRUE(reopen);
  ASSERT_TRUE(reopen->menu()) << "the button opens the recent files";
  EXPECT_EQ(reopen->menu(), form.Ribbon()->Menu("HistoryMenu")) << "the same list as the quick-access bar";
  ASSERT_EQ(reopen->menu()->actions().size(), 2);
  // The newest file leads the list: second.zqf was added last and stands at the front, so back()
  // is first.zqf.
  reopen->menu()->actions().back()->trigger();
  EXPECT_EQ(document.Opened, std::vector<std::string>{"/f/first.zqf"});
  // document is declared after form and destroyed before it, so the window must let go of the
  // pointer first.
  form.SetDocument(nullptr);
  form.SkipCloseConfirmation = true;
  form.close();
}

TEST(MainForm, AColourwayChangeRerunsTheSimulationOnlyWhileItsWindowIsOpen) {
  TScopedScriptedUI ui;
  TMainForm form(TempFolders());
  int runs = 0;
  form.Actions().Attach("ActSimuler", [&runs](QAction*) { ++runs; });
  // A disabled QAction ignores trigger, and the zero counts below would then prove nothing.
  form.Actions().Find("ActSimuler")->setEnabled(true);
  // SimulationWindowOpen has not been set yet, and the rerun has to take that as a closed window.
  form.RerunSimulation();
  EXPECT_EQ(runs, 0) << "no simulation window can exist";
  bool open = false;
  // open is captured by reference, so assigning it later changes the answer without setting the
  // function again.
  form.SimulationWindowOpen = [&open] { return open; };
  form.RerunSimulation();
  EXPECT_EQ(runs, 0);
  open = true;
  form.RerunSimulation();
  EXPECT_EQ(runs, 1);
  form.SkipCloseConfirmation = true;
  form.close();
}

TEST(MainForm, AWindowShownMaximisedKeepsAUsableNormalSize) {
  TScopedScriptedUI ui;
  TMainForm form(TempFolders());
  form.resize(1000, 700);
  form.show();
  auto* sub = form.DocumentArea()->addSubWindow(new QWidget);
  form.ShowMaximizedDocumentWindow(sub);
  EXPECT_TRUE(sub->isMaximized());
  // Another window shown beside it leaves it maximised.
  auto* other = form.DocumentArea()->addSubWindow(new QWidget);
  other->resize(300, 200);
  other->show();
  // By default QMdiArea maximises the next window it activates when the active one is maximised.
  // The two checks below rule that out, and also that sub loses its own state.
  form.DocumentArea()->setActiveSubWindow(other);
  EXPECT_TRUE(sub->isMaximized());
  EXPECT_FALSE(other->isMaximized());
  // An empty widget asks for no size of its own, so a window first shown maximised could shrink to
  // almost nothing when restored. At least 400 by 300 must remain.
  sub->showNormal();
  EXPECT_GE(sub->width(), 400);
  EXPECT_GE(sub->height(), 300);
  form.SkipCloseConfirmation = true;
  form.close();
}

}  // namespace
