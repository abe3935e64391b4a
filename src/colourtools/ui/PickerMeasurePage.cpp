// The measurement page: which instrument answers, how a reading enters the
// series, and the automatic measurement's timer. The series arithmetic and
// the conversion file live in the core.
#include "colourtools/ui/PickerMeasurePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "colour/CMProfile.h"
#include "colour/Colorimetry.h"
#include "colourtools/PickerColour.h"
#include "colourtools/ui/CPickerF.h"
#include "document/MainWindowHooks.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "platform/WorkWhileWaiting.h"
#include "settings/SettingsFile.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// Often enough to feel immediate, rarely enough to leave the instrument alone.
constexpr int MeasurePollMilliseconds = 100;

// Child widgets normally let the parent's background through, so the palette colour only shows
// once auto fill is on. The palette is copied first, which keeps its other roles unchanged.
void MeasureSetPanelColour(QWidget* panel, const TRGBBytes& c) {
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QColor(c.R, c.G, c.B));
  panel->setPalette(pal);
  panel->setAutoFillBackground(true);
}

// Draws the out-of-gamut mark: a red disc of radius 10 centred in 24 x 24 pixels, with a white
// stroke and a dot below it forming an exclamation mark. A new pixmap has undefined contents,
// hence the transparent fill before painting.
QPixmap MeasureGamutPicture() {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 0, 0));
  p.drawEllipse(QPointF(12, 12), 10, 10);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(QPointF(12, 6), QPointF(12, 13));
  p.drawPoint(QPointF(12, 17.5));
  return pm;
}

}  // namespace

