// The fabric explorer: a folder tree on the left and the preview pictures of
// the fabric files of the chosen folder on the right; a double click opens
// a fabric and closes the explorer.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QFileSystemModel;
class QTreeView;
class QAction;
class QGroupBox;
class TDM;
class TXPThumbsView;

class TThumbform : public QWidget {
  Q_OBJECT
 public:
  explicit TThumbform(TDM& dm, QWidget* parent = nullptr);
  ~TThumbform() override;

  QTreeView* VirtualExplorerTreeview1 = nullptr;
  TXPThumbsView* ImageEnMView1 = nullptr;
  QAction* ActGoUp = nullptr;
  QAction* ActReset = nullptr;
  QAction* ActRefresh = nullptr;
  // The folder dialog (caption, start folder); tests replace it.
  std::function<std::optional<std::string>(const std::string& start)> AskFolder;

  // The tree's root folder and the folder shown.
  std::string RootFolder() const;
  const std::string& ShownFolder() const { return shown_; }
  void ShowFolder(const std::string& folder);
  void SetRoot(const std::string& folder);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Translate(int language);
  void Progress(int percent);
  void SetWaiting(bool waiting);
  void OpenSelected();

  TDM& dm_;
  QFileSystemModel* folders_ = nullptr;
  QGroupBox* group_ = nullptr;
  std::string shown_;
  bool waiting_ = false;
  bool shownOnce_ = false;
  int translator_ = 0;
};

// The open explorer, or null.
extern TThumbform* Thumbform;
