#include "jacquard/ui/PointPaperCommands.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>

#include "document/DM.h"
#include "jacquard/ui/JacquardF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

std::function<void(TJacquardFrom&, QPrinter&)>& LisagePrintDialogs() {
  static std::function<void(TJacquardFrom&, QPrinter&)> dialogs = [](TJacquardFrom& form, QPrinter& printer) {
    QPrintDialog dialog(&printer, &form);
    if (dialog.exec() == QDialog::Accepted) form.PreviewLisagePrint(printer);
  };
  return dialogs;
}

void AttachPointPaperCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  // Replication copies a pattern edit to the lines and ends of its class:
  // only while both lattage classes exist; it unchecks itself when they go.
  A.Attach("ActAutoSequence", [](QAction*) {});
  A.AttachUpdate("ActAutoSequence", [&dm](QAction* a) {
    const auto& d = dm.Doc();
    const bool enabled = !d.DesignPickPatternNumbers.empty() && !d.DesignEndPatternNumbers.empty();
    a->setEnabled(enabled);
    if (!enabled && a->isChecked()) a->setChecked(false);
  });
  // The lisage print: nothing while the point-paper window is closed.
  A.Attach("ActPrintLisage", [](QAction*) {
    if (!JacquardForm) return;
    QPrinter printer;
    if (LisagePrintDialogs()) LisagePrintDialogs()(*JacquardForm, printer);
  });
}
