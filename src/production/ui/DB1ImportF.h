// The batch import of ".db1" cards: a model fabric chosen from the fabric
// files of a folder (shown by the preview stored in the file), the cards to
// convert, their loom type and the destination folder.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TDM;

class TDB1Importer : public QWidget {
  Q_OBJECT
public:
  TDB1Importer(TDM& dm, QWidget* parent = nullptr);

  void SetModelFolder(const QString& folder);
  void SetCardFolder(const QString& folder);
  void SetDestinationFolder(const QString& folder);
  // Ticks every card (all true) or none.
  void SelectAll(bool all);
  void Convert();

private:
  void ShowPreview();
  void UpdateConvertEnabled();

  TDM& dm_;
  QLineEdit* modelFolder_ = nullptr;
  QListWidget* models_ = nullptr;
  QLabel* preview_ = nullptr;
  QLineEdit* cardFolder_ = nullptr;
  QListWidget* cards_ = nullptr;
  QComboBox* loomType_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* convert_ = nullptr;
};
