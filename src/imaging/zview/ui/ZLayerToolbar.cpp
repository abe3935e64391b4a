/*
 * Shows the layers and commands of a TZLayerSupport as two bands of small buttons on a draggable
 * frame. The support holds the state and this bar presents it: the constructor registers itself as
 * Presenter, then pulls both bands and the parent state. Clicks and right presses go to the models
 * or the support. A body drag only asks the support for a new position, and the widget moves when
 * BoundsChanged is called. Edge drags resize the bar directly and report the position on release.
 */
#include "imaging/zview/ui/ZLayerToolbar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZViewHelpers.h"
#include "imaging/zview/ui/ZMenuUi.h"

TLayerToolButton::TLayerToolButton(TZLayerToolbar& bar, TLayerTB& model, QWidget* parent)
    : QToolButton(parent), bar_(bar), model_(model) {
  setAutoRaise(true);
  setFixedSize(TZLayerToolbar::ButtonSize, TZLayerToolbar::ButtonSize);
  setIconSize(QSize(16, 16));
  connect(this, &QToolButton::clicked, this, [this] {
    TNotifyEvent click = model_.OnClick;  // a click may rebuild the band
    if (click) RunZCommand([&] { click(&model_); });
  });
  Refresh();
}

// Copies the model's state into the widget. A glyph index outside the list gives a null icon, and
// the first two letters of the hint stand in for it.
void TLayerToolButton::Refresh() {
  setCheckable(model_.CheckButton);
  setChecked(model_.Down);
  setEnabled(model_.Enabled);
  setVisible(model_.Visible);
  setToolTip(QString::fromStdString(model_.Hint));
  QIcon icon = GlyphIcon(&GlyphImageList(), model_.ImageIndex);
  setIcon(icon);
  if (icon.isNull()) setText(QString::fromStdString(model_.Hint).left(2));
  update();
}

void TLayerToolButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  // Command buttons and models without a layer stop here, so the code below may use model_.Layer
  // freely.
  if (model_.State == lbCommand || !model_.Layer) return;
  QPainter p(this);
  if (model_.Indeterminate) p.fillRect(rect(), QColor(240, 240, 240, 120));  // a hidden layer looks greyed
  std::string number = bar_.Support().ButtonNumber(model_);
  if (!number.empty()) {
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::red);
    QFontMetrics m(f);
    // Leaves room for one digit and two pixels in the lower right corner: with a digit 7 wide in a
    // button of 24, x is 15.
    int x = width() - m.horizontalAdvance("1") - 2, y = height() - m.height() - 2;
    p.drawText(x, y + m.ascent(), QString::fromStdString(number));
  }
  if (model_.Layer->OnDrawButton) model_.Layer->OnDrawButton(model_.Layer, this, &p);
}

void TLayerToolButton::mousePressEvent(QMouseEvent* event) {
  // A right press on a layer button goes to the support and not to QToolButton, so it neither
  // presses nor toggles the button.
  if (event->button() == Qt::RightButton && model_.State != lbCommand) {
    bar_.Support().LayerButtonMouseDown(model_, mbRight);
    return;
  }
  QToolButton::mousePressEvent(event);
}

// ---------------------------------------------------------------- the bar

TZLayerToolbar::TZLayerToolbar(TZLayerSupport& support, QWidget* window) : support_(support), window_(window) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setToolTipDuration(-1);
  hide();
  if (window) window->installEventFilter(this);
  support_.Presenter = this;
  BandChanged(0);
  BandChanged(1);
  ToolbarParentChanged(support_.ToolbarParented());
}

TZLayerToolbar::~TZLayerToolbar() {
  // Another bar may have registered since, and its registration must survive this one's end.
  if (support_.Presenter == this) support_.Presenter = nullptr;
  if (window_) window_->removeEventFilter(this);
}

void TZLayerToolbar::UpdateShown() {
  bool show = support_.ToolbarParented() && support_.ToolbarVisible() && window_;
  setVisible(show);
  if (show) raise();
}

void TZLayerToolbar::ToolbarParentChanged(bool parented) {
  if (parented && window_) {
    // setParent hides a widget, so it is called only on a real change, and UpdateShown runs
    // afterwards to show the bar again.
    if (parentWidget() != window_) setParent(window_);
    move(support_.ToolbarLeft(), support_.ToolbarTop());
  } else {
    setParent(nullptr);
  }
  UpdateShown();
}

