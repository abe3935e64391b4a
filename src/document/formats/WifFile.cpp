/*
 * Converts between WIF text and fabric documents. TWifFile::Parse turns the text into plain arrays
 * (a shaft for each end, a row of shafts for each pick, colour slots and palettes), and
 * ImportWifText puts these into a new fabric, shortens the sequences to their smallest repeats and
 * then has densities, sizes and yarns brought into line. TWifFile::Write goes the other way and
 * spells the repeats out over the whole cloth. What cannot be represented is refused with
 * EWifRefused, which the import catches before it touches the fabric and the export before it
 * writes a file. In peg plan rows 0 is a raised shaft and 1 a lowered one, so both directions
 * invert the lists of the file.
 */
#include "document/formats/WifFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "document/DM.h"
#include "document/formats/FileTexts.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextParse.h"
#include "platform/UserInterface.h"

namespace {

// Shaft numbers above this are refused on reading, and so is a wider jacquard card on writing.
constexpr std::int32_t MaxWifShafts = 256;
constexpr std::int32_t MaxWifTreadles = 1024;
// Bounds the number a colour may carry in the table, not how many colours there are.
constexpr std::int32_t MaxWifColourIndex = 100000;

// Neither function returns, so the code after a call may rely on the tested condition: an optional
// found empty has already left the function.
[[noreturn]] void Refuse(const std::string& why) { throw EWifRefused("WIF file refused: " + why); }
[[noreturn]] void RefuseExport(const std::string& why) { throw EWifRefused("WIF export refused: " + why); }

// WIF comments run from a ";" to the end of the line, on a line of their own
// or after an entry.
std::string WifWithoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inComment = false;
  for (char c : text) {
    // The line break ends the comment and is itself kept, so the next entry still starts on its
    // own line: "Threads=4 ; ends" becomes "Threads=4 ". A ";" inside a value cuts that value too.
    if (c == '\n' || c == '\r') inComment = false;
    else if (c == ';') inComment = true;
    if (!inComment) out += c;
  }
  return out;
}

