// The fabric statistics ("Analyse du tissu"): a modal dialog with two tabs,
// the lifts of each end ("Levées (Masse)") and its crossings ("Embuvage"),
// each with its verdict, one bar per end across the whole width and a pie
// of the averages per warp colour. Everything is computed when it opens.
#pragma once

#include <QDialog>
#include <memory>

#include "assistants/FabricStatistics.h"

class QLabel;
class QTabWidget;
class TBarChart;
class TDM;
class TZImageBox;

class TAnalysForm : public QDialog {
  Q_OBJECT
public:
  explicit TAnalysForm(TDM& dm, QWidget* parent = nullptr);
  ~TAnalysForm() override;

  const TEndStatistics& Lifts() const { return lifts_; }
  const TEndStatistics& Crossings() const { return crossings_; }
  QLabel& FloatLabel() { return *floatLabel_; }
  QLabel& CroisementLabel() { return *croisementLabel_; }
  TZImageBox& FlottesView() { return *zFlottes_; }
  TZImageBox& EmbuvageView() { return *zEmbuvage_; }
  TBarChart& Chart1() { return *chart1_; }
  TBarChart& Chart2() { return *chart2_; }
  QTabWidget& Tabs() { return *tabs_; }
  // Mouse over either view, in bitmap units: the end number in status panel 1.
  void ViewMouseMove(const TZImageBox& view, double x, double y);

private:
  QWidget* BuildTab(const QString& title, const TEndStatistics& stats, QLabel*& label, TZImageBox*& view,
                    TBarChart*& chart, const char* viewName, const QString& chartTitle, const QString& suffix);
  void SyncScroll(TZImageBox& from, TZImageBox& to);

  TDM& dm_;
  TEndStatistics lifts_, crossings_;
  QTabWidget* tabs_ = nullptr;
  QLabel* floatLabel_ = nullptr;
  QLabel* croisementLabel_ = nullptr;
  TZImageBox* zFlottes_ = nullptr;
  TZImageBox* zEmbuvage_ = nullptr;
  TBarChart* chart1_ = nullptr;
  TBarChart* chart2_ = nullptr;
  bool syncing_ = false;
};
