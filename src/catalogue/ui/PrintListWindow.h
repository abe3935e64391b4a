// What the windows that keep a list of prints share (the several-fabrics
// list, the batch print's task list): their list file's open, save and
// clear ask and answer alike; only the kind of file and what is read differ.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct TListFileKind {
  const char* Filter;      // "liste de taches|*.tsk"
  const char* DefaultExt;  // "tsk"
};

// Asks where to save (an existing file only after the user confirmed) and
// writes the list there with save; a failed write is shown.
void SaveListFile(const TListFileKind& kind, const std::function<bool(const std::string& file)>& save);
// The list file to open; nothing when the user cancelled.
std::optional<std::string> AskListFileToOpen(const TListFileKind& kind);
// Reads file with load; a refused file is shown and gives false.
bool LoadListFile(const std::string& file, const std::function<void(const std::string& file)>& load);
// True when the user answered yes to question.
bool ConfirmClearList(const std::string& question);
