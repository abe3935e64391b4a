// The design file format DFF that the system writes when it hands a
// simulation to the garment-mapping program, and its reader: a 24-byte head,
// the resolutions, a 32 x 32 thumbnail, a preview whose longer side is 123
// pixels and the whole picture compressed with zlib.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/PictureCodecs.h"

class TBinaryWriter;
class TZBitmap;
class TZDataBitMap;

inline constexpr int DffThumbnailSide = 32;
inline constexpr int DffPreviewSide = 123;

// Both sides of a picture reduced so that its longer side is side (the
// other in proportion, rounded, at least 1).
void DffReducedSize(int width, int height, int side, int& w, int& h);

// Writes a DFF file of 32-bit pixels into stream; name only sets the flag byte.
void WriteDffFromPixels32(const TPixels32& pixels, int dpiX, int dpiY, TBinaryWriter& stream,
                          const std::string& name);
// The same from a 32-bit data bitmap; false when it is not one.
bool WriteDffFromDataBitmap(const TZDataBitMap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream,
                            const std::string& name);
// The same from a 32-bit bitmap (pf32bit); false when it is not one.
bool WriteDffFromBitmap32(const TZBitmap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream, const std::string& name);

struct TDffPicture {
  std::int32_t Width = 0, Height = 0;  // the whole picture
  std::int32_t Version = 0, BitsPerPixel = 0, DpiX = 0, DpiY = 0;
  bool Named = false;
  std::vector<std::uint8_t> Thumbnail;  // the 32 x 32 24-bit picture in BMP file form
  std::int32_t PreviewWidth = 0, PreviewHeight = 0;
  std::vector<std::uint8_t> Preview;    // rows of PreviewWidth x 4 bytes, top row first
  std::vector<std::uint8_t> Body;       // rows of Width x 4 bytes, top row first, when asked for
};

// Reads a DFF file; every size is checked against the bytes before anything
// is allocated. Throws EFileError on a file that is not a whole DFF file.
TDffPicture ReadDff(std::span<const std::uint8_t> bytes, bool withBody);
