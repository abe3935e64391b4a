/*
 * Connects the report engine to the screen for exports: it writes documents, asks for the mail
 * message or the fields to export, and ties the main window's export actions to report runs. An
 * action's tag selects the report that RunFabricReport starts. Both questions return no value when
 * cancelled.
 */
#include "reports/ui/ReportExportCommands.h"

#include <QAction>
#include <QPrinterInfo>

#include "document/DataSet.h"
#include "platform/UserInterface.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportDocumentWriter.h"
#include "reports/ui/ReportExportDialogs.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void TQtReportFrontEnd::ClosePreview() {
  if (preview_) preview_->close();
}

std::vector<std::string> TQtReportFrontEnd::ExportDocument(const TPreparedReport& report, TReportDocumentFormat format,
                                                           const std::string& fileName) {
  TBusyCursor busy;
  // The document engines of the e-mail export share one title.
  TPreparedReport titled = report;
  // The title is changed on a copy, so the caller's report keeps its name. The HTML and SVG
  // writers put this name in the document.
  titled.Name = ReportDocumentTitle;
  return WriteReportDocument(titled, format, fileName);
}

// A MailDialog function, when set, answers in place of the window.
std::optional<TMailMessage> TQtReportFrontEnd::AskMailMessage(const TMailMessage& proposal) {
  if (MailDialog) return MailDialog(proposal);
  TMailExportForm dialog(proposal, owner_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Message();
}

// An empty list means that nothing was ticked, which differs from the missing value of a cancelled
// dialog.
std::optional<std::vector<int>> TQtReportFrontEnd::ChooseExportFields(TDataSet& table) {
  if (ExportWizard) return ExportWizard(table);
  TExportWizardForm dialog(table, owner_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.CheckedFields();
}

// The handlers keep references to the commands, the data module and the actions, so all three must
// outlive them.
void AttachReportExportCommands(TMainWindow& form, TDM& dm, TReportCommands& commands) {
  TMainActions& a = form.Actions();
  a.Attach("ActSendByEmailSmall", [&commands, &dm](QAction* act) {
    // The sheet's colours go through the printer's profile, as in a print.
    LoadReportPrinterProfile(dm, QPrinterInfo::defaultPrinterName().toStdString());
    commands.Run.RunFabricReport(TMainActions::Tag(act));
  });
  for (const char* name : {"ActExport", "ActExportationERP2"})
    a.Attach(name, [&commands](QAction* act) { commands.Run.RunFabricReport(TMainActions::Tag(act)); });
  // As "Imprimer": while there is a fabric to save.
  a.AttachUpdate("ActSendByEmailSmall", [&a](QAction* act) { act->setEnabled(a.Find("ActSaveAs")->isEnabled()); });
  // The data exports' one update handler.
  for (const char* name : {"ActExport", "ActExportationERP2", "ActExportXML"})
    a.AttachUpdate(name, [&a](QAction* act) { act->setEnabled(a.Find("ActSaveAs")->isEnabled()); });
}
