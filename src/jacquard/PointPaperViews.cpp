// Maps are stored top-down with design line 0 at the bottom; the views show
// line0 in their bottom row. Everything outside a map stays white.
#include "jacquard/PointPaperViews.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/HoldsPicture.h"

namespace {

// Has an entry for every byte value even if the palette is shorter, so pixels can index it
// unchecked.
std::array<std::uint32_t, 256> PpvTable(const TPalArray& palette) {
  std::array<std::uint32_t, 256> t;
  for (int i = 0; i < 256; ++i) t[std::size_t(i)] = PaletteArgb(palette, i);
  return t;
}

void PpvFill(const TArgbRows& out, std::uint32_t v) {
  for (int y = 0; y < out.Height; ++y) std::fill_n(out.Row(y), out.Width, v);
}

}  // namespace

// An index outside the palette becomes a grey of its low byte: 300 gives 300 & 0xFF = 44, or
// 0xFF2C2C2C.
std::uint32_t PaletteArgb(const TPalArray& palette, int i) {
  if (i < 0 || i >= int(palette.size())) {
    const std::uint32_t g = std::uint32_t(i) & 0xFF;
    return 0xFF000000u | g << 16 | g << 8 | g;
  }
  const TPalEntry& e = palette[std::size_t(i)];
  return 0xFF000000u | std::uint32_t(e.Red) << 16 | std::uint32_t(e.Green) << 8 | e.Blue;
}

// Column x0 appears at the left edge and line0 in the bottom row; both may lie outside the
// picture.
void PaintDesignCells(const TFabricDocument& doc, int x0, int line0, const TArgbRows& out) {
  if (!HoldsPicture(doc.DesignImage)) {
    PpvFill(out, ArgbWhite);
    return;
  }
  const TZDataBitMap& m = *doc.DesignImage;
  const int h = m.Height();
  // With x0 = -3, ten cells wide and a picture of 100 columns, first is 0 and last is 7: three
  // white pixels lead, then seven cells follow.
  const int first = std::clamp(x0, 0, m.Width()), last = std::clamp(x0 + out.Width, first, m.Width());
  const bool rgb = m.PixelFormat() == pf24bit;
  const auto lut = PpvTable(m.Palette());
  // Each pixel is written once: the cells, and white only beside and beyond them.
  const int lead = std::min(out.Width, std::max(0, first - x0)), n = last - first;
  for (int r = 0; r < out.Height; ++r) {
    std::uint32_t* row = out.Row(r);
    const int line = line0 + (out.Height - 1 - r);
    // A line above or below the picture, or a window entirely beside it, gives a white row and
    // never forms a source pointer.
    if (line < 0 || line >= h || n <= 0) {
      std::fill_n(row, out.Width, ArgbWhite);
      continue;
    }
    std::fill_n(row, lead, ArgbWhite);
    const std::uint8_t* src = m.Row0() + std::ptrdiff_t(h - 1 - line) * m.Stride();
    std::uint32_t* dst = row + lead;
    if (rgb) {
      // 24-bit pixels are stored blue, green, red, so the bytes are reversed into ARGB.
      for (int x = first; x < last; ++x, ++dst) {
        const std::uint8_t* p = src + std::ptrdiff_t(x) * 3;
        *dst = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
    } else {
      const std::uint8_t* s = src + first;
      for (int i = 0; i < n; ++i) dst[i] = lut[s[i]];
      // Both branches leave dst just past the last cell, where the closing white fill starts.
      dst += n;
    }
    std::fill(dst, row + out.Width, ArgbWhite);
  }
}

// Strip rows are drawn from the top in stored order, unlike the design's lines. Row 10 is the
// separator and the colour use starts at row 11.
void PaintWarpPatternCells(const TFabricDocument& doc, int x0, bool showUse, const TArgbRows& out) {
  PpvFill(out, ArgbWhite);
  if (!HoldsPicture(doc.DesignEndStrip)) return;
  const TZDataBitMap& s = *doc.DesignEndStrip;
  const auto lut = PpvTable(s.Palette());
  // Negative when x0 lies beyond the strip, in which case the loop draws nothing.
  const int n = std::min(out.Width, s.Width() - x0);
  const int rows = std::min({10, s.Height(), out.Height});
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < n; ++j) out.Row(r)[j] = lut[s.GetByte(x0 + j, r)];
  if (!showUse || !HoldsPicture(doc.WarpColourUsageMap) || out.Height <= 10) return;
  std::fill_n(out.Row(10), out.Width, ArgbUseSeparator);
  const TZDataBitMap& u = *doc.WarpColourUsageMap;
  // The use map has its own palette and is drawn with its last row first.
  const auto ulut = PpvTable(u.Palette());
  const int un = std::min(out.Width, u.Width() - x0);
  for (int i = 0; i < u.Height() && 11 + i < out.Height; ++i)
    for (int j = 0; j < un; ++j) out.Row(11 + i)[j] = ulut[u.GetByte(x0 + j, u.Height() - 1 - i)];
}

