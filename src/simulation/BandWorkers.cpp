// The pool keeps its threads for the whole run: a band step hands out its
// slices and waits, so no thread is created in the band loop.
#include "simulation/BandWorkers.h"

#include <algorithm>
#include <cstring>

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

void FillIndexImageNone(TDibImage& image) {
  if (!image.IsValid()) return;
  // Rows are padded to whole words, so the block is one run of 0xFF bytes.
  std::memset(image.Bits(), 0xFF, std::size_t(image.RowSize()) * std::size_t(image.GetHeight()));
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
  const std::uint32_t px = BackgroundPixel(fill);
  const int w = image.GetWidth(), h = image.GetHeight();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.GetScanLine(y));
    std::fill(row, row + w, px);
  }
}

void FillSimulationBuffers(TSimulationBuffers& b, bool overhangLayer, const TBackgroundFill& fill,
                           TBandWorkerPool& pool) {
  // Index layers first, then the colour layers, then the band: the order of
  // the single-thread fill, kept for the jobs.
  std::vector<std::function<void()>> jobs;
  jobs.push_back([&] { FillIndexImageNone(b.WarpIndexImage); });
  jobs.push_back([&] { FillIndexImageNone(b.WeftIndexImage); });
  if (overhangLayer) jobs.push_back([&] { FillIndexImageNone(b.OverhangIndexImage); });
  jobs.push_back([&] { FillBackground(b.WeftColourImage, fill); });
  jobs.push_back([&] { FillBackground(b.WarpColourImage, fill); });
  if (overhangLayer) jobs.push_back([&] { FillBackground(b.OverhangColourImage, fill); });
  jobs.push_back([&] { FillBackground(b.BandBitmap, fill); });
  pool.RunJobs(int(jobs.size()), [&](int i) { jobs[std::size_t(i)](); });
}
