/*
 * Puts Qt windows behind a report run and ties the main window's print actions to it.
 * AttachReportCommands builds one TReportCommands per window, keeps it in a static map keyed by
 * the window's address, and has the actions pass their tag to RunFabricReport. The run comes back
 * through TQtReportFrontEnd for the sheet choice, the preview and the printing. A single QPrinter
 * lives as long as the front end and serves both page setup and printing, so settings made in one
 * carry over to the other. The window's destroyed signal ends the whole set.
 */
#include "reports/ui/ReportCommands.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QAction>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <filesystem>

#include <unistd.h>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/SimulationReportObjects.h"
#include "reports/ui/VarSimulF.h"
#include "reports/ReportLanguage.h"
#include "reports/ui/ChoixImpF.h"
#include "reports/ui/ReportDesignerCommands.h"
#include "reports/ui/ReportExportCommands.h"
#include "reports/ui/ReportPainter.h"
#include "reports/ui/SimulationPrint.h"
#include "shell/Preferences.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

TQtReportFrontEnd::TQtReportFrontEnd(TDM& dm, QWidget* owner)
    : dm_(dm), owner_(owner), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  InstallQtReportServices();
  PrinterSetup = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, owner_);
    return dialog.exec() == QDialog::Accepted;
  };
}

TQtReportFrontEnd::~TQtReportFrontEnd() {
  // Closed refers to the run, which TReportCommands declares after the front end and so destroys
  // before it; dropping the callback keeps the delete from reaching a dead run. The QPointer is
  // null when the window's parent deleted it first.
  if (preview_) {
    preview_->Closed = nullptr;
    delete preview_.data();
  }
}

std::optional<TSheetChoice> TQtReportFrontEnd::ChooseSheet(TReportRun& run) {
  if (Chooser) return Chooser(run);
  TChoixImpForm dialog(dm_, run, owner_);
  // An accepted dialog that leaves ReportTemplateFile empty counts as a cancel, so no choice
  // without a template comes from here.
  if (dialog.exec() != QDialog::Accepted || run.ReportTemplateFile.empty()) return std::nullopt;
  return TSheetChoice{run.ReportTemplateFile, dialog.CheckedColourways()};
}

// Expects no other preview to be open, since preview_ tracks a single window. The callbacks hold
// the run by reference, so it must outlive the window or Closed must be cleared first, as the
// destructor does.
void TQtReportFrontEnd::ShowPreview(TReportRun& run, TPreparedReport report) {
  auto* form = new TCustPreviewForm(PreviewOwner ? PreviewOwner : owner_);
  preview_ = form;
  form->Preparing = [&run] { return run.ReportPreparing; };
  form->PrintReport = [this, &run](const TPreparedReport& r) {
    run.ReportPrinting = true;
    const bool ok = Print(r, TPrintService::Instance().TakeOutputFile());
    run.ReportPrinting = false;
    return ok;
  };
  form->PageSetup = [this, form] {
    QPageSetupDialog dialog(printer_.get(), form);
    dialog.exec();
  };
  form->Closed = [this, &run] {
    // While PreviewClosed works, PreviewOpen() still answers true. The clear afterwards only
    // forgets the window; it doesn't delete it.
    run.PreviewClosed();
    preview_.clear();
  };
  form->SetReport(std::move(report));
  form->show();
}

bool TQtReportFrontEnd::Print(const TPreparedReport& report, const std::string& outputFile) {
  // The print options as this print's settings give them.
  TReportPrintJob job;
  job.Simulation = SimulationPictureOptions(dm_);
  // A batch count of 0 or less still prints one copy. The count is set again for each print
  // because the printer object is reused.
  printer_->setCopyCount(std::max(1, batchCopies_));
  if (!batchPrintDialog_) return PrintReportToFileOrPrinter(report, *printer_, outputFile, [](QPrinter&) { return true; }, &job);
  return PrintReportToFileOrPrinter(report, *printer_, outputFile, PrinterSetup, &job);
}

bool TQtReportFrontEnd::ReleaseOpenFabric() {
  auto* window = dynamic_cast<TMainWindow*>(owner_);
  // Without a main window or a handler there is nobody to ask, and the answer is yes.
  return !window || !window->QueryUnsavedChanges || window->QueryUnsavedChanges();
}

// Both values stay until the next call, as Print doesn't reset them: after (3, false), later
// prints also make three copies without the dialog until (1, true) is set.
void TQtReportFrontEnd::SetBatchPrint(int copies, bool showPrintDialog) {
  batchCopies_ = copies;
  batchPrintDialog_ = showPrintDialog;
}

