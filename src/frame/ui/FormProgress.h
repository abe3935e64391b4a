// The small progress window of a long loop: an animation band, two status
// lines, the cancel button and the bar. It is window-modal on its parent, so
// the main window takes no input while it is up.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TFormProgress : public QDialog {
  Q_OBJECT
public:
  explicit TFormProgress(QWidget* parent);
  QLabel* Status1() const { return status1_; }
  QLabel* Status2() const { return status2_; }
  QPushButton* CancelButton() const { return cancel_; }
  QProgressBar* Bar() const { return bar_; }
  QWidget* Animation() const { return animation_; }

signals:
  void CancelClicked();

private:
  QWidget* animation_;
  QLabel* status1_;
  QLabel* status2_;
  QPushButton* cancel_;
  QProgressBar* bar_;
};
