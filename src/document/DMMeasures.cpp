// Numbers derived from the fabric for the reports, the technical data form
// and the simulation: picks per density, densities, ends per beam, dents,
// heddles and warp lengths, and the conformity check run before saving.
#include <cmath>

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// The longer of the two repeats, not their common multiple: with a regulator repeat of 6 and a
// density repeat of 4, six picks are walked and the density entries read 0, 1, 2, 3, 0, 1. It is 0
// when neither repeat is set, so callers must guard their divisions.
std::int32_t PickSpan(const TFabricDocument& d) { return std::max(d.RegulatorRepeat, d.DensityRepeat); }

// The max with 1 keeps the modulo from dividing by zero on an empty repeat.
std::uint8_t DensityIndexOfPick(const TFabricDocument& d, std::int64_t p) {
  return SequenceAt(d.DensitySequence, p % std::max(d.DensityRepeat, 1), d.DensityRepeat);
}

std::uint8_t RegulatorOfPick(const TFabricDocument& d, std::int64_t p) {
  return SequenceAt(d.RegulatorSequence, p % std::max(d.RegulatorRepeat, 1), d.RegulatorRepeat);
}

// Beam of a warp colour slot; -1 for a slot or beam outside the tables.
int BeamOfSlot(const TFabricDocument& d, std::uint8_t slot) {
  if (slot >= MaxColourSlots) return -1;
  int beam = d.WarpBeams[slot];
  return beam < BeamCount ? beam : -1;
}

// An end whose colour slot has no valid beam gives -1, which the predicates passed to CountEnds
// must sort out themselves.
int BeamOfEnd(const TFabricDocument& d, std::int64_t e) {
  return BeamOfSlot(d, SequenceAt(d.WarpSequence, e, d.WarpRepeat));
}

// Ends among the first count whose beam passes pred: whole warp repeats
// times the repeat's ends plus the rest, as TotalEnds has no bound.
template <class Pred>
std::int32_t CountEnds(const TFabricDocument& d, std::int64_t count, Pred pred) {
  if (count <= 0) return 0;
  // The clamp gives a divisor of at least 1 and keeps the walk within the sequence table.
  const std::int64_t repeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  std::int64_t inRepeat = 0, inRest = 0;
  // One walk over the repeat yields both counts. With 10 ends, a repeat of 4 and matches at ends 0
  // and 3, inRepeat is 2 and inRest is 1 (end 0 lies below the rest of 2), so the result is 2 * 2
  // + 1 = 5. A count shorter than the repeat is walked directly.
  const std::int64_t rest = count % repeat, walk = count < repeat ? count : repeat;
  for (std::int64_t e = 0; e < walk; ++e) {
    if (!pred(BeamOfEnd(d, e))) continue;
    ++inRepeat;
    if (e < rest) ++inRest;
  }
  const std::int64_t n = count < repeat ? inRepeat : (count / repeat) * inRepeat + inRest;
  return std::int32_t(std::min<std::int64_t>(n, INT32_MAX));
}

long double HarmonicMean(const TFabricDocument& d, long double (TDM::*density)(int) const, const TDM& dm) {
  long double sum = 0;
  for (int i = 0; i < DensityIndexCount; ++i) {
    std::int32_t n = dm.CountPicksWithDensityIndex(i);
    long double di = (dm.*density)(i);
    if (n > 0 && di != 0) sum += n / di;
  }
  return sum == 0 ? 0 : PickSpan(d) / sum;
}

// Changes of dent between consecutive selvedge ends, over the first n ends
// (compared with the end after each of them, within the table).
std::int32_t SelvedgeDentChanges(const std::array<std::uint8_t, MaxSelvedgeEnds>& denting, std::int32_t n) {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n && i + 1 < MaxSelvedgeEnds; ++i) {
    if (denting[i + 1] != denting[i]) ++count;
  }
  return count;
}

}  // namespace

// Counts over PickSpan, the same span GetLoomWeftDensity walks, so the counts and densities
// combined in HarmonicMean belong to the same picks.
std::int32_t TDM::CountPicksWithDensityIndex(int index) const {
  const auto& d = Doc();
  std::int32_t n = 0;
  for (std::int32_t p = 0; p < PickSpan(d); ++p) {
    if (DensityIndexOfPick(d, p) == index) ++n;
  }
  return n;
}