// A small modal form in which the user types the L*, a* and b* read on an instrument the program
// doesn't drive. The values reach the caller through the public L, A and B, which done() fills.
TDataColorForm::TDataColorForm(QWidget* parent) : QDialog(parent) {
  setObjectName("DataColorForm");
  FollowLanguage(this, "CPicker", "DataColorCaption", "Prise de mesure au DataColor SF600", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("DataColor SF600 :", this);
  auto* form = new QFormLayout(group);
  // The spin box holds its value inside the given range and at two decimals, so the caller gets L*
  // within 0..100 and a*, b* within -127..128 without checking again.
  auto number = [&](const char* name, double lo, double hi) {
    auto* s = new QDoubleSpinBox(group);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setSingleStep(0.1);
    s->setDecimals(2);
    s->setValue(0);
    return s;
  };
  l_ = number("EditL", 0, 100);
  a_ = number("EditA", -127, 128);
  b_ = number("EditB", -127, 128);
  form->addRow("L*  :", l_);
  form->addRow("a*  :", a_);
  form->addRow("b*  :", b_);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(this);
  FollowLanguage(ok_, "MessageForm", "OK", "OK");
  ok_->setObjectName("OkButton");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(this);
  FollowLanguage(cancel, "MessageForm", "Cancel", "Annuler");
  cancel->setObjectName("CancelButton");
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both accept() and reject() end here, so this is the one place where the fields are copied out.
// After a cancel L, A and B keep their earlier values, which is why Measure tests the result of
// exec() before reading them.
void TDataColorForm::done(int result) {
  if (result == QDialog::Accepted) {
    L = l_->value();
    A = a_->value();
    B = b_->value();
  }
  QDialog::done(result);
}

TPickerMeasurePage::TPickerMeasurePage(TCPickerForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName("MeasurePage");
  auto q = [this](const char* key, const char* fallback) { return QString::fromStdString(Text(key, fallback)); };
  auto* layout = new QVBoxLayout(this);

  auto* box = new QGroupBox(q("Spectros", "Spectrophotomètres"), this);
  box->setObjectName("SpectroGroup");
  auto* boxLayout = new QHBoxLayout(box);
  group_ = new QButtonGroup(this);
  const char* captions[] = {"Eye One", "Spectrocam", "DataColor SF600"};
  // The button id is the index, and Instrument() casts that id straight back to TPickerInstrument.
  // The captions must therefore stay in the order of that enumeration; a new instrument needs its
  // place in both.
  for (int i = 0; i < 3; ++i) {
    instruments_[i] = new QRadioButton(captions[i], box);
    group_->addButton(instruments_[i], i);
    boxLayout->addWidget(instruments_[i]);
  }
  instruments_[0]->setChecked(true);
  layout->addWidget(box);

  auto* grid = new QGridLayout;
  reading_ = new QLabel(this);
  reading_->setObjectName("ReadingLabel");
  reading_->setMinimumWidth(260);
  grid->addWidget(reading_, 0, 0, 1, 3);
  panel_ = new QFrame(this);
  panel_->setObjectName("MeasuredPanel");
  static_cast<QFrame*>(panel_)->setFrameShape(QFrame::Box);
  panel_->setFixedSize(90, 60);
  panel_->setAutoFillBackground(true);
  grid->addWidget(panel_, 1, 0, 2, 1);
  gamut_ = new QLabel(this);
  gamut_->setObjectName("GamutPicture");
  gamut_->setPixmap(MeasureGamutPicture());
  gamut_->setToolTip(q("OutOfGamut", "Hors gamut"));
  gamut_->setVisible(false);
  grid->addWidget(gamut_, 1, 1);
  counter_ = new QLabel(this);
  counter_->setObjectName("CounterLabel");
  counter_->setMinimumWidth(100);
  grid->addWidget(counter_, 2, 1, 1, 2);
  layout->addLayout(grid);

  multiple_ = new QCheckBox(q("Multiple", "Mesure multiple"), this);
  multiple_->setObjectName("MultipleCheck");
  yarn_ = new QCheckBox(q("Yarn", "Mesure sur fil"), this);
  yarn_->setObjectName("YarnCheck");
  auto* checks = new QHBoxLayout;
  checks->addWidget(multiple_);
  checks->addWidget(yarn_);
  checks->addStretch();
  layout->addLayout(checks);

  auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Inside a dialog push buttons are auto-default, so Enter in some field could otherwise set
    // off a measurement or a reset.
    b->setAutoDefault(false);
    return b;
  };
  measure_ = button(q("Measure", "Mesurer"), "MeasureButton");
  calibrate_ = button(q("Calibration", "Calibration"), "CalibrateButton");
  validate_ = button(q("Validate", "Valider"), "ValidateButton");
  reset_ = button(q("Reset", "Réinitialiser"), "ResetButton");
  auto_ = button(q("Automatic", "Mesure automatique"), "AutoButton");
  auto_->setCheckable(true);
  auto* buttons = new QGridLayout;
  buttons->addWidget(measure_, 0, 0);
  buttons->addWidget(calibrate_, 0, 1);
  buttons->addWidget(auto_, 0, 2);
  buttons->addWidget(validate_, 1, 0);
  buttons->addWidget(reset_, 1, 1);
  layout->addLayout(buttons);
  layout->addStretch();

  timer_ = new QTimer(this);
  timer_->setInterval(MeasurePollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { PollAutomatic(); });
  // idClicked comes from user clicks only, so the setChecked call in SetInstrument doesn't bring
  // control back here.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetInstrument(TPickerInstrument(id)); });
  connect(measure_, &QPushButton::clicked, this, [this] { Measure(); });
  connect(calibrate_, &QPushButton::clicked, this, [this] { Calibrate(); });
  connect(validate_, &QPushButton::clicked, this, [this] { Validate(); });
  connect(reset_, &QPushButton::clicked, this, [this] { ResetSeries(); });
  // The button has already toggled itself when this runs. SetAutomatic has to set the checked
  // state again if the loop doesn't start.
  connect(auto_, &QPushButton::clicked, this, [this](bool on) { SetAutomatic(on); });
  // Comes last because it reads the radio group and touches the calibrate and automatic buttons,
  // which must all exist.
  UpdateEnabling();
}

// The loop callbacks capture this page, so the loop has to end before the page goes. The child
// widgets are still alive here, as QWidget's own destructor deletes them later.
TPickerMeasurePage::~TPickerMeasurePage() { StopAutomatic(); }

std::string TPickerMeasurePage::Text(const char* key, const char* fallback) const { return form_.Text(key, fallback); }

// hasConversion_ is what Measure checks before it opens the entry form. A failed load clears it,
// even if an earlier file had loaded, and tells the user why.
void TPickerMeasurePage::LoadConversion(const std::string& fileName, const std::string& passPhrase) {
  const TConversionResult r = LoadConversionFile(fileName, passPhrase, points_);
  hasConversion_ = r == TConversionResult::Ok;
  if (!hasConversion_) UI().ShowMessage(ConversionResultText(r), TMsgKind::Error);
}

// The settings come first; a settings file that can't be read counts as one without an entry. Only
// an empty name leads to the search in the resources folder, so a configured file that doesn't
// exist ends the method without trying the defaults.
void TPickerMeasurePage::LoadConversionFromSettings() {
  std::string file, phrase;
  try {
    const TSettingsFile settings = TSettingsFile::ForCurrentUser();
    file = settings.Text("Colour Measurement", "Conversion File");
    phrase = settings.Text("Colour Measurement", "Conversion Pass Phrase");
  } catch (const EWeaveError&) {
  }
  if (file.empty()) {
    const std::string folder = IncludeTrailingSlash(ResourcesFolder());
    // The first existing file wins: the resources folder itself, then its "colour" subfolder.
    for (const std::string& c : {folder + ConversionFileName, folder + "colour/" + ConversionFileName})
      if (FileExists(c)) {
        file = c;
        break;
      }
  }
  // No file: typed readings are refused when asked for, nothing is said now.
  if (file.empty() || !FileExists(file)) return;
  LoadConversion(file, phrase);
}

// checkedId() is -1 when no button is checked; max() turns that into 0, the first instrument.
TPickerInstrument TPickerMeasurePage::Instrument() const { return TPickerInstrument(std::max(0, group_->checkedId())); }

// The loop is stopped while its device still exists, then the device is released. ConnectSpectro
// reuses any device_ it finds, so keeping the old one would leave the page talking to the previous
// instrument. The new one is connected on first use, not here.
void TPickerMeasurePage::SetInstrument(TPickerInstrument instrument) {
  StopAutomatic();
  instruments_[int(instrument)]->setChecked(true);
  connected_ = false;
  FreeDevice();
  UpdateEnabling();
}

void TPickerMeasurePage::FreeDevice() {
  if (device_) device_->StopLoop();
  device_.reset();
}

// Creates the driver object only if there is none, so a retry after a failed connection uses the
// same object. A null result from Create counts as not connected. The cast relies on TSpectroKind
// numbering the driven instruments as TPickerInstrument does.
bool TPickerMeasurePage::ConnectSpectro() {
  const TPickerInstrument i = Instrument();
  if (i == TPickerInstrument::DataColor) return false;
  if (!device_) device_ = TSpectroRegistry::Instance().Create(TSpectroKind(int(i)));
  connected_ = device_ && DeviceStep([this] { return device_->Connect(); });
  UpdateEnabling();
  return connected_;
}

// Runs one blocking instrument call while events are processed. Those events can include another
// click on this page, so stepping_ turns away a second call: it returns false at once, without
// running its step. Callers see the same false as for a step that failed.
bool TPickerMeasurePage::DeviceStep(const std::function<bool()>& step) {
  // The instrument may take seconds: the window keeps answering meanwhile.
  if (stepping_) return false;
  stepping_ = true;
  UI().SetBusy(true);
  const bool ok = RunWhileProcessingEvents<bool>(step);
  UI().SetBusy(false);
  stepping_ = false;
  return ok;
}

// Adds the driver's last error on a line of its own; without a device or an error the text comes
// back unchanged.
std::string TPickerMeasurePage::WithReason(const std::string& text) const {
  if (!device_ || device_->LastError().empty()) return text;
  return text + "\n" + device_->LastError();
}

// A missing driver is reported ahead of the device's own error, since without a driver no
// connection could succeed.
void TPickerMeasurePage::ShowCannotInitialise() {
  std::string text = Text("IDS_32", "Cannot initialize Spectrocolorimeter");
  if (!TSpectroRegistry::Instance().HasDriver(TSpectroKind(int(Instrument()))))
    text += "\n" + Text("NoDriver", NoSpectroDriverText);
  else if (device_ && !device_->LastError().empty())
    text += "\n" + device_->LastError();
  UI().ShowMessage(text, TMsgKind::Error);
}

// Connects on demand, so the button can be used before any measurement. The prompt comes before
// the device step because the white tile has to be in place when the instrument takes its reading.
void TPickerMeasurePage::Calibrate() {
  if (Instrument() == TPickerInstrument::DataColor) return;
  if (!connected_) ConnectSpectro();
  if (!connected_) return ShowCannotInitialise();
  UI().ShowMessage(Text("IDS_66", "Place Spectro on the White Tile"));
  if (!DeviceStep([this] { return device_->Calibrate(); }))
    UI().ShowMessage(WithReason(Text("IDS_34", "Cannot Calibrate colorimeter")), TMsgKind::Error);
}

// Takes one reading by the route the instrument allows: typed and converted values, a spectrum
// turned into Lab, or Lab directly. Each route that succeeds ends in RecordReading; one that fails
// or is cancelled leaves the series untouched.
void TPickerMeasurePage::Measure() {
  const TPickerInstrument i = Instrument();
  if (i == TPickerInstrument::DataColor) {
    if (!hasConversion_) {
      UI().ShowMessage(Text("NoConversion", "Fichier de conversion DataColor <-> EyeOne non trouvé !"),
                       TMsgKind::Error);
      return;
    }
    TDataColorForm dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    auto r = ConvertDataColorReading(float(dialog.L), float(dialog.A), float(dialog.B), &points_);
    if (!r) return;
    // X, Y and Z of the triplet carry L*, a* and b* here, as they do for the series' readings and
    // averages below. The first flag is false, so the yarn correction is never applied to typed
    // values.
    RecordReading(r->X, r->Y, r->Z, nullptr, false, true);
    return;
  }
  if (!connected_ && !ConnectSpectro()) return ShowCannotInitialise();
  float L = 0, a = 0, b = 0;
  if (i == TPickerInstrument::EyeOne) {
    TSpectralCurveSingle curve;
    // The Lab conversion runs only after the step has succeeded, so an unfilled curve is not
    // converted. Capturing the local curve by reference works because DeviceStep returns once the
    // step has finished.
    if (!DeviceStep([&] { return device_->MeasureSpectrum(curve); }) || !SpectrumToLab(curve, L, a, b)) {
      UI().ShowMessage(WithReason(Text("IDS_39", "Error")), TMsgKind::Error);
      return;
    }
    RecordReading(L, a, b, &curve, true, true);
  } else {
    if (!DeviceStep([&] { return device_->MeasureLab(L, a, b); })) {
      UI().ShowMessage(WithReason(Text("IDS_39", "Error")), TMsgKind::Error);
      return;
    }
    RecordReading(L, a, b, nullptr, true, true);
  }
}

// The common end of manual and automatic readings. The series is updated first, since the counter,
// the label, the panel and the gamut mark are all derived from it. The yarn option counts only for
// readings marked correctable.
void TPickerMeasurePage::RecordReading(float L, float a, float b, const TSpectralCurveSingle* spectrum,
                                       bool correctable, bool showReading) {
  const bool multiple = multiple_->isChecked();
  series_.Record(L, a, b, spectrum, multiple, correctable && yarn_->isChecked());
  counter_->setText(QString::fromStdString(series_.CounterText(multiple, Text("IDS_80", " measures"))));
  if (showReading) {
    // Shows the latest reading rather than the average: with 3 readings in the series, index 2 is
    // taken.
    const TSingleTriplet r = series_.Reading(series_.Count() - 1);
    reading_->setText(QString::fromStdString(TMeasureSeries::ReadingText(r.X, r.Y, r.Z)));
  }
  if (spectrum) {
    auto average = std::make_unique<TSpectralCurveSingle>();
    // The picker receives the average spectrum of the series, not the single curve just measured.
    // If no average can be formed, its current spectrum stays.
    if (series_.AverageSpectrum(*average)) form_.SetCurrentSpectrum(std::move(average));
  }
  const TSingleTriplet avg = series_.Average();
  MeasureSetPanelColour(panel_, ScreenColourOf(DisplayProfile.get(), avg.X, avg.Y, avg.Z));
  // The mark needs a printer profile that can convert Lab to RGB; without one it stays hidden, as
  // nothing can be judged. The order of the tests also keeps a null profile from being used.
  gamut_->setVisible(PrinterProfile && PrinterProfile->HasLabToRGB() && !PrinterProfile->IsLabInGamut(avg.X, avg.Y, avg.Z));
}

// Callback of the spectrum loop. A curve that can't be converted to Lab is dropped without a
// message. Readings from the loop leave the reading label as it is but update the counter and the
// panel.
void TPickerMeasurePage::OnSpectrumMeasured(const TSpectralCurveSingle& curve) {
  float L = 0, a = 0, b = 0;
  if (!SpectrumToLab(curve, L, a, b)) return;
  RecordReading(L, a, b, &curve, true, false);
}

// Hands the averaged colour to the picker, with the average spectrum too for the Eye One. The
// series is reset last because both averages are computed from it; the next reading then starts a
// new series.
void TPickerMeasurePage::Validate() {
  const auto avg = series_.PreciseAverage();
  // Nothing measured: the colour stays as it is.
  if (!avg) return;
  if (Instrument() == TPickerInstrument::EyeOne) {
    auto average = std::make_unique<TSpectralCurveSingle>();
    if (series_.AverageSpectrum(*average)) form_.SetCurrentSpectrum(std::move(average));
  }
  form_.SetCurrentColour({(*avg)[0], (*avg)[1], (*avg)[2]});
  ResetSeries();
}

// Clears the series and its counter only; the reading label, the panel colour and the gamut mark
// keep showing the last result.
void TPickerMeasurePage::ResetSeries() {
  series_.Reset();
  counter_->clear();
}

bool TPickerMeasurePage::Automatic() const { return auto_->isChecked(); }

// Doesn't connect by itself: without a connected device nothing starts and the button springs
// back. Once a loop has started, the timer drives it through PollAutomatic, and the readings reach
// RecordReading through the callbacks.
void TPickerMeasurePage::SetAutomatic(bool on) {
  if (!on) return StopAutomatic();
  bool started = false;
  if (device_ && connected_) {
    // An instrument without spectra loops on its Lab readings instead.
    if (device_->HasSpectra())
      started = device_->RunSpectrumLoop([this](const TSpectralCurveSingle& c) { OnSpectrumMeasured(c); });
    else
      started = device_->RunMeasureLoop([this](float L, float a, float b) { RecordReading(L, a, b, nullptr, true, false); });
  }
  // setChecked emits toggled but not clicked, so this correction doesn't call SetAutomatic again.
  auto_->setChecked(started);
  if (started) {
    // The readings come from the instrument's own button.
    MainWindowHooks().SetStatusText(0, Text("PressButton", "Press the instrument's button to measure"));
    timer_->start();
  } else if (device_ && !device_->LastError().empty()) {
    UI().ShowMessage(WithReason(Text("IDS_39", "Error")), TMsgKind::Error);
  }
}

// One timer tick. A loop that has ended on the device's side also resets the button, through
// StopAutomatic.
void TPickerMeasurePage::PollAutomatic() {
  if (!device_) return StopAutomatic();
  switch (device_->PollLoop()) {
    case TSpectroPass::NotRunning:
      StopAutomatic();
      break;
    case TSpectroPass::Failed:
      // The message box runs events: no tick may come in while it shows.
      timer_->stop();
      UI().ShowMessage(WithReason(Text("IDS_39", "Error")), TMsgKind::Error);
      // Handlers run by the message box's events may have released the device or ended its loop,
      // so both are checked again before polling resumes.
      if (device_ && device_->Looping()) timer_->start();
      break;
    case TSpectroPass::Waiting:
    case TSpectroPass::Measured:
      break;
  }
}

// Also called when nothing is running, as by SetInstrument and the destructor, hence the tests for
// null. Unchecking the button emits no clicked signal, so SetAutomatic isn't entered again.
void TPickerMeasurePage::StopAutomatic() {
  if (timer_) timer_->stop();
  if (device_) device_->StopLoop();
  if (auto_) auto_->setChecked(false);
}

// Calibrate is open to both driven instruments because it connects on demand. Automatic mode needs
// an existing connection: after choosing the Eye One its button stays grey until Measure or
// Calibrate has connected, when ConnectSpectro calls this again.
void TPickerMeasurePage::UpdateEnabling() {
  const TPickerInstrument i = Instrument();
  calibrate_->setEnabled(i != TPickerInstrument::DataColor);
  auto_->setEnabled(device_ && connected_ && i != TPickerInstrument::DataColor);
}
