/*
 * Connects the ribbon's controls to the fabric's finishing options, to picture loading and export,
 * and to direct printing. Handlers write the data module's options or the shared command state; a
 * display object carries option values the other way and raises a flag meanwhile, so that its own
 * changes are not taken for the user's. A changed switch reruns the simulation directly, a bar or
 * spin box through a timer. Printing asks its questions first, then hands callbacks to the
 * simulation run, which gives back strip files or bands of a sheet for the printer.
 */
#include "simulation/ui/PrintPictureCommands.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>
#include <vector>

#include "assistants/ui/PictureSizeDialogsF.h"
#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/DMPictures.h"
#include "document/WaveDistortion.h"
#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/SimulationPrinting.h"
#include "reports/ui/SelImpF.h"
#include "reports/ui/SimulationPrint.h"
#include "frame/FormTranslator.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/SimulationPrints.h"

namespace {

// One printer object lives from the first call to the end of the program, so what the page set-up
// dialog changes on it is still there when a print command uses it.
QPrinter& DirectPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

// A hook, when set, takes the place of the dialog and its answer is returned as it is; otherwise
// the print dialog writes the user's choice into the printer.
bool AskDirectPrintDialog(QPrinter& printer, QWidget* parent) {
  if (DirectPrintDialogHook) return DirectPrintDialogHook(printer);
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

// Mode 10: the strip file fitted and centred on one page.
void PrintStripOnOnePage(TDM& dm, QPrinter& printer, const TPrintedStrip& s) {
  // A waiting output file name turns the job into a PDF. Format and name have to be set before the
  // painter begins, because a QPrinter does not take them while it is painting.
  const std::string file = TPrintService::Instance().TakeOutputFile();
  if (!file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
  }
  // Full page puts the painter's origin at the corner of the paper instead of the printable area;
  // the translation by the margin below makes up for that.
  printer.setFullPage(true);
  QPainter painter;
  // Begin fails when the printer cannot be opened; the user is told and the strip is left
  // unprinted.
  if (!painter.begin(&printer)) {
    UI().ShowMessage("Printer corrupt or not installed!", TMsgKind::Error);
    return;
  }
  const TPrintPageMetrics m = PrintPageMetrics(printer);
  painter.translate(m.Margin, m.Margin);
  const TSimulationPrintSettings settings = ReadSimulationPrintSettings(dm);
  TQtPrintCanvas canvas(painter, SimulationPrintReduction(settings));
  PrintSimulationFileCentred(s.FileName, canvas, double(s.WidthPx), double(s.HeightPx), m.UsableWidth, m.UsableHeight,
                             SimulationPassOptions(dm, settings));
  painter.end();
}

// Shows a bar's tool tip and position in status panel 1, for example a tip "Relief" at position 40
// as "Relief : 40".
void ShowTrackBarValue(TMainWindow& form, TFineTrackBar* bar) {
  form.SetStatusText(1, bar->toolTip().toStdString() + " : " + std::to_string(bar->Position()));
}

// Gives null when the ribbon has no control of that name or has one of another class. Callers test
// the result, so a ribbon without the control just goes without that connection.
template <class T>
T* PrintRibbonControl(TMainWindow& form, const char* name) {
  return qobject_cast<T*>(form.Ribbon()->Control(name));
}

// Shows the open fabric's finishing settings on the ribbon whenever the data
// module reads, resets or shows them (through the main window, which the
// data module tells and which lives as long as the commands).
class TFinishingDisplay : public QObject {
public:
  // The window is the Qt parent and deletes this object with itself, so the callbacks stored in
  // the window can hold a plain pointer to it.
  explicit TFinishingDisplay(TMainWindow& form) : QObject(&form), form_(form) {}

  void Show(const TFabricOptions& o) {
    // Setting marks and positions below makes the controls send their change signals. While this
    // flag is up the handlers do nothing; without it they would write half-shown values back into
    // the options being read here and start needless runs.
    showing_ = true;
    TMainActions& A = form_.Actions();
    const auto check = [&A](const char* name, bool on) {
      if (QAction* a = A.Find(name)) a->setChecked(on);
    };
    check("ActFeutrage", o.FeltingActive);
    check("ActLavage", o.WashingActive);
    check("ActOmbrage", o.ShadingActive);
    check("ActTextured", o.TexturedShortFloats);
    check("ActDelavage", o.FadingActive);
    check("ActSeersucker", o.SeersuckerActive);
    // The swelling switch and its direction are shown apart: a direction of 0 marks the first of
    // the two direction actions, 2 marks the second, whether or not swelling is on.
    check("ActGonflement", o.SwellingOn());
    check("ActGonfleChaine", o.SwellingDirection == 0);
    check("ActGonfleTrame", o.SwellingDirection == 2);
    check("ActSurimpression", o.OverPrintActive);
    check("ActPressure", o.PressureActive);
    check("ActTexture", o.TextureActive);
    if (auto* r = PrintRibbonControl<QRadioButton>(form_, "ActDelavageTissu")) r->setChecked(o.FadingOnFabric);
    if (auto* r = PrintRibbonControl<QRadioButton>(form_, "ActDelavageFil")) r->setChecked(o.FadingOnYarns);
    // Pairs each bar with the option it shows. A new bar needs an entry here and a connection in
    // AttachFinishingCommands, or it will work in one direction only.
    const std::pair<const char*, int> positions[] = {
        {"FeutrageDispTB", o.FeltingDispersion}, {"FeutrageIntTB", o.FeltingIntensity},
        {"LavageDispTB", o.WashingDispersion},   {"LavagePoilsTB", o.WashingHairLength},
        {"LavageintTB", o.WashingDensity},       {"DelavageIntTB", o.FadingIntensity},
        {"SurimpressionAlphaTB", o.OverPrintOpacity}, {"ReliefintTB", o.TextureIntensity},
        {"OmbrageIntTB", o.ShadingIntensity},    {"PressureIntTB", o.PressureIntensity},
        {"GonflementFactorTB", o.SwellingFactor}};
    for (const auto& [name, position] : positions)
      if (auto* t = PrintRibbonControl<TFineTrackBar>(form_, name)) t->SetPosition(position);
    // The effects the renderer draws follow their switch; the others stay off.
    if (QWidget* w = form_.Ribbon()->Control("ReliefintTB")) w->setEnabled(o.TextureActive);
    if (QWidget* w = form_.Ribbon()->Control("GonflementFactorTB")) w->setEnabled(o.SwellingOn());
    for (auto name : {"FeutrageDispTB", "FeutrageIntTB"})
      if (QWidget* w = form_.Ribbon()->Control(name)) w->setEnabled(o.FeltingActive);
    for (auto name : {"DelavageIntTB", "ActDelavageFil", "ActDelavageTissu"})
      if (QWidget* w = form_.Ribbon()->Control(name)) w->setEnabled(o.FadingActive);
    for (auto name : {"LavageDispTB", "LavagePoilsTB", "LavageintTB"})
      if (QWidget* w = form_.Ribbon()->Control(name)) w->setEnabled(o.WashingActive);
    if (QWidget* w = form_.Ribbon()->Control("SurimpressionAlphaTB")) w->setEnabled(o.OverPrintActive);
    if (QWidget* w = form_.Ribbon()->Control("PressureIntTB")) w->setEnabled(o.PressureActive);
    if (QWidget* w = form_.Ribbon()->Control("OmbrageIntTB")) w->setEnabled(o.ShadingActive);
    // These are looked up as actions, not as ribbon controls, so that disabling them holds
    // wherever the action appears.
    for (auto name : {"ActSurimpressionSize", "ActOpenSurimpression"})
      if (QAction* a = A.Find(name)) a->setEnabled(o.OverPrintActive);
    for (auto name : {"ActPressureSize", "ActOpenPressure"})
      if (QAction* a = A.Find(name)) a->setEnabled(o.PressureActive);
    // Lowered last: Qt delivers direct signals inside the setter calls above, so all of them have
    // been handled by now.
    showing_ = false;
  }
  // The index becomes part of the action's name, and those names start at 1, as in
  // "ActionProfile1". An index without an action is ignored.
  void SetProfile(int index, const std::string& caption, const std::string& hint) {
    if (QAction* a = form_.Actions().Find("ActionProfile" + std::to_string(index))) {
      a->setText(QString::fromStdString(caption));
      a->setToolTip(QString::fromStdString(hint));
    }
  }
  bool Showing() const { return showing_; }

private:
  TMainWindow& form_;
  bool showing_ = false;
};

// Connects the finishing controls in a fixed order: the handlers that store a value first, then
// the reruns that use it, and last a showing of the present options to bring the controls into
// line.
void AttachFinishingCommands(TMainWindow& form, TDM& dm) {
  auto* display = new TFinishingDisplay(form);
  form.FabricOptionsShown = [display](const TFabricOptions& o) { display->Show(o); };
  // The fourth argument, a bool, is not used; caption and hint are passed on.
  form.ProfileActionSet = [display](int index, const std::string& caption, const std::string& hint, bool) {
    display->SetProfile(index, caption, hint);
  };
  TMainActions& A = form.Actions();
  TSimulationCommandState& st = SimulationCommandState();

  // The start end and pick of the screen and 3D runs.
  const std::pair<const char*, std::int32_t TSimulationCommandState::*> starts[] = {
      {"StartChaineEdit", &TSimulationCommandState::StartEnd}, {"StartTrameEdit", &TSimulationCommandState::StartPick}};
  for (const auto& [name, field] : starts)
    if (auto* s = PrintRibbonControl<QSpinBox>(form, name)) {
      // The range has to come before the value: a new QSpinBox ends at 99, so a stored start of
      // 500 would be cut to 99. The connection follows the value, so filling the box does not
      // count as a change.
      s->setRange(0, 20000);
      s->setSingleStep(100);
      s->setValue(st.*field);
      QObject::connect(s, &QSpinBox::valueChanged, s, [field](int v) { SimulationCommandState().*field = v; });
    }
  A.Attach("ActEconomic", [](QAction* a) { SimulationCommandState().EconomicPrint = a->isChecked(); });
  // "Précis": the renderer's resampling, precise or fast, for the whole program.
  A.Attach("ActGoodQuality", [&dm](QAction* a) { dm.HighQualityResampling = a->isChecked(); });
  // The handler above runs when the user acts, so the action's starting mark is copied into the
  // setting once here.
  if (QAction* a = A.Find("ActGoodQuality")) dm.HighQualityResampling = a->isChecked();
  // The pinking shears are the cut-edge overlay of the printed pictures.
  A.Attach("ActCrantage", [&dm](QAction* a) { dm.Settings.ScissorCut = a->isChecked(); });

  // Relief and swelling are drawn by the renderer; their controls work.
  A.Attach("ActTexture", [&form, &dm](QAction* a) {
    dm.FabricOptions.TextureActive = a->isChecked();
    if (QWidget* w = form.Ribbon()->Control("ReliefintTB")) w->setEnabled(a->isChecked());
  });
  A.Attach("ActTextured", [&dm](QAction* a) { dm.FabricOptions.TexturedShortFloats = a->isChecked(); });
  A.Attach("ActGonflement", [&form, &dm](QAction* a) {
    TFabricOptions& o = dm.FabricOptions;
    // The mode holds direction and switch in one number: direction plus 0 when on, plus 1 when
    // off. Direction 0 gives 0 or 1, direction 2 gives 2 or 3, so the direction is kept while
    // swelling is off.
    o.SwellingMode = o.SwellingDirection + (a->isChecked() ? 0 : 1);
    if (QWidget* w = form.Ribbon()->Control("GonflementFactorTB")) w->setEnabled(a->isChecked());
  });
  for (auto name : {"ActGonfleChaine", "ActGonfleTrame"})
    A.Attach(name, [&A, &dm](QAction* a) {
      // The action's tag is the new direction. The mode is worked out again with the switch as it
      // stands: tag 2 with swelling off gives 3, so choosing a direction does not turn swelling
      // on. A missing switch counts as off.
      TFabricOptions& o = dm.FabricOptions;
      o.SwellingDirection = TMainActions::Tag(a);
      const QAction* on = A.Find("ActGonflement");
      o.SwellingMode = o.SwellingDirection + (on && on->isChecked() ? 0 : 1);
    });
  // Felting and the washed-out look: the switch enables its controls.
  A.Attach("ActFeutrage", [&form, &dm](QAction* a) {
    dm.FabricOptions.FeltingActive = a->isChecked();
    for (auto name : {"FeutrageDispTB", "FeutrageIntTB"})
      if (QWidget* w = form.Ribbon()->Control(name)) w->setEnabled(a->isChecked());
  });
  A.Attach("ActDelavage", [&form, &dm](QAction* a) {
    dm.FabricOptions.FadingActive = a->isChecked();
    for (auto name : {"DelavageIntTB", "ActDelavageFil", "ActDelavageTissu"})
      if (QWidget* w = form.Ribbon()->Control(name)) w->setEnabled(a->isChecked());
  });
  // Each switch enables the controls of its effect.
  const std::tuple<const char*, bool TFabricOptions::*, std::vector<const char*>> plainSwitches[] = {
      {"ActPressure", &TFabricOptions::PressureActive, {"PressureIntTB", "ActOpenPressure", "ActPressureSize"}},
      {"ActOmbrage", &TFabricOptions::ShadingActive, {"OmbrageIntTB"}},
      {"ActSeersucker", &TFabricOptions::SeersuckerActive, {}},
      {"ActLavage", &TFabricOptions::WashingActive, {"LavageDispTB", "LavagePoilsTB", "LavageintTB"}},
      {"ActSurimpression", &TFabricOptions::OverPrintActive,
       {"SurimpressionAlphaTB", "ActOpenSurimpression", "ActSurimpressionSize"}}};
  // The field pointer and the list of names are captured by value, because the table is local and
  // gone by the time a handler runs.
  for (const auto& [action, field, controls] : plainSwitches)
    A.Attach(action, [&form, &dm, &A, field, controls](QAction* a) {
      dm.FabricOptions.*field = a->isChecked();
      for (const char* name : controls) {
        // The lists mix ribbon controls and actions, so each name is tried as both and a lookup
        // that finds nothing is passed over.
        if (QWidget* w = form.Ribbon()->Control(name)) w->setEnabled(a->isChecked());
        if (QAction* c = A.Find(name)) c->setEnabled(a->isChecked());
      }
    });
  A.Attach("ActSurimpressionSize", [&form, &dm](QAction*) {
    // The dialog edits a local set of values, which goes back into the shared state after
    // acceptance; cancelling leaves size and colours as they were.
    TFinishingPictures& p = SimulationCommandState().Pictures;
    TOverPrintSize values{p.OverPrintWidthMm, p.OverPrintHeightMm, p.OverPrintWarpColours, p.OverPrintWeftColours};
    const TFabricDocument& d = dm.Doc();
    TSurimpDimForm dialog(values, d.ColourLetters, d.WarpColours, d.WeftColours, &form);
    if (PictureSizeDialogRunner()(dialog) != QDialog::Accepted) return;
    p.OverPrintWidthMm = values.WidthMm;
    p.OverPrintHeightMm = values.HeightMm;
    p.OverPrintWarpColours = values.WarpColours;
    p.OverPrintWeftColours = values.WeftColours;
  });
  A.Attach("ActPressureSize", [&form](QAction*) {
    TFinishingPictures& p = SimulationCommandState().Pictures;
    // Unlike the overprint size above, the two fields themselves are handed to the dialog, and
    // nothing is copied back here.
    TCylindreform dialog(p.PressureWidthMm, p.PressureHeightMm, &form);
    PictureSizeDialogRunner()(dialog);
  });
  const std::pair<const char*, bool TFabricOptions::*> fadingModes[] = {{"ActDelavageFil", &TFabricOptions::FadingOnYarns},
                                                                       {"ActDelavageTissu", &TFabricOptions::FadingOnFabric}};
  // The signal is toggled, not clicked, so the button that goes off reports too and clears its own
  // flag. Both flags follow the pair of buttons this way.
  for (const auto& [name, field] : fadingModes)
    if (auto* r = PrintRibbonControl<QRadioButton>(form, name))
      QObject::connect(r, &QRadioButton::toggled, r, [&dm, field, display](bool on) {
        if (!display->Showing()) dm.FabricOptions.*field = on;
      });
  // The bars whose value goes straight into one integer option. The table is used again below to
  // collect the names of the bars that cause a rerun.
  const std::pair<const char*, std::int32_t TFabricOptions::*> effectBars[] = {
      {"FeutrageDispTB", &TFabricOptions::FeltingDispersion},
      {"FeutrageIntTB", &TFabricOptions::FeltingIntensity},
      {"DelavageIntTB", &TFabricOptions::FadingIntensity},
      {"PressureIntTB", &TFabricOptions::PressureIntensity},
      {"OmbrageIntTB", &TFabricOptions::ShadingIntensity},
      {"LavageDispTB", &TFabricOptions::WashingDispersion},
      {"LavagePoilsTB", &TFabricOptions::WashingHairLength},
      {"LavageintTB", &TFabricOptions::WashingDensity},
      {"SurimpressionAlphaTB", &TFabricOptions::OverPrintOpacity}};
  for (const auto& [name, field] : effectBars)
    if (auto* t = PrintRibbonControl<TFineTrackBar>(form, name))
      QObject::connect(t, &TFineTrackBar::PositionChanged, t, [&form, &dm, t, field, display](int v) {
        // A position set by the display is no user change: it is neither stored nor announced in
        // the status line.
        if (display->Showing()) return;
        dm.FabricOptions.*field = v;
        ShowTrackBarValue(form, t);
      });
  if (auto* t = PrintRibbonControl<TFineTrackBar>(form, "ReliefintTB"))
    QObject::connect(t, &TFineTrackBar::PositionChanged, t, [&form, &dm, t, display](int v) {
      if (display->Showing()) return;
      dm.FabricOptions.TextureIntensity = v;
      ShowTrackBarValue(form, t);
    });
  // The swelling factor is stored like the other bars but leaves the status line alone.
  if (auto* t = PrintRibbonControl<TFineTrackBar>(form, "GonflementFactorTB"))
    QObject::connect(t, &TFineTrackBar::PositionChanged, t, [&dm, display](int v) {
      if (!display->Showing()) dm.FabricOptions.SwellingFactor = v;
    });
  // An open simulation shows every change of the effects at once: a switch
  // runs it again after its own handler, the bars once they come to rest.
  for (const char* name : {"ActTexture", "ActTextured", "ActGonflement", "ActGonfleChaine", "ActGonfleTrame",
                           "ActFeutrage", "ActDelavage", "ActPressure", "ActOmbrage", "ActSeersucker", "ActLavage",
                           "ActSurimpression", "ActEconomic", "ActCrantage"})
    if (QAction* a = A.Find(name))
      QObject::connect(a, &QAction::triggered, &form, [&form, display] {
        // Qt calls slots in the order they were connected, so this loop has to stay below the
        // Attach calls; placed above them, the run would start with the old option.
        if (!display->Showing()) form.RerunSimulation();
      });
  // With a zero delay the timer fires when control is back in the event loop, and starting it
  // again while it waits does not add a second shot. Three position changes handled in one go
  // therefore give one run. The window owns the timer.
  auto* rerun = new QTimer(&form);
  rerun->setSingleShot(true);
  QObject::connect(rerun, &QTimer::timeout, &form, [&form] { form.RerunSimulation(); });
  std::vector<const char*> bars;
  // The two bars connected by hand above are not in the table, so their names are added
  // separately.
  for (const auto& [name, field] : effectBars) bars.push_back(name);
  for (const char* name : {"ReliefintTB", "GonflementFactorTB"}) bars.push_back(name);
  for (const char* name : bars)
    if (auto* t = PrintRibbonControl<TFineTrackBar>(form, name))
      QObject::connect(t, &TFineTrackBar::PositionChanged, rerun, [rerun, display] {
        if (!display->Showing()) rerun->start(0);
      });
  for (const auto& [name, field] : starts)
    if (auto* s = PrintRibbonControl<QSpinBox>(form, name))
      QObject::connect(s, &QSpinBox::valueChanged, rerun, [rerun] { rerun->start(0); });
  for (const auto& [name, field] : fadingModes)
    if (auto* r = PrintRibbonControl<QRadioButton>(form, name))
      QObject::connect(r, &QRadioButton::toggled, rerun, [rerun, display](bool on) {
        // Changing the choice sends two signals, one off and one on; the run is started by the one
        // that goes on. As it waits for the event loop, both flags are already written when it
        // begins.
        if (on && !display->Showing()) rerun->start(0);
      });
  // Comes after all connections so that the raised flag covers them, and it also sets the switch
  // marks that AttachPictureCommands reads afterwards.
  display->Show(dm.FabricOptions);
}

// The first filter matches the default extension, so a name typed without one agrees with the
// format shown. The same holds for the image dialog below, with PNG in front.
TFileDialogRequest TiffExportDialog() {
  TFileDialogRequest r;
  r.Filter = "TIFF Bitmap (TIF)|*.tif|Design file Format|*.dff|Windows Bitmap|*.bmp|Jpeg|*.jpg|Portable Network Graphic (PNG)|*.png";
  r.DefaultExt = "tif";
  r.Save = true;
  r.ConfirmOverwrite = true;
  return r;
}

TFileDialogRequest ImageExportDialog() {
  TFileDialogRequest r;
  r.Filter = "Portable Network Graphic (PNG)|*.png|Jpeg|*.jpg|TIFF Bitmap (TIF)|*.tif|Windows Bitmap|*.bmp";
  r.DefaultExt = "png";
  r.Save = true;
  r.ConfirmOverwrite = true;
  return r;
}

// A dialog for opening, so the save and overwrite flags keep their defaults. The first filter
// takes in all the picture kinds at once; the French title is the text given along with the
// translation key.
TFileDialogRequest FinishingPictureDialog() {
  TFileDialogRequest r;
  r.Title = FormText("MainForm", "OpenPrintPicture.Title", "Ouvrir une image de Surimpression");
  r.Filter = "Images|*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.gif;*.jp2|Windows Bitmap|*.bmp|TIFF|*.tif;*.tiff|"
             "PNG|*.png|Jpeg|*.jpg;*.jpeg";
  r.DefaultExt = "bmp";
  return r;
}

// Draws one repeat of the colour drawdown and writes it as a 32-bit picture. Failures in drawing
// or writing are thrown, not shown, so the caller's error handling has to report them.
void ExportColourDrawdown(TDM& dm, const std::string& file) {
  if (!CheckExportFileName(file)) return;
  const TFabricDocument& d = dm.Doc();
  TDibImage bitmap;
  // A repeat of 0 is raised to 1, so a fabric without a weave still asks for a drawing of one end
  // by one pick.
  dm.DrawColourDrawdown(bitmap, std::max(d.WarpRepeat, 1), 0, std::max(d.WeftRepeat, 1));
  TDibImage rgb;
  if (!CreateDib32(rgb, bitmap.GetWidth(), bitmap.GetHeight())) throw EFileError("Cannot draw the drawdown");
  // Takes the row size from the bitmap instead of three times the width, since its rows may be
  // padded.
  std::vector<std::uint8_t> row(bitmap.GetRgb24RowSize());
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    bitmap.RowToRgb24(y, row.data());
    std::uint8_t* out = rgb.GetScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      // Widens three bytes to four and makes the pixel opaque: pixel 2 is read from byte 6,
      // written from byte 8, and its alpha is byte 11.
      std::memcpy(out + x * 4, row.data() + x * 3, 3);
      out[x * 4 + 3] = 255;
    }
  }
  // Describes the pixels by a pointer into the picture, so the picture has to stay alive until the
  // save has returned.
  const TPixels32 p{rgb.GetWidth(), rgb.GetHeight(), rgb.GetScanLine(0), rgb.RowStep(), false};
  if (SavePicture32(file, p, 0, 0) != TPictureStatus::Ok) throw EFileError("Cannot write " + file);
}

void AttachPictureCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  // The overprint picture is given the printer profile because loading turns its RGB colours into
  // Lab; the pressure picture is kept as grey levels and needs none.
  A.Attach("ActOpenSurimpression", [](QAction*) {
    const auto file = UI().AskFileName(FinishingPictureDialog());
    if (file) LoadOverPrintPicture(*file, SimulationCommandState().Pictures, PrinterProfile.get());
  });
  A.Attach("ActOpenPressure", [](QAction*) {
    const auto file = UI().AskFileName(FinishingPictureDialog());
    if (file) LoadPressurePicture(*file, SimulationCommandState().Pictures);
  });
  // The pictures follow their effect's switch, as its other controls do.
  const std::pair<const char*, const char*> openers[] = {{"ActOpenSurimpression", "ActSurimpression"},
                                                         {"ActOpenPressure", "ActPressure"}};
  // Sets the starting state from the effect's mark, which has been put in place by the showing at
  // the end of AttachFinishingCommands.
  for (const auto& [name, effect] : openers)
    if (QAction* a = A.Find(name); a && A.Find(effect)) a->setEnabled(A.Find(effect)->isChecked());
  A.Attach("ActExportImage", [&dm](QAction*) {
    const auto file = UI().AskFileName(TiffExportDialog());
    if (!file) return;
    // The keyboard is asked after the file dialog has closed, so Control counts if it is held at
    // that moment. The query reads the keys' present state, not that of the last event handled.
    const bool ctrl = ControlKeyHeldHook ? ControlKeyHeldHook()
                                         : (QApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    // The repeats are widened to 300 ends and picks on the run's copy only.
    ExportSimulationImage(dm, *file, ctrl);
  });
  A.Attach("ActExportForInkJet", [&dm](QAction*) {
    const auto file = UI().AskFileName(TiffExportDialog());
    if (file) ExportSimulationForInkJet(dm, *file);
  });
  A.Attach("ActExportLowRes", [&dm](QAction*) {
    const auto file = UI().AskFileName(ImageExportDialog());
    if (!file) return;
    // Without the printing server the name is set to empty, which also removes one left by an
    // earlier job. It has to be in place before the export starts.
    TPrintService::Instance().PrintToFileName =
        dm.Settings.UsePrintingServer ? MakeSpoolPrintFileName(dm.Settings.SpoolFolder) : std::string();
    ExportSimulationLowResolution(dm, *file);
  });
  A.Attach("ActExportSimul2D", [&dm](QAction*) {
    const auto file = UI().AskFileName(ImageExportDialog());
    if (file) ExportColourDrawdown(dm, *file);
  });
}

void AttachPrintCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  const std::pair<const char*, int> prints[] = {
      {"ActprintFullsize", 15}, {"ActPrintOnOnePage", 10}, {"actPrintMultipage3D", 1}, {"ActBrouillon", 13}};
  // The mode number selects the path through RunDirectPrint: 1 asks for a scale, 13 for an area,
  // 10 fits the strip on one page. It is copied into the handler, as the table is local.
  for (const auto& [name, mode] : prints) {
    A.Attach(name, [&form, &dm, mode = mode](QAction*) { RunDirectPrint(form, dm, mode); });
    // A fabric is there to print when it can be saved.
    A.AttachUpdate(name, [&A](QAction* a) { a->setEnabled(A.Find("ActSaveAs")->isEnabled() && !TSimulationPrinter::Printing()); });
  }
  // "Impression": the ribbon's menu of the print commands by family, at the centre of its button.
  A.Attach("ActSelImp", [&form](QAction* action) {
    QMenu* menu = form.Ribbon()->Menu("ImpPopup");
    if (!menu) return;
    // The mouse position serves when no button is found, for instance if the action was started
    // from the keyboard. An action can sit in several widgets, so the first visible one in this
    // window is taken.
    QPoint at = QCursor::pos();
    for (QObject* o : action->associatedObjects())
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && w->window() == &form) {
        at = w->mapToGlobal(w->rect().center());
        break;
      }
    menu->popup(at);
  });
  A.Attach("ActPrinterSetup", [&form](QAction*) {
    QPageSetupDialog dialog(&DirectPrinter(), &form);
    dialog.exec();
  });
  for (int i = 0; i < 6; ++i) {
    const std::string name = "ActionProfile" + std::to_string(i + 1);
    QAction* action = A.Find(name);
    if (!action) continue;
    // Read here for the starting state alone; the handlers below look the file up again by slot,
    // because the settings can change after this point.
    const std::string& f = dm.Settings.PrinterProfileFiles[std::size_t(i)];
    // The caption follows the language, for as long as the action lives; the
    // start-up sets it again once the settings are read.
    const int captionListener = TTranslationStore::Instance().AttachTranslator([action, &dm, i](int) {
      // An empty slot gets the text IDS_738 in place of a file name, so the caption is never just
      // the prefix.
      const std::string& file = dm.Settings.PrinterProfileFiles[std::size_t(i)];
      const QString caption = QString::fromStdString(LangText("IDS_739") + (file.empty() ? LangText("IDS_738") : ExtractFileName(file)));
      action->setText(caption);
      action->setToolTip(caption);
    });
    // The translator holds a plain pointer to the action. It is detached when the action goes, or
    // the next change of language would write to a deleted object.
    QObject::connect(action, &QObject::destroyed,
                     [captionListener] { TTranslationStore::Instance().DetachTranslator(captionListener); });
    A.Attach(name, [&form, &dm, &A, i](QAction*) {
      TBusyCursor busy;
      form.SetStatusText(1, LangText("IDS_189"));
      // The slot is counted from 0 here while the action names count from 1. The loader is passed
      // in as a function, and the outcome tells a missing file from one that failed to load.
      const TProfileChoiceResult r = ChoosePrinterProfile(dm.Settings.PrinterProfileFiles, i, PrinterProfile,
                                                          [](const std::string& file) { return TCMProfile::CreateFromFile(file); });
      form.SetStatusText(1, "");
      // The mark stays on the profile in use unless the new one loaded.
      for (int k = 0; k < 6; ++k)
        if (QAction* a = A.Find("ActionProfile" + std::to_string(k + 1)))
          a->setChecked(a->property("ProfileInUse").toBool());
      if (r.Outcome == TProfileChoice::Missing)
        UI().ShowMessage("Profile " + r.FileName + LangText("IDS_187"), TMsgKind::Error);
      else if (r.Outcome == TProfileChoice::Failed)
        UI().ShowMessage(r.Error, TMsgKind::Error);
      // With any other outcome the marks have already been put back from the property, so the slot
      // in use before stays marked.
      if (r.Outcome != TProfileChoice::Loaded) return;
      for (int k = 0; k < 6; ++k)
        if (QAction* a = A.Find("ActionProfile" + std::to_string(k + 1))) {
          // The property is the lasting record of the slot in use. The check mark cannot be, since
          // clicking a checkable action changes it before the handler runs.
          a->setProperty("ProfileInUse", k == i);
          a->setChecked(k == i);
        }
    });
    A.AttachUpdate(name, [&dm, i](QAction* a) { a->setEnabled(!dm.Settings.PrinterProfileFiles[std::size_t(i)].empty()); });
    // The first slot counts as in use at the start, even when it is empty and its action therefore
    // disabled.
    action->setProperty("ProfileInUse", i == 0);
    action->setChecked(i == 0);
    action->setEnabled(!f.empty());
  }
}

}  // namespace

