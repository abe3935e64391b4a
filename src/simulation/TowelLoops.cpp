/*
 * Makes small pile loop pictures ahead of time and stamps them over rendered bands of cloth.
 * BuildTowelLoopPictures gathers sizes and yarn colours from the run and refills the cache in its
 * state, one slot for each height, colour and variant. DrawTowelLoops then looks a picture up for
 * each marked crossing of pick and end, and StampTowelLoop blends it in. The cache has to be built
 * before drawing, since an empty slot simply draws nothing.
 */
#include "simulation/TowelLoops.h"

#include <algorithm>
#include <cmath>

#include "document/DMServices.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/DibImage.h"
#include "simulation/PileShape.h"
#include "simulation/SimulationContext.h"

// Variant runs fastest, then colour, then height, so height 0, colour 2, variant 1 is slot 1 + 2 *
// TowelLoopVariants. Any index out of range gives -1, which At turns into null.
int TTowelLoopBitmaps::Slot(int height, int colour, int variant) {
  if (height < 0 || height >= TowelLoopHeightSlots || colour < 0 || colour >= TowelLoopColourSlots || variant < 0 ||
      variant >= TowelLoopVariants)
    return -1;
  return variant + TowelLoopVariants * (colour + TowelLoopColourSlots * height);
}

const TDibImage* TTowelLoopBitmaps::At(int height, int colour, int variant) const {
  const int s = Slot(height, colour, variant);
  return s < 0 ? nullptr : Slots[std::size_t(s)].get();
}

// Sequence entries are indexes into the height table, so the count is the largest plus one: 0, 2,
// 1 gives 3. A repeat of zero or less still gives 1.
int TowelLoopHeightCount(const TByteSequence& pickHeights, std::int32_t repeat) {
  int top = 0;
  for (std::int32_t i = 0; i < std::clamp(repeat, 0, MaxSequenceEntries); ++i)
    top = std::max<int>(top, pickHeights[std::size_t(i)]);
  return std::min(top + 1, TowelLoopHeightSlots);
}

void BuildYarnTextureBitmaps(TTowelLoopBitmaps& cache, const TTowelLoopSource& src,
                             const std::function<int(int)>& random) {
  // Holds whatever the random source returns inside [0, n); without a source every draw is 0.
  const auto draw = [&](int n) { return n < 1 || !random ? 0 : std::clamp(random(n), 0, n - 1); };
  const TPileShapeDrawer drawer = PileShapeDrawer();
  const int heights = std::clamp(src.HeightCount, 0, TowelLoopHeightSlots);
  const int yarns = std::clamp(src.WarpYarnCount, 0, TowelLoopColourSlots);
  for (int i = 0; i < heights; ++i) {
    const double exact = double(src.DentPixels) * double(src.LoopHeights[std::size_t(i)]) * double(src.ReedNumber) / 10;
    // A height no picture can take leaves its slots empty.
    const int h = std::isfinite(exact) && std::abs(exact) < 1e5 ? int(std::nearbyint(exact)) : 0;
    for (int j = 0; j < yarns; ++j)
      for (int k = 0; k < TowelLoopVariants; ++k) {
        // Drawn before the height test, so an empty slot still uses up one random number.
        const int r = draw(4);
        auto& slot = cache.Slots[std::size_t(TTowelLoopBitmaps::Slot(i, j, k))];
        slot.reset();
        if (h < 1) continue;
        auto bitmap = std::make_shared<TDibImage>();
        // Width is h / 1.8 down to h / 2.1: a height of 36 gives 20 for r = 0 and 17 for r = 3.
        const int width = int(std::nearbyint(double(h) * 10 / (18 + r)));
        BuildPileShapeBitmap(width, h, src.PileRelief, 75, 75, 27, src.Colours[std::size_t(j)], *bitmap, draw, drawer);
        if (!bitmap->IsValid()) continue;
        ScatterBitmapPixels(*bitmap, 4, 20, draw);
        slot = std::move(bitmap);
      }
  }
}

void FreeYarnTextureBitmaps(TTowelLoopBitmaps& cache) {
  for (auto& slot : cache.Slots) slot.reset();
}

void BuildTowelLoopPictures(TSimulationContext& run) {
  const TSimulationFabric& f = run.Fabric;
  TTowelLoopSource src;
  src.HeightCount = TowelLoopHeightCount(f.PileHeightSequence, f.PileHeightRepeat);
  std::copy_n(f.PileHeights.begin(), TowelLoopHeightSlots, src.LoopHeights.begin());
  src.DentPixels = run.State.DentPixels;
  src.ReedNumber = f.ReedNumber;
  src.WarpYarnCount = f.WarpColourCount;
  for (int j = 0; j < TowelLoopColourSlots; ++j) src.Colours[std::size_t(j)] = f.WarpYarns[std::size_t(j)].DisplayLab;
  src.PileRelief = run.Settings.PileRelief;
  if (!run.State.TowelLoops) run.State.TowelLoops = std::make_shared<TTowelLoopBitmaps>();
  // The build resets only the heights and colours now in use, so slots left from a larger earlier
  // set must be emptied first.
  FreeYarnTextureBitmaps(*run.State.TowelLoops);
  BuildYarnTextureBitmaps(*run.State.TowelLoops, src, run.Random);
}