long double TDM::GetMeanWeftDensity() const { return HarmonicMean(Doc(), &TDM::GetLoomWeftDensity, *this); }

long double TDM::GetMeanWeftDensityFinished() const {
  return HarmonicMean(Doc(), &TDM::GetFinishedWeftDensity, *this);
}

std::int32_t TDM::CountEndsOnBeamZeroInRepeat() const {
  return CountEnds(Doc(), Doc().WarpRepeat, [](int b) { return b == 0; });
}

// Ends without a valid beam come as -1 and are counted neither here nor for beam zero, so the two
// counts can add up to less than the repeat.
std::int32_t TDM::CountEndsOnOtherBeamsInRepeat() const {
  return CountEnds(Doc(), Doc().WarpRepeat, [](int b) { return b > 0; });
}

std::int32_t TDM::CountEndsOnBeamInRepeat(int beam) const {
  // The test on b keeps a negative beam argument from matching the ends that have no beam.
  return CountEnds(Doc(), Doc().WarpRepeat, [beam](int b) { return b == beam && b >= 0; });
}

std::int32_t TDM::CountEndsOnBeamZero() const {
  return CountEnds(Doc(), Doc().TotalEnds, [](int b) { return b == 0; });
}

std::int32_t TDM::CountEndsOnBeamOne() const {
  return CountEnds(Doc(), Doc().TotalEnds, [](int b) { return b == 1; });
}

std::int32_t TDM::CountEndsOnBeam(int beam) const {
  return CountEnds(Doc(), Doc().TotalEnds, [beam](int b) { return b == beam && b >= 0; });
}

// Compares each of the first endCount ends with its successor, so the last one is compared with
// the end just after the range. Denting 1 1 2 2 followed by 3 gives two changes for endCount 4.
// The empty dents stored for each end are added on top.
std::int32_t TDM::CountReedDents(std::int32_t endCount) const {
  const auto& d = Doc();
  if (endCount <= 0) return 0;
  std::int32_t draftingRepeat = std::max(d.DraftingRepeat, 1);
  std::int64_t dents = 0;
  for (std::int32_t i = 0; i < endCount; ++i) {
    if (DentingAt(d, i + 1) != DentingAt(d, i)) ++dents;
    dents += SequenceAt(d.MissDents, i % draftingRepeat, draftingRepeat);
  }
  return std::int32_t(std::clamp<std::int64_t>(dents, INT32_MIN, INT32_MAX));
}

std::int32_t TDM::CountLeftSelvedgeDents(std::int32_t endCount) const {
  return endCount <= 0 ? 0 : SelvedgeDentChanges(Doc().LeftSelvedgeDenting, endCount);
}

std::int32_t TDM::CountRightSelvedgeDents(std::int32_t endCount) const {
  return endCount <= 0 ? 0 : SelvedgeDentChanges(Doc().RightSelvedgeDenting, endCount);
}

// Not const: it first has both denting sequences repeated, then stores BodyEnds in the document,
// which the loop below reads.
std::int32_t TDM::CountTotalDents() {
  RepeatDenting();
  RepeatMissDents();
  auto& d = Doc();
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // The first body dent is counted up front, then one more for each change. Six ends dented 1 1 2
  // 2 3 3 give 1 + 2 = 3, and an empty dent stored at end 1 makes it 4.
  std::int64_t dents = 1;
  // Empty dents count only after the last end of a dent.
  for (std::int64_t j = 0; j + 1 < d.BodyEnds; ++j) {
    if (DentingAt(d, j + 1) != DentingAt(d, j)) dents += 1 + SequenceAt(d.MissDents, j, d.DentingRepeat);
  }
  std::int32_t left = std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  std::int32_t right = std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  // With left - 1 the comparisons stay inside the selvedge: four ends dented 1 1 2 2 give 1 + 1 =
  // 2 dents. Passing left would also compare the last end with an entry beyond it.
  if (left > 0) dents += 1 + SelvedgeDentChanges(d.LeftSelvedgeDenting, left - 1);
  if (right > 0) dents += 1 + SelvedgeDentChanges(d.RightSelvedgeDenting, right - 1);
  return std::int32_t(std::clamp<std::int64_t>(dents, INT32_MIN, INT32_MAX));
}

