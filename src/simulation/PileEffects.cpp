/*
 * Draws short straight fibres over a 32-bit band, each in the colour of the pixel it grows from.
 * Pile per yarn looks up density and length by the slot number in the pixel's top byte, while
 * all-over pile uses one setting for the whole cloth and shifts each start at random. The random
 * tables must be drawn first; then the band is copied, sources are read from the copy and fibres
 * are written to the band. In the table-driven routines a worker also scans source rows beyond its
 * slice, as far as the tables' Reach, but writes only its own rows, so the slicing does not alter
 * the picture.
 */
#include "simulation/PileEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/FinishingEffects.h"
#include "simulation/SimulationBuffers.h"
#include "simulation/SimulationContext.h"

namespace {

// Where a picture row starts a cursor over a table of PileTableSize; salt
// keeps the cursors of one row apart.
int PileRowCursor(std::int64_t pictureRow, int salt) {
  // Unsigned arithmetic wraps in a defined way, and the remainder keeps the result a valid table
  // index. Using the picture row rather than the band row makes the start independent of how the
  // picture is cut into zones.
  const std::uint64_t h = (std::uint64_t(pictureRow) * 40503u + 12345u) ^ (std::uint64_t(salt) * 0x9E3779B97F4A7C15u);
  return int((h ^ (h >> 29)) % PileTableSize);
}

int PileNext(int cursor) { return cursor + 1 == PileTableSize ? 0 : cursor + 1; }

bool PileBandUsable(const TDibImage& b) { return b.IsValid() && b.GetBitCount() == 32; }

// Gives 0..n-1, or 0 when the range is empty or there is no generator. The final clamp holds even
// a generator that strays outside its range, so the results can size fibres and index-like values
// without further checks.
int PileRandom(const std::function<int(int)>& random, std::int64_t n) {
  if (n < 1 || !random) return 0;
  return std::clamp(random(int(std::min<std::int64_t>(n, INT32_MAX))), 0, int(std::min<std::int64_t>(n, INT32_MAX)) - 1);
}

// Pixels per tenth of a millimetre, rounded, times the factor; never past
// what an int holds.
std::int64_t PileLengthRange(std::int64_t factor, double pxPerMm) {
  // At 47 pixels a millimetre the unit is 4.7 rounded to 5, and a factor of 5 gives a range of 25.
  // A resolution that is not finite gives range 0, hence fibres without length.
  const double unit = std::isfinite(pxPerMm) ? std::nearbyint(std::clamp(pxPerMm / 10, -1e6, 1e6)) : 0;
  return std::clamp<std::int64_t>(factor * std::int64_t(unit), 0, INT32_MAX / 4);
}

// The angles spread around -90, which points to lower row numbers. For a hair angle of 30 the draw
// is 0..59, giving -120..-61; for 0 every fibre stands at exactly -90.
int PileAngle(const std::function<int(int)>& random, int hairAngle) {
  const int a = std::clamp(hairAngle, 0, 100000);
  return PileRandom(random, 2 * std::int64_t(a)) - a - 90;
}

// The fibre with its direction given as cosine and sine.
void PileLine(TDibImage& target, int x, int y, int length, float c, float s, std::uint32_t colour, int firstRow,
              int lastRow) {
  const int x1 = int(std::nearbyint(double(length) * c + x)), y1 = int(std::nearbyint(double(length) * s + y));
  const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
  const int sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
  const int w = target.GetWidth();
  // The source pixel's top byte holds its slot number; 255 replaces it in the drawn fibre.
  colour |= 0xFF000000u;
  // With dx 3 and dy 1, err starts at 2 and the pixels are (0,0), (1,0) and (2,1), the end (3,1)
  // staying undrawn. A length of 0 makes no step and draws nothing.
  int err = dx - dy;
  // Bresenham's steps from the start up to, not onto, the end point.
  for (int n = std::max(dx, dy); n > 0; --n) {
    // Clipping is done per pixel while the stepping goes on, so two slices crossed by one fibre
    // draw matching parts of the same line.
    if (y >= firstRow && y <= lastRow && x >= 0 && x < w)
      reinterpret_cast<std::uint32_t*>(target.GetScanLine(y))[x] = colour;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

struct TPileDirection {
  float Cos = 0, Sin = 0;
};
TPileDirection PileDirectionOf(int angleDegrees) {
  const float theta = float(angleDegrees) * float(M_PI) / 180.0f;
  return {float(std::cos(double(theta))), float(std::sin(double(theta)))};
}

// Without a copy, fibres already drawn would be read as sources and grow fibres of their own. The
// result may point to work or to exact, so both must live until drawing ends.
const TDibImage* PileCopy(TDibImage& band, TDibImage& work, TDibImage& exact, TBandWorkerPool& pool) {
  return BandWorkCopy(band, work, exact, pool);
}

// The band's rows to draw, clipped to both pictures, the width they share and
// the rows whose fibres can reach them; false when no row is left.
bool ClipPileRows(const TDibImage& band, const TDibImage& work, int reach, int& firstRow, int& lastRow, int& width,
                  int& from, int& to) {
  // For rows 100..199 of 400 and a reach of 20, sources are scanned from 80 to 219. Callers still
  // pass the unwidened rows to PileLine as the limits for writing.
  const int h = std::min(band.GetHeight(), work.GetHeight());
  width = std::min(band.GetWidth(), work.GetWidth());
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, h - 1);
  if (lastRow < firstRow) return false;
  from = std::max(0, firstRow - reach);
  to = std::min(h - 1, lastRow + reach);
  return true;
}

// The fibres' directions, worked out once a band rather than once a fibre.
std::array<TPileDirection, PileTableSize> PileDirections(const std::vector<std::int16_t>& angles) {
  // Reads PileTableSize entries without a check, so callers test the size of the angle table
  // beforehand.
  std::array<TPileDirection, PileTableSize> dirs;
  for (int i = 0; i < PileTableSize; ++i) dirs[std::size_t(i)] = PileDirectionOf(angles[std::size_t(i)]);
  return dirs;
}

}  // namespace

void DrawFibre(TDibImage& target, int x, int y, int length, int angleDegrees, std::uint32_t colour, int firstRow,
               int lastRow) {
  if (!PileBandUsable(target)) return;
  // A negative last row means down to the bottom of the target. The start point itself may lie
  // outside, since PileLine tests every pixel.
  if (lastRow < 0) lastRow = target.GetHeight() - 1;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, target.GetHeight() - 1);
  const TPileDirection d = PileDirectionOf(angleDegrees);
  PileLine(target, x, y, length, d.Cos, d.Sin, colour, firstRow, lastRow);
}

