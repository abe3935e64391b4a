// PNG through libpng. libpng reports errors by longjmp, so the functions
// that call it keep no object with a destructor alive across those calls;
// the state they need lives in a plain struct owned by the caller.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// Its address is handed to libpng as the error pointer and, when writing, as the output pointer,
// so it must stay in place as long as the png struct lives.
struct TPngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  // Stays empty unless libpng reported an error; ReadPng uses that to tell a layout it does not
  // take from a damaged file.
  char message[200] = {};
  TPalArray palette;
  TPicturePixelFormat format = PixelFormatUndefined;
  std::vector<std::uint8_t>* out = nullptr;
  std::vector<png_bytep> rows;
  // Frees a read struct only. WritePng destroys its write struct itself and clears both pointers
  // before this runs.
  ~TPngState() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// libpng requires that an error handler does not return. The text is cut to 199 characters, then
// control jumps to the setjmp of the function now running.
void OnError(png_structp png, png_const_charp text) {
  auto* s = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", text);
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transformations; the format tells the layout.
bool ReadHeader(TPngState& s, png_uint_32& width, png_uint_32& height) {
  // Comes back here with a nonzero value after an error. Each function that calls libpng sets its
  // own jump point, since one set in a function that has returned is no longer valid.
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, s.file);
  // ReadPng has already taken the 8 signature bytes from the file, so libpng must not look for
  // them again.
  png_set_sig_bytes(s.png, 8);
  png_read_info(s.png, s.info);
  int depth, colorType, interlace;
  png_get_IHDR(s.png, s.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  bool wide = depth == 16;
  if (wide) png_set_swap(s.png);  // host order
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      // A palette with transparency has no indexed form here: the indexes are expanded to colours
      // and the alpha goes into the fourth byte.
      if (trns) {
        png_set_palette_to_rgb(s.png);
        png_set_tRNS_to_alpha(s.png);
        png_set_bgr(s.png);
        s.format = PixelFormat32bppARGB;
        break;
      }
      png_colorp plte = nullptr;
      int count = 0;
      png_get_PLTE(s.png, s.info, &plte, &count);
      for (int i = 0; i < count && i < 256; ++i) s.palette.push_back({plte[i].blue, plte[i].green, plte[i].red, 0});
      if (depth == 1) s.format = PixelFormat1bppIndexed;
      else if (depth == 4) s.format = PixelFormat4bppIndexed;
      else {
        // Depths 2 and 8 come here. Packing spreads 2-bit indexes to one per byte without scaling
        // them, so they still point into the palette.
        png_set_packing(s.png);
        s.format = PixelFormat8bppIndexed;
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
      if (trns) {
        // Grey with a transparent value becomes four channels. Red, green and blue are equal, so
        // no change to blue-first order is needed.
        png_set_expand(s.png);
        png_set_gray_to_rgb(s.png);
        png_set_tRNS_to_alpha(s.png);
        s.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB;
      } else if (wide) {
        s.format = PixelFormat16bppGrayScale;
      } else if (depth == 1) {
        // The bits are kept as indexes: 0 is black and 1 is white.
        s.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        s.format = PixelFormat1bppIndexed;
      } else {
        // Unlike packing, this scales the values: 2-bit greys 0, 1, 2, 3 become 0, 85, 170, 255.
        png_set_expand_gray_1_2_4_to_8(s.png);
        s.format = PixelFormat8bppIndexed;  // with the grey ramp
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(s.png);
      s.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB;
      break;
    case PNG_COLOR_TYPE_RGB:
      png_set_bgr(s.png);
      if (trns) {
        png_set_tRNS_to_alpha(s.png);
        s.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB;
      } else {
        s.format = wide ? PixelFormat48bppRGB : PixelFormat24bppRGB;
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_bgr(s.png);
      s.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB;
      break;
    default: return false;
  }
  // Makes png_read_image run all the passes of an interlaced picture.
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
  // Must follow all the transformations: it puts them into the info struct, and ReadPng's check of
  // png_get_rowbytes needs the row size after them.
  png_read_update_info(s.png, s.info);
  return true;
}

// Reads on to the end of the file after the pixels, so an error reported there also fails the
// picture.
bool ReadRows(TPngState& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, s.rows.data());
  png_read_end(s.png, nullptr);
  return true;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
  s->out->insert(s->out->end(), data, data + length);
}
void Flush(png_structp) {}

bool WriteAll(TPngState& s, const TPixels32& p, int dpiX, int dpiY) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &s, WriteBytes, Flush);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(p.Width), static_cast<png_uint_32>(p.Height), 8,
               p.HasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores pixels per metre: 300 dpi is 300 / 0.0254 = 11811.02, written as 11811, and 96 dpi
  // becomes 3780.
  if (dpiX > 0 && dpiY > 0)
    png_set_pHYs(s.png, s.info, static_cast<png_uint_32>(dpiX / 0.0254 + 0.5), static_cast<png_uint_32>(dpiY / 0.0254 + 0.5),
                 PNG_RESOLUTION_METER);
  png_write_info(s.png, s.info);
  // Set after the header is written: it describes the rows in memory, blue first, while the file
  // holds red first.
  png_set_bgr(s.png);
  if (!p.HasAlpha) png_set_filler(s.png, 0, PNG_FILLER_AFTER);  // drops the fourth byte
  for (int y = 0; y < p.Height; ++y) png_write_row(s.png, const_cast<png_bytep>(p.Row(y)));
  png_write_end(s.png, s.info);
  return true;
}

}  // namespace

namespace picture {

void ReadPng(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  TPngState s;
  s.file = std::fopen(fileName.c_str(), "rb");
  if (!s.file) throw EFileError("Failed to open " + fileName);
  unsigned char sig[8];
  if (std::fread(sig, 1, 8, s.file) != 8 || png_sig_cmp(sig, 0, 8) != 0) Fail(fileName, "not a PNG file");
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (!s.png) throw std::bad_alloc();
  s.info = png_create_info_struct(s.png);
  if (!s.info) throw std::bad_alloc();
  png_uint_32 width = 0, height = 0;
  if (!ReadHeader(s, width, height)) Fail(fileName, *s.message ? s.message : "unsupported PNG layout");
  AllocateFor(map, s.format, static_cast<int>(width), static_cast<int>(height), mode, s.palette);
  // libpng writes this many bytes through each row pointer, so a longer row would run past the
  // raster's row.
  if (png_get_rowbytes(s.png, s.info) > static_cast<std::size_t>(map.RowBytes())) Fail(fileName, "row size mismatch");
  // The pointers lead straight into the raster, so the pixels are decoded in place without a
  // second copy.
  s.rows.assign(map.Rows().begin(), map.Rows().end());
  if (!ReadRows(s)) {
    // Some rows may already be filled; closing drops the half-read picture before the error goes
    // out.
    map.Close();
    Fail(fileName, s.message);
  }
}

std::vector<std::uint8_t> WritePng(const TPixels32& p, int dpiX, int dpiY) {
  std::vector<std::uint8_t> out;
  TPngState s;
  s.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  s.png = png;
  s.info = info;
  // Without an info struct WriteAll is not called, and the cleanup below runs the same way for
  // success and failure.
  bool ok = info && WriteAll(s, p, dpiX, dpiY);
  png_destroy_write_struct(&png, &info);
  s.png = nullptr;
  s.info = nullptr;
  if (!ok) throw EFileError(std::string("PNG writing failed: ") + s.message);
  return out;
}

}  // namespace picture
