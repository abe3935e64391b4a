// Multi-layer composition. Each cell's pair comes from the sequences, so the
// pairs follow the result whatever its size; the raster is composed at the
// repeat TWeaveLayer computes, not in a fixed window.
#include "jacquard/LayerComposition.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveLayer.h"
#include "jacquard/WeavePicture.h"
#include "platform/UserInterface.h"

namespace {

// Accepts the sixteen letters A to P in either case and refuses an empty text. The cast to
// unsigned char matters because toupper is undefined for negative values.
bool LayerIsSequenceText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (u < 'A' || u > 'P') return false;
  }
  return true;
}

// Index of the letter among A to P; 0 when it is none of them.
std::int32_t LayerLetterIndex(char c) {
  const char u = char(std::toupper(static_cast<unsigned char>(c)));
  return u >= 'A' && u <= 'P' ? std::int32_t(u - 'A') : 0;
}

bool LayerHasImage(const TZDataBitMap& map) { return map.Allocated() && map.Width() > 0 && map.Height() > 0; }

}  // namespace

TLayerComposition::TLayerComposition() : Result(std::make_unique<TZDataBitMap>()) {
  // Each pair gets its own empty map, so LayerWeave can hand out a reference without a null test.
  // A pair with no weave yet is recognised by its missing image instead.
  for (auto& row : LayerWeaves)
    for (auto& w : row) w = std::make_shared<TZDataBitMap>();
  // The maps start as the identity, so a typed letter stands for its own yarn until SetYarnMaps
  // changes it.
  for (int i = 0; i < MaxYarns; ++i) {
    WarpMap[std::size_t(i)] = WeftMap[std::size_t(i)] = i;
    WarpColors[std::size_t(i)] = RGBColor(30, 30, 30);
    WeftColors[std::size_t(i)] = RGBColor(230, 230, 230);
  }
  // The marker colours are drawn anew for each object, so they tell the yarn pairs apart on screen
  // but must not be relied on to be the same next time.
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> channel(0, 254);
  auto colour = [&] { return RGBColor(std::uint8_t(channel(random)), std::uint8_t(channel(random)), std::uint8_t(channel(random))); };
  for (int i = 0; i < MaxYarns; ++i)
    for (int j = 0; j < MaxYarns; ++j) {
      WarpFloatMarkColors[std::size_t(i)][std::size_t(j)] = colour();
      WeftFloatMarkColors[std::size_t(i)][std::size_t(j)] = colour();
    }
}

TLayerComposition::~TLayerComposition() = default;

// Takes the yarn maps from the design's cell index tables for one colour. A colour outside 0 to
// 255 leaves the present maps as they are.
void TLayerComposition::SetYarnMaps(const TJacquardDesign& design, int colour) {
  if (colour < 0 || colour > 255) return;
  for (int i = 0; i < MaxYarns; ++i) {
    // A table entry outside the yarns would index nothing: keep the identity.
    const std::int32_t warp = design.WarpCellIndex(colour, i);
    const std::int32_t weft = design.LatCellIndex(colour, i);
    WarpMap[std::size_t(i)] = warp >= 0 && warp < MaxYarns ? warp : i;
    WeftMap[std::size_t(i)] = weft >= 0 && weft < MaxYarns ? weft : i;
  }
}

// Resets both sequences to one letter per yarn: 3 warp yarns give "ABC". Counts that are refused
// leave the texts untouched.
void TLayerComposition::SetLayerCounts(int, int warpYarns, int weftYarns) {
  if (!SetYarnCounts(warpYarns, weftYarns)) return;
  WarpText.clear();
  WeftText.clear();
  for (int i = 0; i < WarpYarnCount; ++i) WarpText += char('A' + i);
  for (int j = 0; j < WeftYarnCount; ++j) WeftText += char('A' + j);
}

void TLayerComposition::SetWarpColor(int index, TColor colour) {
  if (index >= 0 && index < MaxYarns) WarpColors[std::size_t(index)] = colour;
}

