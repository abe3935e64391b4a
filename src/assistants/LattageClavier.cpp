// Lattage texts of the picks, the lattage grid's rows and the custom lattage.
#include "assistants/LattageClavier.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <exception>

#include "assistants/SequenceParsers.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// A strip slot holds 200 plus the lat, so lat 3 is stored as 203. Lats 0..15 fill 200..215, well
// below the two marker codes 253 and 255.
constexpr std::uint8_t SlotLatBase = 200;
constexpr std::uint8_t SlotNoWeft = 253;
constexpr std::uint8_t SlotEnd = 255;
constexpr std::int32_t LatTableNone = 55;
// The same number as SlotEnd with another meaning: in a list of values 255 is a pick without weft,
// in the strip it ends the pick. PickLats and WritePickLats must therefore translate it and not
// copy it.
constexpr std::uint8_t NoWeftValue = 255;

// Column 10 of the strip holds the density code (PickStripDensityColumn), so the cap at ten slots
// keeps lat writes off it. A narrower strip lowers the count further.
int SlotCount(const TZDataBitMap& strip) { return std::min(LatSlotsPerPick, strip.Width()); }

bool HasStrip(const TFabricDocument& doc) {
  return doc.DesignPickStrip && doc.DesignPickStrip->Width() > 0 && doc.DesignPickStrip->Height() > 0;
}

void RedrawWeftPattern(TDM& dm) {
  dm.SetModified(true);
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawWeftPatternView(); });
}

}  // namespace

int DesignPickCount(const TFabricDocument& doc) { return HasStrip(doc) ? doc.DesignPickStrip->Height() : 0; }

std::vector<std::uint8_t> PickLats(const TFabricDocument& doc, int pick) {
  std::vector<std::uint8_t> lats;
  if (pick < 0 || pick >= DesignPickCount(doc)) return lats;
  const TZDataBitMap& s = *doc.DesignPickStrip;
  // The strip runs bottom up: with 100 rows, pick 0 is row 99 and pick 99 is row 0. WritePickLats
  // uses the same mirror, and the two must stay in step.
  const int row = s.Height() - 1 - pick;
  for (int slot = 0; slot < SlotCount(s); ++slot) {
    const std::uint8_t code = s.GetByte(slot, row);
    if (code == SlotEnd) break;
    // Codes below the lat base are no lat of this notation; they show as lat 1.
    lats.push_back(code == SlotNoWeft ? NoWeftValue : code >= SlotLatBase ? std::uint8_t(code - SlotLatBase) : 0);
  }
  return lats;
}

std::string PickLattageText(const TFabricDocument& doc, int pick) {
  const auto lats = PickLats(doc, pick);
  // A pick without lats, or one outside the design, falls back on lat 0, which gives "1A".
  const std::string shortText = SingleRunText(lats.empty() ? 0 : lats[0], doc.ColourLetters);
  return FoldSequenceRuns(lats, doc.ColourLetters, shortText);
}

void WritePickLats(TFabricDocument& doc, int pick, const std::vector<std::uint8_t>& values) {
  if (pick < 0 || pick >= DesignPickCount(doc)) return;
  TZDataBitMap& s = *doc.DesignPickStrip;
  const int row = s.Height() - 1 - pick;
  // The table is indexed by pick, not by the mirrored strip row. It is grown to the strip's height
  // when shorter and is not cut when longer.
  if (doc.LatTable.size() < std::size_t(s.Height())) doc.LatTable.resize(std::size_t(s.Height()));
  auto& lats = doc.LatTable[std::size_t(pick)];
  if (lats.size() < std::size_t(LatSlotsPerPick)) lats.resize(std::size_t(LatSlotsPerPick), LatTableNone);
  const int slots = SlotCount(s);
  int slot = 0;
  for (; slot < slots && std::size_t(slot) < values.size(); ++slot) {
    const std::uint8_t v = values[std::size_t(slot)];
    if (v == NoWeftValue) {
      s.SetByte(slot, row, SlotNoWeft);
    } else {
      // The sum stays clear of the markers only while v is below 53; lats are 0..15.
      s.SetByte(slot, row, std::uint8_t(SlotLatBase + v));
      lats[std::size_t(slot)] = v;
    }
  }
  // Ends every slot that got no value, so nothing of a longer earlier sequence survives. Three
  // values in ten slots leave slots 3..9 at 255; an empty list ends the pick at slot 0.
  for (; slot < slots; ++slot) {
    s.SetByte(slot, row, SlotEnd);
    lats[std::size_t(slot)] = LatTableNone;
  }
}

