// The expansion of a motif into its repeat, by the block copies the design
// program makes: plain, mirrored and flipped drops, wrapping round the raster.
#include "document/DesignRepeat.h"

#include <algorithm>
#include <vector>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"

// Kinds 1 and 2 lay copies side by side or one below the other, each shifted further than the
// last; any other kind is treated as straight and ignores Steps.
void ExpandDesignRepeat(TZDataBitMap& raster, const TDesignRepeat& repeat) {
  if (!RasterHoldsData(&raster) || raster.PixelFormat() != pf8bit) return;
  const int c = raster.Width(), h = raster.Height();
  const int e = std::max(repeat.Steps, 1);
  // The shift comes round after e copies and the mirroring after 2. An odd e therefore needs twice
  // as many copies for both to close: 3 steps make 6 copies, 2 steps make 2.
  const int g = e % 2 == 1 ? 2 : 1;
  const int mode = repeat.MirrorMode;
  std::vector<std::vector<std::uint8_t>> motif(static_cast<std::size_t>(h));
  // Pixels and palette are copied out first because reallocate closes the raster they come from.
  for (int y = 0; y < h; ++y) motif[std::size_t(y)].assign(raster.Rows()[std::size_t(y)], raster.Rows()[std::size_t(y)] + c);
  const TPalArray palette = raster.GetPalette();
  auto reallocate = [&](int w, int hh) {
    raster.Close();
    raster.AllocateInMemory(w, hh, pf8bit, false, palette);
    raster.FillBytes(0);
  };
  auto put = [&](int x, int y, std::uint8_t v) { raster.Rows()[std::size_t(y)][x] = v; };
  if (repeat.Kind == 1) {
    const int W = c * g * e, H = h;
    reallocate(W, H);
    for (int m = 0; m < g * e; ++m) {
      // Copy m is lowered by m whole steps and wraps at the bottom: with h 12 and 3 steps, copy 4
      // starts at 16 % 12 = row 4.
      const int s = m * (h / e);
      const bool odd = m % 2 == 1;
      const bool mirror = odd && (mode == 1 || mode == 3), flip = odd && (mode == 2 || mode == 3);
      for (int i = 0; i < h; ++i)
        for (int k = 0; k < c; ++k)
          put(c * m + k, (s + i) % H, motif[std::size_t(flip ? H - 1 - i : i)][std::size_t(mirror ? c - 1 - k : k)]);
    }
  } else if (repeat.Kind == 2) {
    const int W = c, H = h * g * e;
    reallocate(W, H);
    for (int m = 0; m < g * e; ++m) {
      const bool odd = m % 2 == 1;
      // The two forms round differently when the width is not a multiple of the steps: for c 10, e
      // 3 and m 4 they give 12 and 13.
      const int a = !odd && mode == 2 ? m * (c / e) : (c * m) / e;
      const int y = h * m;
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < W; ++j) {
          int row = y + i, src = i, col = j;
          if (odd && mode == 1) col = W - 1 - j;
          // Mode 2 flips by writing the rows from the bottom up, while mode 3 reads the source
          // rows in reverse.
          if (odd && mode == 2) row = y + h - 1 - i;
          if (odd && mode == 3) {
            src = h - 1 - i;
            col = W - 1 - j;
          }
          put((a + j) % W, row, motif[std::size_t(src)][std::size_t(col)]);
        }
    }
  } else {
    const bool wide = mode == 1 || mode == 3, tall = mode == 2 || mode == 3;
    reallocate(wide ? 2 * c : c, tall ? 2 * h : h);
    for (int i = 0; i < h; ++i)
      for (int k = 0; k < c; ++k) {
        put(k, i, motif[std::size_t(i)][std::size_t(k)]);
        if (tall) put(k, h + i, motif[std::size_t(h - 1 - i)][std::size_t(k)]);
      }
    // The right half mirrors the finished left half, so it must come after the flipped lower part
    // has been written.
    if (wide)
      for (int y = 0; y < raster.Height(); ++y)
        for (int k = 0; k < c; ++k) put(c + k, y, raster.Rows()[std::size_t(y)][c - 1 - k]);
  }
}

// The test is repeated here because the other overload does not report whether it acted, and the
// colour count must stay as it was for a raster left alone.
void ExpandDesignRepeat(TDM& dm, TZDataBitMap& raster, const TDesignRepeat& repeat) {
  if (!RasterHoldsData(&raster) || raster.PixelFormat() != pf8bit) return;
  ExpandDesignRepeat(raster, repeat);
  dm.Doc().DesignColourCount = raster.ColorCount();
}