void TLayerComposition::SetWeftColor(int index, TColor colour) {
  if (index >= 0 && index < MaxYarns) WeftColors[std::size_t(index)] = colour;
}

// Stores a picture as the base weave of one yarn pair. The tests come before the allocation, so a
// refused picture leaves the pair's present weave in place.
bool TLayerComposition::SetLayerWeaveFromDib(int warp, int weft, const TDibImage& image) {
  if (warp < 0 || warp >= MaxYarns || weft < 0 || weft >= MaxYarns) return false;
  // One uncompressed byte per cell is what the row copy below relies on.
  if (!image.IsValid() || image.GetBitCount() != 8 || image.IsCompressed()) return false;
  const int w = image.GetWidth(), h = image.GetHeight();
  if (w < 1 || h < 1 || w > MaxWeaveSide || h > MaxWeaveSide) return false;
  TZDataBitMap& target = LayerWeave(warp, weft);
  AllocateWeave(target, w, h);
  // Copied row by row and w bytes at a time, because a DIB's scan lines are padded to four bytes:
  // a weave 5 wide takes 8 bytes per line there.
  for (int y = 0; y < h; ++y) std::memcpy(target.Rows()[std::size_t(y)], image.GetScanLine(y), std::size_t(w));
  return true;
}

TZDataBitMap& TLayerComposition::LayerWeave(int warp, int weft) {
  // The mask keeps the index inside the 16 by 16 table by wrapping it, so 17 reaches yarn 1. A
  // caller that wants out-of-range yarns refused has to test them first, as SetLayerWeaveFromDib
  // does.
  return *LayerWeaves[std::size_t(warp & 15)][std::size_t(weft & 15)];
}

const TZDataBitMap& TLayerComposition::LayerWeave(int warp, int weft) const {
  return *LayerWeaves[std::size_t(warp & 15)][std::size_t(weft & 15)];
}

void TLayerComposition::CopyLayerWeave(int fromWarp, int fromWeft, int toWarp, int toWeft) {
  if (fromWarp == toWarp && fromWeft == toWeft) return;
  CopyWeave(LayerWeave(fromWarp, fromWeft), LayerWeave(toWarp, toWeft));
}

// Both counts are accepted or neither is, so a bad weft count cannot leave a new warp count
// behind.
bool TLayerComposition::SetYarnCounts(int warpYarns, int weftYarns) {
  if (warpYarns < 1 || warpYarns > MaxYarns || weftYarns < 1 || weftYarns > MaxYarns) return false;
  WarpYarnCount = warpYarns;
  WeftYarnCount = weftYarns;
  return true;
}

// Just the length is tested here; wrong letters are stored and found later, by LayerSetupComplete
// or Compose. When either text is too long both old texts stay.
bool TLayerComposition::SetSequenceTexts(const std::string& warpText, const std::string& weftText) {
  if (warpText.size() > std::size_t(TSequence::MaxLength) || weftText.size() > std::size_t(TSequence::MaxLength)) {
    ShowLangMessage("JacSequenceTooLong", " " + std::to_string(TSequence::MaxLength), TMsgKind::Warning);
    return false;
  }
  WarpText = warpText;
  WeftText = weftText;
  return true;
}

// Compose depends on what this guarantees: base weaves at least one cell in size and sequences
// that are not empty, without which its remainders would divide by zero.
bool TLayerComposition::LayerSetupComplete() const {
  for (int i = 0; i < WarpYarnCount; ++i)
    for (int j = 0; j < WeftYarnCount; ++j)
      if (!LayerHasImage(LayerWeave(i, j))) return false;
  return LayerIsSequenceText(WarpText) && LayerIsSequenceText(WeftText) &&
         WarpText.size() <= std::size_t(TSequence::MaxLength) && WeftText.size() <= std::size_t(TSequence::MaxLength);
}

