// The single saved set of the dobby editors' undo: full 50000-entry copies
// of the sequences with their repeats, the shaft and pick counts, the peg
// plan and the colour counts; for a jacquard fabric also the card, and
// before a conversion the mode.
#pragma once

#include <cstdint>

#include "document/FabricTypes.h"

struct TUndoSet {
  std::int32_t WarpRepeat = 0;
  TByteSequence WarpSequence{0};
  std::int32_t DraftingRepeat = 0;
  TIntSequence Drafting{0};
  std::int32_t DentingRepeat = 0;
  TByteSequence Denting{0};
  TIntSequence MissDents{0};
  std::int32_t WeftRepeat = 0;
  TByteSequence WeftSequence{0};
  std::int32_t RegulatorRepeat = 0;
  TByteSequence RegulatorSequence{0};
  std::int32_t DensityRepeat = 0;
  TByteSequence DensitySequence{0};
  TByteSequence PickRegulatorValues{0};
  // The per-pick sequences that applying a jacquard card rewrites.
  std::int32_t PileHeightRepeat = 0;
  TByteSequence PileHeightSequence{0};
  std::int32_t TowelPickFlagsRepeat = 0;
  TByteSequence TowelPickFlags{0};
  std::int32_t TowelPickEndsRepeat = 0;
  TByteSequence TowelPickEnds{0};
  std::int32_t SelvedgeWeaveRepeat = 0;
  TByteSequence SelvedgeWeaveSequence{0};
  std::int32_t ShaftCount = 0;
  std::int32_t PegPlanPicks = 0;
  TMatrix PegPlan;
  std::int32_t WarpColourCount = 0;
  std::int32_t WeftColourCount = 0;
  // The card of a jacquard fabric; its edits are undone with the rest.
  bool HasWeaveMatrix = false;
  TMatrix WeaveMatrix;
  // A conversion between dobby and jacquard also keeps the mode, the peg
  // plan and the weave as they stood, so that Undo gives the fabric back.
  bool KeepsMode = false;
  bool JacquardMode = false;
};
