/*
 * Reads the typed yarn count and proportions, scatters the yarns over the warp ends and writes the
 * result into the document's warp sequence. DrawDenimWarp works on a vector of its own;
 * ApplyDenimWarp then puts that into the document. SaveDenimWarpState has to run before the first
 * apply, since RestoreDenimWarpState can give back just what it kept.
 */
#include "assistants/DenimWizard.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "document/DM.h"

namespace {

bool DenimWholeNumber(const std::string& text, long long& value) {
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  const char* first = text.data() + a;
  const char* last = text.data() + b + 1;
  // std::from_chars takes no leading plus sign, so it is stepped over here; the end test below
  // refuses "3.5" or "3 4".
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

int DenimEnds(const TDM& dm) { return std::clamp(dm.Doc().TotalEnds, 0, MaxSequenceEntries); }

}  // namespace

int DenimYarnCount(const std::string& text) {
  long long v = 0;
  if (!DenimWholeNumber(text, v)) return 2;
  return int(std::clamp<long long>(v, 2, 6));
}

int DenimProportion(const std::string& text) {
  long long v = 0;
  if (!DenimWholeNumber(text, v) || v < 1) return 1;
  return int(std::min<long long>(v, 1000000));
}

std::vector<std::uint8_t> DrawDenimWarp(int ends, const std::vector<int>& proportions,
                                        const std::function<int(int)>& random) {
  std::vector<std::uint8_t> warp(std::size_t(std::max(ends, 0)), 0);
  if (ends < 1 || proportions.size() < 2) return warp;
  long long sum = 0;
  // Yarn 0 adds at least 1 to the sum, so a later yarn's count stays below ends and the redraw
  // loop always has a free end to find.
  for (int p : proportions) sum += std::max(p, 1);
  for (std::size_t j = 1; j < proportions.size(); ++j) {
    // Rounded down: 100 ends in proportions 3 and 1 give yarn 1 100 x 1 / 4 = 25 draws and leave
    // 75 ends to yarn 0. The product is 64-bit because 5000 ends x 1000000 exceeds an int.
    const long long count = (long long)ends * std::max(proportions[j], 1) / sum;
    for (long long n = 0; n < count; ++n) {
      int d = 0;
      do d = random(ends);
      while (warp[std::size_t(d)] == j);
      warp[std::size_t(d)] = std::uint8_t(j);
    }
  }
  return warp;
}

std::vector<std::uint8_t> CopyDenimWarp(const TDM& dm) {
  const auto& s = dm.Doc().WarpSequence;
  return std::vector<std::uint8_t>(s.begin(), s.begin() + DenimEnds(dm));
}

void ApplyDenimWarp(TDM& dm, const std::vector<std::uint8_t>& warp) {
  if (warp.empty()) return;
  auto& d = dm.Doc();
  const std::size_t n = std::min(warp.size(), std::size_t(MaxSequenceEntries));
  d.WarpRepeat = std::int32_t(n);
  std::fill(d.WarpSequence.begin(), d.WarpSequence.begin() + std::min<std::size_t>(15000, d.WarpSequence.size()), 0);
  std::copy_n(warp.begin(), n, d.WarpSequence.begin());
  // Comes after the new repeat and entries are stored, as it repeats the sequence from them.
  dm.RepeatWarpSequence();
  dm.SetWarpColourCount(2);
  dm.SetModified(true);
}

void RestoreDenimWarp(TDM& dm, const std::vector<std::uint8_t>& warp) {
  auto& d = dm.Doc();
  std::copy_n(warp.begin(), std::min(warp.size(), std::size_t(MaxSequenceEntries)), d.WarpSequence.begin());
  dm.RepeatWarpSequence();
  dm.SetModified(true);
}

TDenimWarpState SaveDenimWarpState(const TDM& dm) {
  // The whole repeat too: one longer than the warp is refilled from it.
  const auto& d = dm.Doc();
  // With 100 ends and a repeat of 120, 120 entries are kept; the repeat itself is saved unclamped.
  const int kept = std::max(DenimEnds(dm), std::clamp(d.WarpRepeat, 1, MaxSequenceEntries));
  return {std::vector<std::uint8_t>(d.WarpSequence.begin(), d.WarpSequence.begin() + kept), d.WarpRepeat, d.WarpColourCount};
}

void RestoreDenimWarpState(TDM& dm, const TDenimWarpState& state) {
  auto& d = dm.Doc();
  std::copy_n(state.Warp.begin(), std::min(state.Warp.size(), std::size_t(MaxSequenceEntries)), d.WarpSequence.begin());
  d.WarpRepeat = state.Repeat;
  dm.RepeatWarpSequence();
  if (d.WarpColourCount != state.ColourCount) dm.SetWarpColourCount(state.ColourCount);
}

void RedrawDenimViews(TDM& dm) {
  dm.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.TechnicalSectionResize();
  });
}
