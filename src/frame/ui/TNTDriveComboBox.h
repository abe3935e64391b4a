// A drop-down list of the machine's drives with a picture per kind and, for
// fixed, optical, RAM and network drives, the label or network path. The
// floppy and card-import forms use it with FloppyDriveOptions() to pick a
// removable drive. Drives are named by device name where letters stood.
#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "frame/DriveList.h"

enum class TIconSize { tiSmallIcon, tiLargeIcon };

class TTNTDriveComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TTNTDriveComboBox(QWidget* parent = nullptr, TDriveSources sources = {});

  TDriveOptions Options() const { return options_; }
  // Rebuilds the list and selects the previous drive again.
  void SetOptions(TDriveOptions options);
  TTextCase TextCase() const { return textCase_; }
  void SetTextCase(TTextCase textCase);
  TIconSize IconSize() const { return iconSize_; }
  void SetIconSize(TIconSize size);

  // The current drive; empty for none.
  const std::string& Drive() const { return drive_; }
  // Selects the drive's item, the first item when it is not listed; an empty
  // name clears the selection. Changed follows every call that does something.
  void SetDrive(const std::string& name);
  const std::vector<TDriveInfos>& DriveInfos() const { return infos_; }
  virtual void BuildList();

signals:
  void Changed();

private:
  void ApplyIconSize();

  TDriveSources sources_;
  TDriveOptions options_;
  TTextCase textCase_ = TTextCase::tcLowerCase;
  TIconSize iconSize_ = TIconSize::tiSmallIcon;
  std::string drive_;
  std::vector<TDriveInfos> infos_;
};