// Weaves the base weaves of the yarn pairs into one raster. Everything is built in local variables
// and handed to the members at the end, so a composition that fails keeps the previous result and
// its sequences.
bool TLayerComposition::Compose() {
  if (!LayerSetupComplete()) return false;
  std::vector<std::int32_t> warpIndices, weftIndices;
  for (char c : WarpText) warpIndices.push_back(LayerLetterIndex(c));
  for (char c : WeftText) weftIndices.push_back(LayerLetterIndex(c));
  // A letter may be valid and still name a yarn that is not there: with 3 warp yarns, D has index
  // 3 and is refused.
  for (auto k : warpIndices)
    if (k >= WarpYarnCount) {
      ShowFlipWeaveMessage("IDS_16");
      return false;
    }
  for (auto k : weftIndices)
    if (k >= WeftYarnCount) {
      ShowFlipWeaveMessage("IDS_17");
      return false;
    }
  const int warpCount = int(warpIndices.size()), weftCount = int(weftIndices.size());
  // Two numberings run side by side from here. The typed index gives the value written in the
  // raster, and the mapped yarn chooses the base weave. With B mapped to A, the text "AB" has
  // indices 0, 1 but yarns 0, 0.
  std::vector<std::int32_t> warpYarn(static_cast<std::size_t>(warpCount)), weftYarn(static_cast<std::size_t>(weftCount));
  std::string warpLetters, weftLetters;
  for (int k = 0; k < warpCount; ++k) {
    warpYarn[std::size_t(k)] = WarpMap[std::size_t(warpIndices[std::size_t(k)])];
    warpLetters += char('A' + warpYarn[std::size_t(k)]);
  }
  for (int k = 0; k < weftCount; ++k) {
    weftYarn[std::size_t(k)] = WeftMap[std::size_t(weftIndices[std::size_t(k)])];
    weftLetters += char('A' + weftYarn[std::size_t(k)]);
  }

  TWeaveLayer layer;
  // The layer receives the mapped letters, because the repeat depends on the weaves really used
  // and not on the letters typed.
  if (!layer.SetSequences(warpLetters, weftLetters)) return false;
  for (int i = 0; i < WarpYarnCount; ++i) {
    layer.SetWarpColor(i, WarpColors[std::size_t(i)]);
    for (int j = 0; j < WeftYarnCount; ++j) layer.SetWeave(i, j, LayerWeaves[std::size_t(i)][std::size_t(j)]);
  }
  for (int j = 0; j < WeftYarnCount; ++j) layer.SetWeftColor(j, WeftColors[std::size_t(j)]);
  // A mapped yarn beyond the counts has no base weave and reaches no cell:
  // a one-cell stand-in keeps it out of the repeat.
  auto standIn = std::make_shared<TZDataBitMap>();
  AllocateWeave(*standIn, 1, 1);
  for (auto i : warpYarn)
    for (auto j : weftYarn)
      if (i >= WarpYarnCount || j >= WeftYarnCount) layer.SetWeave(i, j, standIn);
  layer.BuildPalette();
  layer.BuildWeaveIndex();
  if (!layer.ComputeResultSize()) return false;
  auto result = std::make_unique<TZDataBitMap>();
  layer.AllocateResult(*result);

  const int width = result->Width(), height = result->Height();
  // Marks the warp yarns that occur in the sequence, so that the pick counters move once per pick
  // however many ends a yarn has.
  std::array<bool, MaxYarns> warpPresent{};
  for (auto i : warpYarn)
    if (i < WarpYarnCount) warpPresent[std::size_t(i)] = true;
  // Picks of weft j, from the bottom, that crossed an end of warp i.
  std::array<std::array<std::int64_t, MaxYarns>, MaxYarns> picksUsed{};
  // p counts picks from the bottom while raster rows run from the top, hence the flipped row index
  // below.
  for (int p = 0; p < height; ++p) {
    const int j = weftYarn[std::size_t(p % weftCount)];
    // Values 0 to 15 mean a warp yarn on top and 16 to 31 a weft yarn, so weft letter C is written
    // as 18. The other methods decode the raster by this split.
    const std::uint8_t weftValue = std::uint8_t(weftIndices[std::size_t(p % weftCount)] + 16);
    std::uint8_t* out = result->Rows()[std::size_t(height - 1 - p)];
    if (j >= WeftYarnCount) continue;
    // Starts again at each pick, so the leftmost end of a warp yarn reads column 0 of its base
    // weave on each row.
    std::array<std::int64_t, MaxYarns> endsUsed{};
    for (int x = 0; x < width; ++x) {
      const int i = warpYarn[std::size_t(x % warpCount)];
      if (i >= WarpYarnCount) continue;
      const TZDataBitMap& base = LayerWeave(i, j);
      const int bw = base.Width(), bh = base.Height();
      // Counts the ends of this warp yarn alone, not the raster column: with the sequence "AAB"
      // and a base weave 4 wide, the A ends at x = 0, 1, 3, 4 read columns 0, 1, 2, 3.
      const int column = int(endsUsed[std::size_t(i)]++ % bw);
      const int pick = int(picksUsed[std::size_t(i)][std::size_t(j)] % bh);
      // The base weave is also read from its bottom row; a cell other than 0 puts the weft on top.
      out[x] = base.Rows()[std::size_t(bh - 1 - pick)][column] != 0 ? weftValue
                                                                     : std::uint8_t(warpIndices[std::size_t(x % warpCount)]);
    }
    // Advanced after the whole row, so the ends of one pick all read the same base row. With the
    // weft sequence "AB", picks 0, 2, 4 are steps 0, 1, 2 of weft A.
    for (int i = 0; i < MaxYarns; ++i)
      if (warpPresent[std::size_t(i)]) ++picksUsed[std::size_t(i)][std::size_t(j)];
  }
  // The raster is whole repeats, so only divisors can be the smaller repeat.
  TWeaveLayer::CropToRepeat(*result, true);
  // Enlarging has to come after the crop, which would otherwise cut the copies away again.
  if (Enlarge > 1) TWeaveLayer::TileResult(*result, std::min(Enlarge, MaxEnlarge));

  // The raster, the indices and their counts change together, since later calls find a cell's
  // yarns by taking its position modulo these counts.
  Result = std::move(result);
  WarpIndices = std::move(warpIndices);
  WeftIndices = std::move(weftIndices);
  WarpCount = warpCount;
  WeftCount = weftCount;
  return true;
}

