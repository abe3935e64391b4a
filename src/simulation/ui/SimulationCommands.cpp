/*
 * Runs the screen simulation and the full-repeat simulation from the main window's actions and
 * shows each result in an MDI window. Both runs reach their window through a global pointer,
 * SimulForm or FullRepeatForm, creating the window when there is none and reusing it otherwise.
 * The screen run first shows the window, because the window's size and zoom are inputs to the
 * rendering, and takes the picture back through a callback. The full-repeat run works the other
 * way round: it writes files first, then opens the window and loads them.
 */
#include "simulation/ui/SimulationCommands.h"

#include <QMdiArea>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <QMdiSubWindow>

#include "assistants/ui/FullRepeatF.h"
#include "colourtools/ColourwayModel.h"
#include "colourtools/ui/VarianteF.h"
#include "document/DM.h"
#include "document/FabricObserver.h"
#include "platform/UserInterface.h"
#include "shell/DesignZoom.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/SimulationCommandState.h"
#include "simulation/ui/PrintPictureCommands.h"
#include "simulation/ui/SimulF.h"
#include "simulation/ui/VirtualYarnF.h"

namespace {

// Combines the main window's percentage with the window's wheel steps into one factor: 50 percent
// and two steps give 50 * 4 / 100 = 2.0 when that lies within the limits. Each loop stops at zero
// steps, so the main window's own percentage is never altered here, even at the edge of the range.
double SimulationZoom(int designZoomPercent, TSimulForm& simul) {
  const int percent = designZoomPercent > 0 ? designZoomPercent : DefaultDesignZoomPercent;
  if (simul.MainZoomPercent != percent) simul.SetZoomSteps(0);
  simul.MainZoomPercent = percent;
  int steps = simul.ZoomSteps();
  while (steps > 0 && percent * std::ldexp(1.0, steps) > MaxDesignZoomPercent) --steps;
  while (steps < 0 && percent * std::ldexp(1.0, steps) < MinDesignZoomPercent) ++steps;
  // The limited count is stored back, so extra notches past the limit do not pile up and the next
  // notch the other way takes effect at once.
  simul.SetZoomSteps(steps);
  return percent * std::ldexp(1.0, steps) / 100.0;
}

}  // namespace

// Needs no open window beforehand and may be called again for each zoom change. The return value
// is true when the run completed without being aborted.
bool RunScreenSimulation(TMainWindow& form, TDM& dm) {
  QMdiArea* area = form.DocumentArea();
  if (!SimulationFormOpen || !SimulForm) {
    const auto& s = dm.Settings;
    // These settings are copied when the window is created; an already open window keeps the ones
    // it got, apart from the ruler scale, which is worked out anew on each run.
    TSimulForm::TSettings settings{double(s.DensityUnitFactor), s.FirstEndAtRight, s.DisplayWidthValue,
                                   s.DisplayHeightValue};
    auto* simul = new TSimulForm(settings);
    // The callback lives in the form and may outlast the main window, hence the QPointer. A notch
    // during a run starts no second one. dm is held by plain reference and must outlive the form.
    simul->OnZoomChanged = [window = QPointer<TMainWindow>(&form), &dm] {
      if (window && !IsSimulationRunning()) RunScreenSimulation(*window, dm);
    };
    // The area wraps the form in a QMdiSubWindow that becomes its parent; the parentWidget casts
    // further down depend on this.
    QMdiSubWindow* frame = area->addSubWindow(simul);
    frame->resize(640, 480);
    frame->show();
    // Wholly inside the document area, whatever place the area picked.
    const QRect room = area->viewport()->rect();
    QRect g = frame->geometry();
    if (!room.contains(g)) {
      // With a room 800 wide, a frame 640 wide at left 300 moves to 160. A frame larger than the
      // room gets an upper bound of 0 and so sits at the left or top edge; the max also keeps the
      // clamp bounds in order.
      g.moveTo(std::clamp(g.left(), 0, std::max(0, room.width() - g.width())),
               std::clamp(g.top(), 0, std::max(0, room.height() - g.height())));
      frame->move(g.topLeft());
    }
  }
  TSimulForm* simul = SimulForm;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(simul->parentWidget())) area->setActiveSubWindow(frame);
  simul->show();
  simul->raise();
  // The main window's zoom and the window's own steps from the wheel, kept
  // within the main window's range; the rulers show millimetres of fabric at it.
  const double zoom = SimulationZoom(form.DesignZoomPercent, *simul);
  // A display value of 50 at zoom 2 gives 150 / 50 * 2 = 6 pixels per millimetre. With a value of
  // 0 the division is skipped and the rulers keep their previous scale.
  if (dm.Settings.DisplayWidthValue > 0) simul->SetRulerScale(150.0 / dm.Settings.DisplayWidthValue * zoom);
  const QSize shown = simul->ShownSize();
  const TSimulationResult r = SimulateForWindow(
      dm, std::max(shown.width(), 1), std::max(shown.height(), 1), SimulationCommandState().StartEnd,
      SimulationCommandState().StartPick,
      [](TDibImage& picture) {
        // The global is read again instead of using simul, since the window can be closed during
        // the run; the picture is then dropped.
        if (SimulForm) SimulForm->SetPicture(picture);
      },
      zoom);
  return r.Completed && !r.SimulationAbort;
}

