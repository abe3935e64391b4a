// The device is opened read-write where it can be (read-only for reads of a
// write-protected disk), positioned transfers go through pread/pwrite, and a
// write is flushed before it counts: a floppy that refuses the data must fail
// the call, not the page cache later.
#include "production/DirDisk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/UserInterface.h"

// The sector calls take a row index as their format and use only its BytesPerSector; row 4 is
// Floppy144Format, where 2880 sectors of 512 bytes make the 1474560 bytes of FloppyBytes. The
// order of the rows must stay, because callers pass the index.
const std::array<TFloppyFormatInfo, 10> FloppyFormats = {{
    {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2},
    {512, 2, 1, 2, 112, 720, 0xFD, 2, 9, 2},
    {512, 1, 1, 2, 224, 2400, 0xF9, 7, 15, 2},
    {512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2},
    {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2},
    {512, 1, 1, 2, 224, 3444, 0xF0, 10, 21, 2},
    {512, 2, 1, 2, 16, 3360, 0xF0, 5, 21, 2},
    {512, 4, 1, 2, 16, 3360, 0xF0, 3, 21, 2},
    {512, 1, 1, 2, 224, 2988, 0xF0, 9, 18, 2},
    {256, 2, 1, 2, 12, 1440, 0xF0, 3, 18, 2},
}};

namespace {

// One device for every instance, as the forms expect: closing it through one
// closes it for all.
struct TDirDiskDevice {
  // -1 means closed. Path and Writable mean something only while Fd is open.
  int Fd = -1;
  bool Writable = false;
  std::string Path;
};
TDirDiskDevice& DirDiskDevice() {
  static TDirDiskDevice device;
  return device;
}

// A plain name is appended to DeviceFolder, so it may hold no slash and may not be "." or "..",
// which keeps it inside that folder. The empty name is refused too.
bool DirDiskPlainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
         });
}

// A missing or unreadable file gives an empty line, so a comparison with "1" simply fails.
std::string DirDiskReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Leaves the shared device open on the path, or closed when the open fails, since the state is
// filled only after success.
bool DirDiskOpen(const std::string& path, bool write) {
  TDirDiskDevice& d = DirDiskDevice();
  // An open handle is reused when the path matches and it allows the access. A read-only handle
  // asked for a write is closed and opened again read-write.
  if (d.Fd >= 0 && d.Path == path && (d.Writable || !write)) return true;
  TDirDisk::CloseDevice();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool writable = fd >= 0;
  // Only a read may fall back to read-only, and only when write access was the obstacle; a missing
  // device fails at once. errno still holds the result of the first open here.
  if (fd < 0 && !write && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  d.Fd = fd;
  d.Writable = writable;
  d.Path = path;
  return true;
}

}  // namespace

TDirDisk::TDirDisk() = default;

TDirDisk::~TDirDisk() { CloseDevice(); }

const char* TDirDisk::About() { return "Raw sector access to floppy drives and disk images"; }

// The device is closed even when the new name is then refused, so the next transfer has to open it
// again.
void TDirDisk::SetDriveName(const std::string& name) {
  CloseDevice();
  const bool path = !name.empty() && name[0] == '/' && name.find("/../") == std::string::npos;
  if (path || DirDiskPlainName(name)) driveName_ = name;
}

std::string TDirDisk::DevicePath(const std::string& drive) const {
  if (!drive.empty() && drive[0] == '/') return drive;
  return DeviceFolder + "/" + drive;
}

// The lower bound of 1 matters: Transfer would never try at all with 0 retries.
void TDirDisk::SetRetries(int retries) { retries_ = std::clamp(retries, 1, 25); }

// The reset to Fd -1 makes a second call harmless, which the destructor and SetDriveName rely on.
void TDirDisk::CloseDevice() {
  TDirDiskDevice& d = DirDiskDevice();
  if (d.Fd >= 0) ::close(d.Fd);
  d = TDirDiskDevice{};
}

// stat follows symbolic links, so a link is judged by its target. Missing paths, folders and
// character devices give false.
bool TDirDisk::IsRemovableOrImage(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISBLK(st.st_mode)) return false;
  // Major 2 is the legacy floppy controller; other drives say so in sysfs
  // (a partition through its whole disk).
  if (major(st.st_rdev) == 2) return true;
  // For a partition such as 8:17 the first lookup finds no "removable" file, and the parent
  // folder, the whole disk, answers instead.
  const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return DirDiskReadLine(sys + "/removable") == "1" || DirDiskReadLine(sys + "/../removable") == "1";
}

// An unchanged name leaves the device open, so a run of transfers shares one handle. A refused
// name leaves the old one in place, and the comparison then returns false.
bool TDirDisk::SelectDrive(const std::string& drive) {
  if (drive != driveName_) SetDriveName(drive);
  return drive == driveName_;
}

// The kind of drive is tested before the question, so a fixed disk is refused without asking. The
// question comes once per call: writing a whole floppy with NeedWriteWarn on asks once per
// cylinder.
bool TDirDisk::WriteAllowed(const std::string& drive) {
  if (!IsRemovableOrImage(DevicePath(drive))) return false;
  if (!NeedWriteWarn) return true;
  return UI().Ask("Dangerous!\nDo you want to write to the drive " + drive + ": really?", TMsgButtons::YesNo,
                  TMsgKind::Warning) == TAnswer::Yes;
}

