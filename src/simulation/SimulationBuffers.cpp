// The zone buffers are made once a run (and once more for a partial zone);
// the memory budget counts exactly what is made here.
#include "simulation/SimulationBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Zone buffers are filled whole at the start of every band; on fresh pages
// that first touch costs one fault per 4 KB page. Asking for huge pages on
// the large blocks cuts the faults (a hint only: nothing changes if the
// kernel declines).
void PreferHugePages(const TDibImage& d) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
  if (!d.IsValid()) return;
  const std::uintptr_t bytes = std::uintptr_t(d.RowSize()) * std::uintptr_t(d.GetHeight());
  if (bytes < 2 * huge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(d.Bits());
  const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1), last = (begin + bytes) & ~(huge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)d;
#endif
}

std::int64_t ImageBlockBytes(const TDibImage& d) {
  return d.IsValid() ? std::int64_t(d.RowSize()) * d.GetHeight() : 0;
}

}  // namespace

std::int64_t TSimulationBuffers::BytesPerPixel(bool withWork, bool withOverhang) {
  // Band, two colour layers (4 bytes each) and two index layers (2 bytes each).
  std::int64_t bytes = 4 + 4 + 4 + 2 + 2;
  if (withWork) bytes += 4;
  if (withOverhang) bytes += 4 + 2;
  return bytes;
}

std::int64_t TSimulationBuffers::BytesPerRow(std::int64_t width, bool withWork, bool withOverhang) {
  const std::int64_t colour = width * 4, index = (width * 2 + 3) / 4 * 4;
  return colour * (3 + (withWork ? 1 : 0) + (withOverhang ? 1 : 0)) + index * (2 + (withOverhang ? 1 : 0));
}

bool TSimulationBuffers::AllocatePictures(int width, int height, bool withWork) {
  BandWorkBitmap.Clear();
  HasWorkBitmap = false;
  if (width <= 0 || height <= 0 || !CreateDib32(BandBitmap, width, -height)) {
    BandBitmap.Clear();
    return false;
  }
  if (withWork) {
    if (!CreateDib32(BandWorkBitmap, width, -height)) {
      BandBitmap.Clear();
      BandWorkBitmap.Clear();
      return false;
    }
    HasWorkBitmap = true;
  }
  PreferHugePages(BandBitmap);
  PreferHugePages(BandWorkBitmap);
  return true;
}

bool TSimulationBuffers::AllocateLayers(int width, int height, bool withOverhang) {
  WarpIndexImage.Clear();
  WeftIndexImage.Clear();
  WarpColourImage.Clear();
  WeftColourImage.Clear();
  OverhangIndexImage.Clear();
  OverhangColourImage.Clear();
  HasOverhangLayer = false;
  bool ok = CreateDib32(WeftColourImage, width, -height) && CreateDib32(WarpColourImage, width, -height) &&
            CreateDib16(WarpIndexImage, width, -height) && CreateDib16(WeftIndexImage, width, -height);
  if (ok && withOverhang)
    ok = CreateDib32(OverhangColourImage, width, -height) && CreateDib16(OverhangIndexImage, width, -height);
  HasOverhangLayer = ok && withOverhang;
  if (ok)
    for (const TDibImage* d : {&WeftColourImage, &WarpColourImage, &WarpIndexImage, &WeftIndexImage,
                               &OverhangColourImage, &OverhangIndexImage})
      PreferHugePages(*d);
  return ok;
}

TBufferAllocResult TSimulationBuffers::Allocate(int width, int height, bool withWork, bool withOverhang) {
  if (!AllocatePictures(width, height, withWork)) return TBufferAllocResult::PictureFailed;
  if (!AllocateLayers(width, height, withOverhang)) {
    Release();
    return TBufferAllocResult::LayerFailed;
  }
  return TBufferAllocResult::Ok;
}

void TSimulationBuffers::Release() {
  WarpIndexImage.Clear();
  WeftIndexImage.Clear();
  OverhangIndexImage.Clear();
  WarpColourImage.Clear();
  WeftColourImage.Clear();
  OverhangColourImage.Clear();
  BandBitmap.Clear();
  BandWorkBitmap.Clear();
  HasWorkBitmap = HasOverhangLayer = false;
}

std::int64_t TSimulationBuffers::AllocatedBytes() const {
  return ImageBlockBytes(BandBitmap) + ImageBlockBytes(BandWorkBitmap) + ImageBlockBytes(WarpColourImage) +
         ImageBlockBytes(WeftColourImage) + ImageBlockBytes(WarpIndexImage) + ImageBlockBytes(WeftIndexImage) +
         ImageBlockBytes(OverhangColourImage) + ImageBlockBytes(OverhangIndexImage);
}
