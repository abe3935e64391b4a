/*
 * Draws a titled set of labelled, coloured whole numbers, either as bars over a value axis or as a
 * pie with a legend. The setters store their data and request a repaint; paintEvent then works out
 * the whole picture again from the stored bars, the font and the widget's size. For bars, the
 * largest value fixes a round axis top, the width of that number fixes the plot's left margin, and
 * grid and bars are both scaled to the resulting plot. The pie takes its angles and percentages
 * from the sum of the positive values instead.
 */
#include "jacquard/ui/BarChart.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// 1, 2 or 5 times a power of ten, at least v: the top of the value axis.
int NiceCeiling(int v) {
  // The result is at least 1 even for an empty chart, so callers can divide by it.
  if (v <= 1) return 1;
  long long step = 1;
  for (;;) {
    // For v = 37 the candidates run 1, 2, 5, 10, 20, 50 and 50 is returned. The arithmetic is
    // 64-bit, and the cap keeps a candidate of 5000000000 within int.
    for (int m : {1, 2, 5})
      if (step * m >= v) return int(std::min<long long>(step * m, 2000000000LL));
    step *= 10;
  }
}

// Whole-number steps of the value axis from 0 to top (a NiceCeiling value).
int AxisSteps(int top) {
  // The count divides the top evenly, so the axis numbers are exact: 20 gives 4 steps of 5, 50
  // gives 5 steps of 10, and 1 and 2 step by one.
  if (top <= 2) return top;
  int lead = top;
  while (lead >= 10) lead /= 10;
  return lead == 2 ? 4 : 5;
}

}  // namespace

TBarChart::TBarChart(const QString& title, const QString& valueAxis, QWidget* parent)
    : QWidget(parent), title_(title), axis_(valueAxis) {
  // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBarChart::SetStyle(TStyle style) {
  style_ = style;
  update();
}

void TBarChart::SetTitle(const QString& title) {
  title_ = title;
  updateGeometry();
  update();
}

void TBarChart::SetValueSuffix(const QString& suffix) {
  suffix_ = suffix;
  update();
}

// Negative values count as 0, and a total of 0 gives a share of 0 rather than a division by zero.
// Trimming stops once the decimal point is gone, so 12.50 becomes 12.5 and 50.00 becomes 50, not
// 5.
QString TBarChart::ShareText(int i) const {
  if (i < 0 || i >= int(bars_.size())) return {};
  long long total = 0;
  for (const auto& b : bars_) total += std::max(b.Value, 0);
  const double share = total > 0 ? 100.0 * std::max(bars_[std::size_t(i)].Value, 0) / double(total) : 0.0;
  // Up to two decimals, without trailing zeros.
  QString text = QString::number(share, 'f', 2);
  while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
  return text + " % Total";
}

void TBarChart::PaintPie(QPainter& p) {
  const QFontMetrics fm(font());
  const int line = fm.height();
  int legendWidth = 0;
  for (int i = 0; i < int(bars_.size()); ++i)
    legendWidth = std::max(legendWidth, fm.horizontalAdvance(bars_[std::size_t(i)].Label + "  " + ShareText(i)));
  // Adds the colour box, one text line wide, and the gaps around it.
  legendWidth += line + 12;
  const QRect area(8, 2 * line + 8, std::max(20, width() - legendWidth - 16), std::max(20, height() - 2 * line - 16));
  // Room around the pie for the marks.
  const int side = std::max(10, std::min(area.width(), area.height()) - 2 * fm.horizontalAdvance("000 Cr"));
  const QRect pie(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side);
  long long total = 0;
  for (const auto& b : bars_) total += std::max(b.Value, 0);
  p.setRenderHint(QPainter::Antialiasing);
  // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock, so the
  // first slice starts at twelve o'clock.
  int start = 90 * 16;
  for (const auto& b : bars_) {
    if (total <= 0 || b.Value <= 0) continue;
    // Values 1 and 3 give spans of 1440 and 4320, together the full 5760.
    const int span = int(std::lround(360.0 * 16 * b.Value / double(total)));
    p.setBrush(b.Colour);
    p.setPen(QColor(80, 80, 80));
    p.drawPie(pie, start, span);
    // The mark: the value beside the middle of the slice.
    const double mid = (start + span / 2.0) / 16.0 * 3.14159265358979 / 180.0;
    const QPointF c = QRectF(pie).center();
    const double r = side / 2.0 + fm.horizontalAdvance("000 Cr") / 2.0 + 2;
    const QString mark = QString::number(b.Value) + (suffix_.isEmpty() ? "" : " " + suffix_);
    // The sine is subtracted because widget y grows downwards while the angles turn anticlockwise.
    const QPointF at(c.x() + r * std::cos(mid), c.y() - r * std::sin(mid));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRectF(at.x() - 40, at.y() - line / 2.0, 80, line), Qt::AlignCenter, mark);
    start += span;
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  // Otherwise drawRect below would fill the legend boxes with the last slice's colour.
  p.setBrush(Qt::NoBrush);
  int y = area.top();
  // Bars without a slice are still listed here, with a share of 0.
  for (int i = 0; i < int(bars_.size()); ++i, y += line + 4) {
    const TBar& b = bars_[std::size_t(i)];
    const QRect box(width() - legendWidth, y, line, line);
    p.fillRect(box, b.Colour);
    p.setPen(QColor(80, 80, 80));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(box.right() + 6, y, legendWidth - line - 6, line), Qt::AlignLeft | Qt::AlignVCenter,
               b.Label + "  " + ShareText(i));
  }
}

