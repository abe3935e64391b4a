// Every builder makes items first and folds the repeated groups of items
// with the sequence-text folding; the notations number kinds of ends and
// picks by their first occurrence.
#include "reports/NotationTexts.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <numeric>
#include <span>
#include <unordered_map>

#include "document/DM.h"
#include "document/SequenceText.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

std::string NotationJoin(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& i : items) text += i;
  return text;
}

std::string ColourRunText(std::span<const std::uint8_t> entries, const TColourLetters& letters) {
  return WriteSequenceText(entries, TSequenceUnits::Threads, 0, letters).Text;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (tail.empty() || tail.size() > text.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// Dents taken by the first e body ends (TDM::CountReedDents) for every e
// of [from, to), in one pass.
struct TDentWindow {
  // The end that Dents[0] belongs to: end e is at Dents[e - From].
  std::int64_t From = 0;
  std::vector<std::int64_t> Dents;
};
// The count runs from end 0 even when the window starts later, since each number depends on the
// ends before it. It is stored before the end's own step: with denting 0, 0, 1, 1 and 2 missed
// dents at the second end, the ends get 0, 0, 3, 3.
TDentWindow NotationDentNumbers(const TFabricDocument& d, std::int64_t from, std::int64_t to) {
  TDentWindow w;
  w.From = std::max<std::int64_t>(from, 0);
  const std::int32_t draftingRepeat = std::max(d.DraftingRepeat, 1);
  std::int64_t count = 0;
  for (std::int64_t e = 0; e < to; ++e) {
    if (e >= w.From) w.Dents.push_back(count);
    if (DentingAt(d, e + 1) != DentingAt(d, e)) ++count;
    count += SequenceAt(d.MissDents, e % draftingRepeat, draftingRepeat);
  }
  return w;
}

std::uint8_t SelvedgeEntry(const std::array<std::uint8_t, MaxSelvedgeEnds>& a, std::int64_t i) {
  return i >= 0 && i < MaxSelvedgeEnds ? a[std::size_t(i)] : 0;
}
std::int32_t SelvedgeShaft(const std::array<std::int32_t, MaxSelvedgeEnds>& a, std::int64_t i) {
  return i >= 0 && i < MaxSelvedgeEnds ? a[std::size_t(i)] : -1;
}

}  // namespace

// The clamp keeps the span inside the sequence whatever repeat the document holds; the weft and
// selvedge builders do the same with their own limits.
std::string BuildWarpRepeatText(const TDM& dm) {
  const auto& d = dm.Doc();
  return ColourRunText(std::span(d.WarpSequence.data(), std::size_t(std::clamp(d.WarpRepeat, 0, MaxSequenceEntries))),
                       d.ColourLetters);
}

std::string BuildWeftRepeatText(const TDM& dm) {
  const auto& d = dm.Doc();
  return ColourRunText(std::span(d.WeftSequence.data(), std::size_t(std::clamp(d.WeftRepeat, 0, MaxSequenceEntries))),
                       d.ColourLetters);
}

std::string BuildLeftSelvedgeText(const TDM& dm) {
  const auto& d = dm.Doc();
  return ColourRunText(std::span(d.LeftSelvedgeColours.data(), std::size_t(std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds))),
                       d.ColourLetters);
}

std::string BuildRightSelvedgeText(const TDM& dm) {
  const auto& d = dm.Doc();
  return ColourRunText(std::span(d.RightSelvedgeColours.data(), std::size_t(std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds))),
                       d.ColourLetters);
}

// Writes the ends left over after the last whole warp repeat: 1000 ends with a repeat of 48 make
// 20 repeats and 40 ends, so the first 40 entries are written. Even division gives 0, a repeat
// under 2 an empty text.
std::string BuildExtraWarpSequenceText(TDM& dm) {
  dm.RepeatWarpSequence();
  const auto& d = dm.Doc();
  if (d.WarpRepeat < 2) return {};
  std::int64_t ends = d.TotalEnds;
  // Independent selvedges take their colours from their own arrays, so their ends do not use up
  // the warp sequence.
  if (dm.Settings.IndependentSelvedges) ends -= std::int64_t(d.LeftSelvedgeEnds) + d.RightSelvedgeEnds;
  const std::int64_t m = ends > 0 ? ends % std::min(d.WarpRepeat, MaxSequenceEntries) : 0;
  if (m == 0) return "0";
  return ColourRunText(std::span(d.WarpSequence.data(), std::size_t(m)), d.ColourLetters);
}