void StampTowelLoop(TDibImage& band, const TDibImage& loop, int x, int y) {
  if (!band.IsValid() || band.GetBitCount() != 32 || !loop.IsValid() || loop.GetBitCount() != 32) return;
  const int bw = band.GetWidth(), bh = band.GetHeight(), lw = loop.GetWidth(), lh = loop.GetHeight();
  // The sum is taken in 64 bits so that a large x cannot overflow before it is cut to the band.
  const int x0 = std::max(x, 0), x1 = std::min<std::int64_t>(std::int64_t(x) + lw, bw);
  const int y0 = std::max(y, 0), y1 = std::min<std::int64_t>(std::int64_t(y) + lh, bh);
  for (int row = y0; row < y1; ++row) {
    // Shifted back by x so that one column index serves both rows.
    const auto* src = reinterpret_cast<const std::uint32_t*>(loop.GetScanLine(row - y)) - x;
    auto* dst = reinterpret_cast<std::uint32_t*>(band.GetScanLine(row));
    for (int col = x0; col < x1; ++col) {
      const std::uint32_t f = src[col], a = f >> 24;
      if (a == 0) continue;
      if (a == 255) {
        dst[col] = f;
        continue;
      }
      const std::uint32_t b = dst[col];
      // Adding 127 before dividing by 255 rounds to nearest: 200 over 100 at alpha 128 gives 150.
      // The result is always opaque.
      std::uint32_t out = 0xFF000000u;
      for (int k = 0; k < 24; k += 8)
        out |= ((((f >> k) & 0xFF) * a + ((b >> k) & 0xFF) * (255 - a) + 127) / 255) << k;
      dst[col] = out;
    }
  }
}

void DrawTowelLoops(TDibImage& band, const TTowelLoopBitmaps& cache, const TSimulationContext& run,
                    std::int64_t firstPick, std::int64_t endPick, std::int64_t yTop) {
  const TSimulationFabric& f = run.Fabric;
  const TSimulationState& s = run.State;
  const TMatrix& marks = f.TowelPileMarks;
  if (!band.IsValid() || marks.empty() || marks[0].empty()) return;
  const std::int64_t picks = std::min<std::int64_t>(s.RenderedPickCount, std::int64_t(s.PickPlacements.size()));
  const std::int64_t ends = std::min<std::int64_t>(
      {std::int64_t(s.RenderedEndCount), std::int64_t(s.EndPlacements.size()), std::int64_t(s.EndColourBytes.size())});
  // Picks up to 20 outside the band are visited too, because their loops may reach into it: picks
  // 100 to 149 widen to 80 to 169.
  const std::int64_t from = std::max<std::int64_t>(firstPick - 20, 0);
  const std::int64_t to = std::min<std::int64_t>(endPick - 1 + 20, picks - 1);
  const std::size_t rows = marks.size();
  // Runs from the last pick to the first, so loops of lower picks cover those of higher ones.
  for (std::int64_t p = to; p >= from; --p) {
    const std::int64_t pick = s.StartPick + p;
    if (!SequenceAt(f.TowelPickFlags, pick, f.TowelPickFlagsRepeat)) continue;
    const std::int64_t y = s.PickPlacements[std::size_t(p)].Top - yTop;
    const int height = SequenceAt(f.PileHeightSequence, pick, f.PileHeightRepeat);
    const auto& row = marks[std::size_t(pick % std::int64_t(rows))];
    if (row.empty()) continue;
    for (std::int64_t e = 0; e < ends; ++e) {
      const std::int64_t end = s.StartEnd + e;
      if (!row[std::size_t(end % std::int64_t(row.size()))]) continue;
      // The variant hangs on the absolute end and pick alone, so a loop cut by a band edge looks
      // the same in both bands.
      const int variant = s.TowelRandomTable[std::size_t(end % 100)][std::size_t(pick % 100)];
      const TDibImage* loop = cache.At(height, s.EndColourBytes[std::size_t(e)], variant);
      if (!loop || y + loop->GetHeight() <= 0 || y >= band.GetHeight()) continue;
      const TEndPlacement& at = s.EndPlacements[std::size_t(e)];
      // Centres the loop on its end: Left2 40, width 10 and a loop 16 wide start at 37. The test
      // above bounds y, so the cast to int loses nothing.
      StampTowelLoop(band, *loop, at.Left2 + at.Width / 2 - loop->GetWidth() / 2, int(y));
    }
  }
}
