// New weft and warp patterns of a point paper (one or several yarns per line
// and end) and the strip palette they are drawn with. The picture import and
// the point-paper opening make them; the jacquard design builds the rest of
// its strip operations on them.
#pragma once

#include "imaging/ZTypes.h"

class TDM;

// The 256 entries of a new strip; withRed also sets entry 253 (the new patterns' empty-pick mark).
TPalArray BuildStripPalette(const TDM& dm, bool withRed);
// New patterns: one lat and one warp per line and end.
void InitDesignStripsSingleColour(TDM& dm);
// New patterns: four lats per line and two warps per end.
void InitDesignStripsMultiColour(TDM& dm);
// The common end of every new set of strips: the strip sizes, the towel layer
// (dropped; without recreateTowel only when it holds data) and the lat table.
void FinishNewDesignStrips(TDM& dm, bool recreateTowel);
