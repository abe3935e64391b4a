// "Formatage de disquette Stäubli ": prepares a blank JC3 or JC4 floppy in a
// removable drive by writing every cylinder of the controller's blank image.
// The floppy forms share where their drives are found, which tests point at
// a fake tree and a folder of image files.
#pragma once

#include <QDialog>
#include <string>

#include "production/DirDisk.h"
#include "frame/DriveList.h"

class QLabel;
class QPushButton;
class TMainWindow;
class TTNTDriveComboBox;

struct TFloppyDriveSetup {
  TDriveSources Sources;
  std::string DeviceFolder = "/dev";
};
TFloppyDriveSetup& FloppyDriveSetup();
// A removable drive of the machine: where letters A and B stood, any drive
// that the floppy list offers will do.
bool IsFloppyDrive(const std::string& name);
// The combo box's drive when it is a floppy drive; empty otherwise.
std::string SelectedRemovableDrive(const TTNTDriveComboBox& combo);

class TFloppyForm : public QDialog {
  Q_OBJECT
public:
  explicit TFloppyForm(TMainWindow& form, QWidget* parent = nullptr);
  ~TFloppyForm() override;

  TTNTDriveComboBox* cbDrive = nullptr;
  QPushButton* JC3BTN = nullptr;
  QPushButton* JC4Btn = nullptr;
  QPushButton* OkBtn = nullptr;
  QLabel* ProgressLabel = nullptr;
  TDirDisk DirDisk;

  void JC3BTNClick() { Format(false); }
  void JC4BtnClick() { Format(true); }

private:
  void Format(bool jc4);
  TMainWindow& form_;
};