// Runs one direct print from the questions to the last sheet. Gives false when the user cancels a
// dialog or enters an unusable scale, otherwise what the simulation run reports.
bool RunDirectPrint(TMainWindow& form, TDM& dm, int mode) {
  QPrinter& printer = DirectPrinter();
  if (!AskDirectPrintDialog(printer, &form)) return false;
  TSimulationCommandState& st = SimulationCommandState();
  if (mode == 1) {
    std::string value = std::to_string(st.PrintScalePercent);
    if (!UI().InputQuery(LangText("IDS_328"), LangText("IDS_329"), value)) return false;
    // The text must give a scale of 1 to 1000 percent, as the message says. It is stored after
    // this check, so a wrong entry does not replace the last good scale, which is offered next
    // time.
    const auto scale = ParsePrintScalePercent(value);
    if (!scale) {
      UI().ShowMessage("'" + value + "' : " + LangText("IDS_329") + " 1 - 1000", TMsgKind::Error);
      return false;
    }
    st.PrintScalePercent = *scale;
  }
  // Width and height stay 0 unless mode 13 asks for an area.
  double areaWidth = 0, areaHeight = 0;
  // Declared outside the branch because the dialog has to outlive the print: its selection is what
  // puts the colourway back at the end.
  std::unique_ptr<TSelImpForm> area;
  if (mode == 13) {
    area = std::make_unique<TSelImpForm>(dm, printer, &form);
    const bool ok = DraftAreaDialogHook ? DraftAreaDialogHook(*area) : area->exec() == QDialog::Accepted;
    if (!ok) {
      // Cancelling has to restore the colourway as well, since the user may have changed it in the
      // dialog.
      area->Selection.RestoreColourway();
      return false;
    }
    // The chosen area is read from the shared state, not from the dialog, and passed on as a size:
    // a left edge of 10 and a right edge of 60 give a width of 50.
    const TSimulationPrintArea& a = SimulationPrintArea();
    areaWidth = a.Right - a.Left;
    areaHeight = a.Bottom - a.Top;
  }
  // Modes 10 and 15 leave the file name of the print service as it is; for 1 and 13 it is set or
  // emptied before the printer side is made.
  if (mode == 1 || mode == 13)
    TPrintService::Instance().PrintToFileName =
        dm.Settings.UsePrintingServer ? MakeSpoolPrintFileName(dm.Settings.SpoolFolder) : std::string();
  TSimulationPrinter printerSide(dm, printer);
  const TSimulationPrintSettings printSettings = ReadSimulationPrintSettings(dm);
  const TPassPrintOptions passes = SimulationPassOptions(dm, printSettings);
  const int reduction = SimulationPrintReduction(printSettings);
  // The callbacks refer to locals of this function, so the sink must not be kept beyond the call
  // to PrintSimulationDirect below.
  TSimulationPrintSink sink;
  sink.PrintStrip = [&](const TPrintedStrip& s) {
    // The strip's own mode picks the printing: several pages for 1, the plain file for 13, and one
    // centred page for the rest.
    if (s.Mode == 1) printerSide.PrintSimulationMultiPage(s.FileName, s.WidthInches, s.HeightInches);
    else if (s.Mode == 13) printerSide.PrintSimulationFile(s.FileName);
    else PrintStripOnOnePage(dm, printer, s);
  };
  // A refused sheet is reported as false and leaves the resolution unset. The resolution is read
  // once the sheet is open, and its fraction is dropped.
  sink.BeginSheet = [&](TDibRect& rect, int& dpi, double w, double h) {
    if (!printerSide.PrintSimulationSheet(rect, true, w, h)) return false;
    dpi = int(PrintPageMetrics(printer).DpiX);
    return true;
  };
  sink.DrawBand = [&](const TDibImage& band, TDibRect at) {
    // Without a painter there is no open sheet and the band is passed over. Saving and restoring
    // keeps whatever the canvas does to the painter from reaching the next band.
    if (QPainter* p = printerSide.SheetPainter()) {
      p->save();
      TQtPrintCanvas canvas(*p, reduction);
      DrawBitmapInResampledTiles(canvas, band, at, 1024, passes);
      p->restore();
    }
  };
  sink.EndSheet = [&] { printerSide.EndSheet(); };
  const bool done = PrintSimulationDirect(dm, mode, st.PrintScalePercent, areaWidth, areaHeight, sink);
  // Done whether or not the print succeeded, and not before it, because the run has to see the
  // colourway chosen in the dialog.
  if (area) area->Selection.RestoreColourway();
  return done;
}

