#include "document/formats/VirtualYarnPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"
#include "platform/UserInterface.h"

namespace {

constexpr int YarnHeight = 20;
// Bounds of the values a hand-made record may bring, far above what the
// designer offers: the loops and tables below stay small.
constexpr int MaxSegmentsPerColour = 100;
constexpr int MaxSegmentLength = 1 << 16;
constexpr int MaxSegmentLengthRange = 1000;
constexpr int MaxColourShare = 1000;
constexpr int MaxIrregularVariation = 200;
// Columns a gradient yarn's unit is at least wide: far below what any count
// and twist of the designer give (about 2e-6).
constexpr double MinGradientUnit = 1e-10;

std::uint8_t ClampByte(std::int64_t v) { return std::uint8_t(std::clamp<std::int64_t>(v, 0, 255)); }

int Wrap(std::int64_t x, int width) { return int(delphi::WrapIndex(x, width)); }

// Columns from a real size: the sizes of strange records stay in range.
int Columns(double v) {
  if (!std::isfinite(v)) return 1;
  return int(std::clamp<double>(double(delphi::Round(v)), 1.0, double(MaxVirtualYarnWidth)));
}

bool Drawable(const TDibImage& p) { return p.IsValid() && p.GetBitCount() == 32 && p.GetWidth() > 0; }

std::uint8_t* Pixel(const TDibImage& p, int column, int row) { return p.GetScanLine(row) + 4 * std::size_t(column); }

void Put(const TDibImage& p, int column, int row, const TYarnColour& c) { std::memcpy(Pixel(p, column, row), c.data(), 4); }

TYarnColour Get(const TDibImage& p, int column, int row) {
  TYarnColour c;
  std::memcpy(c.data(), Pixel(p, column, row), 4);
  return c;
}

// The zones of a band of width columns and height rows: the top rows
// 0..t-1, the middle t..2t-1, the bottom 2t..height-1, and the width e of
// the strips at its start and end.
struct TBandGeometry {
  int t = 0, e = 0;
  TBandGeometry(int width, int height) {
    t = int(delphi::Round(height / 3.0));
    e = std::min<int>(2 * t, int(delphi::Round(width / 3.0)));
  }
};

int RowShift(int row, float slope) { return int(std::clamp<std::int64_t>(delphi::Round(double(row) * double(slope)), -(1 << 30), 1 << 30)); }

// Calls draw(row, band column, picture column) over the band's pixels.
template <class TDraw>
void ForBandPixels(const TDibImage& p, int x, int width, int height, float slope, TDraw draw) {
  const int w = p.GetWidth(), rows = std::min(height, p.GetHeight());
  for (int j = 0; j < rows; ++j) {
    const std::int64_t start = std::int64_t(x) + RowShift(j, slope);
    for (int k = 0; k < width; ++k) draw(j, k, Wrap(start + k, w));
  }
}

// The columns a one-pixel line from (0, 0) to (dx, dy) covers in each row,
// without its end point (Bresenham): lo[row] to hi[row].
void WrappedLineSpans(int dx, int dy, std::vector<std::int64_t>& lo, std::vector<std::int64_t>& hi) {
  const std::int64_t ax = std::abs(std::int64_t(dx)), ay = std::abs(std::int64_t(dy));
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  std::int64_t err = ax - ay, x = 0;
  int y = 0;
  const auto take = [&](std::int64_t column) {
    if (y >= 0 && std::size_t(y) < lo.size()) {
      lo[std::size_t(y)] = std::min(lo[std::size_t(y)], column);
      hi[std::size_t(y)] = std::max(hi[std::size_t(y)], column);
    }
  };
  while (x != dx || y != dy) {
    // The steps along x alone before the next row, taken at once: a steep
    // twist makes a line of a few rows millions of columns long.
    if (2 * err >= ax && x != dx) {
      const std::int64_t k = std::min(ay > 0 ? (2 * err - ax) / (2 * ay) + 1 : ax, std::abs(dx - x));
      take(x);
      take(x + sx * (k - 1));
      x += sx * k;
      err -= ay * k;
      continue;
    }
    take(x);
    const std::int64_t e2 = 2 * err;
    if (e2 > -ay) {
      err -= ay;
      x += sx;
    }
    if (e2 < ax) {
      err += ax;
      y += sy;
    }
  }
}

// Tone 1 of a weighted-list entry drawn at random; with an empty list
// (every weight 0) the first colour.
TYarnColour RandomWeightedColour(TYarnDrawState& s) {
  if (s.WeightedCount() == 0) return s.Tones(0)[1];
  return s.WeightedTones(s.Random(s.WeightedCount()))[1];
}

}  // namespace

int TYarnDrawState::Random(int n) {
  if (n < 1) return 0;
  return int((std::uint64_t(Generator()) * std::uint64_t(n)) >> 32);
}