// Each end is described by a text, ends with the same text share a kind, and a kind is numbered by
// the index of its first end plus 1. Ends of kinds A, A, B, A thus read 1<1>, 1<1>, 1<3>, 1<1>
// before folding.
TDraftingNotation BuildDraftingNotation(TDM& dm, std::int32_t endCount, bool showColours, bool fromLastEnd,
                                        bool withSelvedges, bool group) {
  TBusyCursor busy;
  const auto& d = dm.Doc();
  const bool independent = dm.Settings.IndependentSelvedges;
  const std::int64_t n = std::max(endCount, 0);
  const std::int64_t left = std::max(d.LeftSelvedgeEnds, 0), right = std::max(d.RightSelvedgeEnds, 0);
  const std::int64_t body = std::max<std::int64_t>(std::int64_t(d.TotalEnds) - left - right, 0);
  const std::int32_t warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const std::int32_t draftingRepeat = std::max(d.DraftingRepeat, 1);
  const std::string none = LangText("IDS_1187"), noneEnd = LangText("IDS_1188"), noneItem = LangText("IDS_1190");
  // One end before the window gives the empty dents of its first end.
  const auto dents = fromLastEnd ? NotationDentNumbers(d, body - n - 1, body) : NotationDentNumbers(d, 0, std::min(n, body));
  auto dentOf = [&](std::int64_t e) -> std::int64_t {
    const std::int64_t k = e - dents.From;
    return k >= 0 && k < std::int64_t(dents.Dents.size()) ? dents.Dents[std::size_t(k)] : 0;
  };
  auto warpAt = [&](std::int64_t i) { return d.WarpSequence[std::size_t(((i % warpRepeat) + warpRepeat) % warpRepeat)]; };

  TDraftingNotation out;
  out.Colours.assign(std::size_t(n), 0);
  out.Shafts.assign(std::size_t(n), 0);
  out.DentValues.assign(std::size_t(n), 0);
  out.DentNumbers.assign(std::size_t(n), 0);
  out.SelvedgeFlags.assign(std::size_t(n), 0);
  std::unordered_map<std::string, std::int32_t> kinds;
  std::vector<std::string> descriptors(static_cast<std::size_t>(n));
  std::vector<std::int32_t> kindOfEnd(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    // part is M for the body, L and R for the selvedges, and pos counts from where the reading
    // enters the part. With 20 left ends and 100 body ends, i = 25 is body end 5; without
    // selvedges every i is taken as a body end.
    char part = 'M';
    std::int64_t pos = i;
    if (withSelvedges) {
      if (!fromLastEnd) {
        if (i < left) part = 'L';
        else if (i < left + body) pos = i - left;
        else part = 'R', pos = i - left - body;
      } else {
        // Past the right selvedge and the body comes the left selvedge.
        if (i < right) part = 'R';
        else if (i < right + body) pos = i - right;
        else part = 'L', pos = i - right - body;
      }
    }
    std::int32_t colour = 0, shaft = -1, dentValue = 0, emptyDents = 0;
    std::int64_t dentNumber = -1;
    if (part == 'M') {
      const std::int64_t e = fromLastEnd ? body - pos - 1 : pos;
      const std::int64_t ee = std::max<std::int64_t>(e, 0);
      // With independent selvedges the warp sequence starts at the first body end; otherwise it
      // starts at the first end of the cloth, so body end 5 behind 20 left ends takes entry 25,
      // modulo the repeat.
      colour = independent ? warpAt(ee) : fromLastEnd ? warpAt(std::int64_t(d.TotalEnds) - right - pos - 1) : warpAt(ee + left);
      dentValue = DentingAt(d, ee);
      shaft = SequenceAt(d.Drafting, ee % draftingRepeat, draftingRepeat);
      dentNumber = dentOf(ee);
      // Neighbouring ends differ by 0 within a dent and by 1 in adjacent dents; what goes beyond 1
      // was left empty, so numbers 0 and 3 give 2. The first end has no neighbour and gets none.
      if (ee > 0) emptyDents = std::int32_t(std::max<std::int64_t>(dentNumber - dentOf(ee - 1) - 1, 0));
    } else if (part == 'L') {
      colour = independent ? SelvedgeEntry(d.LeftSelvedgeColours, pos) : warpAt(pos);
      dentValue = SelvedgeEntry(d.LeftSelvedgeDenting, pos);
      shaft = SelvedgeShaft(d.LeftSelvedgeDrafting, pos);
    } else {
      // Reading from the last end turns the position round: with 20 right ends, pos 0 is entry 19.
      const std::int64_t k = fromLastEnd ? right - pos - 1 : pos;
      colour = independent ? SelvedgeEntry(d.RightSelvedgeColours, k)
               : fromLastEnd ? warpAt(std::int64_t(d.TotalEnds) - pos - 1)
                             : warpAt(pos + body + left);
      dentValue = SelvedgeEntry(d.RightSelvedgeDenting, k);
      shaft = SelvedgeShaft(d.RightSelvedgeDrafting, k);
    }
    // What tells two ends apart has to be in this key. Colour 3, dent value 0 and shaft 2 in the
    // body after 2 empty dents give S3|0|2M|2, the IDS_1187 text and E. Without showColours, ends
    // that differ in colour alone share a kind.
    std::string descriptor = "S";
    if (showColours) descriptor += std::to_string(colour) + "|";
    descriptor += std::to_string(dentValue) + "|" + std::to_string(shaft) + part;
    if (emptyDents > 0) descriptor += "|" + std::to_string(emptyDents) + none;
    descriptor += "E";
    auto [it, added] = kinds.emplace(descriptor, std::int32_t(i));
    // Later ends of a kind leave their slots at 0; the number in brackets leads back to the first
    // end, where the values are.
    if (added) {
      out.Colours[std::size_t(i)] = colour;
      out.Shafts[std::size_t(i)] = shaft;
      out.DentValues[std::size_t(i)] = dentValue;
      out.SelvedgeFlags[std::size_t(i)] = part != 'M';
      out.DentNumbers[std::size_t(i)] = part == 'M' ? std::int32_t(std::min<std::int64_t>(dentNumber, INT32_MAX)) : -1;
    }
    kindOfEnd[std::size_t(i)] = it->second;
    descriptors[std::size_t(i)] = std::move(descriptor);
  }
  out.KindCount = std::int32_t(kinds.size());
  if (n < 2) {
    out.Text = "1<1>";
    return out;
  }
  std::vector<std::string> items;
  items.reserve(std::size_t(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string& desc = descriptors[std::size_t(i)];
    // The empty dents are read back from the key: the digits between the last bar and the ending
    // become an item of their own ahead of the end. This needs IDS_1188 to be the IDS_1187 text
    // followed by E, case ignored.
    if (EndsWithNoCase(desc, noneEnd)) {
      const std::size_t bar = desc.rfind('|');
      const std::size_t sign = desc.size() - noneEnd.size();
      if (bar != std::string::npos && sign > bar) items.push_back(desc.substr(bar + 1, sign - bar - 1) + noneItem);
    }
    items.push_back("1<" + std::to_string(kindOfEnd[std::size_t(i)] + 1) + ">");
  }
  out.Text = group ? CompressTokens(std::move(items)) : NotationJoin(items);
  return out;
}

namespace {

// Turns the number in brackets into a 0-based index: 1<12> gives 11. Missing brackets, empty
// content, the none sign or a character that is no digit give -1; a number too large for the type
// stops at INT32_MAX instead of overflowing.
std::int32_t BracketIndex(const std::string& token, const std::string& none) {
  const std::size_t open = token.find('<'), close = token.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return -1;
  const std::string inner = token.substr(open + 1, close - open - 1);
  if (inner == none || inner.empty()) return -1;
  std::int64_t k = 0;
  for (char c : inner) {
    if (c < '0' || c > '9') return -1;
    k = std::min<std::int64_t>(k * 10 + (c - '0'), INT32_MAX);
  }
  return std::int32_t(k - 1);
}

}  // namespace

std::int32_t ParseNotationIndexToken(const std::string& token, const std::string& noneSign) {
  return BracketIndex(token, noneSign);
}

std::int32_t ParseDraftingIndexToken(const std::string& token) { return BracketIndex(token, LangText("IDS_1187")); }

std::int32_t ParsePegPlanIndexToken(const std::string& token) { return BracketIndex(token, LangText("IDS_1187")); }

// As in the drafting notation, a pick is numbered by the first pick with the same key: density,
// regulator, the weft colour if asked for, and one letter per shaft. Each sequence is read modulo
// its own repeat.
std::string BuildPegPlanNotation(const TDM& dm, std::int32_t pickCount, bool showWeftColours, bool mergeIdentical) {
  const auto& d = dm.Doc();
  const std::int64_t n = std::max(pickCount, 0);
  if (n < 2) return "1<1>";
  const std::int32_t picks = std::max(d.PegPlanPicks, 1), shafts = std::max(d.ShaftCount, 0);
  auto at = [](const TByteSequence& s, std::int64_t p, std::int32_t r) {
    return s[std::size_t(p % std::clamp(r, 1, MaxSequenceEntries))];
  };
  std::unordered_map<std::string, std::int32_t> kinds;
  std::vector<std::int32_t> kindOfPick(static_cast<std::size_t>(n));
  for (std::int64_t p = 0; p < n; ++p) {
    std::string desc = "S" + std::to_string(at(d.DensitySequence, p, d.DensityRepeat)) + "|" +
                       std::to_string(at(d.RegulatorSequence, p, d.RegulatorRepeat)) + "|";
    if (showWeftColours) desc += std::to_string(at(d.WeftSequence, p, d.WeftRepeat)) + "|";
    for (std::int32_t s = 0; s < shafts; ++s) desc += d.PegPoint(p % picks, s) != 0 ? 'N' : 'Y';
    desc += 'E';
    if (mergeIdentical) kindOfPick[std::size_t(p)] = kinds.emplace(std::move(desc), std::int32_t(p)).first->second;
    else kindOfPick[std::size_t(p)] = std::int32_t(p);
  }
  std::vector<std::string> items;
  for (std::int64_t p = 0; p < n;) {
    // Neighbouring picks of one kind become a single item: three picks of kind 1 and then one of
    // kind 4 give 3(1<1>) and 1<4>.
    std::int64_t q = p + 1;
    while (q < n && kindOfPick[std::size_t(q)] == kindOfPick[std::size_t(p)]) ++q;
    const std::string k = "<" + std::to_string(kindOfPick[std::size_t(p)] + 1) + ">";
    items.push_back(q - p > 1 ? std::to_string(q - p) + "(1" + k + ")" : "1" + k);
    p = q;
  }
  return CompressTokens(std::move(items));
}

// Writes the ends first to last, both 0-based and included, as runs on one shaft. Shafts 0, 0, 1
// give the items 2<1> and 1<2>; if these stay unfolded, the rewriting makes 2x1,,2, of them and
// the tidying 2x1,2.
std::string BuildCompactDraftingText(const TDM& dm, std::int32_t first, std::int32_t last) {
  const auto& d = dm.Doc();
  const std::int32_t repeat = std::max(d.DraftingRepeat, 1);
  std::vector<std::string> items;
  if (std::int64_t(last) - first + 1 < 2) {
    items.push_back("1<1>");
  } else {
    for (std::int64_t e = first; e <= last;) {
      const std::int32_t shaft = SequenceAt(d.Drafting, std::max<std::int64_t>(e, 0), repeat);
      std::int64_t f = e + 1;
      while (f <= last && SequenceAt(d.Drafting, std::max<std::int64_t>(f, 0), repeat) == shaft) ++f;
      items.push_back(std::to_string(f - e) + "<" + std::to_string(shaft + 1) + ">");
      e = f;
    }
  }
  const std::string folded = CompressTokens(std::move(items));
  std::string s;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    // A count of 1 is dropped, but the last digit of a longer count has to stay: 1<3> becomes just
    // 3, while 11<3> becomes 11x3.
    const bool wholeOne = c == '1' && i + 1 < folded.size() && folded[i + 1] == '<' &&
                          (i == 0 || !std::isdigit(static_cast<unsigned char>(folded[i - 1])));
    if (wholeOne) {
      s += ',';
      ++i;
    } else if (c == '<') {
      s += 'x';
    } else if (c == '>') {
      s += ',';
    } else {
      s += c;
    }
  }
  // Searches from the front again after each change, so longer runs of commas shrink too. It ends
  // because each replacement is shorter than what it replaces.
  auto replaceAll = [&s](const std::string& from, const std::string& to) {
    for (std::size_t pos; (pos = s.find(from)) != std::string::npos;) s.replace(pos, from.size(), to);
  };
  replaceAll("(,", "(");
  replaceAll(",)", ")");
  replaceAll(",,", ",");
  if (!s.empty() && s.front() == ',') s.erase(0, 1);
  if (!s.empty() && s.back() == ',') s.pop_back();
  if (s.size() < 3) s = " " + s + " ";
  return s;
}

