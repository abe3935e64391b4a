/*
 * Translates pixel formats to bit, byte and colour counts and bit counts back to formats, and
 * gives row sizes and small geometry helpers.
 */
#include "imaging/ZTypes.h"

#include <utility>

int BitsOfPixelFormat(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

int DefaultColorCount(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    default: return 0;
  }
}

int BytesPerPixelOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
    case pf4bit: return 0;
    case pf8bit: return 1;
    case pf15bit:
    case pf16bit: return 2;
    case pf24bit: return 3;
    case pf32bit: return 4;
    default: return -1;
  }
}

bool IsPackedFormat(TPixelFormat pf) { return pf == pf1bit || pf == pf4bit || pf == pf15bit || pf == pf16bit; }

TPixelFormat PixelFormatOfBits(int bits, std::uint32_t compression) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    // By the BMP rules 16 bits without compression are 5-5-5; compression 3, bit fields, is taken
    // as pf16bit without a look at the masks.
    case 16: return compression == 0 ? pf15bit : compression == 3 ? pf16bit : pfCustom;
    case 24: return pf24bit;
    case 32: return compression == 0 ? pf32bit : pfCustom;
    default: return pfCustom;
  }
}

// Five pixels of 24 bits: 120 + 31 = 151, cut to 128 bits, is 16 bytes.
std::int64_t BytesPerRow(std::int64_t width, int bits) { return ((width * bits + 31) & ~std::int64_t(31)) / 8; }

void MakeDoublePoint(TDoublePoint& point, double x, double y) {
  point.X = x;
  point.Y = y;
}

// Sides are swapped, not clipped: the empty (0, 0, -1, -1) becomes (-1, -1, 0, 0), two by two
// pixels.
void NormalizeRectOrder(TRect& rect) {
  if (rect.Right < rect.Left) std::swap(rect.Left, rect.Right);
  if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
}
