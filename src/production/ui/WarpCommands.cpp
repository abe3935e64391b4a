#include "production/ui/WarpCommands.h"

#include <QAction>
#include <QComboBox>

#include "document/DM.h"
#include "production/ui/CentrageF.h"
#include "production/ui/ClassicF.h"
#include "production/ui/DisposeF.h"
#include "production/ui/PicanolContF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace {

// The loom configuration of the "Production" page whose controller has a table.
constexpr int WarpCommandsPicanolLoom = 3;

bool WarpCommandsPicanolChosen(TMainWindow& form) {
  auto* loom = qobject_cast<QComboBox*>(form.Ribbon()->Control("MetierCB"));
  return loom && loom->currentIndex() == WarpCommandsPicanolLoom;
}

}  // namespace

void AttachWarpCommands(TMainWindow& form, TDM& dm) {
  TMainActions& a = form.Actions();
  // A new centring window and a new warping grid on each click; closing frees them.
  a.Attach("ActMoveOurdissage", [&form, &dm](QAction*) {
    auto* w = new Tcentrageform(dm, &form);
    w->showMaximized();
  });
  a.Attach("ActClassique", [&form, &dm](QAction*) {
    auto* w = new Tclassicform(dm, &form);
    w->show();
  });
  a.Attach("ActDoublechaine", [&form, &dm](QAction*) { ShowDisposeForm(dm, &form); });
  a.Attach("ActControler", [&form, &dm](QAction*) {
    if (!WarpCommandsPicanolChosen(form)) return;
    TPicanolControlerForm table(dm, &form);
    table.exec();
  });
  a.AttachUpdate("ActControler", [&form](QAction* action) { action->setEnabled(WarpCommandsPicanolChosen(form)); });
}
