/*
 * Moves a fabric to and from an XML exchange text, with the article, warp and weft tables as the
 * go-between. On export the tables are filled from the document, then each article record becomes
 * a COLORWAY element holding its fields, the pattern texts and the yarn records of the same
 * VarNumber. On import the text fills the tables again and yields the weave patterns, which go
 * into a copy of the document that is then committed. Only after that are the table fields and
 * yarn files laid over the document, so numbers such as NBShafts from the tables have the last
 * word over the patterns.
 */
#include "document/formats/XmlExchange.h"

#include <nettle/base64.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/DatabaseTables.h"
#include "document/SequenceText.h"
#include "document/formats/FileTexts.h"
#include "platform/Translation.h"
#include "document/formats/YarnFile.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"
#include "platform/TextParse.h"
#include "platform/UserInterface.h"

namespace {

// Bounds bracketed shaft numbers, the width of an imported peg plan and the ShaftCount taken from
// the tables.
constexpr std::int32_t MaxXmlShafts = 256;
// 2^30 bytes, handed to ReadFileBytes as the most an import may read into memory.
constexpr std::uint64_t MaxXmlFileBytes = std::uint64_t(1) << 30;

// Compares whole names, ASCII case aside, so WARP_DETAILS does not match WARP. The casts to
// unsigned char are needed because std::tolower is undefined for negative char values.
bool SameName(const char* a, std::string_view b) {
  std::string_view x(a);
  if (x.size() != b.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// --- Writing -----------------------------------------------------------------

std::string Letter(std::uint8_t slot, const char* pattern, bool& bad) {
  // Slot 255 and '@' stand for each other; ColourLetterIndex turns the sign back into 255.
  if (slot == 255) return "@";
  if (slot < 26) return std::string(1, char('A' + slot));
  // Slots 26 to 254 have no letter. The flag is only ever set here, not cleared, so the caller can
  // run a whole sequence through and give one warning for it.
  bad = true;
  (void)pattern;
  return "?";
}

// Digits with no separator while every entry has one digit, a comma list otherwise.
template <class T>
std::string NumberList(const T* values, std::int32_t count, const char* pattern, std::vector<std::string>& warnings) {
  // The form is chosen for the whole list before anything is written: one entry above 9 puts
  // commas between all of them. So 1,2,3 goes out as "123", but 1,12,3 as "1,12,3".
  bool wide = false, negative = false;
  for (std::int32_t i = 0; i < count; ++i) {
    wide |= values[i] > 9;
    negative |= values[i] < 0;
  }
  if (negative) warnings.push_back(std::string("XML: ") + pattern + " holds negative values, written as 0");
  std::string out;
  for (std::int32_t i = 0; i < count; ++i) {
    if (wide && i > 0) out += ',';
    out += std::to_string(std::max<long long>(values[i], 0));
  }
  return out;
}

// The element is added even for an empty text, because ReadRecord finds fields by their position
// and a left-out element would shift the ones after it.
void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  auto e = parent.append_child(name);
  if (!text.empty()) e.text().set(text.c_str());
}

// Writes one element for each field in the order of the table definition. That order is what
// ReadRecord relies on; the element names are not checked when reading.
void WriteFields(pugi::xml_node parent, const TDataSet& table) {
  const auto& fields = table.Def().Fields;
  for (int i = 0; i < int(fields.size()); ++i) {
    const std::string name = XmlElementName(fields[std::size_t(i)].Name);
    if (table.IsNull(i)) {
      // A null field still takes its place as an empty element. ReadRecord turns it back into null
      // for types other than blob, String and Memo.
      parent.append_child(name.c_str());
    } else if (IsBlobType(fields[std::size_t(i)].Type)) {
      AddText(parent, name.c_str(), EncodeBase64Lines(table.AsBytes(i)));
    } else {
      AddText(parent, name.c_str(), table.AsString(i));
    }
  }
}

// Narrows the detail table to the records of one colourway for the walk, then lifts the filter so
// that the next colourway starts from the full table.
void WriteDetails(pugi::xml_node parent, TDataSet& table, const char* element, const TFieldValue& varNumber) {
  table.SetFilter({{"VarNumber", varNumber}});
  for (table.First(); !table.Eof(); table.Next()) WriteFields(parent.append_child(element), table);
  table.ClearFilter();
}

// Turns the drafting into runs of equal shafts, each written as count and shaft, then shortens the
// list of runs through CompressTokens. Shafts 0, 0, 1 give the runs "2A" and "1B"; shaft index 26,
// the first past Z, is written as "[27]", counted from one.
std::string DraftingText(const TFabricDocument& d) {
  std::vector<std::string> tokens;
  // At least one end is taken, as the loop below closes a run that starts at end 0 even when the
  // repeat is zero or negative.
  const std::int32_t r = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  auto letter = [](std::int32_t s) -> std::string {
    if (s < 0) return "@";
    if (s < 26) return std::string(1, char('A' + s));
    return "[" + std::to_string(std::int64_t(s) + 1) + "]";
  };
  std::int32_t start = 0;
  // The loop goes one step past the last end so that the final run is closed too. Testing e == r
  // first keeps that extra step from reading an entry beyond the repeat.
  for (std::int32_t e = 1; e <= r; ++e)
    if (e == r || d.Drafting[std::size_t(e)] != d.Drafting[std::size_t(start)]) {
      tokens.push_back(std::to_string(e - start) + letter(d.Drafting[std::size_t(start)]));
      start = e;
    }
  return ExpandLetterCounts(tokens.size() == 1 ? tokens[0] : CompressTokens(std::move(tokens)));
}

// Gives the pattern elements as name and text in writing order. The names must also stand in
// PatternNames, which is how the reader tells them from table fields.
std::vector<std::pair<std::string, std::string>> PatternTexts(const TFabricDocument& d, std::vector<std::string>& warnings) {
  // Bounds the number of entries read from a sequence, whatever repeat the document holds; a
  // negative repeat gives an empty text.
  auto repeat = [](std::int32_t r) { return std::clamp(r, 0, MaxSequenceEntries); };
  auto letters = [&](const TByteSequence& s, std::int32_t r, const char* name) {
    bool bad = false;
    std::string out;
    for (std::int32_t i = 0; i < repeat(r); ++i) out += Letter(s[std::size_t(i)], name, bad);
    if (bad) warnings.push_back(std::string("XML: ") + name + " uses colours beyond Z, written as ?");
    return out;
  };
  std::string pegPlan;
  for (std::int32_t p = 0; p < std::max(d.PegPlanPicks, 0); ++p) {
    // The text is the inverse of the matrix: a raised shaft is 0 in the matrix and '1' in the
    // text. A pick of 0,1,1,0 becomes "1001/". Each pick ends with a slash, the last one included.
    for (std::int32_t s = 0; s < std::max(d.ShaftCount, 0); ++s) pegPlan += d.PegPoint(p, s) == 0 ? '1' : '0';
    pegPlan += '/';
  }
  return {
      {"Warp_Repeat", std::to_string(d.WarpRepeat)},
      {"Warp_Pattern", letters(d.WarpSequence, d.WarpRepeat, "Warp_Pattern")},
      {"Drafting_Repeat", std::to_string(d.DraftingRepeat)},
      {"Drafting_Pattern", DraftingText(d)},
      {"Denting_Repeat", std::to_string(d.DentingRepeat)},
      {"Denting_Pattern", NumberList(d.Denting.data(), repeat(d.DentingRepeat), "Denting_Pattern", warnings)},
      {"Beams_Pattern", NumberList(d.WarpBeams.data(), 16, "Beams_Pattern", warnings)},
      {"MissDent_Repeat", std::to_string(d.DraftingRepeat)},
      {"MissDent_Pattern", NumberList(d.MissDents.data(), repeat(d.DraftingRepeat), "MissDent_Pattern", warnings)},
      {"Weft_Repeat", std::to_string(d.WeftRepeat)},
      {"Weft_Pattern", letters(d.WeftSequence, d.WeftRepeat, "Weft_Pattern")},
      {"Regulator_Repeat", std::to_string(d.RegulatorRepeat)},
      {"Regulator_Pattern", NumberList(d.RegulatorSequence.data(), repeat(d.RegulatorRepeat), "Regulator_Pattern", warnings)},
      {"Density_Repeat", std::to_string(d.DensityRepeat)},
      {"Density_Pattern", NumberList(d.DensitySequence.data(), repeat(d.DensityRepeat), "Density_Pattern", warnings)},
      {"PegPlan_Repeat", std::to_string(d.PegPlanPicks)},
      {"PegPlan_Pattern", pegPlan},
  };
}

// --- Reading -----------------------------------------------------------------

pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view name) {
  // Takes the first element of that name among the direct children. Without one it returns an
  // empty node, which TextOf turns into an empty string, so callers need no test of their own.
  for (auto c : parent.children())
    if (c.type() == pugi::node_element && SameName(c.name(), name)) return c;
  return {};
}

// child_value gives only the first text or CDATA child, so text that follows a nested element is
// not read.
std::string TextOf(pugi::xml_node e) { return e ? std::string(e.child_value()) : std::string(); }

// A missing or blank element gives nullopt, and the whole pattern group is then left out of the
// import. A value that is there but is no number, or lies outside low to MaxSequenceEntries,
// refuses the file instead.
std::optional<std::int32_t> RepeatOf(pugi::xml_node datas, const char* name, std::int32_t low) {
  auto e = ChildNamed(datas, name);
  const std::string t = TrimSpace(TextOf(e));
  if (t.empty()) return std::nullopt;
  auto v = ParseInteger(t);
  if (!v) throw EXmlRefused(std::string("XML: ") + name + " is not a number: " + t);
  // The range is tested before the cast to 32 bits and before a caller sizes a vector by the
  // value.
  if (*v < low || *v > MaxSequenceEntries) throw EXmlRefused(std::string("XML: ") + name + " is out of range: " + t);
  return std::int32_t(*v);
}

// The result has exactly count entries, with slot 0 wherever the text gives nothing usable;
// surplus letters are ignored. With a count of 4, "AB@" gives 0, 1, 255, 0 and the warning about
// the short text. The text is not trimmed, so a leading space takes up a position and is read as
// A.
std::vector<std::uint8_t> ReadLetters(const std::string& text, std::int32_t count, const char* name, std::vector<std::string>& warnings) {
  std::vector<std::uint8_t> out(std::size_t(count), 0);
  bool unknown = false;
  for (std::int32_t i = 0; i < count && std::size_t(i) < text.size(); ++i) {
    auto v = ColourLetterIndex(std::string_view(text).substr(std::size_t(i), 1));
    unknown |= !v;
    out[std::size_t(i)] = v.value_or(0);
  }
  if (unknown) warnings.push_back(std::string("XML: ") + name + " holds characters that are no colour letter, read as A");
  if (text.size() < std::size_t(count)) warnings.push_back(std::string("XML: ") + name + " is shorter than its repeat, the rest read as A");
  return out;
}

// Reads either form of NumberList into exactly count entries. high must fit into T, since an
// accepted value is cast to it without another test. Bad or missing entries stay 0 and lead to a
// warning, not a refusal.
template <class T>
std::vector<T> ReadNumbers(const std::string& raw, std::int32_t count, long long high, const char* name, std::vector<std::string>& warnings) {
  const std::string text = TrimSpace(raw);
  std::vector<T> out(std::size_t(count), 0);
  std::vector<std::string> items;
  // A single comma anywhere decides the form: "1,12" is 1 and 12, while "112" is 1, 1 and 2.
  if (text.find(',') != std::string::npos) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
  } else {
    for (char c : text) items.emplace_back(1, c);
  }
  bool bad = false;
  for (std::int32_t i = 0; i < count && std::size_t(i) < items.size(); ++i) {
    auto v = ParseInteger(items[std::size_t(i)]);
    if (!v || *v < 0 || *v > high) {
      bad = true;
      // Skips only this entry, which is already 0; the following ones keep their positions.
      continue;
    }
    out[std::size_t(i)] = T(*v);
  }
  if (bad) warnings.push_back(std::string("XML: ") + name + " holds entries that are no number in range, read as 0");
  if (items.size() < std::size_t(count)) warnings.push_back(std::string("XML: ") + name + " is shorter than its repeat, the rest read as 0");
  return out;
}