TBlanketPrintChoiceDialog& BlanketPrintChoiceDialog() {
  static TBlanketPrintChoiceDialog dialog;
  return dialog;
}

bool TQtReportFrontEnd::ChooseBlanket(TReportRun& run) {
  const auto& dialog = BlanketPrintChoiceDialog();
  // An unset dialog gives the same false as a cancelled one.
  return dialog && dialog(dm_, run, owner_);
}

std::optional<std::string> TQtReportFrontEnd::AskXmlFileName() {
  TFileDialogRequest request;
  request.Title = "XML";
  request.Filter = "XML (*.xml)|*.xml";
  request.DefaultExt = "xml";
  request.FileName = ChangeFileExt(ExtractFileName(dm_.Doc().FabricFileName), ".xml");
  request.Save = true;
  request.ConfirmOverwrite = true;
  return UI().AskFileName(request);
}

namespace {
std::map<const QWidget*, TReportCommands*>& AttachedReportCommands() {
  static std::map<const QWidget*, TReportCommands*> attached;
  return attached;
}
}  // namespace

// The pointer is only compared as a key and not dereferenced.
TReportCommands* FindReportCommands(const QWidget* form) {
  const auto& attached = AttachedReportCommands();
  const auto it = attached.find(form);
  return it == attached.end() ? nullptr : it->second;
}

TReportCommands& AttachReportCommands(TMainWindow& form, TDM& dm) {
  auto* commands = new TReportCommands(dm, &form);
  AttachedReportCommands()[&form] = commands;
  // The zoom is passed as a function, so a fill can read the window's factor of that moment rather
  // than today's copy.
  InstallSimulationReportFill(commands->Run, dm, [&form] { return form.DesignZoomFactor; });
  // The report engine speaks the program's language, and follows each change.
  auto language = std::make_shared<TReportLanguageFollower>(dm.Settings.SystemFolder);
  // Freed with the window, before the data module.
  QObject::connect(&form, &QObject::destroyed, [commands, language, key = static_cast<const QWidget*>(&form)]() mutable {
    // The key was converted while the window was whole; by now only its QObject part remains. The
    // entry goes first so that FindReportCommands can't return commands about to be deleted.
    AttachedReportCommands().erase(key);
    language.reset();
    delete commands;
  });
  // The printing server's jobs go to the spool folder, so the preferences
  // can switch it on only when that folder takes files.
  PrintServerRedirectionInstaller() = [&dm] {
    const std::string& folder = dm.Settings.SpoolFolder;
    return !folder.empty() && std::filesystem::is_directory(folder) && ::access(folder.c_str(), W_OK) == 0;
  };
  TMainActions& a = form.Actions();
  a.Attach("ActShowVariantes", [&dm, &form, &a](QAction*) {
    auto* sheet = new TVarSimulForm(dm, &form);
    sheet->SelvedgesShown = [&a] {
      // Looked up at each call, so the sheet follows the toggle; a missing action counts as
      // unchecked.
      QAction* selvedges = a.Find("ActShowLisieres");
      return selvedges && selvedges->isChecked();
    };
    sheet->show();
  });
  for (const char* name : {"ActImprimer", "ActPrintSmall", "ActImprimerPreview", "ActPrintPreviewsmall", "ActExportXML"}) {
    a.Attach(name, [commands, &dm](QAction* act) {
      // The sheet's colours go through the profile linked to the printer.
      LoadReportPrinterProfile(dm, QPrinterInfo::defaultPrinterName().toStdString());
      commands->Run.RunFabricReport(TMainActions::Tag(act));
    });
    // A fabric is there to print when it can be saved.
    a.AttachUpdate(name, [&a](QAction* act) { act->setEnabled(a.Find("ActSaveAs")->isEnabled()); });
  }
  a.Attach("ActPrintBlanket", [commands, &dm](QAction* act) {
    LoadReportPrinterProfile(dm, QPrinterInfo::defaultPrinterName().toStdString());
    commands->Run.RunFabricReport(TMainActions::Tag(act));
  });
  // As "Imprimer", with colourways to cross and the choice to pick them.
  a.AttachUpdate("ActPrintBlanket", [&a, &dm](QAction* act) {
    // The dialog is tested at each update because the assistants may set it after this attachment.
    act->setEnabled(a.Find("ActSaveAs")->isEnabled() && dm.Doc().ColourwayCount > 0 && bool(BlanketPrintChoiceDialog()));
  });
  AttachReportExportCommands(form, dm, *commands);
  AttachReportDesignerCommands(form, dm, *commands);
  return *commands;
}
