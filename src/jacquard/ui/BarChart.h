// A small bar chart: a title, a value axis with its caption, one bar per
// entry in the entry's colour with its label below and its value above.
// The float-correction dialog shows the float counts per colour with it.
// As a pie it shows one slice per entry with its value as a mark and a
// legend of labels and shares of the total on the right.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

class TBarChart : public QWidget {
  Q_OBJECT
 public:
  struct TBar {
    QString Label;
    int Value = 0;
    QColor Colour;
  };

  explicit TBarChart(const QString& title, const QString& valueAxis = QStringLiteral("Nb Flottés"),
                     QWidget* parent = nullptr);

  void SetTitle(const QString& title);
  enum class TStyle { Bars, Pie };
  void SetStyle(TStyle style);
  TStyle Style() const { return style_; }
  // Written after each value of a mark ("%", "Cr").
  void SetValueSuffix(const QString& suffix);
  // "##0.## % Total": an entry's share of the sum of all values.
  QString ShareText(int i) const;

  void SetBars(std::vector<TBar> bars);
  const std::vector<TBar>& Bars() const { return bars_; }
  const QString& Title() const { return title_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Where the bar of entry i is drawn, in widget pixels (empty without it).
  QRect BarRect(int i) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // The plotting area inside the title, the axis and the labels.
  QRect PlotRect() const;
  int AxisTop() const;
  void PaintPie(QPainter& p);

  QString title_;
  QString axis_;
  std::vector<TBar> bars_;
  TStyle style_ = TStyle::Bars;
  QString suffix_;
};
