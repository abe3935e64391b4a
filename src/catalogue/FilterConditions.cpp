/*
 * Turns condition lines into a test on records and installs it on a table. ParseFilterText splits
 * the text and hands each line to ParseFilterLine; CompileFilter then finds the fields and
 * converts the values once, so that Test only has to compare when a record comes.
 * ApplyDataSetFilter runs this path and clears the table's filter when a step throws EFilterError.
 * The list methods and the file functions work on the raw lines, joining words included, and a
 * file is put through the same parser before its lines are returned.
 */
#include "catalogue/FilterConditions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "catalogue/PickList.h"
#include "platform/Files.h"

namespace {

constexpr std::size_t MaxConditionFileSize = 1 << 20;

// Takes the whole trimmed text or nothing: "12.5" passes, "12.5 kg" and "12,5" do not, since
// from_chars must stop exactly at the end. The decimal sign is a point whatever the locale. "inf"
// and "nan", which from_chars reads, are refused by isfinite.
std::optional<double> ParseNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  // from_chars reads a minus sign but no plus sign.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Days from 1 January 1970 of a civil date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, so that the leap day comes at its very end; January and
  // February belong to the year before. 1 January 1970 becomes year 1969 with era 4, yoe 369 and
  // doy 306, so doe is 135080 and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

// "d/M/yyyy" as the program shows dates, or "yyyy-MM-dd": days since 30 December 1899.
std::optional<double> ParseDate(std::string_view s) {
  int part[3] = {0, 0, 0};
  char sep = s.find('-') != std::string_view::npos ? '-' : '/';
  // Each part must be a number right up to its separator, and the last one up to the end of the
  // text, so "1/2/2020/5" fails on its third part. No separator follows the last part, hence the
  // cap on what is removed.
  for (int i = 0; i < 3; ++i) {
    auto cut = i < 2 ? s.find(sep) : s.size();
    if (cut == std::string_view::npos || cut == 0) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + cut, part[i]);
    if (ec != std::errc() || end != s.data() + cut) return std::nullopt;
    s.remove_prefix(std::min(s.size(), cut + 1));
  }
  int y = sep == '-' ? part[0] : part[2], m = part[1], d = sep == '-' ? part[2] : part[0];
  // February stands with 29 days here; the test after the range check takes the 29th away in
  // common years, so 29/2/1900 is refused and 29/2/2000 accepted.
  static const int length[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > length[m - 1]) return std::nullopt;
  if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return std::nullopt;
  // 1 January 1970 gives 0 - (-25569) = 25569.
  return double(DaysFromCivil(y, unsigned(m), unsigned(d)) - DaysFromCivil(1899, 12, 30));
}

bool IsOperator(std::string_view op) {
  return std::find(std::begin(FilterOperators), std::end(FilterOperators), op) != std::end(FilterOperators);
}

// The last return serves "<=". It would take an unknown operator too, which ParseFilterLine
// refuses beforehand; an operator added to FilterOperators needs its own branch here.
template <class T>
bool Compare(const T& a, const T& b, std::string_view op) {
  if (op == "=") return a == b;
  if (op == "<>") return a != b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  if (op == "<") return a < b;
  return a <= b;
}

// A condition made ready for Test. TextValue is already folded when case is ignored and has lost
// its "*" when Prefix is set; Number counts only when Text is false and is in the unit of the
// stored field.
struct TCompiledTerm {
  int Field = 0;
  std::string Op;
  bool Text = false;
  std::string TextValue;
  bool Prefix = false;
  double Number = 0;
  TFilterJoin Join = TFilterJoin::None;
};

// A value that cannot be brought to the kind of the term fails under every operator, "<>"
// included, just as null does. A text met in a numeric comparison is parsed first and fails if it
// is no number.
bool Test(const TCompiledTerm& t, const std::vector<TFieldValue>& record, bool caseInsensitive) {
  const TFieldValue& v = record[std::size_t(t.Field)];
  // A null field passes no comparison, as with the database engine.
  if (std::holds_alternative<std::monostate>(v)) return false;
  if (t.Text) {
    std::string s;
    if (auto* p = std::get_if<std::string>(&v)) s = *p;
    else if (auto* i = std::get_if<std::int64_t>(&v)) s = std::to_string(*i);
    else return false;
    if (caseInsensitive) s = FoldCase(s);
    if (t.Prefix) {
      bool starts = s.compare(0, t.TextValue.size(), t.TextValue) == 0;
      if (t.Op == "=") return starts;
      if (t.Op == "<>") return !starts;
      // The ordering operators see only as many bytes as the prefix has: against "AB*" the text
      // "ABC" is cut to "AB", so ">=" and "<=" pass while ">" and "<" do not.
      s = s.substr(0, t.TextValue.size());
    }
    return Compare(s, t.TextValue, t.Op);
  }
  double n = 0;
  if (auto* i = std::get_if<std::int64_t>(&v)) n = double(*i);
  else if (auto* d = std::get_if<double>(&v)) n = *d;
  else if (auto* p = std::get_if<std::string>(&v)) {
    auto parsed = ParseNumber(*p);
    if (!parsed) return false;
    n = *parsed;
  } else return false;
  return Compare(n, t.Number, t.Op);
}

}  // namespace

