// "Tableau de variantes": the blanket as a grid of every warp colourway
// (columns) crossed with every weft colourway (rows), a check box and a
// small simulation per crossing; and the window that names each crossing.
// Each lives until the user closes it, one instance each.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QProgressBar;
class QSpinBox;
class QTableWidget;
class TDM;
class TDibImage;

class TBlanketForm : public QWidget {
  Q_OBJECT
public:
  explicit TBlanketForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* BlanketGrid;
  QSpinBox *EditWidth, *EditHeight;
  QProgressBar *pbX, *pby;
  QAction *ActSimulate, *ActCheckAll, *ActUncheckAll, *ActInvert;
  bool Checked(int warp, int weft) const;
  void SetChecked(int warp, int weft, bool checked);
  // "Tout cocher", "Tout décocher", "Inverser" by the action's tag.
  void ActCheckAllExecute(int tag);
  void ActSimulateExecute();
  // The picture of a crossing (the open fabric with the colourways set); tests replace it.
  std::function<std::shared_ptr<TDibImage>(TDM&, double, double)> Render;

private:
  TDM& dm_;
  int colourways_ = 0;
};

class TBlanketNameForm : public QWidget {
  Q_OBJECT
public:
  explicit TBlanketNameForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* BlanketGrid;
  QAction* ActDefaultName;
  // Each diagonal cell takes its warp colourway's name.
  void ActDefaultNameExecute();

protected:
  // The names go back into the fabric when the window closes.
  void closeEvent(QCloseEvent* e) override;

private:
  TDM& dm_;
  int colourways_ = 0;
};

extern QPointer<TBlanketForm> BlanketForm;
extern QPointer<TBlanketNameForm> BlanketNameForm;
