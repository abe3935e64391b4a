// Raw sector access to a floppy without its file system: the JC3 and JC4
// controllers read their cards from bare sectors. A drive is a block device
// under the device folder ("fd0" for /dev/fd0, "sdb" for a USB floppy drive)
// or the path of an image file that stands for a disk. Transfers return
// false and show nothing; the callers tell the user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A BIOS parameter block's fields, in its order and widths.
struct TFloppyFormatInfo {
  std::uint16_t BytesPerSector;
  std::uint8_t SectorsPerCluster;
  std::uint16_t ReservedSectors;
  std::uint8_t FatCopies;
  std::uint16_t RootEntries;
  std::uint16_t TotalSectors;
  std::uint8_t Media;
  std::uint16_t SectorsPerFat;
  std::uint16_t SectorsPerTrack;
  std::uint16_t Heads;
};
extern const std::array<TFloppyFormatInfo, 10> FloppyFormats;
// 1.44 MB: 80 cylinders, 2 heads, 18 sectors of 512 bytes.
inline constexpr int Floppy144Format = 4;
inline constexpr int FloppyCylinders = 80;
inline constexpr int FloppySectorsPerCylinder = 36;
inline constexpr std::size_t FloppySectorBytes = 512;
inline constexpr std::size_t FloppyCylinderBytes = 18432;
inline constexpr std::size_t FloppyBytes = 1474560;

class TDirDisk {
public:
  TDirDisk();
  virtual ~TDirDisk();
  TDirDisk(const TDirDisk&) = delete;
  TDirDisk& operator=(const TDirDisk&) = delete;

  static const char* About();

  const std::string& DriveName() const { return driveName_; }
  // Closes an open device; a name that is neither a plain device name nor an
  // absolute path is ignored and the old one stays.
  void SetDriveName(const std::string& name);
  // Where plain device names live.
  std::string DeviceFolder = "/dev";
  std::string DevicePath(const std::string& drive) const;

  std::int64_t FirstSector = 0;
  std::int64_t Sectors = 1;
  // Holds an exclusive lock on the device around each transfer.
  bool NeedDiskLock = false;
  // Asks before every write.
  bool NeedWriteWarn = true;
  int Retries() const { return retries_; }
  // 1 to 25 attempts per transfer.
  void SetRetries(int retries);

  bool ReadBytes(const std::string& drive, std::size_t count, void* buffer, std::uint64_t offset);
  // Only to a removable drive or an image file.
  bool WriteBytes(const std::string& drive, std::size_t count, const void* buffer, std::uint64_t offset);
  // Sectors sectors from FirstSector, with the format's sector size; a
  // removable drive or an image file only.
  bool ReadSectors(const std::string& drive, void* buffer, int format);
  bool WriteSectors(const std::string& drive, const void* buffer, int format);

  // The device is shared by every instance and kept open between transfers
  // until this, a change of drive or the destruction of an instance.
  static void CloseDevice();

  // A removable block device (floppy drives included) or a regular file.
  static bool IsRemovableOrImage(const std::string& path);

protected:
  // One attempt at the whole transfer; a short transfer fails.
  virtual bool TransferOnce(int fd, bool write, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);

private:
  bool Transfer(const std::string& drive, bool write, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);
  bool SelectDrive(const std::string& drive);
  bool WriteAllowed(const std::string& drive);

  std::string driveName_ = "fd0";
  int retries_ = 2;
};

// Whole cylinders 0 to lastCylinder of a floppy image, one transfer each;
// step(c) runs before cylinder c. Every cylinder is tried; the ones that
// failed are returned. A read leaves a failed cylinder as the drive gave it.
std::vector<int> WriteFloppyCylinders(TDirDisk& disk, const std::string& drive, std::span<const std::uint8_t> image,
                                      int lastCylinder, const std::function<void(int)>& step = {});
std::vector<int> ReadFloppyCylinders(TDirDisk& disk, const std::string& drive, std::span<std::uint8_t> image,
                                     int lastCylinder, const std::function<void(int)>& step = {});
// A blank controller floppy: the first track $AA (JC4) or $E5 (JC3), the rest $F6.
std::vector<std::uint8_t> BlankStaubliFloppy(bool jc4);
