/*
 * Reads colours, shafts and dents of the warp through a shift counted in ends. The moves change
 * the offsets alone; the fabric stays as it is until ApplyWarpCentring copies one shifted repeat
 * of each sequence back. Offsets may exceed a repeat, as wrapping happens on reading.
 */
#include "production/WarpCentring.h"

#include <algorithm>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// At least 1, so that the modulo never divides by zero when a repeat is empty.
std::int64_t WarpCentringRepeat(std::int32_t repeat) { return std::clamp<std::int64_t>(repeat, 1, MaxSequenceEntries); }

std::int64_t WarpCentringWrap(std::int64_t i, std::int64_t repeat) {
  const std::int64_t m = i % repeat;
  // The C++ remainder takes the sign of i: -1 with a repeat of 8 gives -1, brought to 7.
  return m < 0 ? m + repeat : m;
}

}  // namespace

void TWarpCentring::Moved() {
  if (MoveDrafting) DraftOffset = Offset;
}

void TWarpCentring::MoveRight(const TFabricDocument&) {
  Offset += Step;
  Moved();
}

void TWarpCentring::MoveLeft(const TFabricDocument& d) {
  Offset -= Step;
  // A step below zero re-enters from the far side: with 100 ends, 0 less 1 becomes 99.
  if (Offset < 0) Offset += std::max<std::int64_t>(d.TotalEnds, 0);
  Moved();
}

void TWarpCentring::AutoCentre(const TFabricDocument& d) {
  // 100 ends at a repeat of 8 leave 4 over, so the pattern starts at entry 2; an odd remainder
  // rounds down.
  Offset = d.WarpRepeat > 0 ? std::max<std::int64_t>(d.TotalEnds, 0) % d.WarpRepeat / 2 : 0;
  Moved();
}

std::uint8_t TWarpCentring::Colour(const TFabricDocument& d, std::int64_t end) const {
  return d.WarpSequence[std::size_t(WarpCentringWrap(end + Offset, WarpCentringRepeat(d.WarpRepeat)))];
}

std::int32_t TWarpCentring::Shaft(const TFabricDocument& d, std::int64_t end) const {
  return d.Drafting[std::size_t(WarpCentringWrap(end + DraftOffset, WarpCentringRepeat(d.DraftingRepeat)))];
}

std::uint8_t TWarpCentring::Dent(const TFabricDocument& d, std::int64_t end) const {
  // The denting as it runs over the warp, not its repeat taken modulo: a
  // repeat that starts and ends on the same parity continues inverted, and
  // only so do the shifted dents keep alternating.
  const std::int64_t repeat = WarpCentringRepeat(d.DentingRepeat);
  std::int64_t i = end + DraftOffset;
  // Inverted parity comes back after two repeats, so a negative index moves by whole pairs: with a
  // repeat of 3, -1 becomes 5.
  if (i < 0) i = WarpCentringWrap(i, 2 * repeat);
  return DentingAt(d, i);
}

void ApplyWarpCentring(TDM& dm, const TWarpCentring& c) {
  // Taken before the first write, so that undo brings back the unshifted repeats.
  dm.TakeUndoSnapshot();
  TFabricDocument& d = dm.Doc();
  // Read everything at the old repeats before any entry is overwritten.
  const auto take = [&](std::int32_t repeat, auto at) {
    std::vector<decltype(at(0))> out(std::size_t(WarpCentringRepeat(repeat)));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = at(std::int64_t(i));
    return out;
  };
  const auto colours = take(d.WarpRepeat, [&](std::int64_t i) { return c.Colour(d, i); });
  const auto shafts = take(d.DraftingRepeat, [&](std::int64_t i) { return c.Shaft(d, i); });
  const auto dents = take(d.DentingRepeat, [&](std::int64_t i) { return c.Dent(d, i); });
  std::copy(colours.begin(), colours.end(), d.WarpSequence.begin());
  std::copy(shafts.begin(), shafts.end(), d.Drafting.begin());
  std::copy(dents.begin(), dents.end(), d.Denting.begin());
  dm.RepeatWarpSequence();
  dm.RepeatDrafting();
  dm.RepeatDenting();
}
