// A QImage of a TZBitmap's pixels for the forms that paint it. Top-down
// bitmaps of a format Qt draws are shared, not copied: the bitmap must then
// stay allocated while the image is used. Others come as a copy.
#pragma once

#include <QImage>

class TDibImage;
class TZBitmap;

QImage ZBitmapToQImage(const TZBitmap& bitmap, bool* shared = nullptr);
// A copy of a DIB's pixels through its 24-bit rows, in any of its formats.
QImage DibToRgb888Image(const TDibImage& image);
