// A drafting or a peg plan read from a picture of a squared drawing: every
// cell a square of equal size, a dark cell a mark. The picture is turned to
// grey first; each cell is sampled at its centre and is a mark below 128.
#pragma once

#include "imaging/ZDataBitMap.h"

class TDM;

// An 8-bit grey copy (luminance) of a picture of 1, 4, 8, 24 or 32 bits; false for other kinds.
bool PictureToGrey(const TZDataBitMap& picture, TZDataBitMap& grey);

// Drafting: the picture's height holds the shafts (top row first). Ends with
// no dark cell keep their entry, cut to the new shaft count. False (fabric
// untouched) when the picture is too small for one cell or one end.
bool ConvertPictureToDrafting(TDM& dm, const TZDataBitMap& grey, int shafts);
// Peg plan: the picture's width holds the shafts; the top row is the last pick.
bool ConvertPictureToPegPlan(TDM& dm, const TZDataBitMap& grey, int shafts);
