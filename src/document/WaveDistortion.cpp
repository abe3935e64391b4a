// The waves sample with a bilinear filter whose outside is opaque white, so
// that the bent edges show the fabric's white ground. The phase divides by
// W - 1 (or H - 1): a picture one pixel across has no wave and is copied.
#include "document/WaveDistortion.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "document/BitmapStripFile.h"
#include "document/WindowsMemoryInfo.h"
#include "imaging/DibImage.h"
#include "platform/BandRunner.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::uint32_t WaveOuterColour = 0xFFFFFFFFu;

bool WaveIs32(const TDibImage& p) { return p.IsValid() && p.GetBitCount() == 32; }

std::uint32_t WavePixel(const TDibImage& s, int x, int y) {
  if (x < 0 || y < 0 || x >= s.GetWidth() || y >= s.GetHeight()) return WaveOuterColour;
  return reinterpret_cast<const std::uint32_t*>(s.GetScanLine(y))[x];
}

void WaveCopy(TDibImage& target, const TDibImage& source) {
  CreateDib32(target, source.GetWidth(), source.GetHeight());
  for (int y = 0; y < source.GetHeight(); ++y)
    std::memcpy(target.GetScanLine(y), source.GetScanLine(y), std::size_t(source.GetWidth()) * 4);
}

// Half up: the blends are never negative.
inline std::uint32_t WaveRound(double v) { return std::uint32_t(v + 0.5); }

// Each channel of a (1 - w) + b w.
inline std::uint32_t WaveBlend(std::uint32_t a, std::uint32_t b, double w) {
  std::uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= WaveRound(((a >> c) & 0xFF) * (1 - w) + ((b >> c) & 0xFF) * w) << c;
  return out;
}

// Runs rows(first, last) over the bands; progress per row only on one worker.
template <class Rows>
void WaveBands(int h, int workers, const TWaveProgress& progress, Rows rows) {
  if (workers <= 1) {
    for (int j = 0; j < h; ++j) {
      if (progress) progress(j, h);
      rows(j, j + 1);
    }
    return;
  }
  if (progress) progress(0, h);
  RunBands(h, workers, rows);
  if (progress) progress(h, h);
}

// The column wave's row offset at column d, or the row wave's column offset at row e.
double WaveOffset(std::int32_t a, int at, int length) {
  return a * std::sin(a * std::numbers::pi * at / double(length - 1));
}

// Loads a picture as 32 bits (24-bit rows get alpha 255); false when it has no pixels.
bool WaveLoad32(const std::string& fileName, TDibImage& p) {
  TDibImage loaded;
  if (!loaded.LoadFromFile(fileName) || !loaded.IsValid() || loaded.GetWidth() <= 0 || loaded.GetHeight() <= 0)
    return false;
  if (loaded.GetBitCount() == 32) {
    WaveCopy(p, loaded);
    return true;
  }
  if (!CreateDib32(p, loaded.GetWidth(), loaded.GetHeight())) return false;
  std::vector<std::uint8_t> rgb(std::size_t(loaded.GetWidth()) * 3);
  for (int y = 0; y < loaded.GetHeight(); ++y) {
    loaded.RowToRgb24(y, rgb.data());
    std::uint8_t* d = p.GetScanLine(y);
    for (int x = 0; x < loaded.GetWidth(); ++x) {
      std::memcpy(d + 4 * x, rgb.data() + 3 * x, 3);
      d[4 * x + 3] = 255;
    }
  }
  return true;
}

// One pass into a strip file: row i of the file (from the bottom) is made by row(i, buffer).
template <class RowFn>
void WaveWritePass(const std::string& path, int w, int h, RowFn row, const TWaveProgress& progress) {
  TBitmapStripFile file;
  file.Create(path, w, h, 32);
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w));
  for (int i = 0; i < h; ++i) {
    if (progress) progress(i, h);
    row(i, buffer.data());
    file.Append({reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size() * 4});
  }
  file.Close();
}

struct TWaveTempFile {
  std::string path;
  ~TWaveTempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

}  // namespace

std::uint32_t WaveSample(const TDibImage& s, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return WaveOuterColour;
  const double fx = std::floor(x), fy = std::floor(y);
  if (fx < -2 || fy < -2 || fx > s.GetWidth() + 1.0 || fy > s.GetHeight() + 1.0) return WaveOuterColour;
  const int x0 = int(fx), y0 = int(fy);
  const double wx = x - fx, wy = y - fy;
  const std::uint32_t p00 = WavePixel(s, x0, y0), p10 = WavePixel(s, x0 + 1, y0);
  const std::uint32_t p01 = WavePixel(s, x0, y0 + 1), p11 = WavePixel(s, x0 + 1, y0 + 1);
  std::uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) {
    const double top = ((p00 >> c) & 0xFF) * (1 - wx) + ((p10 >> c) & 0xFF) * wx;
    const double bottom = ((p01 >> c) & 0xFF) * (1 - wx) + ((p11 >> c) & 0xFF) * wx;
    out |= WaveRound(top * (1 - wy) + bottom * wy) << c;
  }
  return out;
}