// Elements that ReadRecord and XmlFieldText must step over. A pattern missing from this list would
// be counted as a table field whenever fields are still open.
constexpr const char* PatternNames[] = {"Warp_Repeat", "Warp_Pattern", "Drafting_Repeat", "Drafting_Pattern", "Denting_Repeat",
                                       "Denting_Pattern", "Beams_Pattern", "MissDent_Repeat", "MissDent_Pattern", "Weft_Repeat",
                                       "Weft_Pattern", "Regulator_Repeat", "Regulator_Pattern", "Density_Repeat", "Density_Pattern",
                                       "PegPlan_Repeat", "PegPlan_Pattern"};

bool IsPatternName(const char* name) {
  return std::any_of(std::begin(PatternNames), std::end(PatternNames), [&](const char* p) { return SameName(name, p); });
}

// Fields by position; the pattern elements of a Datas element are not fields.
void ReadRecord(pugi::xml_node element, TDataSet& table) {
  // Fills one new record by counting the elements that are not patterns: the third one goes into
  // field index 2 whatever its name. With fewer elements than fields, the remaining fields are not
  // set here.
  table.Append();
  const auto& fields = table.Def().Fields;
  int i = 0;
  for (auto c : element.children()) {
    if (c.type() != pugi::node_element || IsPatternName(c.name())) continue;
    // Elements beyond the last field of the table are ignored.
    if (i >= int(fields.size())) break;
    const std::string text = TextOf(c);
    if (IsBlobType(fields[std::size_t(i)].Type)) {
      auto bytes = DecodeBase64(text);
      if (!bytes) throw EXmlRefused("XML: field " + fields[std::size_t(i)].Name + " is not Base64");
      table.SetValue(i, std::move(*bytes));
    } else if (text.empty() && fields[std::size_t(i)].Type != TFieldType::String && fields[std::size_t(i)].Type != TFieldType::Memo) {
      // An empty text is no number or date, so it becomes null. String and Memo fields take the
      // empty text itself, and blobs were handled above.
      table.SetNull(i);
    } else {
      table.SetValue(i, text);
    }
    ++i;
  }
  table.Post();
}

