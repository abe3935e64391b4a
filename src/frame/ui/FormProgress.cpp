/*
 * Lays out a fixed-size progress window and animates a sheet passing between two boxes. The window
 * runs no work itself: its owner writes the status lines and the bar through the accessors and
 * listens for CancelClicked, which closes nothing by itself. The animation advances by a timer, so
 * it moves only while the event loop gets to run.
 */
#include "frame/ui/FormProgress.h"

#include <QLabel>
#include <cmath>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "frame/ui/TranslatedControl.h"

namespace {

// A band of moving sheets: the copy animation of the progress window.
class TCopyAnimation : public QWidget {
public:
  explicit TCopyAnimation(QWidget* parent) : QWidget(parent) {
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this] {
      // The phase runs 0, 4, up to 196 and back to 0: 50 steps of 60 ms, about 3 seconds a pass.
      phase_ = (phase_ + 4) % 200;
      update();
    });
    t->start(60);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 110, 140), 1));
    p.setBrush(QColor(255, 236, 170));
    p.drawRoundedRect(QRectF(8, 14, 40, 32), 3, 3);
    p.drawRoundedRect(QRectF(width() - 48, 14, 40, 32), 3, 3);
    // At the width of 272 set below, x goes from 50 through 126 at phase 100 to about 199, so the
    // sheet stays between the boxes. The sine lifts it by 8 pixels halfway.
    double x = 50 + (width() - 120) * (phase_ / 200.0);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, 18 - 8 * std::sin(phase_ / 200.0 * 3.14159), 18, 22));
  }

private:
  int phase_ = 0;
};

}  // namespace

TFormProgress::TFormProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_Progress");
  setWindowModality(Qt::WindowModal);
  setFixedSize(364, 146);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(233, 233, 233));
  setPalette(pal);
  animation_ = new TCopyAnimation(this);
  animation_->setObjectName("Animate_SelectedAvi");
  animation_->setGeometry(8, 8, 272, 60);
  status1_ = new QLabel(this);
  status1_->setObjectName("Label_ProcessStatus1");
  status1_->setGeometry(9, 80, 270, 16);
  status2_ = new QLabel(this);
  status2_->setObjectName("Label_ProcessStatus2");
  status2_->setGeometry(9, 99, 270, 16);
  cancel_ = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  cancel_->setObjectName("Bitbtn_Cancel");
  cancel_->setGeometry(283, 88, 75, 25);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar_StatusIndicator");
  bar_->setGeometry(8, 120, 349, 16);
  bar_->setTextVisible(false);
  connect(cancel_, &QPushButton::clicked, this, &TFormProgress::CancelClicked);
}
