/*
 * Picks the interface that answers calls made through UI() and turns message keys into text. An
 * override for the calling thread wins over the installed pointer, and a static silent object
 * answers when neither is set, so UI() can always return a reference. Neither pointer owns its
 * object: it has to outlive the time it stays set. The scripted methods record a call first and
 * then take the next answer from the front of a queue.
 */
#include "platform/UserInterface.h"

#include <atomic>
#include <utility>

#include "platform/Translation.h"

namespace {

// Until the shell or a test installs its own: nothing is shown, questions get No/Cancel.
class TSilentUserInterface : public IUserInterface {
public:
  void ShowMessage(const std::string&, TMsgKind) override {}
  TAnswer Ask(const std::string&, TMsgButtons buttons, TMsgKind) override {
    return buttons == TMsgButtons::Ok || buttons == TMsgButtons::OkCancel ? TAnswer::Cancel : TAnswer::No;
  }
  void BeginProgress(const std::string&, int) override {}
  bool StepProgress(int) override { return true; }
  void EndProgress() override {}
  void SetBusy(bool) override {}
};

TSilentUserInterface silent;
std::atomic<IUserInterface*> installed{nullptr};
thread_local IUserInterface* onThisThread = nullptr;

}  // namespace

IUserInterface& UI() {
  if (onThisThread) return *onThisThread;
  IUserInterface* ui = installed.load();
  return ui ? *ui : silent;
}

// The replaced pointer is kept so that scopes can nest. Each must end on the thread that made it,
// the inner before the outer, because the destructor writes back to that thread's own variable.
TThreadUserInterface::TThreadUserInterface(IUserInterface& ui) : previous_(std::exchange(onThisThread, &ui)) {}

TThreadUserInterface::~TThreadUserInterface() { onThisThread = previous_; }

TAnswer TKeptMessages::Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) {
  return silent.Ask(text, buttons, kind);
}

void TKeptMessages::ShowKept() {
  // The list is emptied before the first message is shown, so a message kept meanwhile goes into
  // the fresh list and cannot invalidate this loop.
  for (const auto& m : std::exchange(Messages, {})) UI().ShowMessage(m.Text, m.Kind);
}

void SetUserInterface(IUserInterface* ui) { installed.store(ui); }

std::string LangText(std::string_view key) { return TTranslationStore::Instance().Text("DM", key); }

std::string LangTextWith(std::string_view key, const std::vector<std::string>& args) {
  return FillPlaceholders(LangText(key), args);
}

void ShowLangMessage(std::string_view key, const std::string& suffix, TMsgKind kind) {
  UI().ShowMessage(LangText(key) + suffix, kind);
}

std::string ComposeLangText(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p.rfind("IDS_", 0) == 0 ? LangText(p) : p;
  return out;
}

TAnswer TScriptedUserInterface::Ask(const std::string& text, TMsgButtons buttons, TMsgKind) {
  Questions.push_back({text, buttons});
  if (Answers.empty()) return DefaultAnswer;
  TAnswer a = Answers.front();
  Answers.pop_front();
  return a;
}

bool TScriptedUserInterface::StepProgress(int position) {
  ProgressSteps.push_back(position);
  // Counts calls, not positions: with CancelAtStep 3 the first two calls return true and the third
  // and later ones false.
  return CancelAtStep < 0 || static_cast<int>(ProgressSteps.size()) < CancelAtStep;
}

void TScriptedUserInterface::SetBusy(bool busy) {
  BusyDepth += busy ? 1 : -1;
  if (BusyDepth > MaxBusyDepth) MaxBusyDepth = BusyDepth;
}

std::optional<std::string> TScriptedUserInterface::AskFileName(const TFileDialogRequest& request) {
  FileDialogs.push_back(request);
  if (FileAnswers.empty()) return std::nullopt;
  auto a = FileAnswers.front();
  FileAnswers.pop_front();
  return a;
}

bool TScriptedUserInterface::InputQuery(const std::string& caption, const std::string&, std::string& value) {
  InputCaptions.push_back(caption);
  if (InputAnswers.empty()) return false;
  auto a = InputAnswers.front();
  InputAnswers.pop_front();
  if (!a) return false;
  value = *a;
  return true;
}
