// Nothing here opens a device: the kind comes from sysfs names and flags and
// the labels from udev's links, so a floppy's medium is never touched.
#include "frame/DriveList.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that can't be read gives an empty line, which equals neither "1" nor "0" in DriveKindOf,
// so the flag counts as not set.
std::string DriveReadLine(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

bool DriveStartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string DriveCased(std::string s, TTextCase c) {
  for (char& ch : s) ch = char(c == TTextCase::tcUpperCase ? std::toupper((unsigned char)ch) : std::tolower((unsigned char)ch));
  return s;
}

// udev writes "\x20" for a space in a label.
std::string DriveUnescapeLabel(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both hex digits are checked first, so std::stoi can't throw; anything else is copied as it
    // stands. "MY\x20DISK" becomes "MY DISK": i moves by 3 here and by 1 in the loop, past all
    // four characters.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit((unsigned char)s[i + 2]) &&
        std::isxdigit((unsigned char)s[i + 3])) {
      out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The mounts file writes "\040" for a space in a path.
std::string DriveUnescapeMount(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1])) {
      out += char(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool DriveIsNetworkFs(const std::string& type) {
  static const char* kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                                "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.davfs2"};
  return std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
}

TDriveType DriveKindOf(const fs::path& dev, const std::string& name) {
  // The name is tested before the removable flag, because optical drives set that flag too and
  // would otherwise be listed as Removable.
  if (DriveStartsWith(name, "sr")) return TDriveType::CDROM;
  if (DriveStartsWith(name, "zram") || DriveStartsWith(name, "ram")) return TDriveType::RAMDisk;
  if (DriveReadLine(dev / "removable") == "1" || DriveStartsWith(name, "fd")) return TDriveType::Removable;
  // A loop device with nothing attached is a name without a drive.
  if (DriveStartsWith(name, "loop") && DriveReadLine(dev / "size") == "0") return TDriveType::NoRootDir;
  return TDriveType::Fixed;
}

// Device name -> label, from the links of the label folder (to the disk itself
// or to one of its partitions; the first label by name wins).
std::map<std::string, std::string> DriveLabels(const TDriveSources& src, const std::vector<std::string>& devices) {
  std::map<std::string, std::string> labels;
  std::error_code ec;
  std::vector<fs::path> links;
  // With the error code a missing label folder just ends the loop, and the drives are listed
  // without labels.
  for (fs::directory_iterator it(src.LabelDir, ec), end; !ec && it != end; it.increment(ec)) links.push_back(it->path());
  std::sort(links.begin(), links.end());
  for (const auto& link : links) {
    fs::path target = fs::read_symlink(link, ec);
    if (ec) continue;
    const std::string part = target.filename().string();
    for (const auto& dev : devices) {
      std::error_code e2;
      // A label usually points to a partition: for a target ending in "sda1", the folder
      // block/sda/sda1 exists, so the label goes to "sda". The emplace below doesn't overwrite, so
      // with the links sorted the first one stays.
      if (part == dev || fs::is_directory(fs::path(src.SysRoot) / "block" / dev / part, e2)) {
        labels.emplace(dev, DriveUnescapeLabel(link.filename().string()));
        break;
      }
    }
  }
  return labels;
}

// True means the drive is left out. Unknown drives go by doNoTape and names without a drive by
// doNoFree; a value outside the enumeration is left out as well.
bool DriveSkipped(TDriveType t, TDriveOptions o) {
  switch (t) {
    case TDriveType::Unknown: return o.Has(TDriveOption::doNoTape);
    case TDriveType::NoRootDir: return o.Has(TDriveOption::doNoFree);
    case TDriveType::Removable: return o.Has(TDriveOption::doNoFloppy);
    case TDriveType::Fixed: return o.Has(TDriveOption::doNoFixed);
    case TDriveType::Remote: return o.Has(TDriveOption::doNoNetwork);
    case TDriveType::CDROM: return o.Has(TDriveOption::doNoCDROM);
    case TDriveType::RAMDisk: return o.Has(TDriveOption::doNoRAM);
  }
  return true;
}

}  // namespace

