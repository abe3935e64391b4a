// Small operations on the data bitmaps of a point paper: the grey test, the
// used index range and the palette cut to it, copies, and the conversion of
// any picture format to 24 bits. The picture import is built on them.
#pragma once

#include <memory>

class TZDataBitMap;

// True only for an 8-bit picture whose every palette entry is a grey.
bool IsGreyPaletteBitmap(const TZDataBitMap& bitmap);
// The smallest and largest index any pixel uses; 255 and -1 when none.
void GetUsedIndexRange(const TZDataBitMap& bitmap, int& first, int& last);
// A new 8-bit picture of the same size holding palette entries first..last,
// its pixels the old index minus first. Nothing for an empty range or one
// that is the whole palette.
void CompactPaletteToRange(std::shared_ptr<TZDataBitMap>& bitmap, int first, int last);
// Height x row bytes of pixel memory (the smaller of the two sizes).
void CopyDataBitmapBits(const TZDataBitMap& source, TZDataBitMap& target);
// target becomes a copy of source in memory: size, palette, format, pixels.
void CopyDataBitmap(const TZDataBitMap& source, std::shared_ptr<TZDataBitMap>& target);
// The picture re-made as 24 bits, whatever its format.
void ConvertDataBitmapTo24Bit(std::shared_ptr<TZDataBitMap>& bitmap);
