// Thread counts per slot come from the repeats, never from a walk over the
// width: TotalEnds has no upper bound in files.
#include "reports/ReportValues.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "document/DM.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/TextParse.h"
#include "settings/SettingsFile.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationSupport.h"

// The whole cycles add the same number to each entry of the repeat, and the rest is walked from
// start, wrapped into the repeat. With repeat 4, start 6 and count 10, each entry gets 2, then
// entries 2 and 3 get one more.
void AddCyclicSlotCounts(const TByteSequence& seq, std::int32_t repeat, std::int64_t start, std::int64_t count,
                         std::array<std::int64_t, 256>& counts) {
  if (count <= 0) return;
  // At least 1, so the division below is defined, and at most the sequence's size, so no index
  // leaves the array. A repeat of 0 therefore counts all threads on entry 0.
  const std::int64_t r = std::clamp<std::int64_t>(repeat, 1, MaxSequenceEntries);
  const std::int64_t whole = count / r, rest = count % r;
  if (whole > 0)
    for (std::int64_t i = 0; i < r; ++i) counts[seq[std::size_t(i)]] += whole;
  std::int64_t at = delphi::WrapIndex(start, r);
  for (std::int64_t k = 0; k < rest; ++k) {
    ++counts[seq[std::size_t(at)]];
    if (++at == r) at = 0;
  }
}

TSlotCounts CountThreadsOfSlots(TFabricDocument& d, bool independentSelvedges) {
  TSlotCounts c;
  const std::int64_t left = std::max(d.LeftSelvedgeEnds, 0), right = std::max(d.RightSelvedgeEnds, 0);
  const std::int64_t body = std::int64_t(d.TotalEnds) - left - right;
  // This writes to the document, which is why d is not const: a caller that only asks for a count
  // also refreshes BodyEnds.
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // Without independent selvedges the sequence runs across the left selvedge first.
  AddCyclicSlotCounts(d.WarpSequence, d.WarpRepeat, independentSelvedges ? 0 : left, body, c.BodyEnds);
  if (independentSelvedges) {
    // Independent selvedges hold a colour per end instead of a repeat, so the walk stops at the
    // array's size and ends past it are not counted.
    for (std::int64_t i = 0; i < std::min<std::int64_t>(left, MaxSelvedgeEnds); ++i) ++c.SelvedgeEnds[d.LeftSelvedgeColours[std::size_t(i)]];
    for (std::int64_t i = 0; i < std::min<std::int64_t>(right, MaxSelvedgeEnds); ++i) ++c.SelvedgeEnds[d.RightSelvedgeColours[std::size_t(i)]];
  } else {
    AddCyclicSlotCounts(d.WarpSequence, d.WarpRepeat, 0, left, c.SelvedgeEnds);
    // The sequence keeps running across the fabric. With 100 ends, selvedges of 10 and a repeat of
    // 8, the body starts at entry 10 mod 8 = 2 and the right selvedge at 90 mod 8 = 2.
    AddCyclicSlotCounts(d.WarpSequence, d.WarpRepeat, std::int64_t(d.TotalEnds) - right, right, c.SelvedgeEnds);
  }
  // One pass over the repeat. A repeat of 0 gives a count of 0 and leaves the array at zero.
  AddCyclicSlotCounts(d.WarpSequence, d.WarpRepeat, 0, std::clamp(d.WarpRepeat, 0, MaxSequenceEntries), c.WarpRepeatEnds);
  AddCyclicSlotCounts(d.WeftSequence, d.WeftRepeat, 0, std::clamp(d.WeftRepeat, 0, MaxSequenceEntries), c.WeftRepeatPicks);
  const std::int64_t picks = std::max({d.PegPlanPicks, d.WeftRepeat, d.RegulatorRepeat, 0});
  AddCyclicSlotCounts(d.WeftSequence, d.WeftRepeat, 0, picks, c.Picks);
  return c;
}

