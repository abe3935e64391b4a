// What the point-paper form needs for the float search: the toggle
// "Recherche de flottés" of its card toolbar, the floating panel "Flottés"
// it shows, and the marks laid over the card view. The form tells the tool
// which cells its card view shows and how to repaint, move and redraw it;
// it calls CardDrawn after each card redraw and Paint in the card view's
// paint stage.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "jacquard/ui/FloatOverlay.h"

class QAction;
class QPainter;
class QWidget;
class TDM;
class TFloatsPanel;
class TJacquardFrom;

// The cells of the card view: its first end, its lowest pick and its size.
struct TCardViewWindow {
  int E0 = 0, P0 = 0, Columns = 0, Rows = 0;
};

class TFloatSearchTool : public QObject {
  Q_OBJECT
 public:
  // form: the panel's owner; the panel floats at (600, 400), hidden.
  TFloatSearchTool(TDM& dm, QWidget* form);
  ~TFloatSearchTool() override;

  QAction* ActFindFloat() const { return findFloat_; }
  TFloatsPanel* Panel() const;
  const TFloatOverlay& Overlay() const { return overlay_; }

  // Enabled while the card holds data.
  void UpdateActions();
  // After the form redrew its card: the marks again while the search is on.
  void CardDrawn();
  // The marks of the floats the card view shows; RemoveMarks takes them away.
  void DrawFloatMarks();
  void RemoveMarks();
  // Lays the marks over the view's cells of scale pixels at the blend opacity.
  void Paint(QPainter& p, int scale) const;

  std::function<TCardViewWindow()> ViewWindow;
  // The marks changed: the card view repaints (its cells stay).
  std::function<void()> RepaintCard;
  // Brings a float to the middle: the form sets its card view's offsets and
  // fires their change, so that the strips follow and the card redraws.
  std::function<void(const TCardViewOffsets&)> MoveCardView;
  // The correction changed the card: the form draws it again.
  std::function<void()> RedrawCard;
  // The blend bar's position, 0 to 255 (128 without it).
  std::function<int()> Opacity;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ActFindFloatToggled(bool on);
  void MarksChanged();
  void Repaint();

  TDM& dm_;
  QAction* findFloat_;
  QPointer<TFloatsPanel> panel_;
  TFloatOverlay overlay_;
};

// Gives the point-paper form its float search: the toggle after "Deplacer le
// point de départ" on the card tool bar, the marks over the card view, and
// the view moved to each float. The tool belongs to the form.
TFloatSearchTool* AttachFloatSearch(TJacquardFrom& form, TDM& dm);
