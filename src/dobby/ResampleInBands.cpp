// The mapping of each axis is built once for the whole picture; a band only
// walks its own destination rows with it and fetches the source rows that
// they need, one at a time, so no band ever holds the whole source.
#include "dobby/ResampleInBands.h"

#include <algorithm>

#include "imaging/ZResample.h"
#include "platform/BandRunner.h"

void TDesignPixels::Resize(int width, int height, std::uint32_t fill) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Pixels.assign(std::size_t(Width) * std::size_t(Height), fill);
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

std::uint32_t Pack(const std::int64_t* sum) {
  std::uint32_t p = 0;
  for (int ch = 0; ch < 4; ++ch) {
    std::int64_t v = std::clamp<std::int64_t>((sum[ch] + (1 << 19)) >> 20, 0, 255);
    p |= std::uint32_t(v) << (8 * ch);
  }
  return p;
}

}  // namespace

void ResampleInBands(int sourceWidth, int sourceHeight, const TRowSource& source, TDesignPixels& destination, int left,
                     int top, int width, int height, int bands, bool draft) {
  // Only the part of the rectangle inside the destination is drawn.
  int x0 = std::max(left, 0), y0 = std::max(top, 0);
  int x1 = std::min(left + width, destination.Width), y1 = std::min(top + height, destination.Height);
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 || x0 >= x1 || y0 >= y1) return;
  TAxis ax, ay;
  BuildAxis(ax, sourceWidth, width, draft);
  BuildAxis(ay, sourceHeight, height, draft);
  RunBands(y1 - y0, EffectiveWorkerCount(std::max(bands, 1)), [&](int first, int last) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(sourceWidth));
    std::vector<std::int64_t> across(std::size_t(width) * 4), sum(std::size_t(width) * 4);
    int cachedRow = -1;
    auto fetch = [&](int y) {
      if (y == cachedRow) return;
      source(y, row.data());
      for (int x = x0; x < x1; ++x) {
        const TContributor& c = ax.list[std::size_t(x - left)];
        std::int64_t* out = &across[std::size_t(x - left) * 4];
        std::fill(out, out + 4, 0);
        int j = c.First;
        for (const std::int32_t* w = c.Weights; w != c.WeightsEnd; ++w, ++j) {
          std::uint32_t p = row[std::size_t(std::clamp(j, 0, sourceWidth - 1))];
          for (int ch = 0; ch < 4; ++ch) out[ch] += std::int64_t((p >> (8 * ch)) & 0xFF) * *w;
        }
      }
      cachedRow = y;
    };
    for (int y = y0 + first; y < y0 + last; ++y) {
      const TContributor& cy = ay.list[std::size_t(y - top)];
      std::fill(sum.begin(), sum.end(), 0);
      int j = cy.First;
      for (const std::int32_t* w = cy.Weights; w != cy.WeightsEnd; ++w, ++j) {
        fetch(std::clamp(j, 0, sourceHeight - 1));
        for (int x = x0; x < x1; ++x)
          for (int ch = 0; ch < 4; ++ch)
            sum[std::size_t(x - left) * 4 + ch] += across[std::size_t(x - left) * 4 + ch] * *w;
      }
      std::uint32_t* out = &destination.At(0, y);
      for (int x = x0; x < x1; ++x)
        out[x] = cy.Weights == cy.WeightsEnd ? out[x] : Pack(&sum[std::size_t(x - left) * 4]);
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
