// A small fabric that simulates: a 2/2 twill on four shafts, two ends a
// dent, one warp and one weft yarn whose diameter is 1 (Nm 830, factor 1),
// reed 10 dents/cm over 2000 ends (1000 dents, reed width 100) and a
// finished width of 100 mm, weft density 20.
#pragma once

#include <memory>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "../support/EnglishTexts.h"
#include "platform/Translation.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationGeometry.h"

inline std::shared_ptr<TDibImage> LabYarnPicture(int width, int height, std::uint32_t pixel = 0xFF8080C0u) {
  auto p = std::make_shared<TDibImage>();
  CreateDib32(*p, width, height);
  FillDib(*p, pixel);
  return p;
}

inline void SetYarn(TParamYarnImage& y, long double nm = 830, int width = 40, int height = 10) {
  y.Nm = nm;
  y.Density = 1;
  y.Picture = LabYarnPicture(width, height);
}

inline std::unique_ptr<TFabricDocument> TwillFabric() {
  auto d = std::make_unique<TFabricDocument>(7u);
  d->ShaftCount = 4;
  d->PegPlanPicks = 4;
  d->DraftingRepeat = 4;
  d->DentingRepeat = 4;
  d->WarpRepeat = 1;
  d->WeftRepeat = 1;
  d->PegPlan = {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
  for (int i = 0; i < MaxSequenceEntries; ++i) d->Drafting[std::size_t(i)] = i % 4;
  d->TotalEnds = 2000;
  d->LeftSelvedgeEnds = d->RightSelvedgeEnds = 0;
  d->ReedNumber = 10;
  d->FinishedWidth = 100;
  d->WeftDensities.fill(20);
  d->Shrinkage = 0;
  d->WarpColourCount = d->WeftColourCount = 1;
  SetYarn(d->WarpYarnParams[0][0]);
  SetYarn(d->WeftYarnParams[0][0]);
  return d;
}

inline TSimulationSettings TestSettings() {
  TSimulationSettings s;
  s.NewSimulationMethod = false;
  s.ThreadCount = 1;
  s.RandomSeed = 1;
  s.SecureMemoryStack = false;
  return s;
}

inline TMemoryFacts PlentyOfMemory() { return {8000, 16000, 0}; }

inline TSimulationRequest RepeatRequest(int mode = 1) {
  TSimulationRequest r;
  r.Mode = mode;
  r.YarnSize = 10;
  r.Width = r.Height = 10;  // millimetres, for the modes that take them
  return r;
}

