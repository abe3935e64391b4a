/*
 * Changes finished bands of 32-bit Lab pixels, whose low byte is the lightness and whose high byte
 * tells a yarn slot from background. The installed hooks read the run's settings, draw random
 * tables when needed and call an Apply function, which mostly shares the band's rows among the
 * workers through a matching row function. Random positions and picture rows follow from the row's
 * place in the whole picture, so slices can run in any order and patterns carry across bands.
 * Effects that fetch neighbouring pixels read a copy of the band. The crinkle passes run on the
 * calling thread.
 */
#include "simulation/FinishingEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/DibImage.h"
#include "simulation/BandRenderer.h"
#include "simulation/BandWorkers.h"
#include "simulation/PileEffects.h"
#include "simulation/SimulationBuffers.h"
#include "simulation/SimulationGeometry.h"
#include "simulation/TowelLoops.h"

namespace {

constexpr int FinishingTableSize = 65536;
constexpr int FinishingChanceSize = 1000;
constexpr std::uint32_t FinishingWhitePixel = 0xFF8080FFu;  // Lab white, alpha 255

// Where a picture row starts its cursors: an odd multiplier spreads
// neighbouring rows over the whole table.
int FinishingRowCursor(std::int64_t pictureRow, int size) {
  // Row 0 starts at 12345, row 1 at 52848 and row 2, with a size of 65536, at 27815. The same
  // picture row gives the same cursor in whichever band or slice it is drawn. Unsigned arithmetic
  // keeps a wrap-around defined.
  const std::uint64_t h = std::uint64_t(pictureRow) * 40503u + 12345u;
  return int(h % std::uint64_t(size));
}

bool FinishingBandUsable(const TDibImage& band) { return band.IsValid() && band.GetBitCount() == 32; }

// The slope in single precision; none for a picture narrower than 2 columns,
// whose only column is never inside.
bool FinishingSlope(const TDibImage& band, const TEffectTriangle& tri, float& slope) {
  const int w = band.GetWidth();
  if (w < 2) return false;
  slope = float(tri.DiagonalHeight) / float(w - 1);
  return true;
}

// First column of picture row y inside the triangle: the least x with y < x s.
int FinishingFirstInside(std::int64_t y, float slope, int width) {
  // Written as a negation so that a NaN slope also ends here; returning width means no column is
  // inside.
  if (!(slope > 0)) return width;
  // Clamped as a double before the cast, since a tiny slope can give a quotient too large for int.
  // With a slope of 0.5 and y = 10 the division gives 20, but 10 < 10 fails, so the second loop
  // moves on to 21.
  int x = int(std::clamp<double>(double(y) / double(slope), 0.0, double(width)));
  // Settle the rounding of the division against the test itself.
  while (x > 0 && double(y) < double(x - 1) * double(slope)) --x;
  while (x < width && !(double(y) < double(x) * double(slope))) ++x;
  return x;
}

// Lightness + add[i], held at 255, on n pixels. Saturating byte sums on
// four pixels at a time leave the other three bytes as they are.
void FinishingLightenRun(std::uint32_t* px, const std::uint8_t* add, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    std::int32_t four;
    std::memcpy(&four, add + i, 4);
    // Each added byte is spread to the low byte of its own 32-bit lane with zeros above it, so the
    // saturating sum changes the lightness and adds 0 to the other bytes.
    const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    auto* at = reinterpret_cast<__m128i*>(px + i);
    _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), a));
  }
#endif
  // Takes the last one to three pixels, or the whole run without SSE2, with the same result: 250 +
  // 10 is held at 255.
  for (; i < n; ++i) {
    const std::uint32_t v = px[i];
    px[i] = (v & 0xFFFFFF00u) | std::min<std::uint32_t>((v & 0xFFu) + add[i], 255u);
  }
}

// Lightness + move[i], held to 0..255: the rise added and the fall taken
// away with saturating byte arithmetic, four pixels at a time.
void FinishingShiftRun(std::uint32_t* px, const std::int16_t* move, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(move + i));
    // Splits the signed move into two unsigned parts, one of which is 0: a move of -5 gives up 0
    // and down 5. Moves must lie within -255..255; a larger one would spill into the second byte
    // of the lane and change a colour byte. GreyReliefRows clamps its table to that range.
    const __m128i up = _mm_unpacklo_epi16(_mm_max_epi16(m, zero), zero);
    const __m128i down = _mm_unpacklo_epi16(_mm_max_epi16(_mm_sub_epi16(zero, m), zero), zero);
    auto* at = reinterpret_cast<__m128i*>(px + i);
    _mm_storeu_si128(at, _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(at), up), down));
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t v = px[i];
    const std::int32_t l = std::clamp<std::int32_t>(std::int32_t(v & 0xFFu) + move[i], 0, 255);
    px[i] = (v & 0xFFFFFF00u) | std::uint32_t(l);
  }
}

}  // namespace

