#include "simulation/ui/SimulationCommands.h"

#include <QMdiArea>
#include <algorithm>
#include <QMdiSubWindow>

#include "document/DM.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/ui/SimulF.h"

bool RunScreenSimulation(TMainForm& form, TDM& dm) {
  QMdiArea* area = form.DocumentArea();
  if (!SimulationFormOpen || !SimulForm) {
    const auto& s = dm.Settings;
    TSimulForm::TSettings settings{double(s.DensityUnitFactor), s.FirstEndAtRight, s.DisplayWidthValue,
                                   s.DisplayHeightValue};
    auto* simul = new TSimulForm(settings);
    QMdiSubWindow* frame = area->addSubWindow(simul);
    frame->resize(640, 480);
    frame->show();
    // Wholly inside the document area, whatever place the area picked.
    const QRect room = area->viewport()->rect();
    QRect g = frame->geometry();
    if (!room.contains(g)) {
      g.moveTo(std::clamp(g.left(), 0, std::max(0, room.width() - g.width())),
               std::clamp(g.top(), 0, std::max(0, room.height() - g.height())));
      frame->move(g.topLeft());
    }
  }
  TSimulForm* simul = SimulForm;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(simul->parentWidget())) area->setActiveSubWindow(frame);
  simul->show();
  simul->raise();
  // The main window's zoom; the rulers show millimetres of fabric at it.
  const double zoom = form.DesignZoomPercent > 0 ? form.DesignZoomPercent / 100.0 : 1.0;
  if (dm.Settings.DisplayWidthValue > 0) simul->SetRulerScale(150.0 / dm.Settings.DisplayWidthValue * zoom);
  const QSize shown = simul->ShownSize();
  const TSimulationResult r = SimulateForWindow(
      dm, std::max(shown.width(), 1), std::max(shown.height(), 1), 0, 0,
      [](TDibImage& picture) {
        if (SimulForm) SimulForm->SetPicture(picture);
      },
      zoom);
  return r.Completed && !r.SimulationAbort;
}

void AttachSimulationCommands(TMainForm& form, TDM& dm) {
  InstallSimulationPreview(dm);
  form.SimulationWindowOpen = [] { return SimulationFormOpen && SimulForm; };
  TMainActions& actions = form.Actions();
  actions.Attach("ActSimuler", [&form, &dm](QAction*) { RunScreenSimulation(form, dm); });
  // There is always an open fabric; only a run in progress holds the command.
  actions.AttachUpdate("ActSimuler", [](QAction* a) { a->setEnabled(!IsSimulationRunning()); });
  if (QAction* a = actions.Find("ActSimuler")) a->setEnabled(!IsSimulationRunning());
}
