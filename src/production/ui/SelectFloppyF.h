// "Selectionner le lecteur de disquette": the drive and the card name of a
// JC3 or JC4 export. The choice outlives the dialog in two module values,
// so that the next export starts from it.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class TTNTDriveComboBox;

// The drive of the last choice ("fd0" at start) and the card name.
std::string& SelectedFloppyDrive();
std::string& SelectedCardName();

class TSelectFloppyForm : public QDialog {
  Q_OBJECT
public:
  explicit TSelectFloppyForm(QWidget* parent = nullptr);

  TTNTDriveComboBox* cbDrive = nullptr;
  QLineEdit* JC4NameEdit = nullptr;

  // The dialog's answer, with the two values stored.
  void done(int result) override;
};