void DrawDelavageTable(TDelavageTable& table, int intensity, const std::function<int(int)>& random) {
  // The intensity is a percentage of 255, cut to a whole number: 50 gives 127 as the bound passed
  // to random.
  const int n = int(double(intensity) * 2.55);
  // Remembered so that the hook redraws the table only when the setting changes.
  table.Intensity = intensity;
  table.Values.resize(FinishingTableSize);
  for (auto& v : table.Values) v = std::uint8_t(std::clamp(random ? random(n) : 0, 0, 255));
}

void DrawFeltingTables(TFeltingTables& tables, int radius, const std::function<int(int)>& random) {
  tables.Radius = radius;
  tables.Displacement.resize(FinishingTableSize);
  tables.Chance.resize(FinishingChanceSize);
  // Stored without sign; FeutrageRows takes the radius away again. With radius 3, a draw of 5
  // moves by +2 and a draw of 0 by -3.
  for (auto& v : tables.Displacement) v = random ? random(2 * radius) : 0;
  // Compared with the felting intensity later: against a chance of 5, entries 0 to 4 let the pixel
  // move.
  for (auto& v : tables.Chance) v = std::uint8_t(random ? random(20) : 0);
}

// Lightens the pixels right of the diagonal with values from the table, on rows firstRow to
// lastRow inclusive. With washable slots only their pixels change; with null every pixel inside
// the triangle does. The table must have its full size, because the cursor is wrapped with a mask.
void DelavageRows(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                  const TWashableSlots* washable, int firstRow, int lastRow) {
  float slope = 0;
  if (!FinishingBandUsable(band) || table.Values.size() != FinishingTableSize || !FinishingSlope(band, tri, slope))
    return;
  const int w = band.GetWidth();
  lastRow = std::min(lastRow, band.GetHeight() - 1);
  for (int y = std::max(firstRow, 0); y <= lastRow; ++y) {
    const std::int64_t Y = tri.ZoneTop + y;
    auto* px = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    int cursor = FinishingRowCursor(Y, FinishingTableSize);
    const int x0 = FinishingFirstInside(Y, slope, w);
    if (!washable) {
      // Every pixel takes the next value: runs of the table up to its end.
      for (int x = x0; x < w;) {
        // cursor is the last entry used, so the run starts one further. From cursor 65530 with 100
        // pixels left, the first run takes the 5 entries from 65531 to the end and the second
        // takes 95 from entry 0.
        const int start = (cursor + 1) & (FinishingTableSize - 1);
        const int n = std::min(w - x, FinishingTableSize - start);
        FinishingLightenRun(px + x, table.Values.data() + start, n);
        cursor = start + n - 1;
        x += n;
      }
      continue;
    }
    for (int x = x0; x < w; ++x) {
      const std::uint32_t v = px[x];
      // Background values are tested first, since their high byte is no yarn slot. Skipped pixels
      // do not move the cursor, so the value a pixel gets depends on the washable pixels before it
      // in its row.
      if (v >= FirstBackgroundPixel || !(*washable)[v >> 24]) continue;
      cursor = (cursor + 1) & (FinishingTableSize - 1);
      const int l = std::min(int(v & 0xFF) + table.Values[std::size_t(cursor)], 255);
      px[x] = (v & 0xFFFFFF00u) | std::uint32_t(l);
    }
  }
}

void ApplyDelavage(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                   const TWashableSlots& washable, TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band)) return;
  // Slices share the table and slots read-only and write only their own rows, so no locking is
  // needed.
  pool.Run(band.GetHeight(), [&](int f, int l) { DelavageRows(band, table, tri, &washable, f, l); });
}

void ApplyDelavageAll(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                      TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band)) return;
  pool.Run(band.GetHeight(), [&](int f, int l) { DelavageRows(band, table, tri, nullptr, f, l); });
}

