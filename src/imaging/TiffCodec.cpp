// TIFF through libtiff. Strips of grey, palette and RGB samples are read
// straight into the raster's rows; every other layout (CIELab, YCbCr, CMYK,
// tiles, planes) goes through the library's RGBA conversion. Any error the
// library reports makes the file count as damaged.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// One per open file, handed to libtiff as the handlers' user data. The readers and WriteTiffRows
// test failed as well as the return values, since the library can report an error and still carry
// on.
struct TTiffState {
  std::string message;
  bool failed = false;
};

// Keeps the first message, which is nearest to the cause, and cuts it to 255 characters. Returning
// 1 tells libtiff that the error is dealt with, so its global handler is not called as well.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* s = static_cast<TTiffState*>(user);
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  if (!s->failed) s->message = text;
  s->failed = true;
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Declare it after the state and the memory file it uses. Locals are destroyed in reverse order,
// and TIFFClose may still write to the file or report an error.
struct TTiffHandle {
  TIFF* tif = nullptr;
  TIFFOpenOptions* options = nullptr;
  ~TTiffHandle() {
    if (tif) TIFFClose(tif);
    if (options) TIFFOpenOptionsFree(options);
  }
};

// Memory file for writing: libtiff seeks back to patch its directory.
struct TMemoryFile {
  std::vector<std::uint8_t> bytes;
  // May lie past the end after a seek; MemRead then gives 0 bytes and MemWrite grows the file.
  toff_t pos = 0;
};
// Gives what is left when less than n remains: with 100 bytes, pos 90 and n 16 it returns 10.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TMemoryFile*>(h);
  if (m->pos >= m->bytes.size()) return 0;
  tmsize_t got = std::min<tmsize_t>(n, static_cast<tmsize_t>(m->bytes.size() - m->pos));
  std::memcpy(buf, m->bytes.data() + m->pos, static_cast<std::size_t>(got));
  m->pos += static_cast<toff_t>(got);
  return got;
}
// Grows the file only when the write passes its end, so a patch in the middle keeps what follows.
// A gap left by a seek past the end is filled with zeros by resize.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TMemoryFile*>(h);
  if (m->pos + static_cast<toff_t>(n) > m->bytes.size()) m->bytes.resize(m->pos + static_cast<toff_t>(n));
  std::memcpy(m->bytes.data() + m->pos, buf, static_cast<std::size_t>(n));
  m->pos += static_cast<toff_t>(n);
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TMemoryFile*>(h);
  // toff_t is unsigned, so a negative offset arrives as a wrapped value; adding it to the base
  // wraps back to the right position.
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes.size();
  m->pos = base + off;
  return m->pos;
}
// Nothing to release: the bytes belong to the caller, who takes them after TIFFClose.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TMemoryFile*>(h)->bytes.size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through MemRead instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// CIELab relative to the file's white point, to sRGB (D65) through a Bradford
// adaptation of the white.
struct TLabToRgb {
  // From XYZ under the file's white straight to linear sRGB; the rows give red, green and blue.
  double m[3][3];
  // Takes the white as x, y chromaticity and scales it to Y = 1. wy is a divisor and must not be
  // 0. For x 0.3457 and y 0.3585 the white is about 0.9643, 1, 0.8251.
  explicit TLabToRgb(double wx, double wy) {
    white[0] = wx / wy;
    white[1] = 1.0;
    white[2] = (1.0 - wx - wy) / wy;
    const double d65[3] = {0.95047, 1.0, 1.08883};
    const double ma[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    const double mi[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                             {0.4323053, 0.5183603, 0.0492912},
                             {-0.0085287, 0.0400428, 0.9684867}};
    const double srgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                               {-0.9692660, 1.8760108, 0.0415560},
                               {0.0556434, -0.2040259, 1.0572252}};
    // The cone responses of the file's white and of D65; their ratios are the gains of the
    // adaptation.
    double src[3] = {}, dst[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        src[i] += ma[i][k] * white[k];
        dst[i] += ma[i][k] * d65[k];
      }
    // Into cone space, scale each response, and back to XYZ. When the file's white is D65 itself
    // the gains are 1 and this is nearly the identity.
    double adapt[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        adapt[i][j] = 0;
        for (int k = 0; k < 3; ++k) adapt[i][j] += mi[i][k] * (dst[k] / src[k]) * ma[k][j];
      }
    // The two steps are joined once per picture, so that each pixel needs one matrix product.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        m[i][j] = 0;
        for (int k = 0; k < 3; ++k) m[i][j] += srgb[i][k] * adapt[k][j];
      }
  }
  // Gives blue, green, red bytes.
  void Convert(double l, double a, double b, std::uint8_t* out) const {
    // L 100 with a and b 0 gives fx = fy = fz = 1, so XYZ is the white itself and the pixel comes
    // out as 255, 255, 255.
    double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    // Undoes the CIELab curve: a cube above 6/29 and the straight piece near black below it.
    auto inv = [](double t) { return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0); };
    double xyz[3] = {white[0] * inv(fx), white[1] * inv(fy), white[2] * inv(fz)};
    for (int i = 0; i < 3; ++i) {
      double v = m[i][0] * xyz[0] + m[i][1] * xyz[1] + m[i][2] * xyz[2];
      // Colours outside sRGB can give negative values. They take the linear branch, so pow never
      // sees a negative base, and the clamp below brings them to 0.
      v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      // i counts red, green, blue, so red lands in byte 2 and blue in byte 0.
      out[2 - i] = static_cast<std::uint8_t>(std::nearbyint(std::clamp(v, 0.0, 1.0) * 255.0));
    }
  }
  // The file's white as XYZ with Y = 1, by which Convert scales its result.
  double white[3];
};

