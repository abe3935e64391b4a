// The point paper's weft and warp patterns made afresh, the colour-usage maps
// with the numbering of their distinct rows and columns, and the expansion of
// a stored motif into the design's full repeat. The new patterns and the
// expansion live with the data module, which the picture import needs them in.
#pragma once

#include <cstdint>

#include "document/DesignRepeat.h"
#include "document/DesignStripInit.h"
#include "imaging/ZTypes.h"

class TDM;
class TZDataBitMap;

// New patterns from the colour-usage maps, with their pattern numbers.
void BuildDesignStrips(TDM& dm);
// Both colour-usage maps and their pattern numbers, from the design.
void BuildColourUsageMaps(TDM& dm);
void NumberWeftUsageRows(TDM& dm);
void NumberWarpUsageColumns(TDM& dm);
