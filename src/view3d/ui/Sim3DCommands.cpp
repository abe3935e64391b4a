#include "view3d/ui/Sim3DCommands.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <exception>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationCommandState.h"
#include "simulation/ui/PrintPictureCommands.h"
#include "view3d/Sim3DCloth.h"
#include "view3d/ui/Sim3DF.h"
#include "frame/ui/ScreenRoom.h"

bool ShowSim3DView(TMainWindow& form, TDM& dm) {
  auto& d = dm.Doc();
  // The 3D runs read the weave as it stands: a dobby weave is composed first.
  if (d.JacquardMode)
    d.ShaftCount = 0;
  else
    dm.ComposeWeaveMatrix();
  std::shared_ptr<TDibImage> face, back;
  // The back is rendered from the run's own inverted copy of the weave, so
  // the document's weave is never touched, whether or not a run stops.
  if (!MakeView3DTextures(dm, face, back, SimulationCommandState().StartEnd, SimulationCommandState().StartPick))
    return false;
  Sim3DFrontPicture() = std::move(face);
  Sim3DBackPicture() = std::move(back);
  OpenSim3DViewer(form);
  return true;
}

void OpenSim3DViewer(TMainWindow& form) {
  QMdiArea* area = form.DocumentArea();
  if (!Sim3DForm()) {
    auto* viewer = new TSim3DForm;
    QMdiSubWindow* frame = area->addSubWindow(viewer);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    ResizeWithinArea(*frame, {900, 640});
    frame->show();
  } else {
    Sim3DForm()->LoadTextures();
  }
  TSim3DForm* viewer = Sim3DForm();
  if (auto* frame = qobject_cast<QMdiSubWindow*>(viewer->parentWidget())) area->setActiveSubWindow(frame);
  viewer->show();
  viewer->raise();
}

void AttachSim3DCommands(TMainWindow& form, TDM& dm) {
  TMainActions& actions = form.Actions();
  actions.Attach("act3D", [&form, &dm](QAction*) {
    try {
      ShowSim3DView(form, dm);
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  });
  // Always a fabric open; only a run in progress holds the command.
  actions.AttachUpdate("act3D", [](QAction* a) { a->setEnabled(!IsSimulationRunning()); });
  if (QAction* a = actions.Find("act3D")) a->setEnabled(!IsSimulationRunning());
}
