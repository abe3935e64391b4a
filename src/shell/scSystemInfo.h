// Facts about the machine: memory, the operating system, the user and
// computer names, the processor count and speed, and the stored versions of
// two applications. Read from /proc and the C library; the proc root is a
// parameter so that tests read fixture files.
#pragma once

#include <cstdint>
#include <string>

struct TscSysMemory {
  std::uint32_t MemoryFree = 100;  // percent
  std::uint32_t MemoryUsed = 0;
  std::int64_t TotalPhys = 0, AvailPhys = 0;
  std::int64_t TotalPageFile = 0, AvailPageFile = 0;
  std::int64_t TotalVirtual = 0, AvailVirtual = 0;
};

// Free system resources were a query of the old 16-bit kernels; here they
// stay at 100 percent and ResourceInfoAvailable is false.
struct TscSysResources {
  std::uint8_t SystemResources = 100, GDIResources = 100, UserResources = 100;
};

enum class TPlatform {
  pfUnknown, pfWin32, pfWin95, pfWin95OSR2, pfWin98, pfWin98SE, pfWinME,
  pfWinNT35, pfWinNT4, pfWin2000, pfWinXP, pfWinServer2003, pfWinVista
};
enum class TOSKernel { ok95Kern, okNTKern };

struct TscOperatingSystem {
  TPlatform Platform = TPlatform::pfUnknown;
  std::int32_t MajorVersion = 0, MinorVersion = 0, BuildNumber = 0, PlatFormID = 0;
  std::string CSDVersion;   // the kernel's build text (uname's version)
  TOSKernel OSKernel = TOSKernel::okNTKern;
  std::string Description;  // system name and release, "Linux 6.1.0-18-amd64"
};

// Stored numbers only: the registry the old probe read does not exist here,
// so a number of 0 stays 0.
class TscAppVersions {
public:
  std::int32_t OfficeVersion() const { return office_; }
  void SetOfficeVersion(std::int32_t v) { office_ = v; }
  std::int32_t IDEVersion() const { return ide_; }
  void SetIDEVersion(std::int32_t v) { ide_ = v; }

private:
  std::int32_t office_ = 0, ide_ = 0;
};

class TscSystemInfo {
public:
  // Fills the operating-system facts; the rest waits for Refresh.
  explicit TscSystemInfo(std::string procRoot = "/proc");

  std::string ComputerName;
  std::string UserName;
  double CPUSpeed = 0;  // megahertz
  int ProcessorCount = 0;
  TscSysMemory SysMemory;
  TscSysResources SystemResources;
  TscOperatingSystem OperatingSystem;
  TscAppVersions AppVersion;

  bool AutoRefresh() const { return autoRefresh_; }
  // True refreshes at once.
  void SetAutoRefresh(bool on);
  bool ResourceInfoAvailable() const { return false; }
  void Refresh();

  // Parsers of the fixture-able sources.
  static double CpuSpeedFromCpuinfo(const std::string& cpuinfo);
  static int ProcessorCountFromCpuinfo(const std::string& cpuinfo);
  static TscOperatingSystem OperatingSystemFrom(const std::string& sysname, const std::string& release,
                                                const std::string& version);

private:
  std::string proc_;
  bool autoRefresh_ = false;
};

// The data module's one instance, with its stored design values (office 0,
// development environment 11).
TscSystemInfo& scSystemInfo1();