// Returns the number of ends per dent when all runs of equal denting in the repeat have the same
// length, else 999. Denting 1 1 2 2 gives 2, while 1 1 2 gives 999. An empty repeat is 999 too, as
// is a non-zero miss dent when acceptMissDents is false.
std::int32_t TDM::GetRegularEndsPerDent(bool acceptMissDents) const {
  const auto& d = Doc();
  if (!acceptMissDents) {
    std::int32_t r = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
    for (std::int32_t i = 0; i < r; ++i) {
      if (d.MissDents[i] > 0) return 999;
    }
  }
  std::int32_t r = std::clamp(d.DentingRepeat, 0, MaxSequenceEntries);
  if (r == 0) return 999;
  // A size of -1 means that no run has been closed yet, so the first run sets the length the
  // others must match.
  std::int32_t size = -1, run = 1;
  for (std::int32_t i = 1; i <= r; ++i) {
    // The loop goes one step past the last entry to close the final run; testing i < r first keeps
    // that step from reading Denting[r].
    if (i < r && d.Denting[i] == d.Denting[i - 1]) {
      ++run;
      continue;
    }
    if (size >= 0 && run != size) return 999;
    size = run;
    run = 1;
  }
  return size;
}

namespace {

// Weave point of an end on a pick of the repeat, by the mode's own source.
std::uint8_t EndPoint(const TFabricDocument& d, std::int32_t end, std::int32_t pick) {
  if (d.JacquardMode) return d.WeavePoint(end, pick);
  std::int32_t shaft = SequenceAt(d.Drafting, end % std::max(d.DraftingRepeat, 1), d.DraftingRepeat);
  return shaft < 0 ? 1 : d.PegPoint(pick, shaft);
}

}  // namespace

std::int32_t TDM::CountEndRaisedPicks(std::int32_t end) const {
  const auto& d = Doc();
  if (end < 0) return 0;
  std::int32_t n = 0;
  for (std::int32_t p = 0; p < d.PegPlanPicks; ++p) {
    if (EndPoint(d, end, p) == 0) ++n;
  }
  return n;
}

// Counts runs of equal points down the peg plan: 0 0 1 1 gives 2 and an end that never changes
// gives 1. The last pick isn't compared with the first, so a change across the repeat's edge isn't
// counted.
std::int32_t TDM::CountEndInterlacings(std::int32_t end) const {
  const auto& d = Doc();
  if (end < 0) return 1;
  std::int32_t n = 1;
  for (std::int32_t p = 1; p < d.PegPlanPicks; ++p) {
    if (EndPoint(d, end, p) != EndPoint(d, end, p - 1)) ++n;
  }
  return n;
}