// The exchange needs a handful of levels (root, record, field, pattern,
// entry); a file nested far deeper would only exhaust the stack.
constexpr int MaxXmlDepth = 64;

// Gathers the record elements in document order, at whatever level they stand, and goes on
// searching inside those it has found. The document node has depth 0 and the root element depth 1,
// so an element at level 65 refuses the file.
void Collect(pugi::xml_node node, std::vector<pugi::xml_node>& datas, std::vector<pugi::xml_node>& warps,
             std::vector<pugi::xml_node>& wefts, int depth = 0) {
  if (depth > MaxXmlDepth) throw EXmlRefused("XML: elements nested deeper than " + std::to_string(MaxXmlDepth) + " levels");
  for (auto c : node.children()) {
    if (c.type() != pugi::node_element) continue;
    if (SameName(c.name(), "DATAS")) datas.push_back(c);
    else if (SameName(c.name(), "WARP")) warps.push_back(c);
    else if (SameName(c.name(), "WEFT")) wefts.push_back(c);
    Collect(c, datas, warps, wefts, depth + 1);
  }
}

// Each group is read only when its repeat element gives a number, and its optional then tells
// Apply to copy the group. shafts is the record's shaft count, with 0 meaning that the peg plan
// text has to show the width.
TXmlPatterns ReadPatterns(pugi::xml_node datas, std::int32_t shafts, std::vector<std::string>& warnings) {
  TXmlPatterns p;
  auto text = [&](const char* name) { return TextOf(ChildNamed(datas, name)); };
  p.WarpRepeat = RepeatOf(datas, "Warp_Repeat", 1);
  if (p.WarpRepeat) p.WarpSequence = ReadLetters(text("Warp_Pattern"), *p.WarpRepeat, "Warp_Pattern", warnings);
  p.DraftingRepeat = RepeatOf(datas, "Drafting_Repeat", 1);
  if (p.DraftingRepeat) {
    std::vector<std::int32_t> ends;
    const std::string t = TrimSpace(text("Drafting_Pattern"));
    if (!ParseDraftingText(t, ends)) {
      warnings.push_back("XML: Drafting_Pattern is not a drafting text, the ends are put on shaft 1: " + t);
      // A failed parse can leave the ends read before the fault, and these must not be mistaken
      // for the drafting.
      ends.clear();
    }
    if (ends.size() != std::size_t(*p.DraftingRepeat))
      warnings.push_back("XML: Drafting_Pattern has " + std::to_string(ends.size()) + " ends for a repeat of " +
                         std::to_string(*p.DraftingRepeat) + "; it is repeated to fill the repeat");
    // The fallback is one end on shaft index 0. It also keeps the modulo below from dividing by
    // zero when the text was empty or faulty.
    if (ends.empty()) ends = {0};
    p.Drafting.resize(std::size_t(*p.DraftingRepeat));
    // Repeats the ends cyclically: 0,1,2 for a repeat of 8 gives 0,1,2,0,1,2,0,1. A text longer
    // than the repeat is cut off.
    for (std::size_t i = 0; i < p.Drafting.size(); ++i) p.Drafting[i] = ends[i % ends.size()];
  }
  p.DentingRepeat = RepeatOf(datas, "Denting_Repeat", 1);
  if (p.DentingRepeat) p.Denting = ReadNumbers<std::uint8_t>(text("Denting_Pattern"), *p.DentingRepeat, 255, "Denting_Pattern", warnings);
  // The beams have no repeat element; their length is fixed at 16. A blank text leaves Beams
  // empty, and Apply then keeps the beams of the document.
  if (!TrimSpace(text("Beams_Pattern")).empty()) p.Beams = ReadNumbers<std::uint8_t>(text("Beams_Pattern"), 16, BeamCount - 1, "Beams_Pattern", warnings);
  // Zero is allowed here, unlike for the other repeats, and gives an empty list.
  p.MissDentRepeat = RepeatOf(datas, "MissDent_Repeat", 0);
  if (p.MissDentRepeat)
    p.MissDents = ReadNumbers<std::int32_t>(text("MissDent_Pattern"), *p.MissDentRepeat, 1 << 20, "MissDent_Pattern", warnings);
  p.WeftRepeat = RepeatOf(datas, "Weft_Repeat", 1);
  if (p.WeftRepeat) p.WeftSequence = ReadLetters(text("Weft_Pattern"), *p.WeftRepeat, "Weft_Pattern", warnings);
  p.RegulatorRepeat = RepeatOf(datas, "Regulator_Repeat", 1);
  if (p.RegulatorRepeat)
    p.Regulator = ReadNumbers<std::uint8_t>(text("Regulator_Pattern"), *p.RegulatorRepeat, 255, "Regulator_Pattern", warnings);
  p.DensityRepeat = RepeatOf(datas, "Density_Repeat", 1);
  if (p.DensityRepeat)
    p.Density = ReadNumbers<std::uint8_t>(text("Density_Pattern"), *p.DensityRepeat, DensityIndexCount - 1, "Density_Pattern", warnings);
  p.PegPlanPicks = RepeatOf(datas, "PegPlan_Repeat", 1);
  if (p.PegPlanPicks) {
    const std::string t = TrimSpace(text("PegPlan_Pattern"));
    std::vector<std::string> rows;
    std::stringstream in(t);
    std::string row;
    while (std::getline(in, row, '/')) rows.push_back(row);
    // Without a usable shaft count the first row sets the width: "1010/0101/" means four shafts.
    if (shafts < 1 && !rows.empty()) shafts = std::int32_t(rows[0].size());
    // Must come before the matrix is allocated, as its size is picks times shafts and both come
    // from the file.
    if (shafts > MaxXmlShafts) throw EXmlRefused("XML: more than " + std::to_string(MaxXmlShafts) + " shafts");
    p.ShaftCount = std::max(shafts, 0);
    bool shortRows = rows.size() < std::size_t(*p.PegPlanPicks);
    // Starts with all shafts lowered, so picks and shafts the text does not cover need no further
    // handling.
    p.PegPlan.assign(std::size_t(*p.PegPlanPicks), std::vector<std::uint8_t>(std::size_t(p.ShaftCount), 1));
    for (std::size_t k = 0; k < p.PegPlan.size() && k < rows.size(); ++k) {
      shortRows |= rows[k].size() < std::size_t(p.ShaftCount);
      // Only '1' raises a shaft; any other character lowers it. With four shafts the row "101"
      // becomes 0,1,0,1, the last from the default, and the short row is reported. Rows or
      // characters beyond the plan are ignored.
      for (std::size_t s = 0; s < std::size_t(p.ShaftCount) && s < rows[k].size(); ++s) p.PegPlan[k][s] = rows[k][s] == '1' ? 0 : 1;
    }
    if (shortRows) warnings.push_back("XML: PegPlan_Pattern is shorter than its picks and shafts, the rest is lowered");
  }
  return p;
}

}  // namespace

