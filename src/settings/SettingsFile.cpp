/*
 * Turns the raw text of an INI file into typed settings and back again. A typed read finds the
 * key's table row through Info, converts the stored text, and falls back to the row's default,
 * converted by the same strict functions. Writes go the other way: each typed writer forms the
 * text its reader expects and hands it to WriteText, which raises the flag that Commit tests
 * before updating the file. The free functions also work out the simulation's thread count from
 * settings and machine facts, and turn a unit's index into its size.
 */
#include "settings/SettingsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/Errors.h"

namespace {

// The table of these pairs is searched by name when reading and by value when writing. The first
// match wins, so a second name for an existing value could be read but would never be written.
struct TColourName {
  const char* Name;
  std::uint32_t Value;
};

// Standard colours (value $00BBGGRR) and the system colours, as the form
// library names them.
constexpr TColourName ColourNames[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001}, {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004}, {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006}, {"clMenuText", 0x80000007}, {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A}, {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C}, {"clHighlight", 0x8000000D}, {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010}, {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013}, {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016}, {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018}, {"clHotLight", 0x8000001A}, {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C}, {"clMenuHighlight", 0x8000001D}, {"clMenuBar", 0x8000001E},
    {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000},
};

// The result is a view into the caller's characters, so that text must outlive it.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Blanks are not trimmed, so " 5" gives no value. The sign is taken off first and the range is
// checked on the magnitude: "-2147483648" passes, while "2147483648" does not.
std::optional<std::int64_t> StrictIntegerText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  bool negative = false;
  if (digits.front() == '-' || digits.front() == '+') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // This also turns away a lone sign and a second one, as in "+-5".
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Digits too many even for 64 bits set ec here, before the narrower range check.
  if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  // The program's integers are 32-bit; a longer number is not one of them.
  if (v > 2147483647LL + (negative ? 1 : 0)) return std::nullopt;
  return negative ? -v : v;
}

// Works on a copy in which a comma becomes a point, so "1,5" and "1.5" both give 1.5. Letters are
// refused, which rules out exponents such as "1e5" as well as "inf" and "nan".
std::optional<double> StrictRealText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string s(text);
  int separators = 0;
  for (char& c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
    else if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return std::nullopt;
  }
  if (separators > 1) return std::nullopt;
  std::size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // A sign may stand only in first place, and at least one digit is needed, so "-." and "1-2" give
  // no value.
  if (s.find_first_of("+-", start) != std::string::npos || s.find_first_of("0123456789") == std::string::npos)
    return std::nullopt;
  double v = 0;
  // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Tries a name, then "$hex", then a decimal number. Unlike the strict number readers, it ignores