void TZLayerToolbar::ToolbarVisibleChanged(bool) { UpdateShown(); }

void TZLayerToolbar::BandChanged(int band) {
  auto& buttons = band == 0 ? layerButtons_ : commandButtons_;
  // A button's own click may rebuild its band: let it finish first.
  for (TLayerToolButton* b : buttons) {
    b->hide();
    b->deleteLater();
  }
  // Cleared at once, so that Arrange and RepaintButton no longer reach buttons that are waiting
  // for deletion.
  buttons.clear();
  if (support_.BandVisible(band))
    for (const auto& model : support_.Band(band)) buttons.push_back(new TLayerToolButton(*this, *model, this));
  Arrange();
}

void TZLayerToolbar::LayoutChanged(int width) {
  // barWidth_ is the width inside the frame; it never falls below one button.
  barWidth_ = std::max(width, ButtonSize);
  Arrange();
}

void TZLayerToolbar::Arrange() {
  // Each band wraps its buttons within the bar's width; the command band sits below.
  int frame = frameWidth(), y = frame, perRow = std::max(barWidth_ / ButtonSize, 1);
  for (auto* buttons : {&layerButtons_, &commandButtons_}) {
    int i = 0;
    for (TLayerToolButton* b : *buttons) {
      // A hidden button takes no cell, so the visible ones close up.
      if (!b->Model().Visible) continue;
      b->move(frame + (i % perRow) * ButtonSize, y + (i / perRow) * ButtonSize);
      b->show();
      ++i;
    }
    // Rounds up to whole rows: with two per row, five visible buttons take (5 + 1) / 2 = 3 rows,
    // or 72 pixels. An empty band adds nothing.
    y += (i + perRow - 1) / perRow * ButtonSize;
  }
  // With both bands empty, half a button's height remains to be seen and grabbed.
  resize(barWidth_ + 2 * frame, std::max(y + frame, ButtonSize / 2));
}

void TZLayerToolbar::RepaintButton(TLayerTB& button) {
  for (auto* buttons : {&layerButtons_, &commandButtons_})
    for (TLayerToolButton* b : *buttons)
      if (&b->Model() == &button) b->Refresh();
  // Numbers depend on the other buttons too.
  for (TLayerToolButton* b : layerButtons_) b->update();
}

void TZLayerToolbar::BoundsChanged(int left, int top) { move(left, top); }

void TZLayerToolbar::PopupAtCursor(TZPopupMenu& menu) { PopupZMenu(menu, QCursor::pos(), this); }

bool TZLayerToolbar::eventFilter(QObject* watched, QEvent* event) {
  // A resized window may leave the bar outside, so its present position is put to the support
  // again.
  if (watched == window_ && event->type() == QEvent::Resize) support_.MoveToolbarTo(x(), y());
  return QFrame::eventFilter(watched, event);
}

void TZLayerToolbar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_ = TZLayerSupport::ToolbarDragCommand(event->position().toPoint().x(), width());
  // Distances are measured on the screen from the press, as local coordinates would shift with the
  // moving bar.
  dragStart_ = event->globalPosition().toPoint();
  startGeometry_ = geometry();
}

void TZLayerToolbar::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  QPoint d = event->globalPosition().toPoint() - dragStart_;
  if (drag_ == 0xF012) {
    support_.MoveToolbarTo(startGeometry_.x() + d.x(), startGeometry_.y() + d.y());
    return;
  }
  int w = drag_ == 0xF002 ? startGeometry_.width() + d.x() : startGeometry_.width() - d.x();
  // The limit comes before the move below, so the right edge also stays put once the bar is at its
  // narrowest.
  w = std::max(w, ButtonSize + 2 * frameWidth());
  // Keeps the right edge fixed: a bar at x 50 and 100 wide, dragged 30 to the left, becomes 130
  // wide and starts at 149 + 1 - 130 = 20.
  if (drag_ == 0xF001) move(startGeometry_.right() + 1 - w, startGeometry_.y());
  LayoutChanged(w - 2 * frameWidth());
}

void TZLayerToolbar::mouseReleaseEvent(QMouseEvent*) {
  // Sizing by the left edge moved the widget without the support, which gets the final position
  // here; a body drag has reported each step already.
  if (drag_ && drag_ != 0xF012) support_.MoveToolbarTo(x(), y());
  drag_ = 0;
}
