// Strips and usage maps. Usage maps and strips keep the
// design's row order (row 0 on top); lines named by number count from the bottom.
#include "jacquard/DesignStrips.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

namespace {

// Every byte starts as fill, so a cell that is not written later reads as background.
std::shared_ptr<TZDataBitMap> NewStripMap(int w, int h, const TPalArray& palette, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, palette);
  m->FillBytes(fill);
  return m;
}

// Compares exactly Width bytes, one per pixel of an 8-bit map, and so leaves out any padding at
// the end of a row.
bool SameRows(const TZDataBitMap& m, int a, int b) {
  return std::memcmp(m.Rows()[std::size_t(a)], m.Rows()[std::size_t(b)], std::size_t(m.Width())) == 0;
}

bool SameColumns(const TZDataBitMap& m, int a, int b) {
  for (int y = 0; y < m.Height(); ++y)
    if (m.GetByte(a, y) != m.GetByte(b, y)) return false;
  return true;
}

// Numbers of n items: equal items share the number of the first of them.
template <class Same>
std::vector<std::int32_t> NumberDistinct(int n, Same same) {
  // Item 0 keeps the 0 set here, and new numbers start at 1. Items a b a c b get 0, 1, 0, 2, 1.
  // The search runs from the front, so many different items cost time in the square of n.
  std::vector<std::int32_t> numbers(std::size_t(std::max(n, 0)), 0);
  std::int32_t next = 1;
  for (int i = 1; i < n; ++i) {
    int j = 0;
    while (j < i && !same(i, j)) ++j;
    numbers[std::size_t(i)] = j < i ? numbers[std::size_t(j)] : next++;
  }
  return numbers;
}

}  // namespace

void BuildColourUsageMaps(TDM& dm) {
  auto& d = dm.Doc();
  // Both maps are dropped first, so a design without data leaves none behind.
  d.WarpColourUsageMap.reset();
  d.WeftColourUsageMap.reset();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  const TZDataBitMap& design = *d.DesignImage;
  const int w = design.Width(), h = design.Height();
  const bool shade = d.JacquardFabricKind == 4;
  // The limit of 255 lets n itself, the background index, still fit in a byte.
  const int n = std::clamp(d.DesignColourCount, 0, 255);
  if ((design.ColorCount() <= 253 || shade) && n > 0) {
    TPalArray palette = design.GetPalette();
    if (shade) {
      palette.clear();
      for (const auto& q : d.SeparationPalette) palette.push_back(TPalEntry{q.Blue, q.Green, q.Red, 0});
    }
    palette.resize(std::size_t(n) + 1);
    // Grey entry n marks a colour that is not used in that row or column.
    palette[std::size_t(n)] = TPalEntry{191, 191, 191, 0};
    d.WarpColourUsageMap = NewStripMap(w, n, palette, std::uint8_t(n));
    d.WeftColourUsageMap = NewStripMap(n, h, palette, std::uint8_t(n));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int k = design.GetByte(x, y);
        if (shade) {
          // SeparationPixels is indexed by column first, then row; a pixel it does not hold counts
          // as colour 0.
          const bool stored = std::size_t(x) < d.SeparationPixels.size() && std::size_t(y) < d.SeparationPixels[std::size_t(x)].size();
          k = stored ? d.SeparationPixels[std::size_t(x)][std::size_t(y)] & 0xFF : 0;
        }
        // A cell beyond the colour count names no usage column.
        if (k >= n) continue;
        // Colours run backwards: with n = 4, colour 0 goes to column 3 of the weft map and to row
        // 3, the bottom one, of the warp map.
        d.WeftColourUsageMap->SetByte(n - 1 - k, y, std::uint8_t(k));
        d.WarpColourUsageMap->SetByte(x, n - 1 - k, std::uint8_t(k));
      }
  } else {
    const TPalArray palette = design.GetPalette();
    // Without usable colour indices the maps are one cell thick and all zero, so every row and
    // column compares equal and gets pattern number 0.
    d.WarpColourUsageMap = NewStripMap(w, 1, palette, 0);
    d.WeftColourUsageMap = NewStripMap(1, h, palette, 0);
  }
  // The numbering compares the rows and columns of the finished maps, so it has to follow them.
  NumberWeftUsageRows(dm);
  NumberWarpUsageColumns(dm);
}

