/*
 * Keeps a slider and the caption above it in step. The slider holds the only copy of the position,
 * and its valueChanged signal is the one path by which a change, from the user or from
 * SetPosition, reaches the label and then the listeners.
 */
#include "frame/ui/FineTrackBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "frame/ui/TrackBarForm.h"
#include "frame/ui/TranslatedControl.h"

TFineTrackBar::TFineTrackBar(const QString& name, const QString& hint, int min, int max, int position, QWidget* parent)
    : QWidget(parent), hint_(hint) {
  setObjectName(name);
  setToolTip(hint);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(0);
  label_ = new QLabel(this);
  QFont f = label_->font();
  f.setPointSizeF(f.pointSizeF() * 0.9);
  label_->setFont(f);
  slider_ = new QSlider(Qt::Horizontal, this);
  // The range comes before the value because a slider clamps to its current range: 150 set under
  // the default maximum of 99 would become 99.
  slider_->setRange(min, max);
  slider_->setValue(position);
  slider_->setFixedWidth(88);
  fine_ = new QToolButton(this);
  fine_->setText(QString::fromUtf8("…"));
  FollowLanguage(fine_, "TrackBarForm", "Caption", "Réglage Précis", "toolTip");
  fine_->setAutoRaise(true);
  fine_->setFixedSize(16, 16);
  grid->addWidget(label_, 0, 0, 1, 2);
  grid->addWidget(slider_, 1, 0);
  grid->addWidget(fine_, 1, 1);
  // Connected after the initial value, so construction emits nothing; the label is refreshed
  // first, so listeners already read the new text.
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    UpdateLabel();
    emit PositionChanged(v);
  });
  connect(fine_, &QToolButton::clicked, this, &TFineTrackBar::PopUp);
  UpdateLabel();
}

int TFineTrackBar::Minimum() const { return slider_->minimum(); }
int TFineTrackBar::Maximum() const { return slider_->maximum(); }
int TFineTrackBar::Position() const { return slider_->value(); }
// The slider clamps the value, and an unchanged position emits no signal.
void TFineTrackBar::SetPosition(int position) { slider_->setValue(position); }
QString TFineTrackBar::LabelText() const { return label_->text(); }

void TFineTrackBar::SetCaption(const QString& hint) {
  hint_ = hint;
  setToolTip(hint);
  UpdateLabel();
}

void TFineTrackBar::UpdateLabel() { label_->setText(hint_ + ": " + QString::number(slider_->value())); }

void TFineTrackBar::PopUp() {
  if (TrackBarForm) TrackBarForm->PopUpFor(this);
}
