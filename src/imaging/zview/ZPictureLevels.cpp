// Each level is made straight from the picture, not from the level before,
// so that its pixels do not depend on which zoom was shown first: a level is
// the resampler's box reduction of the picture at that power of two, so that
// drawn one to one it gives the bytes of the picture reduced.
#include "imaging/zview/ZPictureLevels.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "imaging/ZResample.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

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
    const TRect& d = l.Dirty;
    if (d.Left <= d.Right)
      r = {std::min(r.Left, d.Left), std::min(r.Top, d.Top), std::max(r.Right, d.Right), std::max(r.Bottom, d.Bottom)};
    // A small change is made again at the next draw; a larger one where and
    // when a view shows it.
    if (static_cast<std::int64_t>(r.Right - r.Left + 1) * (r.Bottom - r.Top + 1) <= TileSide * TileSide) {
      l.Dirty = r;
      continue;
    }
    for (int ty = r.Top / TileSide; ty <= r.Bottom / TileSide; ++ty)
      for (int tx = r.Left / TileSide; tx <= r.Right / TileSide; ++tx)
        l.Made[static_cast<std::size_t>(ty) * l.TilesX + tx] = 0;
    l.Dirty = {0, 0, -1, -1};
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
    if (l.Map) n += l.Map->MappingSize() + static_cast<std::size_t>(l.Map->Width()) * l.Map->Height() * 4;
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
    // Pixels in private memory, which the system gives a page at a time as
    // tiles are made; only the headers go in a named mapping.
    auto level = std::make_unique<TZDataBitMap>();
    try {
      l.Pixels = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(lw) * lh * 4);
      level->AllocateOverPixels(l.Pixels.get(), std::string(), lw, lh, pf32bit, true);
    } catch (const std::exception&) {
      l.Pixels.reset();
      return nullptr;  // no memory for it: the picture itself is drawn, as without levels
    }
    l.Map = std::move(level);
    l.TilesX = (lw + TileSide - 1) / TileSide;
    l.TilesY = (lh + TileSide - 1) / TileSide;
    l.Made.assign(static_cast<std::size_t>(l.TilesX) * l.TilesY, 0);
  }
  // The tiles under the cells drawn, with the few pixels around them that
  // the resampler's taps reach, made where they are not yet.
  TRect need{(cells.Left >> k) - 3, (cells.Top >> k) - 3, (cells.Right >> k) + 4, (cells.Bottom >> k) + 4};
  std::vector<TRect> missing;
  if (l.Dirty.Left <= l.Dirty.Right) {
    missing.push_back(l.Dirty);
    l.Dirty = {0, 0, -1, -1};
  }
  if (Clip(need, lw, lh)) {
    for (int ty = need.Top / TileSide; ty <= need.Bottom / TileSide; ++ty)
      for (int tx = need.Left / TileSide; tx <= need.Right / TileSide; ++tx) {
        std::uint8_t& made = l.Made[static_cast<std::size_t>(ty) * l.TilesX + tx];
        if (made) continue;
        made = 1;
        // Runs of missing tiles along a row go as one rectangle.
        const TRect tile{tx * TileSide, ty * TileSide, std::min(tx * TileSide + TileSide, lw) - 1,
                         std::min(ty * TileSide + TileSide, lh) - 1};
        if (!missing.empty() && missing.back().Top == tile.Top && missing.back().Bottom == tile.Bottom &&
            missing.back().Right + 1 == tile.Left)
          missing.back().Right = tile.Right;
        else
          missing.push_back(tile);
      }
  }
  // Runs of the same columns in rows one below the other go as one rectangle too.
  std::vector<TRect> merged;
  for (const TRect& r : missing) {
    if (!merged.empty() && merged.back().Left == r.Left && merged.back().Right == r.Right &&
        merged.back().Bottom + 1 == r.Top)
      merged.back().Bottom = r.Bottom;
    else
      merged.push_back(r);
  }
  if (!merged.empty()) Make(map, l, k, merged);
  factor = 1 << k;
  return l.Map.get();
}

void TZPictureLevels::Make(TZDataBitMap& map, TLevel& l, int k, const std::vector<TRect>& rects) {
  TZDataBitMap& level = *l.Map;
#ifdef MADV_POPULATE_WRITE
  // The pages of fresh rows in one call here, rather than as faults of every
  // band's thread at once, which wait on each other in the kernel.
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (const TRect& r : rects) {
    const auto first = reinterpret_cast<std::uintptr_t>(level.Rows()[static_cast<std::size_t>(r.Top)]);
    const auto end = reinterpret_cast<std::uintptr_t>(level.Rows()[static_cast<std::size_t>(r.Bottom)]) +
                     static_cast<std::uintptr_t>(level.Width()) * 4;
    const std::uintptr_t from = first / page * page;
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);  // a hint: failure changes nothing
  }
#endif
  // The resampler's own reduction at this power of two, on its threads: a
  // level pixel depends only on its record, so any part of it comes out as
  // in a reduction of the whole.
  const int f = 1 << k, w = map.DataWidth(), h = map.DataHeight();
  const double scale = std::ldexp(1.0, -k);
  // Kept with the level: a change of a few cells then makes a few pixels, not the weights of every row and column.
  if (!l.Weights) l.Weights = std::make_unique<TResampleCache>(false);
  for (const TRect& r : rects) {
    // Level pixel j takes cells up to f x j; the draw reaches a little past r.
    const TRect cells{std::max(0, (r.Left - 1) * f), std::max(0, (r.Top - 1) * f), std::min(w - 1, r.Right * f),
                      std::min(h - 1, r.Bottom * f)};
    ResampleDataBitmap(&map, &level, 0, 0, l.Weights.get(), true, nullptr, sfBox, cells, scale, scale);
  }
  level.SetModified(true);
}
