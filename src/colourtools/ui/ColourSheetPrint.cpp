/*
 * Builds the picker's two colour sheets, the library list and the gradient, and opens each as a
 * prepared report in the preview. Both print commands reserve the output file name, load the
 * printer profile, turn the colours into rows and pass them to RunColourSheet. The profile has to
 * be loaded before the rows are built, because each row stores its printer RGB at that moment and
 * nothing recomputes it later. The customise command opens the user's template in the designer,
 * whose preview builds its rows the same way.
 */
#include "colourtools/ui/ColourSheetPrint.h"

#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include "colour/CMProfile.h"
#include "colourtools/PickerColour.h"
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/PickerDialogs.h"
#include "colourtools/ui/PickerLibraryPage.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/CadReportObjects.h"
#include "reports/PrintService.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportRun.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportDesignerCommands.h"
#include "reports/ui/ReportPainter.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

std::function<void(const TPreparedReport&)> ColourSheetShown;

namespace {

// Without a loaded printer profile the tile stays white (255, 255, 255), so a sheet can still be
// made with its names and codes.
std::array<std::uint8_t, 3> SheetPrinterRgb(long double L, long double a, long double b) {
  std::array<std::uint8_t, 3> rgb{255, 255, 255};
  if (PrinterProfile) PrinterProfile->LabFloatToRGB(float(L), float(a), float(b), rgb[0], rgb[1], rgb[2]);
  return rgb;
}

// The byte-encoded Lab of the gradient's tiles through the printer profile.
std::array<std::uint8_t, 3> SheetPrinterRgbFromBytes(long double L, long double a, long double b) {
  std::array<std::uint8_t, 3> rgb{255, 255, 255};
  if (PrinterProfile)
    PrinterProfile->LabToRGB(EncodeLabL(float(L)), EncodeLabAB(float(a)), EncodeLabAB(float(b)), rgb[0], rgb[1], rgb[2]);
  return rgb;
}

// One try covers both the preparation and the opening of the preview, so a failure in either ends
// as a message to the user and does not travel up into the calling window.
void RunColourSheet(QWidget* owner, TReportTemplate& report, const std::string& dataSet,
                    const std::vector<TColourSheetRow>& rows, bool everyPicture) {
  try {
    ShowColourSheet(owner, PrepareColourSheet(report, dataSet, rows, everyPicture, ColourSheetRunSettings()));
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

}  // namespace

TColourSheetRun ColourSheetRunSettings() {
  TColourSheetRun run;
  run.Footer = !FileExists(DM().Settings.NoAdvertisingMarkerPath);
  try {
    // Footer is already decided above, so a failure here costs only the site text.
    run.FooterSite = TSettingsFile::ForCurrentUser().Text("Printer Settings", "Footer Site");
  } catch (const std::exception&) {
    // No settings file: no site.
  }
  return run;
}

bool PrepareColourSheetPrintJob() {
  auto& service = TPrintService::Instance();
  const auto& s = DM().Settings;
  service.PrintToFileName = s.UsePrintingServer ? MakeSpoolPrintFileName(s.SpoolFolder) : std::string();
  // An empty name is normal when printing directly and a failure only with the printing server on,
  // hence both conditions.
  if (s.UsePrintingServer && service.PrintToFileName.empty()) {
    UI().ShowMessage("Unable to create a print file in the spool folder " + s.SpoolFolder, TMsgKind::Error);
    return false;
  }
  return true;
}

// The tiles are matched to the default printer. Picking another one in the preview's print dialog
// comes after the rows are made and leaves their colours as they are.
void LoadSheetPrinterProfile() { DM().LoadPrinterLinkedProfile(QPrinterInfo::defaultPrinterName().toStdString()); }

void ShowColourSheet(QWidget* owner, TPreparedReport report) {
  if (ColourSheetShown) {
    ColourSheetShown(report);
    return;
  }
  InstallQtReportServices();
  auto* form = new TCustPreviewForm(owner);
  // The preview is not modal: show() returns at once, so the form has to free itself when the user
  // closes it.
  form->setAttribute(Qt::WA_DeleteOnClose);
  // Shared by the print and page set-up closures, so the paper and margins chosen in one reach the
  // other, and the printer lives as long as the form holds either of them.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  form->PrintReport = [form, printer](const TPreparedReport& r) {
    // The output file is asked of the print service when the user prints, not when the preview
    // opens. The last argument returns false if the print dialog is cancelled.
    return PrintReportToFileOrPrinter(r, *printer, TPrintService::Instance().TakeOutputFile(), [form](QPrinter& p) {
      QPrintDialog dialog(&p, form);
      return dialog.exec() == QDialog::Accepted;
    });
  };
  form->PageSetup = [form, printer] {
    QPageSetupDialog dialog(printer.get(), form);
    dialog.exec();
  };
  form->MailReport = [form](const TPreparedReport& sheet) { MailColourSheet(sheet, form); };
  form->SetReport(std::move(report));
  form->show();
}

void MailColourSheet(const TPreparedReport& sheet, QWidget* owner) {
  // The fabric reports' e-mail export: the document file, the mail dialog
  // and the sending with the [Internet] settings.
  TQtReportFrontEnd frontEnd(DM(), owner);
  TReportRun run(DM(), frontEnd);
  try {
    run.ExportAndMail(sheet);
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

void PrintLibrarySheet(TPickerLibraryPage& page) {
  const auto& library = DM().ColourLibraries;
  if (library.empty()) return;
  const std::vector<bool> checked = page.Checked();
  // One tick is enough to restrict the sheet: {no, yes, no} gives true, while {no, no, no} gives
  // false and the whole library is printed.
  const bool checkedOnly = std::find(checked.begin(), checked.end(), true) != checked.end();
  RegisterCadReportObjects();
  TReportTemplate report;
  try {
    // The built-in sheet is the default. It stays in use when the folder holds no templates or
    // when no template file is named after the dialog.
    report = TReportTemplate::Parse(LibrarySheetTemplateText());
    TChoixImpFormColor choice(TChoixImpFormColor::TemplateFolder(DocumentsFolder()), &page);
    if (choice.HasTemplates()) {
      if (choice.exec() != QDialog::Accepted) return;
      if (!ColourSheetTemplateFile.empty()) report = TReportTemplate::Load(ColourSheetTemplateFile);
    }
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return;
  }
  // Comes after the template choice, so cancelling that dialog leaves the print service untouched.
  if (!PrepareColourSheetPrintJob()) return;
  LoadSheetPrinterProfile();
  const std::string fileName = ExtractFileName(DM().Settings.ColourLibraryFile);
  std::vector<TColourSheetRow> rows;
  for (int r : LibrarySheetRecords(int(library.size()), checked, checkedOnly)) {
    const TColorLib& c = *library[std::size_t(r)];
    rows.push_back({c.Name, fileName, LibraryCodeCoul(c.L, c.A, c.B), "", SheetPrinterRgb(c.L, c.A, c.B)});
  }
  RunColourSheet(&page, report, ColourSheetDataSet, rows, false);
}

void PrintGradientSheet(TCPickerForm& picker) {
  if (!PrepareColourSheetPrintJob()) return;
  TDegradeForm dialog(picker);
  if (dialog.exec() != QDialog::Accepted) return;
  LoadSheetPrinterProfile();
  const TPickerLab& c = picker.CurrentColour();
  // Flags and step are read from the picker only once the dialog is accepted, so whatever the user
  // set there counts.
  const auto entries = BuildGradient(c.L, c.A, c.B, picker.GradientFlags(), picker.GradientStep());
  std::vector<TColourSheetRow> rows;
  for (const auto& e : entries)
    rows.push_back({e.Text, "", GradientCodeCoul(e.L, e.A, e.B), "", SheetPrinterRgbFromBytes(e.L, e.A, e.B)});
  RegisterCadReportObjects();
  TReportTemplate report = TReportTemplate::Parse(GradientSheetTemplateText());
  RunColourSheet(&picker, report, GradientSheetDataSet, rows, true);
}

// A missing final slash is added, so "a/b" and "a/b/" give the same file; an empty folder gives
// the bare file name.
std::string CustomLibrarySheetFile(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + "Gamme de coloris" + ReportTemplateExtension;
}

void CustomiseLibrarySheet(QWidget* owner) {
  const std::string folder = TChoixImpFormColor::TemplateFolder(DocumentsFolder());
  const std::string file = CustomLibrarySheetFile(folder);
  // An existing copy is never rewritten here, which keeps the user's own changes.
  if (!FileExists(file)) {
    // The folder has to exist before the file can be written. If either step fails the designer is
    // not opened, as it would have no file to load.
    if (!ForceDirectories(folder) || !WriteFileAtomic(file, std::string_view(LibrarySheetTemplateText()))) {
      UI().ShowMessage("Unable to write to " + file, TMsgKind::Error);
      return;
    }
  }
  TReportDesignerSetup setup;
  setup.Kind = TReportDesignKind::ColourLibrary;
  setup.Folder = folder;
  setup.FileName = file;
  setup.DataSets = {{ColourSheetDataSet, {"Cell", "NomFichier", "CodeCoul", "DeltaE"}}};
  setup.WeavingFunctions = false;
  // The sheet as it stands over every colour of the library.
  setup.Preview = [](const std::string& templateFile, QWidget* designer) {
    // Read each time the preview is asked for, so the sheet follows the library as it is then and
    // not as it was when the designer opened.
    const auto& library = DM().ColourLibraries;
    try {
      TReportTemplate report = TReportTemplate::Load(templateFile);
      LoadSheetPrinterProfile();
      const std::string fileName = ExtractFileName(DM().Settings.ColourLibraryFile);
      std::vector<TColourSheetRow> rows;
      for (const auto& c : library) rows.push_back({c->Name, fileName, LibraryCodeCoul(c->L, c->A, c->B), "", SheetPrinterRgb(c->L, c->A, c->B)});
      RunColourSheet(designer, report, ColourSheetDataSet, rows, false);
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  };
  RunReportDesigner(std::move(setup), owner);
}
