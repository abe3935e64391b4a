// The band workers of the simulation: a small pool of std::thread workers
// that runs one slice of a band's rows each and waits for all of them, the
// row slicing every band step shares, and the first step of every band,
// filling the buffers with "no yarn" and the background.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "document/FabricTypes.h"

class TCMProfile;
class TDibImage;
struct TSimulationBuffers;

// Rows first..last, both included; empty when last < first.
struct TRowSlice {
  int First = 0;
  int Last = -1;
  bool Empty() const { return Last < First; }
  bool operator==(const TRowSlice&) const = default;
};

// Slice i of n over rows 0..rows-1: rows div n each, the last slice taking
// the rest; with fewer rows than slices all but the last are empty.
TRowSlice BandSlice(int rows, int sliceCount, int index);

// The simulation's worker count: the setting, at least 1 and never more
// than the hardware runs at once (nor than MaxSimulationThreads).
inline constexpr int MaxSimulationThreads = 64;
int SimulationThreadCount(int setting);

// A fixed set of worker threads, started once and reused by every band step:
// Run hands slice i to worker i and returns when every slice is done. One
// Run at a time; with a count of 1 no thread is ever made.
class TBandWorkerPool {
public:
  using TSliceFn = std::function<void(int first, int last)>;

  explicit TBandWorkerPool(int threadCount);
  ~TBandWorkerPool();
  TBandWorkerPool(const TBandWorkerPool&) = delete;
  TBandWorkerPool& operator=(const TBandWorkerPool&) = delete;

  int ThreadCount() const { return count_; }
  // Threads the pool has made (0 for a count of 1).
  int ThreadsCreated() const { return int(threads_.size()); }
  // Calls fn(first, last) for each slice of rows (BandSlice), on the calling
  // thread when the count is 1; rethrows a slice's exception once all ended.
  void Run(int rows, const TSliceFn& fn);
  // n independent jobs, job i on worker i mod count; the same waiting rules.
  void RunJobs(int jobCount, const std::function<void(int job)>& fn);

private:
  void WorkerLoop(int index);

  int count_ = 1;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
  int jobCount_ = 0;
  const std::function<void(int)>* job_ = nullptr;
  std::vector<std::exception_ptr> errors_;
};

// Every 16-bit index of the picture becomes NoYarnIndex (its whole block
// filled with 0xFF bytes).
void FillIndexImageNone(TDibImage& image);

// How the buffers are cleared: the background colour (0xFFFFFF = Lab white
// without a profile), its alpha, and the profile that converts other colours.
struct TBackgroundFill {
  TColor Colour = 0xFFFFFF;
  bool SemiTransparent = false;
  const TCMProfile* Profile = nullptr;
  // Used when there is no profile; the standard sRGB conversion when empty.
  std::function<std::array<std::uint8_t, 3>(TColor)> ToLab;
};
// The background pixel the fill writes (byte-encoded Lab and alpha).
std::uint32_t BackgroundPixel(const TBackgroundFill& fill);
// One 32-bit buffer filled with the background.
void FillBackground(TDibImage& image, const TBackgroundFill& fill);

// First step of every band: index layers to NoYarnIndex, the band and the
// colour layers to the background; the overhang pair only with overhangLayer.
// The rows are cut into slices on the pool, each worker filling its rows of
// every buffer; large fills use streaming stores.
// Rows first..last of the index layers set to "no yarn", with ordinary
// stores, for a band drawn a block of rows at a time while they are in
// cache. The colour layers are read only where their index layer holds a
// yarn, and the crossing gives the band its background, so neither is filled.
void FillSimulationIndexRows(TSimulationBuffers& buffers, bool overhangLayer, int first, int last);
void FillSimulationBuffers(TSimulationBuffers& buffers, bool overhangLayer, const TBackgroundFill& fill,
                           TBandWorkerPool& pool);
