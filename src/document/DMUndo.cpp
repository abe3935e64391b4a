// The one-level undo of the dobby editors: a full copy of the sequences,
// counts, peg plan and colour counts, written back as a whole.
#include "document/DM.h"
#include "platform/UserInterface.h"

void TDM::SetModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  Notify([modified](IFabricObserver& o) { o.ModifiedChanged(modified); });
}

void TDM::TakeUndoSnapshot() {
  // Every editor takes the snapshot just before it changes the document.
  SetModified(true);
  const auto& d = Doc();
  auto& u = UndoSet;
  u.WarpRepeat = d.WarpRepeat;
  u.WarpSequence = d.WarpSequence;
  u.DraftingRepeat = d.DraftingRepeat;
  u.Drafting = d.Drafting;
  u.DentingRepeat = d.DentingRepeat;
  u.Denting = d.Denting;
  u.MissDents = d.MissDents;
  u.WeftRepeat = d.WeftRepeat;
  u.WeftSequence = d.WeftSequence;
  u.RegulatorRepeat = d.RegulatorRepeat;
  u.RegulatorSequence = d.RegulatorSequence;
  u.DensityRepeat = d.DensityRepeat;
  u.DensitySequence = d.DensitySequence;
  u.ShaftCount = d.ShaftCount;
  u.PegPlanPicks = d.PegPlanPicks;
  if (!d.JacquardMode) {
    ResizeMatrix(u.PegPlan, d.PegPlanPicks, d.ShaftCount);
    for (std::int32_t p = 0; p < d.PegPlanPicks; ++p)
      for (std::int32_t s = 0; s < d.ShaftCount; ++s) u.PegPlan[p][s] = d.PegPoint(p, s);
    u.HasWeaveMatrix = false;
    u.WeaveMatrix.clear();
  } else {
    // The card is a jacquard fabric's weave itself: keep it with the rest,
    // and the per-pick sequences that applying a card rewrites.
    u.HasWeaveMatrix = true;
    u.WeaveMatrix = d.WeaveMatrix;
    u.PickRegulatorValues = d.PickRegulatorValues;
    u.PileHeightRepeat = d.PileHeightRepeat;
    u.PileHeightSequence = d.PileHeightSequence;
    u.TowelPickFlagsRepeat = d.TowelPickFlagsRepeat;
    u.TowelPickFlags = d.TowelPickFlags;
    u.TowelPickEndsRepeat = d.TowelPickEndsRepeat;
    u.TowelPickEnds = d.TowelPickEnds;
    u.SelvedgeWeaveRepeat = d.SelvedgeWeaveRepeat;
    u.SelvedgeWeaveSequence = d.SelvedgeWeaveSequence;
  }
  u.WarpColourCount = d.WarpColourCount;
  u.WeftColourCount = d.WeftColourCount;
  u.KeepsMode = false;
}

void TDM::TakeConversionUndoSnapshot() {
  TakeUndoSnapshot();
  const auto& d = Doc();
  auto& u = UndoSet;
  u.KeepsMode = true;
  u.JacquardMode = d.JacquardMode;
  u.PegPlan = d.PegPlan;
  u.HasWeaveMatrix = true;
  u.WeaveMatrix = d.WeaveMatrix;
}

void TDM::RestoreUndoSnapshot() {
  SetModified(true);
  auto& d = Doc();
  const auto& u = UndoSet;
  d.WarpRepeat = u.WarpRepeat;
  d.WarpSequence = u.WarpSequence;
  d.DraftingRepeat = u.DraftingRepeat;
  d.Drafting = u.Drafting;
  d.DentingRepeat = u.DentingRepeat;
  d.Denting = u.Denting;
  d.MissDents = u.MissDents;
  d.WeftRepeat = u.WeftRepeat;
  d.WeftSequence = u.WeftSequence;
  d.RegulatorRepeat = u.RegulatorRepeat;
  d.RegulatorSequence = u.RegulatorSequence;
  d.DensityRepeat = u.DensityRepeat;
  d.DensitySequence = u.DensitySequence;
  d.ShaftCount = u.ShaftCount;
  d.PegPlanPicks = u.PegPlanPicks;
  if (u.KeepsMode) {
    // Before a conversion: the fabric comes back whole, in its own mode.
    d.JacquardMode = u.JacquardMode;
    d.PegPlan = u.PegPlan;
    d.WeaveMatrix = u.WeaveMatrix;
  }
  if (!d.JacquardMode) {
    if (!u.KeepsMode) {
      // The saved plan may be smaller (a snapshot of a jacquard fabric keeps
      // an older one): points it doesn't have come back as 0.
      ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount);
      for (std::int32_t p = 0; p < d.PegPlanPicks; ++p) {
        for (std::int32_t s = 0; s < d.ShaftCount; ++s) {
          bool saved = std::size_t(p) < u.PegPlan.size() && std::size_t(s) < u.PegPlan[p].size();
          d.PegPlan[p][s] = saved ? u.PegPlan[p][s] : 0;
        }
      }
    }
  } else if (u.HasWeaveMatrix) {
    d.WeaveMatrix = u.WeaveMatrix;
    d.PickRegulatorValues = u.PickRegulatorValues;
    d.PileHeightRepeat = u.PileHeightRepeat;
    d.PileHeightSequence = u.PileHeightSequence;
    d.TowelPickFlagsRepeat = u.TowelPickFlagsRepeat;
    d.TowelPickFlags = u.TowelPickFlags;
    d.TowelPickEndsRepeat = u.TowelPickEndsRepeat;
    d.TowelPickEnds = u.TowelPickEnds;
    d.SelvedgeWeaveRepeat = u.SelvedgeWeaveRepeat;
    d.SelvedgeWeaveSequence = u.SelvedgeWeaveSequence;
  }
  d.WarpColourCount = u.WarpColourCount;
  d.WeftColourCount = u.WeftColourCount;
}

void TDM::UndoEdit() {
  // The snapshot of a jacquard fabric holds its card: undo it too.
  RestoreUndoSnapshot();
  Notify([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
    o.TechnicalSectionResize();
  });
}
