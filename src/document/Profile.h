// One entry of an INI file read and written as text, flag or number, with
// the private-profile rules of the system it came from: names of at most
// 255 characters, a bare file name looked up in the settings folder, every
// access going to the file (so another writer's change is seen at once).
#pragma once

#include <cstdint>
#include <string>

class TProfile {
public:
  static constexpr std::size_t MaxLength = 255;

  TProfile() = default;

  const std::string& DefaultText() const { return defaultText_; }
  void SetDefaultText(const std::string& value);
  const std::string& Entry() const { return entry_; }
  void SetEntry(const std::string& value);
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& value);
  const std::string& Section() const { return section_; }
  void SetSection(const std::string& value);

  // Empty, and nothing remembered, unless section, entry and file are set.
  std::string Text();
  // Writes only when section, entry and file are set; the value is
  // remembered when the write succeeded.
  void SetText(const std::string& value);
  // "TRUE" or "YES" in any case, or exactly "1".
  bool State();
  void SetState(bool value);
  // A whole number; otherwise 1 for a true State and 0.
  std::int32_t Value();
  void SetValue(std::int32_t value);

  const std::string& RememberedText() const { return remembered_; }
  // Where the file is read and written: a name without a folder lies in
  // the settings folder, as it lay in the system folder.
  std::string ResolvedFileName() const;

private:
  bool Ready() const { return !section_.empty() && !entry_.empty() && !fileName_.empty(); }
  std::string defaultText_;
  std::string entry_;
  std::string fileName_ = "WIN.INI";
  std::string section_;
  std::string remembered_;
};
