// Dispatch by the file's signature, whatever its name says, and the shared
// checks of the readers.
#include "imaging/PictureIO.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatRegistry.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace picture {

// Does not return, so a caller can put it on a failed check and let the code after it rely on that
// check.
void Fail(const std::string& fileName, const std::string& why) {
  throw EFileError("Picture " + fileName + " cannot be read: " + why);
}

// Each side is held to 31 bits before the two are multiplied, so the product stays below 2^62 and
// cannot wrap round in 64 bits and slip past the limit.
void CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel) {
  if (width == 0 || height == 0) throw EFileError("Picture has no pixels");
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > MaxPixels)
    throw EFileError("Picture is too large");
  // Rows are counted in whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // gives 4 words, so 16 bytes.
  std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  if (rowBytes * height > MaxBytes) throw EFileError("Picture is too large");
}

// The size is checked before anything is allocated. A width above 31 bits that a reader cast to
// int arrives negative, turns into a huge unsigned value here and is refused by CheckSize.
void AllocateFor(TZDataBitMap& map, TPicturePixelFormat format, int width, int height, TMappingMode mode,
                 const TPalArray& palette) {
  int type, bands;
  GetPictureFormatInfo(format, type, bands);
  CheckSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), PicturePixelBits(format));
  map.AllocateData(mode, std::string(), width, height, bands, type, false, palette);
}

}  // namespace picture

namespace {

enum class TKind { Unknown, Bmp, Png, Jpeg, Tiff, Gif, Jpeg2000 };

// The buffer starts zeroed, so each test also asks for enough bytes read; a short file cannot
// match a signature on bytes it does not have.
TKind Sniff(const std::string& fileName) {
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw EFileError("Failed to open " + fileName);
  unsigned char h[14] = {};
  std::size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n >= 2 && h[0] == 'B' && h[1] == 'M') return TKind::Bmp;
  if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) return TKind::Png;
  if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return TKind::Jpeg;
  // Both byte orders are taken, each with the classic mark (*) and the BigTIFF mark (+).
  if (n >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                 std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0))
    return TKind::Tiff;
  if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) return TKind::Gif;
  // The boxed JP2 file starts with this signature box; the next test takes a bare codestream,
  // which starts with its own markers.
  if (n >= 12 && std::memcmp(h, "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0) return TKind::Jpeg2000;
  if (n >= 4 && std::memcmp(h, "\xFF\x4F\xFF\x51", 4) == 0) return TKind::Jpeg2000;
  return TKind::Unknown;
}

// Run-length and OS/2 bitmaps, which are not mapped as they stand: decoded by
// the DIB image, then copied as indexes with their palette, or as 24-bit rows.
void ReadOtherBmp(const std::string& fileName, TZDataBitMap& map) {
  TDibImage dib;
  // Decompress runs only for a compressed image, and validity is tested last, on the decoded
  // result.
  if (!dib.LoadFromFile(fileName) || (dib.IsCompressed() && !dib.Decompress()) || !dib.IsValid())
    throw EFileError("Bitmap image is not valid");
  int w = dib.GetWidth(), h = dib.GetHeight(), bits = dib.GetBitCount();
  if (bits == 1 || bits == 4 || bits == 8) {
    TPalArray palette;
    // The low byte of a colour is blue: 0x00FF8000 becomes blue 0, green 0x80, red 0xFF.
    for (std::uint32_t i = 0; i < dib.ColorCount(); ++i) {
      std::uint32_t c = dib.PaletteColor(i);
      palette.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16), 0});
    }
    picture::AllocateFor(map, bits == 1 ? PixelFormat1bppIndexed : bits == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed,
                         w, h, mmMemory, palette);
    // Only the bytes that hold pixels are copied, not the row padding: 10 pixels take 2 bytes at 1
    // bit and 5 bytes at 4 bits.
    std::size_t bytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
    for (int y = 0; y < h; ++y) std::memcpy(map.Rows()[y], dib.GetScanLine(y), bytes);
  } else {
    picture::AllocateFor(map, PixelFormat24bppRGB, w, h, mmMemory);
    for (int y = 0; y < h; ++y) dib.RowToRgb24(y, map.Rows()[y]);
  }
}

}  // namespace

