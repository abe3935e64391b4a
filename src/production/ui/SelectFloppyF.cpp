/*
 * Asks for a floppy drive and a card name, and keeps both for the next time. Two function-level
 * statics hold the choice; the constructor fills the fields from them and done() writes the fields
 * back. A caller can therefore preset the values before opening the dialog and read them after it
 * closes.
 */
#include "production/ui/SelectFloppyF.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

#include "production/ui/FloppyF.h"
#include "frame/ui/TNTDriveComboBox.h"
#include "frame/ui/TranslatedControl.h"

std::string& SelectedFloppyDrive() {
  static std::string drive = "fd0";
  return drive;
}

// Empty until a caller or a closed dialog sets it; while it is empty the dialog proposes "Tissu1".
std::string& SelectedCardName() {
  static std::string name;
  return name;
}

TSelectFloppyForm::TSelectFloppyForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectFloppyForm");
  FollowLanguage(this, "SelectFloppyForm", "Caption", "Selectionner le lecteur de disquette", "windowTitle");
  cbDrive = new TTNTDriveComboBox(this, FloppyDriveSetup().Sources);
  cbDrive->setObjectName("cbDrive");
  cbDrive->SetOptions(FloppyDriveOptions());
  cbDrive->SetDrive(SelectedFloppyDrive());
  JC4NameEdit = new QLineEdit("Tissu1", this);
  JC4NameEdit->setObjectName("JC4NameEdit");
  // The export names the card after the fabric when it can.
  if (!SelectedCardName().empty()) JC4NameEdit->setText(QString::fromStdString(SelectedCardName()));
  auto* buttons = new QDialogButtonBox(this);
  FollowLanguage(buttons->addButton("Ok", QDialogButtonBox::AcceptRole), "MessageForm", "OK", "Ok");
  FollowLanguage(buttons->addButton("Annuler", QDialogButtonBox::RejectRole), "MessageForm", "Cancel", "Annuler");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QFormLayout(this);
  // The first entry spells out the tuple type so that the second can be given as plain braces.
  for (auto [key, french, field] : {std::tuple<const char*, const char*, QWidget*>{"DriveLabel", "Lecteur", cbDrive},
                                    {"NameLabel", "Nom du carton", JC4NameEdit}}) {
    auto* label = new QLabel(this);
    FollowLanguage(label, "SelectFloppyForm", key, french);
    layout->addRow(label, field);
  }
  layout->addRow(buttons);
}

// Accept and reject both end here, so cancelling stores the fields too; callers must go by the
// result, not by changed values.
void TSelectFloppyForm::done(int result) {
  SelectedFloppyDrive() = cbDrive->Drive();
  SelectedCardName() = JC4NameEdit->text().toStdString();
  QDialog::done(result);
}