bool AnyYarnWithPile(const TSimulationFabric& f) {
  // Only colours in use count, and the clamp keeps a larger count from running past the yarn
  // array.
  for (int i = 0; i < std::clamp(f.WarpColourCount, 0, MaxColourSlots); ++i)
    if (f.WarpYarns[std::size_t(i)].HairDensity > 0) return true;
  for (int i = 0; i < std::clamp(f.WeftColourCount, 0, MaxColourSlots); ++i)
    if (f.WeftYarns[std::size_t(i)].HairDensity > 0) return true;
  return false;
}

TPileSlots PileSlotsOf(const TSimulationFabric& f) {
  TPileSlots s;
  for (int i = 0; i < MaxColourSlots; ++i) {
    const TParamYarnImage &warp = f.WarpYarns[std::size_t(i)], &weft = f.WeftYarns[std::size_t(i)];
    // An unused colour gets density 0, which is what later stops it from drawing lengths or
    // growing fibres; its length factor is then never read.
    const bool warpUsed = i < f.WarpColourCount, weftUsed = i < f.WeftColourCount;
    s.Density[WarpSlotAlpha(i)] = warpUsed ? warp.HairDensity : 0;
    s.LengthFactor[WarpSlotAlpha(i)] = warp.HairLength;
    s.Density[WeftSlotAlpha(i)] = weftUsed ? weft.HairDensity : 0;
    s.LengthFactor[WeftSlotAlpha(i)] = weft.HairLength;
  }
  return s;
}

// The order of the draws, chances, then angles, then lengths slot by slot, is part of the result:
// changing it gives another picture from the same random sequence. Chances and angles are shared
// by all slots, but lengths are kept per slot because their range depends on the yarn's factor.
void DrawPileTables(TPileTables& t, const TPileSlots& slots, int hairAngle, double pxPerMm,
                    const std::function<int(int)>& random) {
  t.Drawn = true;
  t.Density = slots.Density;
  t.Chance.resize(PileTableSize);
  t.Angle.resize(PileTableSize);
  for (auto& v : t.Chance) v = std::uint8_t(PileRandom(random, 200));
  for (auto& v : t.Angle) v = std::int16_t(std::clamp(PileAngle(random, hairAngle), -32000, 32000));
  t.Reach = 0;
  for (std::size_t s = 0; s < t.Length.size(); ++s) {
    t.Length[s].clear();
    // A slot without pile keeps an empty length table and uses up no random numbers.
    if (t.Density[s] <= 0) continue;
    const std::int64_t range = PileLengthRange(slots.LengthFactor[s], pxPerMm);
    t.Length[s].resize(PileTableSize);
    for (auto& v : t.Length[s]) {
      v = PileRandom(random, range);
      // Reach ends one above the longest length drawn, 18 for a longest fibre of 17. If it were
      // too small, fibres would be cut off at slice borders.
      t.Reach = std::max(t.Reach, v + 1);
    }
  }
}