std::int32_t LargestAllocatableMegabytes(const TWindowsMemoryInfo& memory) {
  return std::int32_t(std::min<std::uint64_t>(memory.AvailPhysBytes / 1000000, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t LargestAllocatableMegabytes() {
  TWindowsMemoryInfo& memory = WindowsMemoryInfo();
  memory.Refresh();
  return LargestAllocatableMegabytes(memory);
}

void WaveDistortByColumn(TDibImage& target, const TDibImage& source, std::int32_t a, const TWaveProgress& progress,
                         int workers) {
  if (!WaveIs32(source) || source.GetWidth() == 0 || source.GetHeight() == 0) {
    target.Clear();
    return;
  }
  const int w = source.GetWidth(), h = source.GetHeight();
  if (a == 0 || w == 1) return WaveCopy(target, source);
  CreateDib32(target, w, h);
  std::vector<double> offset(static_cast<std::size_t>(w));
  for (int d = 0; d < w; ++d) offset[std::size_t(d)] = WaveOffset(a, d, w);
  // x is whole: the sample blends two pixels of one column, as WaveSample would.
  WaveBands(h, workers, progress, [&](int first, int last) {
    for (int j = first; j < last; ++j) {
      auto* row = reinterpret_cast<std::uint32_t*>(target.GetScanLine(j));
      for (int d = 0; d < w; ++d) {
        const double y = j + offset[std::size_t(d)], fy = std::floor(y);
        if (!(fy >= -1 && fy < h)) {
          row[d] = WaveOuterColour;
          continue;
        }
        const int y0 = int(fy);
        row[d] = WaveBlend(WavePixel(source, d, y0), WavePixel(source, d, y0 + 1), y - fy);
      }
    }
  });
}

void WaveDistortByRow(TDibImage& target, const TDibImage& source, std::int32_t a, const TWaveProgress& progress,
                      int workers) {
  if (!WaveIs32(source) || source.GetWidth() == 0 || source.GetHeight() == 0) return;
  const int w = source.GetWidth(), h = source.GetHeight();
  if (a == 0 || h == 1) return WaveCopy(target, source);
  CreateDib32(target, w, h);
  // y is whole: the sample blends two neighbours of one row.
  WaveBands(h, workers, progress, [&](int first, int last) {
    for (int e = first; e < last; ++e) {
      const double off = WaveOffset(a, e, h);
      const auto* in = reinterpret_cast<const std::uint32_t*>(source.GetScanLine(e));
      auto* row = reinterpret_cast<std::uint32_t*>(target.GetScanLine(e));
      for (int c = 0; c < w; ++c) {
        const double x = c + off, fx = std::floor(x);
        if (!(fx >= -1 && fx < w)) {
          row[c] = WaveOuterColour;
          continue;
        }
        const int x0 = int(fx);
        const std::uint32_t p0 = x0 >= 0 ? in[x0] : WaveOuterColour, p1 = x0 + 1 < w ? in[x0 + 1] : WaveOuterColour;
        row[c] = WaveBlend(p0, p1, x - fx);
      }
    }
  });
}

bool WaveDistortToBmpFile(const std::string& fileName, std::int32_t a1, std::int32_t a2,
                          const TWaveProgress& progress) {
  TDibImage p;
  if (!WaveLoad32(fileName, p)) {
    ShowLangMessage("IDS_1081");
    return false;
  }
  const int w = p.GetWidth(), h = p.GetHeight();
  TWaveTempFile wave{CreatePrivateTempFile("wave-", ".bmp")};
  if (wave.path.empty()) throw EFileError("Cannot create a temporary file");
  // Rows written 0..H-1 into a bottom-up file: the intermediate is upside down.
  WaveWritePass(wave.path, w, h, [&](int i, std::uint32_t* row) {
    for (int d = 0; d < w; ++d)
      row[d] = w == 1 || a1 == 0 ? WavePixel(p, d, i) : WaveSample(p, d, i + WaveOffset(a1, d, w));
  }, progress);
  p.Clear();
  if (!WaveLoad32(wave.path, p)) throw EFileError("Cannot read " + wave.path);
  // The second upside-down pass turns the picture right way up again.
  TWaveTempFile result{CreatePrivateTempFile("wave-", ".bmp")};
  if (result.path.empty()) throw EFileError("Cannot create a temporary file");
  WaveWritePass(result.path, w, h, [&](int d, std::uint32_t* row) {
    for (int c = 0; c < w; ++c)
      row[c] = h == 1 || a2 == 0 ? WavePixel(p, c, d) : WaveSample(p, c + WaveOffset(a2, d, h), d);
  }, progress);
  p.Clear();
  if (std::rename(result.path.c_str(), fileName.c_str()) == 0) {
    result.path.clear();
    return true;
  }
  // Another file system: the bytes go through the atomic writer of the target's folder.
  auto bytes = ReadFileBytes(result.path);
  if (!bytes || !WriteFileAtomic(fileName, *bytes)) throw EFileError("Cannot write " + fileName);
  return true;
}

void MakeWhiteTransparent32(TDibImage& bitmap) {
  if (!WaveIs32(bitmap)) return;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.GetScanLine(y));
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      row[x] = row[x] == 0x00FFFFFFu ? row[x] : (row[x] | 0xFF000000u);
  }
}

void MakeLabWhiteTransparent32(TDibImage& bitmap) {
  if (!WaveIs32(bitmap)) return;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.GetScanLine(y));
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      row[x] = row[x] == 0x008080FFu ? row[x] : (row[x] | 0xFF000000u);
  }
}

void ShiftLabChannelsToUnsigned32(TDibImage& bitmap) {
  if (!WaveIs32(bitmap)) return;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::uint8_t* p = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x, p += 4) {
      const std::uint8_t c0 = p[0], c1 = p[1], c2 = p[2];
      p[0] = c2;
      p[1] = std::uint8_t(c1 + 128);
      p[2] = std::uint8_t(c0 + 128);
    }
  }
}
