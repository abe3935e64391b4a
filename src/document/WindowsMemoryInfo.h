// A snapshot of the machine's memory, read from /proc: the load, physical
// memory, page file (memory plus swap) and the process's address space.
// The renderer and the tiled printing refresh it and read free memory.
#pragma once

#include <cstdint>
#include <string_view>

class TWindowsMemoryInfo {
public:
  // 0 bytes, 1 kilobytes, 2 megabytes, 3 gigabytes.
  static std::uint64_t UnitDivisor(int unit);

  TWindowsMemoryInfo() { Refresh(); }

  std::int32_t FreePercent = 100;
  std::int32_t MemoryLoad = 0;
  std::uint64_t TotalPhysBytes = 0;
  std::uint64_t AvailPhysBytes = 0;
  std::uint64_t TotalPageFileBytes = 0;
  std::uint64_t AvailPageFileBytes = 0;
  std::uint64_t TotalVirtualBytes = 0;
  std::uint64_t AvailVirtualBytes = 0;

  // All zero (load 0, free 100) when the system does not answer.
  void Refresh();
  // The same from the texts of /proc/meminfo and /proc/self/status.
  void RefreshFrom(std::string_view meminfo, std::string_view status);

  std::int64_t AvailPhys(int unit) const { return std::int64_t(AvailPhysBytes / UnitDivisor(unit)); }
  std::int64_t AvailVirtual(int unit) const { return std::int64_t(AvailVirtualBytes / UnitDivisor(unit)); }
  std::int64_t TotalPhys(int unit) const { return std::int64_t(TotalPhysBytes / UnitDivisor(unit)); }
};

// The one snapshot of the run.
TWindowsMemoryInfo& WindowsMemoryInfo();
