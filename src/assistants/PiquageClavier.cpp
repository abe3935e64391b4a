// Denting text capture and application.
#include "assistants/PiquageClavier.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "document/DM.h"
#include "document/SequenceText.h"

namespace {

// One "-" of the text: the ends of a dent, or 0 for an empty dent.
std::optional<std::vector<std::int64_t>> ReadDents(std::string_view text) {
  auto once = ExpandSequenceGroups(text);
  if (!once) return std::nullopt;
  std::string lower = *once;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto twice = ExpandSequenceGroups(lower);
  if (!twice) return std::nullopt;
  std::vector<std::int64_t> dents;
  std::int64_t pending = 0;
  for (char c : *twice) {
    if (c >= '0' && c <= '9') {
      pending = std::min<std::int64_t>(pending * 10 + (c - '0'), MaxSequenceCount);
    } else if (c == '-') {
      dents.push_back(pending);
      pending = 0;
    }
    // Spaces, line breaks and other characters between the dents are skipped.
  }
  return dents;
}

}  // namespace

std::string& PreviousDentingText() {
  static std::string text;
  return text;
}

std::string CaptureDentingText(const TDM& dm) { return dm.BuildDentingText(); }

TDentingApplication ApplyDentingText(TDM& dm, std::string_view text, bool clearEmptyDents, bool undo) {
  TDentingApplication result;
  auto dents = ReadDents(text);
  std::int64_t ends = 0;
  if (dents)
    for (auto n : *dents) ends = std::min(ends + n, MaxSequenceCount);
  result.TooLong = !dents || ends > MaxSequenceEntries;
  if (ends == 0 || result.TooLong) return result;
  if (undo) dm.TakeUndoSnapshot();

  auto& d = dm.Doc();
  if (clearEmptyDents) std::fill(d.MissDents.begin(), d.MissDents.end(), 0);
  std::uint8_t v = 1;
  std::int32_t e = 0;
  for (auto n : *dents) {
    if (n > 0) {
      v = std::uint8_t(1 - v);
      for (std::int64_t k = 0; k < n; ++k, ++e) {
        d.Denting[std::size_t(e)] = v;
        d.MissDents[std::size_t(e)] = 0;
      }
    } else if (e > 0) {
      // An empty dent follows the last end so far; before the first end there is none to follow.
      ++d.MissDents[std::size_t(e - 1)];
    }
  }
  d.DentingRepeat = e;
  if (d.DentingRepeat > d.DraftingRepeat) {
    dm.RepeatDrafting();
    d.DraftingRepeat = d.DentingRepeat;
    dm.RepeatDrafting();
  }
  dm.NormaliseDentingAtMissDents();
  dm.RepeatDenting();
  dm.RepeatDrafting();
  if (!undo) dm.SetModified(true);
  result.Applied = true;
  return result;
}
