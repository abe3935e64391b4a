/*
 * Turns the cell weaves of one design colour into an 8-bit picture of the cloth and hands that
 * picture to a 3D panel. CompoundOrder makes yarn indices from typed letters, BuildResultLayer
 * weaves with two such orders, and SendResultLayerTo3DView takes the finished raster with the
 * orders. The palette index carries the meaning between these steps: below 16 a warp yarn is on
 * top, from 16 up a weft yarn. Weaves are read from the bottom pick upwards while the raster has
 * its top row first, so rows are flipped on writing and flipped back for the panel.
 */
#include "jacquard/CompoundPreview.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveLayer.h"

namespace {

// A yarn without a stored letter falls back on its place in the alphabet, so index 2 gives "C".
std::string CpLetter(const TFabricDocument& doc, int i) {
  const std::string& l = doc.ColourLetters[std::size_t(i)];
  return l.empty() ? std::string(1, char('A' + i)) : l;
}

TPalArray CpPalette(const TFabricDocument& doc) {
  // Only the first 32 entries are filled: warp yarn 3 sits at 3 and weft yarn 3 at 19.
  TPalArray palette(256, TPalEntry{});
  for (int k = 0; k < 16; ++k) {
    const TColor w = doc.WarpColours[std::size_t(k)], f = doc.WeftColours[std::size_t(k)];
    palette[std::size_t(k)] = TPalEntry{BlueOf(w), GreenOf(w), RedOf(w), 0};
    palette[std::size_t(16 + k)] = TPalEntry{BlueOf(f), GreenOf(f), RedOf(f), 0};
  }
  return palette;
}

}  // namespace

std::string FirstColourLetters(const TFabricDocument& doc, int count) {
  std::string text;
  for (int i = 0; i < std::clamp(count, 0, 16); ++i) text += CpLetter(doc, i);
  return text;
}

std::vector<int> CompoundOrder(const TFabricDocument& doc, const std::string& text, int count) {
  std::vector<int> order;
  // The character is unsigned because std::toupper is undefined for negative values other than
  // EOF.
  for (unsigned char ch : text) {
    const char up = char(std::toupper(ch));
    int index = 0;
    for (int k = 0; k < 16; ++k) {
      const std::string l = CpLetter(doc, k);
      if (l.size() == 1 && l[0] == up) {
        index = k;
        break;
      }
    }
    // Every character yields one entry, so positions in the text and in the order agree. With
    // default letters and count 2, "bCz" gives 1, 0, 0: C is found at 2 but lies past count, and Z
    // is no letter of the 16.
    order.push_back(index < count ? index : 0);
  }
  return order;
}

bool CompoundWeavesComplete(const TFabricDocument& doc, int colour) {
  if (colour < 0 || colour >= MaxDesignColours) return false;
  const auto& cells = doc.JacquardCellWeaves[std::size_t(colour)];
  // A compound colour keeps its whole weave in one cell, so the layer counts play no part.
  if (doc.CompoundWeaveColours[std::size_t(colour)]) return WeaveInUse(cells[0][0]);
  for (int w = 0; w < std::clamp(doc.JacquardWarpLayers, 1, 16); ++w)
    for (int l = 0; l < std::clamp(doc.JacquardWeftLayers, 1, 16); ++l)
      if (!WeaveInUse(cells[std::size_t(w)][std::size_t(l)])) return false;
  return true;
}

int LimitResultColour(const TFabricDocument& doc, int colour) {
  // The inner clamp keeps the count at 1 or more; with a count of 0 the upper bound would be -1,
  // below the lower one, which std::clamp does not allow.
  return std::clamp(colour, 0, std::clamp(doc.DesignColourCount, 1, MaxDesignColours) - 1);
}

