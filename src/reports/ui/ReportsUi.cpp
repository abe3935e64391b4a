#include "reports/ui/ReportsUi.h"

#include "reports/TechnicalSheet.h"
#include "reports/ui/ReportCommands.h"

void RegisterReportsUi(TMainWindow& form, TDM& dm) {
  // The XML export writes the technical sheet's rows.
  InstallReportTables(dm);
  AttachReportCommands(form, dm);
}
