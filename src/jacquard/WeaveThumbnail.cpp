// A framed square is black on its first and last pixel row and column and
// the point's colour inside. Averaged over a pixel of the thumbnail, the
// frames and the interiors separate by axis: the interior weight of point
// (px, py) in a pixel is wx(px) * wy(py), the rest is frame (black). Red
// points give red only, white points all three channels.
#include "jacquard/WeaveThumbnail.h"

#include <algorithm>
#include <cmath>

#include "imaging/DibImage.h"

namespace {

constexpr std::uint32_t WtRed = 0xFFFF0000, WtWhite = 0xFFFFFFFF, WtBlack = 0xFF000000;

bool WtInterior(int s) {
  const int m = s % WeaveThumbnailPointSize;
  return m != 0 && m != WeaveThumbnailPointSize - 1;
}

// For every target pixel along one axis: the first point it touches and the
// interior weight of each point it touches (the weights of a pixel sum to its
// share of interiors, frames making up the rest of 1).
struct TWtAxis {
  std::vector<int> First;
  std::vector<std::vector<double>> Weights;
};

TWtAxis WtAxis(int points, int target) {
  TWtAxis a;
  a.First.resize(std::size_t(target));
  a.Weights.resize(std::size_t(target));
  const double source = double(points) * WeaveThumbnailPointSize;
  const double span = source / target;
  for (int t = 0; t < target; ++t) {
    const double lo = t * span, hi = std::min(source, (t + 1) * span);
    const int s0 = int(lo), s1 = std::min(int(std::ceil(hi)), int(source));
    const int p0 = s0 / WeaveThumbnailPointSize;
    a.First[std::size_t(t)] = p0;
    auto& w = a.Weights[std::size_t(t)];
    w.assign(std::size_t((s1 - 1) / WeaveThumbnailPointSize - p0 + 1), 0.0);
    for (int s = s0; s < s1; ++s) {
      if (!WtInterior(s)) continue;
      const double cover = std::min<double>(s + 1, hi) - std::max<double>(s, lo);
      if (cover > 0) w[std::size_t(s / WeaveThumbnailPointSize - p0)] += cover / span;
    }
  }
  return a;
}

std::uint8_t WtByte(double v) { return std::uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

}  // namespace

void WeaveThumbnailSize(int w, int h, int targetHeight, int columnWidth, int& width, int& height) {
  width = height = 0;
  if (w <= 0 || h <= 0 || targetHeight <= 0 || columnWidth <= 0) return;
  const std::int64_t pw = std::int64_t(w) * WeaveThumbnailPointSize, ph = std::int64_t(h) * WeaveThumbnailPointSize;
  if (pw < columnWidth && ph < targetHeight) {
    width = int(pw);
    height = int(ph);
    return;
  }
  // The picture's shape, as large as the cell holds.
  if (pw * targetHeight <= ph * columnWidth) {
    height = targetHeight;
    width = int(std::max<std::int64_t>(1, pw * targetHeight / ph));
  } else {
    width = columnWidth;
    height = int(std::max<std::int64_t>(1, ph * columnWidth / pw));
  }
}

TWeaveThumbnail RenderWeavePicture(const TDibImage& weave) {
  TWeaveThumbnail t;
  const int w = weave.GetWidth(), h = weave.GetHeight();
  if (w <= 0 || h <= 0) return t;
  t.Width = w * WeaveThumbnailPointSize;
  t.Height = h * WeaveThumbnailPointSize;
  t.Pixels.resize(std::size_t(t.Width) * std::size_t(t.Height));
  for (int y = 0; y < t.Height; ++y)
    for (int x = 0; x < t.Width; ++x) {
      std::uint32_t c = WtBlack;
      if (WtInterior(x) && WtInterior(y))
        c = weave.GetByte(x / WeaveThumbnailPointSize, y / WeaveThumbnailPointSize) ? WtWhite : WtRed;
      t.Pixels[std::size_t(y) * std::size_t(t.Width) + std::size_t(x)] = c;
    }
  return t;
}

TWeaveThumbnail RenderWeaveThumbnail(const TDibImage* weave, int targetHeight, int columnWidth) {
  TWeaveThumbnail t;
  if (!weave || weave->GetBitCount() != 8) return t;
  const int w = weave->GetWidth(), h = weave->GetHeight();
  int tw = 0, th = 0;
  WeaveThumbnailSize(w, h, targetHeight, columnWidth, tw, th);
  if (tw <= 0 || th <= 0) return t;
  if (tw == w * WeaveThumbnailPointSize && th == h * WeaveThumbnailPointSize) return RenderWeavePicture(*weave);
  const TWtAxis ax = WtAxis(w, tw), ay = WtAxis(h, th);
  // Per weave row and target column: the interior weight of its white points.
  std::vector<double> white(std::size_t(h) * std::size_t(tw), 0.0);
  std::vector<double> xsum(std::size_t(tw), 0.0);
  for (int tx = 0; tx < tw; ++tx) {
    const auto& wx = ax.Weights[std::size_t(tx)];
    for (double v : wx) xsum[std::size_t(tx)] += v;
  }
  for (int py = 0; py < h; ++py)
    for (int tx = 0; tx < tw; ++tx) {
      const auto& wx = ax.Weights[std::size_t(tx)];
      const int p0 = ax.First[std::size_t(tx)];
      double sum = 0;
      for (std::size_t k = 0; k < wx.size(); ++k)
        if (weave->GetByte(p0 + int(k), py)) sum += wx[k];
      white[std::size_t(py) * std::size_t(tw) + std::size_t(tx)] = sum;
    }
  t.Width = tw;
  t.Height = th;
  t.Pixels.resize(std::size_t(tw) * std::size_t(th));
  for (int ty = 0; ty < th; ++ty) {
    const auto& wy = ay.Weights[std::size_t(ty)];
    const int p0 = ay.First[std::size_t(ty)];
    double ysum = 0;
    for (double v : wy) ysum += v;
    for (int tx = 0; tx < tw; ++tx) {
      double g = 0;
      for (std::size_t k = 0; k < wy.size(); ++k)
        if (p0 + int(k) < h) g += wy[k] * white[std::size_t(p0 + int(k)) * std::size_t(tw) + std::size_t(tx)];
      const std::uint8_t r = WtByte(xsum[std::size_t(tx)] * ysum), gb = WtByte(g);
      t.Pixels[std::size_t(ty) * std::size_t(tw) + std::size_t(tx)] =
          0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(gb) << 8 | gb;
    }
  }
  return t;
}
