#include "catalogue/TodoList.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <variant>

#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// The smallest record: empty texts and every number.
constexpr std::uint64_t MinRecordBytes = 4 + 1 + 8 * 3 + 1 + 1 + 1 + 4 + 4 + 8;
constexpr std::uint64_t MaxTodoFileSize = 64u << 20;

}  // namespace

// Indexed by column number and used as the key names in the ini's Field section. A renamed key no
// longer finds its saved value and falls back to shown.
const std::array<const char*, TodoColumnCount> TodoColumnKeys = {
    "Reference", "Notes",      "Customer",  "Status",    "Priority", "Complete",
    "Completion", "CreateDate", "DueDate", "ComplDate", "TotalTime"};
// Holds each column number once, with Complete (5) moved to the front.
const std::array<int, TodoColumnCount> TodoColumnReadOrder = {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10};

std::vector<TTodoItem> ReadTodoFile(const std::string& path) {
  const std::string name = ExtractFileName(path);
  // Asking for one byte beyond the limit leaves room for the size check below to notice a file
  // that exceeds it.
  auto bytes = ReadFileBytes(path, MaxTodoFileSize + 1);
  if (!bytes) throw ETodoFileError("Cannot read the task list " + name);
  if (bytes->size() > MaxTodoFileSize) throw ETodoFileError("The task list " + name + " is too large");
  std::vector<TTodoItem> items;
  try {
    TBinaryReader r(*bytes);
    const std::int32_t count = r.ReadI32();
    // Bounds the count by what the remaining bytes could hold before any record is read. A record
    // takes at least 48 bytes, so 100 remaining bytes allow a count of 2 but not 3. The sign is
    // tested first because the cast would turn a negative count into a huge one. A new field in
    // the record must be added to MinRecordBytes too.
    if (count < 0 || std::uint64_t(count) > r.Remaining() / MinRecordBytes)
      throw ETodoFileError("The task list " + name + " is not a task list file");
    for (std::int32_t i = 0; i < count; ++i) {
      TTodoItem t;
      t.Subject = r.ReadRawString();
      t.Completion = r.ReadU8();
      t.DueDate = r.ReadDouble();
      t.CreationDate = r.ReadDouble();
      t.CompletionDate = r.ReadDouble();
      t.Complete = r.ReadBool();
      // The initializers of one declaration run from left to right, so priority is read before
      // status, as SaveTodoFile writes them.
      const auto priority = r.ReadU8(), status = r.ReadU8();
      // Dates are days from 30 December 1899 up to the year 9999: anything
      // else (not a number, infinite) would be turned into a date unchecked.
      const auto date = [](double d) { return std::isfinite(d) && std::fabs(d) <= 2958466.0; };
      // Checked before the casts below, because the enum values later index the five priority
      // texts and the four status texts.
      if (t.Completion > 100 || priority > 4 || status > 3 || !date(t.DueDate) || !date(t.CreationDate) ||
          !date(t.CompletionDate))
        throw ETodoFileError("The task list " + name + " is not a task list file");
      t.Priority = TTodoPriority(priority);
      t.Status = TTodoStatus(status);
      t.Resource = r.ReadRawString();
      t.Notes = r.ReadRawString();
      t.TotalTime = r.ReadDouble();
      if (!std::isfinite(t.TotalTime)) throw ETodoFileError("The task list " + name + " is not a task list file");
      items.push_back(std::move(t));
    }
    // Bytes left after the last record mean that the count and the contents disagree, so the whole
    // list is refused.
    if (r.Remaining() != 0) throw ETodoFileError("The task list " + name + " is not a task list file");
  } catch (const ETodoFileError&) {
    // Passes the specific messages from above on unchanged; the next handler words other
    // EWeaveErrors as a truncated file.
    throw;
  } catch (const EWeaveError&) {
    throw ETodoFileError("The task list " + name + " is truncated");
  }
  return items;
}

