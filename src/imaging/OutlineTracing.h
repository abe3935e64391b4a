// Outlines of the non-zero cells of an 8-bit mask as closed polygons on pixel
// corners: one for every 4-connected group and one for every hole in it.
// Outer boundaries run clockwise on the screen (along the top from left to
// right), holes the other way; cells touching only at a corner stay apart.
#pragma once

#include "imaging/ZTypes.h"

class TZDataBitMap;

// One byte per cell over the working rectangle; points shifted by offset.
void TraceOutlines(const TZDataBitMap& map, TPoint offset, TPoint2DArray& outlines);
