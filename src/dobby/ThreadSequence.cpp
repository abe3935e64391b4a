/*
 * Routes each read or edit to the warp or the weft side of one shared data module, chosen by
 * direction at the call. An object holds just a reference and the direction, so copies work on the
 * same document, and const methods still change it. Writing through Entries or Repeat doesn't
 * continue the pattern; Refill must follow.
 */
#include "dobby/ThreadSequence.h"

#include <algorithm>

#include "document/DM.h"

TThreadSequence::TThreadSequence(TDM& dm, TSequenceDirection direction) : dm_(dm), direction_(direction) {}

TThreadSequence TThreadSequence::Other() const {
  return TThreadSequence(dm_, IsWarp() ? TSequenceDirection::Weft : TSequenceDirection::Warp);
}

TByteSequence& TThreadSequence::Entries() const { return IsWarp() ? dm_.Doc().WarpSequence : dm_.Doc().WeftSequence; }

std::int32_t& TThreadSequence::Repeat() const { return IsWarp() ? dm_.Doc().WarpRepeat : dm_.Doc().WeftRepeat; }

void TThreadSequence::Refill() const {
  if (IsWarp()) dm_.RepeatWarpSequence();
  else dm_.RepeatWeftSequence();
}

void TThreadSequence::SetRepeat(std::int32_t n) const {
  // Stored before Refill, which takes no count of its own.
  Repeat() = std::clamp(n, 1, MaxSequenceEntries);
  Refill();
}

std::uint8_t TThreadSequence::CurrentColour() const {
  return std::uint8_t(std::clamp(IsWarp() ? dm_.CurrentWarpColour : dm_.CurrentWeftColour, 0, MaxColourSlots - 1));
}

bool TThreadSequence::Locked(std::uint8_t entry) const {
  // The bound is tested first, so entry 255 counts as unlocked and never indexes the locks.
  return entry < 16 && (IsWarp() ? dm_.WarpColourLocks : dm_.WeftColourLocks)[entry];
}

bool TThreadSequence::Writable(std::uint8_t entry) const { return entry < MaxColourSlots || (!IsWarp() && entry == 255); }

bool TThreadSequence::PaintsNoWeft() const { return !IsWarp() && dm_.NoWeftMode; }

std::int32_t TThreadSequence::ColourCount() const {
  return IsWarp() ? dm_.Doc().WarpColourCount : dm_.Doc().WeftColourCount;
}

void TThreadSequence::SetColourCount(std::int32_t count) const {
  if (IsWarp()) dm_.SetWarpColourCount(count);
  else dm_.SetWeftColourCount(count);
}

void TThreadSequence::RecountColours() const {
  SetColourCount(IsWarp() ? dm_.CountWarpColoursUsed() : dm_.CountWeftColoursUsed());
}

void TThreadSequence::CountCurrentColour() const {
  const int current = CurrentColour();
  // Slots count from 0: colour 5 with a count of 4 gives 6, while a count of 6 stays.
  if (current > ColourCount() - 1) SetColourCount(current + 1);
}

TThreadRun TThreadSequence::ColourRunAt(int i) const {
  constexpr int last = MaxSequenceEntries - 1;
  const TByteSequence& s = Entries();
  i = std::clamp(i, 0, last);
  const int r = std::clamp(Repeat(), 1, MaxSequenceEntries);
  const std::uint8_t c = s[std::size_t(i)];
  // Without this case the run would spill into the continued copies.
  if (std::all_of(s.data(), s.data() + r, [c](std::uint8_t v) { return v == c; })) return {0, r - 1};
  // Growth may cross the repeat's end: 1 1 2 1 repeated, from entry 3, gives 3..5.
  TThreadRun run{i, i};
  while (run.First > 0 && s[std::size_t(run.First - 1)] == c) --run.First;
  while (run.Last < last && s[std::size_t(run.Last + 1)] == c) ++run.Last;
  return run;
}