bool SaveTodoFile(const std::string& path, const std::vector<TTodoItem>& items) {
  TBinaryWriter w;
  w.WriteI32(std::int32_t(items.size()));
  for (const auto& t : items) {
    w.WriteRawString(t.Subject);
    // ReadTodoFile refuses a whole file for one completion above 100, so the value is brought into
    // range here.
    w.WriteU8(std::uint8_t(std::clamp(t.Completion, 0, 100)));
    w.WriteDouble(t.DueDate);
    w.WriteDouble(t.CreationDate);
    w.WriteDouble(t.CompletionDate);
    w.WriteU8(t.Complete ? 1 : 0);
    w.WriteU8(std::uint8_t(t.Priority));
    w.WriteU8(std::uint8_t(t.Status));
    w.WriteRawString(t.Resource);
    w.WriteRawString(t.Notes);
    w.WriteDouble(t.TotalTime);
  }
  return WriteFileAtomic(path, w.Bytes());
}

TTodoSettings ReadTodoSettings(const std::string& iniPath, const std::string& defaultFile) {
  TIniFile ini(iniPath);
  TTodoSettings s;
  // A missing key counts as shown. The comparison is exact, so a value such as "true" hides the
  // column.
  for (int i = 0; i < TodoColumnCount; ++i) s.Shown[std::size_t(i)] = ini.ReadString("Field", TodoColumnKeys[std::size_t(i)], "True") == "True";
  s.FileName = ini.ReadString("History", "Filename", defaultFile);
  return s;
}

bool SaveTodoSettings(const std::string& iniPath, const TTodoSettings& s) {
  TIniFile ini(iniPath);
  ini.WriteString("History", "Filename", s.FileName);
  for (int i = 0; i < TodoColumnCount; ++i) ini.WriteTrueFalse("Field", TodoColumnKeys[std::size_t(i)], s.Shown[std::size_t(i)]);
  return ini.UpdateFile();
}

double TodoNow() {
  using namespace std::chrono;
  // The fraction of a day is the time of day, counted in UTC. 25569 is the number of days from 30
  // December 1899 to 1 January 1970, so noon on that day gives 25569.5.
  const double unixDays = duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
  return unixDays + 25569.0;
}

// Both tables are indexed by the enum value, so their order must follow the enums. The list file
// stores the numbers, not these texts, but ApplyTodoEdit accepts exactly these spellings.
const std::array<const char*, 5> TodoPriorityTexts = {"Trés basse", "Basse", "Normale", "Haute", "Urgente"};
const std::array<const char*, 4> TodoStatusTexts = {"Non commencée", "Terminée", "En cours", "Reportée"};

namespace {

using TTodoDays = std::chrono::sys_days;
const TTodoDays TodoEpoch = std::chrono::sys_days(std::chrono::year{1899} / std::chrono::December / 30);

std::string TodoDateText(double days) {
  // The limit on the day count also keeps the conversion to an integer and to a calendar year in
  // range.
  if (days == 0 || !std::isfinite(days) || std::abs(days) > 3e6) return "None";
  // Rounding down drops the time of day: 45292.75 gives "1/01/2024".
  const std::chrono::year_month_day ymd(TodoEpoch + std::chrono::days(std::int64_t(std::floor(days))));
  char text[24];
  std::snprintf(text, sizeof text, "%u/%02u/%04d", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()));
  return text;
}

std::optional<int> TodoInteger(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole text: from_chars skips no leading spaces and would otherwise
  // accept the "12" of "12a".
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "d/MM/yyyy", or "None" or nothing for no date.
std::optional<double> TodoDate(const std::string& s) {
  if (s.empty() || s == "None") return 0.0;
  const auto a = s.find('/'), b = s.find('/', a == std::string::npos ? a : a + 1);
  if (a == std::string::npos || b == std::string::npos) return std::nullopt;
  // The year takes everything after the second slash, so a third slash makes it fail as a number.
  const auto d = TodoInteger(std::string_view(s).substr(0, a)), m = TodoInteger(std::string_view(s).substr(a + 1, b - a - 1)),
             y = TodoInteger(std::string_view(s).substr(b + 1));
  if (!d || !m || !y || *y < 1 || *y > 9999) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{*y}, std::chrono::month{unsigned(*m)}, std::chrono::day{unsigned(*d)}};
  if (*m < 1 || *d < 1 || !ymd.ok()) return std::nullopt;
  // A whole number of days, so an edited date carries no time of day. 30/12/1899 gives 0 and thus
  // reads as no date.
  return double((TTodoDays(ymd) - TodoEpoch).count());
}

