// The export modes of the report run over the rows it has filled: the
// standard and the custom data export, and the report's document sent by
// e-mail. The colourways and the tables are given back by the run itself.
#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "platform/Errors.h"
#include "platform/ScopeGuard.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/DataExport.h"
#include "reports/ReportRun.h"
#include "settings/MailSettings.h"
#include "settings/SecretStore.h"
#include "platform/Translation.h"

namespace {

std::optional<std::string> AskDataExportFile(const TDM& dm, const std::string& title) {
  TFileDialogRequest request;
  request.Title = title;
  request.Filter = ExportFormatFilter();
  request.DefaultExt = "xlsx";
  request.FileName = ChangeFileExt(ExtractFileName(dm.Doc().FabricFileName), ".xlsx");
  request.Save = true;
  // The export asks itself before it replaces a file.
  request.ConfirmOverwrite = false;
  return UI().AskFileName(request);
}

}  // namespace

void TReportRun::RunDataExport(int mode) {
  if (mode == ReportExportData) {
    auto file = AskDataExportFile(dm_, "Exporter les données standard");
    if (!file) return;
    SaveExportTable(BuildStandardExport(dm_), *file);
    return;
  }
  TDataSet& table = dm_.Tables().ExportTable;
  // Emptied whatever way the export ends, as the other report tables.
  TScopeGuard emptied([&table] {
    try {
      table.EmptyTable();
    } catch (const EWeaveError&) {
    }
  });
  FillCustomExportTable(dm_);
  auto fields = frontEnd_.ChooseExportFields(table);
  if (!fields || fields->empty()) return;
  auto file = AskDataExportFile(dm_, "Exportation de données parametrables");
  if (!file) return;
  SaveExportTable(TableExportContents(table, *fields), *file);
}

void TReportRun::ExportAndMail(const TPreparedReport& prepared) {
  TFileDialogRequest request;
  request.Title = FormText("MailExportForm", "Caption", "Envoyer les rapports par email");
  request.Filter = ReportDocumentFilter(MailExportFormats());
  request.DefaultExt = "pdf";
  request.FileName = SanitizeFileName(prepared.Name) + ".pdf";
  request.Save = true;
  request.ConfirmOverwrite = true;
  auto file = UI().AskFileName(request);
  if (!file) return;
  const auto format = ReportDocumentFormatOfFile(MailExportFormats(), *file);
  if (!format) {
    ShowLangMessage("IDS_712", {}, TMsgKind::Error);
    return;
  }
  const std::vector<std::string> files = frontEnd_.ExportDocument(prepared, *format, *file);
  if (files.empty()) {
    ShowLangMessage("IDS_712", {}, TMsgKind::Error);
    return;
  }
  TMailSettings mail;
  try {
    TSettingsFile settings = OpenSettings();
    TSecretStore secrets(dm_.Settings.AppDataProductFolder, DesktopSecrets);
    mail = ReadMailSettings(settings, secrets);
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return;
  }
  if (mail.Ident.empty()) mail.Ident = LangText("IDS_997");
  TMailMessage proposal;
  proposal.From = mail.EMail;
  proposal.Subject = prepared.Name;
  proposal.Attachments = files;
  auto message = frontEnd_.AskMailMessage(proposal);
  if (!message) return;
  // The document goes as it was written, whatever the dialog held.
  message->Attachments = files;
  TBusyCursor busy;
  const std::string error = SendSmtpMail(SmtpAccountOf(mail), *message);
  if (!error.empty()) UI().ShowMessage(error, TMsgKind::Error);
}
