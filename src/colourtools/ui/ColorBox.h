// The colour box under the ribbon (two rows of sixteen slots, warp above
// weft), the selected-colours box beside it and the colour atlas's list:
// painting, clicks, and the drags between them through Qt drag and drop.
// What each gesture does to the fabric is TColourBoxCommands's.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <memory>

#include "colourtools/ColourBoxCommands.h"

class QMenu;
class QPainter;
class QToolButton;
class TDM;
class TMainWindow;

// The drags of the colour box and the atlas: "slot:<0..31>" or "library:<index>".
inline constexpr const char* ColourDragMimeType = "application/x-vexa-weave-colour";

// The drag picture of a colour, installed as screen cursor 999.
QPixmap MakeColourDragCursor(TColor colour);
// One cell: sunken edges, the lock picture, the current square, the used
// dot and the letter, underlined for a virtual yarn.
void DrawColourCell(QPainter& p, const TColourCellRect& r, const TColourCellLook& look, const QPixmap& lockPicture);
// The sunken swatch alone.
void DrawSunkenColourCell(QPainter& p, const TColourCellRect& r, TColor colour);

class TColorBox : public QWidget {
public:
  explicit TColorBox(QWidget* parent = nullptr);
  // Until the data module is attached the box shows its frame only.
  void Attach(TDM& dm);
  void Detach();
  TColourBoxCommands* Commands() const { return commands_.get(); }
  // The colourway tool bar's caption, set as the box paints.
  std::function<void(const std::string&)> SetToolbarCaption;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  std::optional<TColourBoxCell> CellAt(QPoint pos) const;
  void StartDrag();

  TDM* dm_ = nullptr;
  std::unique_ptr<TColourBoxCommands> commands_;
  QPixmap lockPicture_;
  std::optional<QPoint> pressPos_;
};

class TSelectedPaintbox : public QWidget {
public:
  explicit TSelectedPaintbox(QWidget* parent = nullptr);
  void Attach(TDM* dm) { dm_ = dm; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  TDM* dm_ = nullptr;
};

// The atlas's list: items of 50 pixels, the name above its swatch.
class TColorListBox : public QListWidget {
public:
  explicit TColorListBox(QWidget* parent = nullptr);
  void Attach(TColourBoxCommands* commands) { commands_ = commands; }
  TColourBoxCommands* Commands() const { return commands_; }
  // Scrolls the item to the top and selects it.
  void ShowItemAtTop(int index);

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  TColourBoxCommands* commands_ = nullptr;
  std::optional<QPoint> pressPos_;
};

// The simulation background's drop-down on its ribbon button: "Automatic",
// 40 colours, "More Colors...", a caption line, "Transparent", "Opaque".
class TBackgroundSelector : public QObject {
public:
  TBackgroundSelector(QToolButton& button, TDM& dm);
  static constexpr int EntryCount = 45;
  QMenu* Menu() const { return menu_; }
  // Entry 0..44 as a click on it; entry 41 asks the colour dialog.
  void Select(int entry);
  TColor SelectedColour() const { return selected_; }
  // "More Colors...": the chosen colour, nothing when cancelled.
  std::function<std::optional<TColor>(TColor)> AskColour;

private:
  void ShowSelected();
  QToolButton& button_;
  TDM& dm_;
  QMenu* menu_;
  TColor selected_ = 0xFFFFFF;
};

// Attaches the colour box, the atlas and the colour actions to the main window.
void AttachColourBoxCommands(TMainWindow& form, TDM& dm);
// Before the data module goes: the boxes show their frames only again.
void DetachColourBoxCommands(TMainWindow& form);