void EconomicRows(TDibImage& band, const TEffectTriangle& tri, int firstRow, int lastRow) {
  float slope = 0;
  if (!FinishingBandUsable(band) || !FinishingSlope(band, tri, slope)) return;
  const int w = band.GetWidth();
  lastRow = std::min(lastRow, band.GetHeight() - 1);
  for (int y = std::max(firstRow, 0); y <= lastRow; ++y) {
    auto* px = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    // A row the triangle does not reach gives x0 = w, and the fill below is empty.
    const int x0 = FinishingFirstInside(tri.ZoneTop + y, slope, w);
    std::fill(px + x0, px + w, FinishingWhitePixel);
  }
}

void ApplyEconomic(TDibImage& band, const TEffectTriangle& tri, TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band)) return;
  pool.Run(band.GetHeight(), [&](int f, int l) { EconomicRows(band, tri, f, l); });
}

// Replaces some pixels of the band by a pixel from nearby in the work copy. Reading from the copy
// matters: taken from the band itself, a pixel already moved could be moved again, and slices
// would read rows that another worker is writing.
void FeutrageRows(TDibImage& band, const TDibImage& work, const TFeltingTables& tables, int chance,
                  std::int64_t zoneTop, int firstRow, int lastRow) {
  if (!FinishingBandUsable(band) || !FinishingBandUsable(work)) return;
  if (tables.Displacement.size() != FinishingTableSize || tables.Chance.size() != FinishingChanceSize) return;
  const int W = work.GetWidth(), H = work.GetHeight();
  const int radius = std::max(tables.Radius, 0);
  const int w = std::min(band.GetWidth(), W);
  lastRow = std::min(lastRow, band.GetHeight() - 1);
  for (int y = std::max(firstRow, 0); y <= lastRow; ++y) {
    const std::int64_t Y = zoneTop + y;
    int c0 = FinishingRowCursor(Y, FinishingChanceSize);
    int cx = FinishingRowCursor(Y, FinishingTableSize);
    // The offset starts the vertical cursor at another entry than the horizontal one; with equal
    // starts both moves would be the same and pixels would shift only along a diagonal.
    int cy = FinishingRowCursor(Y + 7919, FinishingTableSize);
    auto* out = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      c0 = c0 + 1 == FinishingChanceSize ? 0 : c0 + 1;
      if (tables.Chance[std::size_t(c0)] >= chance) continue;
      // The displacement cursors advance only for pixels that move, while the chance cursor
      // advances for each pixel.
      cx = (cx + 1) & (FinishingTableSize - 1);
      cy = (cy + 1) & (FinishingTableSize - 1);
      // Held to the copy's edges: with radius 3, row 1 and a stored 0 ask for row -2 and read row
      // 0. A pixel is never fetched from a neighbouring band.
      const int sy = std::min(std::max(y + tables.Displacement[std::size_t(cy)] - radius, 0), H - 1);
      const int sx = std::min(std::max(x + tables.Displacement[std::size_t(cx)] - radius, 0), W - 1);
      out[x] = reinterpret_cast<const std::uint32_t*>(work.GetScanLine(sy))[sx];
    }
  }
}

// Copies the band and returns the picture that holds the copy, either work or spare, so the
// pointer lasts only as long as those two. Null when the band or work bitmap cannot be used or
// spare cannot be created.
const TDibImage* BandWorkCopy(const TDibImage& band, TDibImage& work, TDibImage& spare, TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band)) return nullptr;
  const int w = band.GetWidth(), h = band.GetHeight();
  // The work bitmap of a full zone also serves the shorter partial zone.
  if (!FinishingBandUsable(work) || work.GetWidth() < w || work.GetHeight() < h) return nullptr;
  TDibImage* copy = &work;
  // The copy must have exactly the band's size, because FeutrageRows clamps to the copy's size. In
  // a taller work bitmap it could fetch stale rows from below a short band.
  if (work.GetWidth() != w || work.GetHeight() != h) {
    if (!CreateDib32(spare, w, h)) return nullptr;
    copy = &spare;
  }
  pool.Run(h, [&](int f, int l) {
    for (int y = f; y <= l; ++y) std::memcpy(copy->GetScanLine(y), band.GetScanLine(y), std::size_t(w) * 4);
  });
  return copy;
}

bool ApplyFeutrage(TDibImage& band, TDibImage& work, const TFeltingTables& tables, int chance, std::int64_t zoneTop,
                   TBandWorkerPool& pool) {
  // Declared out here because the returned copy may be this picture, which must last until the
  // rows are done.
  TDibImage exact;
  const TDibImage* copy = BandWorkCopy(band, work, exact, pool);
  if (!copy) return false;
  // Starts only once the whole band is copied, since any slice may read rows belonging to another.
  pool.Run(band.GetHeight(), [&](int f, int l) { FeutrageRows(band, *copy, tables, chance, zoneTop, f, l); });
  return true;
}

