// Each level is made straight from the picture, not from the level before,
// so that its pixels do not depend on which zoom was shown first. A level
// pixel is what the resampler's box filter makes of the picture at that
// power of two, by the same integer sums: drawn one to one, a level gives the
// bytes of the picture reduced. Column sums go in four 16-bit lanes of a
// 64-bit word for up to 256 rows of one weight at a time.
#include "imaging/zview/ZPictureLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/ZResample.h"
#include "platform/BandRunner.h"

namespace {

// Blue, green, red and the fourth byte as 16-bit lanes.
inline std::uint64_t Lanes(std::uint32_t p) {
  return (p & 0xFF) | (static_cast<std::uint64_t>((p >> 8) & 0xFF) << 16) |
         (static_cast<std::uint64_t>((p >> 16) & 0xFF) << 32) | (static_cast<std::uint64_t>(p >> 24) << 48);
}

inline std::uint8_t Shifted(std::int32_t sum) { return static_cast<std::uint8_t>(std::clamp(sum >> 10, 0, 255)); }

int BitsOf(int dataType) {
  switch (dataType) {
    case dt1bit: return 1;
    case dt4bit: return 4;
    case dt8bit: return 8;
    case dt15bit:
    case dt16bit: return 16;
    case dt24bit: return 24;
    case dt32bit: return 32;
    default: return 0;  // numeric data: drawn through its ranges, never from levels
  }
}

bool Clip(TRect& r, int width, int height) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width - 1);
  r.Bottom = std::min(r.Bottom, height - 1);
  return r.Left <= r.Right && r.Top <= r.Bottom;
}

}  // namespace

void TZPictureLevels::Clear() {
  levels_.clear();
  map_ = nullptr;
  palette_.clear();
}

void TZPictureLevels::Changed(const TRect& rect) {
  TRect cells = rect;
  if (!Clip(cells, width_, height_)) return;
  for (std::size_t k = 0; k < levels_.size(); ++k) {
    TLevel& l = levels_[k];
    if (!l.Map) continue;
    // The level pixels whose cells take in a changed cell: pixel j's end at cell 2^k x j.
    TRect r{cells.Left >> k, cells.Top >> k, (cells.Right >> k) + 1, (cells.Bottom >> k) + 1};
    if (!Clip(r, l.Map->DataWidth(), l.Map->DataHeight())) continue;
    for (int ty = r.Top / TileSide; ty <= r.Bottom / TileSide; ++ty)
      for (int tx = r.Left / TileSide; tx <= r.Right / TileSide; ++tx)
        l.Made[static_cast<std::size_t>(ty) * l.TilesX + tx] = 0;
  }
}

int TZPictureLevels::FirstLevelOf(const TZDataBitMap& map) {
  // Levels of 4 bytes a pixel from level k on cost 4 / 4^k x 4/3 bytes a
  // picture pixel; at most a third of bits / 8 when 4^k >= 128 / bits.
  const int bits = BitsOf(map.DataType());
  if (bits == 0) return 0;
  int k = 1;
  while ((1 << (2 * k)) * bits < 128) ++k;
  return k;
}

std::size_t TZPictureLevels::Bytes() const {
  std::size_t n = 0;
  for (const TLevel& l : levels_)
    if (l.Map) n += l.Map->MappingSize();
  return n;
}

bool TZPictureLevels::SameSource(const TZDataBitMap& map) const {
  return map_ == &map && row0_ == map.Row0() && stride_ == map.Stride() && width_ == map.DataWidth() &&
         height_ == map.DataHeight() && type_ == map.DataType() && palette_ == map.Palette();
}

void TZPictureLevels::Remember(const TZDataBitMap& map) {
  map_ = &map;
  row0_ = map.Row0();
  stride_ = map.Stride();
  width_ = map.DataWidth();
  height_ = map.DataHeight();
  type_ = map.DataType();
  palette_ = map.Palette();
}

