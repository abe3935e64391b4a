// Small jacquard designs built by hand: a point paper, its weft and warp
// patterns, and weaves written as rows of '0' (warp up) and '1' (weft up)
// from the top.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"

namespace jacfix {

inline std::shared_ptr<TDibImage> Weave(const std::vector<std::string>& rowsFromTop) {
  auto w = std::make_shared<TDibImage>();
  const int width = int(rowsFromTop[0].size()), height = int(rowsFromTop.size());
  w->CreateDib(width, height, 8, BI_RGB, 256);
  w->SetGreyPalette();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // '2': a grey cell, which a card reads as neither 0 nor 255.
      const char c = rowsFromTop[std::size_t(y)][std::size_t(x)];
      w->SetByte(x, y, c == '0' ? 0 : c == '2' ? 128 : 255);
    }
  return w;
}

// A weave of 1 to maxHeight rows and 1 to maxWidth columns, its cells warp
// up, weft up or grey at random.
inline std::shared_ptr<TDibImage> RandomWeaveOf(std::mt19937& rng, int maxHeight, int maxWidth) {
  std::vector<std::string> rows(1 + rng() % unsigned(maxHeight), std::string(1 + rng() % unsigned(maxWidth), '1'));
  for (auto& row : rows)
    for (auto& ch : row) ch = "0112"[rng() % 4];
  return Weave(rows);
}

inline std::shared_ptr<TZDataBitMap> Map8(int w, int h, int colours, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  TPalArray palette(static_cast<std::size_t>(colours));
  for (int i = 0; i < colours; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  m->AllocateInMemory(w, h, pf8bit, false, palette);
  m->FillBytes(fill);
  return m;
}

// A design of w x h cells of colour 0 with `colours` palette entries; the weft
// pattern gives every line the lats, the warp pattern every end the warps.
inline void Design(TFabricDocument& d, int w, int h, int colours, const std::vector<int>& lats = {0},
                   const std::vector<int>& warps = {0}) {
  d.JacquardMode = true;
  d.DesignImage = Map8(w, h, colours, 0);
  d.DesignColourCount = colours;
  d.DesignPickStrip = Map8(12, h, 256, 255);
  for (int r = 0; r < h; ++r) {
    for (std::size_t i = 0; i < lats.size(); ++i) d.DesignPickStrip->SetByte(int(i), r, std::uint8_t(lats[i] == 253 ? 253 : 200 + lats[i]));
    d.DesignPickStrip->SetByte(10, r, 230);
    d.DesignPickStrip->SetByte(11, r, 230);
  }
  d.DesignEndStrip = Map8(w, 10, 256, 255);
  for (int e = 0; e < w; ++e)
    for (std::size_t i = 0; i < warps.size(); ++i) d.DesignEndStrip->SetByte(e, int(i), std::uint8_t(100 + warps[i]));
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
}

// Design cell of end x, line k counted from the bottom.
inline void SetCell(TFabricDocument& d, int x, int k, int colour) {
  d.DesignImage->SetByte(x, d.DesignImage->Height() - 1 - k, std::uint8_t(colour));
}

// Card cell of end x, pick p from the bottom.
inline std::uint8_t Card(const TFabricDocument& d, int x, int p) {
  return d.FinalWeaveMap->GetByte(x, d.FinalWeaveMap->Height() - 1 - p);
}

inline std::uint8_t PickStrip(const TFabricDocument& d, int p, int byte) {
  return d.FinalWeavePickStrip->GetByte(byte, d.FinalWeavePickStrip->Height() - 1 - p);
}

// A random complex design with random index tables, compound colours and
// empty picks.
inline void RandomComplex(TFabricDocument& d, TJacquardDesign& design, unsigned seed, int colours, int w, int h) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 3;
  d.JacquardWeftLayers = 3;
  Design(d, w, h, colours, {0}, {0});
  for (int e = 0; e < w; ++e) {
    const int n = 1 + pick(3);
    for (int i = 0; i < 10; ++i) d.DesignEndStrip->SetByte(e, i, i < n ? std::uint8_t(100 + pick(3)) : 255);
  }
  for (int r = 0; r < h; ++r) {
    const int n = 1 + pick(3);
    for (int i = 0; i < 10; ++i)
      d.DesignPickStrip->SetByte(i, r, i < n ? std::uint8_t(pick(8) == 0 ? 253 : 200 + pick(3)) : 255);
  }
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  // Cells at random, or in runs of one colour as a point paper has them.
  const bool runs = seed % 2 == 0;
  for (int y = 0; y < h; ++y) {
    int colour = pick(colours);
    for (int x = 0; x < w; ++x) {
      if (!runs || pick(12) == 0) colour = pick(colours);
      d.DesignImage->SetByte(x, y, std::uint8_t(colour));
    }
  }
  for (int c = 0; c < colours; ++c) {
    d.CompoundWeaveColours[std::size_t(c)] = pick(5) == 0;
    for (int m = 0; m < 3; ++m)
      for (int s = 0; s < 3; ++s) {
        d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(s)] = RandomWeaveOf(rng, 5, 6);
      }
    for (int r = 0; r < 3; ++r) {
      design.SetLatCellIndex(c, r, pick(3));
      design.WarpCellIndexUsed[std::size_t(c)][std::size_t(r)] = pick(2) == 0;
    }
    for (int q = 0; q < 3; ++q) design.SetWarpCellIndex(c, q, pick(3));
  }
}

// The shading method is a setting of the whole program: a test that changes
// it leaves the default to the tests after it.
struct TKeepShadedMethod {
  ~TKeepShadedMethod() { ShadedMethodSmooth = false; }
};

// The maps of the card in place are those the card after next rewrites:
// spoiled, a cell that the generation leaves unwritten shows.
inline void Spoil(TFabricDocument& d) {
  for (auto* map : {d.FinalWeaveMap.get(), d.FinalDesignPreview.get()})
    if (map && map->Allocated()) map->FillBytes(77);
}

inline std::vector<std::uint8_t> Bytes(const TZDataBitMap& m) {
  std::vector<std::uint8_t> b;
  for (int y = 0; y < m.Height(); ++y) b.insert(b.end(), m.Rows()[std::size_t(y)], m.Rows()[std::size_t(y)] + m.Width());
  return b;
}

}  // namespace jacfix
