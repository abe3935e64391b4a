// The main window's print commands: "Imprimer" and "Aperçu" (large and small
// buttons), the blanket print and the XML export run the report run in their
// mode; the Qt front end of the run (choice dialogs, preview window, printer,
// PDF).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "reports/ReportFiller.h"
#include "reports/ReportRun.h"
#include "reports/ui/CustPreviewF.h"

class QPrinter;
class QWidget;
class TDM;
class TMainWindow;

class TQtReportFrontEnd : public IReportFrontEnd {
public:
  TQtReportFrontEnd(TDM& dm, QWidget* owner);
  ~TQtReportFrontEnd() override;

  bool PreviewOpen() const override { return !preview_.isNull(); }
  std::optional<TSheetChoice> ChooseSheet(TReportRun& run) override;
  void ShowPreview(TReportRun& run, TPreparedReport report) override;
  bool Print(const TPreparedReport& report, const std::string& outputFile) override;
  std::optional<std::string> AskXmlFileName() override;
  bool ChooseBlanket(TReportRun& run) override;
  void SetBatchPrint(int copies, bool showPrintDialog) override;
  bool ReleaseOpenFabric() override;

  // The exports (ReportExportCommands.cpp).
  void ClosePreview() override;
  std::vector<std::string> ExportDocument(const TPreparedReport& report, TReportDocumentFormat format,
                                          const std::string& fileName) override;
  std::optional<TMailMessage> AskMailMessage(const TMailMessage& proposal) override;
  std::optional<std::vector<int>> ChooseExportFields(TDataSet& table) override;
  // The mail dialog's and the export wizard's answers, for tests: nothing shows the dialogs.
  std::function<std::optional<TMailMessage>(const TMailMessage&)> MailDialog;
  std::function<std::optional<std::vector<int>>(TDataSet&)> ExportWizard;

  TCustPreviewForm* Preview() const { return preview_.data(); }
  // The window the next preview belongs to; null: the owner (the designer's
  // preview lives in the modal designer, where it takes input).
  QWidget* PreviewOwner = nullptr;
  // Sets up the printer of a print that goes to a printer (the print
  // dialog); false when the user cancelled. Tests replace it.
  std::function<bool(QPrinter&)> PrinterSetup;
  // The choice dialog's answer, for tests: nothing shows the dialog.
  std::function<std::optional<TSheetChoice>(TReportRun&)> Chooser;

private:
  TDM& dm_;
  QWidget* owner_;
  QPointer<TCustPreviewForm> preview_;
  std::unique_ptr<QPrinter> printer_;
  // A batch entry after the first prints with the first one's printer.
  int batchCopies_ = 1;
  bool batchPrintDialog_ = true;
};

// The program's report run with its front end, made by AttachReportCommands.
struct TReportCommands {
  TReportCommands(TDM& dm, QWidget* owner) : FrontEnd(dm, owner), Run(dm, FrontEnd), Filler(dm) {
    Run.BeforePrint = [this](TReportObject& object, TReportContext& context) { Filler.BeforePrint(object, context); };
    Filler.Run = &Run;
  }
  TQtReportFrontEnd FrontEnd;
  TReportRun Run;
  TReportFiller Filler;
};

// The blanket's print choice, a window of the assistants, which set it when
// they attach (they link this library, not the other way round): shows the
// choice modally over owner; true on OK, with the run's ReportTemplateFile
// and BlanketPrintPairs set. Unset, the blanket print stays disabled.
using TBlanketPrintChoiceDialog = std::function<bool(TDM& dm, TReportRun& run, QWidget* owner)>;
TBlanketPrintChoiceDialog& BlanketPrintChoiceDialog();

// Attaches the handlers; the commands live as long as the form.
TReportCommands& AttachReportCommands(TMainWindow& form, TDM& dm);
// The commands attached to this window; null when none are (or no more).
TReportCommands* FindReportCommands(const QWidget* form);
