// Thumbnails are area averages: every target pixel is the mean of the block
// of source pixels it covers, with integer sums and one fixed-point
// reciprocal per pixel, so the shrink stays cheap on the builder thread.
#include "catalogue/ThumbPicture.h"

#include <algorithm>
#include <cmath>

#include "imaging/JpegStrips.h"
#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

// Every call resets all pixels to 0, even when the size stays the same, so nothing drawn earlier
// survives. Rows follow each other without padding, which is what Row() and the flat loops over
// Bits rely on.
void TThumbPicture::SetSize(int width, int height) {
  Width = std::max(0, width);
  Height = std::max(0, height);
  Bits.assign(std::size_t(Width) * std::size_t(Height) * 3, 0);
}

void TThumbPicture::Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  for (std::size_t i = 0; i + 2 < Bits.size(); i += 3) {
    Bits[i] = blue;
    Bits[i + 1] = green;
    Bits[i + 2] = red;
  }
}

// The longer side is limited first and the other derived from it, truncated. If the derived side
// still exceeds its limit, that side is set to the limit and the first is recomputed. 3000 x 2900
// into 112 x 84 first gives 112 x 108, then 86 x 84. A very flat picture can come out with a side
// of 0 (4000 x 10 gives 112 x 0), so BuildEntry raises both sides to at least 1.
std::pair<int, int> FitSize(int w, int h, int maxW, int maxH) {
  if (w < maxW && h < maxH) return {w, h};
  if (w <= 0 || h <= 0) return {0, 0};
  const long double lw = w, lh = h;
  long double rw, rh;
  if (h < w) {
    rw = std::min(w, maxW);
    rh = std::trunc(lh * rw / lw);
    if (rh > maxH) {
      rh = maxH;
      rw = std::trunc(lw * maxH / lh);
    }
  } else {
    rh = std::min(h, maxH);
    rw = std::trunc(lw * rh / lh);
    if (rw > maxW) {
      rw = maxW;
      rh = std::trunc(lh * maxW / lw);
    }
  }
  return {int(rw), int(rh)};
}

namespace {

// Source spans of each target column (or row): trunc((i + 1) s) - trunc(i s).
std::vector<int> Spans(int sourceSize, int targetSize) {
  // One start more than there are targets, so the span of target i runs from starts[i] to starts[i
  // + 1] and neighbouring spans neither overlap nor leave gaps. 10 pixels onto 4 give 0, 2, 5, 7,
  // 10, that is spans of 2, 3, 2 and 3.
  std::vector<int> starts(std::size_t(targetSize) + 1);
  const double s = double(sourceSize) / double(targetSize);
  for (int i = 0; i <= targetSize; ++i) starts[std::size_t(i)] = std::min(sourceSize, int(std::trunc(i * s)));
  return starts;
}

void Sharpen(TThumbPicture& p) {
  // In place, top to bottom: the upper neighbours are already sharpened.
  for (int y = 1; y < p.Height - 1; ++y) {
    std::uint8_t* up = p.Row(y - 1);
    std::uint8_t* row = p.Row(y);
    std::uint8_t* down = p.Row(y + 1);
    for (int x = 1; x < p.Width - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
        // The weights add up to 17 - 4 = 13, so an even area keeps its value: (17 * 100 - 400) /
        // 13 = 100. A bright pixel among dark ones can pass 255 and a dark one can fall below 0,
        // hence the clamp. The outermost rows and columns are not touched because they lack
        // diagonal neighbours.
        const int v = (17 * row[m] - up[l] - up[r] - down[l] - down[r]) / 13;
        row[m] = std::uint8_t(std::clamp(v, 0, 255));
      }
  }
}

}  // namespace

void MakeThumbnail(const TThumbPicture& source, TThumbPicture& target, bool sharpen, TShrinkKind kind, int boxW,
                   int boxH) {
  const bool copy = kind == TShrinkKind::View ? (source.Width <= boxW && source.Height <= boxH)
                                              : (target.Width >= source.Width && target.Height >= source.Height);
  // An empty picture leaves the target as sized: a 0 x 0 picture gives a 1 x 1 thumbnail.
  if (source.Empty()) return;
  // The copy also replaces the size the caller gave the target, and it returns before the
  // sharpening.
  if (copy) {
    target = source;
    return;
  }
  // Spans divides by the target size, so a target without pixels has to leave here.
  if (target.Empty()) return;
  // A sum is at most 255 * n and the reciprocal at most f / n, so their product stays below 2^32.
  // Four white pixels sum to 1020: with 2^24 the reciprocal is 4194304 and the result 255, with
  // 2^24 - 1 it is 4194303 and the result 254.
  const std::uint32_t f = kind == TShrinkKind::View ? (1u << 24) - 1 : (1u << 24);
  const auto xs = Spans(source.Width, target.Width);
  const auto ys = Spans(source.Height, target.Height);
  for (int ty = 0; ty < target.Height; ++ty) {
    const int y0 = ys[std::size_t(ty)], y1 = ys[std::size_t(ty) + 1];
    std::uint8_t* out = target.Row(ty);
    for (int tx = 0; tx < target.Width; ++tx) {
      const int x0 = xs[std::size_t(tx)], x1 = xs[std::size_t(tx) + 1];
      std::uint32_t sb = 0, sg = 0, sr = 0;
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = source.Row(y) + std::size_t(x0) * 3;
        for (int x = x0; x < x1; ++x, in += 3) {
          sb += in[0];
          sg += in[1];
          sr += in[2];
        }
      }
      const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0);
      const std::uint32_t k = n ? f / n : 0;
      out[tx * 3] = std::uint8_t((sb * k) >> 24);
      out[tx * 3 + 1] = std::uint8_t((sg * k) >> 24);
      out[tx * 3 + 2] = std::uint8_t((sr * k) >> 24);
    }
  }
  if (sharpen && target.Height > 2) Sharpen(target);
}