const TYarnTones& TYarnDrawState::WeightedTones(int k) const {
  const auto it = std::upper_bound(WeightedEnds.begin(), WeightedEnds.end(), k);
  return Palette[std::size_t(std::min<std::ptrdiff_t>(it - WeightedEnds.begin(), YarnDrawColourCount - 1))];
}

const TYarnTones& TYarnDrawState::Tones(int i) const { return Palette[std::size_t(std::clamp(i, 0, YarnDrawColourCount - 1))]; }

TYarnColour YarnLighten(TYarnColour c, int s) {
  c[0] = ClampByte(std::int64_t(c[0]) + s);
  return c;
}

TYarnColour YarnDarken(TYarnColour c, int s) {
  c[0] = ClampByte(std::int64_t(c[0]) - s);
  return c;
}

TYarnTones YarnTonesOf(const TLabBytes& lab, int shadeAmount) {
  const TYarnColour c{lab[0], lab[1], lab[2], 255};
  return {YarnLighten(c, shadeAmount), c, YarnDarken(c, shadeAmount)};
}

void YarnShadeRows(TDibImage& p, int amount, bool shiny) {
  if (!Drawable(p)) return;
  const int w = p.GetWidth(), h = p.GetHeight();
  if (!shiny) {
    for (int y = 0; y < h; ++y) {
      const std::int64_t delta = std::int64_t(y - 10) * amount / 10;
      std::uint8_t* row = p.GetScanLine(y);
      for (int x = 0; x < w; ++x) row[4 * x] = ClampByte(row[4 * x] - delta);
    }
    return;
  }
  const std::uint8_t* top = p.GetScanLine(0);
  std::vector<std::uint8_t> first(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) first[std::size_t(x)] = top[4 * x];
  for (int i = 0; i < 10; ++i) {
    const std::int64_t delta = std::int64_t(i - 5) * amount / 5;
    for (int row : {9 - i, 10 + i}) {
      if (row >= h) continue;
      std::uint8_t* line = p.GetScanLine(row);
      for (int x = 0; x < w; ++x) line[4 * x] = ClampByte(first[std::size_t(x)] - delta);
    }
  }
}

void YarnPrewashLighten(TDibImage& p, int percent) {
  if (!Drawable(p)) return;
  const int w = p.GetWidth();
  // A one-column picture is its own ends.
  if (w < 2) return;
  const std::int64_t a = delphi::Round(double(percent) * 2.55);
  std::vector<std::int64_t> add(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x)
    add[std::size_t(x)] = delphi::Round(std::sin(std::numbers::pi * x / double(w - 1)) * double(a));
  for (int y = 0; y < p.GetHeight(); ++y) {
    std::uint8_t* row = p.GetScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[4 * x + 3] == 255) row[4 * x] = ClampByte(std::min<std::int64_t>(row[4 * x] + add[std::size_t(x)], 255));
  }
}

TLabBytes YarnAverageColor(const TDibImage& p, TYarnDrawState& s, int colourCount, int yarnType) {
  TLabBytes lab;
  if (colourCount > 1 || yarnType > 1) {
    std::uint64_t sum[3] = {}, n = 0;
    if (p.IsValid() && p.GetBitCount() == 32)
      for (int y = 0; y < p.GetHeight(); ++y) {
        const std::uint8_t* row = p.GetScanLine(y);
        for (int x = 0; x < p.GetWidth(); ++x, row += 4) {
          if (row[3] != 255) continue;
          for (int i = 0; i < 3; ++i) sum[i] += row[i];
          ++n;
        }
      }
    n = std::max<std::uint64_t>(n, 1);
    for (int i = 0; i < 3; ++i) lab[std::size_t(i)] = ClampByte(delphi::Round(double(sum[i]) / double(n)));
  } else {
    const TYarnColour& c = s.Tones(0)[1];
    lab = {c[0], c[1], c[2]};
  }
  s.MeanColour = lab;
  return lab;
}

void YarnDrawTripleBand(TDibImage& p, const TYarnDrawState& s, int x, int width, int height, int colourIndex,
                        float slope) {
  if (!Drawable(p) || width <= 0) return;
  const TYarnTones& tones = s.Tones(colourIndex);
  const TBandGeometry g(width, height);
  const bool middleStrips = height - g.t >= g.t;
  ForBandPixels(p, x, width, height, slope, [&](int j, int k, int column) {
    int tone = j < g.t ? 0 : (j < 2 * g.t ? 1 : 2);
    if (j < g.t && k < g.e) tone = 1;
    if (middleStrips && j >= g.t && j <= height - g.t) {
      if (k < g.e) tone = 2;
      if (k >= width - g.e) tone = 0;
    }
    if (j >= height - g.t + 1 && k >= width - g.e) tone = 1;
    Put(p, column, j, tones[std::size_t(tone)]);
  });
}

