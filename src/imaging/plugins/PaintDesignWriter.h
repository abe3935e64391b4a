// Pictures written as the sibling programs' paint design (".zqp", version 5:
// resolutions, body size and a zlib body of bottom-up rows padded to 4
// bytes) and separated design (".zqt", with its resolutions, its two preview
// pictures and the 16-bit index layer), so that the design import reads
// them back as they were.
#pragma once

#include <cstdint>

class TBinaryWriter;
class TZBitmap;

inline constexpr std::int32_t PaintDesignWrittenVersion = 5;

// 1-, 4- and 8-bit pictures are written as 8-bit designs with their palette,
// 24- and 32-bit ones as 24-bit designs; false (nothing written) for another
// pixel format or an empty picture. A resolution of 0 is written as 72.
bool WritePaintDesign(TBinaryWriter& stream, const TZBitmap& bitmap, int dpiX, int dpiY);
bool WriteSeparatedDesign(TBinaryWriter& stream, const TZBitmap& bitmap, int dpiX, int dpiY);
