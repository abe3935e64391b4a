// The fine-adjustment form "Réglage Précis": one labelled slide bar that a
// ribbon track bar pops up to set its value finely. One instance serves
// every track bar of the window.
#pragma once

#include <QDialog>
#include <QPointer>

#include "frame/ui/FineTrackBar.h"

class QLabel;
class QSlider;

class TTrackBarForm : public QDialog {
  Q_OBJECT
public:
  explicit TTrackBarForm(QWidget* parent = nullptr);

  // Copies the bar's range, position and caption, shows the form under it;
  // moving the slide bar moves the bar at once, closing sets its final value.
  void PopUpFor(TFineTrackBar* bar);
  TFineTrackBar* Bar() const { return bar_; }
  QSlider* Slider() const { return slider_; }
  QLabel* Label() const { return label_; }

protected:
  void hideEvent(QHideEvent* e) override;

private:
  void UpdateLabel();
  QPointer<TFineTrackBar> bar_;
  QLabel* label_;
  QSlider* slider_;
};

// The one fine-adjustment form, made by the start-up after the main window.
extern QPointer<TTrackBarForm> TrackBarForm;