void YarnShadeBandEdges(TDibImage& p, const TYarnDrawState& s, int x, int width, int height, int mode, float slope) {
  if (!Drawable(p) || width <= 0) return;
  const TBandGeometry g(width, height);
  const int amount = s.ShadeAmount;
  ForBandPixels(p, x, width, height, slope, [&](int j, int k, int column) {
    TYarnColour c = Get(p, column, j);
    if (j >= 2 * g.t && k <= 2 * g.e - 2) c = YarnDarken(c, amount);
    if (j < g.t && k >= g.e) c = YarnLighten(c, amount);
    if (mode != 2 && j >= g.t && j <= height - g.t) {
      if (k < g.e) c = YarnDarken(c, amount);
      if (k >= width - g.e) c = YarnLighten(c, amount);
    }
    Put(p, column, j, c);
  });
}

void YarnDrawSpeckle(TDibImage& p, TYarnDrawState& s, int x, int width, int cellSize) {
  if (!Drawable(p) || width <= 0) return;
  const int h = p.GetHeight(), w = p.GetWidth();
  const int cell = std::max(cellSize, 1);
  // The work picture of 4 x width by 4 x h pixels, as its squares.
  const std::int64_t workWidth = 4 * std::int64_t(width), workHeight = 4 * std::int64_t(h);
  const std::int64_t across = workWidth / cell + 1, down = workHeight / cell + 1;
  std::vector<TYarnColour> squares(std::size_t(across * down));
  for (std::int64_t sy = 0; sy < down; ++sy)
    for (std::int64_t sx = 0; sx < across; ++sx) squares[std::size_t(sy * across + sx)] = RandomWeightedColour(s);
  // Nearest neighbour: yarn pixel (i, y) takes the work pixel at the middle of its 4 x 4 block.
  for (int y = 0; y < h; ++y) {
    const std::int64_t sy = (4 * std::int64_t(y) + 2) / cell;
    for (int i = 0; i < width; ++i) {
      const std::int64_t sx = (4 * std::int64_t(i) + 2) / cell;
      Put(p, Wrap(std::int64_t(x) + i, w), y, squares[std::size_t(sy * across + sx)]);
    }
  }
}

namespace {

// The colours of a run's lines, drawn as YarnDrawRandomStripes draws them.
std::vector<TYarnColour> StripeColours(TYarnDrawState& s, int count, int run) {
  TYarnColour colour = RandomWeightedColour(s);
  if (count <= 0) return {};
  std::vector<TYarnColour> colours(static_cast<std::size_t>(count));
  int c = 0;
  for (auto& line : colours) {
    if (c == run) colour = RandomWeightedColour(s);
    if (++c > run) c = 0;
    line = colour;
  }
  return colours;
}

// Every line is the first one moved k columns on, and a later line covers
// an earlier one: position q of a row's run of lines shows line min(q, count - 1).
// Drawn that way, a steep twist costs a row's width, not lines x length.
struct TStripeSpans {
  int From = 0, Rows = 0;
  std::vector<std::int64_t> Lo, Hi;
  TStripeSpans(int height, float slope) {
    From = RowShift(1, slope);
    const int to = RowShift(std::max(height - 1, 0), slope);
    Rows = std::max(height, 0) + 1;
    Lo.assign(static_cast<std::size_t>(Rows), INT64_MAX);
    Hi.assign(static_cast<std::size_t>(Rows), INT64_MIN);
    WrappedLineSpans(to - From, height, Lo, Hi);
  }
};

}  // namespace

void YarnDrawRandomStripes(TDibImage& p, TYarnDrawState& s, int x, int count, int height, int run, float slope) {
  if (!Drawable(p)) return;
  const std::vector<TYarnColour> colours = StripeColours(s, count, run);
  if (colours.empty()) return;
  const TStripeSpans spans(height, slope);
  const int w = p.GetWidth();
  const std::int64_t start = Wrap(std::int64_t(x) + spans.From, w);
  for (int y = 0; y < std::min(spans.Rows, p.GetHeight()); ++y) {
    const std::int64_t lo = spans.Lo[std::size_t(y)], hi = spans.Hi[std::size_t(y)];
    if (lo > hi) continue;
    const std::int64_t length = hi - lo + count;
    // A run longer than the picture wraps: only its last w positions show.
    for (std::int64_t q = std::max<std::int64_t>(0, length - w); q < length; ++q)
      Put(p, Wrap(start + lo + q, w), y, colours[std::size_t(std::min<std::int64_t>(q, count - 1))]);
  }
}

