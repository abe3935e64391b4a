// The pool keeps its threads for the whole run: a band step hands out its
// slices and waits, so no thread is created in the band loop.
#include "simulation/BandWorkers.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/CMProfile.h"
#include "document/DMPictures.h"
#include "imaging/DibImage.h"
#include "simulation/SimulationBuffers.h"

TRowSlice BandSlice(int rows, int sliceCount, int index) {
  if (rows <= 0 || sliceCount < 1 || index < 0 || index >= sliceCount) return {};
  const int d = rows / sliceCount;
  TRowSlice s;
  s.First = index * d;
  s.Last = index == sliceCount - 1 ? rows - 1 : index * d + d - 1;
  return s;
}

int SimulationThreadCount(int setting) {
  int hw = int(std::thread::hardware_concurrency());
  if (hw < 1) hw = 1;
  return std::clamp(setting, 1, std::min(hw, MaxSimulationThreads));
}

TBandWorkerPool::TBandWorkerPool(int threadCount) : count_(SimulationThreadCount(threadCount)) {
  if (count_ == 1) return;
  errors_.resize(std::size_t(count_));
  threads_.reserve(std::size_t(count_));
  for (int i = 0; i < count_; ++i) threads_.emplace_back([this, i] { WorkerLoop(i); });
}

TBandWorkerPool::~TBandWorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void TBandWorkerPool::WorkerLoop(int index) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* job = nullptr;
    int jobs = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
      jobs = jobCount_;
    }
    try {
      for (int j = index; j < jobs; j += count_) (*job)(j);
    } catch (...) {
      errors_[std::size_t(index)] = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

void TBandWorkerPool::RunJobs(int jobCount, const std::function<void(int)>& fn) {
  if (jobCount <= 0) return;
  if (threads_.empty()) {
    for (int j = 0; j < jobCount; ++j) fn(j);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    std::fill(errors_.begin(), errors_.end(), nullptr);
    job_ = &fn;
    jobCount_ = jobCount;
    pending_ = count_;
    ++generation_;
  }
  wake_.notify_all();
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
  }
  for (auto& e : errors_)
    if (e) std::rethrow_exception(e);
}

void TBandWorkerPool::Run(int rows, const TSliceFn& fn) {
  if (rows <= 0) return;
  if (threads_.empty()) {
    fn(0, rows - 1);
    return;
  }
  const int n = count_;
  RunJobs(n, [&](int i) {
    TRowSlice s = BandSlice(rows, n, i);
    if (!s.Empty()) fn(s.First, s.Last);
  });
}

namespace {

// Rows first..last of a DIB are one run of bytes whichever way up it is.
std::uint8_t* RowBlock(const TDibImage& image, int first, int last, std::size_t& bytes) {
  bytes = std::size_t(image.RowSize()) * std::size_t(last - first + 1);
  return std::min(image.GetScanLine(first), image.GetScanLine(last));
}

// Past this many bytes per fill the buffers no longer fit in the caches, so
// streaming stores skip reading every line in before it is overwritten.
constexpr std::size_t StreamingFillBytes = std::size_t(8) << 20;

// Fills bytes (a multiple of 4) at p with the 32-bit pattern.
void Fill32(std::uint8_t* p, std::size_t bytes, std::uint32_t pattern, bool streaming) {
  std::size_t n = bytes / 4;
  auto* q = reinterpret_cast<std::uint32_t*>(p);
#if defined(__SSE2__)
  if (streaming) {
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(q) & 15) != 0) *q++ = pattern, --n;
    const __m128i v = _mm_set1_epi32(int(pattern));
    auto* w = reinterpret_cast<__m128i*>(q);
    for (std::size_t k = n / 16; k > 0; --k, w += 4) {
      _mm_stream_si128(w, v);
      _mm_stream_si128(w + 1, v);
      _mm_stream_si128(w + 2, v);
      _mm_stream_si128(w + 3, v);
    }
    q = reinterpret_cast<std::uint32_t*>(w);
    n %= 16;
    // Streaming stores are weakly ordered: make them visible before the
    // pool's hand-back publishes the buffers to the next step.
    _mm_sfence();
  }
#else
  (void)streaming;
#endif
  std::fill(q, q + n, pattern);
}

