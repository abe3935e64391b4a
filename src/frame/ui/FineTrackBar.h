// A ribbon track bar with its caption "<hint>: <pos>" above it; a click on
// its button pops up the fine-adjustment form to set the value finely.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

class TFineTrackBar : public QWidget {
  Q_OBJECT
public:
  TFineTrackBar(const QString& name, const QString& hint, int min, int max, int position, QWidget* parent = nullptr);

  int Minimum() const;
  int Maximum() const;
  int Position() const;
  void SetPosition(int position);
  QString Caption() const { return hint_; }
  void SetCaption(const QString& hint);
  QString LabelText() const;
  QSlider* Slider() const { return slider_; }
  // Opens the fine-adjustment form for this bar (when one exists).
  void PopUp();

signals:
  void PositionChanged(int position);

private:
  void UpdateLabel();
  QString hint_;
  QLabel* label_;
  QSlider* slider_;
  QToolButton* fine_;
};
