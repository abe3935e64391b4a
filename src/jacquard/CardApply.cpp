// Applying the card: the card becomes the fabric's weave matrix and its pick
// strip the per-pick sequences, after an undo snapshot of everything it
// rewrites. Also the question that drops the card before a save.
#include <algorithm>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"

void TJacquardDesign::ApplyFinalWeaveToFabric() {
  auto& d = Doc();
  const TZDataBitMap* card = d.FinalWeaveMap.get();
  if (!RasterHoldsData(card)) return;
  const int H = card->Height(), W = card->Width();
  // The sequences hold 50000 entries: a larger card cannot be woven from them.
  if (H > MaxCardSide || W > MaxCardSide) {
    ShowLangMessage("JacCardTooLarge", " " + std::to_string(W) + " x " + std::to_string(H), TMsgKind::Warning);
    return;
  }
  const TZDataBitMap* strip = d.FinalWeavePickStrip.get();
  if (!RasterHoldsData(strip) || strip->Height() != H || strip->Width() < 9) return;
  if (UI().Ask(LangText("IDS_1763"), TMsgButtons::YesNo) != TAnswer::Yes) return;
  dm_.TakeUndoSnapshot();
  ResizeMatrix(d.WeaveMatrix, H, W, 1);
  d.PegPlanPicks = H;
  d.DraftingRepeat = W;
  switch (d.JacquardFabricKind) {
    case 0:
    case 2:
      d.WarpRepeat = 1;
      d.WarpSequence[0] = 0;
      d.RegulatorRepeat = 1;
      d.RegulatorSequence[0] = 0;
      break;
    case 1:
      d.RegulatorRepeat = H;
      d.WarpRepeat = W;
      break;
    case 3:
      d.WarpRepeat = 2;
      d.WarpSequence[0] = 0;
      d.WarpSequence[1] = 1;
      d.RegulatorRepeat = 1;
      d.RegulatorSequence[0] = 0;
      break;
    default: break;
  }
  d.DensityRepeat = d.WeftRepeat = d.PileHeightRepeat = H;
  d.TowelPickFlagsRepeat = d.TowelPickEndsRepeat = d.SelvedgeWeaveRepeat = H;
  const bool towel = d.TowelMode && strip->Width() >= 15;
  const int regulatorRepeat = std::clamp(d.RegulatorRepeat, 1, MaxSequenceEntries);
  for (int i = 0; i < H; ++i) {
    const std::uint8_t* s = strip->Rows()[std::size_t(H - 1 - i)];
    const std::size_t at = std::size_t(i);
    d.WeftSequence[at] = s[0] == EmptyPickCode ? 255 : std::uint8_t(s[0] - 16);
    d.RegulatorSequence[std::size_t(i % regulatorRepeat)] = s[3] == 32 ? 1 : 0;
    d.DensitySequence[at] = std::uint8_t(s[5] - 230);
    d.SelvedgeWeaveSequence[at] = std::uint8_t(s[7] - 230);
    if (towel) {
      d.TowelPickFlags[at] = s[9] == 32 ? 1 : 0;
      d.PileHeightSequence[at] = std::uint8_t(s[11] - 230);
      d.TowelPickEnds[at] = s[13] == 32 ? 1 : 0;
    }
    const std::uint8_t* cells = card->Rows()[std::size_t(H - 1 - i)];
    auto& row = d.WeaveMatrix[at];
    for (int j = 0; j < W; ++j) row[std::size_t(j)] = cells[j] == CardWarpUp ? 0 : 1;
  }
  if (d.JacquardFabricKind == 1 && RasterHoldsData(d.FinalWeaveEndStrip.get()))
    for (int j = 0; j < W; ++j) d.WarpSequence[std::size_t(j)] = d.FinalWeaveEndStrip->GetByte(j, 0);
  dm_.RepeatWarpSequence();
  dm_.RepeatWeftSequence();
  dm_.RepeatDenting();
  dm_.RepeatRegulator();
  // The other per-pick sequences got a new repeat too: keep their tails continued.
  dm_.RepeatDensityPattern();
  dm_.RepeatPileHeights();
  dm_.RepeatTowelSequences();
  dm_.RepeatSelvedgeWeaves();
  dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
  d.FinalWeaveApplied = true;
  if (CloseColourwayForm) CloseColourwayForm();
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
    o.FillLayers();
  });
}

void TJacquardDesign::AskClearFinalWeave() {
  const auto& d = Doc();
  if (!d.JacquardMode || !RasterHoldsData(d.FinalWeaveMap.get())) return;
  if (UI().Ask(LangText("IDS_1772"), TMsgButtons::YesNo) == TAnswer::Yes) ClearFinalWeaveMaps();
}
