/*
 * Turns search fields into text conditions, tests library records against them and loads a stored
 * drafting into the open fabric. The condition lines are the only link between building and
 * testing, so the quoting, tab layout and operator spellings of both sides have to agree. A
 * condition that cannot be read counts as failed instead of being ignored. Loading decodes the
 * whole record first and touches the document only after that has succeeded.
 */
#include "assistants/DraftingLibrary.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "document/DM.h"
#include "document/formats/DraftingFile.h"
#include "platform/Errors.h"

namespace {

std::string QuotedName(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Undoes QuotedName: 'a''b' gives a'b. A single quote inside the text gives nothing, and the
// closing quote cannot serve as the second half of a pair, so 'a'' is refused too.
std::optional<std::string> UnquotedName(const std::string& text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\'') {
      if (text[i + 1] != '\'' || i + 2 >= text.size()) return std::nullopt;
      ++i;
    }
  }
  return out;
}

// The whole text must be the number: from_chars takes a minus sign but no plus sign or leading
// blank, and trailing characters or a value beyond 64 bits give nothing.
std::optional<std::int64_t> FilterInteger(const std::string& text) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return v;
}

std::string LowerText(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

template <class T>
std::optional<bool> CompareBy(const T& a, const std::string& op, const T& b) {
  if (op == "=") return a == b;
  if (op == "<") return a < b;
  if (op == "=<") return a <= b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  return std::nullopt;
}

std::string TrimmedText(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Only the first two tabs separate, so a tab inside a name stays part of the value. An unknown
// field, operator or value leaves result empty, which ends as false.
bool LineAccepts(const std::string& line, const std::string& name, std::int64_t shafts, std::int64_t repeat) {
  const auto tab1 = line.find('\t');
  if (tab1 == std::string::npos) return false;
  const auto tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string::npos) return false;
  const std::string field = line.substr(0, tab1), op = line.substr(tab1 + 1, tab2 - tab1 - 1);
  const std::string value = line.substr(tab2 + 1);
  std::optional<bool> result;
  if (field == "Name") {
    if (auto text = UnquotedName(value)) result = CompareBy(LowerText(name), op, LowerText(*text));
  } else if (field == "NBShaft" || field == "DraftingRepeat") {
    if (auto number = FilterInteger(value)) result = CompareBy(field == "NBShaft" ? shafts : repeat, op, *number);
  }
  return result.value_or(false);
}

}  // namespace

std::vector<std::string> DraftingFilterLines(const TDraftingSearch& s) {
  std::vector<std::string> lines;
  if (!s.Name.empty()) lines.push_back("Name\t" + s.NameOp + "\t" + QuotedName(s.Name));
  // A field of blanks alone is not empty, so it still makes a line; its trimmed value is no number
  // and no record passes.
  if (!s.Shafts.empty()) lines.push_back("NBShaft\t" + s.ShaftsOp + "\t" + TrimmedText(s.Shafts));
  if (!s.Repeat.empty()) lines.push_back("DraftingRepeat\t" + s.RepeatOp + "\t" + TrimmedText(s.Repeat));
  return lines;
}

bool DraftingFilterAccepts(const std::vector<std::string>& lines, const std::string& name, std::int64_t shafts,
                           std::int64_t repeat) {
  // With no lines every record passes, which is what an empty search gives.
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return LineAccepts(line, name, shafts, repeat); });
}

TLibraryDraftingResult UseLibraryDrafting(TDM& dm, std::span<const std::uint8_t> data) {
  TDraftingFile f;
  try {
    // The reader refuses counts beyond the 50000 ends and shafts beyond the card.
    f = TDraftingFile::Read(data);
  } catch (const ERefusedValue& e) {
    return e.Key == "IDS_1454" ? TLibraryDraftingResult::NotADraftingFile : TLibraryDraftingResult::Refused;
  } catch (const EWeaveError&) {
    return TLibraryDraftingResult::Refused;
  }
  auto& d = dm.Doc();
  d.ShaftCount = f.ShaftCount;
  // The repeats are the lengths of the two stored lists and may differ from each other.
  d.DraftingRepeat = std::int32_t(f.Drafting.size());
  d.DentingRepeat = std::int32_t(f.Denting.size());
  std::copy(f.Drafting.begin(), f.Drafting.end(), d.Drafting.begin());
  std::copy(f.Denting.begin(), f.Denting.end(), d.Denting.begin());
  // New shafts are lowered on every pick, as the drafting file's reading gives them.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  // These come after the copies because only the first entries of each sequence, up to its new
  // repeat, have been replaced so far.
  dm.RepeatDenting();
  dm.RepeatDrafting();
  return TLibraryDraftingResult::Used;
}
