#include "dobby/DesignCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "dobby/ClavierF.h"
#include "dobby/DesignF.h"
#include "document/DM.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/Ribbon.h"

namespace {

void ShowDesigner(TMainForm& form) {
  if (DesignForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(DesignForm->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    DesignForm->DrawTissu();
    return;
  }
  auto* design = new TDesignForm(DM(), &form);
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(design);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(700, 500);
  sub->show();
  if (form.Ribbon()) form.Ribbon()->SetPageTabShown("DesignPage", true);
  design->DrawTissu();
}

}  // namespace

void AttachDesignCommands(TMainForm& form) {
  TMainActions& a = form.Actions();
  a.Attach("ActShowDesigner", [&form](QAction*) { ShowDesigner(form); });
  for (auto name : {"ActKeybd", "ActClavier"})
    a.Attach(name, [&form](QAction*) { TClavier::Execute(DM(), &form); });
}
