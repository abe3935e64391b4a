// The zone buffers are made once a run (and once more for a partial zone);
// the memory budget counts exactly what is made here.
#include "simulation/SimulationBuffers.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

struct TKeptBuffers {
  std::mutex Lock;
  std::vector<std::unique_ptr<TDibImage>> Images;
};

TKeptBuffers& Kept() {
  static TKeptBuffers kept;
  return kept;
}

// Laid out as CreateDib32/16 of (width, -rows) lays out, with a block for
// at least height rows.
bool Holds(const TDibImage& d, int width, int height, int bitCount) {
  return d.IsValid() && d.IsTopDown() && d.GetWidth() == width && d.GetBitCount() == bitCount &&
         d.GetCompression() == BI_RGB && d.ColorCount() == 0 && d.TopDownRowCapacity() >= height;
}

// Hands the image's block to the kept buffers; the image is left empty.
void Keep(TDibImage& d) {
  if (!d.IsValid()) {
    d.Clear();
    return;
  }
  auto held = std::make_unique<TDibImage>();
  held->Swap(d);
  TKeptBuffers& k = Kept();
  std::lock_guard<std::mutex> lock(k.Lock);
  k.Images.push_back(std::move(held));
}

// The image's own block or a kept one that holds the size (a partial zone
// takes the first rows of its zone's blocks), else a fresh block. A block
// used before holds what its last band left: zeroed when asked, as a fresh
// block is.
bool Obtain(TDibImage& d, int width, int height, int bitCount, bool zeroed) {
  bool reused = Holds(d, width, height, bitCount);
  if (!reused) {
    Keep(d);
    std::unique_ptr<TDibImage> found;
    {
      TKeptBuffers& k = Kept();
      std::lock_guard<std::mutex> lock(k.Lock);
      auto best = k.Images.end();
      for (auto it = k.Images.begin(); it != k.Images.end(); ++it)
        if (Holds(**it, width, height, bitCount) &&
            (best == k.Images.end() || (*it)->TopDownRowCapacity() < (*best)->TopDownRowCapacity()))
          best = it;
      if (best != k.Images.end()) {
        found = std::move(*best);
        k.Images.erase(best);
      }
    }
    if (found) {
      d.Swap(*found);
      reused = true;
    }
  }
  if (reused) {
    d.SetTopDownRows(height);
    if (zeroed) std::memset(d.Bits(), 0, d.ImageSize());
    return true;
  }
  const auto create = [&] { return bitCount == 16 ? CreateDib16(d, width, -height) : CreateDib32(d, width, -height); };
  if (create()) return true;
  // The kept blocks may be what the heap is short of.
  if (SimulationBufferCache::HeldBytes() == 0) return false;
  SimulationBufferCache::Clear();
  return create();
}

}  // namespace

namespace SimulationBufferCache {

void KeepOnly(int width, int zoneHeight) {
  std::vector<std::unique_ptr<TDibImage>> freed;
  {
    TKeptBuffers& k = Kept();
    std::lock_guard<std::mutex> lock(k.Lock);
    std::vector<std::unique_ptr<TDibImage>> stay;
    for (auto& d : k.Images) {
      const int rows = d->TopDownRowCapacity();
      const bool fits = d->GetWidth() == width && rows == zoneHeight;
      (fits ? stay : freed).push_back(std::move(d));
    }
    k.Images = std::move(stay);
  }
  // Blocks are freed outside the lock.
}

std::int64_t HeldBytes() {
  TKeptBuffers& k = Kept();
  std::lock_guard<std::mutex> lock(k.Lock);
  std::int64_t bytes = 0;
  for (const auto& d : k.Images) bytes += ImageBlockBytes(*d);
  return bytes;
}

void Clear() {
  std::vector<std::unique_ptr<TDibImage>> freed;
  TKeptBuffers& k = Kept();
  std::lock_guard<std::mutex> lock(k.Lock);
  freed.swap(k.Images);
}

}  // namespace SimulationBufferCache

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
  if (!withWork) Keep(BandWorkBitmap);
  HasWorkBitmap = false;
  if (width <= 0 || height <= 0 || !Obtain(BandBitmap, width, height, 32, false)) {
    Keep(BandBitmap);
    return false;
  }
  if (withWork) {
    // The clear of a band leaves the work bitmap alone: it starts zeroed.
    if (!Obtain(BandWorkBitmap, width, height, 32, true)) {
      Keep(BandBitmap);
      Keep(BandWorkBitmap);
      return false;
    }
    HasWorkBitmap = true;
  }
  PreferHugePages(BandBitmap);
  PreferHugePages(BandWorkBitmap);
  return true;
}

bool TSimulationBuffers::AllocateLayers(int width, int height, bool withOverhang) {
  HasOverhangLayer = false;
  if (!withOverhang) {
    Keep(OverhangIndexImage);
    Keep(OverhangColourImage);
  }
  bool ok = width > 0 && height > 0 && Obtain(WeftColourImage, width, height, 32, false) &&
            Obtain(WarpColourImage, width, height, 32, false) && Obtain(WarpIndexImage, width, height, 16, false) &&
            Obtain(WeftIndexImage, width, height, 16, false);
  if (ok && withOverhang)
    ok = Obtain(OverhangColourImage, width, height, 32, false) && Obtain(OverhangIndexImage, width, height, 16, false);
  if (!ok) {
    for (TDibImage* d : {&WarpIndexImage, &WeftIndexImage, &WarpColourImage, &WeftColourImage, &OverhangIndexImage,
                         &OverhangColourImage})
      Keep(*d);
    return false;
  }
  HasOverhangLayer = withOverhang;
  for (const TDibImage* d : {&WeftColourImage, &WarpColourImage, &WarpIndexImage, &WeftIndexImage,
                             &OverhangColourImage, &OverhangIndexImage})
    PreferHugePages(*d);
  return true;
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
  // The pictures first: of kept blocks of one size the first is taken, so
  // the next run's band gets the block this band wrote. The blocks of a band
  // cross on layers of their own, so the zone's layer blocks may never have
  // been touched, and a band on one of them would pay the kernel's clearing
  // of its pages again.
  for (TDibImage* d : {&BandBitmap, &BandWorkBitmap, &WarpIndexImage, &WeftIndexImage, &OverhangIndexImage,
                       &WarpColourImage, &WeftColourImage, &OverhangColourImage})
    Keep(*d);
  HasWorkBitmap = HasOverhangLayer = false;
}

std::int64_t TSimulationBuffers::AllocatedBytes() const {
  return ImageBlockBytes(BandBitmap) + ImageBlockBytes(BandWorkBitmap) + ImageBlockBytes(WarpColourImage) +
         ImageBlockBytes(WeftColourImage) + ImageBlockBytes(WarpIndexImage) + ImageBlockBytes(WeftIndexImage) +
         ImageBlockBytes(OverhangColourImage) + ImageBlockBytes(OverhangIndexImage);
}
