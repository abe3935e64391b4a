#include "document/formats/VirtualYarnPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"

namespace {

constexpr int YarnHeight = 20;
// Bounds of the segment values a record may bring: the picture is at most
// MaxVirtualYarnWidth columns, so longer segments draw the same.
constexpr int MaxSegmentsPerColour = 100;
constexpr int MaxSegmentLength = 1 << 16;
constexpr int MaxSegmentLengthRange = 1000;
constexpr int MaxColourShare = 1000;

using TPixel = std::array<std::uint8_t, 4>;  // L, a, b, alpha
using TTones = std::array<TPixel, 3>;        // lighter, the colour, darker

std::uint8_t ClampByte(double v) { return std::uint8_t(std::clamp<std::int64_t>(delphi::Round(v), 0, 255)); }

// Columns from a real position: the sizes of strange records stay in range.
int Columns(double v) {
  if (!std::isfinite(v)) return 1;
  return int(std::clamp<double>(double(delphi::Round(v)), 1.0, double(MaxVirtualYarnWidth)));
}

class TYarnCanvas {
public:
  explicit TYarnCanvas(TDibImage& p) : p_(p), w_(p.GetWidth()), h_(p.GetHeight()) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  std::uint8_t* At(int x, int y) {
    x %= w_;
    if (x < 0) x += w_;
    return p_.GetScanLine(y) + 4 * x;
  }
  void Put(int x, int y, const TPixel& c) { std::memcpy(At(x, y), c.data(), 4); }
  void Fill(const TPixel& c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) Put(x, y, c);
  }
  // The column offset of row y in a slanted band: the twist.
  static int Shift(int y, double slope) {
    if (!std::isfinite(slope) || std::fabs(slope) < 0.01) return 0;
    return int(delphi::Round(y / slope)) % MaxVirtualYarnWidth;
  }

private:
  TDibImage& p_;
  int w_, h_;
};

TPixel Lerp(const TPixel& a, const TPixel& b, double t) {
  TPixel c;
  for (int i = 0; i < 4; ++i) c[std::size_t(i)] = ClampByte(a[std::size_t(i)] + (b[std::size_t(i)] - a[std::size_t(i)]) * t);
  return c;
}

void DrawTripleBand(TYarnCanvas& c, int x, int width, double slope, const TTones& tones) {
  for (int y = 0; y < c.Height(); ++y) {
    int shift = TYarnCanvas::Shift(y, slope);
    for (int i = 0; i < width; ++i) c.Put(x + i + shift, y, tones[std::size_t(std::min(2, 3 * i / std::max(width, 1)))]);
  }
}

void ShadeBandEdges(TYarnCanvas& c, int x, int width, double slope) {
  const int h = c.Height();
  for (int y = 0; y < h; ++y) {
    int delta = y < h / 3 ? -20 : (y >= 2 * h / 3 ? 20 : 0);
    if (delta == 0) continue;
    int shift = TYarnCanvas::Shift(y, slope);
    for (int i = 0; i < width; ++i) {
      std::uint8_t* p = c.At(x + i + shift, y);
      p[0] = ClampByte(p[0] + delta);
    }
  }
}

void DrawToneRows(TYarnCanvas& c, int x, int width, const TTones& tones) { DrawTripleBand(c, x, width, 0, tones); }

void DrawGradient(TYarnCanvas& c, int x, int width, double slope, const TPixel& a, const TPixel& b) {
  for (int y = 0; y < c.Height(); ++y) {
    int shift = TYarnCanvas::Shift(y, slope);
    for (int i = 0; i < width; ++i) c.Put(x + i + shift, y, Lerp(a, b, width > 1 ? double(i) / (width - 1) : 0.0));
  }
}

void DrawRandomStripes(TYarnCanvas& c, int x, int count, double slope, int run, const std::vector<TPixel>& colours,
                       std::mt19937& random) {
  if (colours.empty()) return;
  run = std::max(run, 1);
  TPixel colour = colours[0];
  for (int i = 0; i < count; ++i) {
    if (i % run == 0) colour = colours[random() % colours.size()];
    for (int y = 0; y < c.Height(); ++y) c.Put(x + i + TYarnCanvas::Shift(y, slope), y, colour);
  }
}

