// What the windows that keep a list of prints share (the several-fabrics
// list, the batch print's task list): the fabrics' thumbnails, the rows of a
// list grouped by fabric, and their list file's open, save and clear, which
// ask and answer alike; only the kind of file and what is read differ.
#pragma once

#include <QFont>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TXPThumbsView;

// The fabrics' thumbnails with their previews, disabled until the window
// allows a choice; a click on one calls choose with its file.
TXPThumbsView* NewFabricThumbs(QWidget* parent, std::function<void(const std::string& fabricFile)> choose);

// The groups of a list shown by fabric: each fabric's header row, bold navy
// on aqua across the tree's columns, made when its first print comes.
class TFabricGroups {
public:
  explicit TFabricGroups(QTreeWidget* tree);
  QTreeWidgetItem* Header(const std::string& fabricName);

private:
  QTreeWidget* tree_;
  QFont bold_;
  std::vector<std::pair<std::string, QTreeWidgetItem*>> groups_;
};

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
