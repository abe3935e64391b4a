// libpng reports errors by longjmp: the decoder keeps every object with a
// destructor in a state struct made before the jump point.
#include "document/DMPictures.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "colour/CMProfile.h"
#include "document/Histogramme.h"
#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

bool Is32(const TDibImage& dib) { return dib.IsValid() && dib.GetBitCount() == 32; }

// Returns false without touching an image that isn't a valid 32-bit one; the fill functions below
// pass that result on. DoChange comes after the last pixel is written.
bool FillPixels(TDibImage& dib, std::uint32_t value) {
  if (!Is32(dib)) return false;
  for (int y = 0; y < dib.GetHeight(); ++y) {
    std::uint8_t* row = dib.GetScanLine(y);
    for (int x = 0; x < dib.GetWidth(); ++x) std::memcpy(row + 4 * std::size_t(x), &value, 4);
  }
  dib.DoChange();
  return true;
}

// Lives in DecodePng, outside the function that libpng jumps back into, so its destructor frees
// the libpng structs on every return path. The entries of rows point into pixels.Rgba.
struct TPngRead {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint64_t maxPixels = 0;
  TPngPixels pixels;
  std::vector<png_bytep> rows;
  ~TPngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// pos grows only after the length test, so it can't pass the end of data and the subtraction can't
// wrap. png_error doesn't return, so a short input never reaches the copy.
void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<TPngRead*>(png_get_io_ptr(png));
  if (count > r->data.size() - r->pos) png_error(png, "PNG data cut short");
  std::memcpy(out, r->data.data() + r->pos, count);
  r->pos += count;
}

// libpng requires that an error handler doesn't return. This one jumps to the setjmp in Decode,
// dropping the message.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

bool Decode(TPngRead& r) {
  // An error in the libpng calls below comes back here with a non-zero value and turns into false.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r, ReadBytes);
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
  // Checked before anything is sized by the header.
  if (w == 0 || h == 0 || std::uint64_t(w) * h > r.maxPixels) return false;
  // Every form becomes 8-bit RGBA with the stored values unchanged (no gamma).
  png_set_expand(r.png);
  // The transformations must be registered before png_read_update_info, which works out the row
  // layout they lead to. Expanding covers palettes and low bit depths, but grey still needs its
  // own step to become RGB.
  png_set_strip_16(r.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
  // Opaque alpha is added just to pictures without an alpha channel.
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  // The buffer below is sized for four bytes a pixel; a different row size would make libpng write
  // outside its row.
  if (png_get_rowbytes(r.png, r.info) != std::size_t(w) * 4) return false;
  r.pixels.Width = int(w);
  r.pixels.Height = int(h);
  r.pixels.Rgba.resize(std::size_t(w) * h * 4);
  r.rows.resize(h);
  // The row pointers are taken after Rgba has its final size, since a later resize could move the
  // memory. At a width of 3, row 1 starts at byte 12.
  for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = r.pixels.Rgba.data() + std::size_t(y) * w * 4;
  png_read_image(r.png, r.rows.data());
  // Reads the chunks after the pixels too, so damage that libpng reports there as an error fails
  // the whole decode.
  png_read_end(r.png, nullptr);
  return true;
}

}  // namespace

bool FillDibDefaultBackground(TDibImage& dib, bool semiTransparent) {
  return FillPixels(dib, LabWhitePixel(BackgroundAlpha(semiTransparent)));
}

bool FillBitmap32DefaultBackground(TDibImage& bitmap, bool semiTransparent) {
  return FillDibDefaultBackground(bitmap, semiTransparent);
}

// The pixels keep the Lab white of the default background; only the alpha is 0.
bool ClearBitmap32Transparent(TDibImage& bitmap) { return FillPixels(bitmap, LabWhitePixel(0)); }

// Without a profile the colour is converted as sRGB. The Lab bytes go in from the lowest byte up
// with alpha on top: Lab 1, 2, 3 with alpha 4 makes 0x04030201.
bool FillDibProfiledColour(TDibImage& dib, TColor colour, const TCMProfile* profile, bool semiTransparent) {
  TLabBytes lab;
  if (profile) profile->RGBToLab(RedOf(colour), GreenOf(colour), BlueOf(colour), lab[0], lab[1], lab[2]);
  else lab = SrgbToLabBytes(colour);
  std::uint32_t value = std::uint32_t(lab[0]) | (std::uint32_t(lab[1]) << 8) | (std::uint32_t(lab[2]) << 16) |
                        (std::uint32_t(BackgroundAlpha(semiTransparent)) << 24);
  return FillPixels(dib, value);
}

bool FillBitmap32ProfiledColour(TDibImage& bitmap, TColor colour, const TCMProfile* profile, bool semiTransparent) {
  return FillDibProfiledColour(bitmap, colour, profile, semiTransparent);
}

// Writes bare rows from y = 0, with neither size nor padding, so a reader must know the
// dimensions. An image that isn't 32-bit writes nothing.
void WriteBitmap32Pixels(TBinaryWriter& stream, const TDibImage& bitmap) {
  if (!Is32(bitmap)) return;
  for (int y = 0; y < bitmap.GetHeight(); ++y) stream.WriteBytes(bitmap.GetScanLine(y), std::size_t(bitmap.GetWidth()) * 4);
}