namespace {

std::int64_t SlotOf(const std::array<std::int64_t, 256>& counts, int slot) {
  return slot >= 0 && slot < 256 ? counts[std::size_t(slot)] : 0;
}

}  // namespace

// This and the four functions below run the complete count and keep one number of it. For several
// slots, call CountThreadsOfSlots once and read its arrays.
std::int64_t CountBodyEndsOfSlot(TDM& dm, int slot) {
  return SlotOf(CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges).BodyEnds, slot);
}
std::int64_t CountWarpRepeatEndsOfSlot(TDM& dm, int slot) {
  return SlotOf(CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges).WarpRepeatEnds, slot);
}
std::int64_t CountSelvedgeEndsOfSlot(TDM& dm, int slot) {
  return SlotOf(CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges).SelvedgeEnds, slot);
}
std::int64_t CountWeftRepeatPicksOfSlot(TDM& dm, int slot) {
  return SlotOf(CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges).WeftRepeatPicks, slot);
}
std::int64_t CountPicksOfSlot(TDM& dm, int slot) {
  return SlotOf(CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges).Picks, slot);
}

// With 3 picks in a repeat of length 20, an x of 50 gives 50 * 100 / 20 * 3 = 750.
std::int64_t WeftSlotShare(std::int64_t picksOfSlot, double x, double weftRepeatLength) {
  if (weftRepeatLength == 0 || !std::isfinite(weftRepeatLength)) return 0;
  return delphi::Round(x * 100 / weftRepeatLength * double(picksOfSlot));
}

std::int64_t GetWeftSlotShare(TDM& dm, int slot, double x) {
  auto fabric = std::make_unique<TSimulationFabric>();
  CopySimulationFabric(dm.Doc(), *fabric);
  return WeftSlotShare(CountPicksOfSlot(dm, slot), x, GetWeftRepeatLength(*fabric));
}

namespace {

// A half goes up here, 24.5 to 25, where delphi::Round goes to the even 24. This holds for values
// from zero up, as Trunc cuts towards zero.
std::int64_t RoundHalfUp(long double x) { return delphi::Trunc(double(x + 0.5L)); }

// One text alone as it is, several as "(" + joined + ")".
std::string JoinDistinct(const std::vector<std::string>& texts, const std::string& separator) {
  // Texts keep the order of their first appearance: 24, 30, 24 gives "(24 + 30)". An empty list
  // would give "()", so both callers test for that first.
  std::vector<std::string> distinct;
  for (const auto& t : texts)
    if (std::find(distinct.begin(), distinct.end(), t) == distinct.end()) distinct.push_back(t);
  if (distinct.size() == 1) return distinct[0];
  std::string out = "(";
  for (std::size_t i = 0; i < distinct.size(); ++i) out += (i ? separator : "") + distinct[i];
  return out + ")";
}

// A single ply is left out: count 40 gives "40" with one ply and "40/2" with two.
std::string NormalCountText(const TParamYarnImage& y) {
  std::string text = std::to_string(delphi::Round(double(y.Count)));
  if (y.Plies != 1) text += "/" + std::to_string(y.Plies);
  return text;
}

// For "COTON BLEU 40-2.fil" the blanks are at 6 and 11, so start is 11 and end 16. The ply is the
// last character, "2", and the count is " 40", trimmed before parsing. Without a KVP entry, 40 *
// 36 / 61 = 23.6 rounds to 24, giving "(24/2)".
std::optional<std::string> PluginCount(const std::string& yarnFile, const TIniFile& kvp) {
  std::string name = ExtractFileName(MapWindowsPath(yarnFile));
  if (name.size() < 4) return std::nullopt;
  name.resize(name.size() - 4);
  // 1-based positions, as the harness convention counts them.
  std::vector<std::size_t> blanks;
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    if (name[i] == ' ') blanks.push_back(i + 1);
  std::size_t end, start;
  if (blanks.size() == 2) {
    end = name.size() + 1;
    start = blanks.back();
  } else if (blanks.size() > 2) {
    // With more than two blanks the count lies between the last two, and the words after it are
    // ignored.
    end = blanks.back();
    start = blanks[blanks.size() - 2];
  } else {
    return std::nullopt;  // one blank: no count and plies to find
  }
  // Keeps the unsigned length end - start - 2 from wrapping below zero and the ply's index inside
  // the name.
  if (end < start + 2 || end - 1 > name.size()) return std::nullopt;
  const char plies = name[end - 2];
  const std::string count = name.substr(start - 1, end - start - 2);
  auto number = StrictRealText(TrimSpace(count));
  if (!number) return std::nullopt;
  std::string text = kvp.ReadString("Count", count, std::to_string(delphi::Round(*number * 36 / 61)));
  if (plies != '1') text += "/" + std::string(1, plies);
  return "(" + text + ")";
}

}  // namespace

