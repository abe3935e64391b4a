#include "assistants/DraftWizard.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "document/DM.h"
#include "document/FabricDocument.h"

TDraftWizard::TDraftWizard(TDM& dm, std::int32_t& cursor) : dm_(dm), cursor_(cursor) {
  // One repeat for both: their least common multiple, which keeps every end's
  // shaft and dent. Cutting the denting to the drafting's repeat would change
  // the dents of the ends past it before any undo point is taken.
  auto& d = dm_.Doc();
  const std::int64_t a = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const std::int64_t b = std::clamp(d.DentingRepeat, 1, MaxSequenceEntries);
  const std::int64_t common = std::lcm(a, b);
  // Repeats with no common one inside the warp stay as they are.
  if (common > MaxSequenceEntries) return;
  for (std::int64_t i = a; i < common; ++i) d.Drafting[std::size_t(i)] = d.Drafting[std::size_t(i % a)];
  for (std::int64_t i = b; i < common; ++i) {
    d.Denting[std::size_t(i)] = d.Denting[std::size_t(i % b)];
    d.MissDents[std::size_t(i)] = d.MissDents[std::size_t(i % b)];
  }
  d.DraftingRepeat = d.DentingRepeat = std::int32_t(common);
}

void TDraftWizard::TakeUndoOnce() {
  if (!undoPending_) return;
  undoPending_ = false;
  dm_.TakeUndoSnapshot();
}

bool TDraftWizard::EnterShaft(int shaft) {
  if (cursor_ < 0 || cursor_ >= MaxSequenceEntries || shaft < 1) return false;
  TakeUndoOnce();
  auto& d = dm_.Doc();
  d.Drafting[std::size_t(cursor_)] = shaft - 1;
  d.DraftingRepeat = std::max(d.DraftingRepeat, cursor_ + 1);
  ++cursor_;
  return true;
}

int DentsInRepeat(const TDM& dm) {
  const auto& d = dm.Doc();
  const int repeat = std::clamp(d.DentingRepeat, 1, MaxSequenceEntries);
  int dents = 1;
  for (int i = 1; i < repeat; ++i) dents += d.Denting[std::size_t(i)] != d.Denting[std::size_t(i - 1)];
  return dents;
}

std::optional<int> TDraftWizard::EnterDent(int ends) {
  const std::int64_t c = cursor_, last = c + ends - 1;
  if (ends < 1 || c < 0 || last >= MaxSequenceEntries) return std::nullopt;
  TakeUndoOnce();
  auto& d = dm_.Doc();
  // Dents alternate 0 and 1; the first dent of the warp is 0.
  const int previous = c > 0 ? d.Denting[std::size_t(c - 1)] : 1;
  const auto v = std::uint8_t((previous + 1) % 2);
  for (std::int64_t i = c; i <= last; ++i) d.Denting[std::size_t(i)] = v;
  d.DentingRepeat = std::max<std::int32_t>(d.DentingRepeat, std::int32_t(last + 1));
  cursor_ = std::int32_t(last + 1);

  int shown = ends;
  const std::int64_t repeat = std::max(d.DentingRepeat, 1);
  // The repeat wraps: its first dent continues this one when it has the same parity.
  if (d.Denting[std::size_t((last + 1) % repeat)] == v && DentsInRepeat(dm_) > 1) {
    std::int64_t e = 1;
    while (e <= repeat && d.Denting[std::size_t((last + e) % repeat)] == v) ++e;
    shown += int(e - 1);
  }
  return shown;
}

bool TDraftWizard::AddMissDent() {
  // A count a file left at the int32 limit would wrap to a negative one.
  if (!CanAddMissDent() || dm_.Doc().MissDents[std::size_t(cursor_ - 1)] == INT32_MAX) return false;
  TakeUndoOnce();
  dm_.Doc().MissDents[std::size_t(cursor_ - 1)] += 1;
  dm_.NormaliseDentingAtMissDents();
  dm_.RepeatDenting();
  return true;
}

void TDraftWizard::ClearMissDents() {
  TakeUndoOnce();
  dm_.Doc().MissDents.fill(0);
}

void TDraftWizard::Next() {
  // One past the last end is as far as the cursor goes: entries there are refused.
  if (cursor_ < MaxSequenceEntries) ++cursor_;
}

bool TDraftWizard::GoTo(std::int64_t position) {
  if (position < 1 || position > MaxSequenceEntries) return false;
  cursor_ = std::int32_t(position - 1);
  return true;
}

void TDraftWizard::Ok() {
  auto& d = dm_.Doc();
  const std::int32_t repeat = std::max(d.DraftingRepeat, d.DentingRepeat);
  d.DraftingRepeat = d.DentingRepeat = repeat;
  dm_.RepeatDrafting();
  dm_.RepeatDenting();
  if (dm_.HasMissDents()) dm_.NormaliseDentingAtMissDents();
}
