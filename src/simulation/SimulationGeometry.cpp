// Geometry of a run. Every size that divides by a document value is checked
// before anything is allocated; every per-end and per-pick list is indexed
// from the run's start and bounded by the document's 50000 entries; the
// memory budget counts the bytes the zone buffers, the crossing matrix and
// the yarn pictures really take.
#include "simulation/SimulationGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>
#include <numeric>

#include "document/WindowsMemoryInfo.h"
#include "platform/DelphiMath.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "simulation/SimulationSupport.h"
#include "simulation/TowelLoops.h"

using delphi::Round;
using delphi::RoundInt;
using delphi::SafeDivide;

namespace {

// The highest entry index of a run. The per-entry tables have one entry more, so that the entry
// after the current one can always be read.
constexpr int MaxRunEntries = MaxSequenceEntries;
// Widest zone row a DIB can hold.
constexpr std::int64_t MaxPictureWidth = 1 << 24;
// Shifted as a 64-bit value, since 1 << 31 does not fit an int.
constexpr std::int64_t MaxPictureHeight = std::int64_t(1) << 31;

int WeftColourAt(const TSimulationFabric& f, std::int64_t k) { return SequenceAt(f.WeftSequence, k, f.WeftRepeat); }

std::int64_t PictureBytes(const std::shared_ptr<TDibImage>& p) {
  return p && p->IsValid() ? std::int64_t(p->RowSize()) * p->GetHeight() : 0;
}

// Counts slot by slot, so a picture shared by two slots is counted twice, which errs towards
// smaller zones.
std::int64_t YarnPictureBytes(const TSimulationState& s) {
  std::int64_t bytes = 0;
  for (const auto* table : {&s.ScaledWarpPictures, &s.ScaledWeftPictures, &s.ScaledWarpOverhangPictures1,
                            &s.ScaledWarpOverhangPictures2, &s.ScaledWeftOverhangPictures1,
                            &s.ScaledWeftOverhangPictures2})
    for (const auto& p : *table) bytes += PictureBytes(p);
  return bytes;
}

// Upper bound of the crossing matrix: one row per peg-plan pick of the
// body and selvedge columns, plus the row and column tables.
std::int64_t CrossingBytesBound(const TSimulationFabric& f, bool fullWidth) {
  // Widened to 64 bits before the additions and the product below. For example, 200 ends and 100
  // picks without selvedges take 101 x 200 = 20200 bytes for the matrix itself.
  const std::int64_t width = std::int64_t(std::max(f.DraftingRepeat, 1)) +
                             (fullWidth ? std::max(f.LeftSelvedgeEnds, 0) + std::max(f.RightSelvedgeEnds, 0) : 0);
  return (std::int64_t(std::max(f.PegPlanPicks, 1)) + 1) * width + std::int64_t(MaxRunEntries + 1) * 12 +
         std::int64_t(f.PegPlanPicks) * 8;
}

// Starts at 1 for the first dent; each change of the denting value opens another and adds the
// empty dents after the end before it. Denting 1, 1, 2, 2 with one empty dent after the second end
// gives 1 + 1 + 1 = 3. Needs BodyEnds to be set.
std::int32_t CountTotalDentsOfCopy(const TSimulationFabric& f) {
  std::int64_t dents = 1;
  for (std::int64_t j = 0; j + 1 < f.BodyEnds && j + 1 < MaxSequenceEntries; ++j)
    if (DentingAt(f.Denting, f.DentingRepeat, j + 1) != DentingAt(f.Denting, f.DentingRepeat, j))
      dents += 1 + SequenceAt(f.MissDents, j, f.DentingRepeat);
  if (f.LeftSelvedgeEnds > 0) dents += CountLeftSelvedgeDents(f);
  if (f.RightSelvedgeEnds > 0) dents += CountRightSelvedgeDents(f);
  return std::int32_t(std::clamp<std::int64_t>(dents, 0, INT32_MAX));
}

// Swaps the per-entry tables of a and b.
void SwapRunTables(TSimulationState& a, TSimulationState& b) {
  // Swapping vectors exchanges their storage without copying entries, so the cost does not depend
  // on the table size.
  a.EndColour.swap(b.EndColour);
  a.EndDent.swap(b.EndDent);
  a.EndMissDent.swap(b.EndMissDent);
  a.EndSlots.swap(b.EndSlots);
  a.PickSlots.swap(b.PickSlots);
  a.DentEnds.swap(b.DentEnds);
  a.PickGroups.swap(b.PickGroups);
  a.EndRandomOffsets.swap(b.EndRandomOffsets);
  a.PickRandomOffsets.swap(b.PickRandomOffsets);
  a.EndPlacements.swap(b.EndPlacements);
  a.PickPlacements.swap(b.PickPlacements);
  // The counts travel with their tables, because TakeRunTables relies on them to know which
  // entries are dirty.
  std::swap(a.EndEntriesWritten, b.EndEntriesWritten);
  std::swap(a.PickEntriesWritten, b.PickEntriesWritten);
}

// Holds the large tables between runs so that they need not be allocated and filled anew each
// time. Tables is touched only under Lock.
struct TKeptRunTables {
  std::mutex Lock;
  TSimulationState Tables;  // only the per-entry tables are held
};

TKeptRunTables& KeptRunTables() {
  static TKeptRunTables kept;
  return kept;
}

// An end slot past the last dent the run can hold.
TSlot NoDentSlot() {
  TSlot slot;
  // PlaceEnds stops at an end whose DentIndex is negative.
  slot.DentIndex = -1;
  return slot;
}

// A table at its full size with its first n entries (all of it when it had
// another size) set to value.
template <class T>
void ResetEntries(std::vector<T>& table, std::int64_t n, const T& value) {
  // The partial reset is correct only if all entries from n on still hold value. Whoever writes to
  // a table therefore has to raise the matching EntriesWritten count, or old values leak into the
  // next run.
  if (table.size() != std::size_t(MaxRunEntries + 1)) table.assign(std::size_t(MaxRunEntries + 1), value);
  else std::fill_n(table.begin(), std::clamp<std::int64_t>(n, 0, MaxRunEntries + 1), value);
}

// The kept tables into a fresh state, every entry the last run wrote set
// back to its default: the run fills only what its picture reads, and must
// not see what a wider run left.
void TakeRunTables(TSimulationState& s) {
  TKeptRunTables& k = KeptRunTables();
  {
    // The lock covers the swap alone. Once swapped, the tables belong to s and can be reset
    // without holding up another thread.
    std::lock_guard<std::mutex> lock(k.Lock);
    SwapRunTables(s, k.Tables);
  }
  const std::int64_t e = s.EndEntriesWritten, p = s.PickEntriesWritten;
  ResetEntries(s.EndColour, e, 0);
  ResetEntries(s.EndDent, e, 0);
  ResetEntries(s.EndMissDent, e, std::uint8_t(0));
  ResetEntries(s.EndSlots, e, NoDentSlot());
  // Indexed by dent and not by end, yet covered by the end count, as Ends also raises that count
  // for each dent number it writes.
  ResetEntries(s.DentEnds, e, TSimulationState::TIndexRun{});
  // 100 is a percentage: the yarn at its plain size.
  ResetEntries(s.EndRandomOffsets, e, 100);
  ResetEntries(s.EndPlacements, e, TEndPlacement{});
  ResetEntries(s.PickSlots, p, TSlot{});
  ResetEntries(s.PickGroups, p, TSimulationState::TIndexRun{});
  ResetEntries(s.PickRandomOffsets, p, 100);
  ResetEntries(s.PickPlacements, p, TPickPlacement{});
  s.EndEntriesWritten = s.PickEntriesWritten = 0;
}

// Fills the per-end and per-pick tables as far as the placement reads them:
// whole dents and pick groups, up to the one of the entry asked for. A side
// with an irregular yarn draws a random number for each of its entries, in
// order and before the placement draws its own; that side is filled whole
// at the start, as none of its draws can be left out.
class TRunTableFill {
 public:
  TRunTableFill(TSimulationContext& run, bool independentSelvedges);
  void Start();
  // Every end up to upTo, with its dent, ready for the placement.
  void Ends(std::int32_t upTo);
  // Every pick up to upTo, with its group.
  void Picks(std::int32_t upTo);

