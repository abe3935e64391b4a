// Applying the card: the card becomes the fabric's weave matrix and its pick
// strip the per-pick sequences, after an undo snapshot of everything it
// rewrites. Also the question that drops the card before a save, and the
// check that the fabric still weaves the design's card before an export.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "platform/BandRunner.h"
#include "platform/UserInterface.h"

namespace {

// FNV-1a over 8-byte words in four lanes, folded at the end of each block:
// enough to tell a changed design from an unchanged one, and fast enough
// beside the card (a byte at a time cost more than filling it).
class TFingerprint {
public:
  void Add(const void* data, std::size_t size) {
    constexpr std::uint64_t prime = 1099511628211ull;
    const auto* b = static_cast<const std::uint8_t*>(data);
    auto mix = [](std::uint64_t lane, const std::uint8_t* at) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      return (std::rotl(lane, 23) ^ word) * prime;
    };
    std::uint64_t v0 = value_, v1 = value_ ^ 1, v2 = value_ ^ 2, v3 = value_ ^ 3;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
      v0 = mix(v0, b + i);
      v1 = mix(v1, b + i + 8);
      v2 = mix(v2, b + i + 16);
      v3 = mix(v3, b + i + 24);
    }
    std::uint64_t v = v0;
    for (std::uint64_t lane : {v1, v2, v3}) v = (std::rotl(v, 23) ^ lane) * prime;
    for (; i < size; ++i) v = (v ^ b[i]) * prime;
    value_ = v;
  }
  template <class T>
  void Add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Add(&v, sizeof v);
  }
  // Blocks of rows are taken on the workers, each from the same start, and
  // added in order: the same value on any worker count.
  void Add(const TZBitmap* raster, int workers) {
    if (!RasterHoldsData(raster)) return Add(std::int32_t(-1));
    Add(raster->Width());
    Add(raster->Height());
    Add(std::int32_t(raster->PixelFormat()));
    constexpr int blockRows = 64;
    const std::size_t bytes = std::size_t(raster->RowBytes());
    const auto& rows = raster->Rows();
    const int blocks = (int(rows.size()) + blockRows - 1) / blockRows;
    std::vector<std::uint64_t> values(static_cast<std::size_t>(blocks));
    RunBands(blocks, workers, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        TFingerprint block;
        for (int y = b * blockRows; y < std::min(int(rows.size()), (b + 1) * blockRows); ++y) block.Add(rows[std::size_t(y)], bytes);
        values[std::size_t(b)] = block.value_;
      }
    });
    Add(values.data(), values.size() * sizeof(std::uint64_t));
  }
  void Add(const TDibImage& weave) {
    Add(weave.GetWidth());
    Add(weave.GetHeight());
    for (int y = 0; y < weave.GetHeight(); ++y) Add(weave.GetScanLine(y), std::size_t(weave.GetWidth()));
  }
  // Never 0, which stands for "no card".
  std::uint64_t Value() const { return value_ ? value_ : 1; }

private:
  std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace

std::uint64_t TJacquardDesign::CardInputsFingerprint() const {
  const auto& d = Doc();
  TFingerprint f;
  for (std::int32_t v : {d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers, d.DentingRepeat,
                         std::int32_t(d.TowelMode)})
    f.Add(v);
  for (const TZBitmap* raster : {static_cast<const TZBitmap*>(d.DesignImage.get()),
                                 static_cast<const TZBitmap*>(d.DesignPickStrip.get()),
                                 static_cast<const TZBitmap*>(d.DesignEndStrip.get()),
                                 static_cast<const TZBitmap*>(d.TowelLayerImage.get())})
    f.Add(raster, EffectiveWorkerCount(std::max(dm_.Settings.ThreadCount, 1)));
  for (const auto& line : d.LatTable) f.Add(line.data(), line.size() * sizeof(std::int32_t));
  for (std::size_t c = 0; c < d.JacquardCellWeaves.size(); ++c)
    for (std::size_t w = 0; w < LisageLayers; ++w)
      for (std::size_t l = 0; l < LisageLayers; ++l)
        if (const auto& weave = d.JacquardCellWeaves[c][w][l]; WeaveInUse(weave)) {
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

std::uint64_t TJacquardDesign::FabricCardFingerprint() const {
  const auto& d = Doc();
  TFingerprint f;
  f.Add(d.PegPlanPicks);
  f.Add(d.DraftingRepeat);
  for (const auto& row : d.WeaveMatrix) f.Add(row.data(), row.size() * sizeof(row[0]));
  f.Add(d.WeftSequence.data(), std::size_t(std::clamp(d.PegPlanPicks, 0, MaxSequenceEntries)) * sizeof(d.WeftSequence[0]));
  return f.Value();
}

bool TJacquardDesign::FabricWeavesCurrentCard() const {
  return appliedInputs_ != 0 && appliedInputs_ == CardInputsFingerprint() && appliedFabric_ == FabricCardFingerprint();
}

bool TJacquardDesign::EnsureFabricWeavesCard() {
  const auto& d = Doc();
  if (!d.JacquardMode || !RasterHoldsData(d.DesignImage.get()) || FabricWeavesCurrentCard()) return true;
  const std::uint64_t inputs = CardInputsFingerprint();
  if (!RasterHoldsData(d.FinalWeaveMap.get()) || cardInputs_ != inputs) GenerateCarton(false, false);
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
  if (!RasterHoldsData(strip) || strip->Height() != H || strip->Width() < 9) return;
  if (ask && UI().Ask(LangText("IDS_1763"), TMsgButtons::YesNo) != TAnswer::Yes) return;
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
  appliedInputs_ = cardInputs_;
  appliedFabric_ = FabricCardFingerprint();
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
