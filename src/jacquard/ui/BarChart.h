// A small bar chart: a title, a value axis with its caption, one bar per
// entry in the entry's colour with its label below and its value above.
// The float-correction dialog shows the float counts per colour with it.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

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

  QString title_;
  QString axis_;
  std::vector<TBar> bars_;
};
