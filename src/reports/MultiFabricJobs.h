// The list of (fabric file, colourway) jobs that the several-fabrics sheet
// prints on one page layout, and its list file (".mfc").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TMultiFabricPrint {
  std::string FabricFile;
  std::int32_t Colourway = 0;  // 0-based
  bool operator==(const TMultiFabricPrint&) const = default;
};

class TMultiFabricJobList {
public:
  static constexpr int Capacity = 300;
  static constexpr std::int32_t FileVersion = 1;

  std::string LayoutFile;
  const std::vector<TMultiFabricPrint>& Jobs() const { return jobs_; }
  int Count() const { return int(jobs_.size()); }

  // False when the list is full: the job is not added.
  bool Add(const std::string& fabricFile, std::int32_t colourway);
  // One job per ticked colourway, in list order, while room remains; the
  // number added.
  int AddTicked(const std::string& fabricFile, const std::vector<bool>& ticked);
  // The jobs at these indexes, in any order; indexes out of range are ignored.
  void Remove(std::vector<int> indexes);
  void Clear() { jobs_.clear(); }

  std::vector<std::uint8_t> Serialize() const;
  // Replaces layout and jobs; throws ERefusedValue for a damaged, newer or
  // too long list, the list left as it was.
  void Parse(std::span<const std::uint8_t> bytes);
  // False with LastWriteError() when the file could not be written.
  bool Save(const std::string& path) const;
  // Throws EFileError when unreadable, ERefusedValue as Parse.
  void Load(const std::string& path);

private:
  std::vector<TMultiFabricPrint> jobs_;
};
