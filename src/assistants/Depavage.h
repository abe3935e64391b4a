// The jacquard weave to design converter without its window: a weave picture
// with one cell a pixel (0 raised, 255 not), basic weaves cut from samples
// of it, and the design that says, window by window, which basic weave
// covers each cell; with the cleaning of isolated specks, the background
// removal, the reduction by blocks and the banded resampling of thumbnails.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "document/FabricTypes.h"

class TDM;
struct TFabricDocument;

// Cells row by row, row 0 on top.
struct TCellMap {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Cells;
  TCellMap() = default;
  TCellMap(int w, int h, std::uint8_t fill = 0) : Width(w), Height(h), Cells(std::size_t(w) * std::size_t(h), fill) {}
  std::uint8_t& At(int x, int y) { return Cells[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  std::uint8_t At(int x, int y) const { return Cells[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const TCellMap&, const TCellMap&) = default;
};

// Cells of the picture, inclusive.
struct TSampleRect {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  friend bool operator==(const TSampleRect&, const TSampleRect&) = default;
};

inline constexpr int MaxBasicWeaves = 256;
// Processors beyond this share the bands: the waits are bounded.
inline constexpr int MaxDepavageBands = 64;
int GetDepavageThreadCount();

// The fabric's weave: DraftingRepeat x PegPlanPicks, the first pick at the bottom.
TCellMap WeavePictureOfFabric(const TFabricDocument& d);
// The smallest p >= 1 with s[k mod p] = s[k] for k below repeat.
int SmallestSequencePeriod(std::span<const std::uint8_t> s, int repeat);

// A rectangle drawn on the picture snapped to whole cells: the first
// corner down, the second up, both kept in the picture; x1..y2 come back
// as the snapped corners (second corner exclusive).
TSampleRect SnapSelection(double& x1, double& y1, double& x2, double& y2, int width, int height);

// The sample's cells cut to their smallest repeat and turned so that tiling
// them from the picture's bottom-left corner gives the sample back where it
// was taken.
TCellMap BasicWeaveFromSample(const TCellMap& picture, const TSampleRect& r);
// Indexes of the weaves, smallest area first (a larger weave is written last and wins).
std::vector<int> SortWeavesByArea(const std::vector<TCellMap>& weaves);

// The design: 0 where no basic weave matches, k + 1 for weave k. The normal
// method marks every window of min(size, threshold) + 1 cells a side that
// matches the tiled weave; the raw method every matching cell. progress(k, n)
// runs once per weave.
TCellMap ConvertWeavePicture(const TCellMap& picture, const std::vector<TCellMap>& weaves,
                             const std::vector<int>& order, int threshold, bool raw,
                             const std::function<void(int, int)>& progress = {});

// Squares of one value of size N down to 1 whose ring holds that value at
// most 3i times are repainted with the palette entry nearest to the ring's
// median colour; a square across the right or bottom edge stays.
void CleanIsolatedSquares(TCellMap& design, std::span<const TColor> palette, int size);

// The background (0) becomes basic weave n (1-based); every other cell moves
// down one, like the palette, which loses its first entry.
void RemoveDesignBackground(TCellMap& design, std::vector<TColor>& palette, int n);
// Blocks of ends x picks become one cell of their most frequent value (ties: the smallest).
TCellMap ReduceDesignByBlocks(const TCellMap& design, int ends, int picks);

// 32-bit pixels (blue, green, red, alpha), row 0 on top.
struct TBitmap32 {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
};
// Stretches all of source into all of target in count horizontal bands, one
// thread each (count 1: on the caller); high quality is bicubic, draft nearest.
void ResampleBitmap32Banded(const TBitmap32& source, TBitmap32& target, bool highQuality, int count);
// The list picture of a basic weave: 8 x 8 pixels a cell, red raised, white
// not, black lines, brought to 80 pixels high when larger.
TBitmap32 WeaveThumbnail(const TCellMap& weave, int bands);

// The design goes into the point paper: a complex fabric whose colour k is
// woven with basic weave k + 1.
void ImportDesignIntoFabric(TDM& dm, const TCellMap& design, std::span<const TColor> palette,
                            const std::vector<TCellMap>& weaves);