// Gives 13, or 16 with the towel columns; the column before it is the extra one that
// LayOutPointPaper counts.
int WeftUseColumn(const TFabricDocument& doc) { return 12 + (doc.TowelMode ? 3 : 0) + 1; }

void PaintWeftPatternCells(const TFabricDocument& doc, int line0, bool showUse, const TArgbRows& out) {
  PpvFill(out, ArgbWhite);
  if (!HoldsPicture(doc.DesignPickStrip)) return;
  const TZDataBitMap& s = *doc.DesignPickStrip;
  const int h = s.Height();
  const auto lut = PpvTable(s.Palette());
  // Both towel columns are read below, so a narrower layer is not drawn at all.
  const bool towel = doc.TowelMode && HoldsPicture(doc.TowelLayerImage) && doc.TowelLayerImage->Width() >= 2;
  const TZDataBitMap* t = towel ? doc.TowelLayerImage.get() : nullptr;
  const auto tlut = t ? PpvTable(t->Palette()) : std::array<std::uint32_t, 256>{};
  const TZDataBitMap* u = showUse && HoldsPicture(doc.WeftColourUsageMap) ? doc.WeftColourUsageMap.get() : nullptr;
  const auto ulut = u ? PpvTable(u->Palette()) : std::array<std::uint32_t, 256>{};
  const int useColumn = WeftUseColumn(doc);
  const int stripColumns = std::min({12, s.Width(), out.Width});
  for (int r = 0; r < out.Height; ++r) {
    const int line = line0 + (out.Height - 1 - r);
    // Such rows keep the white of the first fill.
    if (line < 0 || line >= h) continue;
    const int row = h - 1 - line;
    std::uint32_t* dst = out.Row(r);
    for (int c = 0; c < stripColumns; ++c) dst[c] = lut[s.GetByte(c, row)];
    if (t) {
      const int trow = t->Height() - 1 - line;
      if (trow >= 0)
        for (int b = 0; b < 2 && 13 + b < out.Width; ++b) dst[13 + b] = tlut[t->GetByte(b, trow)];
    }
    if (u) {
      const int urow = u->Height() - 1 - line;
      if (urow < 0) continue;
      // Mirrored: the last column of the use map is drawn first, next to the pattern.
      for (int i = 0; i < u->Width() && useColumn + i < out.Width; ++i)
        dst[useColumn + i] = ulut[u->GetByte(u->Width() - 1 - i, urow)];
    }
  }
}

// With a grid, each cell gives its first row and first column of pixels to the line, and one more
// line closes the right and bottom edges. At scale 1 a grid would cover the cells, so it is
// dropped.
void MagnifyCells(const TArgbRows& cells, int scale, bool withGrid, std::uint32_t gridColour, const TArgbRows& out) {
  const int s = std::max(1, scale);
  const bool grid = withGrid && s >= 2;
  // Only whole cells are drawn, with one pixel kept for the closing line: at scale 8, 33 pixels
  // hold four cells but 32 only three. Pixels beyond them are left untouched.
  const int w = std::min(cells.Width, (out.Width - (grid ? 1 : 0)) / s);
  const int h = std::min(cells.Height, (out.Height - (grid ? 1 : 0)) / s);
  if (w <= 0 || h <= 0) return;
  const int lineWidth = w * s + (grid ? 1 : 0);
  // Points to the first grid line drawn in out, which later ones are copied from.
  std::uint32_t* gridRow = nullptr;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = cells.Row(y);
    // One magnified scan line, then copies of it for the cell's other rows.
    std::uint32_t* first = out.Row(y * s);
    int firstRow = 0;
    if (grid) {
      if (gridRow) std::memcpy(first, gridRow, std::size_t(lineWidth) * sizeof(std::uint32_t));
      else {
        std::fill_n(first, lineWidth, gridColour);
        gridRow = first;
      }
      // Keeps the copies below from painting over the grid line.
      firstRow = 1;
    }
    std::uint32_t* line = out.Row(y * s + firstRow);
    std::uint32_t* d = line;
    for (int x = 0; x < w; ++x) {
      if (grid) {
        *d++ = gridColour;
        std::fill_n(d, s - 1, src[x]);
        d += s - 1;
      } else {
        std::fill_n(d, s, src[x]);
        d += s;
      }
    }
    // d now stands at w * s, the pixel reserved for the right edge.
    if (grid) *d = gridColour;
    for (int k = firstRow + 1; k < s; ++k)
      std::memcpy(out.Row(y * s + k), line, std::size_t(lineWidth) * sizeof(std::uint32_t));
  }
  // gridRow is set by now, since h is at least 1, and row h * s exists because of the pixel kept
  // above.
  if (grid) std::memcpy(out.Row(h * s), gridRow, std::size_t(lineWidth) * sizeof(std::uint32_t));
}
