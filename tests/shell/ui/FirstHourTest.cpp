// The first hour of a new user, offscreen and wired as the program wires
// the window, the data module and the commands: a new fabric, its
// simulation, a WIF imported, saved, reopened and simulated, and the quit.
// Each step leaves a screenshot under the build folder's screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "../../support/SmallTisFile.h"
#include "colour/CMProfile.h"
#include "dobby/DesignCommands.h"
#include "dobby/DesignF.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/SharedPictures.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/DataModuleLink.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"
#include "simulation/ui/SimulF.h"
#include "simulation/ui/SimulationCommands.h"

namespace fs = std::filesystem;

namespace {

void KeepScreenshot(QWidget& w, const std::string& name) {
  QApplication::processEvents();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOT_DIR "/") + name))) << name;
}

// Colours the picture shows; a simulation that drew nothing has one.
std::size_t DistinctColours(const QImage& picture) {
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y) & 0xFFFFFF);
  return colours.size();
}

struct TSlotColours {
  std::vector<TColor> Warp, Weft;
};
TSlotColours SlotColours(const TFabricDocument& d) {
  TSlotColours c;
  for (int k = 0; k < d.WarpColourCount; ++k) c.Warp.push_back(d.WarpColours[std::size_t(k)]);
  for (int k = 0; k < d.WeftColourCount; ++k) c.Weft.push_back(d.WeftColours[std::size_t(k)]);
  return c;
}

struct FirstHour : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "firsthour-" + NewGuidText() + "/";
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  std::unique_ptr<TDMOwner> owner;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TDataModuleLink> link;
  std::unique_ptr<TMainCommands> commands;

  TDM& Dm() { return owner->Get(); }
  void SetUp() override {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    ForceDirectories(dir + "fabrics/");
    DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    ASSERT_TRUE(DisplayProfile);
    owner = std::make_unique<TDMOwner>();
    TDM& dm = Dm();
    dm.Settings.DefaultYarnFolder = dir + "fabrics/";
    // The borders of the cut-edge overlay (on by default), as the start-up loads them.
    TSharedPictures& p = dm.Pictures();
    LoadDibResource("CR_LEFT", p.ArrowLeft);
    LoadDibResource("CR_RIGHT", p.ArrowRight);
    LoadDibResource("CR_UP", p.ArrowUp);
    LoadDibResource("CR_DOWN", p.ArrowDown);
    ASSERT_TRUE(dm.Settings.ScissorCut);
    form = std::make_unique<TMainForm>(folders);
    SetMainWindowHooks(form.get());
    dm.AttachObserver(form.get());
    link = std::make_unique<TDataModuleLink>(dm, std::string());
    form->SetDocument(link.get());
    AttachTechDobbyCommands(*form, dm);
    AttachSimulationCommands(*form, dm);
    commands = std::make_unique<TMainCommands>(*form, dm);
    form->resize(1280, 860);
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The shutdown of the program: commands, the data module, then the window.
    commands.reset();
    if (form) form->SetDocument(nullptr);
    link.reset();
    if (owner) {
      Dm().DetachObserver(form.get());
      owner.reset();
    }
    SetMainWindowHooks(nullptr);
    if (form) {
      form->SkipCloseConfirmation = true;
      form->close();
    }
    form.reset();
    DisplayProfile.reset();
    fs::remove_all(dir);
  }
  void Run(const char* name) {
    QAction* a = form->Actions().Find(name);
    ASSERT_TRUE(a) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
    QApplication::processEvents();
  }
  const QImage& Simulated() {
    static const QImage none;
    return SimulForm ? SimulForm->View()->Picture() : none;
  }
};

std::string RealWif() {
  return (fs::path(WEAVE_SHARED_DATA_DIR) / "wif" / "desired_basic_wif" / "two color liftplan.wif").string();
}

}  // namespace

TEST_F(FirstHour, NewFabricShowsItsColoursAndSimulates) {
  Run("ActNewDobby");
  const auto& d = Dm().Doc();
  EXPECT_NE(d.WarpColours[0] & 0xFFFFFF, 0u) << "a new fabric is not black";
  EXPECT_FALSE(SimulationFormOpen) << "a new fabric opens no simulation by itself";
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_NE(form->windowTitle().toStdString().find(d.FabricFileName), std::string::npos);
  KeepScreenshot(*form, "first-hour-1-new.png");
  Run("ActSimuler");
  ASSERT_TRUE(SimulationFormOpen);
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_GT(DistinctColours(Simulated()), 4u) << "the simulation draws the fabric";
  KeepScreenshot(*form, "first-hour-2-new-simulation.png");
}

