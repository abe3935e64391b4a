// The selvedges woven beside the card, the checks of selvedge codes, and the
// reduction of a fabric's weave to its smallest repeat.
#include <algorithm>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"

namespace {

// A code below StripMarkBase gives a negative k, so the range is tested before the vector is
// indexed. An index in range still fails when its weave is not in use.
bool SelvedgeWeaveExists(const TFabricDocument& d, int k) {
  return k >= 0 && k < int(d.SelvedgeWeaves.size()) && WeaveInUse(d.SelvedgeWeaves[std::size_t(k)]);
}

}  // namespace

// Column 11 holds the selvedge code, hence the least width of 12. A single line naming an absent
// weave fails the whole strip; GenerateSelvedges relies on this when it indexes SelvedgeWeaves
// without testing again.
bool TJacquardDesign::CheckLineSelvedgeCodes() const {
  const auto& d = Doc();
  const TZDataBitMap* strip = d.DesignPickStrip.get();
  if (!RasterHoldsData(strip) || strip->Width() < 12) return false;
  for (int row = 0; row < strip->Height(); ++row)
    if (!SelvedgeWeaveExists(d, int(strip->GetByte(11, row)) - StripMarkBase)) return false;
  return true;
}

bool TJacquardDesign::CheckSelvedgeWeaveSequence() const {
  const auto& d = Doc();
  if (!RasterHoldsData(d.DesignPickStrip.get())) return false;
  const int repeat = std::clamp(d.SelvedgeWeaveRepeat, 0, MaxSequenceEntries);
  // A repeat of 0 passes, since no entry is then looked at.
  for (int i = 0; i < repeat; ++i)
    if (!SelvedgeWeaveExists(d, d.SelvedgeWeaveSequence[std::size_t(i)])) return false;
  return true;
}

void TJacquardDesign::GenerateSelvedges() {
  auto& d = Doc();
  if (!HasSelvedgeWeaves()) {
    // Deleted selvedge weaves take their map with them.
    if (d.FinalSelvedgeMap) d.FinalSelvedgeMap->Close();
    return;
  }
  if (!CheckLineSelvedgeCodes()) {
    UI().ShowMessage(LangText("IDS_1804"), TMsgKind::Error);
    return;
  }
  const TZDataBitMap* card = d.FinalWeaveMap.get();
  const int picks = RasterHoldsData(card) ? card->Height() : 0;
  // The rows follow the card's own picks, whatever made them.
  if (picks < 1 || CardPickPatternRows.size() != std::size_t(picks)) return;
  const int S = MaxSelvedgeWeaveWidth();
  const TZDataBitMap* pickStrip = d.FinalWeavePickStrip.get();
  // Holding a weave back needs the option and a pick strip exactly as tall as the card. Failing
  // either, the weave moves on at each pick.
  const bool advanceAlways = !DoubleSelvedgesOnRegulator || !RasterHoldsData(pickStrip) || pickStrip->Height() != picks;
  auto map = std::make_shared<TZDataBitMap>();
  map->AllocateInMemory(S, picks, pf8bit, false);
  map->SetGreyPalette();
  // One running count a weave: a weave interrupted by lines of another resumes at the row where it
  // stopped.
  std::array<std::int64_t, 16> counter{};
  const TZDataBitMap& weft = *d.DesignPickStrip;
  for (int p = 0; p < picks; ++p) {
    const int row = std::clamp(CardPickPatternRows[std::size_t(p)], 0, weft.Height() - 1);
    const int k = int(weft.GetByte(11, row)) - StripMarkBase;
    const TDibImage& weave = *d.SelvedgeWeaves[std::size_t(k)];
    const int w = weave.GetWidth(), h = weave.GetHeight();
    const std::uint8_t* cells = weave.GetScanLine(int(h - 1 - counter[std::size_t(k)] % h));
    std::uint8_t* out = map->Rows()[std::size_t(picks - 1 - p)];
    for (int i = 0; i < S; ++i) out[i] = cells[i % w];
    // Without the advance, the next pick using this weave repeats the same weave row.
    if (advanceAlways || pickStrip->GetByte(3, picks - 1 - p) == 255) ++counter[std::size_t(k)];
  }
  if (!d.FinalSelvedgeMap) d.FinalSelvedgeMap = std::make_shared<TZDataBitMap>();
  d.FinalSelvedgeMap->Swap(*map);
  dm_.ResetProgress();
  dm_.NotifyObservers([](IFabricObserver& o) { o.RefreshCartonViews(); });
}

void TJacquardDesign::CompressWeaveRepeat() {
  auto& d = Doc();
  if (d.JacquardMode) d.ShaftCount = 0;
  else dm_.ComposeWeaveMatrix();
  const int W = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const int H = std::clamp(d.PegPlanPicks, 1, MaxSequenceEntries);
  // Points outside the matrix count as 1, the value the final resize fills in, so short rows are
  // compared as they will be stored.
  auto point = [&](int pick, int end) -> std::uint8_t {
    return std::size_t(pick) < d.WeaveMatrix.size() && std::size_t(end) < d.WeaveMatrix[std::size_t(pick)].size()
               ? d.WeaveMatrix[std::size_t(pick)][std::size_t(end)]
               : 1;
  };
  int k = W;
  for (int c = 1; c < W; ++c) {
    // Only a divisor tiles the full width. For W = 12 the widths 1, 2, 3, 4 and 6 are tried in
    // rising order, so the first that holds is the smallest.
    if (W % c != 0) continue;
    bool holds = true;
    for (int a = 0; a < H && holds; ++a)
      for (int l = c; l < W && holds; ++l) holds = point(a, l) == point(a, l % c);
    if (holds) {
      k = c;
      break;
    }
  }
  int m = H;
  for (int c = 1; c < H; ++c) {
    if (H % c != 0) continue;
    bool holds = true;
    for (int l = 0; l < W && holds; ++l)
      for (int a = c; a < H && holds; ++a) holds = point(a, l) == point(a % c, l);
    if (holds) {
      m = c;
      break;
    }
  }
  // A weave already at its smallest repeat leaves no undo step.
  if (k == W && m == H) return;
  // The full weave stays undoable.
  dm_.TakeUndoSnapshot();
  d.DraftingRepeat = k;
  d.PegPlanPicks = m;
  // The first m rows and k columns are enough, because the tests above found the rest equal to
  // them. Rows added here start empty and are filled with 1 by the next line.
  d.WeaveMatrix.resize(std::size_t(m));
  for (auto& row : d.WeaveMatrix) row.resize(std::size_t(k), 1);
  if (d.PegPlan.size() > std::size_t(m)) d.PegPlan.resize(std::size_t(m));
}
