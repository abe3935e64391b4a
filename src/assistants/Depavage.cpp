// The converter's picture work: samples, matching, cleaning, reduction.
#include "assistants/Depavage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BandRunner.h"

namespace {

// The remainder of a negative v is negative in C++, hence the second step: Wrap(-1, 5) is (-1 + 5)
// % 5 = 4. n must be above 0.
int Wrap(int v, int n) { return ((v % n) + n) % n; }

// The period of a line that grows from p, as in the weave's repeat search.
int GrowPeriod(const std::vector<std::uint8_t>& line, int p) {
  const int n = int(line.size());
  auto holds = [&](int period) {
    for (int k = 0; k < n; ++k)
      if (line[std::size_t(k % period)] != line[std::size_t(k)]) return false;
    return true;
  };
  while (p < n && !holds(p)) ++p;
  // Without a shorter period p stops at n, the full length of the line; a start already at n or
  // beyond comes back unchanged.
  return p;
}

std::array<int, 3> Channels(TColor c) { return {RedOf(c), GreenOf(c), BlueOf(c)}; }

// Smallest squared distance over red, green and blue; equal distances keep the lower index, and an
// empty palette gives 0.
int NearestEntry(std::span<const TColor> palette, std::array<int, 3> rgb) {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto c = Channels(palette[i]);
    long d = 0;
    for (int k = 0; k < 3; ++k) d += long(c[std::size_t(k)] - rgb[std::size_t(k)]) * (c[std::size_t(k)] - rgb[std::size_t(k)]);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

}  // namespace

int GetDepavageThreadCount() { return std::clamp(EffectiveWorkerCount(0), 1, MaxDepavageBands); }

TCellMap WeavePictureOfFabric(const TFabricDocument& d) {
  const int w = std::max(0, d.DraftingRepeat), h = std::max(0, d.PegPlanPicks);
  // Filled with 255 first, so that cells the weave matrix does not reach show as not raised.
  // Matrix row 0 lands in picture row h - 1.
  TCellMap m(w, h, 255);
  for (int i = 0; i < h && std::size_t(i) < d.WeaveMatrix.size(); ++i)
    for (int j = 0; j < w && std::size_t(j) < d.WeaveMatrix[std::size_t(i)].size(); ++j)
      m.At(j, h - 1 - i) = d.WeaveMatrix[std::size_t(i)][std::size_t(j)] == 0 ? 0 : 255;
  return m;
}

int SmallestSequencePeriod(std::span<const std::uint8_t> s, int repeat) {
  // s must hold at least one entry, because std::clamp needs a lower bound no greater than the
  // upper one.
  const int n = std::clamp(repeat, 1, int(s.size()));
  for (int p = 1; p < n; ++p) {
    bool ok = true;
    // The last repeat may be incomplete: 1 2 1 2 1 has period 2.
    for (int k = 0; k < n && ok; ++k) ok = s[std::size_t(k % p)] == s[std::size_t(k)];
    if (ok) return p;
  }
  return n;
}

TSampleRect SnapSelection(double& x1, double& y1, double& x2, double& y2, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // A rectangle drawn from right to left or bottom to top selects the same cells.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int fx = std::max(0, int(std::trunc(x1))), fy = std::max(0, int(std::trunc(y1)));
  // Adding 0.9 takes in a cell once the corner is at least about a tenth into it: 5.3 becomes 6,
  // while 5.05 stays 5.
  int sx = int(std::trunc(x2 + 0.9)), sy = int(std::trunc(y2 + 0.9));
  fx = std::min(fx, width - 1);
  fy = std::min(fy, height - 1);
  // The first corner was held to width - 1 above, so fx + 1 never exceeds width and the selection
  // keeps at least one cell. From 2.7 to 5.3 in a width of 10, fx is 2, sx is 6 and the rectangle
  // covers columns 2 to 5.
  sx = std::clamp(sx, fx + 1, width);
  sy = std::clamp(sy, fy + 1, height);
  x1 = fx;
  y1 = fy;
  x2 = sx;
  y2 = sy;
  return {fx, fy, sx - 1, sy - 1};
}

TCellMap BasicWeaveFromSample(const TCellMap& picture, const TSampleRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0 || r.Left < 0 || r.Top < 0 || r.Right >= picture.Width ||
      r.Bottom >= picture.Height)
    return {};
  TCellMap s(r.Width(), r.Height());
  for (int y = 0; y < s.Height; ++y)
    for (int x = 0; x < s.Width; ++x) s.At(x, y) = picture.At(r.Left + x, r.Top + y);
  // The smallest repeat: periods only grow from one row (column) to the next.
  int p = 1;
  for (int y = 0; y < s.Height && p < s.Width; ++y) {
    std::vector<std::uint8_t> row(s.Cells.begin() + std::ptrdiff_t(y) * s.Width,
                                  s.Cells.begin() + std::ptrdiff_t(y + 1) * s.Width);
    p = GrowPeriod(row, p);
  }
  int q = 1;
  for (int x = 0; x < s.Width && q < s.Height; ++x) {
    std::vector<std::uint8_t> column(std::size_t(s.Height));
    for (int y = 0; y < s.Height; ++y) column[std::size_t(y)] = s.At(x, y);
    q = GrowPeriod(column, q);
  }
  TCellMap cut(p, q);
  for (int y = 0; y < q; ++y)
    for (int x = 0; x < p; ++x) cut.At(x, y) = s.At(x, y);
  // Phase: tiled from the bottom-left corner, the weave must fall on the sample.
  const int w = p, h = q;
  // Picture column r.Left must show the sample's first column. With r.Left = 5 and w = 4 the shift
  // is 1, so column 1 of the result takes column 0 of the cut, and 5 % 4 = 1 finds it there.
  const int shift = r.Left % w;
  // The same for rows, counted from the bottom. In a picture 10 high with r.Top = 3 and h = 4, e
  // is 3; picture row 3 is row 6 from the bottom, so b = 2, oldB = Wrap(-1, 4) = 3, and cut row 0
  // is read.
  const int e = Wrap(picture.Height + h - r.Top, h);
  TCellMap out(w, h);
  for (int b = 0; b < h; ++b) {
    const int oldB = Wrap(b - e, h);
    for (int j = 0; j < w; ++j) out.At(j, h - 1 - b) = cut.At(Wrap(j - shift, w), h - 1 - oldB);
  }
  return out;
}

