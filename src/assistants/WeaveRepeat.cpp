// The old pattern is kept aside before anything is resized, so every new
// cell reads the old cell at (i mod old size): tiling when a repeat grows,
// cutting when it shrinks.
#include "assistants/WeaveRepeat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "document/DM.h"
#include "jacquard/JacquardDesign.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationContext.h"
#include "simulation/SimulationSupport.h"

namespace {

// Turns the repeat sizes typed in a dialog into a resized document. ApplyWeaveRepeats takes the
// undo snapshot, notes the old sizes, clamps the new ones, tiles matrices and sequences from the
// old sizes, then has the document refill the sequences past their repeats. The old sizes must be
// noted first, because the fields are overwritten while the tiling still needs them. The other
// functions supply values the dialog shows and two separate commands, regular denting and weave
// reduction.
std::int32_t ClampRepeat(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, 1, MaxSequenceEntries)); }

// The old matrix tiled over rows x columns.
void TileMatrix(TMatrix& m, std::int32_t rows, std::int32_t columns, std::int32_t oldRows, std::int32_t oldColumns) {
  const TMatrix old = m;
  ResizeMatrix(m, rows, columns, 1);
  if (oldRows <= 0 || oldColumns <= 0) return;
  for (std::int32_t i = 0; i < rows; ++i) {
    // A matrix shorter than its repeat (a dobby weave not composed yet) reads as empty.
    const std::size_t r = std::size_t(i % oldRows);
    if (r >= old.size()) continue;
    const auto& from = old[r];
    auto& row = m[std::size_t(i)];
    for (std::int32_t j = 0; j < columns; ++j) {
      const std::size_t k = std::size_t(j % oldColumns);
      row[std::size_t(j)] = k < from.size() ? from[k] : 1;
    }
  }
}

template <class Seq>
void TileSequence(Seq& s, std::int32_t repeat, std::int32_t oldRepeat) {
  // Works in place because j % oldRepeat stays below oldRepeat, where nothing is written: going
  // from 2 to 5 sets s[2]=s[0], s[3]=s[1], s[4]=s[0]. Shrinking runs no step and leaves the tail
  // as it was.
  if (oldRepeat <= 0) return;
  for (std::int32_t j = oldRepeat; j < repeat; ++j) s[j] = s[j % oldRepeat];
}

}  // namespace

std::int32_t RepeatFromText(const std::string& text, std::int32_t current) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b < e && *b == '+') ++b;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // Empty text, trailing characters ("12a") and overflow fall back to the current value. "0" or
  // "-3" do parse and are raised to 1. The plus sign was skipped above because from_chars does not
  // accept one.
  if (b == e || ec != std::errc() || p != e) return ClampRepeat(current);
  return ClampRepeat(v);
}

std::int32_t CountRegulatorPicks(const TFabricDocument& doc) {
  const std::int32_t n = std::clamp(doc.RegulatorRepeat, 0, MaxSequenceEntries);
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) count += doc.RegulatorSequence[i] != 0;
  return count;
}

std::optional<double> JacquardDesignHeight(const TFabricDocument& doc) {
  if (!doc.JacquardMode || doc.WeftDensities[0] == 0) return std::nullopt;
  auto fabric = std::make_unique<TSimulationFabric>();
  CopySimulationFabric(doc, *fabric);
  const double h = GetWeftRepeatLength(*fabric);
  if (!std::isfinite(h)) return std::nullopt;
  return h;
}

std::string DesignHeightText(double centimetres, char decimalSeparator) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", std::nearbyint(centimetres * 10000) / 10000);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative height such as -0.00001 prints as "-0.0000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  if (auto dot = s.find('.'); dot != std::string::npos) s[dot] = decimalSeparator;
  return s;
}

TShaftCountRange WeaveRepeatShaftRange(std::int32_t current) {
  // 24 shafts give 2..100, 1 shaft gives 1..100 and 140 shafts give 2..140.
  return {std::clamp(current, 1, 2), std::clamp(current, 100, MaxSequenceEntries)};
}

bool ApplyWeaveRepeats(TDM& dm, const TWeaveRepeatEntries& e) {
  dm.TakeUndoSnapshot();
  auto& d = dm.Doc();
  const std::int32_t a = d.PegPlanPicks, c = d.DraftingRepeat, shafts = d.ShaftCount;
  const std::int32_t reg = d.RegulatorRepeat, weft = d.WeftRepeat, warp = d.WarpRepeat;

  d.DraftingRepeat = RepeatFromText(e.DraftingRepeat, d.DraftingRepeat);
  d.PegPlanPicks = RepeatFromText(e.PegPlanPicks, d.PegPlanPicks);
  TileMatrix(d.WeaveMatrix, d.PegPlanPicks, d.DraftingRepeat, a, c);

  const TShaftCountRange range = WeaveRepeatShaftRange(shafts);
  d.ShaftCount = d.JacquardMode ? 0 : std::clamp(e.ShaftCount, range.Min, range.Max);
  // Drafting entries are zero-based shafts, so going from 24 to 16 moves an end on index 20 to
  // index 15, the last shaft left.
  if (d.ShaftCount < shafts)
    for (std::int32_t j = 0; j < MaxSequenceEntries; ++j) d.Drafting[j] = std::min(d.Drafting[j], d.ShaftCount - 1);

  if (!d.JacquardMode) {
    // Needs the new pick and shaft counts set above. Added shafts repeat the lifting of the first
    // ones: from 16 to 20, columns 16 to 19 copy columns 0 to 3.
    TileMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, a, shafts);
    TileSequence(d.Drafting, d.DraftingRepeat, c);
  }

  d.WarpRepeat = RepeatFromText(e.WarpRepeat, d.WarpRepeat);
  TileSequence(d.WarpSequence, d.WarpRepeat, warp);
  d.WeftRepeat = RepeatFromText(e.WeftRepeat, d.WeftRepeat);
  TileSequence(d.WeftSequence, d.WeftRepeat, weft);

  d.RegulatorRepeat = ClampRepeat(e.RegulatorRepeat);
  TileSequence(d.RegulatorSequence, d.RegulatorRepeat, reg);

  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  dm.RepeatDrafting();
  dm.RepeatDenting();
  dm.RepeatRegulator();
  return d.ShaftCount != shafts;
}

bool ApplyRegularDenting(TDM& dm, std::int32_t endsPerDent) {
  auto& d = dm.Doc();
  const std::int32_t c = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  if (endsPerDent < 1 || c % endsPerDent != 0) return false;
  d.DentingRepeat = c;
  // With 8 ends and 2 per dent this writes 1 1 0 0 1 1 0 0.
  for (std::int32_t i = 0; i < c; ++i) d.Denting[i] = (i / endsPerDent) % 2 == 0 ? 1 : 0;
  dm.RepeatDenting();
  dm.SetModified(true);
  return true;
}

void CompressWeaveRepeats(TDM& dm) { TJacquardDesign(dm).CompressWeaveRepeat(); }
