// Reduced copies of a view's picture, each level half the size of the one
// before, so that a draw far below full size reads a few megabytes instead of
// the whole picture. A level is the 32-bit picture the resampler's box filter
// makes at its power of two, made a tile at a time where a view first needs
// it, and made again where the picture is reported changed.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"
#include "imaging/ZTransparency.h"

class TZPictureLevels {
public:
  // Forgets every level (another picture, or all of its pixels changed).
  void Clear();
  // The pixels of rect (picture cells, inclusive) changed.
  void Changed(const TRect& rect);

  // The level to draw map from at scales sx and sy, with its factor (2, 4,
  // 8 ...: one level pixel is factor x factor picture pixels); null when the
  // picture itself is to be drawn. Levels serve reductions on both axes of
  // colour pictures drawn opaque or with an opacity only, whose working
  // rectangle is the whole picture. A picture other than the last one, or
  // one whose size, rows or palette moved, drops the levels first.
  // Only the parts under cells (picture cells to be drawn, inclusive) are made.
  TZDataBitMap* LevelFor(TZDataBitMap& map, const TZTransparency* transparency, double sx, double sy,
                         const TRect& cells, int& factor);

  // The finest level made for map: levels together take at most a third of
  // the picture's bytes.
  static int FirstLevelOf(const TZDataBitMap& map);
  // Bytes held by the levels.
  std::size_t Bytes() const;

private:
  // Levels are made in square tiles of this many pixels, as the views need them.
  static constexpr int TileSide = 128;
  struct TLevel {
    std::unique_ptr<std::uint8_t[]> Pixels;  // Map's rows, which outlive it
    std::unique_ptr<TZDataBitMap> Map;
    std::vector<std::uint8_t> Made;  // a tile's pixels are those of the picture as it is
    TRect Dirty{0, 0, -1, -1};       // level pixels of made tiles to make again, inclusive
    int TilesX = 0, TilesY = 0;
    // The reduction's weights, which depend only on the picture's size.
    std::unique_ptr<TResampleCache> Weights;
  };
  bool SameSource(const TZDataBitMap& map) const;
  void Remember(const TZDataBitMap& map);
  // Level pixels of rects (level cells, inclusive) from the picture.
  static void Make(TZDataBitMap& map, TLevel& level, int k, const std::vector<TRect>& rects);

  std::vector<TLevel> levels_;  // index: the level's power of two
  const TZDataBitMap* map_ = nullptr;
  const std::uint8_t* row0_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  int width_ = 0, height_ = 0, type_ = 0;
  TPalArray palette_;
};