TFilterQuote FilterQuoteFor(TFieldType type) {
  switch (type) {
    case TFieldType::String:
    case TFieldType::Date: return TFilterQuote::Apostrophe;
    case TFieldType::Memo:
    case TFieldType::FmtMemo:
    case TFieldType::Blob:
    case TFieldType::Graphic: return TFilterQuote::Refused;
    default: return TFilterQuote::None;
  }
}

std::string FilterConditionLine(std::string_view field, std::string_view op, std::string_view value, TFilterQuote quote) {
  std::string q = quote == TFilterQuote::Apostrophe ? "'" : "";
  return "[" + std::string(field) + "]\t" + std::string(op) + "\t" + q + std::string(value) + q;
}

// The joining word goes on the line before the new one. With its TAB either word takes four
// characters, "or" by means of a trailing space, and both Delete and ParseFilterLine count on that
// length.
void TFilterConditionList::Add(std::string line, bool andJoin) {
  if (!Lines.empty()) Lines.back() += andJoin ? "\tand" : "\tor ";
  Lines.push_back(std::move(line));
}

// An index outside the list is ignored. When a middle line goes, the line before it keeps its word
// and is joined to the one that moves up; only the loss of the last line leaves a word with
// nothing after it.
void TFilterConditionList::Delete(int index) {
  if (index < 0 || index >= int(Lines.size())) return;
  bool last = index == int(Lines.size()) - 1;
  Lines.erase(Lines.begin() + index);
  if (last && !Lines.empty()) {
    auto& l = Lines.back();
    l.erase(l.size() - std::min<std::size_t>(3, l.size()));
  }
}

std::string TFilterConditionList::FilterText() const {
  std::string text;
  for (const auto& l : Lines) text += l + "\r\n";
  return text;
}

TFilterCondition ParseFilterLine(std::string_view line) {
  TFilterCondition c;
  if (line.empty() || line.front() != '[') throw EFilterError("The condition does not start with a field name in brackets");
  // The name ends at the first "]" that a TAB follows, so a "]" within a name is kept. A close of
  // 1 is the empty name "[]".
  auto close = line.find("]\t");
  if (close == std::string_view::npos || close == 1) throw EFilterError("The condition's field name is not closed");
  c.Field = std::string(line.substr(1, close - 1));
  line.remove_prefix(close + 2);
  auto tab = line.find('\t');
  if (tab == std::string_view::npos) throw EFilterError("The condition of " + c.Field + " has no value");
  c.Op = std::string(line.substr(0, tab));
  if (!IsOperator(c.Op)) throw EFilterError("Unknown operator \"" + c.Op + "\" in the condition of " + c.Field);
  line.remove_prefix(tab + 1);
  // The joining word must come off before the value is read, as the closing apostrophe is looked
  // for in the last place.
  if (line.ends_with("\tand")) {
    c.Join = TFilterJoin::And;
    line.remove_suffix(4);
  } else if (line.ends_with("\tor ")) {
    c.Join = TFilterJoin::Or;
    line.remove_suffix(4);
  }
  // Deleting the line after a condition leaves the TAB before its joining word.
  while (!line.empty() && line.back() == '\t') line.remove_suffix(1);
  // The value runs to the closing apostrophe at the end, so that apostrophes
  // inside it stay part of it.
  if (!line.empty() && line.front() == '\'') {
    if (line.size() < 2 || line.back() != '\'') throw EFilterError("The value of " + c.Field + " is not closed by an apostrophe");
    c.Quoted = true;
    c.Value = std::string(line.substr(1, line.size() - 2));
  } else {
    c.Value = std::string(line);
  }
  // Two apostrophes with nothing between them are a valid empty text; an unquoted value must have
  // something in it.
  if (!c.Quoted && c.Value.empty()) throw EFilterError("The condition of " + c.Field + " has no value");
  return c;
}

