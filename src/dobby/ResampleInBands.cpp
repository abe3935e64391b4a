// The mapping of each axis is built once for the whole picture; a band only
// walks its own destination rows with it and fetches the source rows that
// they need, one at a time, so no band ever holds the whole source.
#include "dobby/ResampleInBands.h"

#include <emmintrin.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "imaging/ZResample.h"
#include "platform/BandRunner.h"

void TDesignPixels::Resize(int width, int height, std::uint32_t fill) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Pixels.assign(std::size_t(Width) * std::size_t(Height), fill);
}

void TDesignPixels::Reshape(int width, int height) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Pixels.resize(std::size_t(Width) * std::size_t(Height));
}

namespace {

struct TAxis {
  TWeightList list;
  std::vector<std::int32_t> buffer;
};

void BuildAxis(TAxis& axis, int source, int count, bool draft) {
  if (draft) {
    double scale = double(count) / double(source);
    float support = FilterSupportOf(sfBox);
    int maxC = int(2 * support / scale + 2);
    BuildWeights(axis.list, axis.buffer, source, count, scale, sfBox, FilterFunctionOf(sfBox), support, maxC);
    return;
  }
  // The image kit's nearest pixel rounds to the centre, which would shift
  // every cell by half a cell; the design wants whole cells from the left.
  axis.list.assign(std::size_t(count), TContributor{});
  axis.buffer.assign(std::size_t(count), 1024);
  for (int i = 0; i < count; ++i) {
    auto& c = axis.list[std::size_t(i)];
    c.First = int(std::int64_t(i) * source / count);
    c.Last = 0;
    c.Weights = axis.buffer.data() + i;
    c.WeightsEnd = c.Weights + 1;
  }
}

// The axes of the last few stretches: a redraw at the same zoom and size
// asks for the same ones, and building the weights of a full-screen box
// filter costs a good part of a small zoom's redraw. The workers of one
// redraw ask at once, hence the lock.
struct TAxisKey {
  int Source, Count;
  bool Draft;
  bool operator==(const TAxisKey&) const = default;
};

std::shared_ptr<const TAxis> AxisOf(int source, int count, bool draft) {
  static std::mutex lock;
  static std::vector<std::pair<TAxisKey, std::shared_ptr<const TAxis>>> kept;
  constexpr std::size_t MaxKeptAxes = 8;
  const TAxisKey key{source, count, draft};
  {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& [k, axis] : kept)
      if (k == key) return axis;
  }
  auto axis = std::make_shared<TAxis>();
  BuildAxis(*axis, source, count, draft);
  std::lock_guard<std::mutex> hold(lock);
  if (kept.size() >= MaxKeptAxes) kept.erase(kept.begin());
  kept.emplace_back(key, axis);
  return axis;
}

// Sums of both passes fit 32 bits: at most 255 x 1024 x 1024 give or take
// the weights' rounding. The two passes round once, at the end, by 2^20.
std::uint32_t Pack(const std::int32_t* sum) {
  std::uint32_t p = 0;
  for (int ch = 0; ch < 4; ++ch) {
    std::int32_t v = std::clamp<std::int32_t>((sum[ch] + (1 << 19)) >> 20, 0, 255);
    p |= std::uint32_t(v) << (8 * ch);
  }
  return p;
}

// Pack of n pixels' sums, four lanes at a time: the shift is arithmetic and
// the two saturating packs hold each channel to 0..255, as Pack does.
void PackRow(const std::int32_t* sum, std::uint32_t* out, int n) {
  const __m128i half = _mm_set1_epi32(1 << 19);
  int x = 0;
  for (; x + 2 <= n; x += 2) {
    const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 4 * x)), half), 20);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 4 * x + 4)), half), 20);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  for (; x < n; ++x) out[x] = Pack(sum + 4 * x);
}

// One destination row from the filtered source rows under it: the vertical
// pass summed a block at a time, in wide lanes where the processor has them,
// and packed from there, so the row is written once.
__attribute__((target_clones("avx2", "default"))) void VerticalPack(const std::int32_t* const* rows,
                                                                    const std::int32_t* weights, int taps,
                                                                    std::uint32_t* out, int n) {
  constexpr int Block = 64;
  alignas(32) std::int32_t acc[Block * 4];
  for (int x = 0; x < n; x += Block) {
    const int m = std::min(Block, n - x);
    const std::size_t base = std::size_t(x) * 4, count = std::size_t(m) * 4;
    {
      const std::int32_t* __restrict r = rows[0] + base;
      const std::int32_t k = weights[0];
      for (std::size_t i = 0; i < count; ++i) acc[i] = r[i] * k;
    }
    for (int t = 1; t < taps; ++t) {
      const std::int32_t* __restrict r = rows[t] + base;
      const std::int32_t k = weights[t];
      for (std::size_t i = 0; i < count; ++i) acc[i] += r[i] * k;
    }
    PackRow(acc, out + x, m);
  }
}

// The weights of an axis all fit 16 bits, for the paired multiply below.
bool ShortWeights(const TAxis& axis) {
  for (const std::int32_t w : axis.buffer)
    if (w < -32768 || w > 32767) return false;
  return true;
}