std::vector<TDraftingString> BuildDraftingSections(const TDM& dm) {
  const auto& d = dm.Doc();
  const std::int32_t n = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  std::vector<TDraftingString> sections;
  if (n == 0) return sections;
  std::vector<std::int32_t> perDent(static_cast<std::size_t>(n));
  // Gives each end the number of ends in its dent: denting 0, 0, 1, 1, 1 becomes 2, 2, 3, 3, 3.
  // The pass with e == n closes the last dent without reading past the repeat.
  for (std::int32_t start = 0, e = 1; e <= n; ++e) {
    if (e < n && d.Denting[std::size_t(e)] == d.Denting[std::size_t(e - 1)]) continue;
    for (std::int32_t k = start; k < e; ++k) perDent[std::size_t(k)] = e - start;
    start = e;
  }
  const std::string missSign = LangText("IDS_1263");
  auto close = [&](std::int32_t from, std::int32_t to) {
    sections.push_back({BuildCompactDraftingText(dm, from, to), std::to_string(perDent[std::size_t(to)]) + "/||"});
  };
  std::int32_t start = 0, value = perDent[0];
  for (std::int32_t e = 1; e < n; ++e) {
    const std::int32_t miss = d.MissDents[std::size_t(e)];
    if (miss > 0 || perDent[std::size_t(e)] != value) {
      close(start, e - 1);
      start = e;
      value = perDent[std::size_t(e)];
    }
    if (miss > 0) sections.push_back({"----", std::to_string(miss) + missSign});
  }
  if (d.MissDents[std::size_t(n - 1)] == 0) close(start, n - 1);
  return sections;
}