void FillIndexRows(TDibImage& image, int first, int last, bool streaming) {
  if (!image.IsValid() || image.GetBitCount() != 16) return;
  last = std::min(last, image.GetHeight() - 1);
  if (last < first) return;
  std::size_t bytes = 0;
  std::uint8_t* p = RowBlock(image, first, last, bytes);
  // Rows are padded to whole words, so the block is one run of 0xFF bytes.
  Fill32(p, bytes, 0xFFFFFFFFu, streaming);
}

void FillBackgroundRows(TDibImage& image, std::uint32_t px, int first, int last, bool streaming) {
  if (!image.IsValid() || image.GetBitCount() != 32) return;
  last = std::min(last, image.GetHeight() - 1);
  if (last < first) return;
  std::size_t bytes = 0;
  std::uint8_t* p = RowBlock(image, first, last, bytes);
  // 32-bit rows have no padding: the rows are one run of pixels.
  Fill32(p, bytes, px, streaming);
}

std::size_t BlockBytes(const TDibImage& image) {
  return image.IsValid() ? std::size_t(image.RowSize()) * std::size_t(image.GetHeight()) : 0;
}

}  // namespace

void FillIndexImageNone(TDibImage& image) {
  if (!image.IsValid()) return;
  FillIndexRows(image, 0, image.GetHeight() - 1, BlockBytes(image) >= StreamingFillBytes);
}

std::uint32_t BackgroundPixel(const TBackgroundFill& fill) {
  const std::uint8_t alpha = BackgroundAlpha(fill.SemiTransparent);
  if ((fill.Colour & 0xFFFFFF) == 0xFFFFFF) return LabWhitePixel(alpha);
  std::uint8_t L = 0, a = 0, b = 0;
  if (fill.Profile && fill.Profile->HasRGBToLab()) {
    fill.Profile->RGBToLab(RedOf(fill.Colour), GreenOf(fill.Colour), BlueOf(fill.Colour), L, a, b);
  } else {
    TLabBytes lab = fill.ToLab ? fill.ToLab(fill.Colour) : SrgbToLabBytes(fill.Colour);
    L = lab[0], a = lab[1], b = lab[2];
  }
  return std::uint32_t(L) | (std::uint32_t(a) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(alpha) << 24);
}

void FillBackground(TDibImage& image, const TBackgroundFill& fill) {
  if (!image.IsValid() || image.GetBitCount() != 32) return;
  FillBackgroundRows(image, BackgroundPixel(fill), 0, image.GetHeight() - 1,
                     BlockBytes(image) >= StreamingFillBytes);
}

void FillSimulationIndexRows(TSimulationBuffers& b, bool overhangLayer, int first, int last) {
  for (TDibImage* d : {&b.WarpIndexImage, &b.WeftIndexImage, overhangLayer ? &b.OverhangIndexImage : nullptr})
    if (d) FillIndexRows(*d, first, last, false);
}

void FillSimulationBuffers(TSimulationBuffers& b, bool overhangLayer, const TBackgroundFill& fill,
                           TBandWorkerPool& pool) {
  const std::uint32_t px = BackgroundPixel(fill);
  TDibImage* index[] = {&b.WarpIndexImage, &b.WeftIndexImage, overhangLayer ? &b.OverhangIndexImage : nullptr};
  TDibImage* colour[] = {&b.WeftColourImage, &b.WarpColourImage,
                         overhangLayer ? &b.OverhangColourImage : nullptr, &b.BandBitmap};
  int rows = 0;
  std::size_t total = 0;
  for (TDibImage* d : index)
    if (d) rows = std::max(rows, d->GetHeight()), total += BlockBytes(*d);
  for (TDibImage* d : colour)
    if (d) rows = std::max(rows, d->GetHeight()), total += BlockBytes(*d);
  const bool streaming = total >= StreamingFillBytes;
  // Each worker fills its own rows of every buffer, so the first touch of
  // fresh pages is spread over the pool as well; what a pixel holds does
  // not depend on the slicing.
  pool.Run(rows, [&](int first, int last) {
    for (TDibImage* d : index)
      if (d) FillIndexRows(*d, first, last, streaming);
    for (TDibImage* d : colour)
      if (d) FillBackgroundRows(*d, px, first, last, streaming);
  });
}