std::vector<int> SortWeavesByArea(const std::vector<TCellMap>& weaves) {
  std::vector<int> order(weaves.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The partition below reads the middle element before any test, so an empty list must not reach
  // it.
  if (order.size() < 2) return order;
  std::vector<long> area(weaves.size());
  for (std::size_t i = 0; i < weaves.size(); ++i) area[i] = long(weaves[i].Width) * weaves[i].Height;
  // Hoare's partition around the middle element: equal areas keep the order this gives.
  std::function<void(int, int)> sort = [&](int lo, int hi) {
    int i = lo, j = hi;
    const long pivot = area[std::size_t((lo + hi) / 2)];
    do {
      while (area[std::size_t(i)] < pivot) ++i;
      while (area[std::size_t(j)] > pivot) --j;
      // Area and index are swapped together, so that order[i] still belongs to area[i]. Equal
      // elements are swapped too, which makes both indexes advance: two weaves of equal area come
      // out as 1, 0.
      if (i <= j) {
        std::swap(area[std::size_t(i)], area[std::size_t(j)]);
        std::swap(order[std::size_t(i)], order[std::size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) sort(lo, j);
    if (i < hi) sort(i, hi);
  };
  sort(0, int(order.size()) - 1);
  return order;
}

TCellMap ConvertWeavePicture(const TCellMap& picture, const std::vector<TCellMap>& weaves,
                             const std::vector<int>& order, int threshold, bool raw,
                             const std::function<void(int, int)>& progress) {
  const int W = picture.Width, H = picture.Height;
  TCellMap design(W, H, 0);
  if (picture.Empty()) return design;
  TCellMap tiled(W, H);
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Called before the skip below, so the progress also advances for an empty or unknown weave.
    if (progress) progress(int(k), int(order.size()));
    const int w = order[k];
    if (w < 0 || std::size_t(w) >= weaves.size() || weaves[std::size_t(w)].Empty()) continue;
    const TCellMap& b = weaves[std::size_t(w)];
    // A design cell is one byte: weaves from index 254 on share the mark 255.
    const auto mark = std::uint8_t(std::min(w + 1, 255));
    const int tw = b.Width, th = b.Height;
    for (int y = 0; y < H; ++y) {
      const int r = H - 1 - y;  // counted from the bottom
      // The tiling starts at the bottom-left corner, the phase BasicWeaveFromSample gives its
      // weaves. The bottom picture row has r = 0 and takes the weave's last row.
      for (int x = 0; x < W; ++x) tiled.At(x, y) = b.At(x % tw, th - 1 - (r % th));
    }
    if (raw) {
      for (std::size_t i = 0; i < design.Cells.size(); ++i)
        if (tiled.Cells[i] == picture.Cells[i]) design.Cells[i] = mark;
      continue;
    }
    const int t = std::max(1, threshold);
    // The loops below include rh and rw, so a weave 4 high with threshold 3 is tested on 4 rows;
    // one 2 high is tested on 3 rows, one past its repeat.
    const int rh = std::min(th, t), rw = std::min(tw, t);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool match = true;
        for (int j = 0; j <= rh && match; ++j) {
          // Windows starting near the right or bottom edge continue at the opposite one, in the
          // test as in the marking.
          const int yy = (y + j) % H;
          for (int i = 0; i <= rw && match; ++i) {
            const int xx = (x + i) % W;
            match = picture.At(xx, yy) == tiled.At(xx, yy);
          }
        }
        if (!match) continue;
        // The whole window is marked, not just its corner, so a cell counts as covered when any
        // matching window contains it. Marks of weaves earlier in order are overwritten.
        for (int j = 0; j <= rh; ++j)
          for (int i = 0; i <= rw; ++i) design.At((x + i) % W, (y + j) % H) = mark;
      }
  }
  return design;
}

void CleanIsolatedSquares(TCellMap& design, std::span<const TColor> palette, int size) {
  const int W = design.Width, H = design.Height;
  if (design.Empty() || palette.empty()) return;
  std::vector<int> channel[3];
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int i = std::max(1, size); i >= 1; --i) {
        const std::uint8_t v = design.At(x, y);
        bool uniform = true;
        for (int j = 0; j < i && uniform; ++j)
          for (int k = 0; k < i && uniform; ++k) uniform = design.At((x + k) % W, (y + j) % H) == v;
        if (!uniform) continue;
        int same = 0;
        for (auto& c : channel) c.clear();
        // The ring is the 3i x 3i square around the block without the block itself, 8 x i x i
        // cells, wrapped at the edges. For i = 1 that is 8 neighbours, and 4 or more of the same
        // value keep the cell.
        for (int j = -i; j < 2 * i; ++j)
          for (int k = -i; k < 2 * i; ++k) {
            if (j >= 0 && j < i && k >= 0 && k < i) continue;
            const std::uint8_t u = design.At(Wrap(x + k, W), Wrap(y + j, H));
            same += u == v;
            const auto rgb = Channels(palette[std::min<std::size_t>(u, palette.size() - 1)]);
            for (int c = 0; c < 3; ++c) channel[c].push_back(rgb[std::size_t(c)]);
          }
        if (same > 3 * i) continue;
        if (x + i > W || y + i > H) continue;
        std::array<int, 3> median{};
        for (int c = 0; c < 3; ++c) {
          auto& s = channel[c];
          // The median is taken per channel, the upper one for an even number: the fifth smallest
          // of 8. The three may come from different cells, so the mix need not be a palette colour
          // and NearestEntry has to pick one.
          std::nth_element(s.begin(), s.begin() + std::ptrdiff_t(s.size() / 2), s.end());
          median[std::size_t(c)] = s[s.size() / 2];
        }
        const auto with = std::uint8_t(NearestEntry(palette, median));
        for (int j = 0; j < i; ++j)
          for (int k = 0; k < i; ++k) design.At(x + k, y + j) = with;
        break;
      }
}

void RemoveDesignBackground(TCellMap& design, std::vector<TColor>& palette, int n) {
  const int count = std::max(1, int(palette.size()) - 1);
  n = std::clamp(n, 1, count);
  // With 4 palette entries and n = 2, values 0, 1, 2, 3 become 1, 0, 1, 2: the background joins
  // weave 2, whose index is now 1. Cells and palette must move together, or the colours would be
  // off by one.
  for (auto& v : design.Cells) v = v > 0 ? std::uint8_t(v - 1) : std::uint8_t(n - 1);
  if (!palette.empty()) palette.erase(palette.begin());
}

TCellMap ReduceDesignByBlocks(const TCellMap& design, int ends, int picks) {
  ends = std::max(1, ends);
  picks = std::max(1, picks);
  if (ends == 1 && picks == 1) return design;
  // Cells left over at the right and bottom are dropped: 10 columns in blocks of 3 give 3. A
  // design smaller than one block gives an empty map.
  TCellMap out(design.Width / ends, design.Height / picks);
  std::array<int, 256> count{};
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) {
      count.fill(0);
      for (int j = 0; j < picks; ++j)
        for (int i = 0; i < ends; ++i) ++count[design.At(x * ends + i, y * picks + j)];
      // std::max_element returns the first of equal maxima, hence the smallest value on a tie.
      out.At(x, y) = std::uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
    }
  return out;
}

