/*
 * Builds a dialog whose widgets are the only store of its settings: Gradient() reads them afresh
 * at each OK, and OkBtnClick() hands the result to ApplyDitheredGradient with the document and the
 * ramp bitmap. The bitmap belongs to the form and serves each application in turn. The child
 * widgets belong to their Qt parents, while the document is only referenced and must outlive the
 * form.
 */
#include "dobby/GradientF.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "frame/ActionGuard.h"
#include "frame/ui/TranslatedControl.h"

namespace {


// The entry's index, not its text, is the colour that Gradient() returns, so the entries must stay
// in the order of ColourLetters. A colour without a letter shows the default for its place: index
// 2 gives "C".
QComboBox* Letters(const TDM& dm, QWidget* parent, const char* name, int selected) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  const auto& letters = dm.Doc().ColourLetters;
  for (int i = 0; i < 16; ++i) {
    const std::string& l = letters[std::size_t(i)];
    c->addItem(QString::fromStdString(l.empty() ? std::string(1, char('A' + i)) : l));
  }
  c->setCurrentIndex(selected);
  return c;
}

// The range keeps what Gradient() reads between 1 and MaxSequenceEntries, whatever is typed.
QSpinBox* Thread(QWidget* parent, const char* name) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(1, MaxSequenceEntries);
  s->setValue(1);
  return s;
}

}  // namespace

TGradientForm::TGradientForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), ramp_(std::make_unique<TZDataBitMap>()) {
  setObjectName("GradientForm");
  FollowLanguage(this, "GradientForm", "Caption", "Séquence degradée", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* type = Following(new QGroupBox(this), "GradientForm", "SeqTypeRG", "Sequence", "title");
  type->setObjectName("SeqTypeRG");
  auto* typeLayout = new QHBoxLayout(type);
  seqType_[0] = Following(new QRadioButton(type), "GradientForm", "SeqTypeRG.0", "Chaine");
  seqType_[1] = Following(new QRadioButton(type), "GradientForm", "SeqTypeRG.1", "Trame");
  for (auto* r : seqType_) typeLayout->addWidget(r);
  // Radio buttons under one parent exclude each other, so with one checked from the start
  // Gradient() need only ask the second.
  seqType_[1]->setChecked(true);
  layout->addWidget(type);
  auto* threads = Following(new QGroupBox(this), "GradientForm", "ThreadsGroup", "Choix et positions des fils", "title");
  auto* grid = new QGridLayout(threads);
  fromCB_ = Letters(dm_, threads, "FromCB", 0);
  toCB_ = Letters(dm_, threads, "ToCB", 1);
  fromSE_ = Thread(threads, "FromSE");
  toSE_ = Thread(threads, "ToSE");
  grid->addWidget(Following(new QLabel(threads), "GradientForm", "FromLabel", "De :"), 0, 0);
  grid->addWidget(fromCB_, 0, 1);
  grid->addWidget(fromSE_, 0, 2);
  grid->addWidget(Following(new QLabel(threads), "GradientForm", "ToLabel", "Vers :"), 1, 0);
  grid->addWidget(toCB_, 1, 1);
  grid->addWidget(toSE_, 1, 2);
  layout->addWidget(threads);
  auto* buttons = new QHBoxLayout;
  auto* ok = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  ok->setObjectName("OkBtn");
  auto* cancel = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  cancel->setObjectName("CancelBtn");
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { OkBtnClick(); }); });
  // Closes the form without taking back what an earlier OK applied.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete TZDataBitMap to delete it, and the header
// only declares that class.
TGradientForm::~TGradientForm() = default;

TDitheredGradient TGradientForm::Gradient() const {
  TDitheredGradient g;
  g.Weft = seqType_[1]->isChecked();
  g.FromColour = fromCB_->currentIndex();
  g.ToColour = toCB_->currentIndex();
  g.From = fromSE_->value();
  g.To = toSE_->value();
  return g;
}

void TGradientForm::OkBtnClick() { ApplyDitheredGradient(dm_, Gradient(), *ramp_); }
