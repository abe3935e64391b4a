// Variants of the literal-sequence reading for the assistants' dialogs.
#include "assistants/SequenceParsers.h"

#include <vector>

namespace {

// Values outside a byte become 0 instead of wrapping: the cast alone would turn 259 into 3.
std::uint8_t StoredValue(std::int32_t v) { return v >= 0 && v <= 255 ? std::uint8_t(v) : 0; }

}  // namespace

TSequenceRuns ReadSequenceVariant(std::string_view text, const TSequenceVariant& variant) {
  return ReadSequenceRuns(text, variant.Passes, variant.Symbols, variant.Capacity);
}

std::int64_t SequenceTextTotal(std::string_view text) {
  return SumSequenceCounts(text, SequenceVariants::TotalPasses).value_or(0);
}

std::string SingleRunText(int value, const TColourLetters& letters) {
  return "1" + letters[StoredValue(value)];
}

// Narrows the values to bytes for FoldSequenceRuns and hands it the text for a short list ready
// made, built from the stored first entry or, for an empty list, from first.
std::string FoldStoredList(std::span<const std::int32_t> values, const TColourLetters& letters, std::int32_t first) {
  std::vector<std::uint8_t> v;
  v.reserve(values.size());
  for (auto x : values) v.push_back(StoredValue(x));
  return FoldSequenceRuns(v, letters, SingleRunText(values.empty() ? first : values[0], letters));
}
