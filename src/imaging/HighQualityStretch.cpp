// Weights are 14-bit fixed point and sum to exactly 1 << 14 per target pixel.
// The horizontal pass keeps its results with 6 extra bits in a small ring of
// rows per band, so the memory needed does not grow with the picture.
#include "imaging/HighQualityStretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/BandRunner.h"

namespace {

// With 6 extra bits, 255 becomes 16320 after the horizontal pass, about half the range of int16_t.
// The remaining room takes the cubic's overshoot, so raising ExtraBits needs a fresh range check.
constexpr int WeightBits = 14;
constexpr int ExtraBits = 6;

struct TTaps {
  std::vector<int> First;     // first source index per target index
  std::vector<int> Count;     // taps per target index
  std::vector<std::int32_t> Weights;  // Count[i] weights from Start[i]
  std::vector<std::size_t> Start;
  int MaxCount = 0;
};

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// Keys' cubic with a = -0.5.
double Cubic(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  // This outer part is negative, for example -0.0625 at 1.5, which is why filtered values can
  // leave 0 to 255.
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// Works out, for one axis, which source pixels feed each target pixel and with what weight.
// Halving 8 pixels to 4 bilinearly, target 0 has centre 0.5 and reach 2, so its taps are -1 to 2
// with shares 0.125, 0.375, 0.375 and 0.125. Tap -1 folds onto pixel 0, giving weights 8192, 6144
// and 2048.
TTaps MakeTaps(int sourceSize, int targetSize, bool bilinear) {
  TTaps t;
  double scale = static_cast<double>(targetSize) / sourceSize;
  double support = bilinear ? 1.0 : 2.0;
  double widen = scale < 1.0 ? 1.0 / scale : 1.0;  // shrinking: every source pixel counts
  double reach = support * widen;
  t.First.resize(targetSize);
  t.Count.resize(targetSize);
  t.Start.resize(targetSize);
  std::vector<double> w;
  for (int i = 0; i < targetSize; ++i) {
    double centre = (i + 0.5) / scale - 0.5;
    // The bounds leave out taps exactly at the reach, where both filters are zero.
    int lo = static_cast<int>(std::floor(centre - reach)) + 1;
    int hi = static_cast<int>(std::ceil(centre + reach)) - 1;
    if (hi < lo) lo = hi = static_cast<int>(std::lround(centre));
    w.clear();
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) {
      double v = bilinear ? Triangle((j - centre) / widen) : Cubic((j - centre) / widen);
      w.push_back(v);
      sum += v;
    }
    // Taps outside the picture fold onto its edge pixels.
    std::vector<std::int32_t> folded;
    int first = std::clamp(lo, 0, sourceSize - 1), last = std::clamp(hi, 0, sourceSize - 1);
    folded.assign(static_cast<std::size_t>(last - first + 1), 0);
    std::vector<double> acc(folded.size(), 0.0);
    for (int j = lo; j <= hi; ++j) acc[std::clamp(j, 0, sourceSize - 1) - first] += w[j - lo] / sum;
    std::int32_t total = 0;
    std::size_t biggest = 0;
    for (std::size_t k = 0; k < acc.size(); ++k) {
      folded[k] = static_cast<std::int32_t>(std::lround(acc[k] * (1 << WeightBits)));
      total += folded[k];
      if (folded[k] > folded[biggest]) biggest = k;
    }
    // Rounding may leave the total a little off; the largest weight absorbs the difference. An
    // exact sum keeps a plain area at its colour instead of drifting by a level.
    folded[biggest] += (1 << WeightBits) - total;
    t.First[i] = first;
    t.Count[i] = static_cast<int>(folded.size());
    t.Start[i] = t.Weights.size();
    t.Weights.insert(t.Weights.end(), folded.begin(), folded.end());
    t.MaxCount = std::max(t.MaxCount, t.Count[i]);
  }
  return t;
}

// Filters one source row to the target width, as four channels whatever the source format, so the
// vertical pass needs no format cases. Adding half of the divisor before the shift rounds to
// nearest.
void HorizontalPass(const TPixelView& src, int y, const TTaps& tx, int width, std::int16_t* out) {
  const std::uint8_t* row = src.Row(y);
  int bpp = src.BytesPerPixel;
  constexpr int shift = WeightBits - ExtraBits;
  for (int x = 0; x < width; ++x) {
    const std::int32_t* w = tx.Weights.data() + tx.Start[x];
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(tx.First[x]) * bpp;
    std::int32_t b = 0, g = 0, r = 0, a = 0;
    for (int k = 0; k < tx.Count[x]; ++k, p += bpp) {
      b += w[k] * p[0];
      g += w[k] * p[1];
      r += w[k] * p[2];
      a += w[k] * (bpp == 4 ? p[3] : 255);
    }
    std::int16_t* o = out + 4 * x;
    o[0] = static_cast<std::int16_t>((b + (1 << (shift - 1))) >> shift);
    o[1] = static_cast<std::int16_t>((g + (1 << (shift - 1))) >> shift);
    o[2] = static_cast<std::int16_t>((r + (1 << (shift - 1))) >> shift);
    o[3] = static_cast<std::int16_t>((a + (1 << (shift - 1))) >> shift);
  }
}

}  // namespace