void DrawSpeckle(TYarnCanvas& c, int x, int width, int cell, const std::vector<TPixel>& colours, std::mt19937& random) {
  if (colours.empty()) return;
  cell = std::clamp(cell, 1, YarnHeight);
  for (int y0 = 0; y0 < c.Height(); y0 += cell)
    for (int x0 = 0; x0 < width; x0 += cell) {
      const TPixel& colour = colours[random() % colours.size()];
      for (int y = y0; y < std::min(y0 + cell, c.Height()); ++y)
        for (int i = x0; i < std::min(x0 + cell, width); ++i) c.Put(x + i, y, colour);
    }
}

// Relief across the yarn: lighter on top and darker below, or from the middle for shiny yarns.
void ShadeRows(TYarnCanvas& c, int amount, bool shiny) {
  const int h = c.Height();
  for (int y = 0; y < h; ++y) {
    double t = h > 1 ? double(y) / (h - 1) : 0.5;
    double delta = shiny ? amount * (0.5 - std::fabs(t - 0.5) * 2.0) : amount * (0.5 - t);
    for (int x = 0; x < c.Width(); ++x) {
      std::uint8_t* p = c.At(x, y);
      if (p[3] != 0) p[0] = ClampByte(p[0] + delta);
    }
  }
}

void RoundRelief(TYarnCanvas& c, int percent) {
  const int h = c.Height();
  for (int y = 0; y < h; ++y) {
    double bulge = std::sin(3.14159265358979 * (h > 1 ? double(y) / (h - 1) : 0.5));
    for (int x = 0; x < c.Width(); ++x) {
      std::uint8_t* p = c.At(x, y);
      if (p[3] == 255) p[0] = ClampByte(p[0] + (255 - p[0]) * percent / 100.0 * bulge);
    }
  }
}

// Count segments whose widths vary by up to variation percent, stretched to
// them; the total width stays, so the picture still repeats seamlessly.
void IrregularLengths(TDibImage& p, int variation, int count, std::mt19937& random) {
  const int w = p.GetWidth(), h = p.GetHeight();
  count = std::clamp(count, 1, w);
  variation = std::clamp(variation, 0, 100);
  if (count < 2 || variation == 0) return;
  std::vector<double> want(static_cast<std::size_t>(count));
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  double sum = 0;
  for (auto& v : want) sum += v = 1.0 + spread(random) * variation / 100.0;
  std::vector<int> edges(std::size_t(count) + 1, 0);
  double acc = 0;
  for (int i = 0; i < count; ++i) {
    acc += want[std::size_t(i)];
    edges[std::size_t(i) + 1] = int(delphi::Round(acc / sum * w));
  }
  edges[std::size_t(count)] = w;
  TDibImage copy;
  copy.CloneFrom(p);
  const double segment = double(w) / count;
  for (int i = 0; i < count; ++i) {
    int a = edges[std::size_t(i)], b = edges[std::size_t(i) + 1];
    for (int x = a; x < b; ++x) {
      int sx = std::min(w - 1, int(i * segment + (x - a + 0.5) * segment / std::max(b - a, 1)));
      for (int y = 0; y < h; ++y) std::memcpy(p.GetScanLine(y) + 4 * x, copy.GetScanLine(y) + 4 * sx, 4);
    }
  }
}

// Rows of colour counts for the mixed-fibre yarn: the shares turned one step a row.
std::vector<std::vector<int>> ColourCombinations(const std::vector<int>& counts, int rows) {
  std::vector<std::vector<int>> table(std::size_t(std::clamp(rows, 1, 64)));
  const std::size_t n = counts.size();
  for (std::size_t j = 0; j < table.size(); ++j)
    for (std::size_t i = 0; i < n; ++i) table[j].push_back(counts[(i + j) % n]);
  return table;
}

std::vector<TPixel> WeightedColours(const std::vector<TTones>& palette, const std::vector<int>& counts) {
  std::vector<TPixel> list;
  for (std::size_t i = 0; i < palette.size() && i < counts.size(); ++i)
    for (int k = 0; k < std::min(counts[i], 1000); ++k) list.push_back(palette[i][1]);
  if (list.empty() && !palette.empty()) list.push_back(palette[0][1]);
  return list;
}

}  // namespace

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