namespace {

bool FinishingGreyUsable(const TDibImage* p) {
  // At least one pixel each way is required, as FinishingWrap divides by the size.
  return p && p->IsValid() && p->GetBitCount() == 8 && p->GetWidth() > 0 && p->GetHeight() > 0;
}

// Round (halves to even) and wrap into 0..n-1; a scale gone non-finite
// reads the first row or column.
std::int64_t FinishingWrap(double v, std::int64_t n) {
  const double rounded = std::nearbyint(v);
  // The negated test also catches NaN, and keeps values out of the cast that an int64 cannot hold.
  if (!(std::abs(rounded) < 9e18)) return 0;
  // The remainder keeps the sign of a negative value, so n is added back: -3.2 with n = 10 rounds
  // to -3 and gives 7. A value of 2.5 rounds to 2.
  const std::int64_t r = std::int64_t(rounded) % n;
  return r < 0 ? r + n : r;
}

}  // namespace

void GreyReliefRows(TDibImage& band, const TGreyRelief& relief, std::int64_t zoneTop, int firstRow, int lastRow) {
  if (!FinishingBandUsable(band) || !FinishingGreyUsable(relief.Picture)) return;
  const TDibImage& pic = *relief.Picture;
  const std::int64_t pw = pic.GetWidth(), ph = pic.GetHeight();
  // 82 / 8192 stands in for 1 / 100. With intensity 50 and mean 128, level 228 gives (100 x 4100)
  // >> 13 = 50 and level 28 gives -50. Shifting the positive difference in both cases rounds rises
  // and falls alike.
  const std::int64_t v = std::int64_t(relief.Intensity) * 82, mean = relief.Mean;
  // The move depends on the level alone: one table for the whole call. A
  // move past 255 either way ends at the same clamp.
  std::array<std::int32_t, 256> move{};
  for (std::int64_t m = 0; m < 256; ++m)
    move[std::size_t(m)] = std::int32_t(std::clamp<std::int64_t>(
        m > mean ? ((m - mean) * v) >> 13 : -(((mean - m) * v) >> 13), -255, 255));
  const int w = band.GetWidth();
  // The column of each band pixel does not change from row to row.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) columns[std::size_t(x)] = std::int32_t(FinishingWrap(double(x) * relief.ScaleX, pw));
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, band.GetHeight() - 1);
  if (lastRow < firstRow) return;
  // A picture row serves many band rows: its moves are worked out once, when
  // the slice reads each row at least twice on average and they fit 32 MB.
  const std::int64_t rows = lastRow - firstRow + 1;
  // For a picture of 100 rows, a slice of 300 rows and a band 1000 wide, 200 <= 300 holds and the
  // moves take 200,000 bytes, so they are kept. The buffers belong to this call, so slices running
  // at once do not share them.
  const bool keep = 2 * ph <= rows && ph * w * 2 <= (std::int64_t(32) << 20);
  std::vector<std::int16_t> kept(keep ? std::size_t(ph * w) : 0), one(keep ? 0 : std::size_t(w));
  std::vector<std::uint8_t> made(keep ? std::size_t(ph) : 0);
  for (int y = firstRow; y <= lastRow; ++y) {
    const std::int64_t sy = FinishingWrap(double(zoneTop + y) * relief.ScaleY, ph);
    std::int16_t* row = keep ? kept.data() + sy * w : one.data();
    // Without the kept table the single buffer is refilled for each band row; with it a picture
    // row is filled at its first use only.
    if (!keep || !made[std::size_t(sy)]) {
      const std::uint8_t* src = pic.GetScanLine(int(sy));
      for (int x = 0; x < w; ++x) row[x] = std::int16_t(move[src[columns[std::size_t(x)]]]);
      if (keep) made[std::size_t(sy)] = 1;
    }
    FinishingShiftRun(reinterpret_cast<std::uint32_t*>(band.GetScanLine(y)), row, w);
  }
}

void ApplyPressure(TDibImage& band, const TGreyRelief& relief, std::int64_t zoneTop, TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band) || !FinishingGreyUsable(relief.Picture)) return;
  pool.Run(band.GetHeight(), [&](int f, int l) { GreyReliefRows(band, relief, zoneTop, f, l); });
}