std::vector<TFilterCondition> ParseFilterText(std::string_view text) {
  std::vector<TFilterCondition> conditions;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) conditions.push_back(ParseFilterLine(line));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    bool last = i + 1 == conditions.size();
    if (last != (conditions[i].Join == TFilterJoin::None))
      throw EFilterError(last ? "The last condition is joined to nothing" : "A condition is not joined to the next one");
  }
  return conditions;
}

TDataSet::TRecordFilter CompileFilter(const TTableDef& def, const std::vector<TFilterCondition>& conditions,
                                      bool caseInsensitive, bool partialCompare) {
  std::vector<TCompiledTerm> terms;
  for (const auto& c : conditions) {
    TCompiledTerm t;
    t.Field = def.FieldIndex(c.Field);
    if (t.Field < 0) throw EFilterError("Field '" + c.Field + "' not found in " + def.Name);
    const TFieldType type = def.Fields[std::size_t(t.Field)].Type;
    const TFilterQuote quote = FilterQuoteFor(type);
    if (quote == TFilterQuote::Refused) throw EFilterError("Field '" + c.Field + "' cannot be compared");
    t.Op = c.Op;
    t.Join = c.Join;
    if (type == TFieldType::String) {
      t.Text = true;
      t.TextValue = caseInsensitive ? FoldCase(c.Value) : c.Value;
      // The "*" is an ordinary character unless it comes last. A lone "*" leaves an empty prefix,
      // with which every text that is not null begins.
      if (partialCompare && t.TextValue.ends_with('*')) {
        t.Prefix = true;
        t.TextValue.pop_back();
      }
    } else {
      auto n = type == TFieldType::Date ? ParseDate(c.Value) : ParseNumber(c.Value);
      if (!n) throw EFilterError("'" + c.Value + "' is not a valid value for field '" + c.Field + "'");
      // Currency is held as the amount times 10000.
      t.Number = type == TFieldType::Currency ? std::round(*n * 10000) : *n;
    }
    terms.push_back(std::move(t));
  }
  // The function owns its terms and stays usable after def and conditions are gone.
  return [terms = std::move(terms), caseInsensitive](const std::vector<TFieldValue>& record) {
    // Groups of AND-joined terms, OR between the groups.
    bool any = false, group = true;
    // Join ties a term to the one after it, so a term without And closes its group. For "A and B
    // or C" with A false and C true, B is not tested and closes its group as false, C closes the
    // next as true, and the record passes. Without terms the result would be false for every
    // record.
    for (const auto& t : terms) {
      group = group && Test(t, record, caseInsensitive);
      if (t.Join != TFilterJoin::And) {
        any = any || group;
        group = true;
      }
    }
    return any;
  };
}

void ApplyDataSetFilter(TDataSet& table, const std::string& text, bool caseInsensitive, bool noPartialCompare,
                        bool filtered) {
  table.FilterText = text;
  table.FilterIgnoresCase = caseInsensitive;
  table.FilterNoPartialCompare = noPartialCompare;
  table.Filtered = filtered;
  try {
    // The text is parsed even with the filter off, so a malformed line throws at once; field names
    // and values are checked only when it is on. An empty list installs an empty function, because
    // a compiled one would pass no record.
    auto conditions = ParseFilterText(text);
    table.SetRecordFilter(filtered && !conditions.empty()
                              ? CompileFilter(table.Def(), conditions, caseInsensitive, !noPartialCompare)
                              : TDataSet::TRecordFilter());
  } catch (const EFilterError&) {
    // FilterText and the two options keep their new values; only the switch and the test are reset
    // before the error goes on to the caller.
    table.Filtered = false;
    table.SetRecordFilter({});
    throw;
  }
}

std::vector<std::string> ReadFilterConditionFile(const std::string& path) {
  // One byte more than the limit is asked for, so that the size test can tell a file over the
  // limit from one exactly at it.
  auto bytes = ReadFileBytes(path, MaxConditionFileSize + 1);
  const std::string name = ExtractFileName(path);
  if (!bytes) throw EFilterError("Cannot read the filter file " + name);
  if (bytes->size() > MaxConditionFileSize) throw EFilterError("The filter file " + name + " is too large");
  std::string text(bytes->begin(), bytes->end());
  if (text.find('\0') != std::string::npos) throw EFilterError("The filter file " + name + " is not a text file");
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  try {
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    // Run only for its errors, which get the file's name added; the conditions are dropped and the
    // raw lines returned.
    ParseFilterText(joined);
  } catch (const EFilterError& e) {
    throw EFilterError("The filter file " + name + " is not a list of conditions: " + e.what());
  }
  return lines;
}

// Nothing is checked on writing: a list with wrong joins is written all the same and refused when
// it is read back.
bool SaveFilterConditionFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return WriteFileAtomic(path, text);
}
