// The expansion of a stored motif into the design's full repeat: the design
// files of the sibling design program keep only the motif and the way it
// repeats (straight or dropped, mirrored or not).
#pragma once

#include <cstdint>

class TDM;
class TZDataBitMap;

// How a stored motif repeats: Kind 0 straight, 1 drop across the width, 2
// drop across the height; Steps of a drop; MirrorMode 0 none, 1 across the
// width, 2 across the height, 3 both.
struct TDesignRepeat {
  std::int32_t Kind = 0;
  std::int32_t Steps = 1;
  std::int32_t MirrorMode = 0;
};
// Replaces an 8-bit raster's motif by its full repeat, keeping its palette.
// Other rasters are left alone.
void ExpandDesignRepeat(TZDataBitMap& raster, const TDesignRepeat& repeat);
// The same; DesignColourCount becomes the palette size when it acted.
void ExpandDesignRepeat(TDM& dm, TZDataBitMap& raster, const TDesignRepeat& repeat);
