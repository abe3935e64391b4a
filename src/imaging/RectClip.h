// Rectangle clipping of the raster kit. Rectangles are inclusive: Right and
// Bottom are the last column and row, so a rectangle of one pixel is not empty.
#pragma once

#include "imaging/ZTypes.h"

class TZBitmap;
class TZDataBitMap;

// Clips rect to the bitmap; true when pixels remain.
bool ClipRectToBitmap(const TZBitmap& bitmap, TRect& rect);
// The same against the working rectangle (LastColumn, LastRow).
bool ClipRectToDataBitmap(const TZDataBitMap& map, TRect& rect);
void GetDataRect(const TZDataBitMap& map, TRect& rect);
