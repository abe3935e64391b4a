/*
 * Tests the preferences dialog against the plain functions that read and write the same settings.
 * The main test makes a set of changes twice, once through the widgets and once through
 * ReadPreferences and WritePreferences, and expects identical files and matching running settings.
 * The others cover what the save button writes compared with a close, the dialog opened from the
 * main window's action, and captions in a second language. The fixture keeps the dialog's file and
 * the comparison file in separate folders under one temporary folder.
 */
#include "shell/ui/PrefForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "document/StartupSettings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "shell/DataModuleLink.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

namespace {

// Binary mode keeps the line ends as they are, so a difference there shows up in a comparison too.
// A file that cannot be opened gives an empty text.
std::string PrefFormFileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

constexpr const char* PrefFormFixture =
    "[Simulation]\n"
    "OptimizedDPI=1\n"
    "Method=1\n"
    "Number of Core=3\n"
    "[Yarns]\n"
    "Without ComboBox=True\n"
    "[Datas]\n"
    "Folder=/data/ref/\n";

// dir must stay declared before folders, which is built from it, because members are initialised
// in the order of their declaration.
struct PrefFormFixtureTest : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "prefform-" + NewGuidText() + "/";
  TSettingsFolders folders{dir + "cfg/", dir + "app/", dir + "docs/"};

  void SetUp() override {
    ForceDirectories(dir + "cfg/");
    ForceDirectories(dir + "core/");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string FormFile() const { return dir + "cfg/Vexa.ini"; }
  std::string CoreFile() const { return dir + "core/Vexa.ini"; }
  // Loads the settings with the function the program's start-up uses. The file need not exist: the
  // tests without a fixture file begin with whatever the reader gives then.
  TDMSettings Startup(const std::string& name) const {
    TDMSettings s;
    ReadStartupSettings(TSettingsFile(name, folders), CurrentMachineFacts(), s);
    return s;
  }
};

void PrefFormShot(QWidget& w, const std::string& name) {
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  w.grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOT_DIR) + "/" + name + ".png"));
}

}  // namespace

TEST_F(PrefFormFixtureTest, ChangesOnThreePagesWriteWhatTheStepListsWrite) {
  // Both files start with the same bytes, so any difference at the end comes from the way the
  // changes were written.
  for (const auto& name : {FormFile(), CoreFile()}) std::ofstream(name, std::ios::binary) << PrefFormFixture;
  TDMSettings formRunning = Startup(FormFile()), coreRunning = Startup(CoreFile());
  TFabricDocument formFabric, coreFabric;

  {
    TPrefForm form(nullptr, FormFile(), folders, formRunning, &formFabric);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(571, 335));
    ASSERT_EQ(form.Pages()->count(), 12);
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    // The enabling rules hold for the loaded values.
    EXPECT_FALSE(form.FilColorCB->isEnabled());
    // These states follow from the fixture text: OptimizedDPI=1 locks the two resolution fields,
    // Method=1 opens yarn size and variation, and Without ComboBox=True locks FilColorCB above.
    EXPECT_FALSE(form.DisplayResolutionEdit->isEnabled());
    EXPECT_FALSE(form.PrinterResolutionEdit->isEnabled());
    EXPECT_TRUE(form.YarnSizeEdit->isEnabled());
    EXPECT_TRUE(form.YarnVariationEdit->isEnabled());
    EXPECT_EQ(form.CoreCB->currentIndex(), 3);
    for (int i = 0; i < form.Pages()->count(); ++i) {
      form.Pages()->setCurrentIndex(i);
      QApplication::processEvents();
      PrefFormShot(form, "prefs-page-" + std::to_string(i + 1));
    }
    // A user's clicks: the method back to "Nouvelle", then the optimised switch off.
    form.SimulationMethodeRG->findChildren<QAbstractButton*>()[0]->click();
    EXPECT_FALSE(form.YarnSizeEdit->isEnabled());
    // The optimised switch is still on here, yet choosing the method has opened the field: the
    // rules are not combined, the one that ran last wins.
    EXPECT_TRUE(form.DisplayResolutionEdit->isEnabled()) << "the last handler decides";
    // Off and then on again: the field is open after the first click and locked after the second.
    // The switch ends where it began, so the list of changes further down does not mention it.
    form.OptimizedDPICB->click();
    EXPECT_TRUE(form.DisplayResolutionEdit->isEnabled());
    form.OptimizedDPICB->click();
    EXPECT_FALSE(form.DisplayResolutionEdit->isEnabled());
    form.EditTypeCB->click();
    EXPECT_TRUE(form.FilColorCB->isEnabled());

    // Three pages: extra fields, simulation, units; and the yarn folder.
    form.Text[2]->setText("Client");
    form.CompressYarnCB->click();
    // Button 4 of this group is the choice of yards and corresponds to v.Units[1] = 4 below.
    form.UnitGroups[1]->findChildren<QAbstractButton*>()[4]->click();
    form.GeneralFolders[1]->SetText("/data/shared/Fils");
    form.close();
  }
  EXPECT_EQ(ui.Messages, std::vector<std::string>{PrefRestartMessage});

  // The same changes through the step lists alone.
  TPrefValues v = ReadPreferences(TSettingsFile(CoreFile(), folders), coreRunning);
  // Each assignment repeats one click or edit made in the dialog. WithoutComboBox, for example,
  // becomes false because EditTypeCB was clicked once from a loaded True.
  v.Method = 0;
  v.WithoutComboBox = false;
  v.Fields[2] = "Client";
  v.CompressYarn = true;
  v.Units[1] = 4;
  v.YarnFolder = "/data/shared/Fils";
  TSettingsFile core(CoreFile(), folders);
  ASSERT_EQ(WritePreferences(v, core, coreRunning, {CurrentMachineFacts(), &coreFabric, {}}),
            TPrefCloseOutcome::Saved);

  // Comparing whole texts also covers the order of the keys and the ones that neither way was
  // meant to touch.
  EXPECT_EQ(PrefFormFileText(FormFile()), PrefFormFileText(CoreFile()));
  EXPECT_EQ(formRunning.WidthUnitFactor, coreRunning.WidthUnitFactor);
  EXPECT_EQ(formRunning.ClassicSimulationMethod, coreRunning.ClassicSimulationMethod);
  EXPECT_EQ(formRunning.YarnsWithoutComboBox, coreRunning.YarnsWithoutComboBox);
  EXPECT_EQ(formRunning.ThreadCount, coreRunning.ThreadCount);
  // The yarn folder is kept relative to the data folder: from /data/ref/ to /data/shared/Fils is
  // one level up and then down, which gives ../shared/Fils.
  EXPECT_EQ(formRunning.DefaultYarnSubFolder, "../shared/Fils");
  EXPECT_EQ(formFabric.YarnSubFolder, coreFabric.YarnSubFolder);
  EXPECT_EQ(ReadPreferences(TSettingsFile(FormFile(), folders), formRunning),
            ReadPreferences(TSettingsFile(CoreFile(), folders), coreRunning));
}

