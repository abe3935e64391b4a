// The widgets of the regulator sequence; the flags are written by
// assistants/RegSeq.
#include "assistants/ui/RegSeqF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "assistants/RegSeq.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "frame/ui/OkCancelRow.h"

// A QPointer turns null by itself once the dialog is destroyed, so the empty destructor has
// nothing to reset.
QPointer<TRegulatorSequenceform> RegulatorSequenceform;

TRegulatorSequenceform::TRegulatorSequenceform(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("RegulatorSequenceform");
  FollowLanguage(this, "RegulatorSequenceform", "Caption", "Assistant séquence régulateur", "windowTitle");
  RegulatorSequenceform = this;
  auto* layout = new QVBoxLayout(this);
  auto* box = Following(new QGroupBox(this), "RegulatorSequenceform", "SequenceGroup", "Séquence du régulateur (A = Normal , B = Régulateur, par ex 3a1b)", "title");
  auto* grid = new QGridLayout(box);
  grid->addWidget(Following(new QLabel(box), "RegulatorSequenceform", "WeftLabel", "Trame"), 0, 0);
  weft_ = new QSpinBox(box);
  weft_->setObjectName("WeftEdit");
  weft_->setRange(1, 16);
  // The document's layer count is brought into the box's own range before it is shown: 0 opens as
  // 1, 20 as 16.
  weft_->setValue(std::clamp(dm_.Doc().JacquardWeftLayers, 1, 16));
  grid->addWidget(weft_, 0, 1);
  sequence_ = new QLineEdit(box);
  sequence_->setObjectName("SequenceEdit");
  sequence_->setMinimumWidth(260);
  grid->addWidget(sequence_, 0, 2);
  raccord_ = Following(new QCheckBox(box), "RegulatorSequenceform", "RaccordCB", "Raccorder la séquence");
  raccord_->setObjectName("RaccordCB");
  raccord_->setChecked(true);
  grid->addWidget(raccord_, 1, 0, 1, 3);
  layout->addWidget(box);

  // The last step of the handler is accept(), so an exception thrown while applying or redrawing
  // skips it and leaves the dialog open with the typed sequence.
  AddOkCancelRow(this, layout, [this] { RunGuarded([this] { SeSkinButton5Click(); }); }, "SeSkinButton5");
}

TRegulatorSequenceform::~TRegulatorSequenceform() = default;

// The flags are written first and the peg plan is drawn afterwards, so the drawing shows the new
// flags. TechDobbyForm is tested because that window need not exist; the sequence is applied
// either way.
void TRegulatorSequenceform::SeSkinButton5Click() {
  ApplyRegulatorSequence(dm_, weft_->value(), sequence_->text().toStdString(), raccord_->isChecked());
  if (TechDobbyForm) TechDobbyForm->DrawPegPlan();
  accept();
}
