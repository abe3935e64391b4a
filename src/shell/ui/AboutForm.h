// The splash shown while the program starts: a woven picture, the product
// name, the version and a progress bar that the data module's start-up
// drives. A click closes it early; the start-up then goes on without it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;
class TFormTranslator;

class TAboutForm : public QWidget {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;
  void SetProgress(int value);
  void UpdateVersionLabel();
  QLabel* VersionLabel() const { return version_; }
  QProgressBar* ProgressBar() const { return pb_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  QLabel* version_;
  QLabel* label1_;
  QProgressBar* pb_;
  QTimer* timer1_;
  // A change of language rebuilds the version text.
  std::unique_ptr<TFormTranslator> translator_;
};

// The splash while it is shown; null once it is closed.
extern QPointer<TAboutForm> AboutForm;
