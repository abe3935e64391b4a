// The design's accessors and clean-up: the patterns are read as the strips
// store them (weft pattern one row per design line, top-down; warp pattern one
// column per design end), lines counted from the bottom where a line is named.
#include "jacquard/JacquardDesign.h"

#include <algorithm>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"

namespace {

// LatRemovalMask is indexed with code - LatCodeBase, so this range test must come before any such
// lookup; strip marks outside the sixteen codes are passed over.
bool IsLatByte(std::uint8_t b) { return b >= LatCodeBase && b < LatCodeBase + 16; }

// A link the grid could not have written serves as the identity.
std::int32_t UsableCellIndex(std::int32_t cell, int code, std::int32_t layers) {
  // A code may link to itself even when it lies beyond the layers. With 4 layers and code 7, a
  // stored 3 stays 3, a stored 5 becomes 7 and a stored 7 stays 7, so the result can still be 4 or
  // more.
  return cell == code || (cell >= 0 && cell < std::clamp(layers, 1, 16)) ? cell : code;
}

// Applies the rule of the single lookups to a whole table at once; the copy is corrected and the
// stored links stay as they are.
TJacquardDesign::TCellIndexTable UsableCellTable(const TJacquardDesign::TCellIndexTable& stored, std::int32_t layers) {
  TJacquardDesign::TCellIndexTable t;
  for (std::size_t c = 0; c < t.size(); ++c)
    for (int k = 0; k < 16; ++k) t[c][std::size_t(k)] = UsableCellIndex(stored[c][std::size_t(k)], k, layers);
  return t;
}

}  // namespace

TPalArray BuildCardPalette(const TFabricDocument& doc) {
  TPalArray p(256);
  // Palette entries hold blue first, so the lambda lets the lines below name their colours as red,
  // green, blue.
  auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TPalEntry{b, g, r, 0}; };
  // The grey ramp has to be laid first: it also covers 230 to 245, 253 and 254, which the later
  // lines overwrite with their own colours.
  for (int i = 35; i < 256; ++i) p[std::size_t(i)] = rgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
  for (int k = 0; k < 16; ++k) {
    const TColor w = doc.WarpColours[std::size_t(k)], f = doc.WeftColours[std::size_t(k)];
    p[std::size_t(k)] = rgb(RedOf(w), GreenOf(w), BlueOf(w));
    p[std::size_t(16 + k)] = rgb(RedOf(f), GreenOf(f), BlueOf(f));
    p[std::size_t(230 + k)] = StripMarkColour(k);
  }
  p[32] = rgb(0, 0, 128);
  p[33] = rgb(179, 179, 255);
  p[34] = rgb(255, 0, 0);
  p[253] = rgb(255, 0, 0);
  p[254] = rgb(255, 255, 0);
  return p;
}

bool WeaveInUse(const std::shared_ptr<TDibImage>& weave) {
  // Weaves are one byte a cell; any other picture is not a usable weave.
  return weave && weave->IsValid() && weave->GetBitCount() == 8 && !weave->IsCompressed() && weave->GetWidth() > 0 &&
         weave->GetHeight() > 0;
}

// Reads the weave as if it repeated endlessly both ways, with y counted upwards. In a weave 8
// high, y = 9 wraps to 1 and reads stored row 6; y = -1 wraps to 7 and reads row 0, the top. An
// empty weave gives 0.
std::uint8_t WeaveCellFromBottom(const TDibImage& weave, std::int64_t x, std::int64_t y) {
  const std::int64_t w = weave.GetWidth(), h = weave.GetHeight();
  if (w <= 0 || h <= 0) return 0;
  x %= w;
  y %= h;
  // The remainder of a negative number is negative or zero in C++, so one more width or height
  // brings it into range.
  if (x < 0) x += w;
  if (y < 0) y += h;
  return weave.GetByte(int(x), int(h - 1 - y));
}

TJacquardDesign::TJacquardDesign(TDM& dm) : dm_(dm) {}