// Swaps the first and third samples byte by byte, which keeps the byte order within a sample: with
// 16 bits byte 0 changes with 4 and 1 with 5. It needs at least 3 channels; green and alpha stay.
void SwapRedBlue(std::uint8_t* row, int width, int channels, int sampleBytes) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * channels * sampleBytes;
    for (int b = 0; b < sampleBytes; ++b) std::swap(p[b], p[2 * sampleBytes + b]);
  }
}

// Opens the memory file for writing with the codec's error handlers.
void OpenTiffForWrite(TMemoryFile& file, const char* mode, TTiffHandle& h, TTiffState& state) {
  h.options = TIFFOpenOptionsAlloc();
  // Set before the file is opened, so an error while opening also lands in the state and its text
  // can be used below.
  TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &state);
  TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, &state);
  // libtiff keeps the address of the memory file and passes it to every callback, so the file must
  // not move until it is closed.
  h.tif = TIFFClientOpenExt("memory", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap,
                            h.options);
  if (!h.tif) throw EFileError("TIFF writing failed: " + state.message);
}

// Writes the rows fill(y, row) makes, then closes the file: its bytes.
template <class FillRow>
std::vector<std::uint8_t> WriteTiffRows(TTiffHandle& h, const TTiffState& state, TMemoryFile& file, int height,
                                        std::size_t rowBytes, FillRow&& fill) {
  // One buffer serves all rows, so fill has to set every byte; what it leaves out still holds the
  // row before.
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    fill(y, row.data());
    if (TIFFWriteScanline(h.tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw EFileError("TIFF writing failed: " + state.message);
  }
  // Closing writes what is still buffered and the directory, so errors can appear as late as here.
  // The state is tested afterwards, and the bytes are complete only then.
  TIFFClose(h.tif);
  // Keeps the handle's destructor from closing the file a second time.
  h.tif = nullptr;
  if (state.failed) throw EFileError("TIFF writing failed: " + state.message);
  return std::move(file.bytes);
}

// Opens a file for reading with the codec's error handlers; null when it is no TIFF.
bool OpenTiffForRead(const std::string& fileName, TTiffHandle& h, TTiffState& state) {
  h.options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &state);
  TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, &state);
  // No single allocation by the library may pass 256 << 20 = 268435456 bytes, so a damaged header
  // cannot make it ask for more.
  TIFFOpenOptionsSetMaxSingleMemAlloc(h.options, 256 << 20);
  h.tif = TIFFOpenExt(fileName.c_str(), "r", h.options);
  return h.tif != nullptr;
}

}  // namespace