TEST_F(PrefFormFixtureTest, SaveWritesTheFieldCaptionsBeforeTheClose) {
  TDMSettings running = Startup(FormFile());
  TPrefForm form(nullptr, FormFile(), folders, running, nullptr);
  form.Text[0]->setText("Saison");
  form.SaveBtn->click();
  EXPECT_EQ(TSettingsFile(FormFile(), folders).Text("Fields", "Text1"), "Saison");
  // The save button writes the captions but leaves this key out; only the close, which writes the
  // full set, brings it in. No settings file was prepared in this test, so the key cannot come
  // from there.
  EXPECT_EQ(TSettingsFile(FormFile(), folders).Ini().Find("Simulation", "Hair angle"), std::nullopt);
  form.Text[0]->setText("Saison 2");
  form.reject();  // Escape saves too
  EXPECT_EQ(TSettingsFile(FormFile(), folders).Text("Fields", "Text1"), "Saison 2");
  EXPECT_NE(TSettingsFile(FormFile(), folders).Ini().Find("Simulation", "Hair angle"), std::nullopt);
}

TEST_F(PrefFormFixtureTest, TheMainWindowsActionOpensAFreshDialogAndItsCloseSaves) {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  ForceDirectories(folders.AppDataProductFolder);
  auto mainForm = std::make_unique<TMainForm>(folders);
  SetMainWindowHooks(mainForm.get());
  auto link = std::make_unique<TDataModuleLink>(dm, std::string());
  mainForm->SetDocument(link.get());
  auto commands = std::make_unique<TMainCommands>(*mainForm, dm);
  mainForm->show();
  QApplication::processEvents();

  QAction* act = mainForm->Actions().Find("ActPref");
  ASSERT_NE(act, nullptr);
  ASSERT_TRUE(act->isEnabled());
  for (int round = 0; round < 2; ++round) {
    bool seen = false;
    // The trigger below does not return while the modal dialog is open, so the edits have to be
    // queued first; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto* pref = qobject_cast<TPrefForm*>(QApplication::activeModalWidget());
      ASSERT_NE(pref, nullptr);
      // A failed ASSERT leaves only this lambda, so the flag tells the test whether the dialog was
      // really reached.
      seen = true;
      // The first round leaves the dialog on page 5, so page 0 in the second round shows that a
      // new one was built.
      EXPECT_EQ(pref->Pages()->currentIndex(), 0);
      pref->Pages()->setCurrentIndex(5);
      // The value is 8 in the first round and 9 in the second, so the second cannot pass on what
      // the first one saved.
      pref->WeftLimitEdit->setValue(8 + round);
      pref->close();
    });
    act->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(dm.Settings.MaxWeftColours, 8 + round);
    EXPECT_EQ(TSettingsFile(folders.SettingsFileName(), folders).Text("Production", "Max weft"),
              std::to_string(8 + round));
  }

  // The order matters: the commands refer to the window and go first, the window drops its
  // document before link is destroyed, and the global hooks are cleared before the window they
  // point to is gone.
  commands.reset();
  mainForm->SetDocument(nullptr);
  mainForm->SkipCloseConfirmation = true;
  mainForm->close();
  SetMainWindowHooks(nullptr);
}

TEST_F(PrefFormFixtureTest, CaptionsComeFromTheTranslationStore) {
  auto& store = TTranslationStore::Instance();
  // The store is shared by the whole process, so the language is set before the dialog is built
  // and put back to 1 at the end; otherwise later tests would meet English captions.
  store.SetLanguage(2);
  TDMSettings running = Startup(FormFile());
  {
    TPrefForm form(nullptr, FormFile(), folders, running, nullptr);
    EXPECT_EQ(form.windowTitle(), "Preferences");
    EXPECT_EQ(form.Pages()->tabText(0), "General");
    EXPECT_EQ(form.Pages()->tabText(11), "Measurement unit");
    EXPECT_EQ(form.SaveBtn->text(), "Save");
    EXPECT_EQ(form.UnitGroups[1]->findChildren<QAbstractButton*>()[4]->text(), "In yards");
    EXPECT_EQ(form.cadreRG->findChildren<QAbstractButton*>()[0]->text(), "Bottom");
    form.setVisible(false);
  }
  store.SetLanguage(1);
}
