// The levels grow the base weave's warp floats one cell at a time, rows taken
// in spread order so neighbouring rows do not thicken together. Degenerate
// weaves (one end wide) keep the base weave as their only level, where the
// level count formula would give none.
#include "jacquard/ShadedWeave.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"

bool ShadedMethodSmooth = false;

namespace {

// Vertical levels are defined for square weaves; others are tiled square first.
constexpr int ShadedMaxSquareSide = 256;
// The square side n costs (n - 1) * (n - 1) levels of n * n bytes, so a side of 181 (about 1061
// million bytes) still fits and 182 (about 1085 million) does not.
constexpr std::int64_t ShadedMaxLevelBytes = std::int64_t(1) << 30;

// Bytes of the level picture Build would make, and whether its levels stack
// vertically (a non-square weave whose square passes the limit goes side by side).
std::int64_t ShadedLevelBytes(std::int64_t w, std::int64_t h, bool& vertical) {
  // The smallest square holding whole repeats both ways has the least common multiple as its side:
  // a 6 x 4 weave becomes 12 x 12. This choice must match the one in Build, or the size checked is
  // not the size allocated.
  if (vertical && w != h) {
    const std::int64_t side = std::lcm(w, h);
    if (side <= ShadedMaxSquareSide) w = h = side;
    else vertical = false;
  }
  const std::int64_t n = vertical ? h : w;
  // For n = 1 the formula gives 0; the floor of 1 keeps the base weave as a level.
  return std::max((n - 2) * n + 1, std::int64_t(1)) * w * h;
}

std::unique_ptr<TDibImage> ShadedNewImage(int w, int h) {
  auto image = std::make_unique<TDibImage>();
  image->CreateDib(w, h, 8, BI_RGB, 256);
  image->SetGreyPalette();
  return image;
}

std::unique_ptr<TDibImage> ShadedTiledWeave(const TDibImage& weave, int side) {
  auto tiled = ShadedNewImage(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      tiled->SetByte(x, y, weave.GetByte(x % weave.GetWidth(), y % weave.GetHeight()));
  return tiled;
}

}  // namespace

void SpreadOrder(std::vector<std::int32_t>& seq, int count) {
  seq.clear();
  for (int i = 0; i < count; i += 2) seq.push_back(i);
  for (int i = 1; i < count; i += 2) seq.push_back(i);
}

// Works in two passes: the first marks the warp points, the second lets each of them cast a
// falling ramp of thresholds to its right, wrapping round the row. A row without warp points keeps
// thresholds of 0 and so shows weft at any grey.
void TPattern::Build(const TDibImage& weave) {
  Width = weave.GetWidth();
  Height = weave.GetHeight();
  Thresholds.assign(std::size_t(Width) * std::size_t(Height), 0.0);
  Marks.assign(Thresholds.size(), 0);
  const int bits = weave.GetBitCount();
  for (int i = 0; i < Height; ++i) {
    const std::uint8_t* row = weave.GetScanLine(i);
    for (int j = 0; j < Width; ++j) {
      // Bitmaps of other depths than 8 and 24 bits mark no warp point at all.
      const bool warp = (bits == 8 && row[j] == 0) || (bits == 24 && row[3 * j] == 0);
      Marks[std::size_t(i) * std::size_t(Width) + std::size_t(j)] = warp ? 1 : 0;
    }
  }
  for (int i = 0; i < Height; ++i)
    for (int j = 0; j < Width; ++j) {
      if (!Marks[std::size_t(i) * std::size_t(Width) + std::size_t(j)]) continue;
      double* row = &Thresholds[std::size_t(i) * std::size_t(Width)];
      if (Width == 1) {  // the linear fall needs two cells: the warp point stays up
        row[0] = 256.0;
        continue;
      }
      // In a row 5 wide the ramp is 256, 192, 128, 64, 0. No grey reaches 256, so the warp point
      // itself stays up even on white, and darker greys lengthen its float. Where ramps overlap
      // the higher threshold wins.
      for (int d = 0; d < Width; ++d) {
        const double v = double(Width - d - 1) / double(Width - 1) * 256.0;
        double& t = row[(j + d) % Width];
        if (v > t) t = v;
      }
    }
}

std::uint8_t TPattern::GetPoint(std::int64_t x, std::int64_t y, std::uint8_t grey) const {
  if (Width <= 0 || Height <= 0) return 255;
  return PointAt(int(x % Width), int(y % Height), grey);
}

std::uint8_t TPattern::PointAt(int column, int row, std::uint8_t grey) const {
  const double t = Thresholds[std::size_t(Height - 1 - row) * std::size_t(Width) + std::size_t(column)];
  return double(grey) >= t ? 255 : 0;
}

TShadedWeave::TShadedWeave() : LevelImage(std::make_unique<TDibImage>()) {}
TShadedWeave::~TShadedWeave() = default;

// The smooth method stores one threshold a cell and no level picture, and an empty weave has no
// levels, so neither can be too large.
bool ShadedWeaveFits(const TDibImage& weave, bool vertical) {
  if (ShadedMethodSmooth || weave.GetWidth() <= 0 || weave.GetHeight() <= 0) return true;
  return ShadedLevelBytes(weave.GetWidth(), weave.GetHeight(), vertical) <= ShadedMaxLevelBytes;
}

// Width and Height may change here when a vertical weave is tiled square, so callers must wrap
// their coordinates with the values found afterwards. An empty weave also returns true; its
// LevelCount of 0 makes GetPoint answer weft up.
bool TShadedWeave::Build(const TDibImage& weave) {
  smooth_ = ShadedMethodSmooth;
  Width = weave.GetWidth();
  Height = weave.GetHeight();
  LevelCount = 0;
  if (Width <= 0 || Height <= 0) return true;
  if (smooth_) {
    pattern_.Build(weave);
    return true;
  }
  if (!ShadedWeaveFits(weave, Vertical)) return false;
  if (Vertical && Width != Height) {
    const std::int64_t side = std::lcm(std::int64_t(Width), std::int64_t(Height));
    if (side <= ShadedMaxSquareSide) {
      auto square = ShadedTiledWeave(weave, int(side));
      Width = Height = int(side);
      BuildVertical(*square);
      return true;
    }
    // The square would be too large, so the levels go side by side. The flag must change too,
    // because PointAt uses it to find a level in the picture.
    Vertical = false;
  }
  if (Vertical) BuildVertical(weave);
  else BuildHorizontal(weave);
  return true;
}

// Level 0 is the base weave, and each further level is the one before it with one row thickened,
// so a darker level keeps all the warp points of a lighter one. A weave of 4 x 4 gets 9 levels: 8
// steps, which add two cells to each warp point and still leave a weft cell beside a lone one.
void TShadedWeave::BuildHorizontal(const TDibImage& weave) {
  const int w = Width, h = Height;
  LevelCount = std::max((w - 2) * w + 1, 1);
  LevelImage = ShadedNewImage(LevelCount * w, h);
  std::vector<std::uint8_t> work(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) std::memcpy(&work[std::size_t(y) * std::size_t(w)], weave.GetScanLine(y), std::size_t(w));
  auto store = [&](int level) {
    for (int y = 0; y < h; ++y)
      std::memcpy(LevelImage->GetScanLine(y) + std::size_t(level) * std::size_t(w), &work[std::size_t(y) * std::size_t(w)],
                  std::size_t(w));
  };
  store(0);
  std::vector<std::int32_t> order;
  SpreadOrder(order, h);
  for (int i = 1; i < LevelCount; ++i) {
    // Rows are visited from the bottom in spread order: for h = 4 the steps 1 to 4 thicken rows 3,
    // 1, 2, 0. After each round of h steps j grows by one and the next cell of each float is set.
    const int f = h - 1 - order[std::size_t((i - 1) % h)];
    const int j = (i - 1) / h + 1;
    const std::uint8_t* base = weave.GetScanLine(f);
    std::uint8_t* row = &work[std::size_t(f) * std::size_t(w)];
    // The warp points are read from the base weave, not from the work copy; otherwise cells added
    // earlier would grow floats of their own.
    for (int x = 0; x < w; ++x)
      if (base[x] != 255) row[(x + j) % w] = 0;
    store(i);
  }
}

void TShadedWeave::BuildVertical(const TDibImage& weave) {
  const int w = Width, h = Height;
  LevelCount = std::max((h - 2) * h + 1, 1);
  LevelImage = ShadedNewImage(w, LevelCount * h);
  for (int level = 0; level < LevelCount; ++level)
    for (int y = 0; y < h; ++y) std::memcpy(LevelImage->GetScanLine(level * h + y), weave.GetScanLine(y), std::size_t(w));
  // Only the topmost warp point of a column is extended; further ones in the same column stay as
  // the base weave has them.
  std::vector<int> first(std::size_t(w), 0);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (weave.GetByte(x, y) == 0) {
        first[std::size_t(x)] = y;
        break;
      }
  const int runs = LevelCount - 1;
  // The number of cells added below a column's warp point at step j, rising by one every h steps
  // and starting later for columns further right. With h = 4 and j = 5, columns 0 and 1 get 2
  // cells, columns 2 and 3 get 1.
  auto run = [&](int x, int j) { return j >= x ? (j - x) / h + 1 : 0; };
  for (int j = 0; j < runs; ++j)
    for (int x = 0; x < w; ++x) {
      if (run(h - 1 - x, j) <= 0) continue;
      const int count = run(x, j);
      // Step j writes level j + 1, leaving level 0 as the base weave. The remainder by h wraps a
      // float inside its own level instead of running into the next.
      for (int n = 0; n < count; ++n) LevelImage->SetByte(x, (j + 1) * h + (first[std::size_t(x)] + n + 1) % h, 0);
    }
}

std::uint8_t TShadedWeave::GetPoint(std::int64_t x, std::int64_t y, std::uint8_t grey) const {
  if (smooth_) return pattern_.GetPoint(x, y, grey);
  if (LevelCount <= 0) return 255;
  return PointAt(int(x % Width), int(y % Height), grey);
}

std::uint8_t TShadedWeave::PointAt(int column, int row, std::uint8_t grey) const {
  if (smooth_) return pattern_.Width > 0 && pattern_.Height > 0 ? pattern_.PointAt(column, row, grey) : 255;
  if (LevelCount <= 0) return 255;
  // Darker greys choose higher levels. With 9 levels, grey 255 gives -1, raised to 0; grey 128
  // gives 127 * 9 / 255 - 1 = 3; grey 0 gives 8, the last one.
  const int e = std::max((255 - int(grey)) * LevelCount / 255 - 1, 0);
  if (Vertical) return LevelImage->GetByte(column, row + e * Height);
  return LevelImage->GetByte(column + e * Width, Height - 1 - row);
}

void ScaleDataBitmapBlocks(const TZDataBitMap& source, std::shared_ptr<TZDataBitMap>& target, int factorX,
                           int factorY) {
  const int sw = source.Width(), sh = source.Height();
  const int bpp = source.PixelFormat() == pf8bit ? 1 : 3;
  TPalArray palette = source.Palette();
  // The palette is cut to the colours the source really uses; a colour count of 0 leaves it whole.
  if (source.ColorCount() > 0 && std::size_t(source.ColorCount()) < palette.size()) palette.resize(std::size_t(source.ColorCount()));
  auto map = std::make_shared<TZDataBitMap>();
  // an empty name lets the mapping make and own its file in the private temporary folder
  map->Allocate(mmDisk, std::string(), sw * factorX, sh * factorY, source.PixelFormat(), false, palette);
  for (int i = 0; i < sh; ++i) {
    const std::uint8_t* in = source.Rows()[std::size_t(i)];
    for (int r = 0; r < factorY; ++r) {
      std::uint8_t* out = map->Rows()[std::size_t(i) * std::size_t(factorY) + std::size_t(r)];
      for (int x = 0; x < sw; ++x)
        for (int f = 0; f < factorX; ++f)
          std::memcpy(out + (std::size_t(x) * std::size_t(factorX) + std::size_t(f)) * std::size_t(bpp),
                      in + std::size_t(x) * std::size_t(bpp), std::size_t(bpp));
    }
  }
  // The target is replaced last, so the source may be the map it held until now.
  target = std::move(map);
}
