// Small types shared by the raster kit: inclusive rectangles and points,
// pixel formats with their bit counts, palettes and row tables. Row 0 is the
// top row of every picture, whatever its storage order.
#pragma once

#include <cstdint>
#include <vector>

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are the last column and row: (0, 0, 0, 0) is one pixel.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = -1;
  std::int32_t Bottom = -1;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TDoublePoint {
  double X = 0.0;
  double Y = 0.0;
};

using TPointArray = std::vector<TPoint>;
using TPoint2DArray = std::vector<TPointArray>;
using TArrayOfPointer = std::vector<std::uint8_t*>;

enum TMappingMode : std::uint8_t { mmMemory = 0, mmDisk = 1 };

enum TPixelFormat : std::uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Blue, green, red, reserved: the order of a BMP colour table.
struct TPalEntry {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  friend bool operator==(const TPalEntry&, const TPalEntry&) = default;
};
using TPalArray = std::vector<TPalEntry>;

int BitsOfPixelFormat(TPixelFormat pf);
// Colour-table entries a new image of the format gets: 2, 16, 256 or 0.
int DefaultColorCount(TPixelFormat pf);
// Whole bytes per pixel; 0 for 1- and 4-bit, -1 for pfDevice and pfCustom.
int BytesPerPixelOf(TPixelFormat pf);
bool IsPackedFormat(TPixelFormat pf);
TPixelFormat PixelFormatOfBits(int bits, std::uint32_t compression);
// Rows are padded to 32 bits.
std::int64_t BytesPerRow(std::int64_t width, int bits);

void MakeDoublePoint(TDoublePoint& point, double x, double y);
void NormalizeRectOrder(TRect& rect);