std::vector<std::uint8_t> ReadLattageText(std::string_view text) {
  return ReadSequenceVariant(text, SequenceVariants::LattageRow).Values;
}

std::vector<TLattageRow> BuildLattageRows(const TFabricDocument& doc) {
  std::vector<TLattageRow> rows;
  const int picks = DesignPickCount(doc);
  // Pushed without a check so that rows.back() is valid in the loop. A design without picks thus
  // still gives one row, with the fallback text.
  rows.push_back({PickLattageText(doc, 0), 1});
  for (int p = 1; p < picks; ++p) {
    std::string text = PickLattageText(doc, p);
    if (text == rows.back().Text) ++rows.back().Picks;
    else rows.push_back({std::move(text), 1});
  }
  return rows;
}

std::int64_t LattageRowsTotal(const std::vector<TLattageRow>& rows) {
  std::int64_t total = 0;
  for (const auto& r : rows) total += r.Picks;
  return total;
}

std::optional<std::int64_t> ReadWholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars reads a minus sign but refuses a plus, so the plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "12a" stops at the "a" and gives nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The value is parsed in 64 bits and then held to the 32-bit range, so 3000000000 is refused.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

void WriteLattageRows(TDM& dm, const std::vector<std::pair<std::string, std::string>>& rows) {
  auto& d = dm.Doc();
  const int picks = DesignPickCount(d);
  int pick = 0;
  // The weft strip shows what was written even when a row stops the command.
  std::exception_ptr stop;
  try {
    for (const auto& [text, count] : rows) {
      // Rows after the last pick are not parsed at all, so a bad count there raises nothing.
      if (pick >= picks) break;
      const auto values = ReadLattageText(text);
      const auto n = ReadWholeNumber(count);
      if (!n) throw ERefusedValue("'" + count + "' is not a valid integer value");
      // Both limits matter: on a design of 10 picks, counts 4 and 20 write picks 0..3 and then
      // 4..9. A zero or negative count writes no pick.
      for (std::int64_t k = 0; k < *n && pick < picks; ++k) WritePickLats(d, pick++, values);
    }
  } catch (...) {
    // Held back so that the redraw below still runs; the caller gets the exception afterwards.
    stop = std::current_exception();
  }
  RedrawWeftPattern(dm);
  if (stop) std::rethrow_exception(stop);
}

void ApplyCustomLattage(TDM& dm, const std::vector<std::string>& lines, int first, int last) {
  auto& d = dm.Doc();
  const int picks = DesignPickCount(d);
  if (lines.empty() || picks == 0) return;
  // With 8 picks, first 12 and last 3 become the range 3..8.
  const int lo = std::clamp(std::min(first, last), 1, picks), hi = std::clamp(std::max(first, last), 1, picks);
  std::vector<std::vector<std::uint8_t>> parsed;
  parsed.reserve(lines.size());
  // All lines are parsed before the first write, so a line that throws leaves the strip as it was,
  // unlike in WriteLattageRows.
  for (const auto& line : lines) parsed.push_back(ReadLattageText(line));
  // The repeat starts at lo, not at pick 1: with two lines from pick 3 on, picks 3, 5 and 7 take
  // the first line.
  for (int p = lo; p <= hi; ++p) WritePickLats(d, p - 1, parsed[std::size_t(p - lo) % parsed.size()]);
  RedrawWeftPattern(dm);
}