// Brackets are dropped and spaces become underscores, as neither may stand in an XML name: "Width
// (cm)" becomes "Width_cm".
std::string XmlElementName(std::string_view fieldName) {
  std::string out;
  for (char c : fieldName) {
    if (c == '(' || c == ')') continue;
    out += c == ' ' ? '_' : c;
  }
  return out;
}

// The reverse of Letter, with small letters accepted too. The '?' that Letter writes for a slot
// beyond Z has no index, so ReadLetters reads it as A and warns.
std::optional<std::uint8_t> ColourLetterIndex(std::string_view letter) {
  if (letter.size() != 1) return std::nullopt;
  const char c = letter[0];
  if (c == '@') return std::uint8_t(255);
  if (c >= 'A' && c <= 'Z') return std::uint8_t(c - 'A');
  if (c >= 'a' && c <= 'z') return std::uint8_t(c - 'a');
  return std::nullopt;
}

// A recursive parser whose nested calls share pos; each call collects one bracket level in its own
// list. "2(1A1B),3" reads the group 0,1, adds it twice, and then takes the 3 as one end on shaft
// index 2, giving 0,1,0,1,2. Texts need a count before a letter: "1A" is valid, "A" is not.
bool ParseDraftingText(std::string_view text, std::vector<std::int32_t>& shafts, std::size_t limit) {
  std::size_t pos = 0;
  // items until ")" or the end; false on a malformed text or past the limit.
  std::function<bool(std::vector<std::int32_t>&, bool)> items = [&](std::vector<std::int32_t>& out, bool nested) -> bool {
    // True at the start, so that a leading comma counts as an empty item: ",2" gives 0,1. A
    // trailing comma adds nothing, because only a following comma pushes the entry.
    bool afterSeparator = true;
    while (pos < text.size()) {
      const char c = text[pos];
      if (c == ')') {
        if (!nested) return false;
        ++pos;
        return true;
      }
      if (c == ',') {
        if (afterSeparator) out.push_back(0);  // an empty item of the old list
        afterSeparator = true;
        ++pos;
        continue;
      }
      if (c == ' ') {
        ++pos;
        continue;
      }
      // Each item starts with its number, and what follows must touch it. In "3 A" the 3 is taken
      // as a single end, and the A then fails here.
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      std::size_t start = pos;
      while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
      long long n = 0;
      auto [p, ec] = std::from_chars(text.data() + start, text.data() + pos, n);
      // from_chars reports digits too long for a long long through ec. A number above limit is
      // refused at once, before it serves as a run length.
      if (ec != std::errc() || n > std::int64_t(limit)) return false;
      const char next = pos < text.size() ? char(std::toupper(static_cast<unsigned char>(text[pos]))) : '\0';
      auto run = [&](std::int32_t shaft) {
        // Tests the new length before inserting, so a huge count fails without allocating memory
        // for it.
        if (out.size() + std::size_t(n) > limit) return false;
        out.insert(out.end(), std::size_t(n), shaft);
        return true;
      };
      if (next >= 'A' && next <= 'Z') {
        ++pos;
        if (!run(next - 'A')) return false;
      } else if (next == '@') {
        ++pos;
        if (!run(-1)) return false;
      } else if (next == '[') {
        const std::size_t close = text.find(']', pos);
        if (close == std::string_view::npos) return false;
        // The number in brackets counts shafts from one and may go up to MaxXmlShafts: "3[27]"
        // puts three ends on shaft index 26.
        auto shaft = ParseInteger(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        if (!shaft || *shaft < 1 || *shaft > MaxXmlShafts || !run(std::int32_t(*shaft - 1))) return false;
      } else if (next == '(') {
        ++pos;
        std::vector<std::int32_t> group;
        if (!items(group, true)) return false;
        if (!group.empty() && std::size_t(n) > (limit - out.size()) / group.size()) return false;
        for (long long k = 0; k < n; ++k) out.insert(out.end(), group.begin(), group.end());
      } else {
        // A single end on shaft n (n = 0: on no shaft in the old lists' sense of "nothing").
        if (out.size() + 1 > limit) return false;
        // The plain form counts shafts from one, so 3 gives index 2; both 0 and 1 give index 0.
        out.push_back(n >= 1 ? std::int32_t(n - 1) : 0);
      }
      afterSeparator = false;
    }
    // Running out of text is the normal end at the top level, but means a missing ")" inside a
    // group.
    return !nested;
  };
  // An empty text succeeds with no shafts. After a failure the vector may hold the ends read so
  // far, so callers must look at the result first.
  shafts.clear();
  return items(shafts, false);
}

// Encodes everything first and then cuts it into lines of 76 characters. 60 bytes give 80
// characters, thus one full line and one of 4.
std::string EncodeBase64Lines(const std::vector<std::uint8_t>& bytes) {
  std::string raw(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  if (!bytes.empty()) base64_encode_raw(raw.data(), bytes.size(), bytes.data());
  std::string out;
  for (std::size_t i = 0; i < raw.size(); i += 76) {
    if (i) out += '\n';
    out += raw.substr(i, 76);
  }
  return out;
}

// Undoes EncodeBase64Lines, with any white space removed beforehand. An empty text is valid and
// gives an empty vector; nullopt means wrong characters or an incomplete ending.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  std::vector<std::uint8_t> out(BASE64_DECODE_LENGTH(clean.size()) + 1);
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = out.size();
  // The update fails on characters outside the alphabet, the final call on a text that stops in
  // the middle of a group. Both have to pass, and length then holds the number of bytes decoded.
  if (!base64_decode_update(&ctx, &length, out.data(), clean.size(), clean.data()) || !base64_decode_final(&ctx))
    return std::nullopt;
  out.resize(length);
  return out;
}

// The article table leads: each of its records gets its own COLORWAY, and its VarNumber picks the
// yarn records. If that table is not active, only the empty root is written. The tables must be
// filled beforehand, and the walk moves their cursors.
std::string TXmlExchange::Write(TDatabaseTables& tables, const TFabricDocument& d, std::vector<std::string>& warnings) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("FABRIC");
  // Built once, ahead of the loop: the patterns are the same for all colourways, and their
  // warnings must not be repeated for each one.
  const auto patterns = PatternTexts(d, warnings);
  TDataSet& article = tables.ArticleTable;
  if (article.Active()) {
    const int varField = article.FieldIndex("VarNumber");
    for (article.First(); !article.Eof(); article.Next()) {
      auto colourway = root.append_child("COLORWAY");
      auto datas = colourway.append_child("Datas");
      WriteFields(datas, article);
      for (const auto& [name, text] : patterns) AddText(datas, name.c_str(), text);
      const TFieldValue var = varField >= 0 ? article.Value(varField) : TFieldValue{};
      WriteDetails(colourway.append_child("WARP_DETAILS"), tables.WarpTable, "WARP", var);
      WriteDetails(colourway.append_child("WEFT_DETAILS"), tables.WeftTable, "WEFT", var);
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  // The readable layout ends its lines with CR LF.
  std::string text;
  for (char c : out.str()) {
    // Adds a CR only where none precedes, so line breaks that are already CR LF, such as those in
    // memo texts, are not doubled.
    if (c == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
    text += c;
  }
  return text;
}

namespace {

// The text of the field at position field of a record element, as ReadRecord counts them.
std::string XmlFieldText(pugi::xml_node element, int field) {
  // Has to skip the same elements as ReadRecord, or the VarNumber compared here would not be the
  // one that lands in the table. A position that is not there gives an empty text.
  int i = 0;
  for (auto c : element.children()) {
    if (c.type() != pugi::node_element || IsPatternName(c.name())) continue;
    if (i++ == field) return TrimSpace(TextOf(c));
  }
  return {};
}

}  // namespace

// Fills the three tables and returns the patterns of the last Datas element, or nothing when there
// is none. Refusals can come after some records were stored, so the caller has to deal with
// half-filled tables.
std::optional<TXmlPatterns> TXmlExchange::Read(std::string_view text, TDatabaseTables& tables, std::vector<std::string>& warnings,
                                               const std::function<void(std::int64_t, std::int64_t)>& progress) {
  pugi::xml_document doc;
  auto result = doc.load_buffer(text.data(), text.size());
  // A text that is no XML stops here, before this function empties any table.
  if (!result) throw EXmlRefused(std::string("XML: ") + result.description() + " at byte " + std::to_string(result.offset));
  tables.ArticleTable.EmptyTable();
  tables.WeftTable.EmptyTable();
  tables.WarpTable.EmptyTable();
  std::vector<pugi::xml_node> datas, warps, wefts;
  Collect(doc, datas, warps, wefts);
  // A fabric holds MaxColourways colourways: more would only fill the tables
  // for minutes. The yarn records follow the numbers of the kept colourways.
  if (datas.size() > std::size_t(MaxColourways)) {
    warnings.push_back("XML: " + std::to_string(datas.size()) + " colourways, the first " + std::to_string(MaxColourways) +
                       " are read");
    datas.resize(std::size_t(MaxColourways));
  }
  const int articleVar = tables.ArticleTable.FieldIndex("VarNumber");
  // VarNumber texts of the colourways that were kept. They are compared as trimmed text, not as
  // numbers, so "1" and "01" do not belong together.
  std::vector<std::string> vars;
  if (articleVar >= 0)
    for (auto e : datas) vars.push_back(XmlFieldText(e, articleVar));
  // Drops yarn records whose colourway is not among those kept, then caps the rest at a full set
  // of slots for the maximum number of colourways. If either table has no VarNumber field, only
  // the cap applies.
  auto keepOwn = [&](std::vector<pugi::xml_node>& records, TDataSet& table) {
    const int var = table.FieldIndex("VarNumber");
    if (var >= 0 && articleVar >= 0)
      std::erase_if(records, [&](pugi::xml_node e) {
        return std::find(vars.begin(), vars.end(), XmlFieldText(e, var)) == vars.end();
      });
    const std::size_t most = std::size_t(MaxColourways) * MaxColourSlots;
    if (records.size() > most) records.resize(most);
  };
  keepOwn(warps, tables.WarpTable);
  keepOwn(wefts, tables.WeftTable);
  // Counted after the trimming, so that done reaches total with the last record.
  const std::int64_t total = std::int64_t(datas.size() + warps.size() + wefts.size());
  std::int64_t done = 0;
  auto step = [&] {
    if (progress) progress(++done, total);
  };
  std::optional<TXmlPatterns> patterns;
  const int shaftField = tables.ArticleTable.FieldIndex("NBShafts");
  for (auto e : datas) {
    ReadRecord(e, tables.ArticleTable);
    std::int32_t shafts = 0;
    int i = 0;
    for (auto c : e.children()) {
      if (c.type() != pugi::node_element || IsPatternName(c.name())) continue;
      // The clamp goes one above the limit on purpose: 300 shafts become 257, which ReadPatterns
      // can still recognise and refuse for a peg plan. A missing or unreadable number becomes 0.
      if (i++ == shaftField) shafts = std::int32_t(std::clamp<long long>(ParseInteger(TextOf(c)).value_or(0), 0, MaxXmlShafts + 1));
    }
    // Each colourway overwrites the patterns of the one before, though the warnings of all of them
    // are kept.
    patterns = ReadPatterns(e, shafts, warnings);
    step();
  }
  for (auto e : warps) {
    ReadRecord(e, tables.WarpTable);
    step();
  }
  for (auto e : wefts) {
    ReadRecord(e, tables.WeftTable);
    step();
  }
  return patterns;
}

// Copies only the groups that were read; the others keep the document's values. Entries behind the
// new repeat are left as they are. The target sequences must have room for MaxSequenceEntries, the
// bound set by RepeatOf.
void TXmlExchange::Apply(const TXmlPatterns& p, TFabricDocument& d) {
  auto copy = [](const auto& from, auto& to) { std::copy(from.begin(), from.end(), to.begin()); };
  if (p.WarpRepeat) {
    d.WarpRepeat = *p.WarpRepeat;
    copy(p.WarpSequence, d.WarpSequence);
  }
  if (p.DraftingRepeat) {
    d.DraftingRepeat = *p.DraftingRepeat;
    copy(p.Drafting, d.Drafting);
  }
  if (p.DentingRepeat) {
    d.DentingRepeat = *p.DentingRepeat;
    copy(p.Denting, d.Denting);
  }
  if (!p.Beams.empty()) std::copy(p.Beams.begin(), p.Beams.end(), d.WarpBeams.begin());
  // Only the entries are copied, not a repeat: the writer gives DraftingRepeat as MissDent_Repeat.
  if (p.MissDentRepeat) copy(p.MissDents, d.MissDents);
  if (p.WeftRepeat) {
    d.WeftRepeat = *p.WeftRepeat;
    copy(p.WeftSequence, d.WeftSequence);
  }
  if (p.RegulatorRepeat) {
    d.RegulatorRepeat = *p.RegulatorRepeat;
    copy(p.Regulator, d.RegulatorSequence);
  }
  if (p.DensityRepeat) {
    d.DensityRepeat = *p.DensityRepeat;
    copy(p.Density, d.DensitySequence);
  }
  if (p.PegPlanPicks) {
    // Picks, shafts and matrix are replaced together, so that the sizes fit the rows.
    d.PegPlanPicks = *p.PegPlanPicks;
    d.ShaftCount = p.ShaftCount;
    d.PegPlan = p.PegPlan;
  }
}

// --- The data module -----------------------------------------------------------

namespace {

// Names the step from table to document; the export does the reverse. With a length factor of 100,
// a table value of 2.5 loads as 250 and goes out as 2.5 again. A density works the other way: with
// a factor of 2.54, 50.8 in the table loads as 20.
enum class TUnit { None, WidthTimes, DensityDivided, LengthTimes };

// Ties a table field to its place in the document. Item returns a reference, so the one list
// serves both for filling the tables and for loading from them.
struct TRealField {
  std::string Field;
  TUnit Unit;
  std::function<long double&(TFabricDocument&)> Item;
};

std::vector<TRealField> RealFields() {
  std::vector<TRealField> f = {
      {"RawWidth", TUnit::WidthTimes, [](TFabricDocument& d) -> long double& { return d.RawWidth; }},
      {"ReedSpace", TUnit::WidthTimes, [](TFabricDocument& d) -> long double& { return d.ReedSpace; }},
      {"FinishedWidth", TUnit::WidthTimes, [](TFabricDocument& d) -> long double& { return d.FinishedWidth; }},
      {"ReedNumber", TUnit::DensityDivided, [](TFabricDocument& d) -> long double& { return d.ReedNumber; }},
      {"WarpDensity", TUnit::DensityDivided, [](TFabricDocument& d) -> long double& { return d.WarpDensity; }},
      {"FinishedLength", TUnit::LengthTimes, [](TFabricDocument& d) -> long double& { return d.FinishedLength; }},
      {"WeftWaste", TUnit::None, [](TFabricDocument& d) -> long double& { return d.WeftWaste; }},
      {"WeftDensity", TUnit::DensityDivided, [](TFabricDocument& d) -> long double& { return d.WeftDensities[0]; }},
      {"WarpFinishedDensity", TUnit::DensityDivided, [](TFabricDocument& d) -> long double& { return d.WarpFinishedDensity; }},
      {"WeftFinishedDensity", TUnit::DensityDivided, [](TFabricDocument& d) -> long double& { return d.WeftFinishedDensity; }},
      {"Shrinkage", TUnit::None, [](TFabricDocument& d) -> long double& { return d.Shrinkage; }},
  };
  // The field names count beams from one, the arrays from zero. The lambdas capture b by value,
  // since they are called long after the loop has ended.
  for (int b = 0; b < BeamCount; ++b) {
    const std::string n = std::to_string(b + 1);
    // Beams 3 and 15 have always been spelt "WapLoss" in the table.
    f.push_back({(b == 2 || b == 14 ? "WapLoss" : "WarpLoss") + n, TUnit::LengthTimes,
                 [b](TFabricDocument& d) -> long double& { return d.BeamWarpLoss[std::size_t(b)]; }});
    f.push_back({"WeavingIn" + n, TUnit::None, [b](TFabricDocument& d) -> long double& { return d.BeamWeavingIn[std::size_t(b)]; }});
    f.push_back({"WarpWaste" + n, TUnit::None, [b](TFabricDocument& d) -> long double& { return d.BeamWarpWaste[std::size_t(b)]; }});
    // Only the first two beams have a length field in the list.
    if (b < 2)
      f.push_back({"WarpLength" + n, TUnit::LengthTimes,
                   [b](TFabricDocument& d) -> long double& { return d.BeamWarpLength[std::size_t(b)]; }});
  }
  return f;
}

struct TIntField {
  std::string Field;
  std::function<std::int32_t&(TFabricDocument&)> Item;
};

// The repeats and NBShafts also occur in the patterns. LoadFabricFromTables sets them after Apply,
// which is why it has to clamp them and resize the peg plan.
std::vector<TIntField> IntFields() {
  return {
      {"Dents", [](TFabricDocument& d) -> std::int32_t& { return d.ReedDents; }},
      {"WarpNBYarn", [](TFabricDocument& d) -> std::int32_t& { return d.TotalEnds; }},
      {"SelvedgesLeft", [](TFabricDocument& d) -> std::int32_t& { return d.LeftSelvedgeEnds; }},
      {"SelvedgesRight", [](TFabricDocument& d) -> std::int32_t& { return d.RightSelvedgeEnds; }},
      {"SelvedgesDenting", [](TFabricDocument& d) -> std::int32_t& { return d.SelvedgeEndsPerDent; }},
      {"WarpSequenceRepeat", [](TFabricDocument& d) -> std::int32_t& { return d.WarpRepeat; }},
      {"WeftSequenceRepeat", [](TFabricDocument& d) -> std::int32_t& { return d.WeftRepeat; }},
      {"PegPlanRepeat", [](TFabricDocument& d) -> std::int32_t& { return d.PegPlanPicks; }},
      {"NBShafts", [](TFabricDocument& d) -> std::int32_t& { return d.ShaftCount; }},
  };
}

struct TTextField {
  std::string Field;
  std::function<std::string&(TFabricDocument&)> Item;
};

std::vector<TTextField> TextFields() {
  std::vector<TTextField> f = {
      {"WeaveName", [](TFabricDocument& d) -> std::string& { return d.WeaveName; }},
      {"DesignName", [](TFabricDocument& d) -> std::string& { return d.DesignName; }},
      {"Composition", [](TFabricDocument& d) -> std::string& { return d.CompositionText; }},
      {"Drafting", [](TFabricDocument& d) -> std::string& { return d.DraftingName; }},
  };
  // ArticleTexts is indexed from one here, so Text1 belongs to ArticleTexts[1].
  for (int i = 1; i <= ArticleTextCount; ++i)
    f.push_back({"Text" + std::to_string(i), [i](TFabricDocument& d) -> std::string& { return d.ArticleTexts[std::size_t(i)]; }});
  return f;
}

struct TMemoField {
  std::string Field;
  std::function<std::vector<std::string>&(TFabricDocument&)> Item;
};

std::vector<TMemoField> MemoFields() {
  return {
      {"ThreadlingMemo", [](TFabricDocument& d) -> std::vector<std::string>& { return d.DraftingMemo; }},
      {"WeavingMemo", [](TFabricDocument& d) -> std::vector<std::string>& { return d.WeavingMemo; }},
      {"FinishingMemo", [](TFabricDocument& d) -> std::vector<std::string>& { return d.FinishingMemo; }},
      {"WarpingMemo", [](TFabricDocument& d) -> std::vector<std::string>& { return d.WarpingMemo; }},
  };
}

// A factor that is zero or negative counts as 1, so that unit conversions never divide by zero.
long double Factor(long double f) { return f > 0 ? f : 1.0L; }

}  // namespace

// Writes what the tables hold at the moment, together with the patterns of the open document. The
// text is complete before the file is touched, so a failed conversion leaves an existing file
// alone. Warnings are shown only once the file is written.
bool TDM::ExportXml(const std::string& fileName) {
  std::vector<std::string> warnings;
  std::string text;
  try {
    text = TXmlExchange::Write(Tables(), Doc(), warnings);
  } catch (const EWeaveError& e) {
    ShowFileMessage({e.what()});
    return false;
  }
  if (!WriteFileAtomic(fileName, text)) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  if (!warnings.empty()) {
    ClearLoadWarnings();
    for (const auto& w : warnings) AddLoadWarning(w);
    ShowLoadWarnings();
  }
  return true;
}

// When the FillReportTables hook is set, it does the whole job. Otherwise the tables are emptied
// and rebuilt, one article record per colourway with its warp and weft yarns.
void TDM::FillXmlTablesFromFabric() {
  if (FillReportTables) {
    FillReportTables();
    return;
  }
  auto& t = Tables();
  auto& d = Doc();
  t.ArticleTable.EmptyTable();
  t.WarpTable.EmptyTable();
  t.WeftTable.EmptyTable();
  const long double width = Factor(Settings.WidthUnitFactor), density = Factor(Settings.DensityUnitFactor),
                    length = Factor(Settings.LengthUnitFactor);
  // At least one colourway is written, even when the document counts none.
  const int colourways = std::clamp(d.ColourwayCount, 1, MaxColourways);
  // Reduces a yarn file path to its bare name, "wool.fil" to "wool". LoadFabricFromTables puts the
  // folder and ".fil" back.
  auto yarnName = [](const std::string& path) {
    std::string name = ExtractFileName(MapWindowsPath(path));
    return ExtractFileExt(name).empty() ? name : ChangeFileExt(name, "");
  };
  for (int c = 0; c < colourways; ++c) {
    auto& a = t.ArticleTable;
    a.Append();
    a.SetValue("Name", ExtractFileName(d.FabricFileName));
    a.SetValue("VarNumber", std::int64_t(c + 1));
    a.SetValue("Colorway", d.ColourwayWarpNames[std::size_t(c)]);
    for (auto& f : RealFields()) {
      if (a.FieldIndex(f.Field) < 0) continue;
      // A copy, so the conversion to display units leaves the document's own value unchanged.
      long double v = f.Item(d);
      if (f.Unit == TUnit::WidthTimes) v /= width;
      else if (f.Unit == TUnit::DensityDivided) v *= density;
      else if (f.Unit == TUnit::LengthTimes) v /= length;
      a.SetValue(f.Field, double(v));
    }
    for (auto& f : IntFields()) a.SetValue(f.Field, std::int64_t(f.Item(d)));
    for (auto& f : TextFields()) a.SetValue(f.Field, f.Item(d));
    for (auto& f : MemoFields()) {
      std::string text;
      // Ends each memo line with CR LF, the last one included.
      for (const auto& l : f.Item(d)) text.append(l).append("\r\n");
      a.SetValue(f.Field, text);
    }
    a.SetValue("BarCode", d.ColourwayBarcodes[std::size_t(c)]);
    a.SetValue("Date", d.DeliveryDate);
    a.Post();
    for (int s = 0; s < std::clamp(d.WarpColourCount, 0, MaxColourSlots); ++s) {
      t.WarpTable.Append();
      t.WarpTable.SetValue("VarNumber", std::int64_t(c + 1));
      t.WarpTable.SetValue("YarnNumber", std::int64_t(s + 1));
      t.WarpTable.SetValue("Colorway", d.ColourwayWarpNames[std::size_t(c)]);
      t.WarpTable.SetValue("WarpName", yarnName(d.WarpYarnFiles[std::size_t(c)][std::size_t(s)]));
      t.WarpTable.SetValue("WarpColor", std::int64_t(d.ColourwayWarpColours[std::size_t(c)][std::size_t(s)]));
      t.WarpTable.Post();
    }
    for (int s = 0; s < std::clamp(d.WeftColourCount, 0, MaxColourSlots); ++s) {
      t.WeftTable.Append();
      t.WeftTable.SetValue("VarNumber", std::int64_t(c + 1));
      t.WeftTable.SetValue("YarnNumber", std::int64_t(s + 1));
      t.WeftTable.SetValue("Colorway", d.ColourwayWeftNames[std::size_t(c)]);
      t.WeftTable.SetValue("WeftName", yarnName(d.WeftYarnFiles[std::size_t(c)][std::size_t(s)]));
      t.WeftTable.SetValue("WeftColor", std::int64_t(d.ColourwayWeftColours[std::size_t(c)][std::size_t(s)]));
      t.WeftTable.Post();
    }
  }
}

// Fills the tables, exports them and empties them again whether or not the export worked, so they
// hold no leftover records afterwards.
bool TDM::ExportXmlOfFabric(const std::string& fileName) {
  const int current = Doc().CurrentColourway;
  try {
    FillXmlTablesFromFabric();
  } catch (const EWeaveError& e) {
    ShowFileMessage({e.what()});
    return false;
  }
  // Must come after the filling: all three indices return to the colourway that was current at the
  // start.
  Doc().CurrentColourway = Doc().WarpColourway = Doc().WeftColourway = current;
  const bool ok = ExportXml(fileName);
  Tables().ArticleTable.EmptyTable();
  Tables().WeftTable.EmptyTable();
  Tables().WarpTable.EmptyTable();
  return ok;
}

// Reads the exchange into the tables and commits its patterns, but leaves the table fields to
// LoadFabricFromTables. A text without a Datas element still succeeds and does not change the
// document.
bool TDM::ReadXmlDocument(std::string_view text) {
  std::vector<std::string> warnings;
  std::optional<TXmlPatterns> patterns;
  try {
    // The guard stands inside the try block, so the progress is reset before the handler shows its
    // message.
    TScopeGuard done([this] { ResetProgress(); });
    patterns = TXmlExchange::Read(text, Tables(), warnings, [this](std::int64_t i, std::int64_t n) { StepProgress(i, n); });
  } catch (const EWeaveError& e) {
    // A half-read exchange is of no use to a report: the tables are emptied.
    try {
      Tables().ArticleTable.EmptyTable();
      Tables().WeftTable.EmptyTable();
      Tables().WarpTable.EmptyTable();
    } catch (const EWeaveError&) {
    }
    ShowFileMessage({e.what()});
    return false;
  }
  for (const auto& w : warnings) AddLoadWarning(w);
  if (patterns) {
    // The patterns go into a copy, and the open document changes only with the commit. The fabric
    // windows are closed before that, while the document they show is still in place.
    auto fresh = CopyOfDocument();
    TXmlExchange::Apply(*patterns, *fresh);
    Notify([](IFabricObserver& o) { o.CloseFabricWindows(); });
    CommitDocument(std::move(fresh));
    AlignImportedRepeats();
  }
  return true;
}

// Writes straight into the open document, so it belongs after the patterns are committed. Sizes
// come first, then texts, then yarns, because each step uses what the earlier ones set. An empty
// or inactive article table leaves the fabric unchanged.
void TDM::LoadFabricFromTables() {
  auto& t = Tables();
  auto& a = t.ArticleTable;
  if (!a.Active() || a.IsEmpty()) return;
  auto& d = Doc();
  const long double width = Factor(Settings.WidthUnitFactor), density = Factor(Settings.DensityUnitFactor),
                    length = Factor(Settings.LengthUnitFactor);
  d.JacquardMode = false;
  d.ColourwayCount = std::int32_t(std::min<std::int64_t>(a.RecordCount(), MaxColourways));
  a.First();
  for (auto& f : RealFields()) {
    // A field that is missing or null keeps the value the document already has.
    if (a.FieldIndex(f.Field) < 0 || a.IsNull(a.FieldIndex(f.Field))) continue;
    long double v = a.AsFloat(f.Field);
    if (f.Unit == TUnit::WidthTimes) v *= width;
    else if (f.Unit == TUnit::DensityDivided) v /= density;
    else if (f.Unit == TUnit::LengthTimes) v *= length;
    f.Item(d) = v;
  }
  // Values are limited to plus or minus 2^30 before they are narrowed to 32 bits; a null again
  // keeps the document's number.
  for (auto& f : IntFields())
    if (!a.IsNull(a.FieldNumber(f.Field))) f.Item(d) = std::int32_t(std::clamp<std::int64_t>(a.AsInteger(f.Field), -(1 << 30), 1 << 30));
  d.WarpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  d.WeftRepeat = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  d.PegPlanPicks = std::clamp(d.PegPlanPicks, 1, MaxSequenceEntries);
  d.ShaftCount = std::clamp(d.ShaftCount, 1, MaxXmlShafts);
  d.LeftSelvedgeEnds = std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  d.RightSelvedgeEnds = std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  // The table's picks and shafts can differ from those of the imported pattern, so the matrix is
  // brought to the sizes the document now states. This has to follow the clamps above.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  // Unlike the numbers, texts and memos are taken over without a null test, so they always replace
  // the document's.
  for (auto& f : TextFields()) f.Item(d) = a.AsString(f.Field);
  for (auto& f : MemoFields()) f.Item(d) = TextLines(a.AsString(f.Field));
  d.ColourwayBarcodes[std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1))] = a.AsString("BarCode");
  if (!a.IsNull(a.FieldNumber("Date"))) d.DeliveryDate = a.AsFloat("Date");

  // Counts the yarn records of one colourway, at most MaxColourSlots, and lifts the filter again
  // for the loops below.
  auto countOf = [&](TDataSet& table, const TFieldValue& var) {
    table.SetFilter({{"VarNumber", var}});
    const std::int64_t n = table.RecordCount();
    table.ClearFilter();
    return std::int32_t(std::min<std::int64_t>(n, MaxColourSlots));
  };
  // The article cursor still stands on the first record, so its yarn counts become those of the
  // whole fabric. Later colourways are read only up to these counts.
  const TFieldValue firstVar = a.Value("VarNumber");
  d.WarpColourCount = std::max(countOf(t.WarpTable, firstVar), 1);
  d.WeftColourCount = std::max(countOf(t.WeftTable, firstVar), 1);
  // Has to come before the loop below, which loads the yarns of the new fabric.
  ClearYarns(true, true);
  // Only the swap files this program made ("ZQF<guid>.fmp" in its private
  // folder): the user's temporary folder holds other programs' files.
  std::error_code ec;
  if (const std::string own = PrivateTempFolder(); !own.empty())
    for (const auto& e : std::filesystem::directory_iterator(own, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("ZQF", 0) == 0 && e.path().extension() == ".fmp" && e.is_regular_file(ec))
        std::filesystem::remove(e.path(), ec);
    }

  const std::string folder = IncludeTrailingSlash(d.YarnFolder) + (d.YarnSubFolder.empty() ? "" : IncludeTrailingSlash(d.YarnSubFolder));
  int c = 0;
  // Colourways are placed by the order of their records, not by VarNumber: numbers 3 and 7 go to
  // indices 0 and 1. VarNumber only finds their yarns.
  for (a.First(); !a.Eof() && c < d.ColourwayCount; a.Next(), ++c) {
    d.CurrentColourway = d.WarpColourway = d.WeftColourway = c;
    const TFieldValue var = a.Value("VarNumber");
    auto yarns = [&](TDataSet& table, const char* nameField, bool warp) {
      table.SetFilter({{"VarNumber", var}});
      int s = 0;
      // The slot is likewise the position of the record within its colourway; YarnNumber is not
      // looked at.
      for (table.First(); !table.Eof() && s < (warp ? d.WarpColourCount : d.WeftColourCount); table.Next(), ++s) {
        const auto cs = std::size_t(c), ss = std::size_t(s);
        (warp ? d.ColourwayWarpNames : d.ColourwayWeftNames)[cs] = table.AsString("Colorway");
        // The name comes from the imported file, so it goes through SanitizeFileName before it
        // becomes part of a path.
        const std::string path = folder + SanitizeFileName(table.AsString(nameField)) + ".fil";
        (warp ? d.WarpYarnFiles : d.WeftYarnFiles)[cs][ss] = path;
        auto& record = (warp ? d.WarpYarnParams : d.WeftYarnParams)[cs][ss];
        auto& colour = (warp ? d.ColourwayWarpColours : d.ColourwayWeftColours)[cs][ss];
        // A missing yarn file costs only a warning: the slot keeps its path, and the import goes
        // on.
        if (FileExists(path)) LoadYarnFile(path, record, colour, YarnContext());
        else AddLoadWarning(FillPlaceholders(FileText("YarnFileNotFound"), {path}));
        // The first colourway also sets the plain colour lists of the document.
        if (c == 0) (warp ? d.WarpColours : d.WeftColours)[ss] = colour;
      }
      table.ClearFilter();
    };
    yarns(t.WarpTable, "WarpName", true);
    yarns(t.WeftTable, "WeftName", false);
  }
  UpdateWarpDensity();
  UpdateWeftDensities();
  // The loop leaves the last colourway selected; the import ends on the first one.
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = 0;
  RepeatImportedSequences();
  // Comes last, so that the snapshot holds the finished import.
  TakeUndoSnapshot();
}

// Runs the import in two steps, patterns first and table fields second; the second is skipped if
// the first fails. If it is the second that fails, the patterns are already committed.
bool TDM::ImportXml(const std::string& fileName) {
  ClearLoadWarnings();
  auto text = ReadFileBytes(fileName, MaxXmlFileBytes);
  if (!text) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxXmlFileBytes));
    return false;
  }
  TBusyCursor busy;
  // The view points into the bytes held by text, which therefore has to live until the call
  // returns.
  bool ok = ReadXmlDocument(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (ok) {
    try {
      LoadFabricFromTables();
    } catch (const EWeaveError& e) {
      ShowFileMessage({e.what()});
      ok = false;
    }
  }
  // Reached after a failed import as well, so warnings gathered before the fault are still shown.
  Notify([](IFabricObserver& o) { o.RepaintColourBox(); });
  ShowLoadWarnings();
  return ok;
}