TEST_F(FirstHour, ImportedWifKeepsItsColoursThroughSaveAndReopenAndSimulates) {
  const std::string wif = RealWif();
  if (!FileExists(wif)) {
    if (std::getenv("CI")) FAIL() << "shared WIF data missing: " << wif;
    GTEST_SKIP() << "no shared WIF data";
  }
  Run("ActNewDobby");
  // The technical section, maximised as it opens, must stay so through a simulation.
  Run("ActTechnique");
  QMdiSubWindow* tech = nullptr;
  for (QMdiSubWindow* w : form->DocumentArea()->subWindowList())
    if (w->widget() == TechDobbyForm) tech = w;
  ASSERT_TRUE(tech);
  EXPECT_TRUE(tech->isMaximized());

  ui.FileAnswers.push_back(wif);
  Run("ActImportWif");
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  const TSlotColours imported = SlotColours(Dm().Doc());
  ASSERT_FALSE(imported.Warp.empty());
  ASSERT_FALSE(imported.Weft.empty());
  EXPECT_NE(imported.Warp[0], imported.Weft.back()) << "two colours";
  EXPECT_NE(form->windowTitle().toStdString().find(" *"), std::string::npos) << "imported, not saved: marked";
  Run("ActTechnique");
  KeepScreenshot(*form, "first-hour-3-imported.png");

  const std::string saved = dir + "fabrics/two colours.zqf";
  ui.FileAnswers.push_back(saved);
  Run("ActSaveAs");
  ASSERT_TRUE(FileExists(saved)) << (ui.Messages.empty() ? "" : ui.Messages.front());
  EXPECT_NE(form->windowTitle().toStdString().find("two colours.zqf"), std::string::npos);
  EXPECT_EQ(form->windowTitle().toStdString().find(" *"), std::string::npos) << "saved: no mark";

  // Another fabric, then the saved one again.
  Run("ActNewDobby");
  ui.FileAnswers.push_back(saved);
  Run("ActOpen");
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  // The same colours slot by slot, to the precision of the yarns' Lab pictures.
  const TSlotColours reopened = SlotColours(Dm().Doc());
  ASSERT_EQ(reopened.Warp.size(), imported.Warp.size());
  ASSERT_EQ(reopened.Weft.size(), imported.Weft.size());
  auto near = [](TColor a, TColor b) {
    return std::abs(RedOf(a) - RedOf(b)) <= 8 && std::abs(GreenOf(a) - GreenOf(b)) <= 8 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 8;
  };
  for (std::size_t k = 0; k < imported.Warp.size(); ++k) EXPECT_TRUE(near(reopened.Warp[k], imported.Warp[k])) << k;
  for (std::size_t k = 0; k < imported.Weft.size(); ++k) EXPECT_TRUE(near(reopened.Weft[k], imported.Weft[k])) << k;

  Run("ActTechnique");
  for (QMdiSubWindow* w : form->DocumentArea()->subWindowList())
    if (w->widget() == TechDobbyForm) tech = w;
  ASSERT_TRUE(tech->isMaximized());
  Run("ActSimuler");
  ASSERT_TRUE(SimulationFormOpen);
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_TRUE(tech->isMaximized()) << "the simulation leaves the other windows as they are";
  EXPECT_GT(DistinctColours(Simulated()), 4u);
  // Both colours of the file show in the simulation, the weft's red among them.
  KeepScreenshot(*form, "first-hour-4-reopened-simulation.png");
  tech->showNormal();
  EXPECT_GE(tech->width(), 400) << "a window made maximised has a usable normal size";

  // Quit, saying yes to "Voulez-vous quitter ?".
  ui.Answers.push_back(TAnswer::Yes);
  Run("ActQuit");
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
}

// The quit of a process that went the whole road: the program's data module
// and the statics it uses end in order and the process exits with 0.
TEST_F(FirstHour, ImportedTisFabricComesInAsAnUnsavedDobbyFabricWithIts2DDesign) {
  AttachDesignCommands(*form);  // as the program's entry adds it
  Run("ActNewDobby");
  const std::string tis = dir + "fabrics/twill.tis";
  ASSERT_TRUE(WriteFileAtomic(tis, fixture::SmallTisFile()));
  ui.FileAnswers.push_back(tis);
  Run("ActImportColorweave");
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  const auto& d = Dm().Doc();
  EXPECT_EQ(d.ShaftCount, 8);
  EXPECT_EQ(d.WarpColours[0], RGBColor(0x1E, 0x2A, 0x5C));
  EXPECT_TRUE(d.FabricFilePath.empty());
  EXPECT_NE(form->windowTitle().toStdString().find(" *"), std::string::npos) << "imported, not saved: marked";
  ASSERT_TRUE(DesignForm) << "the import shows the 2D design";
  EXPECT_TRUE(DesignForm->isVisible());
  QApplication::processEvents();
  // Navy, ochre, the rulers' and the window's own: a design that drew nothing has two or three.
  EXPECT_GT(DistinctColours(DesignForm->grab().toImage()), 4u);
  KeepScreenshot(*form, "colorweave-import-2d-design.png");
}

TEST_F(FirstHour, QuitAfterOpeningAFabricExitsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Run("ActNewDobby");
  const std::string saved = dir + "fabrics/quit.zqf";
  ASSERT_TRUE(Dm().SaveFabricFile(saved));
  EXPECT_EXIT(
      {
        ui.FileAnswers.push_back(saved);
        Run("ActOpen");
        Run("ActSimuler");
        ui.Answers.push_back(TAnswer::Yes);
        Run("ActQuit");
        if (form->isVisible()) std::exit(4);
        TearDown();
        std::exit(SimulationFormOpen ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
