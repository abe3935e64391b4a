// 4000 x 4000 pictures through our codec layer against libpng and libjpeg
// called directly, and our bilinear stretch against Qt's smooth scaling.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>
#include <thread>
#include <vector>

#include "imaging/HighQualityStretch.h"
#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#ifdef WEAVE_BENCH_QT
#include <QImage>
#endif

namespace {

// Runs one generated picture through the codec and stretch functions and through libpng, libjpeg
// and, when built in, Qt. Pixels() holds the source for the whole process, View() wraps it for the
// encoder, and File() saves it once per format so that both decoders of a format read the same
// file. The encoders on both sides end with a file on disk, so their times include the write.
constexpr int Size = 4000;

const std::vector<std::uint8_t>& Pixels() {
  static std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(Size) * Size * 4);
    std::uint32_t seed = 1;
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        seed = seed * 1664525u + 1013904223u;
        std::uint8_t* px = &v[(static_cast<std::size_t>(y) * Size + x) * 4];
        // Bytes run blue, green, red, filler. Only blue carries noise, 0 to 7 from the top three
        // bits of the seed. The far right column can reach 249 + 7 = 256, which wraps to 0.
        px[0] = static_cast<std::uint8_t>(x / 16 + (seed >> 29));
        px[1] = static_cast<std::uint8_t>(y / 16);
        px[2] = static_cast<std::uint8_t>((x + y) / 32);
        px[3] = 255;
      }
    return v;
  }();
  return p;
}

TPixels32 View() { return {Size, Size, Pixels().data(), Size * 4, false}; }

const std::string& File(const char* ext) {
  static std::string png, jpg;
  // The letter after the dot picks the slot: 'p' for PNG, anything else for JPEG. A third format
  // would share the JPEG slot and get its path, so it needs a slot of its own.
  std::string& f = ext[1] == 'p' ? png : jpg;
  if (f.empty()) {
    f = PrivateTempFolder() + "bench" + ext;
    SavePicture32(f, View(), 0, 0);
  }
  return f;
}

void OursDecode(benchmark::State& state, const char* ext) {
  const std::string& f = File(ext);
  for (auto _ : state) {
    // A fresh bitmap in each pass, so its allocation and release are timed, as the buffers of the
    // direct decoders are.
    TZDataBitMap m;
    if (!LoadPictureToDataBitmap(f, m)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(m.Rows()[0][0]);
  }
}

void LibpngDecode(benchmark::State& state) {
  const std::string& f = File(".png");
  for (auto _ : state) {
    std::FILE* file = std::fopen(f.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Asked for before png_read_update_info, which brings the row size up to date with the
    // transforms requested so far. The buffer below relies on that size.
    png_set_bgr(png);
    png_read_update_info(png, info);
    std::vector<std::uint8_t> buf(png_get_rowbytes(png, info) * Size);
    std::vector<png_bytep> rows(Size);
    for (int y = 0; y < Size; ++y) rows[y] = buf.data() + y * png_get_rowbytes(png, info);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    benchmark::DoNotOptimize(buf[0]);
  }
}

void LibjpegDecode(benchmark::State& state) {
  const std::string& f = File(".jpg");
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_decompress. The standard one ends the
    // process on a fatal error, so there is no failure path to handle here.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    std::FILE* file = std::fopen(f.c_str(), "rb");
    jpeg_stdio_src(&c, file);
    jpeg_read_header(&c, TRUE);
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts. This colour space gives three bytes a pixel, the 3 in the buffer size below.
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(c.output_width) * 3 * c.output_height);
    // The library advances output_scanline as it delivers rows, so the row pointer follows it and
    // the loop ends by itself.
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = buf.data() + static_cast<std::size_t>(c.output_scanline) * c.output_width * 3;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(file);
    benchmark::DoNotOptimize(buf[0]);
  }
}

void OursEncode(benchmark::State& state, const char* ext) {
  std::string f = PrivateTempFolder() + "out" + ext;
  for (auto _ : state)
    if (SavePicture32(f, View(), 96, 96) != TPictureStatus::Ok) state.SkipWithError("encode failed");
}

void LibpngEncode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The encoded bytes are appended to out, which libpng hands back through its io pointer, and
    // go to disk in one write at the end.
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep d, png_size_t n) {
          auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
          o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, Size, Size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // The rows hold four bytes a pixel while the header declares RGB, so libpng has to drop the
    // fourth byte of each pixel as it writes.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < Size; ++y) png_write_row(png, const_cast<png_bytep>(Pixels().data() + y * Size * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    WriteFileAtomic(PrivateTempFolder() + "direct.png", out);
  }
}

void LibjpegEncode(benchmark::State& state) {
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates and grows the memory itself.
    // jpeg_destroy_compress does not release it, so it is freed by hand below.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = Size;
    c.image_height = Size;
    c.input_components = 4;
    // Must come before jpeg_set_defaults, which chooses the file's colour space from it. The X
    // marks the fourth byte as ignored.
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(Pixels().data() + static_cast<std::size_t>(c.next_scanline) * Size * 4);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // buf and size are final only after jpeg_finish_compress, since the library may move the
    // buffer while it grows.
    WriteFileAtomic(PrivateTempFolder() + "direct.jpg", std::span<const std::uint8_t>(buf, size));
    std::free(buf);
  }
}

// The first argument is the side of the square target, the second the number of workers. The
// output buffer is made once, so only the stretch is timed.
void OursStretch(benchmark::State& state) {
  int target = static_cast<int>(state.range(0));
  int workers = static_cast<int>(state.range(1));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(target) * target * 4);
  TPixelView src{Size, Size, const_cast<std::uint8_t*>(Pixels().data()), Size * 4, 4};
  TPixelView dst{target, target, out.data(), static_cast<std::ptrdiff_t>(target) * 4, 4};
  for (auto _ : state) {
    StretchHighQuality(src, dst, true, workers);
    benchmark::DoNotOptimize(out[0]);
  }
}

#ifdef WEAVE_BENCH_QT
void QtStretch(benchmark::State& state) {
  int target = static_cast<int>(state.range(0));
  // QImage uses the given memory without copying it, and on a little-endian machine Format_RGB32
  // has the same blue, green, red, filler order as Pixels().
  QImage src(Pixels().data(), Size, Size, Size * 4, QImage::Format_RGB32);
  for (auto _ : state) {
    QImage out = src.scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(QtStretch)->Arg(Size / 2)->Arg(Size * 2)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// Kept above the registrations because they read it during static initialisation, which runs from
// top to bottom within a file.
const int Hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK_CAPTURE(OursDecode, png, ".png")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibpngDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(OursDecode, jpeg, ".jpg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibjpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(OursEncode, png, ".png")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LibpngEncode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(OursEncode, jpeg, ".jpg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibjpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
// Halves the picture to 2000 and doubles it to 8000, each with one worker and with every hardware
// thread. The doubled output takes 8000 * 8000 * 4 = 256,000,000 bytes.
BENCHMARK(OursStretch)
    ->Args({Size / 2, 1})
    ->Args({Size / 2, Hardware})
    ->Args({Size * 2, 1})
    ->Args({Size * 2, Hardware})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
