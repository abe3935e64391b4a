// The lat usage of the jacquard design ("Statistiques"): insertions per lat,
// in all and per pattern key, refreshed whenever the window becomes active.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "jacquard/ui/BarChart.h"

class QLabel;
class QPushButton;
class QTabWidget;
class TDM;
class TMainWindow;

class TStatForm : public QDialog {
  Q_OBJECT
public:
  explicit TStatForm(TDM& dm, QWidget* parent = nullptr);

  QLabel* Label1;
  QTabWidget* PageControl1;
  TBarChart *Chart1, *Chart2;
  QPushButton *OkBtn, *CancelBtn;

  // Counts the design's weft pattern again and fills the label and charts.
  void FormActivate();

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  TDM& dm_;
};

// The open statistics window, while shown.
extern QPointer<TStatForm> StatForm;

// How the modal window is run; tests replace it.
std::function<int(QDialog&)>& StatDialogRunner();

// ActStatLattage of the main window.
void AttachStatJacqCommands(TMainWindow& form, TDM& dm);