void DrawPileRows(TDibImage& band, const TDibImage& work, const TPileTables& t, std::int64_t zoneTop, int firstRow,
                  int lastRow) {
  if (!PileBandUsable(band) || !PileBandUsable(work) || t.Chance.size() != PileTableSize ||
      t.Angle.size() != PileTableSize)
    return;
  int w = 0, from = 0, to = 0;
  if (!ClipPileRows(band, work, t.Reach, firstRow, lastRow, w, from, to)) return;
  const auto dirs = PileDirections(t.Angle);
  // Rows outside the slice are walked in full as well, because a fibre rooted there may reach into
  // it.
  for (int y = from; y <= to; ++y) {
    const std::int64_t Y = zoneTop + y;
    int cc = PileRowCursor(Y, 0), ca = PileRowCursor(Y, 1), cl = PileRowCursor(Y, 2);
    const auto* src = reinterpret_cast<const std::uint32_t*>(work.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x];
      if (p >= FirstBackgroundPixel) continue;
      const std::size_t s = p >> 24;
      const std::int32_t density = t.Density[s];
      if (density <= 0) continue;
      // The chance cursor moves only on pixels whose slot has pile, and the other two only when a
      // fibre grows. Their positions thus depend on the whole row to the left, so a row must be
      // walked from column 0.
      cc = PileNext(cc);
      // Chances run from 0 to 199, so a density of 50 lets about a quarter of the pixels grow a
      // fibre, and 200 or more lets all of them.
      if (t.Chance[std::size_t(cc)] >= density) continue;
      ca = PileNext(ca);
      cl = PileNext(cl);
      const TPileDirection& d = dirs[std::size_t(ca)];
      const int length = t.Length[s].empty() ? 0 : t.Length[s][std::size_t(cl)];
      PileLine(band, x, y, length, d.Cos, d.Sin, p, firstRow, lastRow);
    }
  }
}

bool DrawPile(TDibImage& band, TDibImage& work, const TPileTables& tables, std::int64_t zoneTop,
              TBandWorkerPool& pool) {
  if (!PileBandUsable(band)) return false;
  TDibImage exact;
  // The copy is complete before the workers start, and they share it for reading only.
  const TDibImage* copy = PileCopy(band, work, exact, pool);
  if (!copy) return false;
  pool.Run(band.GetHeight(), [&](int f, int l) { DrawPileRows(band, *copy, tables, zoneTop, f, l); });
  return true;
}

void DrawAllOverPileTables(TAllOverPileTables& t, int lengthFactor, int chance, int radius, int hairAngle,
                           double pxPerMm, const std::function<int(int)>& random) {
  t.Drawn = true;
  // The cap leaves room for twice the radius, and for the radius added to the longest length,
  // within an int.
  t.Radius = std::clamp(radius, 0, INT32_MAX / 4);
  t.Chance = chance;
  t.HairAngle = hairAngle;
  t.LengthRange = PileLengthRange(lengthFactor, pxPerMm);
  t.ChanceValues.resize(PileTableSize);
  t.Displacement.resize(PileTableSize);
  t.Angle.resize(PileTableSize);
  t.Length.resize(PileTableSize);
  for (auto& v : t.ChanceValues) v = std::uint8_t(PileRandom(random, 200));
  // Stored as 0..2 x radius - 1 and shifted back by the radius when drawing: a radius of 5 stores
  // 0..9 and moves a start by -5..4.
  for (auto& v : t.Displacement) v = PileRandom(random, 2 * std::int64_t(t.Radius));
  for (auto& v : t.Angle) v = std::int16_t(std::clamp(PileAngle(random, hairAngle), -32000, 32000));
  t.Reach = 0;
  for (auto& v : t.Length) {
    v = PileRandom(random, t.LengthRange);
    t.Reach = std::max(t.Reach, v + 1);
  }
  // A start can move by up to the radius before its fibre begins, so that distance adds to the
  // reach: 18 and a radius of 5 make 23.
  t.Reach += t.Radius;
  t.RaisingSeed = std::uint32_t(PileRandom(random, INT32_MAX));
}

