#include "production/ui/SelectFloppyF.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "production/ui/FloppyF.h"
#include "frame/ui/TNTDriveComboBox.h"

std::string& SelectedFloppyDrive() {
  static std::string drive = "fd0";
  return drive;
}

std::string& SelectedCardName() {
  static std::string name;
  return name;
}

TSelectFloppyForm::TSelectFloppyForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectFloppyForm");
  setWindowTitle("Selectionner le lecteur de disquette");
  cbDrive = new TTNTDriveComboBox(this, FloppyDriveSetup().Sources);
  cbDrive->setObjectName("cbDrive");
  cbDrive->SetOptions(FloppyDriveOptions());
  cbDrive->SetDrive(SelectedFloppyDrive());
  JC4NameEdit = new QLineEdit("Tissu1", this);
  JC4NameEdit->setObjectName("JC4NameEdit");
  // The export names the card after the fabric when it can.
  if (!SelectedCardName().empty()) JC4NameEdit->setText(QString::fromStdString(SelectedCardName()));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QFormLayout(this);
  layout->addRow("Lecteur", cbDrive);
  layout->addRow("Nom du carton", JC4NameEdit);
  layout->addRow(buttons);
}

void TSelectFloppyForm::done(int result) {
  SelectedFloppyDrive() = cbDrive->Drive();
  SelectedCardName() = JC4NameEdit->text().toStdString();
  QDialog::done(result);
}
