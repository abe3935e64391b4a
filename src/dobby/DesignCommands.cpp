/*
 * Connects the menu actions of the design tools to the windows they open. AttachDesignCommands
 * registers one handler per action name, and each handler captures the main window by reference,
 * so that window must outlive them. The design opens as an MDI child, the two tool forms are
 * created once and reused, and the sequence and gradient forms run modally.
 */
#include "dobby/DesignCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "dobby/ClavierF.h"
#include "dobby/DegSeqF.h"
#include "dobby/DesignF.h"
#include "dobby/DobImportF.h"
#include "dobby/GradientF.h"
#include "document/DM.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/ScreenRoom.h"

namespace {

// An existing design is activated and redrawn rather than opened twice. A new one belongs to its
// sub window, which deletes itself and the design when closed.
void ShowDesigner(TMainWindow& form) {
  if (DesignForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(DesignForm->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    DesignForm->DrawTissu();
    return;
  }
  auto* design = new TDesignForm(DM(), &form);
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(design);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  ResizeWithinArea(*sub, {700, 500});
  sub->show();
  if (form.Ribbon()) form.Ribbon()->SetPageTabShown("DesignPage", true);
  design->DrawTissu();
}

// A floating tool form the first time: near the main window's bottom right,
// both offsets from the form's width.
void PlaceToolForm(TMainWindow& form, QWidget& tool) {
  // For a main window at 100, 100 sized 1200 by 800 and a tool 300 wide, the form lands at 950,
  // 570.
  const QRect main = form.geometry();
  tool.move(main.x() + main.width() - tool.width() - 50, main.y() + main.height() - tool.width() - 30);
}

template <class TForm>
void ShowToolForm(TMainWindow& form, QPointer<TForm>& global) {
  // Placement happens only on creation, so a form that was moved and hidden is not put back in the
  // corner.
  if (!global) {
    global = new TForm(DM(), &form, &form);
    PlaceToolForm(form, *global);
  }
  global->show();
  global->raise();
}

}  // namespace

void AttachDesignCommands(TMainWindow& form) {
  TMainActions& a = form.Actions();
  a.Attach("ActShowDesigner", [&form](QAction*) { ShowDesigner(form); });
  for (auto name : {"ActKeybd", "ActClavier"})
    a.Attach(name, [&form](QAction*) { TClavier::Execute(DM(), &form); });
  a.Attach("ActGradient", [&form](QAction*) {
    TGradientForm gradient(DM(), &form);
    gradient.exec();
  });
  a.Attach("ActGradientSeq", [&form](QAction*) { ShowToolForm(form, DegSeqForm); });
  a.Attach("ActShowDobOpenForm", [&form](QAction*) { ShowToolForm(form, DobImportForm); });
}