// The writer is handed four bytes a pixel, so the picture is widened with an opaque fourth byte.
// An empty picture gives an empty vector, which BuildEntry takes as a failed thumbnail.
std::vector<std::uint8_t> EncodeThumbJpeg(const TThumbPicture& picture, int quality) {
  if (picture.Empty()) return {};
  std::vector<std::uint8_t> bgra(std::size_t(picture.Width) * std::size_t(picture.Height) * 4);
  for (std::size_t i = 0, j = 0; i < picture.Bits.size(); i += 3, j += 4) {
    bgra[j] = picture.Bits[i];
    bgra[j + 1] = picture.Bits[i + 1];
    bgra[j + 2] = picture.Bits[i + 2];
    bgra[j + 3] = 255;
  }
  const TPixels32 pixels{picture.Width, picture.Height, bgra.data(), std::ptrdiff_t(picture.Width) * 4, false};
  return picture::WriteJpeg(pixels, 0, 0, std::clamp(quality, 1, 100));
}

bool DecodeThumbJpeg(std::span<const std::uint8_t> jpeg, TThumbPicture& picture) {
  // Emptied first, so that each early return below leaves the picture empty as the header
  // promises.
  picture.SetSize(0, 0);
  int w = 0, h = 0;
  if (jpeg.empty() || !JpegScaledSize(jpeg, 1, w, h) || w <= 0 || h <= 0) return false;
  TJpegRegion region;
  if (!DecodeJpegRegion(jpeg, 1, 0, 0, w, h, region) || region.Width <= 0 || region.Height <= 0) return false;
  picture.SetSize(region.Width, region.Height);
  for (std::size_t i = 0, j = 0; i < picture.Bits.size(); i += 3, j += 4) {
    picture.Bits[i] = region.Bgra[j];
    picture.Bits[i + 1] = region.Bgra[j + 1];
    picture.Bits[i + 2] = region.Bgra[j + 2];
  }
  return true;
}

namespace {

// A raster of any pixel format as 24 bits.
bool DataBitmapToPicture(const TZDataBitMap& map, TThumbPicture& picture) {
  const int w = map.Width(), h = map.Height();
  if (w <= 0 || h <= 0 || map.Rows().size() < std::size_t(h)) return false;
  const auto& pal = map.Palette();
  // An index beyond the palette becomes a grey of its own value, so an 8-bit raster without a
  // palette shows as greyscale.
  auto palette = [&](unsigned i, std::uint8_t* out) {
    if (i < pal.size()) {
      out[0] = pal[i].Blue;
      out[1] = pal[i].Green;
      out[2] = pal[i].Red;
    } else {
      out[0] = out[1] = out[2] = std::uint8_t(std::min(255u, i));
    }
  };
  // Built in a local picture and moved out at the end: with an unknown pixel format the caller's
  // picture stays as it was.
  TThumbPicture p;
  p.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = map.Rows()[std::size_t(y)];
    std::uint8_t* out = p.Row(y);
    for (int x = 0; x < w; ++x, out += 3) {
      switch (map.PixelFormat()) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5. With 4
        // bits, even x takes the upper half of the byte.
        case pf1bit: palette((in[x >> 3] >> (7 - (x & 7))) & 1, out); break;
        case pf4bit: palette((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, out); break;
        case pf8bit: palette(in[x], out); break;
        case pf15bit:
        case pf16bit: {
          const unsigned v = unsigned(in[2 * x]) | (unsigned(in[2 * x + 1]) << 8);
          if (map.PixelFormat() == pf15bit) {
            // Five bits are stretched to the full range, so 31 becomes 255 and 16 becomes 131. The
            // 16-bit form differs in having six bits of green, which also moves red up by one bit.
            out[0] = std::uint8_t((v & 31) * 255 / 31);
            out[1] = std::uint8_t(((v >> 5) & 31) * 255 / 31);
            out[2] = std::uint8_t(((v >> 10) & 31) * 255 / 31);
          } else {
            out[0] = std::uint8_t((v & 31) * 255 / 31);
            out[1] = std::uint8_t(((v >> 5) & 63) * 255 / 63);
            out[2] = std::uint8_t(((v >> 11) & 31) * 255 / 31);
          }
          break;
        }
        case pf24bit: std::copy_n(in + 3 * x, 3, out); break;
        case pf32bit: std::copy_n(in + 4 * x, 3, out); break;
        default: return false;
      }
    }
  }
  picture = std::move(p);
  return true;
}

}  // namespace

bool LoadThumbPictureFile(const std::string& fileName, TThumbPicture& picture) {
  try {
    TZDataBitMap map;
    if (!LoadPictureToDataBitmap(fileName, map, nullptr, mmMemory)) return false;
    return DataBitmapToPicture(map, picture);
  } catch (const std::exception&) {
    return false;
  }
}
