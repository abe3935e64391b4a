// The "Eponge" tool bar of the jacquard page and the openers of the
// special-weave tools on the dobby and production pages. The tools' own
// forms come with their subsystems: until then their actions keep their
// enabling rules and stay disabled.
#include <QAction>

#include "document/DM.h"
#include "jacquard/ui/JacquardRibbonCommands.h"
#include "jacquard/ui/PointPaperWindow.h"
#include "jacquard/TowelModeRules.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void TJacquardRibbon::AttachTowel() {
  TMainActions& A = form_.Actions();
  A.Attach("ActModeEponge", [this](QAction* a) {
    IPointPaperWindow* w = PointPaperWindow();
    if (!w) {
      a->setChecked(dm_.Doc().TowelMode);
      return;
    }
    SetTowelMode(dm_, a->isChecked(), TowelSeed());
    // The views get their towel rows and columns.
    if (IPointPaperWindow* open = PointPaperWindow()) open->LayoutViews();
  });
  A.AttachUpdate("ActModeEponge", [this](QAction* a) {
    TTowelRules::FollowWarpLayers(dm_.Doc());
    a->setEnabled(TTowelRules::ModeEnabled(dm_.Doc()));
    a->setChecked(dm_.Doc().TowelMode);
  });
  A.Attach("ActInitTowelMode", [this](QAction*) {
    if (PointPaperWindow()) InitTowelMode(dm_, TowelSeed());
  });
  A.AttachUpdate("ActInitTowelMode", [this](QAction* a) { a->setEnabled(TTowelRules::InitEnabled(dm_.Doc())); });
  // The point-paper window's commands do nothing while it is not open.
  A.Attach("ActinverserGalon", [this](QAction*) {
    if (PointPaperWindow()) InvertTowelZones(dm_);
  });
  A.AttachUpdate("ActinverserGalon", [this](QAction* a) { a->setEnabled(TTowelRules::InvertEnabled(dm_.Doc())); });
  A.Attach("ActRefreshMEC", [this](QAction*) {
    if (IPointPaperWindow* w = PointPaperWindow()) w->LayoutViews();
  });
  A.AttachUpdate("ActHauteurBoucle", [this](QAction* a) { a->setEnabled(TTowelRules::LoopHeightEnabled(dm_.Doc())); });
}

void TJacquardRibbon::AttachSpecialWeaveOpeners() {
  TMainActions& A = form_.Actions();
  auto follow = [&A](const char* follower, const char* leader) {
    A.AttachUpdate(follower, [&A, leader](QAction* a) {
      QAction* l = A.Find(leader);
      a->setEnabled(l && l->isEnabled());
    });
  };
  follow("ActBlanket", "ActShowVariantes");
  follow("ActCustomRegulator", "ActSave");
  follow("ActClavier", "ActKeybd");
  A.AttachUpdate("ActClassique", [](QAction* a) { a->setEnabled(true); });
  A.AttachUpdate("ActEncantrage", [this](QAction* a) { a->setEnabled(TTowelRules::CreelTableEnabled(dm_.Doc())); });
}
