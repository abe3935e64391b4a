// The fabric search window: finds fabric files by name, folder, content,
// dates, attributes and size and shows each match as a thumbnail of its
// simulation preview with a one-line description; a double click opens the
// fabric and closes the window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/FabricSearch.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TDM;
class TXPThumbsView;

class TSearchForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchForm(TDM& dm, QWidget* parent = nullptr);
  ~TSearchForm() override;

  // Controls, named as the form names them.
  QLineEdit* Filename = nullptr;
  QLineEdit* Phrase = nullptr;
  QCheckBox* WholeWord = nullptr;
  QCheckBox* IgnoreCase = nullptr;
  QLineEdit* Location = nullptr;
  QCheckBox* Subfolders = nullptr;
  QPushButton* BrowseButton = nullptr;
  QComboBox* DateRangeChoice = nullptr;
  QCheckBox *AD = nullptr, *AT = nullptr, *BD = nullptr, *BT = nullptr;
  QDateEdit *AfterDate = nullptr, *BeforeDate = nullptr;
  QTimeEdit *AfterTime = nullptr, *BeforeTime = nullptr;
  QCheckBox *Archive = nullptr, *Readonly = nullptr, *Hidden = nullptr, *System = nullptr, *Directory = nullptr;
  QCheckBox* ExactAttr = nullptr;
  QSpinBox *SizeMin = nullptr, *SizeMax = nullptr;
  QPushButton* FindButton = nullptr;
  QPushButton* StopButton = nullptr;
  QPushButton* ClearBtn = nullptr;
  QLabel* Animate = nullptr;
  TXPThumbsView* ieThumb = nullptr;
  QTabWidget* Tabs = nullptr;

  // The folder dialog (caption, start folder); tests replace it.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)> AskFolder;

  void FindButtonClick();
  void StopButtonClick();
  void BrowseButtonClick();
  bool Searching() const { return find_.Busy(); }
  // The criteria the search was last started with.
  const TFindFileCriteria& Criteria() const { return find_.Criteria; }
  // The status text of the last finished search.
  const std::string& Summary() const { return summary_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void SearchFinished();
  void OpenSelected();
  void Translate(int language);

  TDM& dm_;
  TFindFile find_;
  int folders_ = 0;
  std::uint32_t startTick_ = 0;
  std::string summary_;
  int translator_ = 0;
};

// The open search window, or null.
extern TSearchForm* SearchForm;
