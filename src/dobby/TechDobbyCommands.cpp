/*
 * Connects the main window's actions to the single technical section and follows the data module's
 * file events. The handlers reach the section through the shared pointer TechDobbyForm and test it
 * first, since the window may be closed at any time. ShowTechDobbyForm creates the section or
 * brings the existing one forward, and serves both the command and a newly opened file. Zoom and
 * colour mode are read from the ribbon and the actions, so a new section starts with the current
 * settings.
 */
#include "dobby/TechDobbyCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "dobby/TechDobbyF.h"
#include "dobby/TechMainCommands.h"
#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace {

// Hears the data module's file events for the section: the old fabric's
// window closes before a read is taken, the new fabric shows once read.
class TTechSectionLink : public QObject, public IFabricObserver {
public:
  // The main window owns this object as its Qt parent. The destructor detaches from the data
  // module, which therefore has to be still alive when the main window is destroyed.
  TTechSectionLink(TMainWindow& form, TDM& dm) : QObject(&form), form_(form), dm_(dm) { dm_.AttachObserver(this); }
  ~TTechSectionLink() override { dm_.DetachObserver(this); }

  void CloseFabricWindows() override {
    if (!TechDobbyForm) return;
    QWidget* w = TechDobbyForm;
    // Inside the document area the surrounding subwindow is closed, so that no empty frame is left
    // behind.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    else w->close();
  }
  void FabricFileOpened(const std::string&, bool) override { ShowTechDobbyForm(form_, dm_); }

private:
  TMainWindow& form_;
  TDM& dm_;
};

}  // namespace

int TechZoomCellSize(const TMainWindow& form) {
  if (auto* bar = qobject_cast<TFineTrackBar*>(form.Ribbon()->Control("ZoomDrawDown"))) return bar->Position();
  // Cell size used when the ribbon has no such zoom bar.
  return 10;
}

bool TechColourMode(const TMainWindow& form) {
  QAction* grey = form.Actions().Find("ActGrayDrawDown");
  // A missing action counts as colour mode.
  return !(grey && grey->isChecked());
}

TTechDobbyForm* ShowTechDobbyForm(TMainWindow& form, TDM& dm) {
  if (TechDobbyForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(TechDobbyForm->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    // The document may have changed since the section was last laid out, so showing it again also
    // resizes its views.
    TechDobbyForm->FormResize();
    return TechDobbyForm;
  }
  auto* tech = new TTechDobbyForm(dm, TechZoomCellSize(form), TechColourMode(form));
  // Set before the window is shown, so that code running during the display already finds the
  // section.
  TechDobbyForm = tech;
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(tech);
  // Closing the window deletes the section with it; TechDobbyForm then becomes null and the next
  // call creates a new one.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(tech->windowTitle());
  form.ShowMaximizedDocumentWindow(sub);
  return tech;
}

void AttachTechDobbyCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  // Not stored anywhere: its constructor attaches it to the data module and makes the form its
  // owner.
  new TTechSectionLink(form, dm);
  A.Attach("ActTechnique", [&form, &dm](QAction*) { ShowTechDobbyForm(form, dm); });
  A.AttachUpdate("ActTechnique", [](QAction* a) { a->setEnabled(true); });
  A.Attach("ActRefreshDrawDown", [](QAction*) {
    if (TechDobbyForm) TechDobbyForm->LayoutViews();
  });
  // Serves both colour actions; the mode is read from the state of ActGrayDrawDown, whichever of
  // them was triggered.
  auto colourSwitch = [&form](QAction*) {
    if (!TechDobbyForm) return;
    TechDobbyForm->SetColourMode(TechColourMode(form));
    TechDobbyForm->RedrawAll();
  };
  A.Attach("ActGrayDrawDown", colourSwitch);
  A.Attach("ActColorDrawdown", colourSwitch);
  A.Attach("ActShowLisieresDD", [](QAction*) {
    if (TechDobbyForm) TechDobbyForm->LayoutViews();
  });
  A.Attach("ActSaveImage", [](QAction*) {
    if (TechDobbyForm) TechDobbyForm->SaveWeaveImage();
  });
  for (auto name : {"ActRefreshDrawDown", "ActSaveImage"})
    A.AttachUpdate(name, [](QAction* a) { a->setEnabled(!TechDobbyForm.isNull()); });
  // The editing tools of the section: bands, the drafting line, no-weft
  // painting, and the one-level undo of every edit.
  A.Attach("ActSelect", [&A](QAction* a) {
    // Selection and drafting line exclude each other, so using one switches the other off.
    if (QAction* line = A.Find("ActLineRentrage")) line->setChecked(false);
    if (TechDobbyForm) TechDobbyForm->SetSelectTool(a->isChecked());
  });
  A.AttachUpdate("ActSelect", [](QAction* a) { a->setEnabled(!TechDobbyForm.isNull()); });
  A.Attach("ActLineRentrage", [&A](QAction* a) {
    QAction* select = A.Find("ActSelect");
    if (a->isChecked() && select && select->isChecked()) {
      select->setChecked(false);
      if (TechDobbyForm) TechDobbyForm->SetSelectTool(false);
    }
    if (!TechDobbyForm) return;
    TLineState& line = TechDobbyForm->LineState;
    // Forgets both ends of a line in progress, on switching the tool on as well as off; the redraw
    // then shows the drafting without it.
    line.LineStartColumn = line.LineStartRow = line.LineColumn = line.LineRow = -1;
    TechDobbyForm->DrawDrafting();
  });
  A.AttachUpdate("ActLineRentrage",
                 [&dm](QAction* a) { a->setEnabled(!TechDobbyForm.isNull() && !dm.Doc().JacquardMode); });
  // The mode is kept in the data module, so it can be set with no section open.
  A.Attach("ActCasseTrame", [&dm](QAction* a) { dm.NoWeftMode = a->isChecked(); });
  A.AttachUpdate("ActCasseTrame", [](QAction* a) { a->setEnabled(true); });
  A.Attach("ActUndo", [&dm](QAction*) { dm.UndoEdit(); });
  A.AttachUpdate("ActUndo", [](QAction* a) { a->setEnabled(true); });
  if (auto* bar = qobject_cast<TFineTrackBar*>(form.Ribbon()->Control("ZoomDrawDown")))
    QObject::connect(bar, &TFineTrackBar::PositionChanged, &form, [](int cell) {
      if (!TechDobbyForm) return;
      RunGuarded([cell] {
        // The new size has to be set before the views are laid out with it.
        TechDobbyForm->SetCellSize(cell);
        TechDobbyForm->LayoutViews();
      });
    });
  AttachTechMainCommands(form, dm);
}