// spaces and tabs around the text.
std::optional<std::uint32_t> ColourFromText(std::string_view text) {
  text = Trimmed(text);
  for (const auto& c : ColourNames)
    if (SameText(c.Name, text)) return c.Value;
  if (!text.empty() && text.front() == '$') {
    std::string_view hex = text.substr(1);
    // Eight hexadecimal digits fill the 32 bits exactly.
    if (hex.empty() || hex.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    if (ec != std::errc() || p != hex.data() + hex.size()) return std::nullopt;
    return v;
  }
  // Decimal text is a signed 32-bit number, so system colours, which have the top bit set, come in
  // as negatives: "-2147483643" becomes 0x80000005, clWindow.
  if (auto v = StrictIntegerText(text)) return static_cast<std::uint32_t>(static_cast<std::int32_t>(*v));
  return std::nullopt;
}

// A value without a name keeps its leading zeros: 0x123456 becomes "$00123456". ColourFromText
// reads both forms back to the same value.
std::string ColourToText(std::uint32_t colour) {
  for (const auto& c : ColourNames)
    if (c.Value == colour) return c.Name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", colour);
  return buf;
}

namespace {

// The first "cpu cores" line with a colon decides for the whole machine. A missing file, no such
// line or an unusable number gives 0, which WorkerThreadCount takes as not reported.
int CpuCoresPerPackage() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line.
    if (line.rfind("cpu cores", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    try {
      return std::max(0, std::stoi(line.substr(colon + 1)));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

TMachineFacts CurrentMachineFacts() {
  TMachineFacts f;
  f.CoresPerPackage = CpuCoresPerPackage();
  // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps the cap
  // usable.
  f.HardwareThreads = std::max(1, int(std::thread::hardware_concurrency()));
  return f;
}

// With 8 hardware threads, a setting of 3 gives 2^2 = 4 workers and 5 gives 16, cut to 8. A
// negative setting gives 1.
int WorkerThreadCount(bool disableMultiCores, std::int64_t numberOfCore, const TMachineFacts& machine) {
  // The cap must be at least 1, since std::clamp below needs its lower bound not to exceed its
  // upper one.
  const int cap = std::max(machine.HardwareThreads, 1);
  if (disableMultiCores) return 1;
  if (numberOfCore == 0) return std::clamp(machine.CoresPerPackage > 0 ? machine.CoresPerPackage : 1, 1, cap);
  if (numberOfCore < 1) return 1;
  // Settings from 31 up share 2^30, so a huge stored number cannot shift past the width of the
  // type.
  std::int64_t n = numberOfCore >= 31 ? (std::int64_t(1) << 30) : (std::int64_t(1) << (numberOfCore - 1));
  return static_cast<int>(std::min<std::int64_t>(n, cap));
}

int ThreadCountFromSettings(const TSettingsFile& settings, const TMachineFacts& machine) {
  return WorkerThreadCount(settings.TrueFalse(SettingKey::SimulationDisableMultiCores),
                           settings.Integer(SettingKey::SimulationNumberOfCore), machine);
}

// The index is a position in the kind's table, so Width with index 3 gives 2.54. Reordering
// entries would change the meaning of indexes already stored; new units belong at the end.
std::optional<long double> UnitFactor(TUnitKind kind, std::int64_t index) {
  // The international yard (91.44 cm) and pound (0.45359237 kg); every
  // reader of the [Units] keys (the sheets, the XML import) goes through here.
  static constexpr long double Density[] = {1.0L, 0.1L, 2.54L};
  static constexpr long double Width[] = {1.0L, 0.1L, 100.0L, 2.54L, 91.44L, 30.48L};
  static constexpr long double Length[] = {100.0L, 91.44L, 30.48L};
  static constexpr long double MetricWeight[] = {0.001L, 1.0L, 0.45359237L, 0.02835L};
  static constexpr long double Consumption[] = {1.0L, 0.001L, 0.45359237L, 0.02835L};
  std::span<const long double> table;
  switch (kind) {
    case TUnitKind::Density: table = Density; break;
    case TUnitKind::Width: table = Width; break;
    case TUnitKind::Length: table = Length; break;
    case TUnitKind::MetricWeight: table = MetricWeight; break;
    case TUnitKind::Consumption: table = Consumption; break;
  }
  // The check is made on the signed index, before the cast could turn a negative into a huge
  // position. A kind without a case leaves the table empty and ends here too.
  if (index < 0 || index >= static_cast<std::int64_t>(table.size())) return std::nullopt;
  return table[static_cast<std::size_t>(index)];
}

TSettingsFile::TSettingsFile(std::string fileName, TSettingsFolders folders)
    : ini_(std::move(fileName)), folders_(std::move(folders)) {}

TSettingsFile TSettingsFile::ForCurrentUser() {
  auto folders = TSettingsFolders::ForCurrentUser();
  // The name must be taken before folders is moved into the constructor call.
  std::string name = folders.SettingsFileName();
  return TSettingsFile(std::move(name), std::move(folders));
}

// The lookup behind every typed read, so a misspelt key throws whether or not the file holds it.
const TSettingKeyInfo& TSettingsFile::Info(std::string_view section, std::string_view key) const {
  if (const auto* info = FindSettingKey(section, key)) return *info;
  throw std::out_of_range("settings key not in the table: [" + std::string(section) + "] " + std::string(key));
}

// Folder defaults are joined as they stand, with no separator added, so one side must supply it.
std::string TSettingsFile::DefaultText(const TSettingKeyInfo& info) const {
  switch (info.DefaultFrom) {
    case TSettingDefault::Literal: return std::string(info.Default);
    case TSettingDefault::KeyName: return std::string(info.Key);
    case TSettingDefault::DataRoot: return folders_.DataRootFolder + std::string(info.Default);
    case TSettingDefault::AppDataProduct: return folders_.AppDataProductFolder + std::string(info.Default);
    // This default follows the current settings, because it reads two other keys through Text.
    // Neither of those rows may itself use PrinterFolder, or the calls could recurse without end.
    case TSettingDefault::PrinterFolder: {
      // An empty templates folder means the reference folder.
      std::string printer = Text("Printer", "Folder");
      return printer.empty() ? Text("Datas", "Folder") : printer;
    }
  }
  return {};
}

std::string TSettingsFile::Text(std::string_view section, std::string_view key) const {
  const auto& info = Info(section, key);
  if (auto v = ini_.Find(section, key)) return *v;
  return DefaultText(info);
}

// The comparison is exact, so a stored "true" or "1" reads as false and does not bring in the
// default.
bool TSettingsFile::TrueFalse(std::string_view section, std::string_view key) const {
  return Text(section, key) == "True";
}

bool TSettingsFile::ZeroOne(std::string_view section, std::string_view key) const {
  const auto& info = Info(section, key);
  return ini_.ReadInteger(section, key, StrictIntegerText(DefaultText(info)).value_or(0)) != 0;
}

// The row's type picks the reader, so callers need not know which spelling a key uses.
bool TSettingsFile::Flag(std::string_view section, std::string_view key) const {
  return Info(section, key).Type == TSettingType::ZeroOne ? ZeroOne(section, key) : TrueFalse(section, key);
}

// Int rows leave the parsing to the INI layer. Other rows are parsed strictly here, so a stored
// "12px" gives the default, and a default that is not a whole number gives 0.
std::int64_t TSettingsFile::Integer(std::string_view section, std::string_view key) const {
  const auto& info = Info(section, key);
  std::int64_t def = StrictIntegerText(DefaultText(info)).value_or(0);
  if (info.Type == TSettingType::Int) return ini_.ReadInteger(section, key, def);
  if (auto v = ini_.Find(section, key)) return StrictIntegerText(*v).value_or(def);
  return def;
}

// A stored "0,25" reads as 0.25; text that StrictRealText refuses gives the default, or 0.0 if
// that fails too.
double TSettingsFile::Real(std::string_view section, std::string_view key) const {
  const auto& info = Info(section, key);
  double def = StrictRealText(DefaultText(info)).value_or(0.0);
  if (auto v = ini_.Find(section, key)) return StrictRealText(*v).value_or(def);
  return def;
}

// Unreadable colour text falls back to the default, and then to 0, which is clBlack.
std::uint32_t TSettingsFile::Colour(std::string_view section, std::string_view key) const {
  const auto& info = Info(section, key);
  std::uint32_t def = ColourFromText(DefaultText(info)).value_or(0);
  if (auto v = ini_.Find(section, key)) return ColourFromText(*v).value_or(def);
  return def;
}

// Skips Info, so an unknown key does not throw and the caller supplies the default.
std::string TSettingsFile::FreeText(std::string_view section, std::string_view key, std::string_view def) const {
  return ini_.ReadString(section, key, def);
}

// The key is not checked against the table, which lets keys read by FreeText be written too. The
// flag is raised even when the value is unchanged.
void TSettingsFile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  ini_.WriteString(section, key, value);
  modified_ = true;
}

// Must match what TrueFalse compares with. Use it only for keys stored in that spelling, since a
// "1" would read there as false.
void TSettingsFile::WriteTrueFalse(std::string_view section, std::string_view key, bool value) {
  WriteText(section, key, value ? "True" : "False");
}

void TSettingsFile::WriteZeroOne(std::string_view section, std::string_view key, bool value) {
  WriteText(section, key, value ? "1" : "0");
}

// Keys that are read strictly return their default for numbers outside the 32-bit range.
void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
  WriteText(section, key, std::to_string(value));
}

void TSettingsFile::WriteColour(std::string_view section, std::string_view key, std::uint32_t colour) {
  WriteText(section, key, ColourToText(colour));
}

// When the write fails and this throws, modified_ stays set, so a later Commit tries again. For an
// unreadable file nothing is thrown and the flag is cleared.
void TSettingsFile::Commit() {
  if (!modified_) return;
  // An unreadable file was kept and the user told so by the INI layer.
  if (!ini_.UpdateFile() && !ini_.Unreadable()) throw EFileError("Unable to write to " + ini_.FileName());
  modified_ = false;
}

void TSettingsFile::DeleteKey(std::string_view section, std::string_view key) {
  // Deleting an absent key leaves modified_ alone, so it does not by itself make Commit write the
  // file.
  if (!ini_.ValueExists(section, key)) return;
  ini_.DeleteKey(section, key);
  modified_ = true;
}
