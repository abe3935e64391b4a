// JPEG 2000 (JP2 files and bare codestreams) through OpenJPEG, read in strict
// mode so that a truncated codestream is an error rather than a blurred
// picture. Samples of more than 8 bits give a Word raster.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// Owns the three OpenJPEG handles, so an exception thrown at any point of the read releases
// whichever of them exist by then. It is also the user pointer of the message callbacks.
struct TJ2kState {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  std::string message;
  ~TJ2kState() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

// Keeps the first message only, since later ones tend to be consequences of it. Trailing newlines
// go because the text ends up inside an exception message.
void OnError(const char* text, void* user) {
  auto* s = static_cast<TJ2kState*>(user);
  if (s->message.empty()) {
    s->message = text;
    while (!s->message.empty() && s->message.back() == '\n') s->message.pop_back();
  }
}
void OnQuiet(const char*, void*) {}

}  // namespace

namespace picture {

// Nothing is written to map until the header checks and the whole decode have passed. Each sample
// is then brought to 0..1, whatever its depth or sign, and scaled to 8 or 16 bits per channel.
void ReadJpeg2000(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw EFileError("Failed to open " + fileName);
  unsigned char head[4] = {};
  std::size_t n = std::fread(head, 1, 4, f);
  std::fclose(f);
  // These are the SOC and SIZ markers that open a bare codestream. Anything else, a file under
  // four bytes included, is handed to the JP2 decoder.
  bool raw = n == 4 && std::memcmp(head, "\xFF\x4F\xFF\x51", 4) == 0;
  TJ2kState s;
  s.stream = opj_stream_create_default_file_stream(fileName.c_str(), OPJ_TRUE);
  if (!s.stream) throw EFileError("Failed to open " + fileName);
  s.codec = opj_create_decompress(raw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!s.codec) throw std::bad_alloc();
  opj_set_error_handler(s.codec, OnError, &s);
  opj_set_warning_handler(s.codec, OnQuiet, &s);
  opj_set_info_handler(s.codec, OnQuiet, &s);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(s.codec, &params)) Fail(fileName, "decoder set-up failed");
  opj_decoder_set_strict_mode(s.codec, OPJ_TRUE);
  if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) Fail(fileName, s.message.empty() ? "bad header" : s.message);
  opj_image_t* im = s.image;
  // An inverted extent wraps around here, but the test below refuses it before w or h is used.
  std::uint64_t w = im->x1 - im->x0, h = im->y1 - im->y0;
  int comps = static_cast<int>(im->numcomps);
  if (im->x1 < im->x0 || im->y1 < im->y0 || comps < 1 || comps > 4) Fail(fileName, "unsupported layout");
  // The depth is not known yet, so the size is checked against the widest raster that can be
  // chosen, 64 bits per pixel.
  CheckSize(w, h, 64);
  // The library holds every sample as a 32-bit integer while it decodes.
  if (w * h * static_cast<std::uint64_t>(comps) * 4 > (std::uint64_t(1) << 31)) Fail(fileName, "picture is too large");
  // The deepest component decides for all of them: 8-bit colour with a 12-bit alpha gives 16-bit
  // channels.
  int prec = 0;
  for (int c = 0; c < comps; ++c) {
    const opj_image_comp_t& k = im->comps[c];
    if (k.prec < 1 || k.prec > 16 || k.dx < 1 || k.dy < 1 || k.dx > 4 || k.dy > 4) Fail(fileName, "unsupported layout");
    prec = std::max<int>(prec, static_cast<int>(k.prec));
  }
  if (!opj_decode(s.codec, s.stream, im) || !opj_end_decompress(s.codec, s.stream))
    Fail(fileName, s.message.empty() ? "damaged data" : s.message);
  for (int c = 0; c < comps; ++c)
    if (!im->comps[c].data) Fail(fileName, "damaged data");
  // One component is grey, two are grey and alpha, three are colour, four are colour and alpha.
  // Grey with alpha is stored as a colour format with alpha, its grey repeated in all three
  // colours.
  bool colour = comps >= 3;
  bool alpha = comps == 2 || comps == 4;
  bool wide = prec > 8;
  TPicturePixelFormat pf = colour ? (alpha ? (wide ? PixelFormat64bppARGB : PixelFormat32bppARGB)
                                           : (wide ? PixelFormat48bppRGB : PixelFormat24bppRGB))
                                  : (alpha ? (wide ? PixelFormat64bppARGB : PixelFormat32bppARGB)
                                           : (wide ? PixelFormat16bppGrayScale : PixelFormat8bppIndexed));
  int width = static_cast<int>(w), height = static_cast<int>(h);
  AllocateFor(map, pf, width, height, mode);
  int channels = PicturePixelBits(pf) / (wide ? 16 : 8);
  bool sycc = im->color_space == OPJ_CLRSPC_SYCC && colour;
  double outMax = wide ? 65535.0 : 255.0;
  // Gives a component's value at a picture pixel as 0..1. A signed sample is first shifted up by
  // half its range: at 8 bits, -128 becomes 0 and 127 becomes 255, which is 1.0.
  auto sample = [&](int c, int x, int y) -> double {
    const opj_image_comp_t& k = im->comps[c];
    // Components may be subsampled: each covers dx x dy pixels.
    std::uint32_t cx = static_cast<std::uint32_t>(x) / k.dx, cy = static_cast<std::uint32_t>(y) / k.dy;
    // The division can run past a component's edge. With x0 = 1, x1 = 6 and dx = 2 the picture is
    // 5 wide and the component 2, so x = 4 gives column 2, held at 1.
    cx = std::min(cx, k.w - 1);
    cy = std::min(cy, k.h - 1);
    double v = k.data[static_cast<std::size_t>(cy) * k.w + cx];
    if (k.sgnd) v += static_cast<double>(1u << (k.prec - 1));
    return v / ((1u << k.prec) - 1);
  };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = map.Rows()[y];
    for (int x = 0; x < width; ++x) {
      double v[4] = {0, 0, 0, 1};
      if (colour) {
        v[0] = sample(0, x, y);
        v[1] = sample(1, x, y);
        v[2] = sample(2, x, y);
        if (sycc) {
          // Chroma is centred on one half. The sums can leave 0..1, as 1 + 1.402 * 0.5 = 1.701
          // does, and the clamp before rounding brings them back.
          double yy = v[0], cb = v[1] - 0.5, cr = v[2] - 0.5;
          v[0] = yy + 1.402 * cr;
          v[1] = yy - 0.344136 * cb - 0.714136 * cr;
          v[2] = yy + 1.772 * cb;
        }
        if (alpha) v[3] = sample(3, x, y);
      } else {
        v[0] = v[1] = v[2] = sample(0, x, y);
        if (alpha) v[3] = sample(1, x, y);
      }
      // Blue, green, red, alpha.
      double out[4] = {v[2], v[1], v[0], v[3]};
      for (int c = 0; c < channels; ++c) {
        // A 10-bit 512 is 512 / 1023 of full scale, which becomes 32800 in a 16-bit channel.
        double q = std::nearbyint(std::clamp(out[c], 0.0, 1.0) * outMax);
        if (wide) {
          auto s16 = static_cast<std::uint16_t>(q);
          std::memcpy(row + 2 * (static_cast<std::ptrdiff_t>(x) * channels + c), &s16, 2);
        } else {
          row[static_cast<std::ptrdiff_t>(x) * channels + c] = static_cast<std::uint8_t>(q);
        }
      }
    }
  }
}

}  // namespace picture
