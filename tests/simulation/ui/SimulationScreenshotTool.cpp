// Opens a fixture fabric, presses F9 and draws the simulation window into a
// PNG kept with the build for review. Usage: simulation_screenshot out.png
// [finishing|pile|washing|towel|overprint]; "finishing" switches on the
// washed-out look, felting and the economic print, the others one effect each.
#include <QApplication>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "TwillFixture.h"
#include "colour/CMProfile.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "simulation/SimulationCommandState.h"
#include "simulation/ui/SimulF.h"
#include "simulation/ui/SimulationCommands.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: simulation_screenshot out.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexa-Weave");
  if (!std::getenv("WEAVE_RESOURCES_DIR")) SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  TScriptedUserInterface silent;
  SetUserInterface(&silent);
  DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
  std::string dir = PrivateTempFolder() + "simshot/";
  std::filesystem::create_directories(dir);
  TMainForm form(TSettingsFolders{dir + "cfg/", dir + "data/", dir + "docs/"});
  TDM dm(std::make_unique<TFabricDocument>(7));
  simfixture::MakeTwill(dm);
  // Saved and opened again, as a user would open it.
  const std::string fabric = dir + "fixture.zqf";
  if (!dm.SaveFabricFile(fabric) || !dm.LoadFabricFile(fabric)) {
    std::fprintf(stderr, "simulation_screenshot: the fixture fabric could not be saved and opened\n");
    return 1;
  }
  simfixture::GiveYarnsPictures(dm);
  // A close look: 12 screen pixels per millimetre, so that the yarns show.
  dm.Settings.DisplayWidthValue = 12.5;
  const std::string look = argc > 2 ? argv[2] : "";
  auto& d = dm.Doc();
  if (look == "finishing") {
    dm.FabricOptions.FadingActive = true;
    dm.FabricOptions.FadingIntensity = 60;
    dm.FabricOptions.FeltingActive = true;
    SimulationCommandState().EconomicPrint = true;
  } else if (look == "pile") {
    // The first warp yarn sprouts fibres of up to 1.5 mm.
    auto& y = d.WarpYarnParams[std::size_t(d.WarpColourway)][0];
    y.HairDensity = 12;
    y.HairLength = 15;
  } else if (look == "washing") {
    dm.FabricOptions.WashingActive = true;
    dm.FabricOptions.WashingDensity = 6;
  } else if (look == "towel") {
    // Every fourth pick a loop pick, loops of 3 mm on every other end.
    d.TowelMode = true;
    d.TowelPickFlagsRepeat = d.TowelPickEndsRepeat = d.PileHeightRepeat = 4;
    d.TowelPickFlags[0] = d.TowelPickEnds[0] = 1;
    d.PileHeightSequence[0] = 0;
    d.PileHeights[0] = 3;
    dm.RepeatTowelSequences();
    dm.RepeatPileHeights();
    dm.ComposeWeaveMatrix();
    dm.BuildTowelPileMarks();
    for (int i = 0; i < 2; ++i)
      d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)].DisplayLab = {std::uint8_t(150 + 40 * i), 120, 100};
  } else if (look == "overprint") {
    // Rings of a red motif, 20 mm across, on the warp only.
    auto motif = std::make_shared<TDibImage>();
    CreateDib32(*motif, 100, 100);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const int r = int(std::hypot(x - 50, y - 50));
        reinterpret_cast<std::uint32_t*>(motif->GetScanLine(y))[x] = (r / 8) % 2 ? 0x00B4C678u : 0xFFB4C678u;
      }
    TFinishingPictures& p = SimulationCommandState().Pictures;
    p.OverPrintImage = motif;
    p.OverPrintWidthMm = p.OverPrintHeightMm = 20;
    p.OverPrintWeftColours.fill(false);
    dm.FabricOptions.OverPrintActive = true;
  }
  AttachSimulationCommands(form, dm);
  form.resize(1400, 900);
  form.show();
  int result = 1;
  QTimer::singleShot(200, [&] {
    // F9: the action that carries the key.
    for (QAction* a : form.Actions().All())
      if (a->shortcut() == QKeySequence(Qt::Key_F9) && a->isEnabled()) a->trigger();
    QTimer::singleShot(300, [&] {
      if (SimulForm) result = form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
      form.SkipCloseConfirmation = true;
      form.close();
      app.quit();
    });
  });
  app.exec();
  SetUserInterface(nullptr);
  return result;
}
