// Shows a progress window while a long loop runs on the GUI thread and lets
// the user cancel it. The loop calls UpdateProgress at each step (which lets
// the window handle its events) and polls Cancelled. The main window's
// actions are disabled while the window is up.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TFormProgress;
class TMainActions;

class TProgressDialog : public QObject {
  Q_OBJECT
public:
  // parent: the window the progress is modal on; actions: disabled meanwhile.
  explicit TProgressDialog(QWidget* parent, TMainActions* actions = nullptr);
  ~TProgressDialog() override;

  QString CancelBtnCaption = "Annuler";
  QString Caption, Status1, Status2;
  int MaxProgress = 0;
  int MinProgress = 0;

  bool Active() const;
  void Execute();
  void UpdateProgress(int position, const QString& status1 = {}, const QString& status2 = {});
  bool Cancelled() const;
  void Close();
  TFormProgress* Form() const;

private:
  void CloseWindow();
  QWidget* parent_;
  TMainActions* actions_;
};
