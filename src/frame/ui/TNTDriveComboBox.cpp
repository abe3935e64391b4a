// The pictures are the style's drive icons; the list itself is DriveList's.
#include "frame/ui/TNTDriveComboBox.h"

#include <QDir>
#include <QStyle>

namespace {

QIcon DriveComboIcon(QStyle* style, TDriveType type) {
  switch (type) {
    case TDriveType::Removable: return style->standardIcon(QStyle::SP_DriveFDIcon);
    case TDriveType::Fixed: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case TDriveType::Remote: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case TDriveType::CDROM: return style->standardIcon(QStyle::SP_DriveCDIcon);
    case TDriveType::RAMDisk: return style->standardIcon(QStyle::SP_ComputerIcon);
    case TDriveType::Unknown: return style->standardIcon(QStyle::SP_DriveDVDIcon);
    case TDriveType::NoRootDir: return {};
  }
  return {};
}

// drive_ is kept in the case that textCase_ asks for, while a caller may pass a name in another,
// so case is ignored.
bool DriveNamesEqual(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

TTNTDriveComboBox::TTNTDriveComboBox(QWidget* parent, TDriveSources sources)
    : QComboBox(parent), sources_(std::move(sources)) {
  setEditable(false);
  ApplyIconSize();
  // The drive of the current folder is current; none on a network folder.
  drive_ = DriveOfPath(QDir::currentPath().toStdString(), sources_);
  BuildList();
  // A copy, as SetDrive takes a reference and clearing drive_ would empty the name with it.
  const std::string start = drive_;
  drive_.clear();
  SetDrive(start);
  // activated comes only from the user's choice, so the setCurrentIndex calls in SetDrive do not
  // lead back here.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < int(infos_.size())) SetDrive(infos_[std::size_t(index)].Name);
  });
}

void TTNTDriveComboBox::ApplyIconSize() {
  const int side = iconSize_ == TIconSize::tiLargeIcon ? 32 : 16;
  setIconSize(QSize(side, side));
}

void TTNTDriveComboBox::BuildList() {
  const QSignalBlocker quiet(this);
  clear();
  infos_ = BuildDriveList(sources_, options_, textCase_);
  for (const auto& info : infos_) addItem(DriveComboIcon(style(), info.Type), QString::fromStdString(info.Text));
  // QComboBox selects the first item added to an empty box; that selection is taken off again, and
  // the callers here follow with SetDrive to choose the drive. Row i stands for infos_[i], which
  // the activated handler relies on.
  setCurrentIndex(-1);
}

void TTNTDriveComboBox::SetDrive(const std::string& name) {
  // The same name returns early only while an item is selected. After BuildList the index is -1,
  // so the previous drive is selected anew and Changed is emitted even though the drive is the
  // same.
  if (currentIndex() >= 0 && DriveNamesEqual(name, drive_)) return;
  if (name.empty()) {
    drive_.clear();
    setCurrentIndex(-1);
  } else {
    QString cased = QString::fromStdString(name);
    drive_ = (textCase_ == TTextCase::tcUpperCase ? cased.toUpper() : cased.toLower()).toStdString();
    int index = DriveItemIndex(infos_, drive_);
    if (index < 0 && !infos_.empty()) index = 0;
    setCurrentIndex(index);
  }
  emit Changed();
}

void TTNTDriveComboBox::SetOptions(TDriveOptions options) {
  options_ = options;
  const std::string previous = drive_;
  BuildList();
  drive_.clear();
  SetDrive(previous);
}

void TTNTDriveComboBox::SetTextCase(TTextCase textCase) {
  if (textCase == textCase_) return;
  textCase_ = textCase;
  const std::string previous = drive_;
  BuildList();
  drive_.clear();
  // Puts the name itself into the new case too: after a switch to tcUpperCase, sda1 becomes SDA1.
  SetDrive(previous);
}

void TTNTDriveComboBox::SetIconSize(TIconSize size) {
  if (size == iconSize_) return;
  iconSize_ = size;
  ApplyIconSize();
  const std::string previous = drive_;
  BuildList();
  drive_.clear();
  SetDrive(previous);
}