TJacquardDesign::~TJacquardDesign() = default;

TFabricDocument& TJacquardDesign::Doc() { return dm_.Doc(); }
const TFabricDocument& TJacquardDesign::Doc() const { return dm_.Doc(); }

std::int32_t TJacquardDesign::LatCellIndex(int colour, int lat) const {
  const auto& d = Doc();
  return UsableCellIndex(d.LisageWeftNumbers[std::size_t(colour)][std::size_t(lat)], lat, d.JacquardWeftLayers);
}

std::int32_t TJacquardDesign::WarpCellIndex(int colour, int warp) const {
  const auto& d = Doc();
  return UsableCellIndex(d.LisageWarpNumbers[std::size_t(colour)][std::size_t(warp)], warp, d.JacquardWarpLayers);
}

TJacquardDesign::TCellIndexTable TJacquardDesign::LatCellTable() const {
  return UsableCellTable(Doc().LisageWeftNumbers, Doc().JacquardWeftLayers);
}

TJacquardDesign::TCellIndexTable TJacquardDesign::WarpCellTable() const {
  return UsableCellTable(Doc().LisageWarpNumbers, Doc().JacquardWarpLayers);
}

// Stores the link unchecked, as the layer limit is applied on reading. A link that falls out of
// range when the layers are reduced therefore counts again once they are raised.
void TJacquardDesign::SetLatCellIndex(int colour, int lat, std::int32_t cell) {
  Doc().LisageWeftNumbers[std::size_t(colour)][std::size_t(lat)] = cell;
}

void TJacquardDesign::SetWarpCellIndex(int colour, int warp, std::int32_t cell) {
  Doc().LisageWarpNumbers[std::size_t(colour)][std::size_t(warp)] = cell;
}

// A StepProgress handler replaces the data module's own progress; the two are never both told.
void TJacquardDesign::Progress(std::int64_t index, std::int64_t count) {
  if (StepProgress) StepProgress(index, count);
  else dm_.StepProgress(index, count);
}

std::int32_t TJacquardDesign::GetLatCount(int row) const {
  const TZDataBitMap* strip = Doc().DesignPickStrip.get();
  if (!RasterHoldsData(strip) || strip->Width() < 3) return 0;
  return StripLatCount(strip, row);
}

// Reads without any check: the strip must be there and i must be below GetLatCount(row). A byte
// that is no lat code gives a number outside 0 to 15.
std::int32_t TJacquardDesign::GetLatCode(int row, int i) const {
  return std::int32_t(Doc().DesignPickStrip->GetByte(i, row)) - LatCodeBase;
}

std::int32_t TJacquardDesign::GetLineDensityCode(int row) const { return Doc().DesignPickStrip->GetByte(10, row); }

std::int32_t TJacquardDesign::GetLineSelvedgeCode(int row) const {
  const TZDataBitMap& strip = *Doc().DesignPickStrip;
  return strip.GetByte(strip.Width() - 1, row);
}

// patternRow is a row of the design's pick strip and is read only when patterned is set. The strip
// passed in needs at least 8 bytes. The empty mark comes last and replaces bytes 0 and 1; 253 in
// byte 0 is what the float search takes as an empty pick.
void TJacquardDesign::MarkPickStrip(std::uint8_t* strip, bool patterned, int patternRow, bool empty) const {
  strip[7] = std::uint8_t(patterned ? GetLineSelvedgeCode(patternRow) : StripMarkBase);
  strip[5] = std::uint8_t(patterned ? GetLineDensityCode(patternRow) : StripMarkBase);
  if (empty) {
    strip[0] = 253;
    strip[1] = 254;
  }
}

// Codes run down the column to the first StripCodeEnd; a column filled to the bottom has no such
// mark, and the height ends the count.
std::int32_t TJacquardDesign::GetWarpCodeCount(int end) const {
  const TZDataBitMap* strip = Doc().DesignEndStrip.get();
  if (!RasterHoldsData(strip) || end < 0 || end >= strip->Width()) return 0;
  int n = 0;
  while (n < strip->Height() && strip->GetByte(end, n) != StripCodeEnd) ++n;
  return n;
}

