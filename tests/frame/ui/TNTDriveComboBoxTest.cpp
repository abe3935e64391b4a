// The drive combo box on a fake sysfs tree: the floppy forms' list, choosing
// by device name, and the change event.
#include "frame/ui/TNTDriveComboBox.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Builds the files the combo reads in place of the real system: a sysfs tree with one folder per
// block device, a mount table and an empty labels folder. They vanish with dir, so the tests
// declare dir before the combo.
TDriveSources ComboFakeTree(const QTemporaryDir& dir) {
  const fs::path root = dir.path().toStdString();
  auto device = [&](const char* name, const char* removable) {
    fs::create_directories(root / "sys/block" / name);
    std::ofstream(root / "sys/block" / name / "removable") << removable << "\n";
    std::ofstream(root / "sys/block" / name / "size") << "100\n";
  };
  device("sda", "0");
  device("sdb", "1");
  device("sdc", "1");
  device("sr0", "1");
  fs::create_directories(root / "labels");
  // Fields as in /proc/mounts: source, mount point, type, options and two numbers.
  std::ofstream(root / "mounts") << "//srv/x /mnt/x cifs rw 0 0\n";
  return {(root / "sys").string(), (root / "mounts").string(), (root / "labels").string()};
}

TEST(TNTDriveComboBox, FloppyOptionsListTheRemovableDrivesAndSelectByName) {
  QTemporaryDir dir;
  TTNTDriveComboBox combo(nullptr, ComboFakeTree(dir));
  // Four block devices and the one network mount.
  EXPECT_EQ(combo.count(), 5);  // every kind without options
  int changes = 0;
  QObject::connect(&combo, &TTNTDriveComboBox::Changed, [&] { ++changes; });
  combo.SetOptions(FloppyDriveOptions());
  // sr0 is marked removable as well, but the floppy options leave it out, so only sdb and sdc
  // remain.
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(0), "sdb:");
  EXPECT_EQ(combo.itemText(1), "sdc:");
  // Names match without regard to case, and Drive() gives the device's own spelling.
  combo.SetDrive("SDC");
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.Drive(), "sdc");
  const int before = changes;
  combo.SetDrive("sdc");  // already selected: nothing
  EXPECT_EQ(changes, before);
  combo.SetDrive("fd7");  // not listed: the first item
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(changes, before + 1);
  combo.SetDrive("");
  EXPECT_EQ(combo.currentIndex(), -1);
  // Picking an item makes its drive current.
  emit combo.activated(1);
  // The emitted signal alone would leave the index at -1; the combo's own handler has to set both
  // drive and index.
  EXPECT_EQ(combo.Drive(), "sdc");
  EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(TNTDriveComboBox, UpperCaseAndLargeIconsRebuildAndKeepTheDrive) {
  QTemporaryDir dir;
  TTNTDriveComboBox combo(nullptr, ComboFakeTree(dir));
  combo.SetDrive("sr0");
  combo.SetTextCase(TTextCase::tcUpperCase);
  EXPECT_EQ(combo.currentText(), "SR0: []");
  combo.SetIconSize(TIconSize::tiLargeIcon);
  EXPECT_EQ(combo.iconSize(), QSize(32, 32));
  EXPECT_EQ(combo.currentText(), "SR0: []");
  // Upper case applies to the share's name but not to the mount point, since Linux paths depend on
  // case.
  EXPECT_EQ(combo.itemText(combo.count() - 1), "/mnt/x: //SRV/X");
}

}  // namespace