void TBarChart::SetBars(std::vector<TBar> bars) {
  bars_ = std::move(bars);
  update();
}

QSize TBarChart::sizeHint() const { return {280, 200}; }
QSize TBarChart::minimumSizeHint() const { return {160, 120}; }

int TBarChart::AxisTop() const {
  int most = 0;
  for (const auto& b : bars_) most = std::max(most, b.Value);
  return NiceCeiling(most);
}

// Depends on AxisTop, since a longer top number pushes the plot's left edge to the right.
QRect TBarChart::PlotRect() const {
  const QFontMetrics fm(font());
  const int line = fm.height();
  const int numbers = fm.horizontalAdvance(QString::number(AxisTop())) + 6;
  // Title on top with room for the values over the bars, labels below,
  // the rotated axis caption and the numbers on the left.
  return QRect(QPoint(line + 4 + numbers, 2 * line + 8), QPoint(width() - 8, height() - line - 8));
}

QRect TBarChart::BarRect(int i) const {
  if (i < 0 || i >= int(bars_.size())) return {};
  const QRect plot = PlotRect();
  // Each bar takes 60 % of its slot, centred. Four bars on a 200 pixel plot have slots of 50 and
  // widths of 30, so bar 1 starts 60 pixels from the left edge.
  const double slot = double(plot.width()) / double(bars_.size());
  const int barWidth = std::max(2, int(slot * 0.6));
  const int x = plot.left() + int(slot * i + (slot - barWidth) / 2);
  const int h = int(double(plot.height()) * bars_[std::size_t(i)].Value / AxisTop() + 0.5);
  // QRect's bottom is inclusive, so the + 1 makes the bar end exactly on the plot's last row.
  return QRect(x, plot.bottom() - h + 1, barWidth, h);
}

void TBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QFontMetrics fm(font());
  const QRect plot = PlotRect();
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(palette().color(QPalette::Text));
  p.drawText(QRect(0, 2, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, title_);
  p.setFont(font());
  if (style_ == TStyle::Pie) {
    PaintPie(p);
    return;
  }

  // The value axis: its caption turned up the left side, whole-number steps of grid.
  p.save();
  // After the turn x runs up the widget, so the caption's rectangle is as wide as the plot is
  // high. The restore below keeps the turn from affecting later drawing.
  p.translate(2, plot.center().y());
  p.rotate(-90);
  p.drawText(QRect(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignCenter, axis_);
  p.restore();
  const int top = AxisTop();
  const int steps = AxisSteps(top), numbersLeft = fm.height() + 4;
  for (int k = 0; k <= steps; ++k) {
    const int y = plot.bottom() - int(double(plot.height()) * k / steps + 0.5);
    p.setPen(QColor(220, 220, 220));
    // Step 0 gets no grid line because the axis itself is drawn there afterwards.
    if (k > 0) p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(palette().color(QPalette::Text));
    const QString value = QString::number(top / steps * k);
    p.drawText(QRect(numbersLeft, y - fm.height() / 2, plot.left() - 4 - numbersLeft, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, value);
  }
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());

  // Many narrow bars (a chart can have one per pattern key): a label only every few
  // bars and no zeros, so that what is written stays legible.
  const double slotWidth = bars_.empty() ? 1.0 : double(plot.width()) / double(bars_.size());
  int widest = 1;
  for (const auto& b : bars_) widest = std::max(widest, fm.horizontalAdvance(b.Label));
  // With a widest label of 54 pixels and slots of 20, 60 / 20 gives 3, so bars 0, 3, 6 and so on
  // are labelled.
  const int labelStep = std::max(1, int(std::ceil((widest + 6) / slotWidth)));
  for (int i = 0; i < int(bars_.size()); ++i) {
    const TBar& b = bars_[std::size_t(i)];
    const QRect r = BarRect(i);
    p.fillRect(r, b.Colour);
    p.setPen(QColor(80, 80, 80));
    // An outline on a bar two pixels wide would hide its colour entirely.
    if (r.width() > 2) p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    const QRect slot(r.center().x() - 40, 0, 80, fm.height());
    if (labelStep == 1 || b.Value > 0)
      p.drawText(slot.translated(0, r.top() - fm.height() - 2), Qt::AlignCenter, QString::number(b.Value));
    // Comes after the value is drawn, so a bar without a label still shows its number.
    if (i % labelStep != 0) continue;
    const int labelWidth = std::max(80, widest + 6);
    p.drawText(QRect(r.center().x() - labelWidth / 2, plot.bottom() + 4, labelWidth, fm.height()), Qt::AlignCenter, b.Label);
  }
}
