/*
 * Connects the main window's batch print action to its window and supplies the function that
 * prints the several-fabrics list.
 */
#include "catalogue/ui/MultiPrintCommands.h"

#include <QAction>

#include "catalogue/ui/MultiFabricF.h"
#include "catalogue/ui/MultiImpF.h"
#include "reports/ui/ReportCommands.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void AttachMultiPrintCommands(TMainWindow& form, TDM& dm) {
  // form and dm are captured by reference and must outlive the action.
  form.Actions().Attach("ActMultiPrint", [&form, &dm](QAction*) { ShowMultiImpForm(form, dm); });
  // The list window belongs to the main window whose report run prints it.
  TMultiFabricForm::RunMultiFabricReport = [](TMultiFabricForm& list) {
    TReportCommands* commands = FindReportCommands(list.parentWidget());
    if (!commands) return;
    commands->Run.RunMultiFabricReport(list.Jobs, list.ActPrint->data().toInt());
  };
}
