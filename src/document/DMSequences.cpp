// Repetition of the sequences past their repeats, colour counts, exchanges,
// the clamping and composition of the weave, the dobby/jacquard conversions,
// colourway activation and the reversal used by the report builders.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "document/DM.h"
#include "document/DMServices.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Fills entries R..N-1 with the repeat continued. Copying the longest
// prefix that is a whole number of repeats doubles the filled part each
// step, so the tail costs a few memcpy calls instead of a modulo per entry.
template <class T>
void FillPeriodic(T* s, std::size_t filled, std::size_t n) {
  while (filled < n) {
    std::size_t chunk = std::min(filled, n - filled);
    std::memcpy(s + filled, s, chunk * sizeof(T));
    filled += chunk;
  }
}

template <class Seq>
void RepeatPlain(Seq& s, std::int32_t repeat) {
  if (repeat < 1 || repeat >= MaxSequenceEntries) return;
  FillPeriodic(s.data(), std::size_t(repeat), Seq::size());
}

}  // namespace

void TDM::RepeatWarpSequence() { RepeatPlain(Doc().WarpSequence, Doc().WarpRepeat); }
void TDM::RepeatWeftSequence() { RepeatPlain(Doc().WeftSequence, Doc().WeftRepeat); }
void TDM::RepeatDrafting() { RepeatPlain(Doc().Drafting, Doc().DraftingRepeat); }
void TDM::RepeatMissDents() { RepeatPlain(Doc().MissDents, Doc().DentingRepeat); }
void TDM::RepeatDensityPattern() { RepeatPlain(Doc().DensitySequence, Doc().DensityRepeat); }
void TDM::RepeatPileHeights() { RepeatPlain(Doc().PileHeightSequence, Doc().PileHeightRepeat); }
void TDM::RepeatSelvedgeWeaves() { RepeatPlain(Doc().SelvedgeWeaveSequence, Doc().SelvedgeWeaveRepeat); }

void TDM::RepeatTowelSequences() {
  RepeatPlain(Doc().TowelPickFlags, Doc().TowelPickFlagsRepeat);
  RepeatPlain(Doc().TowelPickEnds, Doc().TowelPickEndsRepeat);
}

void TDM::RepeatRegulator() {
  RepeatPlain(Doc().PickRegulatorValues, Doc().RegulatorRepeat);
  RepeatPlain(Doc().RegulatorSequence, Doc().RegulatorRepeat);
}

void TDM::RepeatDenting() {
  auto& d = Doc();
  const std::int32_t r = d.DentingRepeat;
  if (r >= 1 && r < MaxSequenceEntries) {
    std::uint8_t* s = d.Denting.data();
    if (s[r - 1] == s[0]) {
      // The repeat ends in the dent parity it starts with: every other copy
      // is inverted so that neighbouring dents keep alternating. Values of 2
      // and above are never inverted.
      std::size_t second = std::min<std::size_t>(2 * std::size_t(r), MaxSequenceEntries);
      for (std::size_t i = std::size_t(r); i < second; ++i) {
        std::uint8_t v = s[i - std::size_t(r)];
        s[i] = v <= 1 ? std::uint8_t(1 - v) : v;
      }
      FillPeriodic(s, second, MaxSequenceEntries);
    } else {
      FillPeriodic(s, std::size_t(r), MaxSequenceEntries);
    }
  }
  RepeatMissDents();
}

void TDM::RepeatAllSequences() {
  RepeatWarpSequence();
  RepeatWeftSequence();
  RepeatDrafting();
  RepeatDenting();
  RepeatRegulator();
  RepeatDensityPattern();
  RepeatPileHeights();
  RepeatTowelSequences();
  RepeatSelvedgeWeaves();
}

void TDM::RepeatImportedSequences() {
  RepeatWarpSequence();
  RepeatWeftSequence();
  RepeatDenting();
  RepeatRegulator();
  RepeatDensityPattern();
  RepeatDrafting();
}

