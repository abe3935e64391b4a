// The cells of the point-paper window's grid views, one ARGB value a cell,
// painted from the design's maps at the views' scroll positions, and their
// magnification with the grid drawn in. The window hands in its bitmaps'
// rows; what each cell shows is decided here and checked without a display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/ZTypes.h"

struct TFabricDocument;

// Rows of 32-bit pixels, top row first; Stride counts pixels.
struct TArgbRows {
  std::uint32_t* Bits = nullptr;
  std::ptrdiff_t Stride = 0;
  int Width = 0, Height = 0;
  std::uint32_t* Row(int y) const { return Bits + std::ptrdiff_t(y) * Stride; }
};

inline constexpr std::uint32_t ArgbWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t ArgbGridNavy = 0xFF00007F;
inline constexpr std::uint32_t ArgbUseSeparator = 0xFFBFBFBF;

// Palette entry i, opaque; the grey (i, i, i) outside the palette.
std::uint32_t PaletteArgb(const TPalArray& palette, int i);

// The point paper: ends from x0, lines from line0 (the view's bottom row) up.
void PaintDesignCells(const TFabricDocument& doc, int x0, int line0, const TArgbRows& out);

// The warp pattern from end x0: its 10 rows and, with showUse, a separator
// row and the ends' colour-use rows (the map's last row first).
void PaintWarpPatternCells(const TFabricDocument& doc, int x0, bool showUse, const TArgbRows& out);

// The weft pattern from line0 (bottom row) up: 12 strip columns, in towel
// mode a white column and the towel zone and height, and with showUse a white
// column and the line's colour-use row (the map's last column first).
void PaintWeftPatternCells(const TFabricDocument& doc, int line0, bool showUse, const TArgbRows& out);

// The first view column of the colour-use part of the weft view.
int WeftUseColumn(const TFabricDocument& doc);

// Each cell as a scale x scale square. With the grid (from scale 2), every
// cell boundary and the closing right and bottom ones are lines of the grid
// colour: the target then needs scale * cells + 1 pixels each way.
void MagnifyCells(const TArgbRows& cells, int scale, bool grid, std::uint32_t gridColour, const TArgbRows& out);
