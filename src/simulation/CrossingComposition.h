// Combines the warp and weft layers of a band into the band picture: at each
// pixel the end and the pick seen there and their crossing decide which
// yarn shows. Also hides the overhang layer under warp-over ends and merges
// it into the weft layer.
#pragma once

#include "simulation/RenderLayers.h"

class TDibImage;

// Rows first..last (inclusive) of band.
void ComposeCrossingRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingView& m,
                         int first, int last);
// All rows, on `workers` threads (1: the calling thread only).
void ComposeCrossing(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingView& m,
                     int workers);
void HideOverhangUnderWarp(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingView& m);
void MergeOverhangIntoWeft(TYarnLayer& weft, const TYarnLayer& overhang);