// Both choices have the accept role, so the answer is told by comparing button pointers. Anything
// else, including closing the box, counts as cancel.
int AskFullRepeatMode(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(FormText("FullRepeatForm", "ModeCaption", "Simulation grand rapport")));
  box.setIcon(QMessageBox::Information);
  box.setText(QString::fromStdString(LangText("IDS_272")));
  box.setInformativeText(QString::fromStdString(LangText("IDS_273")));
  QPushButton* real = box.addButton(QString::fromStdString(LangText("IDS_274")), QMessageBox::AcceptRole);
  QPushButton* full = box.addButton(QString::fromStdString(LangText("IDS_275")), QMessageBox::AcceptRole);
  box.addButton(QString::fromStdString(LangText("IDS_276")), QMessageBox::RejectRole);
  box.setDefaultButton(real);
  box.exec();
  if (box.clickedButton() == real) return FullRepeatRealScale;
  if (box.clickedButton() == full) return FullRepeatFullResolution;
  return FullRepeatCancel;
}

bool RunFullRepeatSimulation(TMainWindow& form, TDM& dm, int renderMode) {
  if (renderMode != FullRepeatRealScale && renderMode != FullRepeatFullResolution) return false;
  TFullRepeatFiles files;
  // Simulating before touching the windows means that a failed run neither opens an empty window
  // nor disturbs the one showing an earlier repeat.
  if (!SimulateFullRepeat(dm, renderMode, files)) return false;
  QMdiArea* area = form.DocumentArea();
  if (!FullRepeatForm) {
    auto* view = new TFullRepeatForm;
    QMdiSubWindow* frame = area->addSubWindow(view);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->resize(640, 480);
    frame->show();
  }
  TFullRepeatForm* view = FullRepeatForm;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget())) area->setActiveSubWindow(frame);
  view->show();
  view->raise();
  bool ok = view->LoadRepeatImageFile(files.FileName, renderMode);
  // The error is shown before the second load, which may replace the text LoadError returns.
  if (!ok) UI().ShowMessage(view->LoadError(), TMsgKind::Error);
  if (renderMode == FullRepeatFullResolution) {
    // The first picture's file is gone either way; the second is loaded (or removed) too.
    const bool second = view->LoadSecondRepeatImageFile(files.SecondFileName);
    // A second failure is reported just when the first picture loaded, so one run shows at most
    // one loading message.
    if (ok && !second) UI().ShowMessage(view->LoadError(), TMsgKind::Error);
    ok = ok && second;
  }
  return ok;
}

namespace {

// The simulation windows show one fabric: they close when it does.
class TSimulationWindowsCloser : public QObject, public IFabricObserver {
public:
  // Attaching and detaching are tied to the object's lifetime. As a child of its owner it is
  // destroyed with it, so dm must still exist at that moment.
  TSimulationWindowsCloser(TDM& dm, QObject* owner) : QObject(owner), dm_(dm) { dm_.AttachObserver(this); }
  ~TSimulationWindowsCloser() override { dm_.DetachObserver(this); }
  void CloseFabricWindows() override {
    for (QWidget* w : {static_cast<QWidget*>(SimulForm), static_cast<QWidget*>(FullRepeatForm)}) {
      if (!w) continue;
      // The frame asks its form first, and goes with it.
      if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->close();
      } else {
        w->close();
      }
    }
  }

private:
  TDM& dm_;
};

}  // namespace

// Meant to be called once per main window: each call creates another observer. The handlers keep
// references to form and dm, so both must outlive the actions.
void AttachSimulationCommands(TMainWindow& form, TDM& dm) {
  InstallSimulationPreview(dm);
  new TSimulationWindowsCloser(dm, &form);
  // The colourway editor's right click on a yarn opens the virtual-yarn designer.
  TVarianteForm::OpenVirtualYarnDesigner() = [window = QPointer<TMainWindow>(&form), &dm](TColourwaySide side,
                                                                                        int colourway, int slot) {
    if (window) OpenVirtualYarnDesigner(dm, side == TColourwaySide::Warp, colourway, slot, window);
  };
  form.SimulationWindowOpen = [] { return SimulationFormOpen && SimulForm; };
  TMainActions& actions = form.Actions();
  actions.Attach("ActSimuler", [&form, &dm](QAction*) { RunScreenSimulation(form, dm); });
  // There is always an open fabric; only a run in progress holds the command.
  actions.AttachUpdate("ActSimuler", [](QAction* a) { a->setEnabled(!IsSimulationRunning()); });
  // Sets the starting state directly, without relying on the update handler having run.
  if (QAction* a = actions.Find("ActSimuler")) a->setEnabled(!IsSimulationRunning());
  actions.Attach("ActHugeSimul", [&form, &dm](QAction*) {
    // Errors thrown by the dialog or the long run become a message here instead of escaping
    // through Qt's signal delivery.
    try {
      const int mode = FullRepeatModeHook ? FullRepeatModeHook(&form) : AskFullRepeatMode(&form);
      if (mode != FullRepeatCancel) RunFullRepeatSimulation(form, dm, mode);
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  });
  actions.AttachUpdate("ActHugeSimul", [](QAction* a) { a->setEnabled(!IsSimulationRunning()); });
  if (QAction* a = actions.Find("ActHugeSimul")) a->setEnabled(!IsSimulationRunning());
  AttachPrintPictureCommands(form, dm);
}
