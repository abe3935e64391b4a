// The bench designs of the complex cards: blobs of colour as a point paper
// has them, over ends of two warps and lines of two lats that alternate, one
// random cell weave of 4 to 12 cells a side per colour, warp and lat.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

inline std::shared_ptr<TZDataBitMap> BenchMap(int w, int h, int colours, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, TPalArray(std::size_t(colours)));
  m->FillBytes(fill);
  return m;
}

inline std::shared_ptr<TZDataBitMap> BlobDesign(int w, int h, int colours) {
  auto m = BenchMap(w, h, colours, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->SetByte(x, y, std::uint8_t(((x / 24) * 7 + (y / 40) * 3) % colours));
  return m;
}

// A cell weave of 4 to 12 cells a side, points at random.
inline std::shared_ptr<TDibImage> RandomWeave(std::mt19937& rng) {
  auto w = std::make_shared<TDibImage>();
  const int ww = 4 + int(rng() % 9), wh = 4 + int(rng() % 9);
  w->CreateDib(ww, wh, 8, BI_RGB, 256);
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x) w->SetByte(x, y, rng() % 2 ? 255 : 0);
  return w;
}

struct TBenchDesign {
  std::unique_ptr<TDM> Dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  std::unique_ptr<TJacquardDesign> Design = std::make_unique<TJacquardDesign>(*Dm);
};

// kind 1 (complex) or 4 (colour shade, with a separated layer and half the
// cell weaves shaded); compound: every colour reads its one weave.
inline std::unique_ptr<TBenchDesign> MakeTwoWarpDesign(int kind, int ends, int lines, int colours, bool compound) {
  auto b = std::make_unique<TBenchDesign>();
  auto& d = b->Dm->Doc();
  std::mt19937 rng(5);
  d.JacquardMode = true;
  d.JacquardFabricKind = kind;
  d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
  d.DesignColourCount = colours;
  d.DesignImage = BlobDesign(ends, lines, colours);
  d.DesignPickStrip = BenchMap(12, lines, 256, 255);
  for (int r = 0; r < lines; ++r) {
    d.DesignPickStrip->SetByte(0, r, 200);
    d.DesignPickStrip->SetByte(1, r, r % 2 ? 201 : 200);  // not uniform: alternate lines differ
    d.DesignPickStrip->SetByte(10, r, 230);
    d.DesignPickStrip->SetByte(11, r, 230);
  }
  d.DesignEndStrip = BenchMap(ends, 10, 256, 255);
  for (int e = 0; e < ends; ++e) {
    d.DesignEndStrip->SetByte(e, 0, 100);
    d.DesignEndStrip->SetByte(e, 1, 101);
  }
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  if (kind == 4) {
    d.SeparationPalette.assign(std::size_t(colours), TRGBQuad{});
    d.SeparationPixels.assign(std::size_t(ends), std::vector<std::uint16_t>(std::size_t(lines)));
    for (int x = 0; x < ends; ++x)
      for (int y = 0; y < lines; ++y)
        d.SeparationPixels[std::size_t(x)][std::size_t(y)] =
            std::uint16_t(((x * 5 + y * 3) % 256) << 8 | d.DesignImage->GetByte(x, y));
  }
  for (int c = 0; c < colours; ++c) {
    d.CompoundWeaveColours[std::size_t(c)] = compound;
    for (int m = 0; m < 2; ++m)
      for (int s = 0; s < 2; ++s) {
        d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(s)] = RandomWeave(rng);
        if (kind == 4) d.LisageShadeMarks[std::size_t(c)][std::size_t(m)][std::size_t(s)] = (compound ? c : m + s) % 2;
      }
  }
  b->Design->CardOptions.Irregular = false;
  b->Design->StepProgress = [](std::int64_t, std::int64_t) {};
  return b;
}
