// TIFF through libtiff. Strips of grey, palette and RGB samples are read
// straight into the raster's rows; every other layout (CIELab, YCbCr, CMYK,
// tiles, planes) goes through the library's RGBA conversion. Any error the
// library reports makes the file count as damaged.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

struct TTiffState {
  std::string message;
  bool failed = false;
};

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* s = static_cast<TTiffState*>(user);
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  if (!s->failed) s->message = text;
  s->failed = true;
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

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
  toff_t pos = 0;
};
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TMemoryFile*>(h);
  if (m->pos >= m->bytes.size()) return 0;
  tmsize_t got = std::min<tmsize_t>(n, static_cast<tmsize_t>(m->bytes.size() - m->pos));
  std::memcpy(buf, m->bytes.data() + m->pos, static_cast<std::size_t>(got));
  m->pos += static_cast<toff_t>(got);
  return got;
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TMemoryFile*>(h);
  if (m->pos + static_cast<toff_t>(n) > m->bytes.size()) m->bytes.resize(m->pos + static_cast<toff_t>(n));
  std::memcpy(m->bytes.data() + m->pos, buf, static_cast<std::size_t>(n));
  m->pos += static_cast<toff_t>(n);
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TMemoryFile*>(h);
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes.size();
  m->pos = base + off;
  return m->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TMemoryFile*>(h)->bytes.size(); }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

void SwapRedBlue(std::uint8_t* row, int width, int channels, int sampleBytes) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * channels * sampleBytes;
    for (int b = 0; b < sampleBytes; ++b) std::swap(p[b], p[2 * sampleBytes + b]);
  }
}

}  // namespace

namespace picture {

void ReadTiff(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  TTiffState state;
  TTiffHandle h;
  h.options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &state);
  TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, &state);
  TIFFOpenOptionsSetMaxSingleMemAlloc(h.options, 256 << 20);
  h.tif = TIFFOpenExt(fileName.c_str(), "r", h.options);
  if (!h.tif) Fail(fileName, state.message.empty() ? "not a TIFF file" : state.message);
  std::uint32_t w = 0, hgt = 0;
  std::uint16_t spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &hgt);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (!TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  CheckSize(w, hgt, 64);
  bool strips = !TIFFIsTiled(h.tif) && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT;
  int width = static_cast<int>(w), height = static_cast<int>(hgt);
  TPicturePixelFormat pf = PixelFormatUndefined;
  TPalArray palette;
  bool invert = photometric == PHOTOMETRIC_MINISWHITE;
  if (strips && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp == 1) {
    pf = bps == 1 ? PixelFormat1bppIndexed : bps == 4 ? PixelFormat4bppIndexed : bps == 8 ? PixelFormat8bppIndexed
         : bps == 16 ? PixelFormat16bppGrayScale : PixelFormatUndefined;
    int count = bps == 1 ? 2 : bps == 4 ? 16 : 256;
    if (bps <= 8) {
      for (int i = 0; i < count; ++i) {
        auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
        if (invert) v = static_cast<std::uint8_t>(255 - v);
        palette.push_back({v, v, v, 0});
      }
    }
  } else if (strips && photometric == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 1 || bps == 4 || bps == 8)) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(h.tif, TIFFTAG_COLORMAP, &r, &g, &b)) Fail(fileName, "palette missing");
    pf = bps == 1 ? PixelFormat1bppIndexed : bps == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
    for (int i = 0; i < (1 << bps); ++i)
      palette.push_back({static_cast<std::uint8_t>(b[i] >> 8), static_cast<std::uint8_t>(g[i] >> 8),
                         static_cast<std::uint8_t>(r[i] >> 8), 0});
  } else if (strips && photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4) && (bps == 8 || bps == 16)) {
    pf = bps == 8 ? (spp == 3 ? PixelFormat24bppRGB : PixelFormat32bppARGB)
                  : (spp == 3 ? PixelFormat48bppRGB : PixelFormat64bppARGB);
  }
  if (pf != PixelFormatUndefined) {
    AllocateFor(map, pf, width, height, mode, palette);
    if (TIFFScanlineSize64(h.tif) > static_cast<std::uint64_t>(map.RowBytes())) Fail(fileName, "row size mismatch");
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = map.Rows()[y];
      if (TIFFReadScanline(h.tif, row, static_cast<std::uint32_t>(y), 0) < 0 || state.failed) {
        map.Close();
        Fail(fileName, state.message.empty() ? "damaged data" : state.message);
      }
      if (photometric == PHOTOMETRIC_RGB) SwapRedBlue(row, width, spp, bps / 8);
      if (bps == 16 && spp == 1 && invert) {
        auto* s = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < width; ++x) s[x] = static_cast<std::uint16_t>(65535 - s[x]);
      }
    }
    return;
  }
  char why[1024] = {};
  if (!TIFFRGBAImageOK(h.tif, why)) Fail(fileName, why);
  AllocateFor(map, PixelFormat32bppARGB, width, height, mode);
  // Bottom-up rows of exactly 4 x width bytes: the library fills them in place.
  auto* raster = reinterpret_cast<std::uint32_t*>(map.Bits());
  if (!TIFFReadRGBAImageOriented(h.tif, w, hgt, raster, ORIENTATION_BOTLEFT, 1) || state.failed) {
    map.Close();
    Fail(fileName, state.message.empty() ? "damaged data" : state.message);
  }
  for (int y = 0; y < height; ++y) SwapRedBlue(map.Rows()[y], width, 4, 1);
}

std::vector<std::uint8_t> WriteTiff(const TPixels32& p, int dpiX, int dpiY) {
  TMemoryFile file;
  TTiffState state;
  TTiffHandle h;
  h.options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &state);
  TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, &state);
  h.tif = TIFFClientOpenExt("memory", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap,
                            h.options);
  if (!h.tif) throw EFileError("TIFF writing failed: " + state.message);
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
  if (p.HasAlpha) {
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(h.tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (dpiX > 0 && dpiY > 0) {
    TIFFSetField(h.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(h.tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
    TIFFSetField(h.tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(p.Width) * channels);
  for (int y = 0; y < p.Height; ++y) {
    const std::uint8_t* src = p.Row(y);
    for (int x = 0; x < p.Width; ++x) {
      std::uint8_t* d = row.data() + static_cast<std::ptrdiff_t>(x) * channels;
      d[0] = src[4 * x + 2];
      d[1] = src[4 * x + 1];
      d[2] = src[4 * x];
      if (p.HasAlpha) d[3] = src[4 * x + 3];
    }
    if (TIFFWriteScanline(h.tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw EFileError("TIFF writing failed: " + state.message);
  }
  TIFFClose(h.tif);
  h.tif = nullptr;
  if (state.failed) throw EFileError("TIFF writing failed: " + state.message);
  return std::move(file.bytes);
}

}  // namespace picture
