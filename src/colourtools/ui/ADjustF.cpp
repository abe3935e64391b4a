// The colour adjustment dialog: two colours in, one offset out.
#include "colourtools/ui/ADjustF.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "colour/CMProfile.h"
#include "colourtools/PickerColour.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "platform/WorkWhileWaiting.h"

namespace {

// Decimals are set before the range and the value because QDoubleSpinBox rounds both to them. A
// start value outside lo..hi is held to the nearer limit.
QDoubleSpinBox* AdjustSpin(QWidget* parent, const char* name, double lo, double hi, double value) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  s->setDecimals(2);
  s->setRange(lo, hi);
  s->setSingleStep(0.1);
  s->setValue(value);
  return s;
}

// Looked up when the dialog is made, so its texts are those of the language then.
std::string AdjustText(const char* key, const char* french) { return FormText("ADjustForm", key, french); }
QString AdjustCaption(const char* key, const char* french) { return QString::fromStdString(AdjustText(key, french)); }

}  // namespace

// Builds all controls in code; each has the dialog or one of its boxes as parent, so Qt deletes
// them. The two colours start from the values remembered at the last closing, while the
// coefficients start from their default each time.
TADjustForm::TADjustForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ADjustForm");
  setWindowTitle(AdjustCaption("Caption", "Ajustement coloristique"));
  auto* layout = new QVBoxLayout(this);
  const TAdjustValues& kept = AdjustRememberedValues;

  // Builds one colour's group and hands its controls back through the reference parameters, so one
  // body fills both the origin and the found members. The prefix goes into the object names:
  // "Found" gives "LFound", "PanelFound" and "MesureFoundBtn".
  auto side = [&](const QString& caption, const char* prefix, float L, float a, float b, QDoubleSpinBox*& sl,
                  QDoubleSpinBox*& sa, QDoubleSpinBox*& sb, QPushButton*& measure, QWidget*& panel) {
    auto* box = new QGroupBox(caption, this);
    auto* g = new QGridLayout(box);
    const std::string p = prefix;
    sl = AdjustSpin(box, ("L" + p).c_str(), 0, 100, L);
    // a* and b* go down to -128, below the spin edits' own minimum.
    sa = AdjustSpin(box, ("A" + p).c_str(), -128, 128, a);
    sb = AdjustSpin(box, ("B" + p).c_str(), -128, 128, b);
    g->addWidget(new QLabel("L* :", box), 0, 0);
    g->addWidget(sl, 0, 1);
    g->addWidget(new QLabel("a* :", box), 1, 0);
    g->addWidget(sa, 1, 1);
    g->addWidget(new QLabel("b* :", box), 2, 0);
    g->addWidget(sb, 2, 1);
    auto* f = new QFrame(box);
    f->setObjectName(("Panel" + p).c_str());
    f->setFrameShape(QFrame::Box);
    f->setFixedSize(60, 60);
    // Without the fill the frame would not paint the palette colour that MeasureSide gives it.
    f->setAutoFillBackground(true);
    panel = f;
    g->addWidget(f, 0, 2, 3, 1);
    measure = new QPushButton(AdjustCaption("MesureBtn", "Mesurer"), box);
    measure->setObjectName(("Mesure" + p + "Btn").c_str());
    // In a QDialog a focused auto-default button takes over the Enter key; switching that off
    // leaves Enter to OK.
    measure->setAutoDefault(false);
    g->addWidget(measure, 3, 0, 1, 3);
    return box;
  };
  auto* colours = new QHBoxLayout;
  colours->addWidget(side(AdjustCaption("OriginGroup", "Couleur recherchée"), "Origin", kept.LOrigin, kept.AOrigin, kept.BOrigin, LOrigin, AOrigin,
                          BOrigin, MesureOriginBtn, PanelOrigin));
  colours->addWidget(side(AdjustCaption("FoundGroup", "Couleur imprimée"), "Found", kept.LFound, kept.AFound, kept.BFound, LFound, AFound, BFound,
                          MesureFoundBtn, PanelFound));
  layout->addLayout(colours);

  auto* coeffs = new QGroupBox(AdjustCaption("CoeffGroup", "Coefficients"), this);
  auto* cl = new QHBoxLayout(coeffs);
  CoeffL = AdjustSpin(coeffs, "CoeffL", AdjustCoefficientMinimum, AdjustCoefficientMaximum, AdjustCoefficientDefault);
  Coeffa = AdjustSpin(coeffs, "Coeffa", AdjustCoefficientMinimum, AdjustCoefficientMaximum, AdjustCoefficientDefault);
  Coeffb = AdjustSpin(coeffs, "Coeffb", AdjustCoefficientMinimum, AdjustCoefficientMaximum, AdjustCoefficientDefault);
  cl->addWidget(new QLabel("L* :", coeffs));
  cl->addWidget(CoeffL);
  cl->addWidget(new QLabel("a* :", coeffs));
  cl->addWidget(Coeffa);
  cl->addWidget(new QLabel("b* :", coeffs));
  cl->addWidget(Coeffb);
  PropCB = new QCheckBox(AdjustCaption("PropCB", "Proportionnel"), coeffs);
  PropCB->setObjectName("PropCB");
  PropCB->setChecked(true);
  cl->addWidget(PropCB);
  layout->addWidget(coeffs);

  auto* rg = new QGroupBox(AdjustCaption("SpectroRG", "Spectrophotometres"), this);
  rg->setObjectName("SpectroRG");
  auto* rl = new QHBoxLayout(rg);
  EyeOneRB = new QRadioButton("Eye One", rg);
  SpectroCamRB = new QRadioButton("Spectrocam", rg);
  EyeOneRB->setChecked(true);
  // The ids are not read anywhere here: GetInstrument looks at the radio button itself. The group
  // supplies one signal for both buttons, and idClicked comes from clicks only, not from
  // setChecked.
  auto* group = new QButtonGroup(this);
  group->addButton(EyeOneRB, 0);
  group->addButton(SpectroCamRB, 1);
  rl->addWidget(EyeOneRB);
  rl->addWidget(SpectroCamRB);
  layout->addWidget(rg);

  auto* bottom = new QHBoxLayout;
  CalibBtn = new QPushButton(AdjustCaption("CalibBtn", "Calibration"), this);
  CalibBtn->setObjectName("CalibBtn");
  CalibBtn->setToolTip(AdjustCaption("CalibBtnHint", "Calibrer le spectrocolorimetre"));
  DeltaEBtn = new QPushButton("DeltaE", this);
  DeltaEBtn->setObjectName("DeltaEBtn");
  DeltaEBtn->setToolTip(AdjustCaption("DeltaEBtnHint", "Calcul du DeltaE 200"));
  DeltaELabel = new QLabel(this);
  DeltaELabel->setObjectName("DeltaELabel");
  DeltaELabel->setMinimumWidth(260);
  okbtn = new QPushButton("OK", this);
  okbtn->setObjectName("okbtn");
  okbtn->setDefault(true);
  CancelButton = new QPushButton(QString::fromStdString(FormText("MessageForm", "Cancel", "Annuler")), this);
  CancelButton->setObjectName("CancelButton");
  for (auto* b : {CalibBtn, DeltaEBtn}) {
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  bottom->addStretch();
  bottom->addWidget(okbtn);
  bottom->addWidget(CancelButton);
  layout->addWidget(DeltaELabel);
  layout->addLayout(bottom);

  connect(MesureOriginBtn, &QPushButton::clicked, this, [this] { MeasureSide(false); });
  connect(MesureFoundBtn, &QPushButton::clicked, this, [this] { MeasureSide(true); });
  connect(CalibBtn, &QPushButton::clicked, this, [this] { CalibrateInstrument(); });
  connect(DeltaEBtn, &QPushButton::clicked, this, [this] { ShowDeltaE(); });
  connect(okbtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(group, &QButtonGroup::idClicked, this, [this] { InstrumentChanged(); });
  // Connected after the boxes got their start values, so that building the dialog runs no handler.
  // Each connection remembers its own box as the source of the change.
  for (auto* c : {CoeffL, Coeffa, Coeffb})
    connect(c, &QDoubleSpinBox::valueChanged, this, [this, c] { CoefficientChanged(c); });
}

TADjustForm::~TADjustForm() = default;

// The order must follow the fields of TAdjustValues: L, a, b of the wanted colour, then L, a, b of
// the printed one.
TAdjustValues TADjustForm::Values() const {
  return {float(LOrigin->value()), float(AOrigin->value()), float(BOrigin->value()),
          float(LFound->value()),  float(AFound->value()),  float(BFound->value())};
}

// With the box ticked the three coefficients are kept equal: the new value itself is copied, not
// its ratio to the old one. Ticking the box does not align them; the next change does.
void TADjustForm::CoefficientChanged(QDoubleSpinBox* source) {
  if (!PropCB->isChecked()) return;
  for (auto* c : {CoeffL, Coeffa, Coeffb})
    if (c != source) {
      // Without the blocker each setValue would come back here with another box as the source.
      const QSignalBlocker block(c);
      c->setValue(source->value());
    }
}

// The loop is stopped while the old instrument still exists. Clearing ready_ makes the next
// GetInstrument create the one now chosen.
void TADjustForm::InstrumentChanged() {
  if (instrument_) instrument_->StopLoop();
  instrument_.reset();
  ready_ = false;
}

// Creates the instrument at first use and connects it until that succeeds once. After a failed
// connection the object is kept, so ShowNotReady can read its last error and the next try only
// connects again. Create may give null, which counts as not ready.
bool TADjustForm::GetInstrument() {
  if (ready_) return true;
  if (!instrument_)
    instrument_ = TSpectroRegistry::Instance().Create(SpectroCamRB->isChecked() ? TSpectroKind::SpectroCam
                                                                                 : TSpectroKind::EyeOne);
  ready_ = instrument_ && RunWhileProcessingEvents<bool>([this] { return instrument_->Connect(); });
  return ready_;
}

// A missing driver is reported first, since no instrument error can explain it; otherwise the
// instrument's own last message is added when it has one.
void TADjustForm::ShowNotReady() {
  std::string text = AdjustText("IDS_0", "Initialisation du Spectrocolorimetre impossible");
  if (!TSpectroRegistry::Instance().HasDriver(SpectroCamRB->isChecked() ? TSpectroKind::SpectroCam
                                                                         : TSpectroKind::EyeOne))
    text += std::string("\n") + NoSpectroDriverText;
  else if (instrument_ && !instrument_->LastError().empty())
    text += "\n" + instrument_->LastError();
  UI().ShowMessage(text, TMsgKind::Error);
}

void TADjustForm::MeasureSide(bool found) {
  if (!GetInstrument()) return ShowNotReady();
  float L = 0, a = 0, b = 0;
  // The reading goes to local variables, so a failed measurement leaves the boxes and the panel as
  // they were.
  if (!RunWhileProcessingEvents<bool>([&] { return instrument_->MeasureLab(L, a, b); })) {
    UI().ShowMessage(AdjustText("IDS_1", "erreur"), TMsgKind::Error);
    return;
  }
  (found ? LFound : LOrigin)->setValue(L);
  (found ? AFound : AOrigin)->setValue(a);
  (found ? BFound : BOrigin)->setValue(b);
  // The panel is coloured from the reading itself, not from the boxes, which round to two
  // decimals.
  const TRGBBytes rgb = ScreenColourOf(DisplayProfile.get(), L, a, b);
  QWidget* panel = found ? PanelFound : PanelOrigin;
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QColor(rgb.R, rgb.G, rgb.B));
  panel->setPalette(pal);
}