// Reduces the raster to a plain two-valued weave: a cell of 5 becomes warp up, one of 18 weft up.
// The yarn numbers are lost, and without a result the target is left alone.
bool TLayerComposition::UseResult(TZDataBitMap& weave) const {
  if (!LayerHasImage(*Result)) return false;
  const int w = Result->Width(), h = Result->Height();
  AllocateWeave(weave, w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = Result->Rows()[std::size_t(y)];
    std::uint8_t* dst = weave.Rows()[std::size_t(y)];
    for (int x = 0; x < w; ++x) dst[x] = src[x] < 16 ? WeaveWarpUp : WeaveWeftUp;
  }
  return true;
}

// Gives the mapped yarns that cross at a cell, y counted from the top. The indices are those of
// the last Compose, while the maps are read as they stand at the call.
TYarnPair TLayerComposition::CellYarns(int x, int y) const {
  if (WarpCount < 1 || WeftCount < 1 || !LayerHasImage(*Result) || x < 0 || y < 0 || y >= Result->Height()) return {};
  // In a raster 8 high, y = 7 is pick 0, the first of the weft sequence.
  const int pick = Result->Height() - 1 - y;
  return {WarpMap[std::size_t(WarpIndices[std::size_t(x % WarpCount)])],
          WeftMap[std::size_t(WeftIndices[std::size_t(pick % WeftCount)])]};
}

