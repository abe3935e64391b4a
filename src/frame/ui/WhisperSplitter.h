// Makes a splitter and the panel it sizes a collapsible pair: a click on the
// splitter's handle folds the panel to the minimum size or unfolds it to its
// last size, the handle lights up under the mouse and paints itself as a
// gradient with optional grips. A companion, not a control: the splitter and
// the panel stay the owner's.
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>

class TWhisperSplitter : public QObject {
  Q_OBJECT
public:
  enum class TAlign { None, Top, Bottom, Left, Right };

  // The panel must be the first or the last widget of the splitter; any other
  // place leaves the splitter as it is and every operation does nothing.
  TWhisperSplitter(QSplitter* splitter, QWidget* panel, QObject* parent = nullptr);
  ~TWhisperSplitter() override;

  // Entering the handle unfolds a folded panel.
  bool AutoRestore = false;
  QPixmap Grip;
  int GripCount = 10;
  QColor HighlightColor = Qt::white;
  // The size the panel folds to, in pixels.
  int MinSize = 30;

  void Collapse();
  void Restore();

  TAlign Align() const { return align_; }
  bool Folded() const { return folded_; }
  int RestoreSize() const { return restoreSize_; }
  int PanelSize() const;
  QSplitterHandle* Handle() const;
  QColor CurrentColor() const { return colour_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Click();
  void Moved();
  void Apply();
  void SetPanelSize(int size);
  void Paint(QSplitterHandle* handle);

  QPointer<QSplitter> splitter_;
  QPointer<QWidget> panel_;
  TAlign align_ = TAlign::None;
  QColor normal_;
  QColor colour_;
  bool folded_ = false;
  int restoreSize_ = 0;
  int currentSize_ = 0;
  QPoint pressAt_;
  bool pressed_ = false;
  bool dragged_ = false;
};
