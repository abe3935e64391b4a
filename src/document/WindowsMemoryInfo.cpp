/*
 * Turns the text of two /proc files into byte counts and percentages of memory use. Refresh reads
 * the files and hands their text to RefreshFrom, which picks out single lines with KilobytesOf and
 * fills the fields. WindowsMemoryInfo hands out one shared object that keeps its figures until the
 * next Refresh, so a caller wanting current values refreshes first.
 */
#include "document/WindowsMemoryInfo.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include <fstream>
#include <sstream>

namespace {

// The value of "Key:   1234 kB" in kilobytes.
std::optional<std::uint64_t> KilobytesOf(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // The colon must follow the key at once, so that a key does not match a longer one it begins:
    // "Swap" would not match "SwapTotal:".
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
      std::string_view v = line.substr(key.size() + 1);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      std::uint64_t n = 0;
      // Parsing stops at the blank before the unit; a value without digits or too large for 64
      // bits gives nullopt.
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      if (r.ec == std::errc()) return n;
      return std::nullopt;
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return std::nullopt;
}

// Files of /proc have no size: read them to their end.
std::string ProcText(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The user part of the address space of a 64-bit process.
constexpr std::uint64_t AddressSpaceBytes = sizeof(void*) == 8 ? (std::uint64_t(1) << 47) : (std::uint64_t(3) << 30);

}  // namespace

std::uint64_t TWindowsMemoryInfo::UnitDivisor(int unit) {
  switch (unit) {
    case 1: return 1024;
    case 2: return 1048576;
    case 3: return 1073741824;
    default: return 1;
  }
}

void TWindowsMemoryInfo::Refresh() {
  RefreshFrom(ProcText("/proc/meminfo"), ProcText("/proc/self/status"));
}

void TWindowsMemoryInfo::RefreshFrom(std::string_view meminfo, std::string_view status) {
  MemoryLoad = 0;
  FreePercent = 100;
  TotalPhysBytes = AvailPhysBytes = TotalPageFileBytes = AvailPageFileBytes = TotalVirtualBytes = AvailVirtualBytes = 0;
  auto total = KilobytesOf(meminfo, "MemTotal");
  auto avail = KilobytesOf(meminfo, "MemAvailable");
  // For a kernel that reports no MemAvailable; MemFree leaves out reclaimable cache, so it usually
  // reads lower.
  if (!avail) avail = KilobytesOf(meminfo, "MemFree");
  if (!total || !avail || *total == 0) return;
  std::uint64_t swapTotal = KilobytesOf(meminfo, "SwapTotal").value_or(0);
  std::uint64_t swapFree = KilobytesOf(meminfo, "SwapFree").value_or(0);
  std::uint64_t used = *total > *avail ? *total - *avail : 0;
  // With 8000000 kB in total and 2000000 available, used is 6000000: load 75, free 25.
  MemoryLoad = std::int32_t(used * 100 / *total);
  FreePercent = 100 - MemoryLoad;
  TotalPhysBytes = *total * 1024;
  AvailPhysBytes = std::min(*avail, *total) * 1024;
  TotalPageFileBytes = (*total + swapTotal) * 1024;
  AvailPageFileBytes = (std::min(*avail, *total) + swapFree) * 1024;
  TotalVirtualBytes = AddressSpaceBytes;
  std::uint64_t vm = KilobytesOf(status, "VmSize").value_or(0) * 1024;
  AvailVirtualBytes = vm < AddressSpaceBytes ? AddressSpaceBytes - vm : 0;
}

TWindowsMemoryInfo& WindowsMemoryInfo() {
  static TWindowsMemoryInfo info;
  return info;
}
