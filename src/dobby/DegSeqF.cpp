// Closing only hides the form: the pending sequence stays in the data
// module, but the design paints with it only while the form is shown.
#include "dobby/DegSeqF.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "dobby/DesignEdit.h"
#include "dobby/DesignF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

// A QPointer, so it reads null once the form is destroyed. ShowToolForm creates the form when it
// finds null here and otherwise shows the existing one again.
QPointer<TDegSeqForm> DegSeqForm;

std::string DegSeqText(const char* key, const char* french) { return FormText("DegSeqForm", key, french); }

namespace {

QString DegU8(const char* s) { return QString::fromUtf8(s); }

// The range is set before the value because QSpinBox clamps a value to its current range, which
// starts as 0 to 99.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

}  // namespace

// Builds the controls with their starting values and connects them. No proposal is generated here,
// so the memo and the repeat label stay empty until ComputeBtnClick runs.
TDegSeqForm::TDegSeqForm(TDM& dm, TMainWindow* mainForm, QWidget* parent)
    : QWidget(parent, Qt::Tool), dm_(dm), main_(mainForm) {
  setObjectName("DegSeqForm");
  FollowLanguage(this, "DegSeqForm", "Caption", "Dégradés", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  FollowLanguage(box, "DegSeqForm", "SettingsBox", "Réglages", "title");
  auto* grid = new QGridLayout(box);
  const auto label = [box](const char* key, const char* text) {
    auto* l = new QLabel(box);
    FollowLanguage(l, "DegSeqForm", key, text);
    return l;
  };
  number1_ = Spin(box, "Number1", 1, 200, 10);
  end1_ = Spin(box, "End1", 1, 200, 1);
  number2_ = Spin(box, "Number2", 1, 200, 1);
  decEdit1_ = Spin(box, "DecEdit1", 1, 200, 1);
  bandEdit_ = Spin(box, "BandEdit", 0, 200, 30);
  const char* colourNames[3] = {"ColorCB1", "ColorCB2", "ColorCB3"};
  // The letters are copied into the lists once, at construction. An entry's index is the colour
  // number that Settings passes on; an empty letter falls back to its place in the alphabet, so
  // index 2 shows as C.
  const auto& letters = dm_.Doc().ColourLetters;
  for (int c = 0; c < 3; ++c) {
    colours_[c] = new QComboBox(box);
    colours_[c]->setObjectName(colourNames[c]);
    for (int i = 0; i < 16; ++i) {
      const std::string& l = letters[std::size_t(i)];
      colours_[c]->addItem(QString::fromStdString(l.empty() ? std::string(1, char('A' + i)) : l));
    }
    // The three lists start on entries 0, 1 and 2, so the initial colours differ from one another.
    colours_[c]->setCurrentIndex(c);
  }
  symCB_ = new QCheckBox(box);
  FollowLanguage(symCB_, "DegSeqForm", "SymCB", "Symetrie");
  symCB_->setObjectName("SymCB");
  // Checked before the toggled signal is connected below, so no signal reaches the band field. The
  // two still agree, because a new spin box is enabled.
  symCB_->setChecked(true);
  grid->addWidget(label("StartLabel", "Debut"), 0, 0);
  grid->addWidget(number1_, 0, 1);
  grid->addWidget(label("EndLabel", "Fin"), 0, 2);
  grid->addWidget(end1_, 0, 3);
  grid->addWidget(label("ColourLabel", "Couleur"), 0, 4);
  grid->addWidget(colours_[0], 0, 5);
  grid->addWidget(number2_, 1, 1);
  grid->addWidget(colours_[1], 1, 5);
  grid->addWidget(label("StepLabel", "Incrémentation"), 2, 0);
  grid->addWidget(decEdit1_, 2, 1);
  grid->addWidget(symCB_, 2, 2, 1, 2);
  grid->addWidget(label("BandLabel", "Bande de separation"), 3, 0);
  grid->addWidget(bandEdit_, 3, 1);
  grid->addWidget(colours_[2], 3, 5);
  auto* methodBox = new QGroupBox(box);
  FollowLanguage(methodBox, "DegSeqForm", "MethodeRG", "Méthode", "title");
  methodBox->setObjectName("MethodeRG");
  auto* methodLayout = new QVBoxLayout(methodBox);
  auto* group = new QButtonGroup(this);
  const char* items[2] = {"9A1B8A1B7A1B", "9A1B8A2B7A3B"};
  for (int m = 0; m < 2; ++m) {
    methods_[m] = new QRadioButton(DegU8(items[m]), methodBox);
    group->addButton(methods_[m], m);
    methodLayout->addWidget(methods_[m]);
  }
  methods_[0]->setChecked(true);
  grid->addWidget(methodBox, 4, 0, 1, 4);
  computeBtn_ = new QToolButton(box);
  computeBtn_->setObjectName("ComputeBtn");
  FollowLanguage(computeBtn_, "DegSeqForm", "ComputeBtn", "Proposition suivante");
  FollowLanguage(computeBtn_, "DegSeqForm", "ComputeBtn", "Proposition suivante", "toolTip");
  grid->addWidget(computeBtn_, 4, 4, 1, 2);
  layout->addWidget(box);
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setReadOnly(true);
  memo1_->setMaximumHeight(60);
  layout->addWidget(memo1_);
  labelRepeat_ = new QLabel(this);
  labelRepeat_->setObjectName("LabelRepeat");
  layout->addWidget(labelRepeat_);
  auto* positions = new QHBoxLayout;
  pb_ = new QProgressBar(this);
  pb_->setObjectName("pb");
  pb_->setTextVisible(false);
  posLabel_ = new QLabel(this);
  posLabel_->setObjectName("poslabel");
  // Reserves the width of a long position text, so that the bar beside it does not change size as
  // the numbers grow.
  posLabel_->setMinimumWidth(posLabel_->fontMetrics().horizontalAdvance("Thread 50000 / 50000"));
  positions->addWidget(pb_, 1);
  positions->addWidget(posLabel_);
  layout->addLayout(positions);

  // Without symmetry the band field is greyed out but keeps its number, and Settings still passes
  // that number on.
  connect(symCB_, &QCheckBox::toggled, bandEdit_, &QSpinBox::setEnabled);
  connect(computeBtn_, &QToolButton::clicked, this, [this] { RunGuarded([this] { ComputeBtnClick(); }); });
}

// Clears the global pointer before the child controls are destroyed, and only if it refers to this
// very instance.
TDegSeqForm::~TDegSeqForm() {
  if (DegSeqForm == this) DegSeqForm = nullptr;
}

TGradientStripeSettings TDegSeqForm::Settings() const {
  TGradientStripeSettings s;
  s.Number1 = number1_->value();
  s.End1 = end1_->value();
  s.Number2 = number2_->value();
  s.Step = decEdit1_->value();
  s.Band = bandEdit_->value();
  s.Colour1 = colours_[0]->currentIndex();
  s.Colour2 = colours_[1]->currentIndex();
  s.Colour3 = colours_[2]->currentIndex();
  s.Symmetry = symCB_->isChecked();
  s.Method = methods_[1]->isChecked() ? 1 : 0;
  return s;
}

// Takes the settings through BuildGradientStripes to the memo, then lets ReadSequenceText turn the
// memo into the pending sequence. A refused proposal returns early, so the memo, the pending
// sequence and the label keep their previous contents.
void TDegSeqForm::ComputeBtnClick() {
  const TGradientStripes proposal = BuildGradientStripes(Settings());
  if (!proposal.Ok()) {
    // Only IDS_0 selects the first text; any other error key gets the second one as its French
    // fallback.
    const char* french = proposal.ErrorKey == "IDS_0" ? "Le premier nombre de fils doit être superieur au deuxieme !"
                                                      : "La bande de fin doit être inferieur à la bande de début !";
    // The form steps aside for its message.
    const bool shown = isVisible();
    // hide() does not go through closeEvent, so the menu action stays checked and the fabric is
    // not refilled. The earlier visibility is remembered so that a call on a hidden form does not
    // bring it up.
    hide();
    UI().ShowMessage(DegSeqText(proposal.ErrorKey.c_str(), french), TMsgKind::Warning);
    if (shown) show();
    return;
  }
  memo1_->setPlainText(QString::fromStdString(proposal.Text));
  ReadSequenceText();
}

// Works on a reference to the shared sequence, so the assignment below is what the design window
// sees. The reader's result is checked first: a sequence that is too long leaves the pending one,
// the layers and the label as they were.
void TDegSeqForm::ReadSequenceText() {
  auto& pending = DesignLayerSequence();
  auto entries = ReadGradientStripes(memo1_->toPlainText().toStdString(), pending);
  if (!entries) {
    UI().ShowMessage(DegSeqText("TooLong", "La séquence dépasse 50000 fils : elle n'est pas reprise."),
                     TMsgKind::Warning);
    return;
  }
  // The new entries must be in place before FillLayers runs and before their number goes into the
  // label.
  pending = std::move(*entries);
  if (DesignForm) DesignForm->FillLayers();
  labelRepeat_->setText(QString::fromStdString(DegSeqText("IDS_1", "Rapport de ") + std::to_string(pending.size()) +
                                               DegSeqText("IDS_2", " fils")));
}

// The index counts from zero and is shown from one: index 0 in a sequence of 40 gives 1 / 40 and a
// bar value of 1. The bar's value is clamped to its range, while the label shows the number as it
// comes.
void TDegSeqForm::ShowPosition(int index) {
  const int l = int(DesignLayerSequence().size());
  // With an empty sequence the maximum stays at 1, because a QProgressBar whose minimum and
  // maximum are both 0 turns into a busy indicator.
  pb_->setMaximum(std::max(l, 1));
  pb_->setValue(std::clamp(index + 1, 0, std::max(l, 1)));
  posLabel_->setText(QString::fromStdString(DegSeqText("IDS_4", "Fil ") + std::to_string(index + 1) + " / " +
                                            std::to_string(l)));
  // repaint() draws at once instead of waiting for the event loop, so the position keeps up with
  // the painting.
  pb_->repaint();
  posLabel_->repaint();
}

// Unchecks the menu action, then has the data module repeat both the warp and the weft sequence
// before the fabric is drawn, since the drawing should show the refilled arrays. The main window
// is held by a QPointer and may already be gone, in which case the form just closes.
void TDegSeqForm::closeEvent(QCloseEvent* e) {
  if (main_) {
    if (QAction* a = main_->Actions().Find("ActGradientSeq")) a->setChecked(false);
    // Painting with the sequence did not refill the arrays.
    if (DesignForm && !main_->DocumentArea()->subWindowList().isEmpty()) {
      dm_.RepeatWarpSequence();
      dm_.RepeatWeftSequence();
      DesignForm->DrawTissu();
    }
  }
  e->accept();
}