// A number with a point or a comma, before the unit sign when there is one.
std::optional<double> TodoNumber(std::string s, char unit) {
  if (!s.empty() && s.back() == unit) s.pop_back();
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which isfinite turns away. Only one unit sign was
  // removed, so "1,5h" gives 1.5 while "50 %" fails on the space left behind.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

template <std::size_t N>
std::optional<std::uint8_t> TodoChoice(const std::array<const char*, N>& texts, const std::string& s) {
  for (std::size_t i = 0; i < N; ++i)
    if (s == texts[i]) return std::uint8_t(i);
  return std::nullopt;
}

}  // namespace

std::string TodoCellText(const TTodoItem& t, int column) {
  switch (column) {
    case 0: return t.Subject;
    case 1: return t.Notes;
    case 2: return t.Resource;
    case 3: return TodoStatusTexts[std::size_t(t.Status)];
    case 4: return TodoPriorityTexts[std::size_t(t.Priority)];
    case 5: return t.Complete ? "x" : "";
    case 6: return std::to_string(t.Completion) + "%";
    case 7: return TodoDateText(t.CreationDate);
    case 8: return TodoDateText(t.DueDate);
    case 9: return TodoDateText(t.CompletionDate);
    default: {
      char text[32];
      // Six significant digits: 1234.567 shows as "1234.57h", and applying that text again stores
      // the shorter value.
      std::snprintf(text, sizeof text, "%g", t.TotalTime);
      return std::string(text) + "h";
    }
  }
}

bool ApplyTodoEdit(TTodoItem& t, int column, const std::string& text) {
  switch (column) {
    case 0: t.Subject = text; return true;
    case 1: t.Notes = text; return true;
    case 2: t.Resource = text; return true;
    case 3:
      if (auto v = TodoChoice(TodoStatusTexts, text)) return t.Status = TTodoStatus(*v), true;
      return false;
    case 4:
      if (auto v = TodoChoice(TodoPriorityTexts, text)) return t.Priority = TTodoPriority(*v), true;
      return false;
    case 5:
      if (text != "x" && !text.empty()) return false;
      t.Complete = text == "x";
      return true;
    case 6:
      // The range is tested before rounding, so "99.6%" becomes 100 but "100.4%" is refused.
      if (auto v = TodoNumber(text, '%'); v && *v >= 0 && *v <= 100) return t.Completion = int(std::lround(*v)), true;
      return false;
    case 7:
    case 8:
    case 9: {
      auto v = TodoDate(text);
      if (!v) return false;
      (column == 7 ? t.CreationDate : column == 8 ? t.DueDate : t.CompletionDate) = *v;
      return true;
    }
    case 10:
      if (auto v = TodoNumber(text, 'h'); v && *v >= 0) return t.TotalTime = *v, true;
      return false;
    default: return false;
  }
}

void SortTodoItems(std::vector<TTodoItem>& items, int column, bool ascending) {
  // For a given column every item yields the same alternative of the variant, so strings are
  // compared with strings and numbers with numbers. Status and priority sort by enum value, not by
  // their text, and items without a date come before later dates when ascending.
  auto key = [column](const TTodoItem& t) -> std::variant<std::string, double> {
    switch (column) {
      case 0: return t.Subject;
      case 1: return t.Notes;
      case 2: return t.Resource;
      case 3: return double(t.Status);
      case 4: return double(t.Priority);
      case 5: return double(t.Complete);
      case 6: return double(t.Completion);
      case 7: return t.CreationDate;
      case 8: return t.DueDate;
      case 9: return t.CompletionDate;
      default: return t.TotalTime;
    }
  };
  // Descending swaps the operands instead of negating the result, which would call equal items
  // smaller than each other and break the ordering the sort needs. Equal items keep their previous
  // order in both directions, so sorting by one column and then another leaves the first as the
  // secondary order.
  std::stable_sort(items.begin(), items.end(), [&](const TTodoItem& a, const TTodoItem& b) {
    return ascending ? key(a) < key(b) : key(b) < key(a);
  });
}
