/*
 * Reads and writes one INI entry as text, and offers flag and number views of that text. Each read
 * or write opens the file again, so the remembered text is a record of the last access and never
 * an answer in place of the file. Section, entry and file name must be set first; otherwise reads
 * give an empty text and writes do nothing.
 */
#include "document/Profile.h"

#include <cctype>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"

namespace {

// Reading and writing both cut names this way, so an overlong name finds the entry it was written
// under.
std::string Limited(const std::string& s) { return Utf8Left(s, TProfile::MaxLength); }

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void TProfile::SetDefaultText(const std::string& value) {
  if (value != defaultText_) defaultText_ = value;
}
void TProfile::SetEntry(const std::string& value) {
  if (value != entry_) entry_ = value;
}
void TProfile::SetFileName(const std::string& value) {
  if (value != fileName_) fileName_ = value;
}
void TProfile::SetSection(const std::string& value) {
  if (value != section_) section_ = value;
}

std::string TProfile::ResolvedFileName() const {
  std::string name = Limited(fileName_);
  // Only a leading slash makes a name absolute; a relative path with folders in it still goes
  // below the settings folder.
  if (!name.empty() && name.front() == '/') return name;
  return ConfigFolder() + name;
}

std::string TProfile::Text() {
  if (!Ready()) {
    remembered_.clear();
    return {};
  }
  TIniFile ini(ResolvedFileName());
  remembered_ = Limited(ini.ReadString(Limited(section_), Limited(entry_), Limited(defaultText_)));
  return remembered_;
}

void TProfile::SetText(const std::string& value) {
  if (!Ready()) return;
  TIniFile ini(ResolvedFileName());
  std::string v = Limited(value);
  ini.WriteString(Limited(section_), Limited(entry_), v);
  if (ini.UpdateFile()) remembered_ = v;
}

bool TProfile::State() {
  std::string t = Text();
  std::string u = Upper(t);
  return u == "TRUE" || u == "YES" || t == "1";
}

void TProfile::SetState(bool value) { SetText(value ? "True" : "False"); }

std::int32_t TProfile::Value() {
  // The text is fetched once and tried both ways, as calling State would read the file a second
  // time.
  std::string t = Text();
  if (auto v = StrictIntegerText(t)) return std::int32_t(*v);
  std::string u = Upper(t);
  return u == "TRUE" || u == "YES" || t == "1" ? 1 : 0;
}

void TProfile::SetValue(std::int32_t value) { SetText(std::to_string(value)); }
