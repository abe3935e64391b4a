// The point paper's weft and warp patterns made afresh, the colour-usage maps
// with the numbering of their distinct rows and columns, and the expansion of
// a stored motif into the design's full repeat.
#pragma once

#include <cstdint>

#include "imaging/ZTypes.h"

class TDM;
class TZDataBitMap;

// The 256 entries of a new strip; withRed also sets entry 253 (the new patterns' empty-pick mark).
TPalArray BuildStripPalette(const TDM& dm, bool withRed);
// New patterns: one lat and one warp per line and end.
void InitDesignStripsSingleColour(TDM& dm);
// New patterns: four lats per line and two warps per end.
void InitDesignStripsMultiColour(TDM& dm);
// New patterns from the colour-usage maps, with their pattern numbers.
void BuildDesignStrips(TDM& dm);
// Both colour-usage maps and their pattern numbers, from the design.
void BuildColourUsageMaps(TDM& dm);
void NumberWeftUsageRows(TDM& dm);
void NumberWarpUsageColumns(TDM& dm);

// How a stored motif repeats: Kind 0 straight, 1 drop across the width, 2
// drop across the height; Steps of a drop; MirrorMode 0 none, 1 across the
// width, 2 across the height, 3 both.
struct TDesignRepeat {
  std::int32_t Kind = 0;
  std::int32_t Steps = 1;
  std::int32_t MirrorMode = 0;
};
// Replaces an 8-bit raster's motif by its full repeat, keeping its palette;
// DesignColourCount becomes the palette size. Other rasters are left alone.
void ExpandDesignRepeat(TDM& dm, TZDataBitMap& raster, const TDesignRepeat& repeat);