void YarnDrawRandomStripeBlocks(TDibImage& p, TYarnDrawState& s, int blocks, int block, int height, int run, float slope) {
  const bool drawable = Drawable(p);
  std::vector<std::vector<TYarnColour>> colours(static_cast<std::size_t>(std::max(blocks, 0)));
  for (int j = 0; j < blocks; ++j) {
    YarnBuildWeightedColors(s, j);
    if (drawable) colours[std::size_t(j)] = StripeColours(s, block, run);
  }
  if (!drawable || block <= 0) return;
  // Each row is painted from the last block back, each pixel once: the
  // next column not painted yet, with its chain shortened as it is followed.
  const TStripeSpans spans(height, slope);
  const int w = p.GetWidth();
  std::vector<int> next(static_cast<std::size_t>(w) + 1);
  const auto unpainted = [&](int i) {
    int r = i;
    while (next[std::size_t(r)] != r) r = next[std::size_t(r)];
    while (next[std::size_t(i)] != r) i = std::exchange(next[std::size_t(i)], r);
    return r;
  };
  for (int y = 0; y < std::min(spans.Rows, p.GetHeight()); ++y) {
    const std::int64_t lo = spans.Lo[std::size_t(y)], hi = spans.Hi[std::size_t(y)];
    if (lo > hi) continue;
    for (int i = 0; i <= w; ++i) next[std::size_t(i)] = i;
    const std::int64_t length = hi - lo + block, first = std::max<std::int64_t>(0, length - w);
    const std::int64_t n = length - first;  // at most w columns, each once
    for (int j = blocks - 1; j >= 0; --j) {
      const auto& lines = colours[std::size_t(j)];
      const int a = Wrap(Wrap(std::int64_t(j) * block + spans.From, w) + lo + first, w);
      const auto paint = [&](int from, int to) {
        for (int c = unpainted(from); c < to; c = unpainted(c + 1)) {
          const std::int64_t q = first + (c - a + w) % w;
          Put(p, c, y, lines[std::size_t(std::min<std::int64_t>(q, block - 1))]);
          next[std::size_t(c)] = c + 1;
        }
      };
      paint(a, int(std::min<std::int64_t>(a + n, w)));
      if (a + n > w) paint(0, int(a + n - w));
    }
  }
}

TYarnColour YarnBlendColor(TYarnColour from, TYarnColour to, int step, int steps) {
  TYarnColour c = from;
  c[3] = 255;
  if (steps == 0) return c;
  const double divisor = double(float(steps));
  for (int i = 0; i < 3; ++i) {
    const int a = from[std::size_t(i)], b = to[std::size_t(i)];
    const std::int64_t delta = delphi::Round(double(std::abs(b - a)) / divisor * double(step));
    c[std::size_t(i)] = std::uint8_t((a < b ? a + delta : a - delta) & 0xFF);
  }
  return c;
}

void YarnDrawGradientBand(TDibImage& p, const TYarnDrawState& s, int x, int width, int height, int fromIndex,
                          int toIndex, float slope) {
  if (!Drawable(p) || width <= 0) return;
  const TYarnColour& a = s.Tones(fromIndex)[1];
  const TYarnColour& b = s.Tones(toIndex)[1];
  const int amount = s.ShadeAmount;
  const TBandGeometry g(width, height);
  const bool middleStrips = height - g.t >= g.t;
  std::vector<TYarnColour> base(static_cast<std::size_t>(width));
  for (int k = 0; k < width; ++k) base[std::size_t(k)] = YarnBlendColor(a, b, k, width - 1);
  ForBandPixels(p, x, width, height, slope, [&](int j, int k, int column) {
    const TYarnColour& m = base[std::size_t(k)];
    TYarnColour c = j < g.t ? YarnLighten(m, amount) : (j < 2 * g.t ? m : YarnDarken(m, amount));
    if (j < g.t && k < g.e) c = YarnDarken(c, amount);
    if (middleStrips && j >= g.t && j <= height - g.t) {
      if (k < g.e) c = YarnDarken(c, amount);
      if (k >= width - g.e) c = YarnLighten(c, amount);
    }
    if (j >= height - g.t + 1 && k >= width - g.e) c = YarnLighten(c, amount);
    Put(p, column, j, c);
  });
}

void YarnDrawGradientRows(TDibImage& p, const TYarnDrawState& s, int x, int width, int fromIndex, int toIndex,
                          int height) {
  if (!Drawable(p) || width <= 0) return;
  const TYarnColour& a = s.Tones(fromIndex)[1];
  const TYarnColour& b = s.Tones(toIndex)[1];
  const double q = double(float(height) / 4.0f);
  const int rows = std::min(height, p.GetHeight());
  for (int j = 0; j < width; ++j) {
    const TYarnColour base = YarnBlendColor(a, b, j, width - 1);
    const int column = Wrap(std::int64_t(x) + j, p.GetWidth());
    for (int i = 0; i < rows; ++i)
      Put(p, column, i, i < q ? YarnLighten(base, s.ShadeAmount) : (i > 3 * q ? YarnDarken(base, s.ShadeAmount) : base));
  }
}