// Loads the overprint picture as Lab with its white made transparent. A TIFF already in Lab is
// taken over as it is; anything else is read as RGB and converted with the printer profile. On
// failure a message is shown and the pictures passed in keep their former contents.
bool LoadOverPrintPicture(const std::string& fileName, TFinishingPictures& pictures, const TCMProfile* printerProfile) {
  // Built in an image of its own and handed over at the end, so an error halfway cannot leave a
  // partly loaded picture behind.
  auto made = std::make_shared<TDibImage>();
  TDibImage& picture = *made;
  double dpiX = 0, dpiY = 0;
  std::string ext = ExtractFileExt(fileName);
  // The character is taken as unsigned because tolower is undefined for negative values, which
  // accented letters can be in a plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The extension is tested first, so files of other kinds are not opened to look for Lab data.
  const bool lab = (ext == ".tif" || ext == ".tiff") && picture::IsCieLabTiff(fileName);
  try {
    if (lab) {
      const picture::TTiffLabSamples s = picture::ReadTiffLabSamples(fileName);
      if (!CreateDib32(picture, s.Width, s.Height)) throw EFileError("Not enough memory for " + fileName);
      // As the picture readers hand a Lab TIFF over: b, a, L in the blue, green and red bytes.
      for (int y = 0; y < s.Height; ++y) {
        std::uint8_t* out = picture.GetScanLine(y);
        // The product is formed in size_t: 30000 rows of 30000 pixels at 3 bytes make 2.7 billion,
        // more than a 32-bit int can hold.
        const std::uint8_t* in = s.Lab.data() + std::size_t(y) * std::size_t(s.Width) * 3;
        for (int x = 0; x < s.Width; ++x) {
          out[x * 4] = in[x * 3 + 2];
          out[x * 4 + 1] = in[x * 3 + 1];
          out[x * 4 + 2] = in[x * 3];
          out[x * 4 + 3] = 0;
        }
      }
      // Order matters: the test for white comes after the shift, so it works on the shifted
      // channels.
      ShiftLabChannelsToUnsigned32(picture);
      MakeLabWhiteTransparent32(picture);
      dpiX = s.DpiX;
      dpiY = s.DpiY;
    } else {
      QImage image(QString::fromStdString(fileName));
      if (image.isNull()) throw EFileError("Unable to read the picture " + fileName);
      // This format has exactly one 32-bit word per pixel, which the word-by-word copy below
      // relies on.
      image = image.convertToFormat(QImage::Format_RGB32);
      if (!CreateDib32(picture, image.width(), image.height())) throw EFileError("Not enough memory for " + fileName);
      for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(picture.GetScanLine(y));
        // Format_RGB32 fills the top byte with 255. It is cleared here, so white 0xFFFFFFFF
        // becomes 0x00FFFFFF and the alpha starts at 0, as on the Lab path.
        for (int x = 0; x < image.width(); ++x) out[x] = in[x] & 0x00FFFFFFu;
      }
      // White is looked for while the pixels are still RGB; after the conversion it would no
      // longer be the same bytes.
      MakeWhiteTransparent32(picture);
      if (!TCMProfile::ConvertBitmapRGBToLab(picture, printerProfile))
        throw EFileError("The picture " + fileName + " could not be converted to Lab");
      // Dots per metre times 0.0254 metres per inch: 11811 gives just under 300 dpi.
      dpiX = image.dotsPerMeterX() * 0.0254;
      dpiY = image.dotsPerMeterY() * 0.0254;
    }
  } catch (const std::exception& e) {
    // Errors thrown on either path arrive here, before anything in the pictures passed in has been
    // changed.
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
  const auto w = PictureSideMm(picture.GetWidth(), dpiX), h = PictureSideMm(picture.GetHeight(), dpiY);
  pictures.OverPrintImage = std::move(made);
  // Both sides must be known. If one is missing, the new picture is used with the size set before,
  // so width and height always change together.
  if (w && h) {
    pictures.OverPrintWidthMm = *w;
    pictures.OverPrintHeightMm = *h;
  }
  return true;
}

