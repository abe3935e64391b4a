// System information from fixture /proc files: memory, processor speed and
// count, the kernel's name and version; the stored application versions.
#include "shell/scSystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct SysInfoProc {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("weave-proc-" + std::to_string(::getpid()));
  SysInfoProc() {
    // The folders must exist before Put() is called, because opening a stream does not create
    // them.
    fs::create_directories(root / "self");
    fs::create_directories(root / "sys/kernel");
    Put("meminfo", "MemTotal:       8000000 kB\nMemFree:         1000000 kB\nMemAvailable:    2000000 kB\n"
                   "SwapTotal:       2000000 kB\nSwapFree:        1000000 kB\n");
    Put("self/status", "Name:\ttest\nVmSize:\t  100000 kB\n");
    Put("cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\ncpu MHz\t\t: 2893.202\n\n"
                   "processor\t: 1\nmodel name\t: Test CPU\ncpu MHz\t\t: 3100.000\n\n");
    Put("sys/kernel/ostype", "Linux\n");
    Put("sys/kernel/osrelease", "6.1.0-18-amd64\n");
    Put("sys/kernel/version", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n");
    Put("sys/kernel/hostname", "loomroom\n");
  }
  ~SysInfoProc() {
    std::error_code ec;
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    fs::remove_all(root, ec);
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // anything reads it.
  void Put(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
};

TEST(scSystemInfo, OperatingSystemIsKnownAtCreationAndTheRestAfterRefresh) {
  SysInfoProc proc;
  TscSystemInfo info(proc.root.string());
  // Joined from the ostype and osrelease files, without their line ends.
  EXPECT_EQ(info.OperatingSystem.Description, "Linux 6.1.0-18-amd64");
  EXPECT_EQ(info.OperatingSystem.MajorVersion, 6);
  EXPECT_EQ(info.OperatingSystem.MinorVersion, 1);
  EXPECT_EQ(info.OperatingSystem.BuildNumber, 0);
  EXPECT_EQ(info.OperatingSystem.Platform, TPlatform::pfUnknown);
  EXPECT_EQ(info.OperatingSystem.OSKernel, TOSKernel::okNTKern);
  EXPECT_FALSE(info.ResourceInfoAvailable());
  // Without AutoRefresh nothing else is read.
  EXPECT_EQ(info.CPUSpeed, 0);
  // The starting value, not a measurement: it is replaced by 25 after the refresh.
  EXPECT_EQ(info.SysMemory.MemoryFree, 100u);
  EXPECT_EQ(info.ComputerName, "");
  // Switching it on reads the values at once; no call of Refresh() is needed.
  info.SetAutoRefresh(true);
  // The first processor's speed is taken, neither the second's 3100 nor an average.
  EXPECT_DOUBLE_EQ(info.CPUSpeed, 2893.202);
  EXPECT_EQ(info.ProcessorCount, 2);
  EXPECT_EQ(info.ComputerName, "loomroom");
  EXPECT_FALSE(info.UserName.empty());
  EXPECT_EQ(info.SysMemory.TotalPhys, 8000000LL * 1024);
  // Comes from MemAvailable, not from the smaller MemFree. The file counts in kB, hence the factor
  // 1024.
  EXPECT_EQ(info.SysMemory.AvailPhys, 2000000LL * 1024);
  EXPECT_EQ(info.SysMemory.MemoryUsed + info.SysMemory.MemoryFree, 100u);
  // 6,000,000 of 8,000,000 kB are not available, which is 75 percent.
  EXPECT_EQ(info.SysMemory.MemoryUsed, 75u);
  EXPECT_EQ(info.SystemResources.GDIResources, 100);
}

TEST(scSystemInfo, MissingFilesLeaveTheInitialValues) {
  TscSystemInfo info("/nonexistent/proc");
  info.Refresh();
  EXPECT_EQ(info.CPUSpeed, 0);
  EXPECT_EQ(info.SysMemory.MemoryFree, 100u);
  EXPECT_EQ(info.SysMemory.TotalPhys, 0);
  EXPECT_GT(info.ProcessorCount, 0);  // the standard library still counts them
  // A speed that is not a number and a missing speed line both give 0.
  EXPECT_EQ(TscSystemInfo::CpuSpeedFromCpuinfo("cpu MHz : fast\n"), 0);
  EXPECT_EQ(TscSystemInfo::CpuSpeedFromCpuinfo("processor : 0\n"), 0);
}

TEST(scSystemInfo, StoredApplicationVersionsAreKeptAndNeverProbed) {
  // A reference to a shared object, so it is only read here; the version is changed on a separate
  // one.
  TscSystemInfo& dm = scSystemInfo1();
  EXPECT_EQ(dm.AppVersion.IDEVersion(), 11);
  EXPECT_EQ(dm.AppVersion.OfficeVersion(), 0);
  EXPECT_FALSE(dm.AutoRefresh());
  TscSystemInfo info("/nonexistent/proc");
  info.Refresh();
  EXPECT_EQ(info.AppVersion.OfficeVersion(), 0);
  info.AppVersion.SetOfficeVersion(12);
  // A refresh must leave the stored 12 alone instead of resetting it to 0.
  info.Refresh();
  EXPECT_EQ(info.AppVersion.OfficeVersion(), 12);
}

}  // namespace
