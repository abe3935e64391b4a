// The DIB side of the picture bridge: the data module's high-quality stretch
// of one DIB onto another (the reduced previews the fabric files carry) and
// the saving of 32-bit pictures by extension.
#pragma once

#include <string>

#include "imaging/HighQualityStretch.h"
#include "imaging/PictureIO.h"

class TDibImage;

// All of source onto all of target, bilinear or bicubic. 24- and 32-bit DIBs
// are read and written in place; other formats go through 24-bit rows.
void StretchDibHighQuality(TDibImage& source, TDibImage& target, bool bilinear);
// A 32-bit DIB saved by its extension. Its fourth byte is taken as alpha only
// when asked: the program's DIBs mostly leave it 0.
TPictureStatus SaveDib32(const std::string& fileName, const TDibImage& dib, int dpiX, int dpiY, bool hasAlpha = false);
// The pixels of a 24- or 32-bit DIB; an empty view for other formats.
TPixelView DibPixelView(const TDibImage& dib);