// Tells UTF-8 from ANSI text by the structure of its bytes. Plain ASCII passes. An accented e
// stored as C3 A9 passes as well, while the single ANSI byte E9 before an ordinary letter fails,
// because E9 announces two continuation bytes and a letter is none.
bool WifIsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces; 9 marks a byte that cannot
    // start a character.
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    // The last continuation byte, at i + n, must still lie inside the text. For n = 0 the bound is
    // one higher, so a plain character at the very end passes. C0 and C1 could only start overlong
    // forms.
    if (n == 9 || (c >= 0x80 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// The last part of a path, whichever separator the writing system used.
std::string WifBaseName(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char above 127 can be; hence the
  // cast.
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "1,3,4": the numbers of a list; an empty list is empty.
std::vector<long long> IntList(const std::string& section, const std::string& key, std::string_view value) {
  std::vector<long long> out;
  // A blank value must leave here: the loop takes at least one piece and would hand ParseInteger
  // an empty one.
  if (TrimSpace(value).empty()) return out;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = value.find(',', at);
    auto n = ParseInteger(value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (!n) Refuse("entry " + key + " of [" + section + "] is not a list of numbers: " + std::string(value));
    out.push_back(*n);
    // The piece after the last comma ends the loop, so a value with n commas gives n + 1 numbers.
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return out;
}

// The numbered entries of a section: number -> value, numbers from 1 to limit.
std::map<std::int32_t, std::string> Numbered(const TIniFile& ini, const std::string& section, std::int32_t limit) {
  std::map<std::int32_t, std::string> out;
  for (const auto& [key, value] : ini.ReadSectionValues(section)) {
    auto n = ParseInteger(key);
    if (!n || *n < 1) Refuse("entry " + key + " of [" + section + "] is not a thread number");
    // The limit applies to the entry's number, not to how many entries there are. It is tested
    // before the cast below, which therefore fits 32 bits.
    if (*n > limit) Refuse("[" + section + "] has more than " + std::to_string(limit) + " entries");
    out.emplace(std::int32_t(*n), value);  // the first of duplicates counts
  }
  return out;
}

// The map is ordered, so its last key is the highest. Gaps count: entries 1 and 5 alone make five
// threads.
std::int32_t Highest(const std::map<std::int32_t, std::string>& m) { return m.empty() ? 0 : m.rbegin()->first; }

// An entry past the thread count of its direction may stand only when it
// says nothing (empty or 0): anything else belongs to a thread the file
// does not have.
void RefuseEntriesPast(const std::map<std::int32_t, std::string>& m, std::int32_t count, const char* section,
                       const char* direction) {
  // upper_bound gives the first entry numbered above count, so entry count itself is still
  // accepted.
  for (auto it = m.upper_bound(count); it != m.end(); ++it) {
    const std::string v = TrimSpace(it->second);
    // Lists made only of zeros, such as "0,0", say nothing either, because shaft or treadle 0
    // stands for none.
    if (v.empty() || v.find_first_not_of("0, \t") == std::string::npos) continue;
    Refuse("entry " + std::to_string(it->first) + " of [" + section + "] is past the " + std::to_string(count) +
           " threads of [" + direction + "]");
  }
}

// Colour indices of one direction, slots kept as the file numbers them
// whenever they fit into the slots; otherwise the distinct colours in order.
struct TColourMapping {
  // From the file's colour number, counted from 1, to the fabric's palette slot, counted from 0.
  std::map<long long, std::uint8_t> Slots;
};

// Expects numbers from 1 up that are in the colour table. Numbers that fit are moved down by a
// multiple of 16: Write starts the weft colours at 17 when it uses 16 slots, so weft colours 17 to
// 20 get the offset 16 and return to slots 0 to 3.
TColourMapping MapColours(const std::vector<long long>& indices, const char* direction, std::vector<std::string>& warnings) {
  TColourMapping m;
  std::set<long long> used(indices.begin(), indices.end());
  if (used.empty()) return m;
  const long long low = *used.begin(), high = *used.rbegin();
  long long offset = -1;
  // The start is the largest multiple of 16 below the lowest number, which leaves the most room
  // for the highest one.
  for (long long o = (low - 1) / 16 * 16; o >= 0; o -= 16)
    if (high - 1 - o < MaxColourSlots) {
      offset = o;
      break;
    }
  if (offset >= 0) {
    for (long long i : used) m.Slots[i] = std::uint8_t(i - 1 - offset);
    return m;
  }
  // The numbers are spread too far to keep, so the distinct ones are packed in ascending order: 5,
  // 200 and 900 would become slots 0, 1 and 2. Once the last slot is reached next stays there, and
  // further colours share it.
  std::uint8_t next = 0;
  for (long long i : used) {
    m.Slots[i] = next;
    if (next < MaxColourSlots - 1) ++next;
  }
  if (used.size() > std::size_t(MaxColourSlots))
    warnings.push_back(std::string("WIF: more than ") + std::to_string(MaxColourSlots) + " " + direction +
                       " colours; the last ones share slot " + std::to_string(MaxColourSlots));
  return m;
}

// Smallest repeat of the first n entries (a divisor of n).
template <class Eq>
std::int32_t SmallestRepeat(std::int32_t n, Eq same) {
  // Only divisors of n are tried, so the copies fill n exactly: A B A B gives 2, but A B A B A
  // gives 5.
  for (std::int32_t p = 1; p < n; ++p) {
    if (n % p) continue;
    bool ok = true;
    for (std::int32_t i = p; i < n && ok; ++i) ok = same(i, i % p);
    if (ok) return p;
  }
  // Nothing shorter repeats, so the whole is its own repeat. The result is at least 1, even for n
  // = 0.
  return std::max(n, 1);
}

// Smallest period of the first n entries, the last copy possibly cut: for
// the ends, whose count the fabric keeps as its width.
template <class Eq>
std::int32_t SmallestPeriod(std::int32_t n, Eq same) {
  // Unlike SmallestRepeat, p need not divide n: A B A B A gives 2. Comparing each entry with the
  // one p before it is enough, since equality carries on from copy to copy.
  for (std::int32_t p = 1; p < n; ++p) {
    bool ok = true;
    for (std::int32_t i = p; i < n && ok; ++i) ok = same(i, i - p);
    if (ok) return p;
  }
  return std::max(n, 1);
}

// A decimal number of the file, in the C locale.
std::optional<double> WifDecimal(std::string_view text) {
  const std::string t = TrimSpace(text);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must fill the whole text, so "12abc" gives nothing. from_chars also reads "inf" and
  // "nan", which isfinite turns away.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The spacing of a direction in centimetres; WIF counts in decipoints
// (tenths of a typographer's point, 1/720 inch) unless Units says otherwise.
double WifSpacingCm(const TIniFile& ini, const char* direction) {
  // 0 stands for "no usable spacing" throughout, and the import then leaves the new fabric's
  // density alone.
  if (!ini.ValueExists(direction, "Spacing")) return 0;
  const auto spacing = WifDecimal(ini.ReadString(direction, "Spacing"));
  if (!spacing || *spacing <= 0) return 0;
  const std::string units = Lower(TrimSpace(ini.ReadString(direction, "Units", "decipoints")));
  // A spacing of 72 decipoints is 72 x 2.54 / 720 = 0.254 cm, or about 3.94 threads per
  // centimetre. An unknown unit gives the factor 0 and so no spacing.
  const double perUnit = units == "centimeters" ? 1.0 : units == "inches" ? 2.54 : units == "decipoints" ? 2.54 / 720 : 0;
  const double cm = *spacing * perUnit;
  // The product can still overflow to infinity or sink to 0, and the import divides by it.
  return std::isfinite(cm) && cm > 0 ? cm : 0;
}

std::string WifDecimalText(long double v) {
  char buf[32];
  // Six significant digits, always with a point whatever the locale: 1/24 gives 0.0416667.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::general, 6);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

}  // namespace

// Text that is none of these words, a missing entry included, gives def. So a section that
// CONTENTS does not mention counts as absent, while a missing Rising Shed counts as rising.
bool WifFlag(std::string_view text, bool def) {
  const std::string t = Lower(TrimSpace(text));
  if (t == "true" || t == "on" || t == "yes" || t == "1") return true;
  if (t == "false" || t == "off" || t == "no" || t == "0") return false;
  return def;
}

// Works in a fixed order, since later parts need earlier results: the threading gives the number
// of ends, the lift plan or treadling the number of picks, and the colour lists are checked
// against both. The shaft count is only known once threading and lifts have been read, as either
// may name a higher shaft than [WEAVING] does, so the peg plan is built after them.
TWifFile TWifFile::Parse(std::string_view text) {
  TIniFile ini;
  ini.LoadFromString(WifWithoutComments(text));
  // Most sections count only when CONTENTS flags them; one that is there but not flagged is passed
  // over.
  auto present = [&](const char* section) { return WifFlag(ini.ReadString("CONTENTS", section), false); };
  TWifFile f;
  if (!ini.SectionExists("WIF") && !ini.SectionExists("CONTENTS")) Refuse("not a WIF file");

  if (present("TEXT") && ini.ValueExists("TEXT", "Title")) {
    std::string title = ini.ReadString("TEXT", "Title");
    // Texts of older programs are in the ANSI code page.
    if (!WifIsUtf8(title)) title = AnsiToUtf8(title);
    f.Title = WifBaseName(title);
    f.HasTitle = true;
  }
  std::int32_t shafts = 0, treadles = 0;
  bool rising = true;
  if (present("WEAVING")) {
    // Clamped to one past the limit, not to the limit: 300 becomes 257, which fits 32 bits and is
    // still refused below. Too high a number of treadles is capped without a refusal.
    shafts = std::int32_t(std::clamp<long long>(ini.ReadInteger("WEAVING", "Shafts", 0), 0, MaxWifShafts + 1));
    treadles = std::int32_t(std::clamp<long long>(ini.ReadInteger("WEAVING", "Treadles", 0), 0, MaxWifTreadles + 1));
    rising = WifFlag(ini.ReadString("WEAVING", "Rising Shed", "true"), true);
  }
  if (shafts > MaxWifShafts) Refuse("more than " + std::to_string(MaxWifShafts) + " shafts");
  // The thread counts of [WARP] and [WEFT]; 0 when the file gives none.
  auto threads = [&](const char* direction) -> std::int32_t {
    if (!present(direction) || !ini.ValueExists(direction, "Threads")) return 0;
    auto n = ParseInteger(TrimSpace(ini.ReadString(direction, "Threads")));
    // A count of 0 is accepted and works like a missing one: the highest entry then decides.
    if (!n || *n < 0) Refuse("[" + std::string(direction) + "] Threads is not a thread count");
    if (*n > MaxSequenceEntries) Refuse("more than " + std::to_string(MaxSequenceEntries) + " threads in [" + direction + "]");
    return std::int32_t(*n);
  };
  const std::int32_t warpThreads = threads("WARP"), weftThreads = threads("WEFT");
  if (present("WARP")) f.WarpSpacing = WifSpacingCm(ini, "WARP");
  if (present("WEFT")) f.WeftSpacing = WifSpacingCm(ini, "WEFT");

  // Threading: as many ends as [WARP] Threads says, unthreaded ones
  // included; without a count, those up to the last entry.
  if (!present("THREADING")) Refuse("the file has no threading");
  auto threading = Numbered(ini, "THREADING", MaxSequenceEntries);
  if (threading.empty()) Refuse("the threading is empty");
  const std::int32_t ends = warpThreads > 0 ? warpThreads : Highest(threading);
  RefuseEntriesPast(threading, ends, "THREADING", "WARP");
  // Shafts are counted from 0 here, and -1 is an end on no shaft. Ends without an entry keep it.
  f.Drafting.assign(std::size_t(ends), -1);
  std::int32_t highestShaft = shafts;
  for (const auto& [end, value] : threading) {
    // The entries come in ascending order, and those past the last end were found to say nothing.
    if (end > ends) break;
    std::vector<long long> list = IntList("THREADING", std::to_string(end), value);
    // Zeros are dropped before counting, so "0,3" is shaft 3 and "0" an unthreaded end. Drafting
    // has room for one shaft per end, hence the refusal of two.
    list.erase(std::remove(list.begin(), list.end(), 0), list.end());
    if (list.size() > 1) Refuse("end " + std::to_string(end) + " is threaded on several shafts");
    if (list.empty()) continue;
    if (list[0] < 0 || list[0] > MaxWifShafts) Refuse("end " + std::to_string(end) + " is on shaft " + std::to_string(list[0]));
    f.Drafting[std::size_t(end - 1)] = std::int32_t(list[0] - 1);
    // A shaft above the number given in [WEAVING] raises the shaft count instead of being refused.
    highestShaft = std::max(highestShaft, std::int32_t(list[0]));
  }

  // Raised shafts of each pick, from the lift plan or from tie-up and treadling.
  auto shaftList = [&](const char* section, std::int32_t key, const std::string& value) {
    // Used for lift plan and tie-up alike. Besides returning the list it raises highestShaft, so
    // it must have run for all entries before ShaftCount is set.
    std::vector<std::int32_t> out;
    for (long long s : IntList(section, std::to_string(key), value)) {
      if (s == 0) continue;
      if (s < 0 || s > MaxWifShafts) Refuse("shaft " + std::to_string(s) + " in [" + section + "] is out of range");
      out.push_back(std::int32_t(s));
      highestShaft = std::max(highestShaft, std::int32_t(s));
    }
    return out;
  };
  std::vector<std::vector<std::int32_t>> lifts;
  // The lift plan goes first: when the file has one, tie-up and treadling are not read at all.
  if (present("LIFTPLAN")) {
    auto plan = Numbered(ini, "LIFTPLAN", MaxSequenceEntries);
    if (plan.empty()) Refuse("the lift plan is empty");
    const std::int32_t picks = weftThreads > 0 ? weftThreads : Highest(plan);
    RefuseEntriesPast(plan, picks, "LIFTPLAN", "WEFT");
    // Picks without an entry keep an empty list, as if no shaft were named for them.
    lifts.resize(std::size_t(picks));
    for (const auto& [pick, value] : plan)
      if (pick <= picks) lifts[std::size_t(pick - 1)] = shaftList("LIFTPLAN", pick, value);
  } else {
    if (!present("TIEUP")) Refuse("the file has neither a lift plan nor a tie-up");
    if (!present("TREADLING")) Refuse("the file has neither a lift plan nor a treadling");
    auto tieup = Numbered(ini, "TIEUP", MaxWifTreadles);
    // The tie-up may hold more treadles than [WEAVING] announces; the higher number counts.
    treadles = std::max(treadles, Highest(tieup));
    // One element more than there are treadles, so that treadle numbers index it directly; element
    // 0 stays empty. A treadle without a tie-up entry names no shafts.
    std::vector<std::vector<std::int32_t>> tie(std::size_t(treadles) + 1);
    for (const auto& [t, value] : tieup) tie[std::size_t(t)] = shaftList("TIEUP", t, value);
    auto treadling = Numbered(ini, "TREADLING", MaxSequenceEntries);
    if (treadling.empty()) Refuse("the treadling is empty");
    const std::int32_t picks = weftThreads > 0 ? weftThreads : Highest(treadling);
    RefuseEntriesPast(treadling, picks, "TREADLING", "WEFT");
    lifts.resize(std::size_t(picks));
    for (const auto& [pick, value] : treadling) {
      if (pick > picks) break;
      // A set, because treadles pressed together may share shafts: with 1,2 tied to one and 2,3 to
      // the other, the pick gets 1,2,3.
      std::set<std::int32_t> raised;
      for (long long t : IntList("TREADLING", std::to_string(pick), value)) {
        if (t == 0) continue;
        if (t < 0 || t > treadles)
          Refuse("pick " + std::to_string(pick) + " uses treadle " + std::to_string(t) + " of " + std::to_string(treadles));
        raised.insert(tie[std::size_t(t)].begin(), tie[std::size_t(t)].end());
      }
      lifts[std::size_t(pick - 1)].assign(raised.begin(), raised.end());
    }
  }
  const std::int32_t picks = std::int32_t(lifts.size());
  if (picks < 1) Refuse("the file has no picks");
  if (highestShaft > MaxWifShafts) Refuse("more than " + std::to_string(MaxWifShafts) + " shafts");
  // At least one shaft, so that the peg plan rows are not empty when nothing is threaded or
  // lifted.
  f.ShaftCount = std::max(highestShaft, 1);
  // Rows start as if no shaft were named, and the loop below flips the named ones. With four
  // shafts and the list "1,3", a rising shed gives 0,1,0,1; in a sinking shed the list names the
  // lowered shafts, which gives 1,0,1,0.
  f.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(f.ShaftCount), rising ? 1 : 0));
  for (std::int32_t p = 0; p < picks; ++p)
    for (std::int32_t s : lifts[std::size_t(p)]) f.PegPlan[std::size_t(p)][std::size_t(s - 1)] = rising ? 0 : 1;

  // Colours.
  const bool warpList = present("WARP COLORS"), weftList = present("WEFT COLORS");
  const bool table = present("COLOR TABLE") && ini.SectionExists("COLOR TABLE");
  auto warpColours = warpList ? Numbered(ini, "WARP COLORS", MaxSequenceEntries) : std::map<std::int32_t, std::string>{};
  auto weftColours = weftList ? Numbered(ini, "WEFT COLORS", MaxSequenceEntries) : std::map<std::int32_t, std::string>{};
  auto filled = [](const std::map<std::int32_t, std::string>& m) {
    return std::any_of(m.begin(), m.end(), [](const auto& kv) { return !TrimSpace(kv.second).empty(); });
  };
  // Colour lists whose values are all blank get by without a table; their threads then stay in
  // slot 0.
  if ((filled(warpColours) || filled(weftColours)) && !table) Refuse("warp or weft colours are given without a colour table");
  RefuseEntriesPast(warpColours, ends, "WARP COLORS", "WARP");
  RefuseEntriesPast(weftColours, picks, "WEFT COLORS", "WEFT");
  // Slot 0 for all threads is also the result when there is no colour table, in which case Parse
  // returns before HasColours is set.
  f.WarpSlots.assign(std::size_t(ends), 0);
  f.WeftSlots.assign(std::size_t(picks), 0);
  if (!table) return f;

  long long low = 0, high = 255;
  if (ini.ValueExists("COLOR PALETTE", "Range")) {
    auto range = IntList("COLOR PALETTE", "Range", ini.ReadString("COLOR PALETTE", "Range"));
    // The two ends must differ, because the scaling below divides by high - low.
    if (range.size() != 2 || range[0] >= range[1]) Refuse("the colour range is not two ascending numbers");
    low = range[0];
    high = range[1];
  }
  std::map<long long, TColor> colours;
  for (const auto& [key, value] : Numbered(ini, "COLOR TABLE", MaxWifColourIndex)) {
    auto rgb = IntList("COLOR TABLE", std::to_string(key), value);
    if (rgb.size() != 3) Refuse("colour " + std::to_string(key) + " is not three numbers");
    std::uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      if (rgb[std::size_t(k)] < low || rgb[std::size_t(k)] > high) Refuse("colour " + std::to_string(key) + " is outside the colour range");
      // Brings the file's range to 0..255, rounded: in a range of 0,999 the value 500 becomes 500
      // x 255 / 999 = 127.6, so 128. The range test above keeps the result within a byte.
      c[k] = std::uint8_t(std::lround(double(rgb[std::size_t(k)] - low) * 255.0 / double(high - low)));
    }
    colours[key] = RGBColor(c[0], c[1], c[2]);
  }
  if (colours.empty()) Refuse("the colour table is empty");
  const long long maxColour = colours.rbegin()->first;

  // The colour index of each thread, the default where the list has none.
  auto direction = [&](const char* name, const char* section, const std::map<std::int32_t, std::string>& list, std::int32_t count,
                       long long fallback, std::vector<std::uint8_t>& slots, std::array<TColor, MaxColourSlots>& palette) {
    long long def = fallback;
    const std::string defText = ini.ReadString(name, "Color");
    if (!TrimSpace(defText).empty()) {
      // Only the first number is the colour; further ones in the entry are ignored.
      auto parts = IntList(name, "Color", defText);
      def = parts.empty() ? fallback : parts[0];
    }
    std::vector<long long> index(std::size_t(count), 0);
    // Positions, from 0, of the threads that took the default, so that a default missing from the
    // table can be replaced for them alone.
    std::vector<std::int32_t> byDefault;
    for (std::int32_t i = 1; i <= count; ++i) {
      auto it = list.find(i);
      if (it == list.end() || TrimSpace(it->second).empty()) {
        index[std::size_t(i - 1)] = def;
        byDefault.push_back(i - 1);
        continue;
      }
      auto v = ParseInteger(it->second);
      if (!v) Refuse("entry " + std::to_string(i) + " of [" + section + "] is not a number");
      // The table may have gaps, so a number below the highest must still be looked up.
      if (*v < 1 || *v > maxColour || !colours.count(*v))
        Refuse("colour " + std::to_string(*v) + " of thread " + std::to_string(i) + " in [" + section + "] is not in the colour table");
      index[std::size_t(i - 1)] = *v;
    }
    const bool defaultValid = def >= 1 && def <= maxColour && colours.count(def);
    if (!defaultValid) {
      const std::string what = std::string("the default ") + Lower(name) + " colour " + std::to_string(def) + " is not in the colour table";
      if (byDefault.empty()) {
        f.Warnings.push_back("WIF: " + what + "; every " + Lower(name) + " thread has its own colour");
      } else {
        // The colour of the table whose number is nearest, the lower one on a tie.
        auto above = colours.lower_bound(def);
        // above is the first colour numbered at or after def. With colours 4 and 10, a default of
        // 6 takes 4 (distance 2 against 4), and so does 7, a tie of 3 and 3. A default beyond the
        // table takes its last colour, one before it the first.
        long long nearest = above == colours.end() ? colours.rbegin()->first : above->first;
        if (above != colours.begin() && above != colours.end() && def - std::prev(above)->first <= above->first - def)
          nearest = std::prev(above)->first;
        for (std::int32_t i : byDefault) index[std::size_t(i)] = nearest;
        f.Warnings.push_back("WIF: " + what + "; " + std::to_string(byDefault.size()) + " " + Lower(name) +
                             " threads without a colour of their own take colour " + std::to_string(nearest));
      }
    }
    // Only after the default has been settled: a number missing from the table would otherwise
    // take up a slot and have no colour to put there.
    TColourMapping m = MapColours(index, Lower(name).c_str(), f.Warnings);
    for (std::int32_t i = 0; i < count; ++i) slots[std::size_t(i)] = m.Slots[index[std::size_t(i)]];
    // The numbers come in ascending order, so where several share the last slot the highest one
    // leaves its colour in the palette.
    for (const auto& [colourIndex, slot] : m.Slots) palette[slot] = colours[colourIndex];
  };
  // Each direction has its own slots and palette, so the same colour number may land in different
  // slots. Without a Color entry the warp falls back on colour 1 and the weft on colour 2.
  direction("WARP", "WARP COLORS", warpColours, ends, 1, f.WarpSlots, f.WarpColours);
  direction("WEFT", "WEFT COLORS", weftColours, picks, 2, f.WeftSlots, f.WeftColours);
  f.HasColours = true;
  return f;
}

// Returns the whole text and throws EWifRefused for a card too wide. The peg plan is given twice,
// as tie-up with treadling and as lift plan, for readers of either; a jacquard card has the lift
// plan only.
std::string TWifFile::Write(const TFabricDocument& d, const std::string& date) {
  std::string out;
  auto section = [&](const char* name) {
    if (!out.empty()) out += "\r\n";
    out += "[" + std::string(name) + "]\r\n";
  };
  auto entry = [&](const std::string& key, const std::string& value) { out += key + "=" + value + "\r\n"; };
  // The whole fabric's threads: what another program shows is the cloth,
  // not one repeat of it.
  const std::int32_t draftingRepeat = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const std::int32_t ends = WifEnds(d);
  const std::int32_t planPicks = std::max(d.PegPlanPicks, 1);
  const std::int32_t picks = WifPicks(d);
  // A jacquard card goes out as a lift plan with one shaft per end of the
  // drafting repeat: the peg plan and drafting of such a fabric mean nothing.
  const bool card = d.JacquardMode;
  if (card && draftingRepeat > MaxWifShafts)
    RefuseExport("the card is " + std::to_string(draftingRepeat) + " ends wide; a WIF lift plan holds at most " +
                 std::to_string(MaxWifShafts) + " shafts");
  const std::int32_t shafts = card ? draftingRepeat : std::max(d.ShaftCount, 1);
  bool wide = false;
  for (std::int32_t i = 0; i < ends; ++i) wide |= SequenceAt(d.WarpSequence, i, d.WarpRepeat) >= 16;
  for (std::int32_t i = 0; i < picks; ++i) {
    const auto s = SequenceAt(d.WeftSequence, i, d.WeftRepeat);
    // 255 marks a pick without weft, not a colour slot, so it must not widen the table.
    wide |= s >= 16 && s != 255;
  }
  // This number also fixes where the weft colours start in the table, so the table and the two
  // colour lists must all use the same one.
  const int slots = wide ? MaxColourSlots : 16;
  const int colourway = std::clamp(d.CurrentColourway, 0, MaxColourways - 1);
  auto raisedList = [&](std::int32_t pick) {
    std::string list;
    for (std::int32_t s = 0; s < shafts; ++s) {
      // 0 is raised in both sources, but the arguments are turned round: the card is asked by end
      // and pick, the peg plan by pick and shaft. The peg plan covers one repeat only, hence the
      // remainder.
      const bool raised = card ? d.WeavePoint(s, pick) == 0 : d.PegPoint(pick % planPicks, s) == 0;
      if (raised) list += (list.empty() ? "" : ",") + std::to_string(s + 1);
    }
    return list;
  };
  // The fabric's name: no folder, and only our own extension taken off.
  std::string title = WifBaseName(d.FabricFileName);
  // Other endings are part of the name: "stripe.v2" stays whole.
  if (Lower(ExtractFileExt(title)) == ".zqf") title = ChangeFileExt(title, "");

  section("WIF");
  entry("Version", "1.1");
  entry("Date", date);
  entry("Developers", "ZELMORA");
  entry("Source Program", "ZA-Zavuv");
  entry("Source Version", "1.0");
  section("CONTENTS");
  // The sections announced here must match those written below, as readers go by these flags. A
  // card gets neither tie-up nor treadling.
  for (const char* s : {"COLOR PALETTE", "TEXT", "WEAVING", "WARP", "WEFT", "TIEUP", "COLOR TABLE", "THREADING", "WARP COLORS",
                        "TREADLING", "LIFTPLAN", "WEFT COLORS"})
    if (!card || (std::string_view(s) != "TIEUP" && std::string_view(s) != "TREADLING")) entry(s, "yes");
  section("COLOR PALETTE");
  entry("Entries", std::to_string(2 * slots));
  entry("Form", "RGB");
  entry("Range", "0,255");
  section("TEXT");
  entry("Title", title);
  section("WEAVING");
  entry("Shafts", std::to_string(shafts));
  // One treadle for each pick of the peg plan repeat, tied to the shafts that pick raises.
  entry("Treadles", std::to_string(card ? 0 : planPicks));
  entry("Rising Shed", "yes");
  entry("Profile", "no");
  // The weft spacing of the mean loom density over the density repeat.
  const std::int32_t densityRepeat = std::clamp(d.DensityRepeat, 1, MaxSequenceEntries);
  long double weftDensity = 0;
  // Each pick of the repeat picks its density through an index, and the index is held inside the
  // table. WIF gets the single mean of them.
  for (std::int32_t i = 0; i < densityRepeat; ++i)
    weftDensity += d.WeftDensities[std::min<std::size_t>(d.DensitySequence[std::size_t(i)], DensityIndexCount - 1)];
  weftDensity /= densityRepeat;
  for (const char* dir : {"WARP", "WEFT"}) {
    // The second letter tells WARP from WEFT.
    const bool warp = dir[1] == 'A';
    section(dir);
    entry("Threads", std::to_string(warp ? ends : picks));
    entry("Colors", std::to_string(slots));
    entry("Palette", "yes");
    entry("ColorMix", "no");
    const long double density = warp ? d.WarpDensity : weftDensity;
    // Without a usable density the entries are left out, which also avoids dividing by 0.
    // WifSpacingCm reads their absence as no spacing.
    if (std::isfinite(double(density)) && density > 0) {
      entry("Units", "centimeters");
      entry("Spacing", WifDecimalText(1 / density));
      // A thread as thick as its spacing: the cloth closed, as weaving programs draw it.
      entry("Thickness", WifDecimalText(1 / density));
    }
  }
  if (!card) {
    section("TIEUP");
    for (std::int32_t t = 0; t < planPicks; ++t) entry(std::to_string(t + 1), raisedList(t));
  }
  section("COLOR TABLE");
  auto rgb = [](TColor c) {
    return std::to_string(RedOf(c)) + "," + std::to_string(GreenOf(c)) + "," + std::to_string(BlueOf(c));
  };
  for (int k = 0; k < slots; ++k) entry(std::to_string(k + 1), rgb(d.ColourwayWarpColours[std::size_t(colourway)][std::size_t(k)]));
  // The weft colours follow the warp colours in one table: with 16 slots, weft slot 0 is colour
  // 17.
  for (int k = 0; k < slots; ++k) entry(std::to_string(slots + k + 1), rgb(d.ColourwayWeftColours[std::size_t(colourway)][std::size_t(k)]));
  section("THREADING");
  for (std::int32_t i = 0; i < ends; ++i) {
    // A card is threaded straight: with a repeat of 8, ends 1 to 8 take shafts 1 to 8 and end 9
    // takes shaft 1 again. In a drafting sequence a negative shaft is an unthreaded end, written
    // as 0.
    const std::int32_t s = card ? i % draftingRepeat : SequenceAt(d.Drafting, i, d.DraftingRepeat);
    entry(std::to_string(i + 1), s >= 0 ? std::to_string(s + 1) : "0");
  }
  section("WARP COLORS");
  for (std::int32_t i = 0; i < ends; ++i) entry(std::to_string(i + 1), std::to_string(SequenceAt(d.WarpSequence, i, d.WarpRepeat) + 1));
  if (!card) {
    section("TREADLING");
    // The treadles are pressed in order and start again with the repeat: for a peg plan of 8
    // picks, pick 9 presses treadle 1.
    for (std::int32_t p = 0; p < picks; ++p) entry(std::to_string(p + 1), std::to_string(p % planPicks + 1));
  }
  section("LIFTPLAN");
  for (std::int32_t p = 0; p < picks; ++p) entry(std::to_string(p + 1), raisedList(p));
  section("WEFT COLORS");
  for (std::int32_t p = 0; p < picks; ++p) {
    std::uint8_t s = SequenceAt(d.WeftSequence, p, d.WeftRepeat);
    if (s == 255) s = 0;  // WIF has no pick without weft
    entry(std::to_string(p + 1), std::to_string(slots + s + 1));
  }
  return out;
}

std::int32_t WifEnds(const TFabricDocument& d) {
  const std::int32_t repeat =
      CommonRepeat(std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries), std::clamp(d.WarpRepeat, 1, MaxSequenceEntries));
  // Worked out in 64 bits so that the subtraction cannot overflow. The selvedges are left out:
  // 2000 ends with 40 on each side give 1920.
  const std::int64_t body = std::int64_t(d.TotalEnds) - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // A width without ends of its own still gives one whole repeat.
  return std::int32_t(std::clamp<std::int64_t>(body >= 1 ? body : repeat, 1, MaxSequenceEntries));
}

std::int32_t WifPicks(const TFabricDocument& d) {
  const std::int32_t repeat =
      CommonRepeat(std::clamp(d.PegPlanPicks, 1, MaxSequenceEntries), std::clamp(d.WeftRepeat, 1, MaxSequenceEntries));
  // The picks of the finished length; a length without picks gives one repeat.
  const long double length = d.FinishedLength * d.WeftFinishedDensity;
  // Starts from one repeat, which stands when the length gives no pick. A length of 100 at a
  // density of 24.3 gives 2430 picks, and with a repeat of 16 these are rounded up to 2432.
  std::int64_t picks = repeat;
  // The product is cut to the limit before the cast, since a value too large for the integer type
  // would be undefined.
  if (std::isfinite(double(length)) && length >= 1)
    picks = std::int64_t(std::nearbyint(double(std::min<long double>(length, MaxSequenceEntries))));
  // Whole repeats: a loom weaves the peg plan and the weft colours to their end.
  picks = (picks + repeat - 1) / repeat * repeat;
  // Rounding up can pass the limit; then as many whole repeats as fit below it are taken. A repeat
  // longer than the limit is itself cut by the return.
  if (picks > MaxSequenceEntries) picks = std::max<std::int64_t>(MaxSequenceEntries / repeat * repeat, repeat);
  return std::int32_t(std::min<std::int64_t>(picks, MaxSequenceEntries));
}

// Counts over the same picks Write puts out, so the number matches those that Write turned into
// weft slot 0.
std::int32_t WifWeftlessPicks(const TFabricDocument& d) {
  const std::int32_t picks = WifPicks(d);
  std::int32_t n = 0;
  for (std::int32_t p = 0; p < picks; ++p) n += SequenceAt(d.WeftSequence, p, d.WeftRepeat) == 255;
  return n;
}

std::string WifDateText(const std::tm& tm) {
  // English and ASCII whatever the user's locale: other programs parse it.
  static constexpr const char* Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
  // Months count from 0 in std::tm and years from 1900. Clamping keeps the table index valid, and
  // the day at two digits, which fit the buffer.
  const int month = std::clamp(tm.tm_mon, 0, 11);
  char day[8];
  std::snprintf(day, sizeof day, "%02d", std::clamp(tm.tm_mday, 1, 31));
  return std::string(Months[month]) + " " + day + ", " + std::to_string(tm.tm_year + 1900);
}

namespace {

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return WifDateText(tm);
}

}  // namespace

