/*
 * Opens the catalogue and the Colorweave converter as document windows, one of each at a time.
 * Both go through one template that looks at the window's global pointer. When it is set, the
 * sub-window around that form is activated; when it is null, a form is made, recorded and shown
 * maximised.
 */
#include "catalogue/ui/CatalogFormCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "catalogue/ui/CatalogF.h"
#include "catalogue/ui/ColorweaveConverterF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

template <typename TForm>
TForm* ShowSingleDocumentWindow(TMainWindow& form, TDM& dm, TForm*& global) {
  if (global) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(global->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    return global;
  }
  auto* f = new TForm(dm);
  // global is a reference to the caller's pointer, so this records the form for the next call.
  global = f;
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  form.ShowMaximizedDocumentWindow(sub);
  return f;
}

}  // namespace

TCatalogForm* ShowCatalogForm(TMainWindow& form, TDM& dm) { return ShowSingleDocumentWindow(form, dm, CatalogForm); }

TColorweaveConverter* ShowColorweaveConverter(TMainWindow& form, TDM& dm) {
  return ShowSingleDocumentWindow(form, dm, ColorweaveConverter);
}

void AttachCatalogFormCommands(TMainWindow& form, TDM& dm) {
  form.Actions().Attach("ActCatalogue", [&form, &dm](QAction*) { ShowCatalogForm(form, dm); });
  form.Actions().Attach("ActColorweaveConverter", [&form, &dm](QAction*) { ShowColorweaveConverter(form, dm); });
}