void YarnDrawToneRows(TDibImage& p, const TYarnDrawState& s, int x, int width, int colourIndex, int height) {
  if (!Drawable(p) || width <= 0) return;
  const TYarnTones& tones = s.Tones(colourIndex);
  const double quarter = height / 4.0;
  const int rows = std::min(height, p.GetHeight());
  for (int j = 0; j < width; ++j) {
    const int column = Wrap(std::int64_t(x) + j, p.GetWidth());
    for (int i = 0; i < rows; ++i) Put(p, column, i, tones[i < quarter ? 0 : (i > 3 * quarter ? 2 : 1)]);
  }
}

void YarnMirror(TDibImage& p) {
  if (Drawable(p)) MirrorDib32Horizontal(p);
}

void YarnIrregularLengths(std::shared_ptr<TDibImage>& picture, TYarnDrawState& s, int variation, int& count) {
  if (!picture || !Drawable(*picture)) return;
  const int w = picture->GetWidth(), h = picture->GetHeight();
  variation = std::clamp(variation, 0, MaxIrregularVariation);
  // More copies than the widest picture has columns can never fit.
  count = std::min(count, MaxIrregularYarnWidth);
  std::vector<std::int64_t> lengths;
  std::int64_t sum = 0;
  for (;;) {
    // Fewer than two copies would be the picture itself (or nothing).
    if (count < 2) return;
    lengths.assign(std::size_t(count), w);
    sum = w;
    for (int i = 1; i < count; ++i) {
      const std::int64_t percent = 100 + s.Random(2 * variation) - variation / 2;
      lengths[std::size_t(i)] = std::max<std::int64_t>(std::int64_t(w) * percent / 100, 1);
      sum += lengths[std::size_t(i)];
    }
    if (sum <= MaxIrregularYarnWidth) break;
    count /= std::max<int>(2, int(delphi::Round(double(sum) / MaxIrregularYarnWidth)));
  }
  auto out = std::make_shared<TDibImage>(picture->UseDiskMemory());
  // Every pixel is written below.
  if (!out->CreateDib32Unset(int(sum), h)) return;
  // The source column of every column out, then row by row: a column at a
  // time strides the whole picture for each pixel.
  std::vector<std::uint32_t> sources(static_cast<std::size_t>(sum));
  std::size_t at = 0;
  for (const std::int64_t length : lengths)
    for (std::int64_t c = 0; c < length; ++c) sources[at++] = std::uint32_t(c * w / length);
  // 32-bit rows are word-aligned.
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(picture->GetScanLine(y));
    auto* row = reinterpret_cast<std::uint32_t*>(out->GetScanLine(y));
    const std::uint32_t* from = sources.data();
    for (std::size_t x = 0, n = sources.size(); x < n; ++x) row[x] = in[from[x]];
  }
  picture = std::move(out);
}

int YarnBuildColorCombinations(TYarnDrawState& s, int count) {
  s.CombinationRows.clear();
  const int n = std::clamp(s.ColourCount, 0, YarnDrawColourCount);
  const std::vector<int> base(s.Weights.begin(), s.Weights.begin() + n);
  // Each row becomes at least one column of the picture.
  const auto full = [&] { return s.CombinationRows.size() >= std::size_t(MaxVirtualYarnWidth); };
  if (count > 0) {
    for (int i = 0; i < n && !full(); ++i) {
      const int a = std::min(base[std::size_t(i)], MaxColourShare);
      for (int step = 0; step < 2 * a - 1 && !full(); ++step) {
        std::vector<int> row = base;
        row[std::size_t(i)] = std::abs(a - 1 - step) + 1;
        for (int r = 0; r < count && !full(); ++r) s.CombinationRows.push_back(row);
      }
    }
  } else {
    s.CombinationRows.assign(20, base);
  }
  return s.CombinationRowCount();
}

void YarnBuildWeightedColors(TYarnDrawState& s, int row) {
  s.WeightedEnds.clear();
  if (row < 0 || row >= s.CombinationRowCount()) return;
  const auto& weights = s.CombinationRows[std::size_t(row)];
  int total = 0;
  for (std::size_t i = 0; i < weights.size() && i < s.Palette.size(); ++i) {
    total += std::clamp(weights[i], 0, MaxColourShare);
    s.WeightedEnds.push_back(total);
  }
}

