// The drive list on a fake sysfs tree: kinds, labels, the floppy forms'
// options, network mounts and choosing an item by device name.
#include "frame/DriveList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each instance owns a scratch folder named by process id and a counter, so test programs running
// side by side and several trees in one process stay apart. The tree starts nearly bare: only the
// label folder exists until Device and Mounts add to it.
class DriveTree {
public:
  DriveTree() {
    root_ = fs::temp_directory_path() / ("weave-drives-" + std::to_string(::getpid()) + "-" + std::to_string(count_++));
    fs::create_directories(root_);
    src.SysRoot = (root_ / "sys").string();
    src.MountsFile = (root_ / "mounts").string();
    src.LabelDir = (root_ / "by-label").string();
    fs::create_directories(src.LabelDir);
  }
  ~DriveTree() {
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Partitions are subfolders of the device's own folder, as sysfs has them, and both attribute
  // files end in a newline that the reader has to cope with.
  void Device(const std::string& name, bool removable, const std::string& size = "2880",
              std::initializer_list<const char*> partitions = {}) {
    fs::path dev = fs::path(src.SysRoot) / "block" / name;
    fs::create_directories(dev);
    Write(dev / "removable", removable ? "1\n" : "0\n");
    Write(dev / "size", size + "\n");
    for (const char* p : partitions) fs::create_directories(dev / p);
  }
  void Label(const std::string& label, const std::string& target) {
    // The relative target names nothing inside this tree, so the link dangles and the device name
    // has to come from the link's own text.
    fs::create_symlink("../../" + target, fs::path(src.LabelDir) / label);
  }
  void Mounts(const std::string& text) { Write(src.MountsFile, text); }
  TDriveSources src;

private:
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  fs::path root_;
  static inline int count_ = 0;
};

std::vector<std::string> DriveTexts(const std::vector<TDriveInfos>& items) {
  std::vector<std::string> texts;
  for (const auto& i : items) texts.push_back(i.Text);
  return texts;
}

// Two USB sticks, a disk with a labelled partition, an optical drive, a RAM
// disk, an unused loop device and a network share.
void DriveMachine(DriveTree& t) {
  t.Device("sda", false, "500118192", {"sda1", "sda2"});
  t.Device("sdb", true, "0");
  t.Device("sdc", true, "15633408", {"sdc1"});
  t.Device("sr0", true, "0");
  t.Device("zram0", false, "8388608");
  t.Device("loop0", false, "0");
  t.Device("nvme0n1", false, "1000215216");
  // A space in a label is stored as \x20, as udev writes it, while the mounts text below uses the
  // octal \040. Both must come out as plain spaces in the list.
  t.Label("Data\\x20Disk", "sda2");
  t.Label("STICK", "sdc1");
  t.Label("DVD", "sr0");
  t.Mounts("/dev/sda2 / ext4 rw 0 0\nproc /proc proc rw 0 0\n//server/share /mnt/my\\040share cifs rw 0 0\n"
           "nas:/export /net/nas nfs4 rw 0 0\n");
}

TEST(DriveList, FloppyFormsListOnlyTheRemovableDevicesWithoutLabels) {
  DriveTree t;
  DriveMachine(t);
  auto items = BuildDriveList(t.src, FloppyDriveOptions(), TTextCase::tcLowerCase);
  // sr0 also has its removable flag set, yet it counts as an optical drive and stays out. The
  // label STICK on sdc1 is not shown for sdc.
  EXPECT_EQ(DriveTexts(items), (std::vector<std::string>{"sdb:", "sdc:"}));
  for (const auto& i : items) EXPECT_EQ(i.Type, TDriveType::Removable);
}

TEST(DriveList, EmptyOptionsListEveryKind) {
  DriveTree t;
  DriveMachine(t);
  auto items = BuildDriveList(t.src, {}, TTextCase::tcLowerCase);
  // Block devices come first in name order, then the network mounts. A fixed disk without a label
  // still gets empty brackets, and sda takes its label from its partition sda2.
  EXPECT_EQ(DriveTexts(items),
            (std::vector<std::string>{"loop0:", "nvme0n1: []", "sda: [data disk]", "sdb:", "sdc:", "sr0: [dvd]",
                                      "zram0: []", "/mnt/my share: //server/share", "/net/nas: nas:/export"}));
  std::vector<TDriveType> kinds;
  for (const auto& i : items) kinds.push_back(i.Type);
  using K = TDriveType;
  EXPECT_EQ(kinds, (std::vector<K>{K::NoRootDir, K::Fixed, K::Fixed, K::Removable, K::Removable, K::CDROM, K::RAMDisk,
                                   K::Remote, K::Remote}));
  auto upper = BuildDriveList(t.src, {TDriveOption::doNoNetwork, TDriveOption::doNoFree}, TTextCase::tcUpperCase);
  EXPECT_EQ(DriveTexts(upper).at(1), "SDA: [DATA DISK]");
  // Nine rows less the two network mounts and the unused loop device leave six, which also moves
  // sda up from index 2 to 1.
  EXPECT_EQ(upper.size(), 6u);
}

TEST(DriveList, OptionsLeaveOutTheirKind) {
  DriveTree t;
  DriveMachine(t);
  // The floppy raises the full list to ten rows, so each count is ten less what its option drops:
  // doNoFixed removes sda and nvme0n1 and leaves 8, while doNoTape finds nothing to remove.
  t.Device("fd0", true);
  using O = TDriveOption;
  struct {
    TDriveOptions options;
    std::size_t count;
  } cases[] = {{{O::doNoFixed}, 8}, {{O::doNoCDROM}, 9}, {{O::doNoRAM}, 9}, {{O::doNoFree}, 9},
               {{O::doNoNetwork}, 8}, {{O::doNoFloppy}, 7}, {{O::doNoABDrives}, 9}, {{O::doNoTape}, 10}};
  for (const auto& c : cases) EXPECT_EQ(BuildDriveList(t.src, c.options, TTextCase::tcLowerCase).size(), c.count);
}

TEST(DriveList, ItemsAreFoundByNameIgnoringCase) {
  DriveTree t;
  DriveMachine(t);
  auto items = BuildDriveList(t.src, {}, TTextCase::tcLowerCase);
  // Indexes count rows of the full lower-case list: loop0, nvme0n1, sda and sdb come before sdc,
  // and /net/nas is the ninth row.
  EXPECT_EQ(DriveItemIndex(items, "SDC"), 4);
  EXPECT_EQ(DriveItemIndex(items, "sd"), -1);  // a name, not a prefix of one
  EXPECT_EQ(DriveItemIndex(items, "/net/nas"), 8);
  EXPECT_EQ(DriveItemIndex(items, "sdz"), -1);
  EXPECT_EQ(DriveItemIndex(items, ""), -1);
}

TEST(DriveList, MissingTreeGivesAnEmptyList) {
  // None of the three sources exists. That must give empty results, not an exception.
  TDriveSources none{"/nonexistent/sys", "/nonexistent/mounts", "/nonexistent/labels"};
  EXPECT_TRUE(BuildDriveList(none, {}, TTextCase::tcLowerCase).empty());
  EXPECT_EQ(DriveOfPath("/", none), "");
}

}  // namespace