// Loads the pressure picture as 8-bit grey, with no Lab conversion. As with the overprint, the
// former picture stays in place until reading and allocation have succeeded.
bool LoadPressurePicture(const std::string& fileName, TFinishingPictures& pictures) {
  QImage image(QString::fromStdString(fileName));
  if (image.isNull()) {
    UI().ShowMessage("Unable to read the picture " + fileName, TMsgKind::Error);
    return false;
  }
  image = image.convertToFormat(QImage::Format_Grayscale8);
  auto made = std::make_shared<TDibImage>();
  TDibImage& grey = *made;
  // Asks for 8 bits per pixel, which makes a row's pixel data as many bytes as the picture is
  // wide. The copy below moves just those bytes, since the padding of QImage rows and DIB rows may
  // differ.
  if (!grey.CreateDib(image.width(), image.height(), 8)) {
    UI().ShowMessage("Not enough memory for " + fileName, TMsgKind::Error);
    return false;
  }
  // Rows bottom-up: the first picture row is the DIB's last.
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(grey.GetScanLine(image.height() - 1 - y), image.constScanLine(y), std::size_t(image.width()));
  const auto w = PictureSideMm(image.width(), image.dotsPerMeterX() * 0.0254);
  const auto h = PictureSideMm(image.height(), image.dotsPerMeterY() * 0.0254);
  // The mean belongs to this very picture, so the two are replaced together.
  pictures.PressureMeanLevel = DibMeanLevel(grey);
  pictures.PressureImage = std::move(made);
  if (w && h) {
    pictures.PressureWidthMm = *w;
    pictures.PressureHeightMm = *h;
  }
  return true;
}

// Simulates the face first and the back only if that worked, both from the same start end and
// pick. When the back fails the result is false although the face may already be new, so a caller
// should use the pair on true only.
bool MakeView3DTextures(TDM& dm, std::shared_ptr<TDibImage>& face, std::shared_ptr<TDibImage>& back,
                        std::int32_t startEnd, std::int32_t startPick) {
  if (!SimulateView3DPicture(dm, false, face, startEnd, startPick)) return false;
  return SimulateView3DPicture(dm, true, back, startEnd, startPick);
}

void AttachPrintPictureCommands(TMainWindow& form, TDM& dm) {
  // Finishing has to come first: it shows the options on the ribbon, and the picture commands take
  // their starting state from the marks this sets.
  AttachFinishingCommands(form, dm);
  AttachPictureCommands(form, dm);
  AttachPrintCommands(form, dm);
}