// Flips one cell by hand in the same coding as Compose, with the typed index and not the mapped
// yarn, so UseResult and the 3D view read painted cells like composed ones.
bool TLayerComposition::PaintResult(int x, int y, bool warpOnTop) {
  if (!LayerHasImage(*Result) || WarpCount < 1 || WeftCount < 1) return false;
  if (x < 0 || y < 0 || x >= Result->Width() || y >= Result->Height()) return false;
  const int h = Result->Height();
  Result->Rows()[std::size_t(y)][x] = warpOnTop ? std::uint8_t(WarpIndices[std::size_t(x % WarpCount)])
                                                : std::uint8_t(WeftIndices[std::size_t((h - y - 1) % WeftCount)] + 16);
  return true;
}

TColor TLayerComposition::MarkerColor(int x, int y) const {
  if (!LayerHasImage(*Result) || x < 0 || y < 0 || x >= Result->Width() || y >= Result->Height()) return 0;
  const TYarnPair pair = CellYarns(x, y);
  // Dividing by 16 gives 0 for the warp values and 1 for the weft values. Both colour tables are
  // indexed warp first, whichever yarn is on top.
  const bool weftOnTop = Result->Rows()[std::size_t(y)][x] / 16 == 1;
  return (weftOnTop ? WeftFloatMarkColors : WarpFloatMarkColors)[std::size_t(pair.Warp & 15)][std::size_t(pair.Weft & 15)];
}

void TLayerComposition::ShowResultIn3D(TFabric3DObject& panel, int factor) const {
  if (!LayerHasImage(*Result)) return;
  const int w = Result->Width(), h = Result->Height();
  std::vector<std::uint8_t> matrix(std::size_t(w) * std::size_t(h));
  for (int r = 0; r < h; ++r) {
    // The panel's matrix starts with the bottom pick, so the raster rows are read in reverse; 1
    // stands for warp on top.
    const std::uint8_t* src = Result->Rows()[std::size_t(h - 1 - r)];
    for (int x = 0; x < w; ++x) matrix[std::size_t(r) * std::size_t(w) + std::size_t(x)] = src[x] / 16 != 1 ? 1 : 0;
  }
  panel.SetWeave(matrix, w, h);
  panel.SetRepeatCount(factor * w, factor * h);
  for (int i = 0; i < MaxYarns; ++i) {
    panel.SetWarpYarnColor(WarpColors[std::size_t(i)], i);
    panel.SetWeftYarnColor(WeftColors[std::size_t(i)], i);
  }
  // The typed indices go with the colours set above, which are also numbered by typed letter;
  // mapped yarns would show the wrong colours.
  panel.SetWarpColorIndices(WarpIndices, WarpCount);
  panel.SetWeftColorIndices(WeftIndices, WeftCount);
  panel.BuildFabric();
}

void ShowWeaveIn3D(TFabric3DObject& panel, const TZDataBitMap& weave, TColor warpColour, TColor weftColour, int factor) {
  if (!LayerHasImage(weave)) return;
  const int w = weave.Width(), h = weave.Height();
  std::vector<std::uint8_t> matrix(std::size_t(w) * std::size_t(h));
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* src = weave.Rows()[std::size_t(h - 1 - r)];
    // Anything but the weft-up value counts as warp on top, so a weave with other cell values
    // still gives a matrix of zeros and ones.
    for (int x = 0; x < w; ++x) matrix[std::size_t(r) * std::size_t(w) + std::size_t(x)] = src[x] != WeaveWeftUp ? 1 : 0;
  }
  // A plain weave has no yarn sequence, so each yarn number gets the same colour; colour indices
  // left in the panel from an earlier result then make no difference.
  for (int i = 0; i < TLayerComposition::MaxYarns; ++i) {
    panel.SetWarpYarnColor(warpColour, i);
    panel.SetWeftYarnColor(weftColour, i);
  }
  panel.SetWeave(matrix, w, h);
  panel.SetRepeatCount(factor * w, factor * h);
  panel.BuildFabric();
}
