// Fills a rectangle of a 32-bit picture from a sampler on several workers at
// once. The workers take rows from one shared counter, so rows of unequal
// cost balance themselves; each row is written by exactly one worker. The
// workers are kept in a pool between calls.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/ZTypes.h"

class TZBitmap;

// The colour of pixel (x, y); called from several threads at once, so it must keep no per-call state in shared fields.
using TRasterSampler = std::function<std::uint32_t(int x, int y)>;
// Stores a sampled colour into a destination pixel; empty: a plain copy.
using TRasterAssign = std::function<void(std::uint32_t& dst, std::uint32_t colour)>;

struct TRasterizeStats {
  int Workers = 0;
  // Row numbers handed out, the ones past the bottom included.
  int RowsTaken = 0;
};

// Fills Left..Right - 1, Top..Bottom - 1 of a 32-bit bitmap (row 0 on top),
// cut to the bitmap. workers: as EffectiveWorkerCount (0: one per processor).
// Rethrows the first exception of a worker after all of them ended.
TRasterizeStats RasterizeArea(TZBitmap& dst, const TRect& dstRect, const TRasterSampler& sample,
                              const TRasterAssign& assign = {}, int workers = 0);

// Runs job(worker) on count workers of the shared pool (the caller being
// worker 0) and waits for all of them. From inside a pool job it runs on the
// calling thread alone.
void RunOnRasterPool(int count, const std::function<void(int worker)>& job);
// Threads the pool holds now (it grows on demand and keeps them).
int RasterPoolThreadCount();