void TADjustForm::CalibrateInstrument() {
  if (!GetInstrument()) return ShowNotReady();
  // The picker's step: the instrument calibrates on its white tile.
  UI().ShowMessage(TTranslationStore::Instance().Text("CPicker", "IDS_66"));
  if (!RunWhileProcessingEvents<bool>([this] { return instrument_->Calibrate(); })) 
    UI().ShowMessage(AdjustText("IDS_2", "Impossible de calibrer le spectrocolorimetre"), TMsgKind::Error);
}

void TADjustForm::ShowDeltaE() { DeltaELabel->setText(QString::fromStdString(AdjustDeltaEText(Values()))); }

// OK, Cancel, Escape and the window's close button all end here. Only OK writes the correction,
// but the six colour values are remembered either way, so a cancelled dialog opens again with
// them. The instrument is released here and not left to the destructor, so it is free as soon as
// the dialog closes.
void TADjustForm::done(int result) {
  if (result == QDialog::Accepted)
    AdjustLabCorrection =
        ComputeAdjustCorrection(Values(), float(CoeffL->value()), float(Coeffa->value()), float(Coeffb->value()));
  instrument_.reset();
  ready_ = false;
  AdjustRememberedValues = Values();
  QDialog::done(result);
}

// After Cancel AdjustLabCorrection keeps its earlier value, so the caller must look at the result
// before using it.
bool AdjustColourFromProof(QWidget* parent) {
  TADjustForm form(parent);
  return form.exec() == QDialog::Accepted;
}
