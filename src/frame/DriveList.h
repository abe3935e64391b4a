// The machine's drives for the drive combo box. Linux has no drive letters:
// the items are the block devices of sysfs (removable ones as floppies, "sr"
// optical, "zram"/"ram" RAM disks, unused loop devices as names without a
// drive, the others fixed) and the network mounts, each named by its device
// name (or mount point) where a letter stood. The roots are parameters so that
// tests read a fake tree.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// In the order of the Windows drive types.
enum class TDriveType : std::uint8_t { Unknown, NoRootDir, Removable, Fixed, Remote, CDROM, RAMDisk };
enum class TDriveOption { doNoFloppy, doNoFixed, doNoCDROM, doNoNetwork, doNoRAM, doNoFree, doNoTape, doNoABDrives };
enum class TTextCase { tcLowerCase, tcUpperCase };

class TDriveOptions {
public:
  TDriveOptions() = default;
  TDriveOptions(std::initializer_list<TDriveOption> options) {
    for (auto o : options) bits_ |= Bit(o);
  }
  bool Has(TDriveOption o) const { return (bits_ & Bit(o)) != 0; }
  bool Empty() const { return bits_ == 0; }
  friend bool operator==(const TDriveOptions&, const TDriveOptions&) = default;

private:
  static unsigned Bit(TDriveOption o) { return 1u << unsigned(o); }
  unsigned bits_ = 0;
};

// The floppy and card-import forms' setting: removable drives only.
TDriveOptions FloppyDriveOptions();

struct TDriveInfos {
  TDriveType Type = TDriveType::Unknown;
  std::string Name;         // the device name or mount point, cased
  std::string VolumeLabel;  // "[label]"; empty for names alone
  std::string NetworkPath;
  std::string Text;         // "name:" or "name: label-or-path"
};

struct TDriveSources {
  std::string SysRoot = "/sys";
  std::string MountsFile = "/proc/self/mounts";
  std::string LabelDir = "/dev/disk/by-label";
};

std::vector<TDriveInfos> BuildDriveList(const TDriveSources& sources, TDriveOptions options, TTextCase textCase);
// The first item whose text starts with name and ":", ignoring case; -1 for none.
int DriveItemIndex(const std::vector<TDriveInfos>& items, const std::string& name);
// The drive that holds path: its whole disk's device name, or empty when it
// lies on no block device (a network or memory file system).
std::string DriveOfPath(const std::string& path, const TDriveSources& sources);
