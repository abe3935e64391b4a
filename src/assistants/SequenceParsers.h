// The literal-sequence variants of the assistants' dialogs: which symbols a
// dialog reads, how deep its groups are expanded and how many entries its
// list holds. The reading and folding themselves are document/SequenceText.
#pragma once

#include "document/SequenceText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TSequenceVariant {
  int Passes;                // expansions before the parse: the deepest nesting read whole
  TSequenceSymbols Symbols;
  std::size_t Capacity;      // entries of the list the dialog fills
};

namespace SequenceVariants {
// Jacquard assistant: the density text (work list, then the pick strip).
inline constexpr TSequenceVariant JacquardDensity{2, TSequenceSymbols::AtoP, 15000};
// Jacquard assistant: the warps and lats of one design colour.
inline constexpr TSequenceVariant JacquardWarp{2, TSequenceSymbols::AtoP, 10};
inline constexpr TSequenceVariant JacquardWeft{2, TSequenceSymbols::AtoPNoWeft, 10};
// Hook sequence: cut afterwards to the length of the hook table.
inline constexpr TSequenceVariant HookSequence{1, TSequenceSymbols::AtoP, 50000};
// Lattage grid row and custom lattage line: the first ten reach the pick.
inline constexpr TSequenceVariant LattageRow{2, TSequenceSymbols::AtoPNoWeft, 101};
inline constexpr std::size_t LattageSlotsPerPick = 10;
// Regulator sequence: one flag per pick.
inline constexpr TSequenceVariant Regulator{2, TSequenceSymbols::AtoZ, 15000};
// Drafting as applied: shafts A..Z.
inline constexpr TSequenceVariant DraftingApplied{4, TSequenceSymbols::AtoZ, 50000};
// Passes of the totals shown under the density and drafting texts.
inline constexpr int TotalPasses = 2;
}  // namespace SequenceVariants

// The text of a dialog read through its variant.
TSequenceRuns ReadSequenceVariant(std::string_view text, const TSequenceVariant& variant);
// The total shown under a text (counts only, two passes); 0 when the text
// expands past the text limit.
std::int64_t SequenceTextTotal(std::string_view text);
// "1" + the letter of a value: the text most dialogs show for a list of one.
std::string SingleRunText(int value, const TColourLetters& letters);
// Folds a stored int32 list (the per-colour warp and weft lists): values
// outside 0..255 fold as 0. Fewer than two entries give "1" + the letter of
// the first entry, or of first when the list is empty.
std::string FoldStoredList(std::span<const std::int32_t> values, const TColourLetters& letters,
                           std::int32_t first = 0);
