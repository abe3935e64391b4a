// Applying the card: the card becomes the fabric's weave matrix and its pick
// strip the per-pick sequences, after an undo snapshot of everything it
// rewrites. Also the question that drops the card before a save, and the
// check that the fabric still weaves the design's card before an export.
#include <algorithm>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardFingerprint.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"


// Two stages: the fingerprint of everything beside the design picture, then the picture itself. A
// caller that already has either part passes it in to save the hashing; 0 can mean "not given" for
// beside because Value() never returns 0.
std::uint64_t TJacquardDesign::CardInputsFingerprint(const std::vector<std::uint64_t>* designBlocks, std::uint64_t beside) const {
  TCardFingerprint f;
  f.Add(beside ? beside : CardInputsBesideDesign());
  f.Add(Doc().DesignImage.get(), EffectiveWorkerCount(std::max(dm_.Settings.ThreadCount, 1)), designBlocks);
  return f.Value();
}

// Takes in what the card depends on apart from the design picture. The values are chained, so
// their order counts, and a new setting that affects the card must be added here, or an outdated
// card would still pass as current.
std::uint64_t TJacquardDesign::CardInputsBesideDesign() const {
  const auto& d = Doc();
  TCardFingerprint f;
  for (std::int32_t v : {d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers, d.DentingRepeat,
                         std::int32_t(d.TowelMode)})
    f.Add(v);
  const int workers = EffectiveWorkerCount(std::max(dm_.Settings.ThreadCount, 1));
  for (const TZBitmap* raster : {static_cast<const TZBitmap*>(d.DesignPickStrip.get()),
                                 static_cast<const TZBitmap*>(d.DesignEndStrip.get()),
                                 static_cast<const TZBitmap*>(d.TowelLayerImage.get())})
    f.Add(raster, workers);
  for (const auto& line : d.LatTable) f.Add(line.data(), line.size() * sizeof(std::int32_t));
  for (std::size_t c = 0; c < d.JacquardCellWeaves.size(); ++c)
    for (std::size_t w = 0; w < LisageLayers; ++w)
      for (std::size_t l = 0; l < LisageLayers; ++l)
        if (const auto& weave = d.JacquardCellWeaves[c][w][l]; WeaveInUse(weave)) {
          // The cell's place goes in before its weave, so the same weave moved to another cell
          // changes the value: c 2, w 1, l 3 give 131072 + 256 + 3 = 131331.
          f.Add(std::uint32_t(c << 16 | w << 8 | l));
          f.Add(*weave);
        }
  f.Add(d.CompoundWeaveColours);
  f.Add(LatCellTable());
  f.Add(WarpCellTable());
  f.Add(WarpCellIndexUsed);
  f.Add(WarpSharesDent);
  f.Add(d.LatRegulatorFlags);
  f.Add(d.WarpColours);
  f.Add(d.WeftColours);
  if (RasterHoldsData(d.DesignImage.get()))
    for (int e = 0; e < d.DesignImage->Width(); ++e) f.Add(std::uint8_t(DentingAt(d, e)));
  for (const auto& column : d.SeparationPixels) f.Add(column.data(), column.size() * sizeof(std::uint16_t));
  const TCardOptions& o = CardOptions;
  for (int v : {int(o.DoubleFace), int(o.Irregular), int(o.AutoContrast), o.Moirrage, o.Hue, o.Saturation,
                o.Lightness, o.Contrast, o.Black})
    f.Add(v);
  return f.Value();
}

// Covers the parts of the fabric that carry the card: both repeats, the matrix and the weft
// sequence over its picks. Edits to other sequences, such as density, do not change it. The clamp
// keeps the read inside the sequence.
std::uint64_t TJacquardDesign::FabricCardFingerprint() const {
  const auto& d = Doc();
  TCardFingerprint f;
  f.Add(d.PegPlanPicks);
  f.Add(d.DraftingRepeat);
  for (const auto& row : d.WeaveMatrix) f.Add(row.data(), row.size() * sizeof(row[0]));
  f.Add(d.WeftSequence.data(), std::size_t(std::clamp(d.PegPlanPicks, 0, MaxSequenceEntries)) * sizeof(d.WeftSequence[0]));
  return f.Value();
}

bool TJacquardDesign::FabricWeavesCurrentCard() const {
  // An appliedInputs_ of 0 means no card was applied, and testing it first saves the hashing.
  // After that both sides must be unchanged: the inputs since the card was made and the fabric
  // since it was applied.
  return appliedInputs_ != 0 && appliedInputs_ == CardInputsFingerprint() && appliedFabric_ == FabricCardFingerprint();
}