 private:
  void EndLists(std::int32_t count);
  // 100 plus or minus the yarn's irregularity; a regular yarn draws no
  // random number (Random(0) is 0).
  std::int32_t SizeFactor(int irregularity) {
    // An irregularity of 10 draws from Random(20); draws of 0 to 19 give factors of 90 to 109
    // percent.
    return irregularity > 0 ? random_(2 * irregularity) + 100 - irregularity : 100;
  }

  const TSimulationFabric& f_;
  TSimulationState& s_;
  // The run's own generator, shared with the placement. The order of the draws is part of the
  // result, so moving a draw changes the picture.
  std::function<int(int)>& random_;
  bool independentSelvedges_;
  std::vector<std::uint8_t> missPrefix_;  // full width: the empty dents of every dent across
  std::array<std::int32_t, MaxColourSlots> warpIrregularity_{}, weftIrregularity_{};
  bool warpIrregular_ = false, weftIrregular_ = false;
  std::int32_t endLists_ = 0;  // ends whose colour and dent are set
  std::int32_t nextEnd_ = 0;   // first end of the next dent
  // The number the next dent gets, empty dents included.
  std::int64_t dent_ = 0;
  // Once set it stays set: the remaining dents get the index -1 and no entry in DentEnds.
  bool pastLastDent_ = false;
  std::int32_t nextPick_ = 0;  // first pick of the next group
  std::int32_t group_ = -1;
};

TRunTableFill::TRunTableFill(TSimulationContext& run, bool independentSelvedges)
    : f_(run.Fabric), s_(run.State), random_(run.Random), independentSelvedges_(independentSelvedges) {
  // Looks up the irregularity once per colour slot. The two flags tell Start which side has to be
  // drawn as a whole.
  for (int c = 0; c < MaxColourSlots; ++c) {
    warpIrregularity_[std::size_t(c)] = YarnIrregularity(f_.WarpYarns[std::size_t(c)]);
    weftIrregularity_[std::size_t(c)] = YarnIrregularity(f_.WeftYarns[std::size_t(c)]);
    warpIrregular_ = warpIrregular_ || warpIrregularity_[std::size_t(c)] > 0;
    weftIrregular_ = weftIrregular_ || weftIrregularity_[std::size_t(c)] > 0;
  }
  if (s_.FullWidthSimulation) {
    // The list is laid out across the cloth: zeros for the left selvedge's dents, the entries of
    // one drafting repeat, then zeros for the right selvedge. With 2 and 1 selvedge dents and a
    // repeat of 4 it has 7 entries.
    const std::int32_t dr = std::max(f_.DraftingRepeat, 1);
    missPrefix_.assign(std::size_t(CountLeftSelvedgeDents(f_)), 0);
    for (std::int32_t k = 0; k < dr && k < MaxSequenceEntries; ++k)
      missPrefix_.push_back(std::uint8_t(f_.MissDents[std::size_t(k)] & 0xFF));
    missPrefix_.resize(missPrefix_.size() + std::size_t(CountRightSelvedgeDents(f_)), 0);
  }
}

void TRunTableFill::Start() {
  // The pick side draws first, as it always has.
  if (weftIrregular_) Picks(MaxRunEntries);
  // Both sides draw from one generator, so exchanging these two steps would change pictures in
  // which both have irregular yarns.
  if (warpIrregular_) Ends(MaxRunEntries);
}

// Sets colour, denting value and empty dents of the ends below count; ends that are already set
// are left alone. Ends calls it ahead of each entry that it reads.
void TRunTableFill::EndLists(std::int32_t count) {
  if (count <= endLists_) return;
  // Some ends ahead, so that a dent's scan does not come back for each end.
  const std::int32_t from = endLists_, to = std::min(std::max(count, from + 256), MaxRunEntries + 1);
  endLists_ = to;
  // Raised to the whole stretch about to be written, including the ends filled ahead, so that the
  // next run resets them all.
  s_.EndEntriesWritten = std::max(s_.EndEntriesWritten, to);
  const TSimulationFabric& f = f_;
  TSimulationState& s = s_;
  const std::int64_t start = s.StartEnd;
  const std::int32_t dr = std::max(f.DraftingRepeat, 1);
  if (!s.FullWidthSimulation) {
    // With selvedges coloured on their own, the body begins the warp sequence at its first entry.
    // Otherwise the sequence runs from the cloth's edge, and the body starts LeftSelvedgeEnds
    // entries into it.
    const std::int64_t o = independentSelvedges_ ? 0 : f.LeftSelvedgeEnds;
    for (std::int32_t i = from; i < to; ++i) {
      const std::int64_t e = start + i;
      s.EndColour[std::size_t(i)] = f.WarpSequence[std::size_t(delphi::WrapIndex(e + o, f.WarpRepeat))];
      s.EndDent[std::size_t(i)] = DentingAt(f.Denting, f.DentingRepeat, e);
      s.EndMissDent[std::size_t(i)] = std::uint8_t(f.MissDents[std::size_t(delphi::WrapIndex(e, dr))] & 0xFF);
    }
    return;
  }
  // Full width: left selvedge, body, right selvedge, then the same again.
  const std::int32_t left = std::clamp(f.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  const std::int32_t right = std::clamp(f.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  const std::int32_t body = std::max(f.BodyEnds, 0);
  // At least 1, so that the remainder below is defined even for a cloth without ends.
  const std::int64_t total = std::max<std::int64_t>(std::int64_t(left) + body + right, 1);
  for (std::int32_t i = from; i < to; ++i) {
    const std::int64_t e = start + i;
    // The place within one cloth width. With 20 + 1000 + 20 ends, end 1050 gives k = 10, the
    // eleventh end of the next copy's left selvedge.
    const std::int64_t k = e % total;
    int colour, dent;
    if (k < left) {
      colour = f.LeftSelvedgeColours[std::size_t(k)];
      dent = f.LeftSelvedgeDenting[std::size_t(k)];
    } else if (k < left + body) {
      colour = f.WarpSequence[std::size_t(delphi::WrapIndex(k - left, f.WarpRepeat))];
      dent = DentingAt(f.Denting, f.DentingRepeat, k - left);
    } else {
      colour = f.RightSelvedgeColours[std::size_t(k - left - body)];
      dent = f.RightSelvedgeDenting[std::size_t(k - left - body)];
    }
    // Without independent selvedges only the colour is replaced, taken from the warp sequence
    // counted over the whole width; the selvedge's denting stays.
    if (!independentSelvedges_) colour = f.WarpSequence[std::size_t(delphi::WrapIndex(e, f.WarpRepeat))];
    s.EndColour[std::size_t(i)] = colour;
    s.EndDent[std::size_t(i)] = dent;
    s.EndMissDent[std::size_t(i)] =
        missPrefix_.empty() ? 0 : missPrefix_[std::size_t(e % std::int64_t(missPrefix_.size()))];
  }
}

// Works in whole dents and may go past upTo. For EndDent 1, 1, 1, 2 the first round covers ends 0
// to 2, stores the run (0, 3) and leaves nextEnd_ at 3. A later call continues there, so no end is
// sized or drawn twice.
void TRunTableFill::Ends(std::int32_t upTo) {
  TSimulationState& s = s_;
  upTo = std::min(upTo, MaxRunEntries);
  while (nextEnd_ <= upTo) {
    // A dent: the ends of one denting value in a row.
    const std::int32_t i = nextEnd_;
    EndLists(i + 1);
    std::int32_t j = i;
    // Looks one end ahead and stops at the last table entry, even in the middle of a dent.
    while (j + 1 <= MaxRunEntries) {
      EndLists(j + 2);
      if (s.EndDent[std::size_t(j + 1)] != s.EndDent[std::size_t(i)]) break;
      ++j;
    }
    // Empty dents after an end skip dent numbers.
    if (!pastLastDent_ && i > 0) dent_ += s.EndMissDent[std::size_t(i - 1)];
    // Checked before the number is used as an index: empty dents can carry it past the table long
    // before the ends run out.
    if (dent_ > MaxRunEntries) pastLastDent_ = true;
    std::int32_t index = -1;
    if (!pastLastDent_) {
      // The number is taken and then advanced. After dent 0 with two empty dents behind it, dent_
      // goes from 1 to 3, and entries 1 and 2 of DentEnds keep their default.
      index = std::int32_t(dent_++);
      s.DentEnds[std::size_t(index)] = TSimulationState::TIndexRun(i, j + 1);
      // Dent numbers can outrun end numbers because of the empty dents, so the count has to cover
      // this index as well.
      s.EndEntriesWritten = std::max(s.EndEntriesWritten, index + 1);
    }
    for (std::int32_t k = i; k <= j; ++k) {
      TSlot& slot = s.EndSlots[std::size_t(k)];
      slot.EndsInDent = j - i + 1;
      slot.DentIndex = index;
      const int c = s.EndColour[std::size_t(k)];
      // A colour outside the slots counts as regular and so draws no random number.
      s.EndRandomOffsets[std::size_t(k)] = SizeFactor(c >= 0 && c < MaxColourSlots ? warpIrregularity_[std::size_t(c)] : 0);
    }
    nextEnd_ = j + 1;
  }
}

// The counterpart of Ends for the weft: it completes whole groups, possibly beyond upTo, and
// resumes at nextPick_.
void TRunTableFill::Picks(std::int32_t upTo) {
  const TSimulationFabric& f = f_;
  TSimulationState& s = s_;
  const std::int64_t sp = s.StartPick;
  // Bounds the scans below, which would not end in a repeat made of regulator picks only.
  const std::int32_t regRepeat = std::clamp(f.RegulatorRepeat, 1, MaxSequenceEntries);
  upTo = std::min(upTo, MaxRunEntries);
  while (nextPick_ <= upTo) {
    // A group: a pick and the regulator picks that follow it.
    const std::int32_t i = nextPick_;
    std::int32_t j = i;
    while (j + 1 <= MaxRunEntries && RegulatorAt(f, sp + j + 1) == 1) ++j;
    ++group_;
    s.PickGroups[std::size_t(group_)] = TSimulationState::TIndexRun(i, j + 1);
    // A group's number never exceeds that of its first pick, so the pick count covers PickGroups
    // too.
    s.PickEntriesWritten = std::max(s.PickEntriesWritten, j + 1);
    for (std::int32_t k = i; k <= j; ++k) {
      const std::int64_t p = sp + k;
      const bool regulator = RegulatorAt(f, p) == 1;
      // The size is counted on the cloth and not on the run: a regulator pick starts at 2, for
      // itself and the normal pick before it. For a normal pick followed by two regulator picks
      // all three come to 3, even when the run starts at the second and the group in the table
      // holds only two.
      std::int32_t size = regulator && p > 0 ? 2 : 1;
      // Runs of regulator picks are bounded by the repeat, which holds a normal pick or is all of them.
      for (std::int64_t q = p + 1; q <= p + regRepeat && RegulatorAt(f, q) == 1; ++q) ++size;
      if (regulator)
        for (std::int64_t q = p - 1; q >= 0 && q >= p - regRepeat && RegulatorAt(f, q) == 1; --q) ++size;
      TSlot& slot = s.PickSlots[std::size_t(k)];
      slot.EndsInDent = size;
      slot.DentIndex = group_;
      const int c = WeftColourAt(f, p);
      s.PickRandomOffsets[std::size_t(k)] = SizeFactor(c < MaxColourSlots ? weftIrregularity_[std::size_t(c)] : 0);
    }
    nextPick_ = j + 1;
  }
}

// The two helpers differ only in the translation form under which the key is looked up. The suffix
// is added as it is.
TSetupError Refusal(const std::string& key, const std::string& suffix = {}) { return {key, suffix, "Simulation"}; }
TSetupError DmError(const std::string& key) { return {key, {}, "DM"}; }

}  // namespace

std::string TSetupError::Text() const { return TTranslationStore::Instance().Text(Form, Key) + Suffix; }

TMemoryFacts MemoryFactsOf(const TWindowsMemoryInfo& info) {
  TMemoryFacts m;
  m.AvailablePhysMB = info.AvailPhys(2);
  m.TotalPhysMB = info.TotalPhys(2);
  m.AvailableVirtualMB = info.AvailVirtual(2);
  return m;
}

// Fixes the zone height: the whole picture if it fits the budget, else as many rows as do. With
// 3000 MB available of 8000 the budget is 1976 MB; at 400000 bytes a row and 76 million fixed
// bytes a zone has 4750 rows, so 10000 rows make 2 whole zones and 500 rows more.
std::optional<TSetupError> ComputeMemoryBudget(TSimulationState& s, const TMemoryFacts& memory, bool secure,
                                               std::int32_t limitMB, std::int64_t bytesPerRow,
                                               std::int64_t fixedBytes) {
  s.AvailableMemoryMB = memory.AvailablePhysMB;
  s.MemoryReserveMB = memory.TotalPhysMB >= 2048 ? 1024 : std::int32_t(memory.TotalPhysMB / 2);
  // The floor of 300 MB also catches a reserve larger than the available memory, which would give
  // a negative budget.
  std::int64_t budget = std::max<std::int64_t>(s.AvailableMemoryMB - s.MemoryReserveMB, 300);
  // A virtual figure of 0 or less sets no limit.
  if (memory.AvailableVirtualMB > 0) budget = std::min(budget, memory.AvailableVirtualMB);
  if (secure) budget = std::min<std::int64_t>(budget, std::max(limitMB, 1));
  s.MemoryBudgetBytes = budget * 1000000;
  bytesPerRow = std::max<std::int64_t>(bytesPerRow, 1);
  s.MemoryNeedBytes = s.TotalHeightPx * bytesPerRow + fixedBytes;
  if (s.MemoryBudgetBytes > s.MemoryNeedBytes) {
    s.ZoneHeightPx = s.TotalHeightPx;
  } else {
    // Fixed bytes above the budget give 0 rows, which the next check refuses before anything is
    // divided by the zone height.
    s.ZoneHeightPx = std::max<std::int64_t>(s.MemoryBudgetBytes - fixedBytes, 0) / bytesPerRow;
  }
  if (s.ZoneHeightPx < 1 || s.TotalHeightPx < 1) {
    s.ZoneHeightPx = s.ZoneCount = 0;
    return DmError("IDS_1176");
  }
  // Counts whole zones only. The rest is kept in PartialRows, and LastZonePartial says that one
  // more, shorter zone follows.
  s.ZoneCount = std::int32_t(s.TotalHeightPx / s.ZoneHeightPx);
  s.PartialRows = s.TotalHeightPx % s.ZoneHeightPx;
  s.LastZonePartial = s.PartialRows != 0;
  return std::nullopt;
}

// Returns the first refusal, in a set order, so one bad value gives one message. Later steps
// divide by these values and rely on this having passed.
std::optional<TSetupError> ValidateGeometryInputs(const TSimulationFabric& f) {
  // Written as !(v > 0) so that a NaN fails too. The conversion to double turns a long double
  // beyond its range into infinity, which is refused as well.
  auto bad = [](long double v) { return !std::isfinite(double(v)) || !(v > 0); };
  if (bad(f.ReedNumber)) return DmError("IDS_1167");
  if (bad(f.FinishedWidth)) return Refusal("IDS_1");
  // At 100 percent the shrink factor 100 / (100 - Shrinkage) would divide by zero, and above that
  // it would turn negative.
  if (!std::isfinite(double(f.Shrinkage)) || f.Shrinkage >= 100) return Refusal("IDS_3");
  // Only the density indexes the picks use have to be set.
  const int n = std::clamp(f.DensityRepeat, 1, MaxSequenceEntries);
  std::array<bool, DensityIndexCount> used{};
  // Index 0 is checked even if no pick names it, since its pixel size serves as the single size of
  // a cloth with one density.
  used[0] = true;
  for (int k = 0; k < n; ++k) used[std::size_t(std::min<int>(f.DensitySequence[std::size_t(k)], DensityIndexCount - 1))] = true;
  // The message shows the density's number counted from 1.
  for (int i = 0; i < DensityIndexCount; ++i)
    if (used[std::size_t(i)] && bad(f.WeftDensities[std::size_t(i)])) return Refusal("IDS_2", " " + std::to_string(i + 1));
  for (int i = 0; i < std::clamp(f.WarpColourCount, 0, MaxColourSlots); ++i)
    if (!(YarnRelativeDiameter(f.WarpYarns[std::size_t(i)]) > 0))
      return Refusal("IDS_4", LangText("IDS_1487") + f.ColourLetters[std::size_t(i)]);
  for (int i = 0; i < std::clamp(f.WeftColourCount, 0, MaxColourSlots); ++i)
    if (!(YarnRelativeDiameter(f.WeftYarns[std::size_t(i)]) > 0))
      return Refusal("IDS_4", LangText("IDS_1488") + f.ColourLetters[std::size_t(i)]);
  if (f.PegPlanPicks < 1 || f.DraftingRepeat < 1 || f.WarpRepeat < 1 || f.WeftRepeat < 1) return Refusal("IDS_5");
  return std::nullopt;
}

// Empty dents of one drafting repeat. ComputePictureSize adds them to the full-width dents when it
// caps the picture's width, so this has to run before it.
void ComputeMissDentSum(const TSimulationFabric& f, TSimulationState& s) {
  const std::int32_t dr = std::max(f.DraftingRepeat, 1);
  s.MissDentSum = 0;
  for (std::int32_t k = 0; k < dr && k < MaxSequenceEntries; ++k) s.MissDentSum += std::int64_t(f.MissDents[std::size_t(k)]);
}

void ComputePixelSizes(const TSimulationFabric& f, TSimulationState& s, int n) {
  const double reed = double(f.ReedNumber), space = double(f.ReedSpace), width = double(f.FinishedWidth);
  // A shrinkage of 20 percent gives 1.25, so the picks lie closer together than the stated
  // density.
  const double shrink = 100.0 / (100.0 - double(f.Shrinkage));
  const double dentsPerCm = SafeDivide(reed * space, width);
  // The newer method works from the resolution: at 300 dpi and 10 dents per cm a dent is 3000 /
  // 254 = 11.81 pixels. The other draws the finest yarn n pixels thick: with n = 10, a diameter of
  // 0.5 mm and 10 dents per cm a dent takes 20 pixels.
  if (s.NewSimulationMethod) {
    s.DentPixelsExact = SafeDivide(s.SimulationResolution * 10.0, dentsPerCm * 25.4, 1.0);
    for (int k = 0; k < DensityIndexCount; ++k)
      s.PickPixelsExact[std::size_t(k)] =
          SafeDivide(s.SimulationResolution * 10.0, double(f.WeftDensities[std::size_t(k)]) * 25.4 * shrink, 1.0);
  } else {
    s.DentPixelsExact = SafeDivide(SafeDivide(n * 10.0, dentsPerCm, 1.0), s.FinestYarnDiameter, 1.0);
    for (int k = 0; k < DensityIndexCount; ++k) {
      const double picksPerCm = double(f.WeftDensities[std::size_t(k)]) * shrink;
      s.PickPixelsExact[std::size_t(k)] = SafeDivide(SafeDivide(n * 10.0, picksPerCm, 1.0), s.FinestYarnDiameter, 1.0);
    }
  }
  // A zero size would never advance the placement: at least one pixel, both methods.
  s.DentPixels = std::max(RoundInt(s.DentPixelsExact, 1), 1);
  for (int k = 0; k < DensityIndexCount; ++k)
    s.PickPixels[std::size_t(k)] = std::max(RoundInt(s.PickPixelsExact[std::size_t(k)], 1), 1);
  // The separator on one side of a dent: 20 pixels at 30 percent give 4, so the wire between two
  // dents takes 8.
  s.SeparatorPx = RoundInt(s.DentPixels * double(f.SeparatorPercent) / 150.0);
  s.DentWire = 2 * s.SeparatorPx;
}

// Sets the size by mode: from the repeats, from the shown window or from a requested size in
// millimetres. A full-width cloth then caps the width, and the limits are checked last, once for
// all modes. Needs the pixel sizes and SeveralWeftDensities.
std::optional<TSetupError> ComputePictureSize(const TSimulationFabric& f, TSimulationState& s,
                                              const TSimulationRequest& r, int n) {
  const std::int32_t widthEnds = s.FullWidthSimulation ? f.TotalEnds : std::max(f.DraftingRepeat, f.WarpRepeat);
  const std::int32_t heightPicks = std::max(f.PegPlanPicks, f.WeftRepeat);
  const double finest = s.FinestYarnDiameter;
  const double dentsPerMm = SafeDivide(double(f.ReedNumber) * double(f.ReedSpace), double(f.FinishedWidth) * 10);
  // With a single density, regulator picks add no height, so only the advancing picks are
  // multiplied.
  auto repeatHeight = [&]() -> std::int64_t {
    return s.SeveralWeftDensities ? SumPickPixels(f, s, heightPicks)
                                  : std::int64_t(CountAdvancingPicks(f, heightPicks)) * s.PickPixels[0];
  };
  const int mode = r.Mode;
  switch (mode) {
    case 1: case 8: case 10: case 11: case 12: case 14: case 15:
      s.TotalWidthPx = std::int64_t(CountDentsOverEnds(f, widthEnds)) * s.DentPixels;
      s.TotalHeightPx = repeatHeight();
      if (mode == 14) s.TotalHeightPx = std::max<std::int64_t>(s.TotalHeightPx, 320);
      // Pixels over dots per inch, so this mode stores inches; modes 4, 7 and 13 store the
      // millimetres of the request.
      if (mode == 15) {
        s.PicturePhysicalWidth = float(double(s.TotalWidthPx) / s.SimulationResolution);
        s.PicturePhysicalHeight = float(double(s.TotalHeightPx) / s.SimulationResolution);
      }
      break;
    case 6: {
      // A square with the longer of the two repeats on both sides, measured in dents in both
      // directions.
      const std::int32_t rep = std::max(GetPickRepeatClamped(f), GetEndRepeatClamped(f));
      s.TotalWidthPx = s.TotalHeightPx = std::int64_t(CountDentsOverEnds(f, rep)) * s.DentPixels;
      break;
    }
    case 0: case 5: {
      if (mode == 5) s.ShownWidth = s.ShownHeight = 800;
      else s.ShownWidth = r.ShownWidth, s.ShownHeight = r.ShownHeight;
      // Window pixels to millimetres of cloth: 800 pixels at 5 pixels a millimetre are 160 mm, and
      // at zoom 2 only 80 mm are shown.
      const double wmm = s.ShownWidth / s.SimulationDisplayScale * s.InvZoom;
      const double hmm = s.ShownHeight / s.SimulationDisplayScale * s.InvZoom;
      if (s.NewSimulationMethod) {
        s.TotalWidthPx = std::int64_t(DentsForLength(f, wmm)) * s.DentPixels;
        s.TotalHeightPx = CountPicksInLength(f, s.StartPick, s.PickPixels, hmm);
      } else {
        s.TotalWidthPx = Round(SafeDivide(wmm * n, finest));
        s.TotalHeightPx = Round(SafeDivide(hmm * n, finest));
        // Rounded to a whole number of dents, then multiplied by the dent size in whole pixels,
        // which the placement uses.
        if (mode == 5) s.TotalWidthPx = Round(SafeDivide(double(s.TotalWidthPx), s.DentPixelsExact)) * s.DentPixels;
      }
      break;
    }
    case 4: case 7: case 13: {
      const double w = double(r.Width), h = double(r.Height);
      // The comparisons are negated so that a NaN size is refused along with zero and negative
      // ones.
      if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return Refusal("IDS_5");
      if (s.NewSimulationMethod) {
        s.TotalWidthPx = std::int64_t(DentsForLength(f, w * s.InvZoom)) * s.DentPixels;
        s.TotalHeightPx = CountPicksInLength(f, s.StartPick, s.PickPixels, h * s.InvZoom);
      } else {
        s.TotalWidthPx = Round(s.DentPixels * w * dentsPerMm * s.InvZoom);
        // The height follows from the width already rounded, which keeps the requested
        // proportions.
        s.TotalHeightPx = Round(SafeDivide(double(s.TotalWidthPx) * h, w));
      }
      // The requested size is stored without the zoom: zooming changes how much cloth is seen, not
      // how large the picture is.
      s.PicturePhysicalWidth = float(w);
      s.PicturePhysicalHeight = float(h);
      break;
    }
    default:
      return Refusal("IDS_5");
  }
  if (s.FullWidthSimulation && (mode == 0 || mode == 4 || mode == 5 || mode == 7 || mode == 13)) {
    // Past INT32_MAX dents the cap lies beyond any picture: held there, the product stays in range.
    const std::int64_t dents = std::min<std::int64_t>(std::int64_t(CountDentsFullWidth(f)) + s.MissDentSum, INT32_MAX);
    const std::int64_t cap = dents * s.DentPixels;
    // A cloth narrower than the picture shrinks the picture. With 8000 pixels asked for and 6000
    // of cloth, a shown width of 800 becomes 600; the other modes shorten the physical width to
    // match the height.
    if (s.TotalWidthPx > cap && s.TotalWidthPx > 0) {
      const double ratio = double(cap) / double(s.TotalWidthPx);
      if (mode == 0 || mode == 5) s.ShownWidth = RoundInt(s.ShownWidth * ratio);
      else if (s.TotalHeightPx > 0)
        s.PicturePhysicalWidth = float(double(s.PicturePhysicalHeight) * double(cap) / double(s.TotalHeightPx));
      // Replaced last, because the ratio above needs the width that was asked for.
      s.TotalWidthPx = cap;
    }
  }
  // Later code narrows the width to int on the strength of this check.
  if (s.TotalWidthPx < 1 || s.TotalHeightPx < 1 || s.TotalWidthPx > MaxPictureWidth ||
      s.TotalHeightPx > MaxPictureHeight)
    return Refusal("IDS_5");
  return std::nullopt;
}

namespace {

std::optional<TSetupError> PlacePicks(TSimulationContext& run, TRunTableFill& fill) {
  const TSimulationFabric& f = run.Fabric;
  TSimulationState& s = run.State;
  const std::int64_t sp = s.StartPick;
  // One entry more than there are whole zones, for the partial zone at the end.
  s.ZoneFirstPick.assign(std::size_t(s.ZoneCount) + 1, 0);
  s.ZoneLastPick.assign(std::size_t(s.ZoneCount) + 1, 0);
  auto pictureOf = [&](int c) -> const TDibImage* {
    if (c < 0 || std::size_t(c) >= s.ScaledWeftPictures.size()) return nullptr;
    const auto& p = s.ScaledWeftPictures[std::size_t(c)];
    return p && p->IsValid() ? p.get() : nullptr;
  };
  // A colour of 255 takes the picture of slot 0.
  auto colourOf = [&](std::int64_t k) {
    const int c = WeftColourAt(f, k);
    return c == 255 ? 0 : c;
  };
  // y is the top of the current pick, A the number of advancing picks so far, and base the top of
  // the last normal pick.
  std::int64_t y = 0, A = 0, base = 0, runBase = 0, runCount = 1;
  std::int32_t last = 0;  // run index of the pick whose density spaces the next
  std::int32_t z = 0, sumGroup = -1;
  std::int64_t sum = 0;
  int i = 0;
  do {
    const std::int64_t k = sp + i;
    const int c = colourOf(k);
    const TDibImage* pic = pictureOf(c);
    if (!pic) return TSetupError{"Fil en cours " + std::to_string(c) + " zone " + std::to_string(k) + " hors limite !", {}, "Literal"};
    // This pick's group and the next pick, which tells where the group ends.
    fill.Picks(i + 1);
    TSlot& slot = s.PickSlots[std::size_t(i)];
    // One draw for each pick: where along the yarn its picture starts. The bound is the picture's
    // length before it was widened, so the extra part remains as reach for the picture's width.
    const std::int32_t offset = run.Random(s.WeftPictureLength[std::size_t(c)]);
    // The thickness of a group is summed once, at its first pick, and reused for the others;
    // summing again for each pick would be slow for long groups.
    if (slot.DentIndex != sumGroup) {
      sum = 0;
      sumGroup = slot.DentIndex;
      for (std::int32_t member : s.PickGroups[std::size_t(slot.DentIndex)]) {
        const TDibImage* mp = pictureOf(colourOf(sp + member));
        if (mp) sum += std::int64_t(mp->GetHeight()) * s.PickRandomOffsets[std::size_t(member)] / 100;
      }
    }
    const std::int32_t slotPx = s.PickPixels[std::size_t(DensityIndexAt(f, k))];
    // The yarn's thickness times its percentage: 20 pixels at 90 percent give 18.
    const std::int32_t a = pic->GetHeight() * s.PickRandomOffsets[std::size_t(i)] / 100;
    SizePickSlot(slot, a, std::int32_t(std::min<std::int64_t>(sum, INT32_MAX)), slotPx);
    // A slot squeezed below one percent of its yarn picture is still drawn one pixel wide.
    if (double(slot.Width) / pic->GetHeight() < 0.01) slot.Width = 1;
    s.PickPlacements[std::size_t(i)] = {offset, std::int32_t(y + slot.Gap / 2), slot.Width, c};
    SetSlotLeftover(s, i, slotPx, false);
    ++i;
    const std::int64_t next = sp + i;
    const bool regulator = RegulatorAt(f, next) == 1;
    if (!regulator) ++A;
    // A regulator pick does not advance the cloth, so it lies directly behind the previous pick
    // within the same group.
    if (regulator) {
      const TSlot& prev = s.PickSlots[std::size_t(i - 1)];
      y += prev.Width + prev.Gap;
    } else if (!s.SeveralWeftDensities) {
      y = A * s.PickPixels[0];
    } else if (!s.PreciseDensities) {
      y = base + s.PickPixels[std::size_t(DensityIndexAt(f, sp + last))];
      base = y;
      last = i;
    } else {
      const int d = DensityIndexAt(f, sp + last);
      if (d == 0 || sp + last == 0) {
        y = base + s.PickPixels[std::size_t(d)];
        runBase = d > 0 && sp + last == 0 ? base : y;
        runCount = 1;
      } else {
        // Multiplies the exact size instead of adding rounded ones, so rounding errors do not pile
        // up. From runBase 100 with 11.4 pixels a pick the tops are 111, 123 and 134; adding 11
        // each time would give 111, 122 and 133.
        y = Round(runCount * s.PickPixelsExact[std::size_t(d)] + double(runBase));
        ++runCount;
      }
      base = y;
      last = i;
    }
    // A pick taller than a zone passes several zone edges at once.
    while (z < s.ZoneCount && (std::int64_t(z) + 1) * s.ZoneHeightPx < y) {
      // The pick just placed reaches over the zone's edge, so the next zone starts with it again.
      // With z below ZoneCount, z + 1 still lies inside the lists.
      s.ZoneLastPick[std::size_t(z)] = i;
      ++z;
      s.ZoneFirstPick[std::size_t(z)] = i - 1;
    }
  } while (y < s.TotalHeightPx + 10 && i < MaxRunEntries);
  s.RenderedPickCount = i;
  // The zone that was open at the end already has its first pick and needs only the last. Zones
  // after it, which no pick reached, get both.
  for (std::int32_t r = z; r <= s.ZoneCount; ++r) {
    s.ZoneLastPick[std::size_t(r)] = i;
    if (r > z) s.ZoneFirstPick[std::size_t(r)] = std::max(i - 1, 0);
  }
  // PrepareSimulationGeometry takes the flip of the ends from this height's parity, so the picks
  // have to be placed first.
  s.PlacedHeightPx = y;
  return std::nullopt;
}

// Lays the ends from left to right until the width plus 10 pixels is covered or the table ends. It
// mirrors PlacePicks, but the start of each new dent is fixed by the dent grid.
std::optional<TSetupError> PlaceEnds(TSimulationContext& run, TRunTableFill& fill, bool flip) {
  TSimulationState& s = run.State;
  auto pictureOf = [&](int c) -> const TDibImage* {
    if (c < 0 || std::size_t(c) >= s.ScaledWarpPictures.size()) return nullptr;
    const auto& p = s.ScaledWarpPictures[std::size_t(c)];
    return p && p->IsValid() ? p.get() : nullptr;
  };
  std::int64_t x = 0, D = 0, sum = 0;
  std::int32_t sumDent = -1;
  int i = 0;
  do {
    // This end's dent and the next end, which tells where the dent ends.
    fill.Ends(i + 1);
    TSlot& slot = s.EndSlots[std::size_t(i)];
    if (slot.DentIndex < 0) break;  // past the last dent the run can hold
    // x stands at the dent's edge when a dent begins, so half of the wire is added once per dent
    // and not for each end.
    if (s.DentWire > 0) {
      if (i == 0) x = s.SeparatorPx;
      else if (slot.DentIndex != s.EndSlots[std::size_t(i - 1)].DentIndex) x += s.SeparatorPx;
    }
    const int c = s.EndColour[std::size_t(i)];
    const TDibImage* pic = pictureOf(c);
    if (!pic)
      return TSetupError{"Fil en cours " + std::to_string(c) + " zone " + std::to_string(s.StartEnd + i) + " hors limite !", {}, "Literal"};
    const std::int32_t length = s.WarpPictureLength[std::size_t(c)];
    // A picture without length draws no random number. With flip the offset is counted back from
    // the picture's end, so a draw of 0 gives length and not 0.
    const std::int32_t offset = length < 1 ? 0 : flip ? length - run.Random(length) : run.Random(length);
    // One sum a dent: a dent can hold every end of the run.
    if (slot.DentIndex != sumDent) {
      sum = 0;
      sumDent = slot.DentIndex;
      // Uses the dent's full list of ends, some of which are not placed yet, because each end's
      // share depends on the sum of them all.
      for (std::int32_t member : s.DentEnds[std::size_t(slot.DentIndex)]) {
        const TDibImage* mp = pictureOf(s.EndColour[std::size_t(member)]);
        if (mp) sum += std::int64_t(mp->GetWidth()) * s.EndRandomOffsets[std::size_t(member)] / 100;
      }
    }
    const std::int32_t a = pic->GetWidth() * s.EndRandomOffsets[std::size_t(i)] / 100;
    SizeEndSlot(slot, a, std::int32_t(std::min<std::int64_t>(sum, INT32_MAX)), s.DentWire, s.DentPixels);
    if (double(slot.Width) / pic->GetWidth() < 0.01) slot.Width = 1;
    s.EndPlacements[std::size_t(i)] = {offset, std::int32_t(x + slot.Gap / 2),
                                       std::int32_t(x - s.SeparatorPx + slot.DentGap / 2), slot.Width, slot.Width, c};
    SetSlotLeftover(s, i, s.DentPixels, true);
    ++i;
    // Reads the end after the one just placed, which fill.Ends had already prepared.
    if (s.EndDent[std::size_t(i)] != s.EndDent[std::size_t(i - 1)]) {
      // D counts dents with the empty ones and x is multiplied out from it, so odd slot widths
      // never shift the next dent. With 12 pixels a dent and two empty dents after the first, the
      // second starts at 36.
      D += 1 + s.EndMissDent[std::size_t(i - 1)];
      x = D * s.DentPixels;
    } else {
      x += s.EndSlots[std::size_t(i - 1)].Width + s.EndSlots[std::size_t(i - 1)].Gap;
    }
  } while (x < s.TotalWidthPx + 10 && i < MaxRunEntries);
  s.RenderedEndCount = i;
  return std::nullopt;
}

}  // namespace

// Runs after both placements, as its sizes come from the rendered counts. The towel draws also
// follow the placement's draws in the generator's order.
void BuildColourBytesAndCrossing(TSimulationContext& run) {
  const TSimulationFabric& f = run.Fabric;
  TSimulationState& s = run.State;
  if (f.TowelMode)
    for (auto& row : s.TowelRandomTable)
      for (auto& v : row) v = std::uint8_t(run.Random(10));
  TCrossingSource src;
  src.WeaveMatrix = f.WeaveMatrix;
  src.PegPlan = f.PegPlan;
  src.WeftRepeatColours.assign(f.WeftSequence.begin(), f.WeftSequence.begin() + std::clamp(f.WeftRepeat, 1, MaxSequenceEntries));
  src.PegPlanPicks = f.PegPlanPicks;
  src.DraftingRepeat = f.DraftingRepeat;
  src.ShaftCount = f.ShaftCount;
  src.JacquardMode = f.JacquardMode;
  src.FullWidthSimulation = s.FullWidthSimulation;
  src.TotalEnds = f.TotalEnds;
  // Clamped to the size of the selvedge arrays, because the copies below take this many entries
  // from their start.
  src.LeftSelvedgeEnds = std::clamp(f.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  src.RightSelvedgeEnds = std::clamp(f.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  src.LeftSelvedgeDrafting.assign(f.LeftSelvedgeDrafting.begin(), f.LeftSelvedgeDrafting.begin() + src.LeftSelvedgeEnds);
  src.RightSelvedgeDrafting.assign(f.RightSelvedgeDrafting.begin(), f.RightSelvedgeDrafting.begin() + src.RightSelvedgeEnds);
  // One end more than was rendered, and a whole peg plan of picks more, are built so that reading
  // ahead of the last thread stays inside.
  s.CrossingMatrix.Build(src, s.StartEnd, s.StartPick, s.RenderedEndCount + 1,
                         s.RenderedPickCount + 1 + f.PegPlanPicks);
  s.EndColourBytes.assign(std::size_t(s.RenderedEndCount) + 1, 0);
  for (int i = 0; i <= s.RenderedEndCount; ++i) s.EndColourBytes[std::size_t(i)] = std::uint8_t(s.EndColour[std::size_t(i)]);
  // Runs one weft repeat and one pick past the rendered picks, so a look ahead of up to a repeat
  // needs no wrapping.
  const std::size_t picks = std::size_t(s.RenderedPickCount) + std::size_t(std::max(f.WeftRepeat, 1)) + 1;
  s.PickColourBytes.assign(picks, 0);
  for (std::size_t i = 0; i < picks; ++i) s.PickColourBytes[i] = std::uint8_t(WeftColourAt(f, s.StartPick + std::int64_t(i)));
  if (f.TowelMode)
    for (int k = 0; k < DensityIndexCount; ++k) {
      // The loop's height in pixels, and 3/10 of it as the width: 12 pixels a dent, a pile height
      // of 5 and a reed number of 10 give 2 x 60 = 120 high and 36 wide.
      const std::int32_t h =
          2 * RoundInt(s.DentPixels * double(f.PileHeights[std::size_t(k)]) * double(f.ReedNumber) / 10);
      s.TowelLoopSizes[std::size_t(k)] = {h * 3 / 10, h};
    }
  // Comes after the loop sizes have been set above.
  if (f.TowelMode) BuildTowelLoopPictures(run);
}

// Each scale is the motif's pixels per millimetre over the cloth's: 400 pixels for 100 mm are 4,
// and against 8 on the cloth that gives 0.5.
void MotifScales(const TSimulationFabric& f, const TSimulationState& s, int pictureWidth, int pictureHeight,
                 double sizeX, double sizeY, double& scaleX, double& scaleY) {
  const double acrossPxPerMm =
      SafeDivide(s.DentPixels * double(f.ReedSpace) * double(f.ReedNumber), double(f.FinishedWidth) * 10);
  const double alongPxPerMm = double(f.WeftFinishedDensity) * s.PickPixels[0] / 10;
  scaleX = SafeDivide(SafeDivide(pictureWidth, sizeX), acrossPxPerMm);
  scaleY = SafeDivide(SafeDivide(pictureHeight, sizeY), alongPxPerMm);
  // If one direction has no scale both become 0, so a caller never gets a scale for one direction
  // alone.
  if (scaleX == 0 || scaleY == 0) scaleX = scaleY = 0;
}

std::int32_t WidenedRepeat(std::int32_t repeat, std::int32_t other) {
  const std::int64_t common = std::lcm<std::int64_t>(std::max(repeat, 1), std::max(other, 1));
  // A common repeat the sequences cannot hold leaves the repeat as it is.
  if (common > MaxSequenceEntries - 1) return std::max(repeat, 1);
  // Repeats a short common repeat until it reaches at least 300 entries: 12 and 8 have 24 in
  // common, times 13 makes 312.
  const std::int64_t times = common >= 300 ? 1 : (300 + common - 1) / common;
  return std::int32_t(common * times);
}

void ComposeWeaveMatrix(TSimulationFabric& f) {
  const std::int32_t picks = std::max(f.PegPlanPicks, 0), ends = std::clamp(f.DraftingRepeat, 0, MaxSequenceEntries);
  // Starts with 1 everywhere, the value of an end that stays down, so cells without a shaft or a
  // peg entry need no step of their own.
  TMatrix weave(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(ends), 1));
  for (std::int32_t e = 0; e < ends; ++e) {
    std::int32_t shaft = f.Drafting[std::size_t(e)];
    if (shaft < 0) continue;  // an end on no shaft never rises
    // A shaft number beyond the count uses the last shaft.
    if (f.ShaftCount > 0) shaft = std::min(shaft, f.ShaftCount - 1);
    for (std::int32_t p = 0; p < picks; ++p) {
      const auto& row = f.PegPlan[std::size_t(p)];
      weave[std::size_t(p)][std::size_t(e)] = std::size_t(shaft) < row.size() ? row[std::size_t(shaft)] : 1;
    }
  }
  if (std::int64_t(f.PegPlan.size()) < picks) return;  // a peg plan shorter than its count: keep the weave
  f.WeaveMatrix = std::move(weave);
}

// Gives the tables back for the next run. Afterwards s holds whatever was kept before, so call it
// only when nothing reads the run's per-entry tables any more.
void KeepRunTables(TSimulationState& s) {
  TKeptRunTables& k = KeptRunTables();
  std::lock_guard<std::mutex> lock(k.Lock);
  SwapRunTables(s, k.Tables);
}

// Builds the whole state of a run: checks, yarn scale, pixel sizes, picture size, yarn pictures,
// zones and buffers, then the placement. Each step reads what earlier ones stored in run.State, so
// the order is fixed. run.Fabric is changed on the way.
std::optional<TSetupError> PrepareSimulationGeometry(TSimulationContext& run, const TMemoryFacts& memory) {
  TSimulationFabric& f = run.Fabric;
  const TSimulationSettings& st = run.Settings;
  const TSimulationRequest& r = run.Request;
  run.Buffers.Release();
  run.State = TSimulationState{};
  TSimulationState& s = run.State;
  // Must follow the assignment above, which would otherwise throw the borrowed tables away.
  TakeRunTables(s);
  // Pictures derived the same way from the same pixels as in the last run are
  // taken as they are; the last run's others go once the layout is done.
  TDerivedPicturesOfRun derived;
  s.SimulationMode = r.Mode;
  s.SimulationResolution = r.Resolution;
  s.StartEnd = std::clamp(r.StartEnd, 0, MaxSequenceEntries - 1);
  s.StartPick = std::clamp(r.StartPick, 0, MaxSequenceEntries - 1);
  s.RoundFloatEnds = r.RoundFloatEnds;
  s.BackSide = r.BackSide;
  s.NewSimulationMethod = st.NewSimulationMethod;
  s.OptimizedDpi = st.OptimizedDpi;
  s.FullWidthSimulation = st.FullWidthSimulation;
  s.PreciseDensities = st.PreciseDensities;

  // Preparation of the copy.
  if (f.JacquardMode) f.ShaftCount = 0;
  else if (r.Mode != 4 && r.Mode != 5) ComposeWeaveMatrix(f);
  // The dent count and the full-width tables both read BodyEnds, so it is derived before either.
  f.BodyEnds = f.TotalEnds - f.LeftSelvedgeEnds - f.RightSelvedgeEnds;

  // The checks test the values: nothing here relies on a trap.
  if (!std::isfinite(st.DisplayWidthValue) || !(st.DisplayWidthValue > 0)) return DmError("IDS_1168");
  s.SimulationDisplayScale = 150.0 / st.DisplayWidthValue;
  if (!std::isfinite(s.SimulationDisplayScale)) return DmError("IDS_1168");
  ComputeMissDentSum(f, s);
  const float zoom = float(st.ZoomFactor);
  // Tested as a float: a double too large for it has become infinite and one too small has become
  // 0, and both are refused.
  if (!std::isfinite(zoom) || !(zoom > 0) || !std::isfinite(1.0 / double(zoom))) return DmError("IDS_1169");
  s.ZoomFactor = zoom;
  s.InvZoom = 1.0 / double(zoom);
  if (!std::isfinite(double(f.SeparatorPercent)) || f.SeparatorPercent > 100 || f.SeparatorPercent < 0)
    return DmError("IDS_1170");
  if (auto e = ValidateGeometryInputs(f)) return e;

  for (int i = 0; i < std::clamp(f.WarpColourCount, 0, MaxColourSlots); ++i)
    s.WarpOverhangYarns = s.WarpOverhangYarns || YarnHasOverhang(f.WarpYarns[std::size_t(i)]);
  for (int i = 0; i < std::clamp(f.WeftColourCount, 0, MaxColourSlots); ++i)
    s.WeftOverhangYarns = s.WeftOverhangYarns || YarnHasOverhang(f.WeftYarns[std::size_t(i)]);

  // Yarn size n and resolution.
  const double variation = std::max(st.YarnSizeVariation, 1) / 100.0;
  // Carries one more than the size in use, which is taken off again below: a YarnSize of 0 ends up
  // as 10 pixels, a YarnSize of 5 as 5.
  int n = r.YarnSize == 0 ? 11 : r.YarnSize + 1;
  s.FinestYarnIndex = FindFinestYarnIndex(f);
  s.CoarsestYarnIndex = FindCoarsestYarnIndex(f);
  s.FinestYarnDiameter = SlotDiameter(f, s.FinestYarnIndex);
  s.CoarsestYarnDiameter = SlotDiameter(f, s.CoarsestYarnIndex);
  if (!(s.FinestYarnDiameter > 0)) return Refusal("IDS_4");
  const double ratio = s.CoarsestYarnDiameter / s.FinestYarnDiameter;
  if (s.NewSimulationMethod && s.OptimizedDpi) {
    n = 11;
    // Thins the finest yarn so that the coarsest does not grow too thick. With a variation of 2
    // and yarns 5 times apart, n goes from 11 to 2 x 11 / 5 = 4.4, so 4.
    if (ratio > variation) n = RoundInt(variation * 100 * n * s.FinestYarnDiameter / (s.CoarsestYarnDiameter * 100));
    // The resolution at which the finest yarn is n pixels thick: 11 pixels for 0.5 mm give 558.8,
    // so 559 dpi.
    s.SimulationResolution = RoundInt(n * 25.4 / s.FinestYarnDiameter);
  }
  n = std::max(n - 1, 1);
  if (s.SimulationResolution < 1) return Refusal("IDS_5");
  if (s.NewSimulationMethod) {
    FindFinestYarnIndex(f);
    ScaleYarnPicturesByResolution(run);
    if (s.WarpOverhangYarns || s.WeftOverhangYarns) ScaleOverhangPicturesByResolution(run);
  } else {
    // The same limit on the older path, but applied after the 1 was taken off and never below one
    // pixel.
    if (ratio > variation) n = std::max(RoundInt(variation * 100 * n * s.FinestYarnDiameter / (s.CoarsestYarnDiameter * 100)), 1);
    ScaleYarnPicturesBySize(run, n);
    if (s.WarpOverhangYarns || s.WeftOverhangYarns) ScaleOverhangPicturesBySize(run, n);
  }
  s.YarnPixels = n;
  // Pixels per millimetre from either method: 300 dpi give 11.81, and 10 pixels on a 0.5 mm yarn
  // give 20.
  s.PxPerMm = s.NewSimulationMethod ? s.SimulationResolution / 25.4 : n / s.FinestYarnDiameter;

  // Reed space from the dents, then the pixel sizes and the picture.
  f.ReedSpace = std::nearbyint(double(CountTotalDentsOfCopy(f)) * 100.0 / double(f.ReedNumber)) / 100.0L;
  // The space is now dents over reed number to two decimals, such as 1750 / 12 = 145.83, whatever
  // the document held. The pixel sizes below divide by a density made from it.
  if (!(f.ReedSpace > 0)) return Refusal("IDS_1");
  s.SeveralWeftDensities = HasSeveralWeftDensities(f);
  ComputePixelSizes(f, s, n);
  if (auto e = ComputePictureSize(f, s, r, n)) return e;

  // Yarn pictures laid out for the picture, before the budget that counts them.
  for (std::size_t sc = 0; sc < s.ScaledWarpPictures.size(); ++sc) {
    // An empty slot counts as success and false means that a picture could not be made. Warp
    // pictures are widened along the yarn by the picture's height, then turned, so that afterwards
    // their width is the yarn's thickness.
    auto layWarp = [&](std::shared_ptr<TDibImage>& p) -> bool {
      if (!p) return true;
      const int extra = int(std::min<std::int64_t>(s.TotalHeightPx, INT32_MAX));
      p = DerivedPicture(*p, {int(TDerivation::WidenAndTurn), extra, 0}, [&] {
        auto wide = WidenYarnPicture(*p, extra);
        return wide ? TurnYarnPicture(*wide) : nullptr;
      });
      return p != nullptr;
    };
    auto layWeft = [&](std::shared_ptr<TDibImage>& p) -> bool {
      if (!p) return true;
      const int extra = int(std::min<std::int64_t>(s.TotalWidthPx, INT32_MAX));
      p = DerivedPicture(*p, {int(TDerivation::Widen), extra, 0}, [&] { return WidenYarnPicture(*p, extra); });
      return p != nullptr;
    };
    // Taken before the pictures are laid out: later the warp picture is turned and the weft
    // picture longer, and the width would no longer be the yarn's own length.
    if (s.ScaledWarpPictures[sc]) s.WarpPictureLength[sc] = s.ScaledWarpPictures[sc]->GetWidth();
    if (s.ScaledWeftPictures[sc]) s.WeftPictureLength[sc] = s.ScaledWeftPictures[sc]->GetWidth();
    bool ok = layWarp(s.ScaledWarpPictures[sc]) && layWeft(s.ScaledWeftPictures[sc]);
    if (YarnHasOverhang(f.WarpYarns[sc]))
      ok = ok && layWarp(s.ScaledWarpOverhangPictures1[sc]) && layWarp(s.ScaledWarpOverhangPictures2[sc]);
    if (YarnHasOverhang(f.WeftYarns[sc]))
      ok = ok && layWeft(s.ScaledWeftOverhangPictures1[sc]) && layWeft(s.ScaledWeftOverhangPictures2[sc]);
    if (!ok) return DmError("IDS_1176");
  }
  // Called once all pictures of this run have been asked for, so that those still in use are not
  // let go.
  derived.Finish();

  // Memory budget, zones and buffers.
  const bool withWork = st.Effects.FeltingActive || st.Effects.WashingActive || st.AnyYarnWithPile;
  const bool withOverhang = !f.TowelMode && s.WeftOverhangYarns;
  const std::int64_t rowBytes = TSimulationBuffers::BytesPerRow(s.TotalWidthPx, withWork, withOverhang);
  // The yarn pictures are counted in their laid-out form, which is why the budget comes after the
  // loop above.
  const std::int64_t fixedBytes = YarnPictureBytes(s) + CrossingBytesBound(f, s.FullWidthSimulation);
  if (auto e = ComputeMemoryBudget(s, memory, st.SecureMemoryStack, st.MemoryLimitMB, rowBytes, fixedBytes)) return e;
  const int width = int(s.TotalWidthPx);
  std::int64_t h = std::min<std::int64_t>(s.ZoneHeightPx, INT32_MAX);
  SimulationBufferCache::KeepOnly(width, int(h));
  bool pictures = false;
  // The estimate can exceed what the system really grants, so up to three heights are tried, such
  // as 4000, 2000 and 1000 rows.
  for (int attempt = 0; attempt < 3 && h >= 1 && !pictures; ++attempt) {
    pictures = run.Buffers.AllocatePictures(width, int(h), withWork);
    if (!pictures) h /= 2;
  }
  if (!pictures) {
    run.Buffers.Release();
    return DmError("IDS_1176");
  }
  // A halved zone height means more zones: the count follows it.
  s.ZoneHeightPx = h;
  s.ZoneCount = std::int32_t(s.TotalHeightPx / h);
  s.PartialRows = s.TotalHeightPx % h;
  s.LastZonePartial = s.PartialRows != 0;
  // Uses the height that the pictures finally got. A failure here releases everything and refuses
  // the run; no smaller height is tried.
  if (!run.Buffers.AllocateLayers(width, int(h), withOverhang)) {
    run.Buffers.Release();
    return DmError("IDS_1177");
  }

  if (st.Effects.SeersuckerActive) {
    // These draws come before those of the yarn tables and the placement, so switching the effect
    // on also changes the random numbers they get.
    s.SeersuckerColumnRandom.resize(std::size_t(width));
    for (auto& v : s.SeersuckerColumnRandom) v = std::uint8_t(run.Random(50));
  }
  const std::int64_t unit = s.NewSimulationMethod ? s.SimulationResolution : n;
  const std::int64_t divisor = s.NewSimulationMethod ? 100 : 10;
  // Follows the picture's scale: a dispersion of 3 gives 3 x 2 x 300 / 100 = 18 pixels at 300 dpi,
  // or 6 pixels with n = 10 in the older method.
  s.FeltingPx = std::int32_t(std::int64_t(st.Effects.FeltingDispersion) * 2 * unit / divisor);
  s.WashingPx = std::int32_t(std::int64_t(st.Effects.WashingDispersion) * 2 * unit / divisor);

  TRunTableFill fill(run, st.IndependentSelvedges);
  fill.Start();
  // Needs the final zone height and count, which may have changed while the buffers were
  // allocated.
  if (auto e = PlacePicks(run, fill)) return e;
  if (auto e = PlaceEnds(run, fill, s.PlacedHeightPx % 2 != 0)) return e;
  BuildColourBytesAndCrossing(run);
  return std::nullopt;
}
