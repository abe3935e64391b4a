// Settings files with the Windows profile rules: sections and keys compared
// without case, keys may hold spaces, values kept as written. Comments,
// blank lines and unknown keys survive a write, which goes through a
// temporary file and a rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
  TIniFile() = default;
  // Reads the file when it exists; a missing file gives an empty profile. A
  // file that exists but cannot be read gives one too, and is never written.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  // Parse text (UTF-8) in place of the current content.
  void LoadFromString(std::string_view text);
  std::string SaveToString() const;
  // Re-reads the file from disk; false when it cannot be read.
  bool Reload();
  // The file exists but could not be read (EMFILE, EIO, EACCES, ...).
  bool Unreadable() const { return unreadable_; }
  // Writes the file atomically; false (old file untouched) on failure. A file
  // that could not be read is left as it is: writing it would replace every
  // setting in it with defaults. The user is told so once a run and file.
  bool UpdateFile() const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // Integers as Windows reads them: decimal or "0x" hex, the default when the
  // value is not a number.
  long long ReadInteger(std::string_view section, std::string_view key, long long def = 0) const;
  // C-locale reals; the default when the value is not a number.
  double ReadFloat(std::string_view section, std::string_view key, double def = 0.0) const;
  // 0/1 form: a number not 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;
  // "True"/"False" form, compared exactly: only "True" is true.
  bool ReadTrueFalse(std::string_view section, std::string_view key, bool def = false) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteTrueFalse(std::string_view section, std::string_view key, bool value);

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // keys in order
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

private:
  struct TLine {
    std::string text;  // raw line for comments and blanks
    std::string key;   // empty for raw lines
    std::string value;
    bool isKey = false;
  };
  struct TSection {
    std::string name;  // empty name: lines before the first section
    std::string header;
    std::vector<TLine> lines;
  };
  TSection* FindSection(std::string_view name);
  const TSection* FindSection(std::string_view name) const;

  std::string fileName_;
  std::vector<TSection> sections_;
  bool unreadable_ = false;
  int readError_ = 0;
};

bool SameText(std::string_view a, std::string_view b);
std::string FormatFloatC(double value);