TZDataBitMap* TZPictureLevels::LevelFor(TZDataBitMap& map, const TZTransparency* transparency, double sx, double sy,
                                        const TRect& cells, int& factor) {
  factor = 1;
  const int first = FirstLevelOf(map);
  // A key colour or an alpha is decided a picture pixel at a time: a mean of pixels has neither.
  if (first == 0 || !map.Allocated() || (transparency && (transparency->Mode() & ~tmOpacity) != 0)) return nullptr;
  if (!(sx > 0 && sy > 0 && sx < 1 && sy < 1) || map.ResetSubRect(false)) return nullptr;
  // The coarsest level still at or above the resolution drawn.
  const double s = std::max(sx, sy);
  int k = 0;
  while (k < 16 && std::ldexp(1.0, -(k + 1)) >= s) ++k;
  if (k < first) return nullptr;
  if (!SameSource(map)) {
    Clear();
    Remember(map);
  }
  if (levels_.size() <= static_cast<std::size_t>(k)) levels_.resize(static_cast<std::size_t>(k) + 1);
  TLevel& l = levels_[static_cast<std::size_t>(k)];
  // As many pixels as the picture reduced by the resampler at this power of two.
  const int lw = (width_ >> k) + 1, lh = (height_ >> k) + 1;
  if (!l.Map) {
    auto level = std::make_unique<TZDataBitMap>();
    level->AllocateDataInMemory(lw, lh, 4, dt32bit, true);
    l.Map = std::move(level);
    l.TilesX = (lw + TileSide - 1) / TileSide;
    l.TilesY = (lh + TileSide - 1) / TileSide;
    l.Made.assign(static_cast<std::size_t>(l.TilesX) * l.TilesY, 0);
  }
  // The tiles under the cells drawn, with the few pixels around them that
  // the resampler's taps reach, made where they are not yet.
  TRect need{(cells.Left >> k) - 3, (cells.Top >> k) - 3, (cells.Right >> k) + 4, (cells.Bottom >> k) + 4};
  if (Clip(need, lw, lh)) {
    std::vector<TRect> missing;
    for (int ty = need.Top / TileSide; ty <= need.Bottom / TileSide; ++ty)
      for (int tx = need.Left / TileSide; tx <= need.Right / TileSide; ++tx) {
        std::uint8_t& made = l.Made[static_cast<std::size_t>(ty) * l.TilesX + tx];
        if (made) continue;
        made = 1;
        // Runs of missing tiles along a row go as one rectangle.
        const TRect tile{tx * TileSide, ty * TileSide, std::min(tx * TileSide + TileSide, lw) - 1,
                         std::min(ty * TileSide + TileSide, lh) - 1};
        if (!missing.empty() && missing.back().Top == tile.Top && missing.back().Right + 1 == tile.Left)
          missing.back().Right = tile.Right;
        else
          missing.push_back(tile);
      }
    if (!missing.empty()) Make(map, *l.Map, k, missing);
  }
  factor = 1 << k;
  return l.Map.get();
}

void TZPictureLevels::Make(const TZDataBitMap& map, TZDataBitMap& level, int k, const std::vector<TRect>& rects) {
  const int w = map.DataWidth(), h = map.DataHeight(), lw = level.DataWidth(), lh = level.DataHeight();
  const double scale = std::ldexp(1.0, -k);
  // The records the resampler builds for the box filter at this power of
  // two, so that level pixels are its reduced pixels, integer for integer.
  const float support = FilterSupportOf(sfBox);
  const int maxC = std::max(static_cast<int>(2 * support / scale + 2), static_cast<int>(2 * support + 2));
  TWeightList xs, ys;
  std::vector<std::int32_t> xBuffer, yBuffer;
  BuildWeights(xs, xBuffer, w, lw, scale, sfBox, FilterFunctionOf(sfBox), support, maxC);
  BuildWeights(ys, yBuffer, h, lh, scale, sfBox, FilterFunctionOf(sfBox), support, maxC);
  const bool indexed = map.DataType() == dt8bit;
  std::uint64_t palette[256];
  if (indexed) {
    const TPalArray& pal = map.Palette();
    for (int i = 0; i < 256; ++i) {
      const TPalEntry e = i < static_cast<int>(pal.size()) ? pal[static_cast<std::size_t>(i)] : TPalEntry{};
      palette[i] = Lanes(e.Blue | (e.Green << 8) | (static_cast<std::uint32_t>(e.Red) << 16) |
                         (static_cast<std::uint32_t>(e.Reserved) << 24));
    }
  }
  for (const TRect& r : rects) MakeRect(map, level, xs, ys, palette, r);
  level.SetModified(true);
}

