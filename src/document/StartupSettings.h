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
#include "shell/settings/SettingKeys.h"
#include "shell/settings/SettingsFile.h"

// One plain row: the key and the variable it sets. Rows whose value takes
// part in a rule (units, threads, profiles, needle loom) are read in code.
struct TSettingRow {
  std::string_view Section;
  std::string_view Key;
  std::variant<bool TDMSettings::*, std::int32_t TDMSettings::*, std::string TDMSettings::*, double TDMSettings::*>
      Target;
};
std::span<const TSettingRow> PlainSettingRows();

// What the machine says, for the rules that depend on it.
struct TMachineFacts {
  int CoresPerPackage = 0;   // 0: the processor reports none
  int HardwareThreads = 1;   // the cap of every worker count
  std::vector<std::string> Printers;
};
TMachineFacts CurrentMachineFacts();

// "Disable multi cores" wins; "Number of Core" 0 takes the cores per package
// (1 when none are reported), n takes 2^(n-1); never more than the hardware
// runs at once, never fewer than 1.
int WorkerThreadCount(bool disableMultiCores, std::int64_t numberOfCore, const TMachineFacts& machine);

// Sets every variable of the settings table from the file; the folder
// defaults come from the file's folders. Unit factors keep their value when
// the file names no listed unit.
void ReadStartupSettings(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& settings);