void TDM::DeriveRegulatorFlags() {
  auto& d = Doc();
  const std::int32_t r = std::min(d.RegulatorRepeat, MaxSequenceEntries);
  if (r < 1) return;
  // Older files stored a value per pick: a pick repeating the value of the
  // pick before it (cyclically) is a regulator pick.
  for (std::int32_t p = 0; p < r; ++p) {
    std::int32_t prev = p == 0 ? r - 1 : p - 1;
    d.RegulatorSequence[p] = d.PickRegulatorValues[p] == d.PickRegulatorValues[prev] ? 1 : 0;
  }
  RepeatPlain(d.RegulatorSequence, d.RegulatorRepeat);
}

std::int32_t TDM::CountWarpColoursUsed() const {
  const auto& d = Doc();
  std::int32_t r = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  std::uint8_t top = *std::max_element(d.WarpSequence.data(), d.WarpSequence.data() + r);
  return 1 + top;
}

std::int32_t TDM::CountWeftColoursUsed() const {
  const auto& d = Doc();
  std::int32_t r = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  int top = -1;
  for (std::int32_t i = 0; i < r; ++i) {
    std::uint8_t v = d.WeftSequence[i];
    if (v != 255 && v > top) top = v;
  }
  return top < 0 ? 1 : 1 + top;
}

void TDM::SetWarpColourCount(std::int32_t count) {
  count = std::clamp(count, 1, MaxColourSlots);
  if (Doc().WarpColourCount != count) Doc().WarpColourCount = count;
}

void TDM::SetWeftColourCount(std::int32_t count) {
  count = std::clamp(count, 1, MaxColourSlots);
  if (Doc().WeftColourCount != count) Doc().WeftColourCount = count;
}

bool TDM::ExchangeShafts(std::int32_t a, std::int32_t b) {
  auto& d = Doc();
  if (d.JacquardMode || a == b) return false;
  if (a < 1 || b < 1 || a > d.ShaftCount || b > d.ShaftCount) {
    ShowLangMessage("IDS_1278");
    return false;
  }
  const std::int32_t sa = a - 1, sb = b - 1;
  for (auto& v : d.Drafting) {
    if (v == sa) v = sb;
    else if (v == sb) v = sa;
  }
  for (auto& row : d.PegPlan) {
    if (std::size_t(std::max(sa, sb)) < row.size()) std::swap(row[sa], row[sb]);
  }
  SetModified(true);
  return true;
}

namespace {

void SwapSlots(TByteSequence& seq, std::int32_t repeat, std::uint8_t a, std::uint8_t b) {
  std::int32_t r = std::clamp(repeat, 1, MaxSequenceEntries);
  for (std::int32_t i = 0; i < r; ++i) {
    if (seq[i] == a) seq[i] = b;
    else if (seq[i] == b) seq[i] = a;
  }
}

}  // namespace

bool TDM::ExchangeWarpColours(std::int32_t a, std::int32_t b) {
  auto& d = Doc();
  if (a < 1 || b < 1 || a > d.WarpColourCount || b > d.WarpColourCount || a > MaxColourSlots || b > MaxColourSlots) {
    ShowLangMessage("IDS_1279");
    return false;
  }
  // The ends change colour and their beams follow them; the colour tables stay.
  std::swap(d.WarpBeams[a - 1], d.WarpBeams[b - 1]);
  SwapSlots(d.WarpSequence, d.WarpRepeat, std::uint8_t(a - 1), std::uint8_t(b - 1));
  RepeatWarpSequence();
  SetModified(true);
  return true;
}

bool TDM::ExchangeWeftColours(std::int32_t a, std::int32_t b) {
  auto& d = Doc();
  if (a < 1 || b < 1 || a > d.WeftColourCount || b > d.WeftColourCount || a > MaxColourSlots || b > MaxColourSlots) {
    ShowLangMessage("IDS_1280");
    return false;
  }
  SwapSlots(d.WeftSequence, d.WeftRepeat, std::uint8_t(a - 1), std::uint8_t(b - 1));
  RepeatWeftSequence();
  SetModified(true);
  return true;
}