void TZPictureLevels::MakeRect(const TZDataBitMap& map, TZDataBitMap& level, const TWeightList& xs,
                               const TWeightList& ys, const std::uint64_t* palette, const TRect& r) {
  const int w = map.DataWidth();
  const bool indexed = map.DataType() == dt8bit;
  // The picture columns the level pixels of r weigh.
  int x0 = w, x1 = 0;
  for (int lx = r.Left; lx <= r.Right; ++lx) {
    const TContributor& c = xs[static_cast<std::size_t>(lx)];
    if (c.Last < 0) continue;
    x0 = std::min(x0, c.First);
    x1 = std::max(x1, c.First + static_cast<int>(c.WeightsEnd - c.Weights));
  }
  x1 = std::min(x1, w);
  const int rows = r.Bottom - r.Top + 1, width = std::max(x1 - x0, 0);
  // The resampler's threads, a band of level rows each.
  const int workers = std::clamp(ResampleWorkers > 0 ? ResampleWorkers : EffectiveWorkerCount(0), 1, rows);
  RunBands(rows, workers, [&](int firstRow, int endRow) {
    std::vector<std::uint64_t> lanes(static_cast<std::size_t>(width));
    std::vector<std::int32_t> sums(static_cast<std::size_t>(width) * 4);
    std::vector<std::uint8_t> column(static_cast<std::size_t>(width) * 4);
    std::vector<std::uint32_t> converted(indexed ? 0 : lanes.size());
    for (int ly = r.Top + firstRow; ly < r.Top + endRow; ++ly) {
      std::uint8_t* out = level.Rows()[static_cast<std::size_t>(ly)];
      const TContributor& yc = ys[static_cast<std::size_t>(ly)];
      if (yc.Last < 0 || width == 0) {
        // No picture row under it: black, as the resampler draws it.
        std::memset(out + static_cast<std::ptrdiff_t>(r.Left) * 4, 0, static_cast<std::size_t>(r.Right - r.Left + 1) * 4);
        continue;
      }
      // The vertical pass: runs of taps of one weight add their pixels in
      // 16-bit lanes (at most 256 of them), then weigh the sum once.
      std::fill(sums.begin(), sums.end(), 0);
      const int taps = static_cast<int>(yc.WeightsEnd - yc.Weights);
      for (int t = 0; t < taps;) {
        const std::int32_t weight = yc.Weights[t];
        int end = t + 1;
        while (end < taps && end - t < 256 && yc.Weights[end] == weight) ++end;
        std::fill(lanes.begin(), lanes.end(), 0);
        for (; t < end; ++t) {
          const int y = yc.First + t;
          if (indexed) {
            const std::uint8_t* row = map.Rows()[static_cast<std::size_t>(y)] + x0;
            for (int x = 0; x < width; ++x) lanes[static_cast<std::size_t>(x)] += palette[row[x]];
          } else {
            ConvertDataRow(map, y, x0, width, converted.data());
            for (int x = 0; x < width; ++x)
              lanes[static_cast<std::size_t>(x)] += Lanes(converted[static_cast<std::size_t>(x)]);
          }
        }
        for (int x = 0; x < width; ++x)
          for (int ch = 0; ch < 4; ++ch)
            sums[4 * static_cast<std::size_t>(x) + ch] +=
                weight * static_cast<std::int32_t>((lanes[static_cast<std::size_t>(x)] >> (16 * ch)) & 0xFFFF);
      }
      for (std::size_t i = 0; i < column.size(); ++i) column[i] = Shifted(sums[i]);
      // The horizontal pass over those bytes.
      for (int lx = r.Left; lx <= r.Right; ++lx) {
        const TContributor& xc = xs[static_cast<std::size_t>(lx)];
        std::int32_t total[4] = {0, 0, 0, 0};
        if (xc.Last >= 0)
          for (const std::int32_t* wt = xc.Weights; wt != xc.WeightsEnd; ++wt) {
            const std::size_t c = static_cast<std::size_t>(xc.First + (wt - xc.Weights) - x0);
            if (c >= static_cast<std::size_t>(width)) continue;
            for (int ch = 0; ch < 4; ++ch) total[ch] += *wt * column[4 * c + ch];
          }
        for (int ch = 0; ch < 4; ++ch) out[4 * lx + ch] = Shifted(total[ch]);
      }
    }
  });
}