void ApplyOmbrage(TDibImage& band, const TDibImage* texture, int intensity, std::int64_t zoneTop,
                  TBandWorkerPool& pool) {
  // Same relief at scale 1: one texture pixel per band pixel, repeated by the wrap. Levels above
  // the neutral one lighten and those below darken when the intensity is positive.
  ApplyPressure(band, TGreyRelief{texture, ShadingNeutralLevel, 1, 1, intensity}, zoneTop, pool);
}

void SurimpressionRows(TDibImage& band, const TOverPrint& o, std::int64_t zoneTop, int firstRow, int lastRow) {
  const TDibImage* pic = o.Picture;
  if (!FinishingBandUsable(band) || !pic || !FinishingBandUsable(*pic) || pic->GetWidth() < 1 ||
      pic->GetHeight() < 1)
    return;
  const std::int64_t pw = pic->GetWidth(), ph = pic->GetHeight();
  const int w = band.GetWidth();
  // The added 1 makes full opacity exact after the shift by 8: alpha 255 and a motif alpha of 255
  // give (256 x 255) >> 8 = 255, and the motif then replaces the fabric colour entirely.
  const std::uint32_t alpha = std::uint32_t(std::clamp(o.Alpha, 0, 255)) + 1;
  std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) columns[std::size_t(x)] = std::int32_t(FinishingWrap(double(x) * o.ScaleX, pw));
  // v / 255 rounded, exact for v up to 255 x 255: a motif printed at full
  // opacity keeps its bytes.
  const auto div255 = [](std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
  lastRow = std::min(lastRow, band.GetHeight() - 1);
  for (int y = std::max(firstRow, 0); y <= lastRow; ++y) {
    const auto* motif = reinterpret_cast<const std::uint32_t*>(
        pic->GetScanLine(int(FinishingWrap(double(zoneTop + y) * o.ScaleY, ph))));
    auto* px = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t m = motif[columns[std::size_t(x)]];
      // Motif pixels with an alpha of 20 or less leave the band pixel untouched.
      if (m <= 0x14FFFFFFu) continue;
      const std::uint32_t b = px[x];
      // In towel mode the print goes on every band pixel, background included. Otherwise
      // background is ruled out before its high byte is used as a slot index.
      if (!o.TowelMode && (b >= FirstBackgroundPixel || !o.Slots[b >> 24])) continue;
      const std::uint32_t wgt = (alpha * (m >> 24)) >> 8;
      if (wgt == 0) continue;
      // Only the three colour bytes are mixed, so a printed pixel ends with 0 in its high byte and
      // no longer carries its slot. With weight 127, motif 200 over fabric 100 gives (25400 +
      // 12800) / 255, rounded to 150.
      std::uint32_t out = 0;
      for (int k = 0; k < 24; k += 8)
        out |= div255(((m >> k) & 0xFF) * wgt + ((b >> k) & 0xFF) * (255 - wgt)) << k;
      px[x] = out;
    }
  }
}

void ApplySurimpression(TDibImage& band, const TOverPrint& o, std::int64_t zoneTop, TBandWorkerPool& pool) {
  if (!FinishingBandUsable(band) || !o.Picture || !FinishingBandUsable(*o.Picture)) return;
  pool.Run(band.GetHeight(), [&](int f, int l) { SurimpressionRows(band, o, zoneTop, f, l); });
}

