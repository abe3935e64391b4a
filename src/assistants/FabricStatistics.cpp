// Both statistics fill a picture of one row per end, bar cells from the left,
// and turn it a quarter anticlockwise so that the bars rise from the bottom.
#include "assistants/FabricStatistics.h"

#include <algorithm>
#include <array>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/GridTransforms.h"

namespace {

TPalArray StatisticsPalette(const TFabricDocument& d) {
  TPalArray palette(256);
  // Every colour slot, so that a bar has the colour of its end's slice.
  for (int i = 0; i < MaxColourSlots; ++i) {
    const TColor c = d.WarpColours[std::size_t(i)];
    // Palette entries are given blue first, then green and red.
    palette[std::size_t(i)] = TPalEntry{BlueOf(c), GreenOf(c), RedOf(c), 0};
  }
  // Bars are drawn over cells filled with 255, so this grey is the background.
  palette[255] = TPalEntry{200, 200, 200, 0};
  return palette;
}

// value(e) gives the end's figure and its bar length in percent.
template <class F>
void Compute(const TDM& dm, TEndStatistics& out, F value) {
  const auto& d = dm.Doc();
  const int ends = std::clamp(d.TotalEnds, 0, MaxSequenceEntries);
  // At least 1, because the warp sequence is indexed modulo the repeat.
  const int repeat = std::max(d.WarpRepeat, 1);
  out.Values.assign(std::size_t(ends), 0);
  // One place for each possible byte, so a sequence entry beyond the used colours is still counted
  // within bounds.
  std::array<std::int64_t, 256> totals{}, counts{};
  TZDataBitMap bars;
  out.Picture.Close();
  if (ends > 0) {
    bars.AllocateInMemory(100, ends, pf8bit, false, StatisticsPalette(d));
    bars.FillBytes(255);
  }
  for (int e = 0; e < ends; ++e) {
    const auto [figure, percent] = value(e);
    const std::uint8_t c = d.WarpSequence[e % repeat];
    // The figure is kept whole; only the bar is limited to the 100 cells of its row.
    out.Values[std::size_t(e)] = figure;
    totals[c] += figure;
    ++counts[c];
    std::uint8_t* row = bars.Rows()[std::size_t(e)];
    std::fill(row, row + std::clamp(percent, 0, 100), c);
  }
  const int colours = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  out.ColourAverages.assign(std::size_t(colours), 0);
  for (int i = 0; i < colours; ++i)
    if (counts[std::size_t(i)] > 0) out.ColourAverages[std::size_t(i)] = totals[std::size_t(i)] / counts[std::size_t(i)];
  if (ends > 0) RotateDataBitmap90(false, bars, out.Picture);
}

// The product is taken in 64 bits and the division drops the fraction: 3 of 8 picks give 37. A
// plan without picks gives 0.
int Percent(std::int64_t v, std::int32_t picks) { return picks > 0 ? int(v * 100 / picks) : 0; }

}  // namespace

void ComputeLiftStatistics(const TDM& dm, TEndStatistics& out) {
  const std::int32_t picks = dm.Doc().PegPlanPicks;
  std::int64_t total = 0;
  // Compute calls this once per end, so the sum is complete when it returns.
  Compute(dm, out, [&](int e) {
    const int p = Percent(dm.CountEndRaisedPicks(e), picks);
    total += p;
    return std::pair{p, p};
  });
  // An average of percentages already cut to integers: ends of 37 and 50 give 43.
  out.Average = out.Values.empty() ? 0 : total / std::int64_t(out.Values.size());
  out.Good = out.Average <= 50;
  out.Verdict = "Moyenne des levées : " + std::to_string(out.Average) + " %";
}

void ComputeCrossingStatistics(const TDM& dm, TEndStatistics& out) {
  const std::int32_t picks = dm.Doc().PegPlanPicks;
  // Start values for the search: the first end with fewer than 100000 crossings replaces the
  // smallest.
  std::int64_t smallest = 100000, largest = 0;
  Compute(dm, out, [&](int e) {
    const std::int32_t v = dm.CountEndInterlacings(e);
    smallest = std::min<std::int64_t>(smallest, v);
    largest = std::max<std::int64_t>(largest, v);
    return std::pair{v, Percent(v, picks)};
  });
  // No end: nothing to compare.
  if (out.Values.empty()) smallest = largest = 0;
  out.Smallest = smallest;
  out.Largest = largest;
  // The spread is relative to the smallest count: 4 and 6 crossings give 50, still good, while 4
  // and 7 give 75. A smallest count of 0 gives 0 instead of a division by zero.
  out.Spread = smallest > 0 ? (largest - smallest) * 100 / smallest : 0;
  out.Good = out.Spread <= 50;
  out.Verdict = "Ecart d'embuvage : " + std::to_string(out.Spread) + " % | Min : " + std::to_string(smallest) +
                " Croisements <-> Max : " + std::to_string(largest) + " Croisements";
}
