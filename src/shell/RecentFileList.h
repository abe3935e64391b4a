// A most-recently-used list of file paths (the recent fabrics, the recent
// harness ties), kept in a section of a settings file as "<prefix><n>"
// keys numbered from a first index up to the first missing number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TIniFile;

class TRecentFileList {
public:
  TRecentFileList(std::string section, std::string prefix, int firstIndex = 0, int maxCount = 10);

  const std::vector<std::string>& Items() const { return items_; }
  // Puts path first; an entry already in the list moves up instead of repeating.
  void Add(std::string_view path);
  void Remove(std::string_view path);
  void Clear() { items_.clear(); }

  void Load(const TIniFile& ini);
  // Replaces the section's keys with the list.
  void Save(TIniFile& ini) const;

private:
  std::string section_, prefix_;
  int firstIndex_, maxCount_;
  std::vector<std::string> items_;
};