void ScatterDibPixels(const TDibImage& source, TDibImage& target, int radius, int chance, std::mt19937& random) {
  target.CloneFrom(source);
  const int w = source.GetWidth(), h = source.GetHeight();
  if (w <= 0 || h <= 0 || source.GetBitCount() != 32) return;
  radius = std::max(radius, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (int(random() % 20) >= chance) continue;
      int sy = std::clamp(y + int(random() % unsigned(2 * radius)) - radius, 0, h - 1);
      int sx = std::clamp(x + int(random() % unsigned(2 * radius)) - radius, 0, w - 1);
      std::memcpy(target.GetScanLine(y) + 4 * x, source.GetScanLine(sy) + 4 * sx, 4);
    }
}

void ScatterBitmapPixels(TDibImage& bitmap, int radius, int chance, const std::function<int(int)>& random) {
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (w <= 0 || h <= 0 || bitmap.GetBitCount() != 32 || !random) return;
  TDibImage source;
  source.CloneFrom(bitmap);
  if (!source.IsValid()) return;
  const auto draw = [&](int n) { return n < 1 ? 0 : std::clamp(random(n), 0, n - 1); };
  radius = std::max(radius, 0);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(bitmap.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (draw(20) >= chance) continue;
      const int sy = std::clamp(y + draw(2 * radius) - radius, 0, h - 1);
      const int sx = std::clamp(x + draw(2 * radius) - radius, 0, w - 1);
      out[x] = reinterpret_cast<const std::uint32_t*>(source.GetScanLine(sy))[sx];
    }
  }
}

namespace {

// Fills the picture with tone 1 of the first colour: an untwisted yarn, or
// one whose shares are all 0.
void FillFirstColour(TDibImage& p, const TYarnDrawState& s) {
  const TYarnColour& c = s.Tones(0)[1];
  for (int y = 0; y < p.GetHeight(); ++y)
    for (int x = 0; x < p.GetWidth(); ++x) Put(p, x, y, c);
}

}  // namespace

