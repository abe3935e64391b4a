// The format loop writes all 80 cylinders even after a failure, so that one
// weak cylinder does not leave the rest of an old card on the floppy.
#include "production/ui/FloppyF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TNTDriveComboBox.h"
#include "frame/ui/TranslatedControl.h"

// One setup object, built on the first call, serves the whole program. The form's constructor
// reads it once for its combo box and device folder, so a change must come before the form is
// made, while IsFloppyDrive reads it again at each call.
TFloppyDriveSetup& FloppyDriveSetup() {
  static TFloppyDriveSetup setup;
  return setup;
}

// Builds the drive list anew at each call instead of trusting the combo box, so a name is accepted
// only if the drive is listed as removable at that moment. The comparison is exact, against names
// requested in lower case.
bool IsFloppyDrive(const std::string& name) {
  if (name.empty()) return false;
  for (const TDriveInfos& d : BuildDriveList(FloppyDriveSetup().Sources, FloppyDriveOptions(), TTextCase::tcLowerCase))
    if (d.Name == name && d.Type == TDriveType::Removable) return true;
  return false;
}

std::string SelectedRemovableDrive(const TTNTDriveComboBox& combo) {
  return IsFloppyDrive(combo.Drive()) ? combo.Drive() : std::string();
}

TFloppyForm::TFloppyForm(TMainWindow& form, QWidget* parent) : QDialog(parent), form_(form) {
  setObjectName("FloppyForm");
  FollowLanguage(this, "FloppyForm", "Caption", "Formatage de disquette Stäubli ", "windowTitle");
  cbDrive = new TTNTDriveComboBox(this, FloppyDriveSetup().Sources);
  cbDrive->setObjectName("cbDrive");
  cbDrive->SetOptions(FloppyDriveOptions());
  JC3BTN = new QPushButton(QString::fromUtf8("Stäubli JC3"), this);
  JC3BTN->setObjectName("JC3BTN");
  JC4Btn = new QPushButton(QString::fromUtf8("Stäubli JC4"), this);
  JC4Btn->setObjectName("JC4Btn");
  OkBtn = Following(new QPushButton(this), "MessageForm", "OK", "Ok");
  ProgressLabel = new QLabel(this);
  ProgressLabel->setMinimumWidth(180);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(JC3BTN);
  buttons->addWidget(JC4Btn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cbDrive);
  layout->addLayout(buttons);
  layout->addWidget(ProgressLabel);
  layout->addWidget(OkBtn, 0, Qt::AlignRight);

  DirDisk.NeedWriteWarn = false;
  DirDisk.SetRetries(10);
  DirDisk.DeviceFolder = FloppyDriveSetup().DeviceFolder;
  DirDisk.SetDriveName("fd0");
  cbDrive->SetDrive("fd0");
  // CloseDevice is called on the class, not on DirDisk, so the state it acts on is not tied to one
  // form. The destructor and both ends of Format call it too.
  TDirDisk::CloseDevice();
  connect(JC3BTN, &QPushButton::clicked, this, [this] { JC3BTNClick(); });
  connect(JC4Btn, &QPushButton::clicked, this, [this] { JC4BtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TFloppyForm::~TFloppyForm() { TDirDisk::CloseDevice(); }

// Nothing is written until a removable drive is selected and the user answers Yes; an empty drive
// name ends the method without a message.
void TFloppyForm::Format(bool jc4) {
  const std::string drive = SelectedRemovableDrive(*cbDrive);
  if (drive.empty()) return;
  const std::string question = jc4 ? FormText("FloppyForm", "IDS_0", "Do you really want to format this JC4 floppy?")
                                   : FormText("FloppyForm", "IDS_5", "Do you really want to format this JC3 floppy?");
  if (UI().Ask(question, TMsgButtons::YesNo) != TAnswer::Yes) return;
  const std::vector<std::uint8_t> image = BlankStaubliFloppy(jc4);
  TDirDisk::CloseDevice();
  const std::string track = FormText("FloppyForm", "IDS_1", "Writting Track");
  // The last argument before the callback is the highest cylinder index, not a count. The callback
  // turns its index into a percentage and a label: c = 40 of 80 cylinders gives 50 and "41/80".
  // The last one, c = 79, gives 98, so the bar never reaches 100 and is put back to 0 after the
  // loop.
  const std::vector<int> failed = WriteFloppyCylinders(DirDisk, drive, image, FloppyCylinders - 1, [&](int c) {
    form_.SetStatusProgress(c * 100 / FloppyCylinders, 100);
    ProgressLabel->setText(QString::fromStdString(track + std::to_string(c + 1) + "/80"));
    UI().ProcessEvents();
  });
  TDirDisk::CloseDevice();
  form_.SetStatusProgress(0, 100);
  ProgressLabel->clear();
  // The result lists the cylinders that failed, so a single entry is enough for the failure
  // message.
  if (failed.empty()) UI().ShowMessage(FormText("FloppyForm", "IDS_4", "Formatting terminated"));
  else if (jc4) UI().ShowMessage(FormText("FloppyForm", "IDS_3", "Fails to format the JC4 floppy."), TMsgKind::Error);
  else UI().ShowMessage(FormText("FloppyForm", "IDS_8", "Fails to format the JC3 floppy."), TMsgKind::Error);
}