// True also when there is nothing to check, outside jacquard mode or without a design. Otherwise
// the card is made and applied without a question, and false comes back, after a message, only if
// the fabric still does not match.
bool TJacquardDesign::EnsureFabricWeavesCard() {
  const auto& d = Doc();
  if (!d.JacquardMode || !RasterHoldsData(d.DesignImage.get()) || FabricWeavesCurrentCard()) return true;
  const std::uint64_t inputs = CardInputsFingerprint();
  // A card already made from the present inputs is reused; only a missing or outdated one is
  // generated.
  if (!RasterHoldsData(d.FinalWeaveMap.get()) || cardInputs_ != inputs) GenerateCarton(false, false);
  // The inputs are hashed afresh, not taken from before the generation, so a card whose inputs
  // changed meanwhile is not applied.
  if (RasterHoldsData(d.FinalWeaveMap.get()) && cardInputs_ == CardInputsFingerprint()) ApplyFinalWeaveToFabric(false);
  if (FabricWeavesCurrentCard()) return true;
  ShowLangMessage("JacCardNotMade", {}, TMsgKind::Error);
  return false;
}

void TJacquardDesign::ApplyFinalWeaveToFabric(bool ask) {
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
  // The strip needs one row for each pick, and enough columns for the codes read below, up to
  // column 7.
  if (!RasterHoldsData(strip) || strip->Height() != H || strip->Width() < 9) return;
  if (ask && UI().Ask(LangText("IDS_1763"), TMsgButtons::YesNo) != TAnswer::Yes) return;
  // Taken after the last refusal and before the first change, so a refused card leaves no undo
  // step and undo restores the whole fabric.
  dm_.TakeUndoSnapshot();
  ResizeMatrix(d.WeaveMatrix, H, W, 1);
  d.PegPlanPicks = H;
  d.DraftingRepeat = W;
  // Kind 1 gets a regulator entry for each pick and a warp entry for each end; kinds 0 and 2 get a
  // single warp, kind 3 two alternating ones. Other kinds keep their repeats.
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
  // The towel codes reach column 13, so a narrower strip leaves the towel sequences' entries as
  // they are.
  const bool towel = d.TowelMode && strip->Width() >= 15;
  // At least 1, because it divides below: with a repeat of 4, pick 6 writes entry 2.
  const int regulatorRepeat = std::clamp(d.RegulatorRepeat, 1, MaxSequenceEntries);
  for (int i = 0; i < H; ++i) {
    // Picks count from the bottom of the card: with H 400, pick 0 reads row 399 and pick 399 reads
    // row 0. The card's cells below use the same row, which keeps weave and strip paired.
    const std::uint8_t* s = strip->Rows()[std::size_t(H - 1 - i)];
    const std::size_t at = std::size_t(i);
    // Wefts are stored 16 higher in the strip, so code 18 is weft 2; a pick without a weft becomes
    // 255.
    d.WeftSequence[at] = s[0] == EmptyPickCode ? 255 : std::uint8_t(s[0] - 16);
    d.RegulatorSequence[std::size_t(i % regulatorRepeat)] = s[3] == 32 ? 1 : 0;
    // Stored with 230 added: 235 means 5. The selvedge and pile columns use the same offset.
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
  // These need the repeats and entries written above, and the colour counts after them need the
  // finished sequences.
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
  // The inputs the card was made from, not the present ones: if the design changed since,
  // FabricWeavesCurrentCard stays false.
  appliedInputs_ = cardInputs_;
  // Hashed last, after the sequences are continued and the colours counted, so that it describes
  // the fabric as it is left.
  appliedFabric_ = FabricCardFingerprint();
  if (CloseColourwayForm) CloseColourwayForm();
  // The technical section gets its new size and layout before the drawing that relies on them.
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
    o.FillLayers();
  });
}

// Does nothing unless a card exists in jacquard mode; any answer but Yes keeps the card.
void TJacquardDesign::AskClearFinalWeave() {
  const auto& d = Doc();
  if (!d.JacquardMode || !RasterHoldsData(d.FinalWeaveMap.get())) return;
  if (UI().Ask(LangText("IDS_1772"), TMsgButtons::YesNo) == TAnswer::Yes) ClearFinalWeaveMaps();
}