// Runs the checks enabled in Settings and gathers their texts, so the user sees them together at
// the end. A text added through fail makes the result false; one added directly by AddLoadWarning
// doesn't.
bool TDM::CheckFabricConformity() {
  ClearLoadWarnings();
  bool ok = true;
  auto fail = [&](const std::string& text) {
    AddLoadWarning(text);
    ok = false;
  };
  auto& d = Doc();
  if (Settings.CheckOdd && d.WarpRepeat % 2 != 0) fail(LangText("IDS_1306"));
  if (Settings.CheckMultiple) {
    // The longer of weft repeat and peg plan must be a whole multiple of the shorter: 4 against 12
    // passes, 8 against 12 fails. The tests for > 0 stand before the modulo to avoid a division by
    // zero, so a zero on either side fails.
    bool multiple = d.WeftRepeat < d.PegPlanPicks ? d.WeftRepeat > 0 && d.PegPlanPicks % d.WeftRepeat == 0
                                                  : d.PegPlanPicks > 0 && d.WeftRepeat % d.PegPlanPicks == 0;
    if (!multiple) fail(LangText("IDS_1307"));
  }
  if (Settings.CheckMultipleSelvedges && (d.LeftSelvedgeEnds > 0 || d.RightSelvedgeEnds > 0)) {
    std::int32_t k = GetRegularEndsPerDent(true);
    // The irregular result 999 falls outside this range, so the selvedges are tested only against
    // a regular denting of 1 to 4 ends. With k = 3, a selvedge of 10 ends fails.
    if (k > 0 && k < 5) {
      if (d.LeftSelvedgeEnds % k != 0) fail(LangText("IDS_1309"));
      if (d.RightSelvedgeEnds % k != 0) fail(LangText("IDS_1310"));
    }
  }
  if (Settings.CheckMultipleThreading) {
    std::int32_t k = GetRegularEndsPerDent(true);
    // The warp repeat must fill an even number of dents: with 2 ends per dent, 12 ends pass and 10
    // fail.
    if (k > 0 && k < 5 && d.WarpRepeat % (2 * k) != 0) fail(LangText("IDS_1311"));
  }
  if (Settings.CheckYarnUsed) {
    // The colour counts are refreshed first because the loops below run up to them. This changes
    // the document even when the check then fails.
    SetWarpColourCount(CountWarpColoursUsed());
    SetWeftColourCount(CountWeftColoursUsed());
    std::array<bool, MaxColourSlots> used{};
    for (std::int32_t i = 0; i < std::clamp(d.WarpRepeat, 0, MaxSequenceEntries); ++i) {
      if (d.WarpSequence[i] < MaxColourSlots) used[d.WarpSequence[i]] = true;
    }
    for (std::int32_t n = 1; n <= d.WarpColourCount; ++n) {
      if (!used[n - 1]) fail(LangTextWith("WarpSlotNotUsed", {std::to_string(n)}));
    }
    // The array is shared with the warp pass; without clearing it, a slot used only in the warp
    // would pass as used in the weft.
    used.fill(false);
    for (std::int32_t i = 0; i < std::clamp(d.WeftRepeat, 0, MaxSequenceEntries); ++i) {
      if (d.WeftSequence[i] < MaxColourSlots) used[d.WeftSequence[i]] = true;
    }
    for (std::int32_t n = 1; n <= d.WeftColourCount; ++n) {
      if (!used[n - 1]) fail(LangTextWith("WeftSlotNotUsed", {std::to_string(n)}));
    }
  }
  if (Settings.CheckShaftNotUsed && !d.JacquardMode) {
    // Only a warning: an empty shaft doesn't stop the save.
    CountHeddlesPerShaft();
    for (std::int32_t n = 1; n <= std::min<std::int32_t>(d.ShaftCount, std::int32_t(HeddlesPerShaft.size())); ++n) {
      if (HeddlesPerShaft[n - 1] == 0) AddLoadWarning(LangTextWith("ShaftNotUsed", {std::to_string(n)}));
    }
  }
  ShowLoadWarnings();
  return ok;
}

// A zero finished width leaves the previous density in place.
void TDM::UpdateWarpDensity() {
  auto& d = Doc();
  if (d.FinishedWidth != 0) d.WarpFinishedDensity = d.TotalEnds / d.FinishedWidth;
}

long double TDM::GetLoomWeftDensity(int index) const {
  const auto& d = Doc();
  if (index < 0 || index >= DensityIndexCount) return 0;
  std::int32_t n = PickSpan(d);
  if (n <= 0) return d.Shrinkage == 100 ? 0 : d.WeftDensities[0] * 100 / (100 - d.Shrinkage);
  std::int32_t picks = 0, unmarked = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (DensityIndexOfPick(d, k) != index) continue;
    ++picks;
    if (RegulatorOfPick(d, k) == 0) ++unmarked;
  }
  // Regulator picks don't advance the take-up: the others carry the density.
  if (picks == 0 || unmarked == 0) return 0;
  // With 10 picks at a set density of 20, two of them regulator picks, the cloth advances for 8
  // picks and the result is 10 * 20 / 8 = 25.
  return picks * d.WeftDensities[index] / unmarked;
}

// Shrinkage is a percentage of length, so the same picks end up closer together: 20 at 20 percent
// becomes 20 * 100 / 80 = 25. A value of 100 would divide by zero and gives 0.
long double TDM::GetFinishedWeftDensity(int index) const {
  const auto& d = Doc();
  if (d.Shrinkage == 100) return 0;
  return GetLoomWeftDensity(index) * 100 / (100 - d.Shrinkage);
}

