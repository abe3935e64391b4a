// The dobby loom export dialog: a side bar of machines by family, one page
// per machine with its few settings and buttons, and the shaft count and
// card-repeat choice shared by the pages. Each button asks for a file and
// calls the family's writer (or reader) of the production core.
#pragma once

#include <QDialog>
#include <memory>
#include <QString>
#include <QStringList>

#include "production/CardRepeat.h"
#include "production/ui/HandheldLink.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TDM;
class TFormTranslator;

class TMachineForm : public QDialog {
  Q_OBJECT
public:
  TMachineForm(TDM& dm, QWidget* parent = nullptr);
  ~TMachineForm() override;

  // Adds a machine page under a side-bar panel (made on first use); each
  // item caption shows the page. Returns the page's index.
  int AddMachinePage(const QString& panel, const QStringList& items, QWidget* page);
  void ShowPage(int index);
  int CurrentPage() const;

  int ShaftCount() const;
  TCardRepeatChoice CardRepeatChoice() const;
  // Whether the Sulzer page writes the PAS-2000 pair; kept between openings.
  static bool SulzerPasMode;

private:
  QWidget* BuildStaubli1858Page();
  QWidget* BuildHandheldPage();
  QWidget* BuildPcsPage();
  QWidget* BuildPatternEditorPage();
  QWidget* BuildDornierPage();
  QWidget* BuildSmitPage();
  QWidget* BuildSulzerDSPage();
  QWidget* BuildLeonardoPage();
  QWidget* BuildEditArtPage();
  QWidget* BuildMuloadPage();
  QWidget* BuildDeltaPage();
  QWidget* BuildVegaPage();
  QWidget* BuildCciPages(int which);
  void SetSulzerPasMode(bool on);
  QPushButton* AddButton(QWidget* page, const char* name, const QString& caption, void (TMachineForm::*handler)());
  // Widgets whose caption follows the language, under the key given.
  QLabel* TextLabel(const char* key, const char* french, QWidget* parent);
  template <class TWidget>
  TWidget* Texted(const char* key, const char* french, TWidget* widget);
  std::unique_ptr<TFormTranslator> translator_;

  // Asks before a card that cuts the peg plan is written; false writes nothing.
  bool ConfirmCardRepeat();
  // Asks before a file that takes the toolbar's shafts leaves out shafts of a
  // fabric with more than the toolbar can be set to; false writes nothing.
  bool ConfirmShaftCount();
  // The save (or open) dialog; empty when cancelled.
  std::string AskFile(const std::string& filter, const std::string& defaultExt, bool save);

  void ImportStaubli();
  void ExportStaubli1858();
  void SendToHandheld();
  void ReceiveFromHandheld();
  void ExportPcs();
  void ExportPatternEditor();
  void ExportDotech();
  void ExportDoStyle();
  void ExportDoWeave();
  void ExportG6300();
  void ExportSulzerDS();
  void ImportPas2000();
  void ExportPid();
  void ExportPiw();
  void ExportMuload();
  void ExportDelta();
  void ExportVegaKL();
  void ExportSuperVega();
  void ExportCciWarper();
  void ExportCciLoom();
  void ExportCciSf2();

  TDM& dm_;
  QTreeWidget* sideBar_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QSpinBox* shafts_ = nullptr;
  QRadioButton* weftPattern_ = nullptr;
  QRadioButton* carton_ = nullptr;
  QRadioButton* ppdc_ = nullptr;
  QListWidget* loomType1858_ = nullptr;
  QListWidget* loomType1859_ = nullptr;
  THandheldLamps handheldLamps_;
  QComboBox* peMachineType_ = nullptr;
  QLineEdit* peId_ = nullptr;
  QLineEdit* peName_ = nullptr;
  QLineEdit* dotechName_ = nullptr;
  QLineEdit* sulzerName_ = nullptr;
  QWidget* sulzerNameLabel_ = nullptr;
  QButtonGroup* sulzerLoom_ = nullptr;
  QPushButton* openPas2000_ = nullptr;
  int sulzerPage_ = -1;
  QWidget* deltaPage_ = nullptr;
  QWidget* vegaPage_ = nullptr;
  QWidget* cciPages_[3] = {};
};