void NumberWeftUsageRows(TDM& dm) {
  auto& d = dm.Doc();
  const TZDataBitMap* m = d.WeftColourUsageMap.get();
  // Without a map the existing numbers stay as they are.
  if (!RasterHoldsData(m)) return;
  d.DesignPickPatternNumbers = NumberDistinct(m->Height(), [&](int a, int b) { return SameRows(*m, a, b); });
}

void NumberWarpUsageColumns(TDM& dm) {
  auto& d = dm.Doc();
  const TZDataBitMap* m = d.WarpColourUsageMap.get();
  if (!RasterHoldsData(m)) return;
  d.DesignEndPatternNumbers = NumberDistinct(m->Width(), [&](int a, int b) { return SameColumns(*m, a, b); });
}

// Reads the colour-usage maps but does not build them, so BuildColourUsageMaps has to run first. A
// map that is missing or of another size leaves its pattern numbers at 0.
void BuildDesignStrips(TDM& dm) {
  auto& d = dm.Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  const TPalArray palette = BuildStripPalette(dm, false);
  d.DesignPickPatternNumbers.assign(std::size_t(h), 0);
  d.DesignEndPatternNumbers.assign(std::size_t(w), 0);
  d.DesignPickStrip = NewStripMap(12, h, palette, StripCodeEnd);
  d.DesignEndStrip = NewStripMap(w, 10, palette, StripCodeEnd);
  const TZDataBitMap* weft = d.WeftColourUsageMap.get();
  const TZDataBitMap* warp = d.WarpColourUsageMap.get();
  // Pick patterns from the top line down (numbers in row order): a line
  // takes the number of the nearest identical line above it.
  if (RasterHoldsData(weft) && weft->Height() == h) {
    // Searching upwards ends at once inside a block of equal lines. Lines a a b a get 0, 0, 1, 0.
    std::int32_t next = 1;
    for (int row = 1; row < h; ++row) {
      int above = row - 1;
      while (above >= 0 && !SameRows(*weft, row, above)) --above;
      d.DesignPickPatternNumbers[std::size_t(row)] = above >= 0 ? d.DesignPickPatternNumbers[std::size_t(above)] : next++;
    }
  }
  for (int r = 0; r < h; ++r) {
    int col = 0;
    // Only lats with flag 0 are written, packed to the left: flags 0, 1, 0 put lats 0 and 2 in
    // columns 0 and 1. At most nine fit, so column 9 keeps StripCodeEnd as a terminator before the
    // two mark columns.
    for (int k = 0; k < std::min(d.JacquardWeftLayers, 9); ++k)
      if (d.LatFlags[std::size_t(k)] == 0) d.DesignPickStrip->SetByte(col++, r, std::uint8_t(LatCodeBase + k));
    d.DesignPickStrip->SetByte(10, r, StripMarkBase);
    d.DesignPickStrip->SetByte(11, r, StripMarkBase);
  }
  if (RasterHoldsData(warp) && warp->Width() == w)
    d.DesignEndPatternNumbers = NumberDistinct(w, [&](int a, int b) { return SameColumns(*warp, a, b); });
  for (int e = 0; e < w; ++e) {
    int row = 0;
    // Packed in the same way from row 0 down; nine layers at most leave the last of the ten rows
    // at StripCodeEnd.
    for (int k = 0; k < std::min(d.JacquardWarpLayers, 9); ++k)
      if (d.WarpLayerFlags[std::size_t(k)] == 0) d.DesignEndStrip->SetByte(e, row++, std::uint8_t(WarpCodeBase + k));
  }
  FinishNewDesignStrips(dm, true);
}
