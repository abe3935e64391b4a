// Reads and writes "Vexa.ini" by the rules of the key table: defaults come
// from the table, Booleans are "True" only when written exactly so, number
// texts are read strictly. One object is one batch: it reads the file when
// made, and Commit writes every change at once through a temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "settings/SettingKeys.h"
#include "settings/SettingsFolders.h"

class TSettingsFile {
public:
  TSettingsFile(std::string fileName, TSettingsFolders folders);
  // The current user's "Vexa.ini".
  static TSettingsFile ForCurrentUser();

  const std::string& FileName() const { return ini_.FileName(); }
  const TSettingsFolders& Folders() const { return folders_; }

  // The value as stored, or the table's default. Throws std::out_of_range
  // for a key missing from the table (a misspelt key must not read silently).
  std::string Text(std::string_view section, std::string_view key) const;
  bool TrueFalse(std::string_view section, std::string_view key) const;
  bool ZeroOne(std::string_view section, std::string_view key) const;
  // A flag read as its row is written: "True"/"False" or 0/1.
  bool Flag(std::string_view section, std::string_view key) const;
  // Int, IntText (strict; the default when not a whole number) and RealText keys.
  std::int64_t Integer(std::string_view section, std::string_view key) const;
  double Real(std::string_view section, std::string_view key) const;
  std::uint32_t Colour(std::string_view section, std::string_view key) const;
  // The default of a key of the table, resolved against the folders.
  std::string DefaultText(const TSettingKeyInfo& info) const;

  // The same, by the key's entry of the table.
  std::string Text(const TSettingKeyInfo& k) const { return Text(k.Section, k.Key); }
  bool TrueFalse(const TSettingKeyInfo& k) const { return TrueFalse(k.Section, k.Key); }
  bool ZeroOne(const TSettingKeyInfo& k) const { return ZeroOne(k.Section, k.Key); }
  bool Flag(const TSettingKeyInfo& k) const { return Flag(k.Section, k.Key); }
  std::int64_t Integer(const TSettingKeyInfo& k) const { return Integer(k.Section, k.Key); }
  double Real(const TSettingKeyInfo& k) const { return Real(k.Section, k.Key); }
  std::uint32_t Colour(const TSettingKeyInfo& k) const { return Colour(k.Section, k.Key); }

  // Keys outside the table ("Profile link" = printer name).
  std::string FreeText(std::string_view section, std::string_view key, std::string_view def = {}) const;

  void WriteText(std::string_view section, std::string_view key, std::string_view value);
  void WriteTrueFalse(std::string_view section, std::string_view key, bool value);
  void WriteZeroOne(std::string_view section, std::string_view key, bool value);
  void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  void WriteColour(std::string_view section, std::string_view key, std::uint32_t colour);
  void WriteText(const TSettingKeyInfo& k, std::string_view value) { WriteText(k.Section, k.Key, value); }

  // Removes the value, so that the table's default reads again.
  void DeleteKey(std::string_view section, std::string_view key);

  bool Modified() const { return modified_; }
  // Writes the changes; throws EFileError "Unable to write to <file>" when
  // the file cannot be written (the old file stays whole).
  void Commit();

  const TIniFile& Ini() const { return ini_; }
  // Replaces the content read from the file (tests, settings built in memory).
  void LoadFromString(std::string_view text) { ini_.LoadFromString(text); }

private:
  const TSettingKeyInfo& Info(std::string_view section, std::string_view key) const;

  TIniFile ini_;
  TSettingsFolders folders_;
  bool modified_ = false;
};

// Strict conversions of the Int text and Real text kinds: optional sign and
// digits only (and one '.' or ',' for reals), nothing else around them.
std::optional<std::int64_t> StrictIntegerText(std::string_view text);
std::optional<double> StrictRealText(std::string_view text);

// Colours as the form library writes them: a standard name ("clSilver"),
// else "$" and eight upper-case hexadecimal digits; names read in any case,
// "$hex" and decimal numbers accepted.
std::optional<std::uint32_t> ColourFromText(std::string_view text);
std::string ColourToText(std::uint32_t colour);

// What the machine says, for the rules that depend on it.
struct TMachineFacts {
  int CoresPerPackage = 0;   // 0: the processor reports none
  int HardwareThreads = 1;   // the cap of every worker count
  std::vector<std::string> Printers;
};
TMachineFacts CurrentMachineFacts();

// Worker threads of the simulation: "Disable multi cores" wins; "Number of
// Core" 0 takes the cores per package (1 when none are reported), n takes
// 2^(n-1); never more than the hardware runs at once, never fewer than 1.
int WorkerThreadCount(bool disableMultiCores, std::int64_t numberOfCore, const TMachineFacts& machine);
int ThreadCountFromSettings(const TSettingsFile& settings, const TMachineFacts& machine);

// Measurement units: the size of one chosen unit in centimetres or kilograms.
enum class TUnitKind { Density, Width, Length, MetricWeight, Consumption };
std::optional<long double> UnitFactor(TUnitKind kind, std::int64_t index);
