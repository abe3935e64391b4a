// JPEG through libjpeg. Its errors arrive by longjmp (see PngCodec.cpp for
// the rule on locals); its warnings about corrupt or missing data make the
// picture count as damaged, since the library would fill the gap with grey.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// mgr has to stay the first member: libjpeg only knows a pointer to it, and the handlers cast that
// pointer back to the whole struct.
struct TJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  int damage = 0;
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the error's parameters are still at hand, and control lands in the setjmp of whichever
// guarded function is running.
void OnError(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Negative levels are warnings, the others mere trace output. Extraneous bytes before a marker are
// skipped by the library without loss of picture data, so they do not count. The first warning's
// text is kept, the later ones are only counted.
void OnMessage(j_common_ptr c, int level) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  if (level < 0 && c->err->msg_code != JWRN_EXTRANEOUS_DATA) {
    if (!e->damage) (*c->err->format_message)(c, e->message);
    ++e->damage;
  }
}

// Everything with a destructor lives here, in the caller's frame, so a longjmp out of ReadHeader
// or ReadRows skips no clean-up. The created flag keeps the destructor away from a cinfo that was
// never set up.
struct TJpegRead {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  std::FILE* file = nullptr;
  bool created = false;
  std::vector<std::uint8_t> cmyk;
  ~TJpegRead() {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (file) std::fclose(file);
  }
};

// The jump target is valid only until this function returns, which is why ReadRows sets its own.
bool ReadHeader(TJpegRead& r) {
  if (setjmp(r.err.jump)) return false;
  jpeg_create_decompress(&r.cinfo);
  r.created = true;
  jpeg_stdio_src(&r.cinfo, r.file);
  jpeg_read_header(&r.cinfo, TRUE);
  // The library turns YCCK into CMYK but not into RGB, so both four-ink spaces come out as CMYK
  // and ReadRows converts them. The rest is asked for as blue, green, red, the order of the 24-bit
  // raster.
  switch (r.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: r.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: r.cinfo.out_color_space = JCS_CMYK; break;
    default: r.cinfo.out_color_space = JCS_EXT_BGR;
  }
  return true;
}

bool ReadRows(TJpegRead& r, std::uint8_t* const* rows) {
  if (setjmp(r.err.jump)) return false;
  // A file with several scans is read through to its end here, so damage can show before the first
  // row is out.
  jpeg_start_decompress(&r.cinfo);
  // A damaged picture is refused whole, so it is refused at the first damage:
  // the rest would only be filled with grey, for a few bytes that claim a
  // huge picture nearly all of the work.
  if (r.err.damage) return false;
  bool cmyk = r.cinfo.out_color_space == JCS_CMYK;
  // Files with an Adobe marker store inks inverted, 255 meaning no ink. The others are flipped to
  // match, so each colour is its ink value times k / 255: c = 255 with k = 128 gives red 128.
  bool inverted = r.cinfo.saw_Adobe_marker;
  while (r.cinfo.output_scanline < r.cinfo.output_height) {
    JDIMENSION y = r.cinfo.output_scanline;
    JSAMPROW row = cmyk ? r.cmyk.data() : rows[y];
    if (jpeg_read_scanlines(&r.cinfo, &row, 1) != 1 || r.err.damage) return false;
    if (cmyk) {
      std::uint8_t* out = rows[y];
      for (JDIMENSION x = 0; x < r.cinfo.output_width; ++x) {
        const std::uint8_t* p = r.cmyk.data() + 4 * x;
        int c = p[0], m = p[1], ye = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        out[3 * x] = static_cast<std::uint8_t>(ye * k / 255);
        out[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
        out[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&r.cinfo);
  return true;
}

// jpeg_mem_dest allocates buffer with malloc and leaves it to the caller, hence the free, which is
// harmless while buffer is still null.
struct TJpegWrite {
  jpeg_compress_struct cinfo;
  TJpegError err;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~TJpegWrite() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool WriteAll(TJpegWrite& w, const TPixels32& p, int dpiX, int dpiY, int quality) {
  if (setjmp(w.err.jump)) return false;
  jpeg_create_compress(&w.cinfo);
  w.created = true;
  jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
  w.cinfo.image_width = static_cast<JDIMENSION>(p.Width);
  w.cinfo.image_height = static_cast<JDIMENSION>(p.Height);
  w.cinfo.input_components = 4;
  w.cinfo.in_color_space = JCS_EXT_BGRX;
  // The defaults are derived from in_color_space, so that must be set first, and they would
  // overwrite a quality or density set earlier.
  jpeg_set_defaults(&w.cinfo);
  jpeg_set_quality(&w.cinfo, quality, TRUE);
  // Unit 1 is dots per inch. The header fields have 16 bits, so larger values stop at 65535.
  if (dpiX > 0 && dpiY > 0) {
    w.cinfo.density_unit = 1;
    w.cinfo.X_density = static_cast<UINT16>(std::min(dpiX, 65535));
    w.cinfo.Y_density = static_cast<UINT16>(std::min(dpiY, 65535));
  }
  jpeg_start_compress(&w.cinfo, TRUE);
  while (w.cinfo.next_scanline < w.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.Row(static_cast<int>(w.cinfo.next_scanline)));
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

}  // namespace

namespace picture {

void ReadJpeg(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  TJpegRead r;
  r.file = std::fopen(fileName.c_str(), "rb");
  if (!r.file) throw EFileError("Failed to open " + fileName);
  // The error manager must be in place before the create call, which can already fail.
  r.cinfo.err = jpeg_std_error(&r.err.mgr);
  r.err.mgr.error_exit = OnError;
  r.err.mgr.emit_message = OnMessage;
  if (!ReadHeader(r)) Fail(fileName, r.err.message);
  bool grey = r.cinfo.out_color_space == JCS_GRAYSCALE;
  // Allocation stands between the two guarded calls, so an exception from it never crosses a
  // setjmp frame and no longjmp passes over it.
  AllocateFor(map, grey ? PixelFormat8bppIndexed : PixelFormat24bppRGB, static_cast<int>(r.cinfo.image_width),
              static_cast<int>(r.cinfo.image_height), mode);
  if (r.cinfo.out_color_space == JCS_CMYK) r.cmyk.resize(4ull * r.cinfo.image_width);
  bool ok = ReadRows(r, map.Rows().data());
  if (!ok || r.err.damage > 0 || r.cinfo.output_width != static_cast<JDIMENSION>(map.Width())) {
    // Some rows may already be filled, so the raster is closed before the failure is reported.
    map.Close();
    Fail(fileName, *r.err.message ? r.err.message : "damaged data");
  }
}

std::vector<std::uint8_t> WriteJpeg(const TPixels32& p, int dpiX, int dpiY, int quality) {
  TJpegWrite w;
  w.cinfo.err = jpeg_std_error(&w.err.mgr);
  w.err.mgr.error_exit = OnError;
  if (!WriteAll(w, p, dpiX, dpiY, quality)) throw EFileError(std::string("JPEG writing failed: ") + w.err.message);
  return std::vector<std::uint8_t>(w.buffer, w.buffer + w.size);
}

}  // namespace picture