// The text is complete before the file is touched, so a refused export leaves an existing file of
// that name as it was. Picks without weft only bring a warning afterwards; the export still counts
// as done.
bool TDM::ExportWif(const std::string& fileName) const {
  std::string text;
  try {
    text = TWifFile::Write(Doc(), TodayText());
  } catch (const EWifRefused& e) {
    ShowFileMessage({e.what()});
    return false;
  }
  if (!WriteFileAtomic(fileName, text)) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  if (const std::int32_t weftless = WifWeftlessPicks(Doc()); weftless > 0)
    UI().ShowMessage("WIF: " + std::to_string(weftless) + " picks without weft were written with weft colour 1; "
                     "a WIF file has no picks without weft",
                     TMsgKind::Warning);
  return true;
}

bool TDM::ImportWif(const std::string& fileName) {
  auto text = ReadFileText(fileName);
  if (!text) {
    ShowFileMessage(UnreadableFileParts(fileName));
    return false;
  }
  return ImportWifText(*text, fileName);
}

// Parses first and changes the fabric only once that has succeeded, so a refused file leaves the
// open one in place. After that point there is no way back: the open windows are closed and a new
// fabric takes over.
bool TDM::ImportWifText(std::string_view text, const std::string& fileName) {
  ClearLoadWarnings();
  TWifFile f;
  try {
    f = TWifFile::Parse(text);
  } catch (const EWifRefused& e) {
    // An empty fileName means the text has no file to name, and the reason is shown alone.
    ShowFileMessage(fileName.empty() ? std::vector<std::string>{e.what()} : NamingFile({e.what()}, fileName));
    return false;
  }
  Notify([](IFabricObserver& o) { o.CloseFabricWindows(); });
  // A new fabric, never the open one: nothing of it (its file, its
  // densities, its colours) may pass into the draft of another program.
  SetEmptyFabricStartValues(std::random_device{}());
  NewDobbyFabric();
  auto& d = Doc();
  // Taken before the peg plan is shortened and moved away below, since the sizes and lengths
  // further down still need the full counts.
  const std::int32_t ends = std::int32_t(f.Drafting.size()), picks = std::int32_t(f.PegPlan.size());
  if (f.HasTitle) d.FabricFileName = f.Title;
  d.ShaftCount = f.ShaftCount;
  // The smallest repeats that give the same threads; the width keeps the
  // file's ends, so the last repeat across may be cut.
  d.DraftingRepeat = SmallestPeriod(ends, [&](std::int32_t a, std::int32_t b) { return f.Drafting[std::size_t(a)] == f.Drafting[std::size_t(b)]; });
  d.WarpRepeat = SmallestPeriod(ends, [&](std::int32_t a, std::int32_t b) { return f.WarpSlots[std::size_t(a)] == f.WarpSlots[std::size_t(b)]; });
  // Along the cloth only a divisor of the picks will do: ten picks of a plan of four different
  // rows keep all ten, where the ends would settle for four.
  d.PegPlanPicks = SmallestRepeat(picks, [&](std::int32_t a, std::int32_t b) { return f.PegPlan[std::size_t(a)] == f.PegPlan[std::size_t(b)]; });
  d.WeftRepeat = SmallestRepeat(picks, [&](std::int32_t a, std::int32_t b) { return f.WeftSlots[std::size_t(a)] == f.WeftSlots[std::size_t(b)]; });
  // The full sequences are copied, not just one repeat. They fit because Parse holds ends and
  // picks to MaxSequenceEntries; nothing is checked here.
  std::copy(f.Drafting.begin(), f.Drafting.end(), d.Drafting.begin());
  std::copy(f.WarpSlots.begin(), f.WarpSlots.end(), d.WarpSequence.begin());
  std::copy(f.WeftSlots.begin(), f.WeftSlots.end(), d.WeftSequence.begin());
  // Only after both the comparison above and the count of picks, which read the full plan.
  f.PegPlan.resize(std::size_t(d.PegPlanPicks));
  d.PegPlan = std::move(f.PegPlan);
  if (f.HasColours) {
    const auto c = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
    // Goes through the threads, not the palette, so that slots no thread uses keep the new
    // fabric's colours. The colour goes both into the current set and into the colourway.
    for (std::int32_t i = 0; i < ends; ++i) {
      const auto s = f.WarpSlots[std::size_t(i)];
      d.ColourwayWarpColours[c][s] = d.WarpColours[s] = f.WarpColours[s];
    }
    for (std::int32_t i = 0; i < picks; ++i) {
      const auto s = f.WeftSlots[std::size_t(i)];
      d.ColourwayWeftColours[c][s] = d.WeftColours[s] = f.WeftColours[s];
    }
  }
  RepeatImportedSequences();
  // The cloth of the file: its ends across, its picks along, at its spacings.
  d.TotalEnds = ends;
  // WIF ends have no selvedge of their own here, so they all count as body; WifEnds then gives the
  // same number back.
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  d.BodyEnds = ends;
  // Density is the reciprocal of the spacing: 0.254 cm gives about 3.94 ends per centimetre. The
  // weft has one spacing in the file, so all its densities get the same value.
  if (f.WarpSpacing > 0) d.WarpDensity = 1.0L / f.WarpSpacing;
  if (f.WeftSpacing > 0) d.WeftDensities.fill(1.0L / f.WeftSpacing);
  if (d.WarpDensity > 0) d.RawWidth = d.FinishedWidth = ends / d.WarpDensity;
  UpdateWarpDensity();
  UpdateWeftDensities();
  // The reverse of the product in WifPicks. The density is read only here, after the updates
  // above.
  if (d.WeftFinishedDensity > 0) d.FinishedLength = picks / d.WeftFinishedDensity;
  SetWarpColourCount(CountWarpColoursUsed());
  SetWeftColourCount(CountWeftColoursUsed());
  d.ColourwayCount = std::max(d.ColourwayCount, 1);
  // The colours travel with the fabric as yarns: the writer and the simulation read those.
  if (f.HasColours) SetPlainVirtualYarns(d.CurrentColourway);
  else BuildMissingYarnPictures();
  // Taken after the draft, sizes and colours are in, so that the snapshot holds the finished
  // import and no half-filled state.
  TakeUndoSnapshot();
  // The warnings Parse collected join the list cleared at the start, and are shown only when the
  // fabric is complete.
  for (const auto& w : f.Warnings) AddLoadWarning(w);
  Notify([](IFabricObserver& o) { o.RepaintColourBox(); });
  ShowLoadWarnings();
  return true;
}
