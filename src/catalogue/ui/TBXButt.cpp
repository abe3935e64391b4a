/*
 * Draws a flat tool button in two layers: the style paints an empty face for the current state,
 * then the dark glyph pixels are set on it one by one. Mouse enter and leave flip the hot flag and
 * ask for a repaint. The two glyph functions draw small images on white for use with it.
 */
#include "catalogue/ui/TBXButt.h"

#include <QPainter>
#include <QStyleOptionToolButton>

TTBXButt::TTBXButt(QWidget* parent) : QToolButton(parent) {
  resize(25, 25);
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
}

void TTBXButt::SetGlyph(const QImage& glyph) {
  glyph_ = glyph.convertToFormat(QImage::Format_ARGB32);
  update();
}

void TTBXButt::enterEvent(QEnterEvent* e) {
  hot_ = true;
  update();
  QToolButton::enterEvent(e);
}

void TTBXButt::leaveEvent(QEvent* e) {
  hot_ = false;
  update();
  QToolButton::leaveEvent(e);
}

void TTBXButt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Text and icon are emptied so the style draws the face alone.
  option.text.clear();
  option.icon = QIcon();
  if (hot_) option.state |= QStyle::State_MouseOver;
  if (isChecked()) option.state |= QStyle::State_On | QStyle::State_Sunken;
  if (isDown()) option.state |= QStyle::State_Sunken;
  style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);
  if (glyph_.isNull()) return;
  // Only the glyph's black pixels are laid on the face, as an AND would.
  const QPoint at((width() - glyph_.width()) / 2, (height() - glyph_.height()) / 2);
  for (int y = 0; y < glyph_.height(); ++y)
    for (int x = 0; x < glyph_.width(); ++x)
      if (qGray(glyph_.pixel(x, y)) < 128 && qAlpha(glyph_.pixel(x, y)) > 0) {
        p.setPen(Qt::black);
        p.drawPoint(at + QPoint(x, y));
      }
}

namespace {

// White has a grey value of 255, above the paint threshold of 128, so this background leaves the
// face visible.
QImage BlankGlyph() {
  QImage g(10, 10, QImage::Format_ARGB32);
  g.fill(Qt::white);
  return g;
}

}  // namespace

QImage ThumbsViewGlyph() {
  QImage g = BlankGlyph();
  QPainter p(&g);
  p.setPen(Qt::black);
  // An outlined rectangle of size 3 covers 4 pixels, so the squares span 0 to 3 and 5 to 8.
  for (int y : {0, 5})
    for (int x : {0, 5}) p.drawRect(x, y, 3, 3);
  return g;
}

QImage DetailViewGlyph() {
  QImage g = BlankGlyph();
  QPainter p(&g);
  p.setPen(Qt::black);
  for (int y : {0, 3, 6, 9}) {
    p.drawPoint(0, y);
    p.drawLine(3, y, 9, y);
  }
  return g;
}