bool BuildResultLayer(const TJacquardDesign& design, int colour, const std::vector<int>& warpOrder,
                      const std::vector<int>& weftOrder, TZDataBitMap& result) {
  const TFabricDocument& doc = design.Doc();
  if (warpOrder.empty() || weftOrder.empty() || colour < 0 || colour >= MaxDesignColours) return false;
  if (!CompoundWeavesComplete(doc, colour)) return false;
  const auto c = std::size_t(colour);
  const auto& cells = doc.JacquardCellWeaves[c];
  const std::size_t nx = warpOrder.size(), ny = weftOrder.size();
  if (doc.CompoundWeaveColours[c]) {
    const TDibImage& weave = *cells[0][0];
    const int w = weave.GetWidth(), h = weave.GetHeight();
    result.Close();
    result.AllocateInMemory(w, h, pf8bit, false, CpPalette(doc));
    for (int k = 0; k < h; ++k)
      for (int i = 0; i < w; ++i) {
        const bool weftUp = WeaveCellFromBottom(weave, i, k) != 0;
        // The orders repeat across the weave by remainder: with a weft order of 0, 1, pick 3 takes
        // entry 1 and a weft point there becomes 17.
        result.SetByte(i, h - 1 - k,
                       std::uint8_t(weftUp ? 16 + weftOrder[std::size_t(k) % ny] : warpOrder[std::size_t(i) % nx]));
      }
    return true;
  }
  // The orders through the colour's links: the cell weaves each position reads.
  std::vector<int> warpCell(nx), latCell(ny);
  std::string warpText, weftText;
  for (std::size_t k = 0; k < nx; ++k) {
    const int e = std::clamp(warpOrder[k], 0, 15);
    warpCell[k] = design.WarpCellIndex(int(c), e);
    warpText += char('A' + warpCell[k]);
  }
  for (std::size_t k = 0; k < ny; ++k) {
    const int f = std::clamp(weftOrder[k], 0, 15);
    latCell[k] = design.LatCellIndex(int(c), f);
    weftText += char('A' + latCell[k]);
  }
  // The links may lead to cells outside the layer range checked above, so each pair that will be
  // read is tested before any of them is dereferenced.
  for (std::size_t k = 0; k < nx; ++k)
    for (std::size_t j = 0; j < ny; ++j)
      if (!WeaveInUse(cells[std::size_t(warpCell[k])][std::size_t(latCell[j])])) return false;
  TWeaveLayer layer;
  for (int k = 0; k < 16; ++k) {
    layer.SetWarpColor(k, doc.WarpColours[std::size_t(k)]);
    layer.SetWeftColor(k, doc.WeftColours[std::size_t(k)]);
  }
  layer.BuildPalette();
  if (!layer.SetSequences(warpText, weftText)) return false;
  for (int w = 0; w < 16; ++w)
    for (int l = 0; l < 16; ++l)
      if (WeaveInUse(cells[std::size_t(w)][std::size_t(l)])) layer.SetWeaveFromDib(w, l, *cells[std::size_t(w)][std::size_t(l)]);
  if (!layer.ComputeResultSize()) return false;
  // This is the first change to the result in this branch; every refusal has to come before it.
  layer.AllocateResult(result);
  const int width = result.Width(), height = result.Height();
  // Each pair's point: its column counts the ends of its warp along the row,
  // its row the picks of its lat so far.
  std::array<std::int64_t, 16> latRows{};
  for (int y = 0; y < height; ++y) {
    const std::size_t ky = std::size_t(y) % ny;
    const int j = latCell[ky];
    std::array<std::int64_t, 16> columns{};
    for (int x = 0; x < width; ++x) {
      const std::size_t kx = std::size_t(x) % nx;
      const int i = warpCell[kx];
      const TDibImage& weave = *cells[std::size_t(i)][std::size_t(j)];
      const bool weftUp = WeaveCellFromBottom(weave, columns[std::size_t(i)]++, latRows[std::size_t(j)]) != 0;
      // The weave comes from the linked cell but the colour from the order itself, so two yarns
      // sharing a cell weave still show their own colours.
      result.SetByte(x, height - 1 - y, std::uint8_t(weftUp ? 16 + weftOrder[ky] : warpOrder[kx]));
    }
    ++latRows[std::size_t(j)];
  }
  return true;
}

void SendResultLayerTo3DView(TFabric3DObject& panel, const TZDataBitMap& result, const TFabricDocument& doc,
                             const std::vector<int>& warpOrder, const std::vector<int>& weftOrder) {
  const int w = result.Width(), h = result.Height();
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint8_t> matrix(std::size_t(w) * std::size_t(h));
  // Row r of the matrix is counted from the bottom of the raster, so its first row is the first
  // pick.
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      matrix[std::size_t(r) * std::size_t(w) + std::size_t(x)] = result.GetByte(x, h - 1 - r) < 16 ? 1 : 0;
  panel.SetWeave(matrix, w, h);
  // Every feed: a new preview can be of another size than the first.
  panel.SetRepeatCount(w, h);
  for (int i = 0; i < 16; ++i) {
    panel.SetWarpYarnColor(doc.WarpColours[std::size_t(i)], i);
    panel.SetWeftYarnColor(doc.WeftColours[std::size_t(i)], i);
  }
  const std::vector<std::int32_t> warp(warpOrder.begin(), warpOrder.end()), weft(weftOrder.begin(), weftOrder.end());
  panel.SetWarpColorIndices(warp, int(warp.size()));
  panel.SetWeftColorIndices(weft, int(weft.size()));
  // The rebuild comes last so that it works from the new weave, colours and orders together.
  panel.BuildFabric();
}