void ResampleBitmap32Banded(const TBitmap32& source, TBitmap32& target, bool highQuality, int count) {
  if (source.Width <= 0 || source.Height <= 0 || target.Width <= 0 || target.Height <= 0) return;
  // The caller sets only the target's width and height; its pixels are sized here, before the
  // bands start writing into them.
  target.Pixels.resize(std::size_t(target.Width) * std::size_t(target.Height));
  const int bands = std::clamp(count, 1, MaxDepavageBands);
  if (highQuality) {
    auto view = [](const TBitmap32& p) {
      return TPixelView{p.Width, p.Height, reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(p.Pixels.data())),
                        std::ptrdiff_t(p.Width) * 4, 4};
    };
    StretchHighQuality(view(source), view(target), false, bands);
    return;
  }
  // Draft: the nearest source pixel; each band writes only its rows.
  RunBands(target.Height, bands, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      // Computed in 64 bits so that the product cannot overflow. Rounding down, a source of 10
      // rows brought to 4 gives rows 0, 2, 5 and 7.
      const int sy = std::min(source.Height - 1, int(std::int64_t(y) * source.Height / target.Height));
      for (int x = 0; x < target.Width; ++x) {
        const int sx = std::min(source.Width - 1, int(std::int64_t(x) * source.Width / target.Width));
        target.Pixels[std::size_t(y) * std::size_t(target.Width) + std::size_t(x)] =
            source.Pixels[std::size_t(sy) * std::size_t(source.Width) + std::size_t(sx)];
      }
    }
  });
}

