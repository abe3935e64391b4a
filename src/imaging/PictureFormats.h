// The pixel formats in which pictures are read and written, with their
// memory layout fixed (blue, green, red, alpha order; 16-bit samples in host
// order), the tables between them and the typed rasters' data types, the
// palettes handed with indexed pictures, and the encoders by extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TZDataBitMap;
class TDibImage;

// The values are those of the system's imaging library, so that a format
// number means the same everywhere.
using TPicturePixelFormat = std::uint32_t;
inline constexpr TPicturePixelFormat PixelFormatUndefined = 0;
inline constexpr TPicturePixelFormat PixelFormat1bppIndexed = 0x00030101;
inline constexpr TPicturePixelFormat PixelFormat4bppIndexed = 0x00030402;
inline constexpr TPicturePixelFormat PixelFormat8bppIndexed = 0x00030803;
inline constexpr TPicturePixelFormat PixelFormat16bppGrayScale = 0x00101004;
inline constexpr TPicturePixelFormat PixelFormat16bppRGB555 = 0x00021005;
inline constexpr TPicturePixelFormat PixelFormat16bppRGB565 = 0x00021006;
inline constexpr TPicturePixelFormat PixelFormat16bppARGB1555 = 0x00061007;
inline constexpr TPicturePixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr TPicturePixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr TPicturePixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr TPicturePixelFormat PixelFormat32bppPARGB = 0x000E200B;
inline constexpr TPicturePixelFormat PixelFormat48bppRGB = 0x0010300C;
inline constexpr TPicturePixelFormat PixelFormat64bppARGB = 0x0034400D;
inline constexpr TPicturePixelFormat PixelFormat64bppPARGB = 0x001C400E;

// Bits of one pixel of the format (0 for an unknown one).
int PicturePixelBits(TPicturePixelFormat format);

// The format that holds a typed raster's pixels; 0 when none does.
TPicturePixelFormat DataBitmapPictureFormat(const TZDataBitMap& map, bool alpha, bool premultiplied);
// The data type and bands a picture of the format is read into (0 and 1 when none).
void GetPictureFormatInfo(TPicturePixelFormat format, int& dataType, int& bands);
// The format of a DIB of the bit count.
TPicturePixelFormat DibPictureFormat(int bitCount, bool alpha, bool premultiplied);

// Palette handed with an indexed picture: 32-bit entries 0xAARRGGBB, as a
// colour table's blue, green, red, reserved bytes read little-endian.
std::vector<std::uint32_t> DataBitmapPicturePalette(const TZDataBitMap& map);
std::vector<std::uint32_t> DibPicturePalette(const TDibImage& dib);

// "image/png" and the others for ".PNG", ".GIF", ".JPG", ".JPEG", ".TIF",
// ".BMP" in any case; empty for any other extension.
std::string EncoderMimeTypeOfExtension(const std::string& extension);
// Index of the encoder of exactly that MIME type, -1 when there is none.
int GetEncoderIndex(const std::string& mimeType);