// The densities per index must be stored first, as the mean is taken from them. This is a plain
// mean per pick, unlike HarmonicMean: six picks at 20 and four at 10 give 16. Without repeats the
// old mean stays.
void TDM::UpdateWeftDensities() {
  auto& d = Doc();
  for (int i = 0; i < DensityIndexCount; ++i) d.WeftFinishedDensities[i] = GetFinishedWeftDensity(i);
  std::int32_t n = PickSpan(d);
  if (n <= 0) return;
  long double sum = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    std::uint8_t index = DensityIndexOfPick(d, k);
    if (index < DensityIndexCount) sum += d.WeftFinishedDensities[index];
  }
  d.WeftFinishedDensity = sum / n;
}

void TDM::CountEndsPerBeam() {
  for (int b = 0; b < BeamCount; ++b) EndsPerBeam[std::size_t(b)] = CountEndsOnBeam(b);
}

// Reads the counts left by CountEndsPerBeam, which must have run first. Counting stops at the
// first beam without ends, so 200, 0, 50 gives 1.
std::int32_t TDM::CountUsedBeams() const {
  std::int32_t n = 0;
  while (n < BeamCount && EndsPerBeam[n] > 0) ++n;
  return n;
}

// The finished length is scaled up by each percentage in turn, then the fixed loss is added: 90
// with 10 percent weaving-in, no waste or shrinkage and a loss of 2 gives 90 / 0.9 + 2 = 102. A
// percentage of 100 would divide by zero and returns 0.
long double TDM::BeamWarpLength(int beam) const {
  const auto& d = Doc();
  if (beam < 0 || beam >= BeamCount) return 0;
  if (d.BeamWeavingIn[beam] == 100 || d.BeamWarpWaste[beam] == 100 || d.Shrinkage == 100) return 0;
  return d.BeamWarpLoss[beam] +
         d.FinishedLength / (1 - d.BeamWeavingIn[beam] / 100) / (1 - d.BeamWarpWaste[beam] / 100) / (1 - d.Shrinkage / 100);
}

void TDM::ComputeBeamWarpLengths() {
  CountEndsPerBeam();
  std::int32_t n = CountUsedBeams();
  auto& d = Doc();
  // Clearing first keeps beams past the used ones from holding an old length; a length that isn't
  // finite ends the loop, so the beams from there on stay at 0.
  d.BeamWarpLength.fill(0);
  for (std::int32_t b = 0; b < n; ++b) {
    long double length = BeamWarpLength(b);
    if (!std::isfinite(length)) break;
    d.BeamWarpLength[b] = length;
  }
}

// Also stores BodyEnds in the document. In jacquard mode it returns at once and leaves the earlier
// HeddlesPerShaft untouched, so callers must check the mode before reading it.
void TDM::CountHeddlesPerShaft() {
  auto& d = Doc();
  if (d.JacquardMode) return;
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // One counter per shaft of the fabric: dobby conversions make more than 256.
  HeddlesPerShaft.assign(std::size_t(std::max(d.ShaftCount, 0)), 0);
  // Shaft numbers outside the table, including negative ones, are skipped, and the sum stops at
  // INT32_MAX instead of overflowing.
  auto raise = [&](std::int32_t shaft, std::int64_t n) {
    if (shaft >= 0 && std::size_t(shaft) < HeddlesPerShaft.size())
      HeddlesPerShaft[std::size_t(shaft)] = std::int32_t(std::min<std::int64_t>(HeddlesPerShaft[std::size_t(shaft)] + n, INT32_MAX));
  };
  // Body ends from the drafting repeat: whole repeats, then the rest.
  const std::int64_t repeat = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries), body = std::max(d.BodyEnds, 0);
  // Ten body ends on a drafting repeat of 4 make whole 2 and rest 2: entries 0 and 1 add 3
  // heddles, entries 2 and 3 add 2, ten in total.
  const std::int64_t whole = body / repeat, rest = body % repeat;
  for (std::int64_t e = 0; e < repeat; ++e) raise(d.Drafting[std::size_t(e)], whole + (e < rest ? 1 : 0));
  for (std::int32_t i = 0; i < std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) raise(d.LeftSelvedgeDrafting[i], 1);
  for (std::int32_t i = 0; i < std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) raise(d.RightSelvedgeDrafting[i], 1);
}

// Works on a copy, so the stored article text keeps its stars.
std::string TDM::ArticleText1StarsToX() const {
  std::string s = Doc().ArticleTexts[1];
  std::replace(s.begin(), s.end(), '*', 'X');
  return s;
}