std::int32_t TJacquardDesign::GetWarpCode(int end, int i) const {
  return std::int32_t(Doc().DesignEndStrip->GetByte(end, i)) - WarpCodeBase;
}

// The leading :: is needed, since the member's name would otherwise hide the free function that
// does the work.
void TJacquardDesign::BuildLatTable() { Doc().LatTable = ::BuildLatTable(Doc().DesignPickStrip.get()); }

// One more than the highest code in use, gaps included: codes 0 and 5 alone give 6. Without a lat
// code the result is 0.
std::int32_t TJacquardDesign::GetLatCodeCount() const {
  const TZDataBitMap* strip = Doc().DesignPickStrip.get();
  if (!RasterHoldsData(strip)) return 0;
  int top = -1;
  for (int row = 0; row < strip->Height(); ++row) {
    const int n = GetLatCount(row);
    for (int i = 0; i < n; ++i)
      if (IsLatByte(strip->GetByte(i, row))) top = std::max(top, GetLatCode(row, i));
  }
  return top + 1;
}

// Each end is compared with end 0 and each row with the bottom one. The order of the codes counts
// too, so the same codes in another order are not uniform.
bool TJacquardDesign::IsUniformLattage() const {
  const auto& d = Doc();
  if (!RasterHoldsData(d.DesignPickStrip.get()) || !RasterHoldsData(d.DesignEndStrip.get())) return false;
  const int ends = d.DesignEndStrip->Width(), rows = d.DesignPickStrip->Height();
  const int warpCodes = GetWarpCodeCount(0);
  for (int e = 1; e < ends; ++e) {
    // Without comparing the counts, an end with further codes after the common ones would pass as
    // equal.
    if (GetWarpCodeCount(e) != warpCodes) return false;
    for (int i = 0; i < warpCodes; ++i)
      if (GetWarpCode(e, i) != GetWarpCode(0, i)) return false;
  }
  const int bottom = rows - 1;
  const int lats = GetLatCount(bottom);
  for (int row = 0; row < bottom; ++row) {
    if (GetLatCount(row) != lats) return false;
    for (int i = 0; i < lats; ++i)
      if (GetLatCode(row, i) != GetLatCode(bottom, i)) return false;
  }
  return true;
}

bool TJacquardDesign::AllColoursCompound() const {
  const auto& d = Doc();
  const int palette = d.DesignImage && d.DesignImage->Allocated() ? d.DesignImage->ColorCount() : 0;
  // A full palette of 256 counts all its colours, not only the first.
  const int c = palette >= 1 && palette <= MaxDesignColours ? std::clamp(d.DesignColourCount, 0, MaxDesignColours) : 1;
  for (int k = 0; k < c; ++k)
    if (!d.CompoundWeaveColours[std::size_t(k)]) return false;
  return true;
}

// Goes by the image's palette size, not DesignColourCount; without an allocated image there is
// nothing to check and the answer is true.
bool TJacquardDesign::AllColourWeavesReady() const {
  const auto& d = Doc();
  const int palette = d.DesignImage && d.DesignImage->Allocated() ? std::min(d.DesignImage->ColorCount(), 256) : 0;
  for (int c = 0; c < palette; ++c)
    if (!WeaveInUse(ColourWeaves[std::size_t(c)])) return false;
  return true;
}

void TJacquardDesign::ClearColourWeaves() {
  for (auto& w : ColourWeaves) w.reset();
}

