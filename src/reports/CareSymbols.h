// The care-label symbols (washing, bleaching, ironing, professional care,
// tumble drying) as drawing items, so that the care-codes dialog and the
// report's care labelling draw the very same pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "reports/ReportDisplayList.h"

// A symbol's cell, in pixels.
inline constexpr int CareSymbolWidth = 30, CareSymbolHeight = 25;
// Drawing units per pixel of a cell: fine enough for the symbols' fractions.
inline constexpr int CareSymbolUnits = 10;

// How many symbols a kind has (0 washing .. 4 tumble drying); 0 for another kind.
int CareSymbolCount(int kind);
// Symbol index of a kind with its cell's top-left corner at (x, y), in units
// of CareSymbolUnits a pixel; nothing for an index beyond the kind's list.
std::vector<TDisplayItem> CareSymbolItems(int kind, int index, std::int32_t x = 0, std::int32_t y = 0);
