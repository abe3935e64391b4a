// Picture services of the data module: the byte-encoded Lab background of
// the simulation buffers, the pixel memory of 32-bit pictures, the mean
// level of a pressure picture, an 8-bit raster as a DIB, the PNG pictures
// stored in yarn files, and the contrast stretch of an 8-bit raster.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/DMServices.h"
#include "document/FabricTypes.h"

class TBinaryWriter;
class TCMProfile;
class TDibImage;
class TZBitmap;
class TZDataBitMap;

// Lab white (L 255, a 128, b 128) with alpha in the top byte: the value
// built from red 128, green 128, blue 255.
constexpr std::uint32_t LabWhitePixel(std::uint8_t alpha) { return 0x008080FFu | (std::uint32_t(alpha) << 24); }
// 200 marks the background when it is drawn semi-transparent.
constexpr std::uint8_t BackgroundAlpha(bool semiTransparent) { return semiTransparent ? 200 : 255; }

// Every pixel of a 32-bit picture; false when it is not one.
bool FillDibDefaultBackground(TDibImage& dib, bool semiTransparent);
bool FillBitmap32DefaultBackground(TDibImage& bitmap, bool semiTransparent);
bool ClearBitmap32Transparent(TDibImage& bitmap);
// The colour in byte-encoded Lab through the profile's RGB-to-Lab (the
// standard sRGB conversion when there is no profile), with the alpha.
bool FillDibProfiledColour(TDibImage& dib, TColor colour, const TCMProfile* profile, bool semiTransparent);
bool FillBitmap32ProfiledColour(TDibImage& bitmap, TColor colour, const TCMProfile* profile, bool semiTransparent);

// width x height x 4 bytes, row 0 first.
void WriteBitmap32Pixels(TBinaryWriter& stream, const TDibImage& bitmap);
// Mean of the first width bytes of every row; 0 for an empty picture.
std::int64_t DibMeanLevel(const TDibImage& dib);
// The DIB becomes an 8-bit copy of the 8-bit raster with its palette.
bool ZDataBitmapToDib8(const TZBitmap& raster, TDibImage& dib);

// A PNG picture as 8-bit red, green, blue, alpha per pixel, row 0 first;
// nothing when the bytes are not a whole PNG picture or it has more than
// maxPixels pixels (checked before anything is allocated).
struct TPngPixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;
};
inline constexpr std::uint64_t MaxPngPixels = std::uint64_t(1) << 26;
std::optional<TPngPixels> DecodePng(std::span<const std::uint8_t> png, std::uint64_t maxPixels = MaxPngPixels);

// The yarn files' PNG: the DIB becomes a 32-bit image of the PNG's size;
// the PNG's row i goes into row i of the DIB's memory, its colour bytes in
// their stored order into bytes 0..2, alpha into byte 3. An empty or
// damaged stream shows IDS_1089 and leaves the DIB as it was (false).
bool LoadPngStreamToDib32(TDibImage& dib, std::span<const std::uint8_t> png);

// 8-bit rasters only (otherwise IDS_13 and false): the lowest level present
// becomes 0 and the highest 255; a raster of one level stays as it is.
bool StretchImageContrast(TZBitmap& raster);

// r in 0..range-1, or range - r when flip is set.
int RandomMaybeFlipped(int range, bool flip, const TRandomFunc& random);