TDriveOptions FloppyDriveOptions() {
  using O = TDriveOption;
  // This rules out every type but Removable. As doNoABDrives is not set either, the "fd" drives
  // stay in the list.
  return {O::doNoFixed, O::doNoCDROM, O::doNoNetwork, O::doNoRAM, O::doNoFree, O::doNoTape};
}

// Block devices come first, sorted by name, then the network mounts in the order of the mounts
// file. Folders or files that can't be read add no items and raise no error.
std::vector<TDriveInfos> BuildDriveList(const TDriveSources& src, TDriveOptions options, TTextCase textCase) {
  std::vector<TDriveInfos> items;
  std::vector<std::string> devices;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(src.SysRoot) / "block", ec), end; !ec && it != end; it.increment(ec))
    devices.push_back(it->path().filename().string());
  std::sort(devices.begin(), devices.end());
  const auto labels = DriveLabels(src, devices);
  for (const auto& name : devices) {
    // The legacy floppy controller's drives stood where A: and B: did.
    if (options.Has(TDriveOption::doNoABDrives) && DriveStartsWith(name, "fd")) continue;
    TDriveInfos info;
    info.Type = DriveKindOf(fs::path(src.SysRoot) / "block" / name, name);
    if (DriveSkipped(info.Type, options)) continue;
    // Only the shown name changes case. The sysfs paths and the label lookup need the name as the
    // system spells it.
    info.Name = DriveCased(name, textCase);
    const bool withLabel =
        info.Type == TDriveType::Fixed || info.Type == TDriveType::CDROM || info.Type == TDriveType::RAMDisk;
    if (withLabel) {
      auto it = labels.find(name);
      // A drive without a label still gets "[]". With upper case, "sda" labelled "Data" reads
      // "SDA: [DATA]".
      info.VolumeLabel = DriveCased("[" + (it == labels.end() ? std::string() : it->second) + "]", textCase);
      info.Text = info.Name + ": " + info.VolumeLabel;
    } else {
      info.Text = info.Name + ":";
    }
    items.push_back(std::move(info));
  }
  if (!options.Has(TDriveOption::doNoNetwork)) {
    std::ifstream mounts(src.MountsFile);
    std::string line;
    while (std::getline(mounts, line)) {
      std::istringstream fields(line);
      std::string source, point, type;
      // Each line starts with source, mount point and file system type; shorter lines and local
      // file systems are passed over.
      if (!(fields >> source >> point >> type) || !DriveIsNetworkFs(type)) continue;
      TDriveInfos info;
      info.Type = TDriveType::Remote;
      // The mount point keeps its case, since it is a real path and paths are case-sensitive; only
      // the source is cased.
      info.Name = DriveUnescapeMount(point);
      info.NetworkPath = DriveCased(DriveUnescapeMount(source), textCase);
      info.Text = info.Name + ": " + (info.NetworkPath.empty() ? std::string("[]") : info.NetworkPath);
      items.push_back(std::move(info));
    }
  }
  return items;
}

int DriveItemIndex(const std::vector<TDriveInfos>& items, const std::string& name) {
  if (name.empty()) return -1;
  // The colon makes the match cover the whole name: "sd" becomes "sd:" and doesn't match "sda:
  // [DATA]". Both sides are lowered, so the case the list was built with doesn't matter.
  const std::string want = DriveCased(name + ":", TTextCase::tcLowerCase);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (DriveStartsWith(DriveCased(items[i].Text, TTextCase::tcLowerCase), want.c_str())) return int(i);
  return -1;
}

std::string DriveOfPath(const std::string& path, const TDriveSources& src) {
  struct stat st{};
  // Major number 0 marks file systems with no block device of their own, such as network or
  // in-memory ones, and these give an empty name.
  if (::stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return {};
  const fs::path link =
      fs::path(src.SysRoot) / "dev" / "block" / (std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)));
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  if (ec) return {};
  // .../block/<disk>[/<partition>]: the whole disk is the drive.
  bool next = false;
  // For device 8:1 the link may end in "block/sda/sda1"; the part right after "block" is returned,
  // here "sda", in the spelling of the system and not in that of the list.
  for (const auto& part : target) {
    if (next) return part.string();
    next = part == "block";
  }
  return {};
}
