// Combines the warp and weft layers of a band into the band picture: at each
// pixel the end and the pick seen there and their crossing decide which
// yarn shows. Also hides the overhang layer under warp-over ends and merges
// it into the weft layer.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/CrossingMatrix.h"
#include "simulation/RenderLayers.h"

class TBandWorkerPool;

// Rows first..last (inclusive) of band.
void ComposeCrossingRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                         int first, int last);
// The same where every pixel that shows no yarn takes the background pixel,
// as when band was filled with it first.
void ComposeCrossingRowsOnBackground(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft,
                                     const TCrossingMatrix& m, std::uint32_t background, int first, int last);
// What the crossing of one block of rows hands to the next block of the
// same band: the indexes and kinds of its last row, which the next block's
// first row is compared with (a block's own layers no longer hold it).
struct TCrossingCarry {
  std::vector<std::uint8_t> Kinds;
  std::vector<std::uint16_t> Ends, Picks;
  int Row = -2;  // the band row they are of
  // The kinds of earlier rows under one pick, by the pick's row of the
  // matrix (a pick band starts with a row unlike the one above it): a row
  // under a pick with the same matrix row, with the same ends and the same
  // pixels without weft, shows the same kinds. Dropped when a worker's rows
  // start again (Row not the row above).
  struct TPickRow {
    const std::uint8_t* MatrixRow = nullptr;
    std::vector<std::uint8_t> Kinds, Valid;  // Valid: a byte a group of sixteen pixels
    std::vector<std::uint16_t> Ends, NoPick;  // NoPick: 0xFFFF where no weft, else 0
  };
  std::vector<TPickRow> PickRows;
  int NextPickRow = 0;
};
// The same from layers whose row 0 is band row layerTop (a block's own
// layers): band row y reads layer row y - layerTop. With carry, a first row
// that follows the carried one takes its kinds where the indexes match.
void ComposeCrossingRowsOnBackgroundFrom(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft,
                                         int layerTop, const TCrossingMatrix& m, std::uint32_t background, int first,
                                         int last, TCrossingCarry* carry = nullptr);
// All rows, on the pool's slices (a pool of one: the calling thread only).
void ComposeCrossing(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                     TBandWorkerPool& pool);
// Where the processor has AVX2 the crossing and the copy of yarn pieces
// take sixteen pixels at a time, with the pixels of the portable path. Tests
// compare the two: off (or without AVX2) both take the portable path. Gives
// the old setting.
bool UseWideSimulationVectors(bool on);
bool WideSimulationVectors();
void HideOverhangUnderWarp(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingMatrix& m);
void MergeOverhangIntoWeft(TYarnLayer& weft, const TYarnLayer& overhang);
// The same on rows first..last (inclusive).
void HideOverhangUnderWarpRows(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingMatrix& m, int first,
                               int last);
void MergeOverhangIntoWeftRows(TYarnLayer& weft, const TYarnLayer& overhang, int first, int last);