TBitmap32 WeaveThumbnail(const TCellMap& weave, int bands) {
  TBitmap32 big;
  big.Width = weave.Width * 8;
  big.Height = weave.Height * 8;
  big.Pixels.assign(std::size_t(big.Width) * std::size_t(big.Height), 0xFFFFFFFFu);
  constexpr std::uint32_t red = 0xFFFF0000u, black = 0xFF000000u;
  for (int y = 0; y < big.Height; ++y)
    for (int x = 0; x < big.Width; ++x) {
      std::uint32_t& p = big.Pixels[std::size_t(y) * std::size_t(big.Width) + std::size_t(x)];
      if (x % 8 == 0 || y % 8 == 0 || x == big.Width - 1 || y == big.Height - 1) p = black;
      else if (weave.At(x / 8, y / 8) == 0) p = red;
    }
  // The width follows the proportions: a weave of 16 x 20 cells is drawn as 128 x 160 and becomes
  // 64 x 80. One of 4 x 4 is 32 x 32 and returns as drawn.
  const int h = 80, w = 80 * big.Width / std::max(1, big.Height);
  if (big.Width < w && big.Height < h) return big;
  TBitmap32 small;
  // A very tall weave would round to width 0: 1 x 200 cells give 80 x 8 / 1600 = 0.
  small.Width = std::max(1, w);
  small.Height = h;
  ResampleBitmap32Banded(big, small, true, bands);
  return small;
}

void ImportDesignIntoFabric(TDM& dm, const TCellMap& design, std::span<const TColor> palette,
                            const std::vector<TCellMap>& weaves) {
  if (design.Empty()) return;
  auto& d = dm.Doc();
  TPalArray entries;
  for (TColor c : palette) entries.push_back(TPalEntry{BlueOf(c), GreenOf(c), RedOf(c), 0});
  auto image = std::make_shared<TZDataBitMap>();
  image->AllocateInMemory(design.Width, design.Height, pf8bit, false, entries);
  for (int y = 0; y < design.Height; ++y)
    for (int x = 0; x < design.Width; ++x) image->SetByte(x, y, design.At(x, y));
  d.JacquardFabricKind = 1;
  d.DesignImage = std::move(image);
  d.DesignColourCount = int(palette.size());
  for (int k = 0; k < d.DesignColourCount && k < MaxDesignColours; ++k) {
    d.CompoundWeaveColours[std::size_t(k)] = true;
    // Design values are palette positions, so entry k pairs with weaves[k], as they do once
    // RemoveDesignBackground has moved the marks down by one. A colour without a basic weave is
    // still flagged and keeps the cell weave the document already had.
    if (std::size_t(k) >= weaves.size() || weaves[std::size_t(k)].Empty()) continue;
    const TCellMap& b = weaves[std::size_t(k)];
    auto dib = std::make_shared<TDibImage>();
    dib->CreateDib(b.Width, b.Height, 8, BI_RGB, 256);
    dib->SetGreyPalette();
    for (int y = 0; y < b.Height; ++y)
      for (int x = 0; x < b.Width; ++x) dib->SetByte(x, y, b.At(x, y));
    d.JacquardCellWeaves[std::size_t(k)][0][0] = std::move(dib);
  }
  dm.SetModified(true);
}