void StretchHighQuality(const TPixelView& src, const TPixelView& dst, bool bilinear, int workers) {
  if (src.Width <= 0 || src.Height <= 0 || dst.Width <= 0 || dst.Height <= 0 || !src.Top || !dst.Top) return;
  TTaps tx = MakeTaps(src.Width, dst.Width, bilinear);
  TTaps ty = MakeTaps(src.Height, dst.Height, bilinear);
  int width = dst.Width;
  // The tap tables are shared and only read. Ring, tags and sums belong to the band, and a band
  // writes just its own target rows, so bands need no locking.
  RunBands(dst.Height, workers, [&](int y0, int y1) {
    // A ring of horizontally filtered source rows, tagged by their row.
    int ringSize = ty.MaxCount + 1;
    std::vector<std::int16_t> ring(static_cast<std::size_t>(ringSize) * width * 4);
    std::vector<int> tag(static_cast<std::size_t>(ringSize), -1);
    std::vector<std::int32_t> acc(static_cast<std::size_t>(width) * 4);
    const std::int16_t* rows[64];
    std::vector<const std::int16_t*> many;
    for (int y = y0; y < y1; ++y) {
      int first = ty.First[y], count = ty.Count[y];
      const std::int16_t** rp = rows;
      // Strong shrinking can need more than 64 source rows; the pointers then go into the vector
      // instead of the fixed array.
      if (count > 64) {
        many.resize(count);
        rp = many.data();
      }
      for (int k = 0; k < count; ++k) {
        int r = first + k;
        int slot = r % ringSize;
        std::int16_t* line = ring.data() + static_cast<std::size_t>(slot) * width * 4;
        // Neighbouring target rows share most of their source rows when enlarging, so a row still
        // in its slot is not filtered again.
        if (tag[slot] != r) {
          HorizontalPass(src, r, tx, width, line);
          tag[slot] = r;
        }
        rp[k] = line;
      }
      const std::int32_t* w = ty.Weights.data() + ty.Start[y];
      std::fill(acc.begin(), acc.end(), 0);
      for (int k = 0; k < count; ++k) {
        const std::int16_t* line = rp[k];
        std::int32_t wk = w[k];
        for (int i = 0; i < width * 4; ++i) acc[i] += wk * line[i];
      }
      std::uint8_t* out = dst.Row(y);
      constexpr int shift = WeightBits + ExtraBits;
      int bpp = dst.BytesPerPixel;
      for (int x = 0; x < width; ++x) {
        // A 24-bit target takes blue, green and red and drops the alpha sum.
        for (int c = 0; c < bpp; ++c) {
          // The shift removes both scales at once: 16320 * 16384 >> 20 is 255 again. The clamp
          // catches cubic overshoot on either side, which would otherwise wrap round in the byte.
          std::int32_t v = (acc[4 * x + c] + (1 << (shift - 1))) >> shift;
          out[static_cast<std::ptrdiff_t>(x) * bpp + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
      }
    }
  });
}