void TDM::ClampDraftingToShafts() {
  auto& d = Doc();
  const std::int32_t top = d.ShaftCount - 1;
  std::int32_t r = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  for (std::int32_t i = 0; i < r; ++i) d.Drafting[i] = std::min(d.Drafting[i], top);
  RepeatDrafting();
  for (auto& v : d.LeftSelvedgeDrafting) v = std::min(v, top);
  for (auto& v : d.RightSelvedgeDrafting) v = std::min(v, top);
}

namespace {

// Weave of the repeat from peg plan and drafting; an end on no shaft (or on
// a shaft the plan doesn't have) is lowered on every pick.
void FillWeaveFromPegPlan(TFabricDocument& d) {
  std::int32_t picks = std::max(d.PegPlanPicks, 0);
  std::int32_t ends = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  ResizeMatrix(d.WeaveMatrix, picks, ends);
  for (std::int32_t p = 0; p < picks; ++p) {
    auto& row = d.WeaveMatrix[p];
    for (std::int32_t e = 0; e < ends; ++e) row[e] = d.PegPoint(p, d.Drafting[e]);
  }
}

}  // namespace

void TDM::ComposeWeaveMatrix() {
  // A jacquard card is edited directly; composing it from the unused peg
  // plan would clamp every end onto no shaft and wipe the card.
  if (Doc().JacquardMode) return;
  ClampDraftingToShafts();
  FillWeaveFromPegPlan(Doc());
}

void TDM::DobbyToJacquard() {
  auto& d = Doc();
  if (d.JacquardMode) return;
  FillWeaveFromPegPlan(d);
  d.ShaftCount = 0;
  d.JacquardMode = true;
  SetModified(true);
}

void TDM::JacquardToDobby(bool onlyFromJacquard) {
  auto& d = Doc();
  if (onlyFromJacquard && !d.JacquardMode) return;
  TBusyCursor busy;
  SetModified(true);
  d.JacquardMode = false;
  d.ShaftCount = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount);
  // One shaft per end first; the reduction then merges identical ones.
  for (std::int32_t e = 0; e < d.ShaftCount; ++e) d.Drafting[e] = e;
  for (std::int32_t p = 0; p < d.PegPlanPicks; ++p) {
    auto& row = d.PegPlan[p];
    for (std::int32_t e = 0; e < d.ShaftCount; ++e) row[e] = d.WeavePoint(e, p);
  }
  ReduceShafts();
}

std::string ColourwayCaptionPrefix() {
  // The tables' prefixes other than the French one end without a space.
  std::string prefix = FormText("MainForm", "IDS_130", "Variante ");
  if (!prefix.empty() && prefix.back() != ' ') prefix += ' ';
  return prefix;
}

void TDM::SelectColourway() {
  auto& d = Doc();
  d.CurrentColourway = std::clamp(d.CurrentColourway, 0, MaxColourways - 1);
  d.WarpColourway = d.WeftColourway = d.CurrentColourway;
  std::string caption = ColourwayCaptionPrefix() + std::to_string(d.CurrentColourway + 1);
  Notify([&](IFabricObserver& o) { o.ColourwayCaptionChanged(caption); });
  std::int32_t warpCount = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  std::int32_t weftCount = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  for (std::int32_t k = 0; k < warpCount; ++k) d.WarpColours[k] = d.ColourwayWarpColours[d.WarpColourway][k];
  for (std::int32_t k = 0; k < weftCount; ++k) d.WeftColours[k] = d.ColourwayWeftColours[d.WeftColourway][k];
  ApplyColourwayToDesignPalettes();
  Notify([](IFabricObserver& o) {
    o.DrawTissu();
    o.RerunSimulation();
    o.RepaintColourBox();
  });
}

namespace {

// Writes colours into entries first.. of an 8-bit raster's colour table.
void WriteColoursIntoPalette(TZBitmap* raster, int first, const std::array<TColor, MaxColourSlots>& colours) {
  if (!raster || !raster->Allocated() || raster->PixelFormat() != pf8bit) return;
  TPalArray palette = raster->GetPalette();
  if (palette.size() < 256) palette.resize(256);
  for (int k = 0; k < MaxColourSlots; ++k)
    palette[std::size_t(first + k)] = TPalEntry{BlueOf(colours[k]), GreenOf(colours[k]), RedOf(colours[k]), 0};
  raster->SetPalette(palette);
}

}  // namespace