namespace {

bool FinishingCrinkleUsable(const TDibImage& band, const TDibImage& index, const TCrinkle& c) {
  // The index image must cover the band, since both are read at the same row and column. With no
  // colour flagged there is nothing to change, and the passes are skipped.
  return FinishingBandUsable(band) && index.IsValid() && index.GetBitCount() == 16 &&
         index.GetWidth() >= band.GetWidth() && index.GetHeight() >= band.GetHeight() && c.ColourBytes &&
         std::find(c.Colours.begin(), c.Colours.end(), true) != c.Colours.end();
}

// The colour of run index i, or -1 for none.
int FinishingCrinkleColour(const TCrinkle& c, std::uint16_t i) {
  // The size test keeps an index with no entry in the colour list from reading past it; both cases
  // count as no yarn.
  if (i == NoYarnIndex || i >= c.ColourBytes->size()) return -1;
  return (*c.ColourBytes)[i];
}

bool FinishingCrinkleFlagged(const TCrinkle& c, int colour) {
  return colour >= 0 && colour < int(c.Colours.size()) && c.Colours[std::size_t(colour)];
}

// (100 - percentage k) / 100, k held to the last entry.
float FinishingCrinkleFactor(const TCrinkle& c, std::size_t k) {
  // An entry of 30 gives a factor of 0.7, which stretches the wave. Without percentages the factor
  // is 1.
  if (!c.ColumnRandom || c.ColumnRandom->empty()) return 1.0f;
  return (100.0f - float((*c.ColumnRandom)[std::min(k, c.ColumnRandom->size() - 1)])) / 100.0f;
}

// wave: sin(phase) x relief, the part that does not depend on the pixel, so
// that a row computes each sine once.
std::uint32_t FinishingCrinkled(std::uint32_t v, double wave) {
  // The sum is rounded and clamped as a double before the cast, so a deep relief stops at 0 or 255
  // and the slot and colour bytes stay as they are.
  const double l = std::nearbyint(wave + double(v & 0xFF));
  return (v & 0xFFFFFF00u) | std::uint32_t(std::clamp(l, 0.0, 255.0));
}

}  // namespace

void ApplyCrinkleWarp(TDibImage& band, const TDibImage& warpIndex, const TCrinkle& c, std::int64_t zoneTop) {
  if (!FinishingCrinkleUsable(band, warpIndex, c)) return;
  // The undulation is hundredths of a radian per pixel: 10 gives 0.1, a full wave in about 63 rows
  // at factor 1.
  const float o = float(c.Undulation) / 100.0f;
  const int w = band.GetWidth();
  // A row's wave depends only on the stripe's percentage: one sine for each a row.
  const std::size_t stripes = c.ColumnRandom ? c.ColumnRandom->size() : 0;
  std::array<double, 256> wave{};
  std::array<bool, 256> known{};
  for (int y = 0; y < band.GetHeight(); ++y) {
    auto* px = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    const auto* ix = reinterpret_cast<const std::uint16_t*>(warpIndex.GetScanLine(y));
    // Counted from the top of the picture, so the wave runs on from one band to the next.
    const float phase = float(zoneTop + y) * o;
    known.fill(false);
    // k starts again on each row and counts the unflagged yarn pixels passed so far; background
    // and pixels without yarn leave it alone. A flagged pixel thus takes the percentage at the
    // count reached to its left.
    std::size_t k = 0;
    for (int x = 0; x < w; ++x) {
      const int colour = FinishingCrinkleColour(c, ix[x]);
      if (colour < 0 || px[x] >= FirstBackgroundPixel) continue;
      if (FinishingCrinkleFlagged(c, colour)) {
        // Keyed by the percentage itself, so stripes with equal percentages share one sine. The
        // values index a table of 256.
        const std::size_t key = stripes ? (*c.ColumnRandom)[std::min(k, stripes - 1)] : 0;
        if (!known[key]) {
          wave[key] = std::sin(double(phase * FinishingCrinkleFactor(c, k))) * c.Relief;
          known[key] = true;
        }
        px[x] = FinishingCrinkled(px[x], wave[key]);
      } else {
        ++k;
      }
    }
  }
}

void ApplyCrinkleWeft(TDibImage& band, const TDibImage& weftIndex, const TCrinkle& c) {
  if (!FinishingCrinkleUsable(band, weftIndex, c)) return;
  const float o = float(c.Undulation) / 100.0f;
  const int w = band.GetWidth();
  std::vector<double> wave(static_cast<std::size_t>(w));
  float waveFactor = 0;
  bool waveKnown = false;
  // k is carried from row to row, so the rows must be taken in order from the top and cannot be
  // shared out among workers.
  std::size_t k = 0;
  for (int y = 0; y < band.GetHeight(); ++y) {
    auto* px = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    const auto* ix = reinterpret_cast<const std::uint16_t*>(weftIndex.GetScanLine(y));
    bool anyPick = false, anyFlagged = false;
    for (int x = 0; x < w; ++x) {
      const int colour = FinishingCrinkleColour(c, ix[x]);
      if (colour < 0 || px[x] >= FirstBackgroundPixel) continue;
      anyPick = true;
      anyFlagged = anyFlagged || FinishingCrinkleFlagged(c, colour);
    }
    // A row that shows yarn but none flagged moves on to the next percentage, and the last one is
    // held. Rows without any yarn do not count.
    if (anyPick && !anyFlagged && c.ColumnRandom && k + 1 < c.ColumnRandom->size()) ++k;
    if (!anyFlagged) continue;
    const float f = FinishingCrinkleFactor(c, k);
    // The waves along a pick change only with its stripe's factor.
    if (!waveKnown || f != waveFactor) {
      for (int x = 0; x < w; ++x) wave[std::size_t(x)] = std::sin(double(float(x) * o * f)) * c.Relief;
      waveFactor = f;
      waveKnown = true;
    }
    for (int x = 0; x < w; ++x) {
      const int colour = FinishingCrinkleColour(c, ix[x]);
      // A pixel without yarn has colour -1, which the flag test turns down.
      if (px[x] < FirstBackgroundPixel && FinishingCrinkleFlagged(c, colour))
        px[x] = FinishingCrinkled(px[x], wave[std::size_t(x)]);
    }
  }
}