std::string PluginCountText(const std::string& yarnFile, const std::string& kvpIniFile) {
  return PluginCount(yarnFile, TIniFile(kvpIniFile)).value_or(std::string());
}

// 3000 ends over a width of 150 give 20 at a factor of 1, and 50.8, so 51, at the plug-in's 2.54.
std::string BuildConstructionFormula(TDM& dm) {
  const auto& d = dm.Doc();
  const bool plugin = dm.Settings.HarnessCodeEnabled;
  const long double f = plugin ? 2.54L : (dm.Settings.DensityUnitFactor > 0 ? dm.Settings.DensityUnitFactor : 1.0L);
  // A finished width of 0 is replaced by the raw width, as the sheet does.
  const long double width = d.FinishedWidth != 0 ? d.FinishedWidth : d.RawWidth;
  if (width == 0 || !std::isfinite(double(width))) return {};
  const std::string a = std::to_string(RoundHalfUp(d.TotalEnds * f / width));

  std::vector<std::string> densities;
  for (int i = 0; i < DensityIndexCount; ++i) {
    const long double v = dm.GetFinishedWeftDensity(i) * f;
    if (!std::isfinite(double(v))) return {};
    std::string t = std::to_string(RoundHalfUp(v));
    // Densities that round to 0 are left out; if none remains, the formula shows a single "0".
    if (t != "0") densities.push_back(t);
  }
  const std::string b = densities.empty() ? "0" : JoinDistinct(densities, " + ");

  // Filled in plug-in mode alone, the one case in which the lambda below dereferences it.
  std::optional<TIniFile> kvp;
  if (plugin) kvp.emplace(IncludeTrailingSlash(dm.Settings.HarnessFolder) + "KVP.Ini");
  auto counts = [&](bool warp) -> std::optional<std::string> {
    const int colourway = std::clamp(warp ? d.WarpColourway : d.WeftColourway, 0, MaxColourways - 1);
    const int n = std::clamp(warp ? d.WarpColourCount : d.WeftColourCount, 0, MaxColourSlots);
    std::vector<std::string> texts;
    for (int k = 0; k < n; ++k) {
      if (plugin) {
        auto t = PluginCount((warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(colourway)][std::size_t(k)], *kvp);
        if (!t) return std::nullopt;
        texts.push_back(*t);
      } else {
        texts.push_back(NormalCountText((warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(colourway)][std::size_t(k)]));
      }
    }
    if (texts.empty()) return std::string();
    return JoinDistinct(texts, plugin ? "+" : " + ");
  };
  auto c = counts(true), dd = counts(false);
  // One yarn name without a readable count empties the complete formula, while a side with no
  // colours just adds an empty text.
  if (!c || !dd) return {};
  return plugin ? a + "*" + b + "/" + *c + "*" + *dd : a + " * " + b + " / " + *c + " * " + *dd;
}

// The division cuts off: 1 of 3 pages is 33.
int ReportProgressPercent(std::int64_t progress, std::int64_t pageCount) {
  if (pageCount <= 0) return 0;
  return int(std::clamp<std::int64_t>(progress * 100 / pageCount, 0, 100));
}
