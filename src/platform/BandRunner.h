// Long image work is cut into row bands, run by the calling thread and by
// threads kept for the whole run.
// Each band writes only its own rows, so the bands share no lock; results
// must not depend on the worker count.
#pragma once

#include <functional>

// Worker count: requested (0 means the hardware count) capped at the hardware count, at least 1.
int EffectiveWorkerCount(int requested);

// Calls fn(firstRow, lastRowExclusive) for each band of [0, rows); runs on the
// calling thread when workers <= 1 or rows < 2. Rethrows the first exception
// of a band after all bands ended.
void RunBands(int rows, int workers, const std::function<void(int, int)>& fn);

// As RunBands, the calling thread first running beside() while the other
// threads start on the bands, then taking bands itself: for work that only
// the caller may do and that the bands wait for (beside never waits for them).
// An error of beside reaches the caller after all bands ended.
void RunBandsBeside(int rows, int workers, const std::function<void()>& beside,
                    const std::function<void(int, int)>& fn);
