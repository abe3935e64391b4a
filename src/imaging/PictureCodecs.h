// The readers and writers behind PictureIO, one per library. Readers fill a
// fresh typed raster in the layout of the picture pixel format they choose
// and throw EFileError for a file they cannot read whole; writers turn 32-bit
// pixels into the bytes of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/PictureFormats.h"
#include "imaging/ZTypes.h"

class TZDataBitMap;

// 32-bit pixels, blue, green, red, alpha; Top is row 0, Step the signed
// distance to the next row down.
struct TPixels32 {
  int Width = 0;
  int Height = 0;
  const std::uint8_t* Top = nullptr;
  std::ptrdiff_t Step = 0;
  bool HasAlpha = true;
  const std::uint8_t* Row(int y) const { return Top + static_cast<std::ptrdiff_t>(y) * Step; }
};

namespace picture {

// Largest picture a reader takes: pixels, and bytes of its raster.
inline constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 29;
inline constexpr std::uint64_t MaxBytes = 0xFFFFFFFFull - 65536;

// Refuses sizes that are empty or too large before anything is allocated.
void CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel);
// Allocates map for a picture of the format (bottom-up, as every reader gives).
void AllocateFor(TZDataBitMap& map, TPicturePixelFormat format, int width, int height, TMappingMode mode,
                 const TPalArray& palette = {});
[[noreturn]] void Fail(const std::string& fileName, const std::string& why);

void ReadPng(const std::string& fileName, TZDataBitMap& map, TMappingMode mode);
void ReadJpeg(const std::string& fileName, TZDataBitMap& map, TMappingMode mode);
void ReadTiff(const std::string& fileName, TZDataBitMap& map, TMappingMode mode);
void ReadGif(const std::string& fileName, TZDataBitMap& map, TMappingMode mode);
void ReadJpeg2000(const std::string& fileName, TZDataBitMap& map, TMappingMode mode);

// The samples of a CIELab TIFF as stored, for the pictures that stay in Lab
// (the over-print picture): per pixel L, signed a and signed b (16-bit files
// give their high bytes), rows from the top; dpi 0 when the file has none.
struct TTiffLabSamples {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Lab;  // Width x Height x 3
  double DpiX = 0, DpiY = 0;
};
// True for a TIFF whose colour space is CIELab; false for any other file.
bool IsCieLabTiff(const std::string& fileName);
// Throws EFileError for a file that is no CIELab TIFF or cannot be read whole.
TTiffLabSamples ReadTiffLabSamples(const std::string& fileName);

// dpi 0 writes no resolution.
std::vector<std::uint8_t> WritePng(const TPixels32& pixels, int dpiX, int dpiY);
std::vector<std::uint8_t> WriteJpeg(const TPixels32& pixels, int dpiX, int dpiY, int quality = 75);
std::vector<std::uint8_t> WriteTiff(const TPixels32& pixels, int dpiX, int dpiY);
// An uncompressed CIELab TIFF, 8-bit L and signed 8-bit a and b, with both
// resolutions: row(y, lab) fills row y (from the top) with width x 3 bytes.
using TLabRowSource = std::function<void(int y, std::uint8_t* lab)>;
std::vector<std::uint8_t> WriteTiffLab(int width, int height, const TLabRowSource& row, int dpiX, int dpiY);
std::vector<std::uint8_t> WriteGif(const TPixels32& pixels);
std::vector<std::uint8_t> WriteBmp(const TPixels32& pixels, int dpiX, int dpiY);
// The simple formats of the simulation's save dialog: PaintBrush with its
// resolution, Targa, and the portable pixmap, greymap and bitmap.
std::vector<std::uint8_t> WritePcx(const TPixels32& pixels, int dpiX, int dpiY);
std::vector<std::uint8_t> WriteTga(const TPixels32& pixels);
enum class TPnmKind { Colour, Grey, BlackAndWhite };
std::vector<std::uint8_t> WritePnm(const TPixels32& pixels, TPnmKind kind);
// The grey of the greymaps and bitmaps (Rec. 601 luma, rounded).
std::uint8_t PictureGrey(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace picture
