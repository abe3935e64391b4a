// The shell's implementation of the core's user-interface hook: messages
// and questions through the translated message box, progress through the
// progress window, and the busy cursor.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/UserInterface.h"

class QWidget;
class TMainActions;
class TProgressDialog;

class TQtUserInterface : public IUserInterface {
public:
  TQtUserInterface();
  ~TQtUserInterface() override;
  // The window that boxes and progress belong to (the main window once it exists).
  void SetWindow(QWidget* window, TMainActions* actions);

  void ShowMessage(const std::string& text, TMsgKind kind) override;
  TAnswer Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) override;
  void BeginProgress(const std::string& caption, int max) override;
  bool StepProgress(int position) override;
  void EndProgress() override;
  void SetBusy(bool busy) override;
  void ProcessEvents() override;
  std::optional<std::string> AskFileName(const TFileDialogRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

private:
  QPointer<QWidget> window_;
  TMainActions* actions_ = nullptr;
  std::unique_ptr<TProgressDialog> progress_;
  int progressDepth_ = 0;
  int busyDepth_ = 0;
};
