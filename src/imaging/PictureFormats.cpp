/*
 * Translates between raster data types with their band counts, DIB bit depths and picture pixel
 * formats, and builds the palettes that go with indexed pictures. Going from a format to a data
 * type loses whether there is alpha and whether it is premultiplied, so the way back takes both as
 * arguments. Raster and DIB palettes fall back to the same grey ramps when the source has no
 * colours of its own. A file extension leads to a MIME type, and that to a position in the encoder
 * list. Nothing here keeps state between calls.
 */
#include "imaging/PictureFormats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"

namespace {

// In the order the system lists its encoders.
const std::array<const char*, 5> EncoderMimeTypes = {"image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png"};

// The step spreads the entries over 0..255, and the multiplication repeats the grey in the three
// low bytes. Entry 5 of 16 is 5 * 17 = 0x55, giving 0x555555; the top byte stays 0.
std::vector<std::uint32_t> GreyPalette(int count) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(count));
  std::uint32_t step = count == 2 ? 255 : count == 16 ? 17 : 1;
  for (int i = 0; i < count; ++i) p[i] = static_cast<std::uint32_t>(i) * step * 0x010101u;
  return p;
}

}  // namespace

// The format value carries its bits per pixel in its second lowest byte: 0x18 there means 24.
int PicturePixelBits(TPicturePixelFormat format) { return static_cast<int>((format >> 8) & 0xFF); }

// Byte rasters are matched by band count to the same formats as the 8, 24 and 32-bit types. Four
// Word bands count as having alpha whatever the alpha argument says. A combination without a
// format, such as two Word bands, gives PixelFormatUndefined.
TPicturePixelFormat DataBitmapPictureFormat(const TZDataBitMap& map, bool alpha, bool premultiplied) {
  int type = map.DataType(), bands = map.Bands();
  auto argb32 = [&] { return !alpha ? PixelFormat32bppRGB : premultiplied ? PixelFormat32bppPARGB : PixelFormat32bppARGB; };
  if (type == dt8bit || (type == dtByte && bands == 1)) return PixelFormat8bppIndexed;
  if (type == dt24bit || (type == dtByte && bands == 3)) return PixelFormat24bppRGB;
  if (type == dt32bit || (type == dtByte && bands == 4)) return argb32();
  if (type == dtWord && bands == 1) return PixelFormat16bppGrayScale;
  if (type == dtWord && bands == 3) return PixelFormat48bppRGB;
  if (type == dtWord && bands == 4) return premultiplied ? PixelFormat64bppPARGB : PixelFormat64bppARGB;
  if (type == dt15bit) return alpha ? PixelFormat16bppARGB1555 : PixelFormat16bppRGB555;
  if (type == dt16bit) return PixelFormat16bppRGB565;
  if (type == dt1bit) return PixelFormat1bppIndexed;
  if (type == dt4bit) return PixelFormat4bppIndexed;
  return PixelFormatUndefined;
}

// An unknown format gives dtNone with one band. The 32-bit format without alpha still has four
// bands, as its pixels take four bytes too.
void GetPictureFormatInfo(TPicturePixelFormat format, int& dataType, int& bands) {
  bands = 1;
  switch (format) {
    case PixelFormat16bppRGB555:
    case PixelFormat16bppARGB1555: dataType = dt15bit; break;
    case PixelFormat16bppRGB565: dataType = dt16bit; break;
    case PixelFormat24bppRGB: dataType = dt24bit; bands = 3; break;
    case PixelFormat32bppRGB:
    case PixelFormat32bppPARGB:
    case PixelFormat32bppARGB: dataType = dt32bit; bands = 4; break;
    case PixelFormat1bppIndexed: dataType = dt1bit; break;
    case PixelFormat4bppIndexed: dataType = dt4bit; break;
    case PixelFormat8bppIndexed: dataType = dt8bit; break;
    case PixelFormat16bppGrayScale: dataType = dtWord; break;
    case PixelFormat48bppRGB: dataType = dtWord; bands = 3; break;
    case PixelFormat64bppPARGB:
    case PixelFormat64bppARGB: dataType = dtWord; bands = 4; break;
    default: dataType = dtNone;
  }
}

// Here 15 and 16 tell the two 16-bit layouts apart: 15 is 5-5-5, with alpha in the spare bit if
// asked for, and 16 is 5-6-5.
TPicturePixelFormat DibPictureFormat(int bitCount, bool alpha, bool premultiplied) {
  switch (bitCount) {
    case 1: return PixelFormat1bppIndexed;
    case 4: return PixelFormat4bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    case 15: return alpha ? PixelFormat16bppARGB1555 : PixelFormat16bppRGB555;
    case 16: return PixelFormat16bppRGB565;
    case 24: return PixelFormat24bppRGB;
    case 32: return !alpha ? PixelFormat32bppRGB : premultiplied ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
    default: return PixelFormatUndefined;
  }
}

// Types other than the three indexed ones give an empty result.
std::vector<std::uint32_t> DataBitmapPicturePalette(const TZDataBitMap& map) {
  int type = map.DataType();
  if (type != dt8bit && type != dt1bit && type != dt4bit) return {};
  int count = map.ColorCount();
  const TPalArray& pal = map.Palette();
  if (!pal.empty()) {
    // Entries that the raster's palette does not reach stay 0. Red 0x12, green 0x34 and blue 0x56
    // with Reserved 0 pack to 0x00123456.
    std::vector<std::uint32_t> p(static_cast<std::size_t>(count));
    for (int i = 0; i < count && i < static_cast<int>(pal.size()); ++i)
      p[i] = pal[i].Blue | pal[i].Green << 8 | pal[i].Red << 16 | static_cast<std::uint32_t>(pal[i].Reserved) << 24;
    return p;
  }
  return GreyPalette(type == dt8bit ? 256 : type == dt1bit ? 2 : 16);
}

std::vector<std::uint32_t> DibPicturePalette(const TDibImage& dib) {
  int bits = dib.GetBitCount();
  if (bits != 1 && bits != 4 && bits != 8) return {};
  std::uint32_t count = dib.ColorCount();
  if (count > 0 && dib.Palette()) {
    std::vector<std::uint32_t> p(count);
    // DIB colours are taken over as they stand, four bytes an entry.
    std::memcpy(p.data(), dib.Palette(), 4 * count);
    return p;
  }
  return GreyPalette(bits == 1 ? 2 : bits == 4 ? 16 : 256);
}

// The extension must include its dot; case does not matter, so ".jpg" gives image/jpeg. An unknown
// one gives an empty string, which GetEncoderIndex answers with -1.
std::string EncoderMimeTypeOfExtension(const std::string& extension) {
  std::string e = extension;
  // The unsigned char parameter matters: toupper is undefined for the negative values a plain char
  // can hold.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (e == ".PNG") return "image/png";
  if (e == ".GIF") return "image/gif";
  if (e == ".JPG" || e == ".JPEG") return "image/jpeg";
  if (e == ".TIF" || e == ".TIFF") return "image/tiff";
  if (e == ".BMP") return "image/bmp";
  return {};
}

// The comparison is exact, case included. The result is the zero-based place in EncoderMimeTypes,
// so the order of that list is part of what callers get: image/tiff is 3.
int GetEncoderIndex(const std::string& mimeType) {
  int found = -1;
  for (std::size_t i = 0; i < EncoderMimeTypes.size(); ++i)
    if (mimeType == EncoderMimeTypes[i]) found = static_cast<int>(i);
  return found;
}
