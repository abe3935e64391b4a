/*
 * Keeps paths newest first and without repeats, and copies them to and from numbered keys of one
 * settings section.
 */
#include "shell/RecentFileList.h"

#include <algorithm>

#include "platform/IniFile.h"

TRecentFileList::TRecentFileList(std::string section, std::string prefix, int firstIndex, int maxCount)
    : section_(std::move(section)), prefix_(std::move(prefix)), firstIndex_(firstIndex), maxCount_(maxCount) {}

void TRecentFileList::Add(std::string_view path) {
  if (path.empty()) return;
  Remove(path);
  items_.insert(items_.begin(), std::string(path));
  // Add brings in one entry at most, so the cut drops the oldest, at the end.
  if (static_cast<int>(items_.size()) > maxCount_) items_.resize(static_cast<std::size_t>(maxCount_));
}

void TRecentFileList::Remove(std::string_view path) {
  items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
}

void TRecentFileList::Load(const TIniFile& ini) {
  items_.clear();
  for (int i = firstIndex_; static_cast<int>(items_.size()) < maxCount_; ++i) {
    auto v = ini.Find(section_, prefix_ + std::to_string(i));
    if (!v) break;
    // An empty or repeated value is passed over without ending the read; a missing number ends it.
    if (!v->empty() && std::find(items_.begin(), items_.end(), *v) == items_.end()) items_.push_back(*v);
  }
}

void TRecentFileList::Save(TIniFile& ini) const {
  // Without this, keys left from a longer list would be loaded again.
  ini.EraseSection(section_);
  int i = firstIndex_;
  for (const auto& item : items_) ini.WriteString(section_, prefix_ + std::to_string(i++), item);
}
