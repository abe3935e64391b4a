// Opens a fixture fabric, presses F9 and draws the simulation window into a
// PNG kept with the build for review. Usage: simulation_screenshot out.png
// [finishing]; "finishing" switches on the washed-out look, felting and the
// economic print.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "TwillFixture.h"
#include "colour/CMProfile.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainActions.h"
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
  if (argc > 2 && std::string(argv[2]) == "finishing") {
    dm.FabricOptions.FadingActive = true;
    dm.FabricOptions.FadingIntensity = 60;
    dm.FabricOptions.FeltingActive = true;
    SimulationCommandState().EconomicPrint = true;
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