void DrawAllOverPileRows(TDibImage& band, const TDibImage& work, const TAllOverPileTables& t, std::int64_t zoneTop,
                         int firstRow, int lastRow) {
  if (!PileBandUsable(band) || !PileBandUsable(work) || t.ChanceValues.size() != PileTableSize ||
      t.Displacement.size() != PileTableSize || t.Angle.size() != PileTableSize || t.Length.size() != PileTableSize)
    return;
  int w = 0, from = 0, to = 0;
  if (!ClipPileRows(band, work, t.Reach, firstRow, lastRow, w, from, to)) return;
  const auto dirs = PileDirections(t.Angle);
  for (int y = from; y <= to; ++y) {
    const std::int64_t Y = zoneTop + y;
    int cc = PileRowCursor(Y, 0), cd = PileRowCursor(Y, 10), ca = PileRowCursor(Y, 15), cl = PileRowCursor(Y, 20);
    const auto* src = reinterpret_cast<const std::uint32_t*>(work.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x];
      if (p >= FirstBackgroundPixel) continue;
      cc = PileNext(cc);
      if (t.ChanceValues[std::size_t(cc)] >= t.Chance) continue;
      cd = PileNext(cd);
      // One cursor serves both shifts, stepping once for the column and again for the row, so the
      // two come from neighbouring entries.
      const int dx = t.Displacement[std::size_t(cd)];
      cd = PileNext(cd);
      const int dy = t.Displacement[std::size_t(cd)];
      cl = PileNext(cl);
      ca = PileNext(ca);
      const TPileDirection& d = dirs[std::size_t(ca)];
      PileLine(band, x + dx - t.Radius, y + dy - t.Radius, t.Length[std::size_t(cl)], d.Cos, d.Sin, p, firstRow,
               lastRow);
    }
  }
}

// Picks source pixels at random instead of scanning, as many tries as the band has pixels, so one
// pixel may grow several fibres and another none. Each draw depends on those before it, which ties
// the work to a single thread.
void DrawAllOverPileRaising(TDibImage& band, const TDibImage& work, const TAllOverPileTables& t,
                            std::int64_t zoneTop) {
  if (!PileBandUsable(band) || !PileBandUsable(work)) return;
  const int h = std::min(band.GetHeight(), work.GetHeight()), w = std::min(band.GetWidth(), work.GetWidth());
  // A small generator of its own: width x height draws a band, seeded from
  // the run and the band's first row, so the picture is the same every run.
  std::uint64_t state = (std::uint64_t(t.RaisingSeed) << 32) ^ (std::uint64_t(zoneTop) * 0x9E3779B97F4A7C15u);
  const auto random = [&state](std::int64_t n) -> int {
    if (n < 1) return 0;
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // Scales the upper 32 bits to 0..n-1 without a division: for n = 200, an upper half of
    // 0x80000000 gives 100.
    return int(((z >> 32) * std::uint64_t(n)) >> 32);
  };
  const int a = std::clamp(t.HairAngle, 0, 100000);
  const std::int64_t count = std::int64_t(w) * h;
  for (std::int64_t i = 0; i < count; ++i) {
    // The order of these declarations decides which draw becomes the row and which the column; the
    // same holds for dy and dx below.
    const int y = random(h - 1), x = random(w - 1);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(work.GetScanLine(y))[x];
    // A background pixel ends the try before the chance is drawn, so the later sequence depends on
    // the band's content.
    if (p >= FirstBackgroundPixel || random(200) >= t.Chance) continue;
    const int length = random(t.LengthRange);
    const int angle = random(2 * std::int64_t(a)) - a - 90;
    const int dy = random(2 * std::int64_t(t.Radius)), dx = random(2 * std::int64_t(t.Radius));
    const TPileDirection d = PileDirectionOf(angle);
    PileLine(band, x + dx - t.Radius, y + dy - t.Radius, length, d.Cos, d.Sin, p, 0, h - 1);
  }
}

bool DrawAllOverPile(TDibImage& band, TDibImage& work, const TAllOverPileTables& tables, bool newRaising,
                     std::int64_t zoneTop, TBandWorkerPool& pool) {
  if (!PileBandUsable(band)) return false;
  TDibImage exact;
  const TDibImage* copy = PileCopy(band, work, exact, pool);
  if (!copy) return false;
  // Raising uses only the scalar settings and the seed from the tables, and draws on the calling
  // thread; the other way reads the value tables and runs in slices on the pool.
  if (newRaising) {
    DrawAllOverPileRaising(band, *copy, tables, zoneTop);
  } else {
    pool.Run(band.GetHeight(), [&](int f, int l) { DrawAllOverPileRows(band, *copy, tables, zoneTop, f, l); });
  }
  return true;
}
