// Reading "Vexa.ini" into the data module's setting variables at start-up.
// The keys' spellings, kinds and defaults come from the one key table of
// the settings file. What the machine contributes (processors, printers) is
// passed in, so that a test can state it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/DMSettings.h"
#include "settings/SettingKeys.h"
#include "settings/SettingsFile.h"

// One plain row: the key and the variable it sets. Rows whose value takes
// part in a rule (units, threads, profiles, needle loom) are read in code.
struct TSettingRow {
  using TTarget =
      std::variant<bool TDMSettings::*, std::int32_t TDMSettings::*, std::string TDMSettings::*, double TDMSettings::*>;
  TSettingRow(const TSettingKeyInfo& key, TTarget target) : Section(key.Section), Key(key.Key), Target(target) {}
  std::string_view Section;
  std::string_view Key;
  TTarget Target;
};
std::span<const TSettingRow> PlainSettingRows();

// Sets every variable of the settings table from the file; the folder
// defaults come from the file's folders. Unit factors keep their value when
// the file names no listed unit.
void ReadStartupSettings(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& settings);

// Sets the variables of one key exactly as start-up does, so that a key
// changed later (the preferences) means what it means at start-up. Keys
// that take part in a rule set what the rule sets ("Number of Core" the
// worker count, a "Units" key its factor, "Printer" "Folder" the templates
// folder). Returns false for a key that sets no variable.
bool ApplyStartupSetting(const TSettingsFile& source, std::string_view section, std::string_view key,
                         const TMachineFacts& machine, TDMSettings& settings);
