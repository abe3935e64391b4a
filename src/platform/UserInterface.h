// The one way core code talks to the user: messages by key, questions,
// progress and the busy cursor. The Qt shell installs its implementation;
// tests install TScriptedUserInterface and read what was shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TMsgKind { Information, Warning, Error, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TAnswer { Ok, Cancel, Yes, No };

// An open or save file dialog. Filter pairs are written "Name|*.ext|Name|*.ext";
// DefaultExt ("zqf", "*.zqf" or empty) is added to a typed name without one.
struct TFileDialogRequest {
  std::string Title;
  std::string Filter;
  std::string DefaultExt;
  std::string Folder;    // empty: the folder of the dialog's last use
  std::string FileName;  // proposed name
  bool Save = false;
  bool ConfirmOverwrite = false;
  // An open dialog of pictures: the one with a preview pane.
  bool PicturePreview = false;
};

class IUserInterface {
public:
  virtual ~IUserInterface() = default;
  virtual void ShowMessage(const std::string& text, TMsgKind kind = TMsgKind::Information) = 0;
  virtual TAnswer Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind = TMsgKind::Confirmation) = 0;
  // Progress over [0, max]; StepProgress returns false when the user cancelled.
  virtual void BeginProgress(const std::string& caption, int max) = 0;
  virtual bool StepProgress(int position) = 0;
  virtual void EndProgress() = 0;
  // Nested: the cursor is busy while the count is above 0.
  virtual void SetBusy(bool busy) = 0;
  // Keeps the window painted during long work on the calling thread.
  virtual void ProcessEvents() {}
  // Replaces the clipboard's text.
  virtual void SetClipboardText(const std::string& text) {}
  // The chosen path, or nothing when the dialog was cancelled.
  virtual std::optional<std::string> AskFileName(const TFileDialogRequest& request) { return std::nullopt; }
  // An input box starting with value; false when cancelled.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) { return false; }
};

// The installed implementation; a silent one (answers No/Cancel) until the
// shell or a test installs its own.
IUserInterface& UI();
// Installs ui (not owned); nullptr restores the silent one.
void SetUserInterface(IUserInterface* ui);

// Messages shown by work on another thread, kept for the thread that owns
// the user interface to show once the work is done: the windows belong to
// that thread. Questions get the silent answers; progress is not shown.
class TKeptMessages : public IUserInterface {
public:
  void ShowMessage(const std::string& text, TMsgKind kind) override { Messages.push_back({text, kind}); }
  TAnswer Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) override;
  void BeginProgress(const std::string&, int) override {}
  bool StepProgress(int) override { return true; }
  void EndProgress() override {}
  void SetBusy(bool) override {}
  // Shows the kept messages through UI(), in order, and forgets them.
  void ShowKept();

  struct TKept {
    std::string Text;
    TMsgKind Kind;
  };
  std::vector<TKept> Messages;
};

// While it lives, UI() on the thread that made it is ui; other threads
// keep the installed one.
class TThreadUserInterface {
public:
  explicit TThreadUserInterface(IUserInterface& ui);
  ~TThreadUserInterface();
  TThreadUserInterface(const TThreadUserInterface&) = delete;
  TThreadUserInterface& operator=(const TThreadUserInterface&) = delete;

private:
  IUserInterface* previous_;
};

// Text of a message key ("IDS_1141") of the data module's table, in the active language.
std::string LangText(std::string_view key);
// The text of a key whose "%1".."%9" take the arguments.
std::string LangTextWith(std::string_view key, const std::vector<std::string>& args);
// ShowMessage(LangText(key) + suffix).
void ShowLangMessage(std::string_view key, const std::string& suffix = {}, TMsgKind kind = TMsgKind::Information);
// Composes key texts and plain parts: {"IDS_1114", name, "IDS_1115"}; parts
// starting with "IDS_" are looked up, the others used as they are.
std::string ComposeLangText(const std::vector<std::string>& parts);

class TBusyCursor {
public:
  TBusyCursor() { UI().SetBusy(true); }
  ~TBusyCursor() { UI().SetBusy(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Progress that is ended whatever way the scope is left.
class TProgressScope {
public:
  TProgressScope(const std::string& caption, int max) { UI().BeginProgress(caption, max); }
  ~TProgressScope() { UI().EndProgress(); }
  bool Step(int position) { return UI().StepProgress(position); }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
};

// For tests: records everything and answers questions from a list.
class TScriptedUserInterface : public IUserInterface {
public:
  struct TQuestion {
    std::string text;
    TMsgButtons buttons;
  };
  std::vector<std::string> Messages;
  std::vector<TQuestion> Questions;
  std::deque<TAnswer> Answers;           // consumed front first
  TAnswer DefaultAnswer = TAnswer::No;   // when Answers is empty
  std::vector<int> ProgressSteps;
  int CancelAtStep = -1;                 // StepProgress returns false from this step on
  int BusyDepth = 0;
  int MaxBusyDepth = 0;
  int ProgressOpen = 0;
  std::string ClipboardText;
  // File dialogs and input boxes: what was asked, and the answers in turn
  // (nothing: Cancel; an empty list cancels too).
  std::vector<TFileDialogRequest> FileDialogs;
  std::deque<std::optional<std::string>> FileAnswers;
  std::vector<std::string> InputCaptions;
  std::deque<std::optional<std::string>> InputAnswers;

  void ShowMessage(const std::string& text, TMsgKind kind) override { Messages.push_back(text); }
  TAnswer Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) override;
  void BeginProgress(const std::string& caption, int max) override { ++ProgressOpen; }
  bool StepProgress(int position) override;
  void EndProgress() override { --ProgressOpen; }
  void SetBusy(bool busy) override;
  void SetClipboardText(const std::string& text) override { ClipboardText = text; }
  std::optional<std::string> AskFileName(const TFileDialogRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
};

// Installs a scripted interface for the life of a test.
class TScopedScriptedUI : public TScriptedUserInterface {
public:
  TScopedScriptedUI() { SetUserInterface(this); }
  ~TScopedScriptedUI() override { SetUserInterface(nullptr); }
};