// Averages one byte per pixel, as in an 8-bit image, without looking at the palette. The division
// drops the fraction: 1, 2, 2 gives 5 / 3 = 1.
std::int64_t DibMeanLevel(const TDibImage& dib) {
  if (!dib.IsValid() || dib.GetWidth() == 0 || dib.GetHeight() == 0) return 0;
  std::int64_t sum = 0;
  for (int y = 0; y < dib.GetHeight(); ++y) {
    const std::uint8_t* row = dib.GetScanLine(y);
    for (int x = 0; x < dib.GetWidth(); ++x) sum += row[x];
  }
  return sum / (std::int64_t(dib.GetWidth()) * dib.GetHeight());
}

bool ZDataBitmapToDib8(const TZBitmap& raster, TDibImage& dib) {
  if (!raster.Allocated() || raster.PixelFormat() != pf8bit) return false;
  const auto& palette = raster.Palette();
  if (!dib.CreateDib(raster.Width(), raster.Height(), 8, BI_RGB, std::uint32_t(palette.size()))) return false;
  // Palette entries are packed with red highest: red 1, green 2, blue 3 becomes 0x010203. The loop
  // stops at the shorter of the two palettes.
  for (std::size_t i = 0; i < palette.size() && i < dib.ColorCount(); ++i)
    dib.SetPaletteColor(std::uint32_t(i), (std::uint32_t(palette[i].Red) << 16) | (std::uint32_t(palette[i].Green) << 8) |
                                              palette[i].Blue);
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x) dib.GetScanLine(y)[x] = raster.GetByte(x, y);
  dib.DoChange();
  return true;
}

// The signature is tested before libpng is set up, so other data is turned away cheaply. Every
// failure gives nullopt, with no message; the callers decide how to report it.
std::optional<TPngPixels> DecodePng(std::span<const std::uint8_t> png, std::uint64_t maxPixels) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) return std::nullopt;
  TPngRead r;
  r.data = png;
  r.maxPixels = maxPixels;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!r.png) return std::nullopt;
  // Limits each side to 1048576 pixels while the header is read; Decode then bounds the product of
  // both sides by maxPixels.
  png_set_user_limits(r.png, 1u << 20, 1u << 20);
  r.info = png_create_info_struct(r.png);
  if (!r.info || !Decode(r)) return std::nullopt;
  return std::move(r.pixels);
}

// The picture is built in a fresh image first, so a failed decode or allocation shows a message
// and leaves dib as it was.
bool LoadPngStreamToDib32(TDibImage& dib, std::span<const std::uint8_t> png) {
  auto pixels = png.empty() ? std::nullopt : DecodePng(png);
  if (!pixels) {
    ShowLangMessage("IDS_1089");
    return false;
  }
  TDibImage fresh;
  if (!fresh.CreateDib(pixels->Width, pixels->Height, 32)) {
    ShowLangMessage("IDS_1089");
    return false;
  }
  // Row i of the memory, as the yarn pictures were always stored.
  std::size_t rowBytes = std::size_t(pixels->Width) * 4;
  // Bytes stay in RGBA order here, unlike LoadPngResourceToBitmap32, which swaps red and blue.
  // Rows are placed by RowSize, which may be larger than the bytes copied.
  for (int i = 0; i < pixels->Height; ++i)
    std::memcpy(fresh.Bits() + i * fresh.RowSize(), pixels->Rgba.data() + i * rowBytes, rowBytes);
  dib.Clear();
  dib.Assign(fresh);
  return true;
}

// Reports failure by throwing EFileError, where LoadPngStreamToDib32 shows a message; an
// unreadable file and a bad PNG give the same error.
void LoadPngResourceToBitmap32(const std::string& name, TDibImage& bitmap) {
  std::string path = ResourcePicturePath(name, ".png");
  auto bytes = ReadFileBytes(path);
  auto pixels = bytes ? DecodePng(*bytes) : std::nullopt;
  if (!pixels) throw EFileError("Resource " + name + " is not a valid PNG picture: " + path);
  if (!bitmap.CreateDib(pixels->Width, pixels->Height, 32)) throw EFileError("Not enough memory for " + name);
  // Pictures keep the screen's byte order: blue, green, red, alpha.
  for (int y = 0; y < pixels->Height; ++y) {
    std::uint8_t* row = bitmap.GetScanLine(y);
    const std::uint8_t* src = pixels->Rgba.data() + std::size_t(y) * pixels->Width * 4;
    for (int x = 0; x < pixels->Width; ++x) {
      row[4 * x + 0] = src[4 * x + 2];
      row[4 * x + 1] = src[4 * x + 1];
      row[4 * x + 2] = src[4 * x + 0];
      row[4 * x + 3] = src[4 * x + 3];
    }
  }
  bitmap.DoChange();
}

// The histogram must accept the raster before it can be stretched; a refusal shows a message and
// returns false.
bool StretchImageContrast(TZBitmap& raster) {
  THistogramme histogram;
  if (!histogram.SetRaster(raster)) {
    ShowLangMessage("IDS_13");
    return false;
  }
  histogram.Stretch();
  return true;
}

// Unflipped results run from 0 to range - 1, flipped ones from 1 to range: with range 10, a draw
// of 3 flips to 7 and 0 to 10. The clamp holds a generator that strays outside its range; with no
// generator or a range below 1 the draw is 0.
int RandomMaybeFlipped(int range, bool flip, const TRandomFunc& random) {
  int r = range < 1 || !random ? 0 : std::clamp(random(range), 0, range - 1);
  return flip ? range - r : r;
}