bool TDirDisk::TransferOnce(int fd, bool write, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    // The position is passed with each call, so the shared handle's own file offset plays no part
    // and a retry can start again from the same place.
    const ssize_t n = write ? ::pwrite(fd, buffer + done, count - done, off_t(offset + done))
                            : ::pread(fd, buffer + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is the end of the disk or image; without this test a read beyond it would loop
    // forever.
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return !write || ::fdatasync(fd) == 0;
}

// Every read and write passes through here: select the drive, open it, lock it if wanted, then try
// up to retries_ times. Each attempt repeats the whole transfer from its first byte.
bool TDirDisk::Transfer(const std::string& drive, bool write, std::uint8_t* buffer, std::size_t count,
                        std::uint64_t offset) {
  if (!SelectDrive(drive) || !buffer) return false;
  if (!DirDiskOpen(DevicePath(driveName_), write)) return false;
  const int fd = DirDiskDevice().Fd;
  // LOCK_NB makes a lock held elsewhere fail the call at once; this is not retried.
  if (NeedDiskLock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  bool ok = false;
  for (int attempt = 0; attempt < retries_ && !ok; ++attempt) ok = TransferOnce(fd, write, buffer, count, offset);
  // The handle stays open after the transfer and would keep the lock, so it must be released
  // explicitly. A failed release fails the transfer even if the data went through.
  if (NeedDiskLock && ::flock(fd, LOCK_UN) != 0) ok = false;
  return ok;
}

bool TDirDisk::ReadBytes(const std::string& drive, std::size_t count, void* buffer, std::uint64_t offset) {
  return Transfer(drive, false, static_cast<std::uint8_t*>(buffer), count, offset);
}

bool TDirDisk::WriteBytes(const std::string& drive, std::size_t count, const void* buffer, std::uint64_t offset) {
  if (!WriteAllowed(drive)) return false;
  // pwrite does not change the bytes; the transfer path is shared with reads.
  return Transfer(drive, true, static_cast<std::uint8_t*>(const_cast<void*>(buffer)), count, offset);
}

bool TDirDisk::ReadSectors(const std::string& drive, void* buffer, int format) {
  // Negative values must be stopped before the casts to unsigned below, which would turn them into
  // huge offsets. With FirstSector 2, Sectors 3 and 512-byte sectors, 1536 bytes are read from
  // offset 1024; the buffer must hold them.
  if (format < 0 || format >= int(FloppyFormats.size()) || FirstSector < 0 || Sectors < 0) return false;
  if (!IsRemovableOrImage(DevicePath(drive))) return false;
  const std::uint64_t bps = FloppyFormats[std::size_t(format)].BytesPerSector;
  return Transfer(drive, false, static_cast<std::uint8_t*>(buffer), std::size_t(Sectors) * bps, std::uint64_t(FirstSector) * bps);
}

bool TDirDisk::WriteSectors(const std::string& drive, const void* buffer, int format) {
  // The arguments are checked before WriteAllowed, so the user is not asked about a write that
  // cannot take place.
  if (format < 0 || format >= int(FloppyFormats.size()) || FirstSector < 0 || Sectors < 0) return false;
  const std::uint64_t bps = FloppyFormats[std::size_t(format)].BytesPerSector;
  if (!WriteAllowed(drive)) return false;
  return Transfer(drive, true, static_cast<std::uint8_t*>(const_cast<void*>(buffer)), std::size_t(Sectors) * bps,
                  std::uint64_t(FirstSector) * bps);
}

namespace {
std::vector<int> DirDiskCylinders(TDirDisk& disk, const std::string& drive, std::uint8_t* image, std::size_t size,
                                  int lastCylinder, bool write, const std::function<void(int)>& step) {
  std::vector<int> failed;
  // Only whole cylinders inside the image count: 40000 bytes hold two, so last is at most 1. An
  // image shorter than one cylinder gives -1, no transfer and an empty list.
  const int last = std::min(lastCylinder, int(size / FloppyCylinderBytes) - 1);
  for (int c = 0; c <= last; ++c) {
    if (step) step(c);
    std::uint8_t* at = image + std::size_t(c) * FloppyCylinderBytes;
    const std::uint64_t offset = std::uint64_t(c) * FloppyCylinderBytes;
    const bool ok = write ? disk.WriteBytes(drive, FloppyCylinderBytes, at, offset)
                          : disk.ReadBytes(drive, FloppyCylinderBytes, at, offset);
    if (!ok) failed.push_back(c);
  }
  return failed;
}
}  // namespace

std::vector<int> WriteFloppyCylinders(TDirDisk& disk, const std::string& drive, std::span<const std::uint8_t> image,
                                      int lastCylinder, const std::function<void(int)>& step) {
  // The cast only serves the shared helper; with write set, the image is read and not changed.
  return DirDiskCylinders(disk, drive, const_cast<std::uint8_t*>(image.data()), image.size(), lastCylinder, true, step);
}

std::vector<int> ReadFloppyCylinders(TDirDisk& disk, const std::string& drive, std::span<std::uint8_t> image,
                                     int lastCylinder, const std::function<void(int)>& step) {
  return DirDiskCylinders(disk, drive, image.data(), image.size(), lastCylinder, false, step);
}

std::vector<std::uint8_t> BlankStaubliFloppy(bool jc4) {
  std::vector<std::uint8_t> image(FloppyBytes, 0xF6);
  // Half a cylinder is one head's track: 18 sectors of 512 bytes, 9216 bytes.
  std::fill_n(image.begin(), FloppyCylinderBytes / 2, std::uint8_t(jc4 ? 0xAA : 0xE5));
  return image;
}