namespace picture {

// Takes one of three ways: CIELab strips are converted row by row, layouts with a matching pixel
// format are read in place, and the rest goes through libtiff's RGBA conversion. On a read error
// the raster is closed before the exception.
void ReadTiff(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  TTiffState state;
  TTiffHandle h;
  if (!OpenTiffForRead(fileName, h, state)) Fail(fileName, state.message.empty() ? "not a TIFF file" : state.message);
  std::uint32_t w = 0, hgt = 0;
  std::uint16_t spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &hgt);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLEFORMAT, &format);
  // A file without the tag is taken as white-is-zero, so its greys are inverted below.
  if (!TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  // Checked at 64 bits a pixel, the widest format chosen below, and before the sizes are narrowed
  // to int.
  CheckSize(w, hgt, 64);
  // What the scanline ways need: no tiles, samples side by side, unsigned integers. Whatever fails
  // this ends in the RGBA conversion.
  bool strips = !TIFFIsTiled(h.tif) && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT;
  int width = static_cast<int>(w), height = static_cast<int>(hgt);
  TPicturePixelFormat pf = PixelFormatUndefined;
  TPalArray palette;
  bool invert = photometric == PHOTOMETRIC_MINISWHITE;
  if (strips && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp == 1) {
    // Depths without a format of their own, such as 2 bits, leave pf undefined and go to the RGBA
    // conversion.
    pf = bps == 1 ? PixelFormat1bppIndexed : bps == 4 ? PixelFormat4bppIndexed : bps == 8 ? PixelFormat8bppIndexed
         : bps == 16 ? PixelFormat16bppGrayScale : PixelFormatUndefined;
    int count = bps == 1 ? 2 : bps == 4 ? 16 : 256;
    if (bps <= 8) {
      for (int i = 0; i < count; ++i) {
        // An even ramp from 0 to 255: with 4 bits, index 5 gives 5 * 255 / 15 = 85, or 170 when
        // white is zero. Inverting the palette lets the indexes be read as they are.
        auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
        if (invert) v = static_cast<std::uint8_t>(255 - v);
        palette.push_back({v, v, v, 0});
      }
    }
  } else if (strips && photometric == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 1 || bps == 4 || bps == 8)) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(h.tif, TIFFTAG_COLORMAP, &r, &g, &b)) Fail(fileName, "palette missing");
    pf = bps == 1 ? PixelFormat1bppIndexed : bps == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
    // The colour map holds 16-bit values, of which the high byte is kept: 0x8000 becomes 0x80. It
    // has one entry for each index, 1 << bps in all.
    for (int i = 0; i < (1 << bps); ++i)
      palette.push_back({static_cast<std::uint8_t>(b[i] >> 8), static_cast<std::uint8_t>(g[i] >> 8),
                         static_cast<std::uint8_t>(r[i] >> 8), 0});
  } else if (strips && photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4) && (bps == 8 || bps == 16)) {
    pf = bps == 8 ? (spp == 3 ? PixelFormat24bppRGB : PixelFormat32bppARGB)
                  : (spp == 3 ? PixelFormat48bppRGB : PixelFormat64bppARGB);
  }
  // Tested apart from the chain above, which leaves pf undefined for CIELab; this way fills the
  // raster itself and returns.
  if (strips && photometric == PHOTOMETRIC_CIELAB && (spp == 3 || spp == 4) && (bps == 8 || bps == 16)) {
    float* wp = nullptr;
    double wx = 0.3457, wy = 0.3585;  // D50 unless the file names its white
    // The y of the white must be positive because TLabToRgb divides by it; otherwise the default
    // stays.
    if (TIFFGetField(h.tif, TIFFTAG_WHITEPOINT, &wp) && wp && wp[1] > 0.0f) {
      wx = wp[0];
      wy = wp[1];
    }
    TLabToRgb lab(wx, wy);
    AllocateFor(map, spp == 3 ? PixelFormat24bppRGB : PixelFormat32bppARGB, width, height, mode);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(h.tif), 1)));
    // The loops below index up to width * spp samples, so a shorter scanline must be refused
    // before them.
    if (line.size() < static_cast<std::size_t>(width) * spp * (bps / 8)) Fail(fileName, "row size mismatch");
    for (int y = 0; y < height; ++y) {
      if (TIFFReadScanline(h.tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0 || state.failed) {
        map.Close();
        Fail(fileName, state.message.empty() ? "damaged data" : state.message);
      }
      std::uint8_t* row = map.Rows()[y];
      for (int x = 0; x < width; ++x) {
        double l, a, b, alpha = 255;
        if (bps == 8) {
          const std::uint8_t* p = line.data() + static_cast<std::ptrdiff_t>(x) * spp;
          // L runs from 0 to 255 for 0 to 100, while a and b are signed bytes: 0xF6 is -10.
          l = p[0] * 100.0 / 255.0;
          a = static_cast<std::int8_t>(p[1]);
          b = static_cast<std::int8_t>(p[2]);
          if (spp == 4) alpha = p[3];
        } else {
          const auto* p = reinterpret_cast<const std::uint16_t*>(line.data()) + static_cast<std::ptrdiff_t>(x) * spp;
          // With 16 bits L runs to 65535, a and b are signed with 256 steps to the unit, so 0xF600
          // is -2560 / 256 = -10, and alpha is brought to 0 to 255 by 65535 / 257 = 255.
          l = p[0] * 100.0 / 65535.0;
          a = static_cast<std::int16_t>(p[1]) / 256.0;
          b = static_cast<std::int16_t>(p[2]) / 256.0;
          if (spp == 4) alpha = p[3] / 257.0;
        }
        std::uint8_t* out = row + static_cast<std::ptrdiff_t>(x) * (spp == 3 ? 3 : 4);
        lab.Convert(l, a, b, out);
        if (spp == 4) out[3] = static_cast<std::uint8_t>(std::nearbyint(alpha));
      }
    }
    return;
  }
  if (pf != PixelFormatUndefined) {
    AllocateFor(map, pf, width, height, mode, palette);
    // libtiff writes a whole scanline into the raster's row, so it must not be longer than that
    // row.
    if (TIFFScanlineSize64(h.tif) > static_cast<std::uint64_t>(map.RowBytes())) Fail(fileName, "row size mismatch");
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = map.Rows()[y];
      if (TIFFReadScanline(h.tif, row, static_cast<std::uint32_t>(y), 0) < 0 || state.failed) {
        map.Close();
        Fail(fileName, state.message.empty() ? "damaged data" : state.message);
      }
      // The file holds red first and the raster blue first. Grey and palette rows need no swap, as
      // their colours sit in the palette in the right order.
      if (photometric == PHOTOMETRIC_RGB) SwapRedBlue(row, width, spp, bps / 8);
      // 16-bit grey has no palette to invert, so the samples themselves are turned: 0 becomes
      // 65535. The lower depths were dealt with in the ramp.
      if (bps == 16 && spp == 1 && invert) {
        auto* s = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < width; ++x) s[x] = static_cast<std::uint16_t>(65535 - s[x]);
      }
    }
    return;
  }
  char why[1024] = {};
  // Asks first whether the library can convert this layout, so that the reason can be given before
  // any raster is allocated.
  if (!TIFFRGBAImageOK(h.tif, why)) Fail(fileName, why);
  AllocateFor(map, PixelFormat32bppARGB, width, height, mode);
  // Bottom-up rows of exactly 4 x width bytes: the library fills them in place.
  auto* raster = reinterpret_cast<std::uint32_t*>(map.Bits());
  // The bottom-left origin puts the picture's last row first, as the raster's memory has it. The
  // final 1 stops at the first error instead of going on with a damaged picture.
  if (!TIFFReadRGBAImageOriented(h.tif, w, hgt, raster, ORIENTATION_BOTLEFT, 1) || state.failed) {
    map.Close();
    Fail(fileName, state.message.empty() ? "damaged data" : state.message);
  }
  // libtiff gives red in the low byte of each pixel and the raster wants blue there.
  for (int y = 0; y < height; ++y) SwapRedBlue(map.Rows()[y], width, 4, 1);
}