void TDM::ApplyColourwayToDesignPalettes() {
  const auto& d = Doc();
  if (!d.JacquardMode) return;
  for (TZBitmap* strip : {static_cast<TZBitmap*>(d.DesignEndStrip.get()), static_cast<TZBitmap*>(d.DesignPickStrip.get())}) {
    WriteColoursIntoPalette(strip, 100, d.WarpColours);
    WriteColoursIntoPalette(strip, 200, d.WeftColours);
  }
  for (TZBitmap* card : {static_cast<TZBitmap*>(d.FinalWeaveMap.get()), static_cast<TZBitmap*>(d.FinalWeaveEndStrip.get()),
                         static_cast<TZBitmap*>(d.FinalWeavePickStrip.get())}) {
    WriteColoursIntoPalette(card, 0, d.WarpColours);
    WriteColoursIntoPalette(card, 16, d.WeftColours);
  }
  bool hasDesign = d.DesignImage != nullptr;
  Notify([&](IFabricObserver& o) {
    o.DrawWarpPatternView();
    o.DrawWeftPatternView();
    if (hasDesign) o.DrawDesignView();
    o.RefreshCartonViews();
    o.RepaintJacquardGrid();
  });
}

namespace {

// new[i] := old[T - 1 - i] for the ends below min(T, 50000); an end past
// 50000 is read through the repeat, so reversing twice gives the warp back
// whatever the width.
template <class Seq, class Reader>
void ReverseOverWidth(Seq& s, std::int32_t totalEnds, Reader readOld) {
  if (totalEnds <= 0) return;
  const Seq copy = s;
  std::int64_t n = std::min<std::int64_t>(totalEnds, MaxSequenceEntries);
  for (std::int64_t i = 0; i < n; ++i) s[std::size_t(i)] = readOld(copy, std::int64_t(totalEnds) - 1 - i);
}

}  // namespace

void TDM::ReverseWarpColours() {
  auto& d = Doc();
  ReverseOverWidth(d.WarpSequence, d.TotalEnds,
                   [&](const TByteSequence& c, std::int64_t i) { return SequenceAt(c, i, d.WarpRepeat); });
}

void TDM::ReverseDraftingAndDenting() {
  auto& d = Doc();
  ReverseOverWidth(d.Drafting, d.TotalEnds,
                   [&](const TIntSequence& c, std::int64_t i) { return SequenceAt(c, i, d.DraftingRepeat); });
  ReverseOverWidth(d.MissDents, d.TotalEnds,
                   [&](const TIntSequence& c, std::int64_t i) { return SequenceAt(c, i, d.DentingRepeat); });
  ReverseOverWidth(d.Denting, d.TotalEnds,
                   [&](const TByteSequence& c, std::int64_t i) { return DentingAt(c, d.DentingRepeat, i); });
}

std::int32_t CommonRepeat(std::int32_t a, std::int32_t b) {
  a = std::max(a, 1);
  b = std::max(b, 1);
  if (a == b) return a;
  std::int64_t l = std::lcm(std::int64_t(a), std::int64_t(b));
  return l > 49999 ? 49999 : std::int32_t(l);
}

std::vector<TRGBQuad> BuildBasePalette16() {
  const auto& sys = SystemPaletteEntries();
  auto entry = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TRGBQuad{b, g, r, 0}; };
  auto fromDefault = [&](int i) { return entry(sys[i].Red, sys[i].Green, sys[i].Blue); };
  std::vector<TRGBQuad> p(16);
  p[0] = entry(0, 0, 0);
  p[1] = fromDefault(13);
  p[2] = fromDefault(14);
  p[3] = entry(255, 128, 0);
  p[4] = fromDefault(16);
  p[5] = fromDefault(17);
  p[6] = fromDefault(18);
  for (int i = 0; i < 7; ++i) p[7 + i] = fromDefault(1 + i);
  p[14] = fromDefault(12);
  p[15] = entry(255, 255, 0);
  return p;
}