std::string YarnFileDisplayName(const std::string& fileName, bool isVirtual) {
  if (isVirtual) return fileName;
  std::string name = ExtractFileName(MapWindowsPath(fileName));
  // Only an extension goes: a name without one ("Nouveau tissu 1") is whole.
  if (name.size() >= 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
  return name;
}

namespace {

// Falls back from file name to description to count text, in that order; an index out of range
// gives an empty text instead of reading past the arrays.
std::string DisplayNameOf(const TDM& dm, bool warp, int colourway, int slot) {
  if (colourway < 0 || colourway >= MaxColourways || slot < 0 || slot >= MaxColourSlots) return {};
  const auto& d = dm.Doc();
  const auto& yarn = (warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(colourway)][std::size_t(slot)];
  std::string name = YarnFileDisplayName((warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(colourway)][std::size_t(slot)], yarn.IsVirtual);
  // A yarn kept without a file is named by what its record says of it.
  if (name.empty()) name = !yarn.Description.empty() ? yarn.Description : yarn.CountText;
  return name;
}

std::string LongNameOf(const TDM& dm, bool warp, int colourway, int slot) {
  if (colourway < 0 || colourway >= MaxColourways || slot < 0 || slot >= MaxColourSlots) return {};
  const auto& d = dm.Doc();
  const auto& yarn = (warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(colourway)][std::size_t(slot)];
  return yarn.CountText + " " + DisplayNameOf(dm, warp, colourway, slot);
}

}  // namespace

std::string GetWarpYarnDisplayName(const TDM& dm, int colourway, int slot) { return DisplayNameOf(dm, true, colourway, slot); }
std::string GetWeftYarnDisplayName(const TDM& dm, int colourway, int slot) { return DisplayNameOf(dm, false, colourway, slot); }
std::string GetWarpYarnLongName(const TDM& dm, int colourway, int slot) { return LongNameOf(dm, true, colourway, slot); }
std::string GetWeftYarnLongName(const TDM& dm, int colourway, int slot) { return LongNameOf(dm, false, colourway, slot); }

namespace {

std::string SheetWord(const char* key, const char* english) {
  std::string t = TTranslationStore::Instance().Text("TechnicalSheet", key);
  // A lookup that returns the key itself counts as untranslated.
  return t == key ? english : t;
}

}  // namespace

std::string ColourwayDisplayName(const TDM& dm, bool warp, int colourway) {
  if (colourway < 0 || colourway >= MaxColourways) return {};
  const auto& d = dm.Doc();
  const std::string& name = (warp ? d.ColourwayWarpNames : d.ColourwayWeftNames)[std::size_t(colourway)];
  if (!name.empty()) return name;
  // The number shown is 1-based: colourway 0 without a name reads Colourway 1 in English.
  std::string t = SheetWord("Colourway", "Colourway %1");
  if (const auto at = t.find("%1"); at != std::string::npos) t.replace(at, 2, std::to_string(colourway + 1));
  return t;
}

// Reduces picks and shafts to their smallest periods, then tries plain, twill and satin; what fits
// none is given by size, and that size is the whole plan, not the reduced repeat. Jacquard mode or
// a plan without shafts or picks gives an empty text.
std::string DescribePegPlanWeave(const TDM& dm) {
  const auto& d = dm.Doc();
  const int shafts = d.ShaftCount, picks = d.PegPlanPicks;
  if (d.JacquardMode || shafts < 1 || picks < 1) return {};
  auto sized = [&] {
    std::string t = SheetWord("Repeat", "%1 shafts x %2 picks");
    for (auto [mark, value] : {std::pair{"%1", shafts}, std::pair{"%2", picks}})
      if (const auto at = t.find(mark); at != std::string::npos) t.replace(at, 2, std::to_string(value));
    return t;
  };
  // Families are told on small repeats only; a large peg plan is named by its size.
  if (shafts > 64 || picks > 256) return sized();
  // A raised shaft is a peg plan point of 0, as the lifting plan draws it.
  auto up = [&](int p, int s) { return d.PegPoint(p, s) == 0; };
  // Finds the smallest divisor q of n for which each row equals its counterpart among the first q:
  // 8 picks that repeat after 4 fail at 1 and 2 and give 4. Without a shorter one the answer is n.
  auto period = [](int n, const std::function<bool(int, int)>& same) {
    for (int q = 1; q < n; ++q) {
      if (n % q != 0) continue;
      bool ok = true;
      for (int i = q; i < n && ok; ++i) ok = same(i, i % q);
      if (ok) return q;
    }
    return n;
  };
  const int m = period(picks, [&](int a, int b) {
    for (int s = 0; s < shafts; ++s)
      if (up(a, s) != up(b, s)) return false;
    return true;
  });
  const int n = period(shafts, [&](int a, int b) {
    for (int p = 0; p < picks; ++p)
      if (up(p, a) != up(p, b)) return false;
    return true;
  });
  if (n == 2 && m == 2 && up(0, 0) == up(1, 1) && up(0, 0) != up(0, 1) && up(0, 0) != up(1, 0)) return SheetWord("Plain", "Plain");
  if (n != m || n < 3) return sized();
  // Every pick the first one moved by the same step: twills step by one, satins further.
  int raised = 0, changes = 0;
  // Counting the changes round the edge tells whether the raised shafts form one block: up, up,
  // down, down has 2 changes, up, down, up, down has 4.
  for (int s = 0; s < n; ++s) {
    raised += up(0, s) ? 1 : 0;
    changes += up(0, s) != up(0, (s + 1) % n) ? 1 : 0;
  }
  // Tests whether each pick p is pick 0 shifted by p times step, modulo n. A step of n - 1 is one
  // back, the twill in the other direction.
  auto movesBy = [&](int step) {
    for (int p = 1; p < n; ++p)
      for (int s = 0; s < n; ++s)
        if (up(p, (s + p * step) % n) != up(0, s)) return false;
    return true;
  };
  if (changes == 2 && (movesBy(1) || movesBy(n - 1)))
    return SheetWord("Twill", "Twill") + " " + std::to_string(raised) + "/" + std::to_string(n - raised);
  // A satin has one raised or one lowered shaft per pick. The step must share no divisor with n so
  // that every shaft gets its turn: 5 with step 2 visits 0, 2, 4, 1, 3. On 6 no step from 2 to 4
  // qualifies, so the size is given.
  if ((raised == 1 || raised == n - 1) && n >= 5)
    for (int step = 2; step < n - 1; ++step)
      if (std::gcd(step, n) == 1 && movesBy(step)) return SheetWord("Satin", "Satin") + " " + std::to_string(n);
  return sized();
}