// Takes the lats ticked in LatRemovalMask out of a range of lines, keeping the strip, LatTable and
// the pile ends in step so that slot i still means the same lat in all three. The range is clipped
// to the strip.
void TJacquardDesign::RemoveMarkedLats(int fromLine, int toLine) {
  auto& d = Doc();
  TZDataBitMap* strip = d.DesignPickStrip.get();
  if (toLine < fromLine || !RasterHoldsData(strip)) return;
  const int h = strip->Height();
  fromLine = std::max(fromLine, 0);
  toLine = std::min(toLine, h - 1);
  for (int line = fromLine; line <= toLine; ++line) {
    const int row = h - 1 - line;
    std::uint8_t* bytes = strip->Rows()[std::size_t(row)];
    std::vector<std::int32_t>* lats = std::size_t(line) < d.LatTable.size() ? &d.LatTable[std::size_t(line)] : nullptr;
    // The towel's pile ends are per lat slot: they move with their lats.
    auto* pileEnds = std::size_t(line) < d.TowelLayerRows.size() ? &d.TowelLayerRows[std::size_t(line)] : nullptr;
    int n = GetLatCount(row);
    // Going from the last slot down, a removal shifts only codes already looked at, so none is
    // skipped.
    for (int i = n - 1; i >= 0; --i) {
      const std::uint8_t code = bytes[i];
      if (!IsLatByte(code) || !LatRemovalMask[std::size_t(code - LatCodeBase)]) continue;
      // With n = 4 and i = 1, bytes 2 and 3 move to 1 and 2, and byte 3 becomes the end mark.
      std::copy(bytes + i + 1, bytes + n, bytes + i);
      bytes[n - 1] = StripCodeEnd;
      if (lats && std::size_t(i) < lats->size()) lats->erase(lats->begin() + i);
      // The copy reads up to slot n - 1, so the row must hold n entries. Unlike the lat list it
      // keeps its length, and the freed slot is set to 0.
      if (pileEnds && std::size_t(n) <= pileEnds->size()) {
        std::copy(pileEnds->begin() + i + 1, pileEnds->begin() + n, pileEnds->begin() + i);
        (*pileEnds)[std::size_t(n - 1)] = 0;
      }
      --n;
    }
  }
}

bool TJacquardDesign::HasSelvedgeWeaves() const {
  for (const auto& w : Doc().SelvedgeWeaves)
    if (WeaveInUse(w)) return true;
  return false;
}

std::int32_t TJacquardDesign::MaxSelvedgeWeaveWidth() const {
  int widest = 0;
  for (const auto& w : Doc().SelvedgeWeaves)
    if (WeaveInUse(w)) widest = std::max(widest, w->GetWidth());
  return widest;
}

void TJacquardDesign::ClearFinalWeaveMaps() {
  auto& d = Doc();
  // A card that was never generated leaves the point-paper form alone.
  if (!RasterHoldsData(d.FinalWeaveMap.get())) return;
  for (auto* map : {d.FinalWeaveMap.get(), d.FinalWeavePickStrip.get(), d.FinalWeaveEndStrip.get(),
                    d.FinalSelvedgeMap.get(), d.FinalDesignPreview.get()})
    if (map && map->Allocated()) map->Close();
  spareCard_.reset();
  sparePreview_.reset();
  CardPickPatternRows.clear();
  cardInputs_ = 0;
  // Called last, when the maps are already closed and the cached state is reset.
  if (ClosePointPaperForm) ClosePointPaperForm();
}

// The lisage links are not cleared; with one layer, they read as 0 or as the code itself.
void TJacquardDesign::CloseJacquardDesign() {
  auto& d = Doc();
  d.JacquardFabricKind = 0;
  d.JacquardWarpLayers = 1;
  d.JacquardWeftLayers = 1;
  for (auto& colour : d.JacquardCellWeaves)
    for (auto& warp : colour)
      for (auto& cell : warp) cell.reset();
  ClearColourWeaves();
  ClearFinalWeaveMaps();
  // Needed when there was no card, as ClearFinalWeaveMaps then returns before its own call. With a
  // card the handler runs twice, so it must bear a second call.
  if (ClosePointPaperForm) ClosePointPaperForm();
}
