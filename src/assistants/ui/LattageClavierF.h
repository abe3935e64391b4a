// "Sequence de lattage": the modal dialog that lists the weft pattern of the
// jacquard design as rows of lattage texts with the number of consecutive
// picks each covers, lets the user edit, add, insert, delete and repeat the
// rows, and on OK writes them back from the first pick on.
#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QTableWidget;
class TDM;

class TLattageClavierForm : public QDialog {
  Q_OBJECT
public:
  explicit TLattageClavierForm(TDM& dm, QWidget* parent = nullptr);
  ~TLattageClavierForm() override;

  // Rows 0 .. DataRows()-1 hold the sequences; the last row is the footer
  // with the total of the pick counts.
  QTableWidget* Grid() const { return grid_; }
  int DataRows() const;
  QAction* Command(const char* name) const;

  void SeSkinButton5Click();
  void ActCopyExecute();
  void ActPasteExecute();
  void ActAdRowExecute();
  void ActInsertRowExecute();
  void ActDeleteRowExecute();
  void ActRepeatExecute();
  void ActRepeatDownExecute();
  // Enabling of the two repeat commands from the selection.
  void UpdateCommands();

private:
  void SetCell(int row, int column, const QString& text);
  QString Cell(int row, int column) const;
  void SetRow(int row, const QString& text, const QString& picks);
  void RefreshFooter();

  TDM& dm_;
  QTableWidget* grid_ = nullptr;
};

extern QPointer<TLattageClavierForm> LattageClavierForm;