// The horizontal pass of one source row into four 32-bit sums a pixel. Two
// source pixels at a time: their channels interleaved into 16-bit pairs and
// multiplied by their two weights in one step, the same sums as one by one.
void FilterRow(const std::uint32_t* row, int sourceWidth, const TAxis& ax, int from, int to, bool paired,
               std::int32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = from; i < to; ++i, out += 4) {
    const TContributor& c = ax.list[std::size_t(i)];
    const int n = int(c.WeightsEnd - c.Weights);
    if (!paired || c.First < 0 || c.First + n > sourceWidth) {
      std::int32_t b = 0, g = 0, r = 0, a = 0;
      int j = c.First;
      for (const std::int32_t* wt = c.Weights; wt != c.WeightsEnd; ++wt, ++j) {
        const std::uint32_t p = row[std::clamp(j, 0, sourceWidth - 1)];
        b += std::int32_t(p & 0xFF) * *wt;
        g += std::int32_t((p >> 8) & 0xFF) * *wt;
        r += std::int32_t((p >> 16) & 0xFF) * *wt;
        a += std::int32_t(p >> 24) * *wt;
      }
      out[0] = b;
      out[1] = g;
      out[2] = r;
      out[3] = a;
      continue;
    }
    const std::uint32_t* s = row + c.First;
    const std::int32_t* w = c.Weights;
    __m128i acc = zero;
    int t = 0;
    for (; t + 2 <= n; t += 2) {
      __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + t));
      v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(v, _mm_srli_si128(v, 4)), zero);
      const __m128i k = _mm_set1_epi32(int((std::uint32_t(w[t]) & 0xFFFFu) | (std::uint32_t(w[t + 1]) << 16)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(v, k));
    }
    if (t < n) {
      const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s[t])), zero), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(int(std::uint32_t(w[t]) & 0xFFFFu))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), acc);
  }
}

// Every record one source pixel at full weight: each pixel of a destination
// row is a source pixel as it stands, (p x 2^20 + 2^19) >> 20 being p.
bool OneTap(const TAxis& axis, int from, int to) {
  for (int i = from; i < to; ++i) {
    const TContributor& c = axis.list[std::size_t(i)];
    if (c.WeightsEnd - c.Weights != 1 || c.Weights[0] != 1024) return false;
  }
  return true;
}

}  // namespace