namespace {

// Gives 0 for no usable resolution: a missing tag, a value that is not positive or not finite, or
// a unit of none. 100 per centimetre gives 254 dpi; !(v > 0) also refuses NaN.
double TiffDpi(TIFF* tif, ttag_t tag) {
  float v = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, tag, &v) || !(v > 0) || !std::isfinite(v)) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return v * 2.54;
  return unit == RESUNIT_NONE ? 0 : v;
}

}  // namespace

// Reads only the tag and no pixels. A file that cannot be opened as TIFF, or has no such tag,
// gives false rather than an exception.
bool IsCieLabTiff(const std::string& fileName) {
  TTiffState state;
  TTiffHandle h;
  if (!OpenTiffForRead(fileName, h, state)) return false;
  std::uint16_t photometric = 0;
  return TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_CIELAB;
}

// Gives the samples as stored, without the conversion to RGB that ReadTiff makes: 3 bytes a pixel,
// L, a, b, rows in file order. Unlike ReadTiff it has no other way for tiles or separate planes
// and refuses them.
TTiffLabSamples ReadTiffLabSamples(const std::string& fileName) {
  TTiffState state;
  TTiffHandle h;
  if (!OpenTiffForRead(fileName, h, state)) Fail(fileName, state.message.empty() ? "not a TIFF file" : state.message);
  std::uint32_t w = 0, hgt = 0;
  std::uint16_t spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &hgt);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric != PHOTOMETRIC_CIELAB) Fail(fileName, "not a CIELab picture");
  if (TIFFIsTiled(h.tif) || planar != PLANARCONFIG_CONTIG || spp < 3 || (bps != 8 && bps != 16))
    Fail(fileName, "unsupported CIELab layout");
  CheckSize(w, hgt, 32);
  TTiffLabSamples out;
  out.Width = static_cast<int>(w);
  out.Height = static_cast<int>(hgt);
  out.DpiX = TiffDpi(h.tif, TIFFTAG_XRESOLUTION);
  out.DpiY = TiffDpi(h.tif, TIFFTAG_YRESOLUTION);
  const std::size_t bytesPerSample = bps / 8;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(h.tif), 1)));
  // The sample offsets below reach width * spp * bytesPerSample, so a shorter line must be refused
  // here.
  if (line.size() < static_cast<std::size_t>(w) * spp * bytesPerSample) Fail(fileName, "row size mismatch");
  out.Lab.resize(static_cast<std::size_t>(w) * hgt * 3);
  for (std::uint32_t y = 0; y < hgt; ++y) {
    if (TIFFReadScanline(h.tif, line.data(), y, 0) < 0 || state.failed)
      Fail(fileName, state.message.empty() ? "damaged data" : state.message);
    std::uint8_t* dst = out.Lab.data() + static_cast<std::size_t>(y) * w * 3;
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Steps by all the samples of a pixel but takes the first three, so alpha or other extras
        // are skipped: with 4 samples of 16 bits, x 2 and c 1 are at (8 + 1) * 2 = 18.
        const std::size_t at = (static_cast<std::size_t>(x) * spp + c) * bytesPerSample;
        // Host-order 16-bit samples: the high byte carries the 8-bit value.
        std::uint16_t wide = 0;
        if (bps == 16) std::memcpy(&wide, line.data() + at, 2);
        dst[x * 3 + c] = bps == 8 ? line[at] : static_cast<std::uint8_t>(wide >> 8);
      }
  }
  return out;
}