void GenerateVirtualYarnPicture(TParamYarnImage& y, std::shared_ptr<TDibImage>& picture, TYarnDrawState& s, bool shiny,
                                bool useDiskMemory) {
  TBusyCursor busy;
  s = TYarnDrawState{};
  const int colourCount = std::clamp(y.ColourCount, 1, 10);
  if (y.CompressRelief && y.YarnType < 4) {
    for (int i = 0; i < colourCount; ++i) {
      int l = y.Colours[std::size_t(i)][0];
      y.Relief = std::min({y.Relief, l, 255 - l});
    }
  }
  s.ColourCount = colourCount;
  s.ShadeAmount = y.Relief;
  std::vector<int> counts(static_cast<std::size_t>(colourCount));
  for (int i = 0; i < colourCount; ++i) {
    const auto& c = y.Colours[std::size_t(i)];
    s.Palette[std::size_t(i)] = YarnTonesOf({c[0], c[1], c[2]}, y.Relief);
    counts[std::size_t(i)] = s.Weights[std::size_t(i)] = std::clamp(y.ColourShares[std::size_t(i)], 0, MaxColourShare);
  }
  std::int64_t total = 0;
  for (int c : counts) total += c;
  y.Nm = CountToNm(y.Count, y.CountUnit, y.Plies);
  y.CountText = BuildCountText(y.Count, y.CountUnit, y.Plies);
  if (y.Twist == 0) y.Twist = 100;
  const double nm = double(y.Nm) > 0 ? double(y.Nm) : 1.0;
  const double density = double(y.Density) > 0 ? double(y.Density) : 1.0;
  const double d = std::sqrt(1000.0 / nm) / density;
  const double turn = 1000.0 / y.Twist * 5.0;
  const double width = d * 5.0;
  const float slope = float(turn / (width * 1.5));
  const double unit = turn * 20.0 / width;
  y.BandFirstRow = 0;
  y.BandLastRow = YarnHeight - 1;
  // Shares all 0 leave no band to draw: the yarn is its first colour.
  const bool filled = y.TwistDirection > 1 || total == 0;
  const int segmentLength = std::clamp(y.SegmentLength, 0, MaxSegmentLength);

  int w = 100;
  int block = 1;
  std::vector<int> lengths;
  if (total > 0) switch (y.YarnType) {
      case 0:
        if (y.TwistDirection <= 1) w = Columns(double(delphi::Round(colourCount * turn)) * 20.0 / width);
        break;
      case 1: {
        const int rows = YarnBuildColorCombinations(s, y.Spacing);
        block = Columns(double(delphi::Round(turn)) * 20.0 / width);
        w = int(std::clamp<std::int64_t>(std::int64_t(block) * rows, 1, MaxVirtualYarnWidth));
        break;
      }
      case 2: {
        const int segments = colourCount * std::clamp(y.SegmentsPerColour, 1, MaxSegmentsPerColour);
        const int range = std::clamp(y.SegmentLengthRange, 0, MaxSegmentLengthRange);
        double f = 0;
        for (int seg = 0; seg < segments; ++seg) {
          lengths.push_back(1 + s.Random(range));
          f += double(lengths.back()) * counts[std::size_t(seg % colourCount)];
        }
        w = Columns(double(delphi::Round(f * turn)) * 3.0 * 20.0 / width);
        break;
      }
      case 3: {
        double h = 0;
        for (int k = 0; k < colourCount; ++k) h += double(segmentLength) * counts[std::size_t(k)] + 1;
        w = Columns(double(delphi::Round(h * turn)) * 20.0 / width);
        break;
      }
      default: break;
    }
  auto pic = std::make_shared<TDibImage>(useDiskMemory);
  if (!CreateDib32(*pic, std::max(w, 1), YarnHeight)) {
    picture.reset();
    return;
  }
  TDibImage& p = *pic;
  if (y.YarnType <= 3 && filled) {
    FillFirstColour(p, s);
  } else if (y.YarnType == 0) {
    std::int64_t x = 0;
    // A cycle of bands that all round to 0 columns would never fill the picture.
    for (std::int64_t n = 0; x < w && n <= std::int64_t(w) * colourCount; ++n) {
      const int k = int(n % colourCount);
      const int b = int(delphi::Round(double(counts[std::size_t(k)]) * w / double(total)));
      YarnDrawTripleBand(p, s, int(x), b, YarnHeight, k, slope);
      x += b;
    }
  } else if (y.YarnType == 1) {
    int blocks = 0;
    while (blocks < s.CombinationRowCount() && std::int64_t(blocks) * block < w) ++blocks;
    if (y.OrientedFibres) {
      YarnDrawRandomStripeBlocks(p, s, blocks, block, YarnHeight, y.CheckSize, slope);
    } else {
      for (int j = 0; j < blocks; ++j) {
        YarnBuildWeightedColors(s, j);
        YarnDrawSpeckle(p, s, j * block, block, y.CheckSize);
      }
    }
    if (y.TwistDirection < 2)
      for (int j = 0; j < blocks; ++j) YarnShadeBandEdges(p, s, j * block, block, YarnHeight, 2, slope);
    s.CombinationRows.clear();
  } else if (y.YarnType == 2) {
    std::int64_t x = 0;
    for (std::size_t n = 0; x < w && n < lengths.size() * std::size_t(w + 1); ++n) {
      const std::size_t seg = n % lengths.size();
      const int k = int(seg % std::size_t(colourCount));
      const int bandWidth = Columns(counts[std::size_t(k)] * unit);
      const double run = double(lengths[seg]) * counts[std::size_t(k)] * turn;
      for (double done = 0; done < run && x < w; done += bandWidth) {
        YarnDrawTripleBand(p, s, int(x), bandWidth, YarnHeight, k, slope);
        x += bandWidth;
      }
    }
  } else if (y.YarnType == 3 && unit > 0) {
    // Units (positions along the yarn) far narrower than a column would cost
    // a step each to cross the picture: the steps below jump over the units
    // and segments that stay within one column, which draw nothing. The unit
    // is bounded so that every position up to the picture's end stays an
    // exact integer in a double.
    const double columnsPerUnit = std::max(unit, MinGradientUnit);
    const auto column = [&](std::int64_t units) { return std::int64_t(delphi::Round(double(units) * columnsPerUnit)); };
    // The first position in [lo, hi] whose column is past c, else hi.
    const auto firstPast = [&](std::int64_t lo, std::int64_t hi, std::int64_t c) {
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (column(mid) > c) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    };
    std::int64_t cycle = 0;
    for (int k = 0; k < colourCount; ++k) cycle += std::int64_t(segmentLength) * counts[std::size_t(k)] + 1;
    // A position whose column is past the picture's end.
    const std::int64_t beyond = std::int64_t(std::ceil((w + 1) / columnsPerUnit));
    std::int64_t at = 0;  // in units
    for (std::int64_t n = 0; column(at) < w; ++n) {
      const int k = int(n % colourCount), next = int((n + 1) % colourCount);
      if (k == 0 && column(at + cycle) == column(at)) {
        // Whole cycles within one column: skip to the last of them.
        const std::int64_t c = column(at);
        std::int64_t lo = 1, hi = (beyond - at) / cycle + 1;
        while (lo < hi) {
          const std::int64_t mid = lo + (hi - lo) / 2;
          if (column(at + mid * cycle) > c) hi = mid;
          else lo = mid + 1;
        }
        at += (lo - 1) * cycle;
      }
      const int units = segmentLength * counts[std::size_t(k)];
      const bool straight = y.TwistDirection == 2;
      if (straight) {
        const std::int64_t x0 = column(at), x1 = column(at + units);
        YarnDrawToneRows(p, s, int(x0 % w), int(std::min<std::int64_t>(x1 - x0, w)), k, YarnHeight);
      } else {
        for (std::int64_t u = 0; u < units;) {
          const std::int64_t x0 = column(at + u);
          if (x0 >= w) break;
          if (column(at + u + 1) == x0) {
            // Units within one column have no width: go to the last of them.
            const std::int64_t v = firstPast(at + u + 1, at + units, x0);
            if (column(v) == x0) break;
            u = v - at - 1;
          }
          const std::int64_t x1 = column(at + u + 1);
          YarnDrawTripleBand(p, s, int(x0), int(x1 - x0), YarnHeight, k, slope);
          ++u;
        }
      }
      const std::int64_t g0 = column(at + units), g1 = column(at + units + 1);
      if (g0 < w) {
        if (straight) YarnDrawGradientRows(p, s, int(g0), int(g1 - g0), k, next, YarnHeight);
        else YarnDrawGradientBand(p, s, int(g0), int(g1 - g0), YarnHeight, k, next, slope);
      }
      at += units + 1;
    }
  }
  if (y.TwistDirection == 1 && y.YarnType < 5) YarnMirror(p);
  if (y.YarnType < 5) {
    if (y.CompressRoundness)
      for (int i = 0; i < colourCount; ++i)
        for (const auto& t : s.Palette[std::size_t(i)]) y.Roundness = std::min({y.Roundness, int(t[0]), 255 - int(t[0])});
    YarnShadeRows(p, y.Roundness, shiny);
  }
  if (y.YarnType <= 1 && y.IrregularVariation > 0) YarnIrregularLengths(pic, s, y.IrregularVariation, y.IrregularCount);
  if (y.YarnType != 8 && y.Fadeable && y.PreWash > 0) YarnPrewashLighten(*pic, y.PreWash);
  if (y.YarnType < 5 && colourCount > 1) {
    auto scattered = std::make_shared<TDibImage>(useDiskMemory);
    const int r = y.YarnType == 1 ? 10 : 6;
    ScatterDibPixels(*pic, *scattered, r, r, s.Generator);
    pic = scattered;
  }
  picture = std::move(pic);
}