void ResampleInBands(int sourceWidth, int sourceHeight, const TRowSource& source, TDesignPixelsView destination, int left,
                     int top, int width, int height, int bands, bool draft, const TRowKey& key,
                     std::optional<std::uint32_t> background) {
  // Only the part of the rectangle inside the destination is drawn.
  int x0 = std::max(left, 0), y0 = std::max(top, 0);
  int x1 = std::min(left + width, destination.Width), y1 = std::min(top + height, destination.Height);
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 || x0 >= x1 || y0 >= y1) {
    if (background) std::fill_n(destination.Bits, std::size_t(destination.Width) * std::size_t(destination.Height), *background);
    return;
  }
  // The background around the rectangle; rows inside it that no source row
  // reaches take it below.
  if (background) {
    const std::uint32_t b = *background;
    for (int y = 0; y < destination.Height; ++y) {
      std::uint32_t* line = &destination.At(0, y);
      if (y < y0 || y >= y1) {
        std::fill_n(line, destination.Width, b);
        continue;
      }
      std::fill(line, line + x0, b);
      std::fill(line + x1, line + destination.Width, b);
    }
  }
  const std::shared_ptr<const TAxis> axisX = AxisOf(sourceWidth, width, draft), axisY = AxisOf(sourceHeight, height, draft);
  const TAxis &ax = *axisX, &ay = *axisY;
  // A band of fewer pixels than this costs more in its thread than it
  // saves, longer on a busy machine. Whole cells and most keyed rows are
  // mere copies, but a full-screen picture of them is bound by memory,
  // which several cores write faster than one: it takes three or four bands.
  const bool oneTap = OneTap(ax, x0 - left, x1 - left) && OneTap(ay, y0 - top, y1 - top);
  constexpr std::int64_t pixelsPerWorker = std::int64_t(1) << 19;
  const std::int64_t pixels = std::int64_t(x1 - x0) * (y1 - y0);
  const int workers = int(std::clamp<std::int64_t>(pixels / pixelsPerWorker, 1, EffectiveWorkerCount(std::max(bands, 1))));
  const int w = x1 - x0;

  if (oneTap) {
    std::vector<int> column(static_cast<std::size_t>(w));
    for (int x = x0; x < x1; ++x) column[std::size_t(x - x0)] = std::clamp(ax.list[std::size_t(x - left)].First, 0, sourceWidth - 1);
    // At one to one the source writes its rows straight into the destination.
    bool identity = w == sourceWidth;
    for (int i = 0; identity && i < w; ++i) identity = column[std::size_t(i)] == i;
    RunBands(y1 - y0, workers, [&](int first, int last) {
      std::vector<std::uint32_t> row(static_cast<std::size_t>(sourceWidth));
      int fetched = -1;
      const std::uint32_t* previous = nullptr;
      for (int y = y0 + first; y < y0 + last; ++y) {
        std::uint32_t* out = &destination.At(x0, y);
        const int sy = std::clamp(ay.list[std::size_t(y - top)].First, 0, sourceHeight - 1);
        if (sy == fetched && previous) {
          // Enlarged: the row below shows the same source row.
          std::copy_n(previous, w, out);
          continue;
        }
        fetched = sy;
        previous = out;
        if (identity) {
          source(sy, out);
          continue;
        }
        source(sy, row.data());
        for (int i = 0; i < w; ++i) out[i] = row[std::size_t(column[std::size_t(i)])];
      }
    });
    return;
  }

  // Rows that a key says are alike are filtered across once a band; the
  // last few rows filtered are kept too, for the taps the next row shares.
  constexpr std::size_t MaxKeptRows = 64;
  const bool paired = ShortWeights(ax);
  int taps = 1;
  for (int y = y0; y < y1; ++y) {
    const TContributor& cy = ay.list[std::size_t(y - top)];
    taps = std::max(taps, int(cy.WeightsEnd - cy.Weights));
  }
  RunBands(y1 - y0, workers, [&](int first, int last) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(sourceWidth));
    struct TSlot {
      int y = -1, usedBy = -1;  // source row held; destination row that last used it
      std::vector<std::int32_t> sums;
    };
    // More slots than taps, and a slot that the row being made uses is
    // never taken: its taps never push out each other.
    std::vector<TSlot> recent(std::size_t(taps) + 1);
    for (TSlot& slot : recent) slot.sums.resize(std::size_t(w) * 4);
    std::size_t next = 0;
    std::vector<std::pair<std::int64_t, std::vector<std::int32_t>>> kept;
    if (key) kept.reserve(MaxKeptRows);
    int making = -1;
    auto fetch = [&](int y) -> const std::int32_t* {
      for (TSlot& slot : recent)
        if (slot.y == y) {
          slot.usedBy = making;
          return slot.sums.data();
        }
      std::int64_t k = 0;
      if (key) {
        k = key(y);
        for (const auto& [rowKey, sums] : kept)
          if (rowKey == k) return sums.data();
      }
      while (recent[next].usedBy == making) next = (next + 1) % recent.size();
      TSlot& slot = recent[next];
      next = (next + 1) % recent.size();
      slot.y = y;
      slot.usedBy = making;
      source(y, row.data());
      FilterRow(row.data(), sourceWidth, ax, x0 - left, x1 - left, paired, slot.sums.data());
      if (key && kept.size() < MaxKeptRows) kept.emplace_back(k, slot.sums);
      return slot.sums.data();
    };
    // With a key, a destination row whose taps have the keys and weights of
    // a row made before in this band is that row again: it is copied.
    struct TMade {
      int y;
      std::vector<std::int64_t> keys;
      std::vector<std::int32_t> weights;
    };
    constexpr std::size_t MaxMadeRows = 256;
    std::vector<TMade> made;
    std::vector<std::int64_t> keys(static_cast<std::size_t>(taps));
    std::vector<const std::int32_t*> rows(static_cast<std::size_t>(taps));
    for (int y = y0 + first; y < y0 + last; ++y) {
      const TContributor& cy = ay.list[std::size_t(y - top)];
      const int n = int(cy.WeightsEnd - cy.Weights);
      std::uint32_t* out = &destination.At(x0, y);
      if (n == 0) {  // no source row: the destination keeps its pixels, or takes the background
        if (background) std::fill_n(out, w, *background);
        continue;
      }
      if (key) {
        for (int t = 0; t < n; ++t) keys[std::size_t(t)] = key(std::clamp(cy.First + t, 0, sourceHeight - 1));
        const TMade* same = nullptr;
        for (const TMade& m : made)
          if (m.keys.size() == std::size_t(n) && std::equal(m.keys.begin(), m.keys.end(), keys.begin()) &&
              std::equal(m.weights.begin(), m.weights.end(), cy.Weights)) {
            same = &m;
            break;
          }
        if (same) {
          std::copy_n(&destination.At(x0, same->y), w, out);
          continue;
        }
        if (made.size() < MaxMadeRows)
          made.push_back({y, std::vector<std::int64_t>(keys.begin(), keys.begin() + n),
                          std::vector<std::int32_t>(cy.Weights, cy.WeightsEnd)});
      }
      making = y;
      for (int t = 0; t < n; ++t) rows[std::size_t(t)] = fetch(std::clamp(cy.First + t, 0, sourceHeight - 1));
      VerticalPack(rows.data(), cy.Weights, n, out, w);
    }
  });
}

void ResampleInBands(const TDesignPixels& source, TDesignPixels& destination, int left, int top, int width, int height,
                     int bands, bool draft) {
  ResampleInBands(
      source.Width, source.Height,
      [&](int y, std::uint32_t* out) { std::copy_n(&source.Pixels[std::size_t(y) * std::size_t(source.Width)], source.Width, out); },
      destination, left, top, width, height, bands, draft);
}
