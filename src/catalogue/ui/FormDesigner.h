// A run-time layout designer for a form: while active, a transparent layer
// over the form takes the mouse and keyboard, so the controls no longer act
// as controls; clicking selects them (Shift adds or removes), dragging moves
// them on an 8-pixel grid (Alt suspends it), the grab handles size them, and
// the alignment palette ("Align") lines them up. Switched off, the controls
// keep where they were put.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "catalogue/LayoutDesigner.h"

class QLabel;
class QToolButton;
class TFormDesigner;

// The alignment palette: two rows of five buttons, horizontal then vertical.
class TAlignmentPalette : public QWidget {
  Q_OBJECT
public:
  explicit TAlignmentPalette(TFormDesigner& designer, QWidget* parent);
  QToolButton* Button(TAlignCommand command) const { return buttons_[std::size_t(command)]; }
  bool StayOnTop() const { return stayOnTop_; }
  void SetStayOnTop(bool on);
  bool ShowHints() const { return showHints_; }
  void SetShowHints(bool on);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  std::vector<QToolButton*> buttons_;
  bool stayOnTop_ = true;
  bool showHints_ = true;
};

class TFormDesigner : public QObject {
  Q_OBJECT
public:
  explicit TFormDesigner(QWidget* form);
  ~TFormDesigner() override;

  // Settings as the technical data form keeps them.
  bool SnapToGrid = true;
  int GridStep = 8;
  bool DisplayGrid = true;
  QColor MultiGrabBorder{128, 128, 255}, MultiGrabFill{128, 128, 255};
  QColor GrabBorder{Qt::black}, GrabFill{Qt::black};
  bool ShowMoveSizeHint = true;

  bool Active() const { return active_; }
  void SetActive(bool on);

  TLayoutDesigner& Designer() { return model_; }
  const std::vector<QWidget*>& Controls() const { return controls_; }
  TAlignmentPalette* Palette() const { return palette_; }
  QWidget* Overlay() const { return overlay_; }
  // The hint shown while moving or sizing ("12, 40", "120 x 22"); empty otherwise.
  QString Hint() const;

  void Align(TAlignCommand command);
  // The model's rectangles onto the controls.
  void ApplyGeometry();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TDesignOverlay;
  QWidget* form_;
  QWidget* overlay_ = nullptr;
  QLabel* hint_ = nullptr;
  TAlignmentPalette* palette_ = nullptr;
  TLayoutDesigner model_;
  std::vector<QWidget*> controls_;
  bool active_ = false;
};