// Writes into memory, LZW coded, with 3 samples a pixel or 4 when the picture has alpha. All tags
// are set before WriteTiffRows writes the first row, because the layout must be known by then.
std::vector<std::uint8_t> WriteTiff(const TPixels32& p, int dpiX, int dpiY) {
  TMemoryFile file;
  TTiffState state;
  TTiffHandle h;
  OpenTiffForWrite(file, "w", h, state);
  int channels = p.HasAlpha ? 4 : 3;
  TIFFSetField(h.tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.Width));
  TIFFSetField(h.tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.Height));
  TIFFSetField(h.tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(channels));
  TIFFSetField(h.tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
  TIFFSetField(h.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(h.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(h.tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(h.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(h.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(h.tif, 0));
  // Names the fourth sample as alpha that is not multiplied into the colours; without the tag a
  // reader could not tell what it is.
  if (p.HasAlpha) {
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(h.tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Without both values no resolution tags are written at all.
  if (dpiX > 0 && dpiY > 0) {
    TIFFSetField(h.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(h.tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
    TIFFSetField(h.tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
  }
  return WriteTiffRows(h, state, file, p.Height, static_cast<std::size_t>(p.Width) * channels,
                       [&](int y, std::uint8_t* row) {
                         // The source has 4 bytes a pixel, blue first, even without alpha; the
                         // file gets red first and the fourth byte only when there is alpha.
                         const std::uint8_t* src = p.Row(y);
                         for (int x = 0; x < p.Width; ++x) {
                           std::uint8_t* d = row + static_cast<std::ptrdiff_t>(x) * channels;
                           d[0] = src[4 * x + 2];
                           d[1] = src[4 * x + 1];
                           d[2] = src[4 * x];
                           if (p.HasAlpha) d[3] = src[4 * x + 3];
                         }
                       });
}

// Asks source for each row once, from 0 to height - 1. It must fill width * 3 bytes in the form
// the file stores, L, a, b, as they are written without conversion.
std::vector<std::uint8_t> WriteTiffLab(int width, int height, const TLabRowSource& source, int dpiX, int dpiY) {
  if (width <= 0 || height <= 0) throw EFileError("TIFF writing failed: empty picture");
  TMemoryFile file;
  TTiffState state;
  TTiffHandle h;
  // Files past 4 GB need BigTIFF; the others stay classic for every reader.
  const bool big = std::uint64_t(width) * std::uint64_t(height) * 3 > 0xF0000000ull;
  OpenTiffForWrite(file, big ? "w8" : "w", h, state);
  TIFFSetField(h.tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(h.tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(h.tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
  TIFFSetField(h.tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
  TIFFSetField(h.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
  TIFFSetField(h.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(h.tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(h.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(h.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(h.tif, 0));
  TIFFSetField(h.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // The resolution tags are always written here, unlike in WriteTiff, and a value of 0 or less is
  // raised to 1.
  TIFFSetField(h.tif, TIFFTAG_XRESOLUTION, static_cast<float>(std::max(dpiX, 1)));
  TIFFSetField(h.tif, TIFFTAG_YRESOLUTION, static_cast<float>(std::max(dpiY, 1)));
  return WriteTiffRows(h, state, file, height, static_cast<std::size_t>(width) * 3,
                       [&](int y, std::uint8_t* row) { source(y, row); });
}

}  // namespace picture
