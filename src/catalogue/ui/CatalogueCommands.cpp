/*
 * Opens the fabric search and the fabric explorer as document windows and attaches them, with the
 * multi-fabric form, to the main window's actions. Both show functions hide the WizardToolbox
 * panel, then reuse the window their global pointer names or make one and record it there. The
 * search window keeps its form's size where it fits, while the explorer is maximised.
 */
#include "catalogue/ui/CatalogueCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "catalogue/ui/MultiFabricF.h"
#include "catalogue/ui/SearchF.h"
#include "catalogue/ui/ThumbF.h"
#include "document/MainWindowHooks.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/ScreenRoom.h"

TSearchForm* ShowSearchForm(TMainWindow& form, TDM& dm) {
  MainWindowHooks().SetPanelVisible("WizardToolbox", false);
  if (SearchForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(SearchForm->parentWidget())) {
      form.DocumentArea()->setActiveSubWindow(sub);
      sub->raise();
    }
    return SearchForm;
  }
  auto* f = new TSearchForm(dm);
  SearchForm = f;
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  // A form of 600 by 400 asks for a sub-window of 612 by 436.
  const QSize wanted = f->size() + QSize(12, 36);
  ResizeWithinArea(*sub, wanted);
  // Centred where it fits; a smaller area has it from its top-left corner.
  if (sub->size() == wanted) {
    const QSize area = form.DocumentArea()->size();
    // In an area of 1000 by 700, a window of 612 by 436 lands at (194, 132); max keeps the corner
    // from going negative.
    sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
  }
  sub->show();
  return f;
}

TThumbform* ShowFabricExplorer(TMainWindow& form, TDM& dm) {
  MainWindowHooks().SetPanelVisible("WizardToolbox", false);
  if (Thumbform) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Thumbform->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    return Thumbform;
  }
  auto* f = new TThumbform(dm);
  Thumbform = f;
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  form.ShowMaximizedDocumentWindow(sub);
  return f;
}

void AttachCatalogueCommands(TMainWindow& form, TDM& dm) {
  form.Actions().Attach("ActSearch", [&form, &dm](QAction*) { ShowSearchForm(form, dm); });
  form.Actions().Attach("ActBrowse", [&form, &dm](QAction*) { ShowFabricExplorer(form, dm); });
  form.Actions().Attach("ActMultiFabric", [&form, &dm](QAction*) { ShowMultiFabricForm(form, dm); });
}
