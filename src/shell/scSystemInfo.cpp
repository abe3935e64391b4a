// The processor speed is read from what the kernel reports, never measured by
// raising the process to real-time priority and spinning on the time stamp.
#include "shell/scSystemInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "document/WindowsMemoryInfo.h"

namespace {

// Reads to the end of the stream and does not ask for a size, since files under /proc report 0. A
// file that cannot be opened gives empty text, which callers take as "not known".
std::string SysInfoReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SysInfoTrim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The value of the first "key : value" line of cpuinfo with that key.
std::string SysInfoCpuField(const std::string& cpuinfo, const std::string& key) {
  // Lines without a colon, such as the blank ones between processors, are skipped. The split is at
  // the first colon, so the value may hold more of them.
  std::istringstream in(cpuinfo);
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (SysInfoTrim(line.substr(0, colon)) == key) return SysInfoTrim(line.substr(colon + 1));
  }
  return {};
}

}  // namespace

double TscSystemInfo::CpuSpeedFromCpuinfo(const std::string& cpuinfo) {
  const std::string mhz = SysInfoCpuField(cpuinfo, "cpu MHz");
  if (mhz.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(mhz.c_str(), &end);
  // Text that does not start with a number, and zero or negative speeds, all give 0, the same as a
  // missing field. "2400.000" gives 2400.
  return end != mhz.c_str() && v > 0 ? v : 0;
}

// Counts the lines whose whole key is "processor", one for each logical processor; a key that
// merely begins with that word does not count.
int TscSystemInfo::ProcessorCountFromCpuinfo(const std::string& cpuinfo) {
  std::istringstream in(cpuinfo);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon != std::string::npos && SysInfoTrim(line.substr(0, colon)) == "processor") ++n;
  }
  return n;
}

TscOperatingSystem TscSystemInfo::OperatingSystemFrom(const std::string& sysname, const std::string& release,
                                                      const std::string& version) {
  TscOperatingSystem os;
  // "6.1.0-18-amd64": major, minor and the third number as the build.
  int numbers[3] = {0, 0, 0};
  const char* p = release.c_str();
  // Each pass reads one number and goes on only past a dot. "6.1.0-18-amd64" gives 6, 1 and 0,
  // while "5.15-rc1" stops at the dash and leaves the build at 0.
  for (int i = 0; i < 3 && *p; ++i) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    numbers[i] = int(v);
    p = end;
    if (*p != '.') break;
    ++p;
  }
  os.MajorVersion = numbers[0];
  os.MinorVersion = numbers[1];
  os.BuildNumber = numbers[2];
  os.CSDVersion = version;
  os.Description = sysname.empty() ? std::string() : release.empty() ? sysname : sysname + " " + release;
  return os;
}

// Reads the operating system alone; memory, names and processor data are filled in by Refresh.
TscSystemInfo::TscSystemInfo(std::string procRoot) : proc_(std::move(procRoot)) {
  // The kernel's own files first, so that fixtures stand for the machine.
  std::string sysname = SysInfoTrim(SysInfoReadAll(proc_ + "/sys/kernel/ostype"));
  std::string release = SysInfoTrim(SysInfoReadAll(proc_ + "/sys/kernel/osrelease"));
  std::string version = SysInfoTrim(SysInfoReadAll(proc_ + "/sys/kernel/version"));
  // uname is asked only when both texts are missing, and then replaces all three, so they describe
  // the same kernel.
  if (sysname.empty() && release.empty()) {
    struct utsname u{};
    if (::uname(&u) == 0) sysname = u.sysname, release = u.release, version = u.version;
  }
  OperatingSystem = OperatingSystemFrom(sysname, release, version);
}

// Switching on refreshes at once, so the values are current without a separate call.
void TscSystemInfo::SetAutoRefresh(bool on) {
  autoRefresh_ = on;
  if (on) Refresh();
}

// Reads everything again under the same root except the operating system, which the constructor
// has set.
void TscSystemInfo::Refresh() {
  SysMemory = {};
  TWindowsMemoryInfo mem;
  mem.RefreshFrom(SysInfoReadAll(proc_ + "/meminfo"), SysInfoReadAll(proc_ + "/self/status"));
  SysMemory.MemoryUsed = std::uint32_t(mem.MemoryLoad);
  // The load is a percentage, so the free share is its complement: 37 used leaves 63.
  SysMemory.MemoryFree = std::uint32_t(100 - mem.MemoryLoad);
  SysMemory.TotalPhys = std::int64_t(mem.TotalPhysBytes);
  SysMemory.AvailPhys = std::int64_t(mem.AvailPhysBytes);
  SysMemory.TotalPageFile = std::int64_t(mem.TotalPageFileBytes);
  SysMemory.AvailPageFile = std::int64_t(mem.AvailPageFileBytes);
  SysMemory.TotalVirtual = std::int64_t(mem.TotalVirtualBytes);
  SysMemory.AvailVirtual = std::int64_t(mem.AvailVirtualBytes);

  ComputerName = SysInfoTrim(SysInfoReadAll(proc_ + "/sys/kernel/hostname"));
  if (ComputerName.empty()) {
    char host[256] = {};
    // One byte less than the buffer is offered, so the last zero still ends a name that fills it.
    if (::gethostname(host, sizeof host - 1) == 0) ComputerName = host;
  }
  UserName.clear();
  // The entry belongs to the C library and a later lookup may overwrite it, so the name is copied
  // at once. The USER variable serves only when the account has no entry.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) UserName = pw->pw_name;
  else if (const char* user = std::getenv("USER")) UserName = user;
  // The old buffers held 128 characters.
  if (ComputerName.size() > 127) ComputerName.resize(127);
  if (UserName.size() > 127) UserName.resize(127);

  const std::string cpuinfo = SysInfoReadAll(proc_ + "/cpuinfo");
  CPUSpeed = CpuSpeedFromCpuinfo(cpuinfo);
  ProcessorCount = ProcessorCountFromCpuinfo(cpuinfo);
  // Used when cpuinfo lists no "processor" line; the library may itself return 0 when it cannot
  // tell.
  if (ProcessorCount == 0) ProcessorCount = int(std::thread::hardware_concurrency());
}

TscSystemInfo& scSystemInfo1() {
  // Built once, on the first call, and shared by all callers through the reference. The language
  // guards this first construction between threads, but not later calls to Refresh.
  static TscSystemInfo info = [] {
    TscSystemInfo i;
    i.AppVersion.SetOfficeVersion(0);
    i.AppVersion.SetIDEVersion(11);
    return i;
  }();
  return info;
}
