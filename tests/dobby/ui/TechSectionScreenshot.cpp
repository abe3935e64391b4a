// Opens a small fabric and draws the main window with its technical
// section into a PNG, for review. Usage: techsection_screenshot out.png
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

// An 8-shaft broken twill with stripes, a selvedge each side and empty dents.
void BuildFabric(TDM& dm) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 8;
  d.PegPlanPicks = 16;
  d.DraftingRepeat = 16;
  d.DentingRepeat = 16;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 12;
  // The total counts the selvedges as well: 240 body ends plus 12 on each side give 264.
  d.TotalEnds = 240 + 24;
  ResizeMatrix(d.PegPlan, 16, 8, 1);
  // Each pick has three neighbouring shafts at 0 and moves them on by one: shafts 0, 1, 2 at pick
  // 0, then 1, 2, 3 at pick 1. Adding 16 keeps the left side of % from going negative, since s - p
  // goes down to -15.
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 8; ++s) d.PegPlan[p][s] = ((s - p + 16) % 8) < 3 ? 0 : 1;
  // A point draft: ends 0 to 7 take shafts 0 to 7, ends 8 to 15 take shafts 7 back to 0.
  for (int e = 0; e < 16; ++e) d.Drafting[e] = e < 8 ? e : 15 - e;
  for (int e = 0; e < 16; ++e) d.Denting[e] = (e / 2) % 2;
  d.MissDents[7] = 1;
  d.WarpRepeat = 24;
  for (int e = 0; e < 24; ++e) d.WarpSequence[e] = e < 12 ? 0 : (e < 18 ? 1 : 2);
  d.WarpColourCount = 3;
  d.WeftRepeat = 20;
  for (int p = 0; p < 20; ++p) d.WeftSequence[p] = p < 14 ? 0 : 1;
  d.WeftSequence[17] = 255;
  d.WeftColourCount = 2;
  d.WarpColours[0] = RGBColor(32, 58, 112);
  d.WarpColours[1] = RGBColor(200, 170, 60);
  d.WarpColours[2] = RGBColor(150, 30, 40);
  d.WeftColours[0] = RGBColor(230, 225, 210);
  d.WeftColours[1] = RGBColor(60, 110, 70);
  for (int k = 0; k < 3; ++k) d.ColourwayWarpColours[0][k] = d.WarpColours[k];
  for (int k = 0; k < 2; ++k) d.ColourwayWeftColours[0][k] = d.WeftColours[k];
  d.RegulatorRepeat = 4;
  d.RegulatorSequence[3] = 1;
  for (int j = 0; j < 12; ++j) {
    d.LeftSelvedgeDrafting[j] = d.RightSelvedgeDrafting[j] = j % 2;
    d.LeftSelvedgeColours[j] = d.RightSelvedgeColours[j] = 2;
    d.LeftSelvedgeDenting[j] = d.RightSelvedgeDenting[j] = (j / 2) % 2;
  }
  // The loops above fill one repeat of each sequence, so both calls stay after them, with the
  // weave composed last.
  dm.RepeatAllSequences();
  dm.ComposeWeaveMatrix();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: techsection_screenshot out.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexa-Weave");
  SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  TScriptedUserInterface silent;
  SetUserInterface(&silent);
  std::string dir = PrivateTempFolder() + "techshot/";
  ForceDirectories(dir + "yarns/Yarns");
  std::string fabric = dir + "broken-twill.zqf";
  {
    // A TDM of its own writes the fabric and is gone before the window's TDM loads it, so the
    // picture shows what came through the file.
    TDM writer(std::make_unique<TFabricDocument>(11));
    writer.Settings.DefaultYarnFolder = dir + "yarns";
    BuildFabric(writer);
    if (!writer.SaveFabricFile(fabric)) return 1;
  }
  TDM dm(std::make_unique<TFabricDocument>(5));
  dm.Settings.DefaultYarnFolder = dir + "yarns";
  int result = 1;
  {
    TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
    TMainForm form(folders);
    MainForm = &form;
    SetMainWindowHooks(&form);
    AttachTechDobbyCommands(form, dm);
    form.Actions().Find("ActShowLisieresDD")->setChecked(true);
    form.resize(1600, 1000);
    form.show();
    if (!dm.LoadFabricFile(fabric)) return 1;
    // The timer fires inside app.exec(), while form and result still exist, which is what makes
    // the capture by reference valid.
    QTimer::singleShot(400, [&] {
      // The resize and the pending events are handled before grab(), so the picture includes their
      // effect.
      if (TechDobbyForm) TechDobbyForm->FormResize();
      QApplication::processEvents();
      result = form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
      form.SkipCloseConfirmation = true;
      app.quit();
    });
    app.exec();
    // The hooks point at form, which is destroyed at the end of this block, so they are cleared
    // first.
    SetMainWindowHooks(nullptr);
  }
  SetUserInterface(nullptr);
  return result;
}