bool YarnAverageColor(const TDibImage& p, TLabBytes& lab) {
  if (!p.IsValid() || p.GetBitCount() != 32) return false;
  std::uint64_t sum[3] = {}, n = 0;
  for (int y = 0; y < p.GetHeight(); ++y) {
    const std::uint8_t* row = p.GetScanLine(y);
    for (int x = 0; x < p.GetWidth(); ++x, row += 4) {
      if (row[3] != 255) continue;
      for (int i = 0; i < 3; ++i) sum[i] += row[i];
      ++n;
    }
  }
  if (n == 0) return false;
  for (int i = 0; i < 3; ++i) lab[std::size_t(i)] = std::uint8_t(sum[i] / n);
  return true;
}

void GenerateVirtualYarnPicture(TParamYarnImage& y, std::shared_ptr<TDibImage>& picture, bool shiny, bool useDiskMemory) {
  std::mt19937 random(20u);
  const int colourCount = std::clamp(y.ColourCount, 1, 10);
  if (y.CompressRelief && y.YarnType < 4) {
    for (int i = 0; i < colourCount; ++i) {
      int l = y.Colours[std::size_t(i)][0];
      y.Relief = std::min({y.Relief, l, 255 - l});
    }
  }
  std::vector<TTones> palette(static_cast<std::size_t>(colourCount));
  std::vector<int> counts(static_cast<std::size_t>(colourCount));
  for (int i = 0; i < colourCount; ++i) {
    const auto& c = y.Colours[std::size_t(i)];
    TPixel base{c[0], c[1], c[2], 255};
    palette[std::size_t(i)] = {TPixel{ClampByte(c[0] + y.Relief), c[1], c[2], 255}, base,
                               TPixel{ClampByte(c[0] - y.Relief), c[1], c[2], 255}};
    counts[std::size_t(i)] = std::clamp(y.ColourShares[std::size_t(i)], 0, MaxColourShare);
  }
  int total = 0;
  for (int c : counts) total += c;
  if (total == 0) {
    std::fill(counts.begin(), counts.end(), 1);
    total = colourCount;
  }
  y.Nm = CountToNm(y.Count, y.CountUnit, y.Plies);
  y.CountText = BuildCountText(y.Count, y.CountUnit, y.Plies);
  if (y.Twist == 0) y.Twist = 100;
  const double nm = double(y.Nm) > 0 ? double(y.Nm) : 1.0;
  const double density = double(y.Density) > 0 ? double(y.Density) : 1.0;
  const double d = std::sqrt(1000.0 / nm) / density;
  const double turn = 1000.0 / y.Twist * 5.0;
  const double width = d * 5.0;
  const double slope = turn / (width * 1.5);
  const double unit = turn * 20.0 / width;
  y.BandFirstRow = 0;
  y.BandLastRow = YarnHeight - 1;
  const bool untwisted = y.TwistDirection > 1;
  // Share x length stays far inside int32.
  const int segmentLength = std::clamp(y.SegmentLength, 0, MaxSegmentLength);

  int w = 100;
  std::vector<std::vector<int>> combinations;
  std::vector<int> lengths;
  int block = 1;
  switch (y.YarnType) {
    case 0:
      if (!untwisted) w = Columns(double(delphi::Round(colourCount * turn)) * 20.0 / width);
      break;
    case 1:
      combinations = ColourCombinations(counts, y.Spacing);
      block = Columns(double(delphi::Round(turn)) * 20.0 / width);
      w = std::min<std::int64_t>(std::int64_t(block) * std::int64_t(combinations.size()), MaxVirtualYarnWidth);
      break;
    case 2: {
      const int segments = colourCount * std::clamp(y.SegmentsPerColour, 1, MaxSegmentsPerColour);
      const int range = std::clamp(y.SegmentLengthRange, 0, MaxSegmentLengthRange);
      lengths.reserve(std::size_t(segments));
      double f = 0;
      for (int s = 0; s < segments; ++s) {
        lengths.push_back(1 + (range > 0 ? int(random() % unsigned(range)) : 0));
        f += double(lengths.back()) * counts[std::size_t(s % colourCount)];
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
  TYarnCanvas canvas(*pic);
  if (y.YarnType <= 3 && untwisted) {
    canvas.Fill(palette[0][1]);
  } else if (y.YarnType == 0) {
    int x = 0;
    for (int n = 0; x < w && n <= w * colourCount; ++n) {
      int k = n % colourCount;
      int b = int(delphi::Round(double(counts[std::size_t(k)]) * w / total));
      DrawTripleBand(canvas, x, b, slope, palette[std::size_t(k)]);
      x += b;
    }
  } else if (y.YarnType == 1) {
    for (std::size_t j = 0; j < combinations.size() && int(j) * block < w; ++j) {
      auto list = WeightedColours(palette, combinations[j]);
      int x = int(j) * block;
      if (y.OrientedFibres) DrawRandomStripes(canvas, x, block, slope, y.CheckSize, list, random);
      else DrawSpeckle(canvas, x, block, y.CheckSize, list, random);
      if (y.TwistDirection < 2) ShadeBandEdges(canvas, x, block, slope);
    }
  } else if (y.YarnType == 2) {
    int x = 0;
    for (std::size_t s = 0; x < w && s < lengths.size() * std::size_t(w + 1); ++s) {
      const std::size_t seg = s % lengths.size();
      const int k = int(seg) % colourCount;
      const int bandWidth = Columns(counts[std::size_t(k)] * unit);
      const double run = double(lengths[seg]) * counts[std::size_t(k)] * turn;
      double done = 0;
      do {
        DrawTripleBand(canvas, x, bandWidth, slope, palette[std::size_t(k)]);
        x += bandWidth;
        done += bandWidth;
      } while (done < run && x < w);
    }
  } else if (y.YarnType == 3) {
    double at = 0;
    for (int n = 0; at < w && n <= w * colourCount; ++n) {
      const int k = n % colourCount, next = (n + 1) % colourCount;
      const int units = segmentLength * counts[std::size_t(k)];
      auto column = [&](double u) { return int(delphi::Round(u * unit)); };
      for (int u = 0; u < units && at + u < w; ++u) {
        int x0 = column(at / unit + u), x1 = column(at / unit + u + 1);
        if (y.TwistDirection == 2) DrawToneRows(canvas, x0, x1 - x0, palette[std::size_t(k)]);
        else DrawTripleBand(canvas, x0, x1 - x0, slope, palette[std::size_t(k)]);
      }
      int g0 = column(at / unit + units), g1 = column(at / unit + units + 1);
      DrawGradient(canvas, g0, g1 - g0, y.TwistDirection == 2 ? 0 : slope, palette[std::size_t(next)][1],
                   palette[std::size_t(k)][1]);
      at += (units + 1) * unit;
      if (unit <= 0) break;
    }
  }
  if (y.TwistDirection == 1 && y.YarnType < 5) MirrorDib32Horizontal(*pic);
  if (y.YarnType < 5) {
    if (y.CompressRoundness)
      for (const auto& tones : palette)
        for (const auto& t : tones) y.Roundness = std::min({y.Roundness, int(t[0]), 255 - int(t[0])});
    ShadeRows(canvas, y.Roundness, shiny);
  }
  if (y.YarnType <= 1 && y.IrregularVariation > 0) IrregularLengths(*pic, y.IrregularVariation, y.IrregularCount, random);
  if (y.YarnType != 8 && y.Fadeable && y.PreWash > 0) RoundRelief(canvas, std::min(y.PreWash, 100));
  if (y.YarnType < 5 && colourCount > 1) {
    auto scattered = std::make_shared<TDibImage>(useDiskMemory);
    int r = y.YarnType == 1 ? 10 : 6;
    ScatterDibPixels(*pic, *scattered, r, r, random);
    pic = scattered;
  }
  picture = std::move(pic);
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
  GenerateVirtualYarnPicture(work, work.Picture, context.ShinyYarns, context.UseFileMappingForYarns);
  if (!work.Picture) {
    TakeGeneratedPictures(work, y);
    return false;
  }
  const int colourCount = std::clamp(work.ColourCount, 1, 10);
  TLabBytes lab{work.Colours[0][0], work.Colours[0][1], work.Colours[0][2]};
  if (colourCount > 1) YarnAverageColor(*work.Picture, lab);
  work.DisplayLab = lab;
  work.Picture32 = CopyPicture32(*work.Picture);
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
}
