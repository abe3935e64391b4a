// libjpeg-turbo's cropping and row skipping decode only the columns and rows
// of a region (whole MCU columns, which the copy then trims); its extended
// colour spaces read and write blue-green-red-alpha rows directly.
#include "imaging/JpegStrips.h"

#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"

namespace {

// mgr must come first, because the error handler casts the library's pointer to it back to this
// struct.
struct TJpegStripsError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void JpegStripsOnError(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegStripsError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Holds the compressor, its growing output and one strip of pixels. The destructor frees them on a
// normal return and on an exception alike.
struct TJpegStripsEncoder {
  jpeg_compress_struct cinfo{};
  TJpegStripsError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;
  std::vector<std::uint8_t> rows;
  ~TJpegStripsEncoder() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

struct TJpegStripsDecoder {
  jpeg_decompress_struct cinfo{};
  TJpegStripsError err;
  bool created = false;
  std::vector<std::uint8_t> line;
  ~TJpegStripsDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Reads the header and fixes scale and colour order, leaving output_width and output_height filled
// without any pixels decoded. Its jump target ends with its return, so a caller that goes on using
// d must call setjmp again.
bool JpegStripsHeader(TJpegStripsDecoder& d, std::span<const std::uint8_t> jpeg, int denominator) {
  d.cinfo.err = jpeg_std_error(&d.err.mgr);
  d.err.mgr.error_exit = JpegStripsOnError;
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d.cinfo, TRUE);
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = static_cast<unsigned>(std::clamp(denominator, 1, 8));
  d.cinfo.out_color_space = JCS_EXT_BGRA;
  // Scaled sizes round up: 1001 pixels at one half give 501.
  jpeg_calc_output_dimensions(&d.cinfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpegFromStrips(int width, int height, int quality, const TJpegStripSource& strip) {
  // 65500 is libjpeg's own limit on either side.
  if (width <= 0 || height <= 0 || width > 65500 || height > 65500) throw EFileError("JPEG: picture size out of range");
  TJpegStripsEncoder e;
  e.rows.resize(std::size_t(width) * 4 * JpegStripRows);
  e.cinfo.err = jpeg_std_error(&e.err.mgr);
  e.err.mgr.error_exit = JpegStripsOnError;
  // A library error comes back here and leaves as an exception, which unwinds e. The strip
  // provider is called from the loop below and not from inside libjpeg, so its own exceptions take
  // the same way out.
  if (setjmp(e.err.jump)) throw EFileError(std::string("JPEG writing failed: ") + e.err.message);
  jpeg_create_compress(&e.cinfo);
  e.created = true;
  jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
  e.cinfo.image_width = JDIMENSION(width);
  e.cinfo.image_height = JDIMENSION(height);
  e.cinfo.input_components = 4;
  e.cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&e.cinfo);
  jpeg_set_quality(&e.cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&e.cinfo, TRUE);
  // next_scanline moves on with each row written, so every pass starts at the next strip. A height
  // of 40 asks for 16 rows at 0, 16 at 16 and 8 at 32.
  while (e.cinfo.next_scanline < e.cinfo.image_height) {
    const int top = int(e.cinfo.next_scanline);
    const int rows = std::min(JpegStripRows, height - top);
    strip(top, rows, e.rows.data());
    for (int r = 0; r < rows; ++r) {
      JSAMPROW row = e.rows.data() + std::size_t(r) * std::size_t(width) * 4;
      jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
  }
  jpeg_finish_compress(&e.cinfo);
  return std::vector<std::uint8_t>(e.buffer, e.buffer + e.size);
}

// width and height are left alone when the result is false.
bool JpegScaledSize(std::span<const std::uint8_t> jpeg, int denominator, int& width, int& height) {
  TJpegStripsDecoder d;
  if (jpeg.empty() || !JpegStripsHeader(d, jpeg, denominator)) return false;
  width = int(d.cinfo.output_width);
  height = int(d.cinfo.output_height);
  return true;
}

// Coordinates are in scaled pixels. The region is clipped first, then columns are cropped and rows
// skipped inside the library. An error part way returns false with out possibly partly filled.
bool DecodeJpegRegion(std::span<const std::uint8_t> jpeg, int denominator, int left, int top, int width, int height,
                      TJpegRegion& out) {
  TJpegStripsDecoder d;
  if (jpeg.empty() || !JpegStripsHeader(d, jpeg, denominator)) return false;
  if (setjmp(d.err.jump)) return false;
  const int fullW = int(d.cinfo.output_width), fullH = int(d.cinfo.output_height);
  // Both edges are clamped separately, so left = -10 and width = 50 give columns 0 to 39, not a
  // region moved to the right.
  const int x0 = std::clamp(left, 0, fullW), y0 = std::clamp(top, 0, fullH);
  const int x1 = std::clamp(left + std::max(width, 0), 0, fullW), y1 = std::clamp(top + std::max(height, 0), 0, fullH);
  if (x1 <= x0 || y1 <= y0) return false;
  jpeg_start_decompress(&d.cinfo);
  JDIMENSION cropX = JDIMENSION(x0), cropW = JDIMENSION(x1 - x0);
  // Must follow the start and precede the first row. It moves cropX left to an MCU column boundary
  // and widens cropW to match: with 16-pixel columns, x0 = 100 becomes 96.
  jpeg_crop_scanline(&d.cinfo, &cropX, &cropW);
  if (y0 > 0) jpeg_skip_scanlines(&d.cinfo, JDIMENSION(y0));
  out.Left = x0;
  out.Top = y0;
  out.Width = x1 - x0;
  out.Height = y1 - y0;
  out.Bgra.assign(std::size_t(out.Width) * std::size_t(out.Height) * 4, 0);
  // Cropping has changed output_width, so the line is sized only now.
  d.line.resize(std::size_t(d.cinfo.output_width) * 4);
  // Bytes to drop at the left of each line: (100 - 96) * 4 = 16 in the case above.
  const std::size_t skip = std::size_t(x0 - int(cropX)) * 4;
  for (int y = 0; y < out.Height; ++y) {
    JSAMPROW row = d.line.data();
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) break;
    std::memcpy(out.Bgra.data() + std::size_t(y) * std::size_t(out.Width) * 4, d.line.data() + skip,
                std::size_t(out.Width) * 4);
  }
  // The rest of the picture is not needed.
  jpeg_abort_decompress(&d.cinfo);
  return true;
}
