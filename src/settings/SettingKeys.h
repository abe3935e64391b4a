// The one table of the preferences file "Vexa.ini": every section and key,
// how its value is written, and the value that counts when the key is
// missing. Readers and writers of the shell and of the data module go
// through this table so that a key has one spelling and one default.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum class TSettingType {
  TrueFalse,  // "True"/"False"; only exactly "True" is true
  ZeroOne,    // "1"/"0"; any non-zero integer is true
  Int,        // decimal integer, default when missing or not a number
  IntText,    // decimal integer read strictly
  RealText,   // decimal number read strictly
  Colour,     // colour name ("clSilver", any case) or "$" + 8 hex digits
  Folder,     // full path
  File,       // full path of one file
  Text,       // free text
};

// Where a default comes from when it is not a fixed text.
enum class TSettingDefault {
  Literal,         // the text itself
  KeyName,         // the key's own name ("Text1")
  DataRoot,        // DataRootFolder + text
  AppDataProduct,  // AppDataProductFolder + text
  PrinterFolder,   // the running printing-templates folder
};

struct TSettingKeyInfo {
  std::string_view Section;
  std::string_view Key;
  TSettingType Type;
  std::string_view Default;  // literal text, or suffix for folder defaults
  TSettingDefault DefaultFrom = TSettingDefault::Literal;
  bool Protected = false;    // stored in protected form, never in clear
};

// Every fixed key of the file, in the order of the preferences' pages, then
// the few that only start-up reads.
std::span<const TSettingKeyInfo> SettingKeys();
// The entry of section/key (compared without case), or nullptr.
const TSettingKeyInfo* FindSettingKey(std::string_view section, std::string_view key);

// Sections whose keys are not fixed (one key per printer name).
inline constexpr std::string_view ProfileLinkSection = "Profile link";