void ReadPicture(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  // Everything is read into a local raster and swapped in at the end, so an exception on the way
  // leaves the caller's map untouched.
  TZDataBitMap fresh;
  switch (Sniff(fileName)) {
    case TKind::Bmp:
      try {
        // The direct load is tried first; only an EFileError sends the file to ReadOtherBmp, while
        // other exceptions pass through. Both ways use memory, whatever mode says.
        fresh.LoadFromFile(fileName, mmMemory);
      } catch (const EFileError&) {
        ReadOtherBmp(fileName, fresh);
      }
      break;
    case TKind::Png: picture::ReadPng(fileName, fresh, mode); break;
    case TKind::Jpeg: picture::ReadJpeg(fileName, fresh, mode); break;
    case TKind::Tiff: picture::ReadTiff(fileName, fresh, mode); break;
    case TKind::Gif: picture::ReadGif(fileName, fresh, mode); break;
    case TKind::Jpeg2000: picture::ReadJpeg2000(fileName, fresh, mode); break;
    default: {
      // The program's own files and the other formats it registered.
      std::string why;
      // An unknown signature goes to the registered readers. Their success is not enough: the
      // raster must also be allocated and have a positive width and height.
      if (!ReadRegisteredPictureFile(fileName, fresh, nullptr, false, &why)) picture::Fail(fileName, why);
      if (!fresh.Allocated() || fresh.Width() <= 0 || fresh.Height() <= 0)
        picture::Fail(fileName, "the file holds no picture");
    }
  }
  fresh.SetModified(true);
  map.Swap(fresh);
}

// Turns the program's own exceptions and a lack of memory into false with a reason; other
// exception types still reach the caller. A null error just drops the text.
bool LoadPictureToDataBitmap(const std::string& fileName, TZDataBitMap& map, std::string* error, TMappingMode mode) {
  try {
    ReadPicture(fileName, map, mode);
    return true;
  } catch (const EWeaveError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "Not enough memory for picture " + fileName;
  }
  return false;
}

TPictureStatus SavePicture32(const std::string& fileName, const TPixels32& pixels, int dpiX, int dpiY) {
  if (!pixels.Top || pixels.Width <= 0 || pixels.Height <= 0) return TPictureStatus::InvalidParameter;
  std::string ext = ExtractFileExt(fileName);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The simple formats have no system encoder: our own writers make them.
  const bool simple = ext == ".pcx" || ext == ".tga" || ext == ".pxm" || ext == ".ppm" || ext == ".pgm" || ext == ".pbm";
  // The simple formats skip the lookup and keep -1, so the next test has to ask for both
  // conditions before it calls the extension unknown.
  int encoder = simple ? -1 : GetEncoderIndex(EncoderMimeTypeOfExtension(ext));
  if (encoder < 0 && !simple) return TPictureStatus::UnknownImageFormat;
  // One missing value drops both: 300 by 0 is saved as 0 by 0, which means no resolution.
  if (dpiX == 0 || dpiY == 0) dpiX = dpiY = 0;
  std::vector<std::uint8_t> bytes;
  try {
    if (ext == ".pcx") bytes = picture::WritePcx(pixels, dpiX, dpiY);
    else if (ext == ".tga") bytes = picture::WriteTga(pixels);
    else if (ext == ".pgm") bytes = picture::WritePnm(pixels, picture::TPnmKind::Grey);
    else if (ext == ".pbm") bytes = picture::WritePnm(pixels, picture::TPnmKind::BlackAndWhite);
    else if (simple) bytes = picture::WritePnm(pixels, picture::TPnmKind::Colour);  // .ppm and .pxm
    else
      switch (encoder) {
        // These numbers must follow the order in which GetEncoderIndex counts the encoders; any
        // index other than 0 to 3 is written as PNG.
        case 0: bytes = picture::WriteBmp(pixels, dpiX, dpiY); break;
        case 1: bytes = picture::WriteJpeg(pixels, dpiX, dpiY); break;
        case 2: bytes = picture::WriteGif(pixels); break;
        case 3: bytes = picture::WriteTiff(pixels, dpiX, dpiY); break;
        default: bytes = picture::WritePng(pixels, dpiX, dpiY); break;
      }
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, from which it derives; the other way round this status could
    // not be returned.
    return TPictureStatus::OutOfMemory;
  } catch (const std::exception&) {
    return TPictureStatus::GenericError;
  }
  // The picture is encoded whole in memory first, so a failing encoder returns before the target
  // file is touched.
  return WriteFileAtomic(fileName, bytes) ? TPictureStatus::Ok : TPictureStatus::Win32Error;
}

TPictureStatus SaveBitmap32(const std::string& fileName, const TZBitmap* bitmap, int dpiX, int dpiY) {
  if (!bitmap || !bitmap->Allocated() || bitmap->PixelFormat() != pf32bit) return TPictureStatus::InvalidParameter;
  // Describes the bitmap's own memory without copying it, so the bitmap must stay unchanged until
  // the save returns.
  TPixels32 p{bitmap->Width(), bitmap->Height(), bitmap->Rows()[0], bitmap->Stride(), true};
  return SavePicture32(fileName, p, dpiX, dpiY);
}
