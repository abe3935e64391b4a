#include "catalogue/ui/PrintListWindow.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

void SaveListFile(const TListFileKind& kind, const std::function<bool(const std::string& file)>& save) {
  TFileDialogRequest r;
  r.Filter = kind.Filter;
  r.DefaultExt = kind.DefaultExt;
  r.Save = true;
  r.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(r);
  if (file && !save(*file)) UI().ShowMessage(LastWriteError(), TMsgKind::Error);
}

std::optional<std::string> AskListFileToOpen(const TListFileKind& kind) {
  TFileDialogRequest r;
  r.Filter = kind.Filter;
  return UI().AskFileName(r);
}

bool LoadListFile(const std::string& file, const std::function<void(const std::string& file)>& load) {
  try {
    load(file);
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
  return true;
}

bool ConfirmClearList(const std::string& question) { return UI().Ask(question, TMsgButtons::YesNo) == TAnswer::Yes; }
