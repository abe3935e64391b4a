/*
 * A popup slider that adjusts one TFineTrackBar at a time. PopUpFor binds the bar and loads the
 * slider from it; slider moves are then written to the bar, and hiding writes the value once more.
 * A bar destroyed meanwhile clears the QPointer and is skipped.
 */
#include "frame/ui/TrackBarForm.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "frame/ui/FineTrackBar.h"
#include "frame/ui/TranslatedControl.h"

QPointer<TTrackBarForm> TrackBarForm;

TTrackBarForm::TTrackBarForm(QWidget* parent) : QDialog(parent, Qt::Popup) {
  setObjectName("TrackBarForm");
  FollowLanguage(this, "TrackBarForm", "Caption", "Réglage Précis", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  layout->setSpacing(1);
  label_ = new QLabel(this);
  slider_ = new QSlider(Qt::Horizontal, this);
  layout->addWidget(label_);
  layout->addWidget(slider_);
  setFixedSize(183, 43);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    if (bar_) bar_->SetPosition(v);
    UpdateLabel();
  });
}

void TTrackBarForm::PopUpFor(TFineTrackBar* bar) {
  bar_ = bar;
  if (!bar) return;
  // bar_ is already the new bar: a slider left at 80 and given the range 0 to 50 would otherwise
  // write 50 into it before its position is read.
  QSignalBlocker block(slider_);
  slider_->setRange(bar->Minimum(), bar->Maximum());
  slider_->setValue(bar->Position());
  UpdateLabel();
  move(bar->mapToGlobal(QPoint(0, bar->height())));
  show();
  raise();
}

void TTrackBarForm::UpdateLabel() {
  label_->setText((bar_ ? bar_->Caption() : QString::fromUtf8("Intensité")) + ": " + QString::number(slider_->value()));
}

void TTrackBarForm::hideEvent(QHideEvent* e) {
  if (bar_) bar_->SetPosition(slider_->value());
  QDialog::hideEvent(e);
}