void GenerateVirtualYarnPicture(TParamYarnImage& y, std::shared_ptr<TDibImage>& picture, bool shiny, bool useDiskMemory) {
  TYarnDrawState state;
  GenerateVirtualYarnPicture(y, picture, state, shiny, useDiskMemory);
}

namespace {

// What a build hands back to the stored record: the pictures and what was
// measured on them. The generator's own adjustments (twist 0 as 100, the
// compressed relief and roundness, the band rows, the split) stay on its
// copy, so that opening and saving a fabric writes the record as it was read.
void TakeGeneratedPictures(const TParamYarnImage& work, TParamYarnImage& y) {
  y.Picture = work.Picture;
  y.PicturePart2 = work.PicturePart2;
  y.PicturePart3 = work.PicturePart3;
  y.Picture32 = work.Picture32;
  y.PictureFiles = work.PictureFiles;
  y.DisplayLab = work.DisplayLab;
  // Derived from the count; not part of the stored record.
  y.Nm = work.Nm;
  y.CountText = work.CountText;
}

}  // namespace

bool BuildVirtualYarnImages(TParamYarnImage& y, TColor& colour, const TYarnContext& context) {
  DeleteYarnPictureFiles(y);
  TParamYarnImage work = y;
  TYarnDrawState state;
  GenerateVirtualYarnPicture(work, work.Picture, state, context.ShinyYarns, context.UseFileMappingForYarns);
  if (!work.Picture) {
    TakeGeneratedPictures(work, y);
    return false;
  }
  const TLabBytes lab = YarnAverageColor(*work.Picture, state, std::clamp(work.ColourCount, 1, 10), work.YarnType);
  work.DisplayLab = lab;
  // The generated picture is already the 32-bit one: nothing draws into a
  // yarn's pictures once built (they are only replaced), so the two share
  // it, as a copy would cost a second picture of up to millions of pixels
  // to fault in at every open. Mapped pictures keep their heap copy.
  work.Picture32 = context.UseFileMappingForYarns ? CopyPicture32(*work.Picture) : work.Picture;
  SplitYarnPicture(work);
  if (context.CompressYarnImages) SwapOutYarnPictures(work);
  TakeGeneratedPictures(work, y);
  colour = context.DisplayLabToColour ? context.DisplayLabToColour(lab) : LabBytesToSrgb(lab);
  y.IsVirtual = true;
  return true;
}

void RebuildVirtualYarnPreview(TParamYarnImage& y, bool shiny) {
  TParamYarnImage work = y;
  GenerateVirtualYarnPicture(work, work.Picture, shiny);
  y.Picture = work.Picture;
  y.Picture32 = work.Picture ? CopyPicture32(*work.Picture) : nullptr;
  y.Nm = work.Nm;
  y.CountText = work.CountText;
}