void InstallFinishingEffects(TBandEffects& effects) {
  // Drawn on first use from the run's random numbers, then read by every band.
  struct TFinishingRunTables {
    TDelavageTable Delavage;
    TFeltingTables Felting;
    TPileTables Pile;
    TAllOverPileTables AllOverPile;
  };
  // The hooks that need the tables each keep a copy of this pointer, so the tables live as long as
  // any of those hooks and are shared by all bands.
  auto tables = std::make_shared<TFinishingRunTables>();
  const auto triangle = [](TSimulationContext& r, std::int64_t yTop) {
    return TEffectTriangle{yTop, r.State.TotalHeightPx};
  };
  const auto delavageTable = [tables](TSimulationContext& r) -> const TDelavageTable& {
    const int intensity = r.Settings.Effects.FadingIntensity;
    // Drawn here, on the calling thread, before the rows are handed to the workers. Both fading
    // hooks use this one table.
    if (tables->Delavage.Intensity != intensity) DrawDelavageTable(tables->Delavage, intensity, r.Random);
    return tables->Delavage;
  };
  effects.Delavage = [=](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    // Starts all false, so high bytes that belong to none of the 32 warp and 32 weft slots are
    // left unwashed.
    TWashableSlots washable{};
    for (int i = 0; i < 32; ++i) {
      washable[std::size_t(WarpSlotAlpha(i))] = r.Fabric.WarpYarns[std::size_t(i)].Fadeable;
      washable[std::size_t(WeftSlotAlpha(i))] = r.Fabric.WeftYarns[std::size_t(i)].Fadeable;
    }
    ApplyDelavage(band, delavageTable(r), triangle(r, yTop), washable, r.Workers());
  };
  effects.DelavageAll = [=](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    ApplyDelavageAll(band, delavageTable(r), triangle(r, yTop), r.Workers());
  };
  effects.Economic = [=](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    ApplyEconomic(band, triangle(r, yTop), r.Workers());
  };
  effects.Feutrage = [tables](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    // Felting needs a copy of the band, so without the work bitmap it is left out.
    if (!r.Buffers.HasWorkBitmap) return;
    const int radius = std::max(r.State.FeltingPx, 0);
    if (tables->Felting.Radius != radius) DrawFeltingTables(tables->Felting, radius, r.Random);
    ApplyFeutrage(band, r.Buffers.BandWorkBitmap, tables->Felting, r.Settings.Effects.FeltingIntensity, yTop,
                  r.Workers());
  };
  effects.Pressure = [](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    const TSimulationSettings& st = r.Settings;
    const TDibImage* pic = st.PressurePicture.get();
    if (!pic || !pic->IsValid()) return;
    // Picture pixels per millimetre over simulation pixels per millimetre,
    // across and along the fabric.
    const TSimulationFabric& f = r.Fabric;
    TSimulationState& s = r.State;
    // A zero divisor or a non-finite quotient gives 0. As a scale, 0 makes every pixel read the
    // picture's first column or row.
    const auto ratio = [](double a, double b) { return b != 0 && std::isfinite(a / b) ? a / b : 0.0; };
    const double across = ratio(double(s.DentPixels) * double(f.ReedSpace) * double(f.ReedNumber),
                                double(f.FinishedWidth) * 10);
    // The scale along the fabric rests on the first entry of PickPixels alone.
    const double along = double(f.WeftFinishedDensity) * s.PickPixels[0] / 10;
    // A picture 500 wide set to 100 mm has 5 pixels per millimetre; with 10 simulation pixels per
    // millimetre the scale is 0.5, and band column 40 reads picture column 20.
    s.PressureScaleX = ratio(ratio(pic->GetWidth(), st.PressureWidthMm), across);
    s.PressureScaleY = ratio(ratio(pic->GetHeight(), st.PressureHeightMm), along);
    ApplyPressure(band, {pic, st.PressureMeanLevel, s.PressureScaleX, s.PressureScaleY, st.Effects.PressureIntensity},
                  yTop, r.Workers());
  };
  effects.Seersucker = [](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    // One record serves both passes, so its flags and colour bytes must be switched to the weft's
    // before the second. The weft pass works on lightness the warp pass has already moved, so
    // where both apply the waves add up, within the limits of each clamp.
    TCrinkle c;
    c.Undulation = r.Settings.Effects.CrinkleUndulation;
    c.Relief = r.Settings.Effects.CrinkleRelief;
    c.ColumnRandom = &r.State.SeersuckerColumnRandom;
    std::copy_n(r.Fabric.CrinkleWarpColours.begin(), c.Colours.size(), c.Colours.begin());
    c.ColourBytes = &r.State.EndColourBytes;
    ApplyCrinkleWarp(band, r.Buffers.WarpIndexImage, c, yTop);
    std::copy_n(r.Fabric.CrinkleWeftColours.begin(), c.Colours.size(), c.Colours.begin());
    c.ColourBytes = &r.State.PickColourBytes;
    ApplyCrinkleWeft(band, r.Buffers.WeftIndexImage, c);
  };
  effects.Pile = [tables](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    if (!r.Buffers.HasWorkBitmap) return;
    // While Drawn is set the hair angle and scale are not read again, so one set of tables serves
    // all bands.
    if (!tables->Pile.Drawn)
      DrawPileTables(tables->Pile, PileSlotsOf(r.Fabric), r.Settings.HairAngle, r.State.PxPerMm, r.Random);
    DrawPile(band, r.Buffers.BandWorkBitmap, tables->Pile, yTop, r.Workers());
  };
  effects.AllOverPile = [tables](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    if (!r.Buffers.HasWorkBitmap) return;
    const TFabricOptions& o = r.Settings.Effects;
    // The hair length, density and angle count only when the tables are drawn; the raising setting
    // below is read for each band.
    if (!tables->AllOverPile.Drawn)
      DrawAllOverPileTables(tables->AllOverPile, o.WashingHairLength, o.WashingDensity, std::max(r.State.WashingPx, 0),
                            r.Settings.HairAngle, r.State.PxPerMm, r.Random);
    DrawAllOverPile(band, r.Buffers.BandWorkBitmap, tables->AllOverPile, r.Settings.NewRaising, yTop, r.Workers());
  };
  effects.TowelLoops = [](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    // Without prepared loops the band is left unchanged.
    if (r.State.TowelLoops)
      DrawTowelLoops(band, *r.State.TowelLoops, r, r.State.BandFirstPick, r.State.BandEndPick, yTop);
  };
  effects.Surimpression = [](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    const TSimulationSettings& st = r.Settings;
    const TDibImage* pic = st.OverPrintPicture.get();
    if (!pic || !pic->IsValid() || pic->GetWidth() < 1 || pic->GetHeight() < 1) return;
    TSimulationState& s = r.State;
    // Must run before the record is filled, because the scales copied below are read from the
    // run's state.
    MotifScales(r.Fabric, s, pic->GetWidth(), pic->GetHeight(), st.OverPrintWidthMm, st.OverPrintHeightMm,
                s.OverPrintScaleX, s.OverPrintScaleY);
    TOverPrint o;
    o.Picture = pic;
    o.ScaleX = s.OverPrintScaleX;
    o.ScaleY = s.OverPrintScaleY;
    o.Alpha = st.Effects.OverPrintOpacity;
    o.TowelMode = r.Fabric.TowelMode;
    for (int i = 0; i < 32; ++i) {
      // Slots outside the 32 warp and 32 weft yarns keep the record's initial value.
      o.Slots[std::size_t(WarpSlotAlpha(i))] = st.OverPrintWarpColours[std::size_t(i)];
      o.Slots[std::size_t(WeftSlotAlpha(i))] = st.OverPrintWeftColours[std::size_t(i)];
    }
    ApplySurimpression(band, o, yTop, r.Workers());
  };
  effects.Ombrage = [](TSimulationContext& r, TDibImage& band, std::int64_t yTop) {
    ApplyOmbrage(band, r.Settings.FibreTexture, r.Settings.Effects.ShadingIntensity, yTop, r.Workers());
  };
}
