// Mirroring and quarter turns of typed rasters in which one pixel is one cell
// of a weave or design grid. Both work on the working rectangle.
#pragma once

#include <string>

#include "imaging/ZTypes.h"

class TZDataBitMap;

// In place; nothing happens for an unallocated raster.
void MirrorDataBitmap(TZDataBitMap& map, bool horizontal, bool vertical);
// target gets source turned by a quarter turn: clockwise (x, y) -> (H - 1 - y, x),
// counter-clockwise (x, y) -> (y, W - 1 - x). Same bands, type, row order and palette.
void RotateDataBitmap90(bool clockwise, TZDataBitMap& source, TZDataBitMap& target, TMappingMode mode = mmMemory,
                        const std::string& fileName = {});
