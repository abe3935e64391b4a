// Free operations on 32-bit TDibImage pictures: the fast and the transparent
// copies and stretches of the simulation and the weave grid, fills, mirrors
// and a line that wraps round the picture (pictures are repeats of a fabric).
//
// The copies cut their rows into bands when DibThreadCount asks for more
// than one; each band writes only its own destination and index-map rows.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/DibAccess.h"
#include "imaging/DibImage.h"
#include "imaging/LineWalk.h"
#include "platform/BandRunner.h"
#include "platform/DelphiMath.h"

// At 1 or less every operation here runs on the calling thread.
int DibThreadCount = 1;

namespace {

bool Is32(const TDibImage& im) { return im.IsValid() && !im.IsCompressed() && im.GetBitCount() == 32; }

bool Is8(const TDibImage& im) { return im.IsValid() && !im.IsCompressed() && im.GetBitCount() == 8; }

// An index map must cover the destination; nullptr means no map.
bool IndexMapFits(const TDibImage* map, const TDibImage& dst) {
  if (!map) return true;
  // The map is addressed with destination coordinates, so it may be larger than the destination
  // but not smaller.
  return map->IsValid() && !map->IsCompressed() && map->GetBitCount() == 16 && map->GetWidth() >= dst.GetWidth() &&
         map->GetHeight() >= dst.GetHeight();
}

// fn gets a half-open range of rows, first to last - 1. With bands it is called for several
// ranges, so it must not depend on the order of the rows or write state shared between them.
void RunRows(int rows, bool banded, const std::function<void(int, int)>& fn) {
  if (banded && DibThreadCount > 1) RunBands(rows, DibThreadCount, fn);
  else fn(0, rows);
}

constexpr std::uint8_t AlphaOf(const std::uint8_t* pixel) { return pixel[3]; }

// Fully opaque source pixels only: colour bytes kept, alpha byte replaced.
void TransRow32AlphaIndex(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t* map, int width,
                          std::uint8_t alpha, std::int16_t index) {
  for (int x = 0; x < width; ++x, dst += 4, src += 4) {
    // A pixel with alpha 254 is skipped like one with 0: there is no blending, and both the
    // destination and the map keep their old values there.
    if (AlphaOf(src) != 255) continue;
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = alpha;
    // The cast keeps the bit pattern, so index -1 is stored as 0xFFFF.
    if (map) dib::Store16(map + 2 * x, static_cast<std::uint16_t>(index));
  }
}

// Does no clipping: the caller passes a rectangle that lies inside the picture, with x2 and y2
// exclusive.
void FillRowsDib32(TDibImage& image, int x1, int y1, int x2, int y2, std::uint32_t color) {
  for (int y = y1; y < y2; ++y) {
    std::uint8_t* row = image.GetScanLine(y);
    for (int x = x1; x < x2; ++x) dib::Store32(row + 4 * x, color);
  }
}

// Coordinates off the picture come back on the other side: in a picture 100 wide, x = 100 lands in
// column 0 and x = -1 in column 99.
void LineDib32Pixel(TDibImage& image, std::int64_t x, std::int64_t y) {
  const int px = static_cast<int>(delphi::WrapIndex(x, image.GetWidth()));
  const int py = static_cast<int>(delphi::WrapIndex(y, image.GetHeight()));
  dib::Store32(image.GetScanLine(py) + 4 * px, image.LineColor);
}

}  // namespace

void BltDibToDib32Fast(TDibImage& dst, TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width,
                       int height) {
  if (!dst.ClipBltRects(src, srcX, srcY, dstX, dstY, width, height)) return;
  if (!Is32(dst) || !Is32(src)) return;
  const std::size_t bytes = static_cast<std::size_t>(width) * 4;
  // Fewer than 4 rows are not split. memmove allows the two spans of a row to overlap when dst and
  // src are the same picture.
  RunRows(height, height >= 4, [&](int first, int last) {
    for (int r = first; r < last; ++r)
      std::memmove(dst.GetScanLine(dstY + r) + 4 * static_cast<std::size_t>(dstX),
                   src.GetScanLine(srcY + r) + 4 * static_cast<std::size_t>(srcX), bytes);
  });
}

void TransBltDibToDib32FastAlphaIndex(TDibImage& dst, TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width,
                                      int height, std::uint8_t alpha, std::int16_t index, TDibImage* indexMap) {
  if (!dst.ClipBltRects(src, srcX, srcY, dstX, dstY, width, height)) return;
  // A map that does not fit stops the whole copy, not just the index writing.
  if (!Is32(dst) || !Is32(src) || !IndexMapFits(indexMap, dst)) return;
  RunRows(height, height >= 4, [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      // The map takes 2 bytes a pixel where the pictures take 4, hence the different column
      // offsets.
      std::uint8_t* map = indexMap ? indexMap->GetScanLine(dstY + r) + 2 * static_cast<std::size_t>(dstX) : nullptr;
      TransRow32AlphaIndex(dst.GetScanLine(dstY + r) + 4 * static_cast<std::size_t>(dstX),
                           src.GetScanLine(srcY + r) + 4 * static_cast<std::size_t>(srcX), map, width, alpha, index);
    }
  });
}

// Nearest-pixel stretch: each destination pixel takes the source pixel its scaled position
// truncates to, with all four bytes, alpha included. sr and dr are the clipped rectangles, while
// the scale applies to distances from the unclipped dstX and dstY.
void StretchBltDibToDib32Fast(TDibImage& dst, TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY,
                              int dstW, int dstH) {
  TDibRect sr, dr;
  double scaleX = 1, scaleY = 1;
  if (!dst.ClipStretchRects(src, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH, sr, dr, scaleX, scaleY)) return;
  if (!Is32(dst) || !Is32(src)) return;
  // Columns as the rows, from the scale itself: a step rounded to 256ths
  // drifts across a wide picture and drops its last columns. Taken once.
  const int offX = dr.Left - dstX, offY = dr.Top - dstY;
  // max guards the conversion: a negative width would turn into a huge size.
  std::vector<std::int64_t> columns(static_cast<std::size_t>(std::max(dr.Width(), 0)));
  // offX counts the destination columns clipped off on the left. With dstX = -10, dr.Left = 0 and
  // scaleX = 0.5, the first visible column reads srcX + 5, not srcX.
  for (int i = 0; i < dr.Width(); ++i) columns[static_cast<std::size_t>(i)] = srcX + delphi::Trunc((i + offX) * scaleX);
  for (int r = 0; r < dr.Height(); ++r) {
    const std::int64_t sy = srcY + delphi::Trunc((r + offY) * scaleY);
    // A row that maps outside the clipped source leaves the destination row as it was; the column
    // test below does the same for single pixels.
    if (sy < sr.Top || sy >= sr.Bottom) continue;
    const std::uint8_t* s = src.GetScanLine(static_cast<int>(sy));
    std::uint8_t* d = dst.GetScanLine(dr.Top + r) + 4 * static_cast<std::size_t>(dr.Left);
    for (int i = 0; i < dr.Width(); ++i) {
      const std::int64_t sx = columns[static_cast<std::size_t>(i)];
      if (sx >= sr.Left && sx < sr.Right) std::memcpy(d + 4 * i, s + 4 * sx, 4);
    }
  }
}

// The stretch above, restricted to source pixels of alpha 255, with the alpha byte replaced and
// the index noted in the map.
void TransStretchBltDibToDib32FastAlphaIndex(TDibImage& dst, TDibImage& src, int srcX, int srcY, int srcW, int srcH,
                                             int dstX, int dstY, int dstW, int dstH, std::uint8_t alpha,
                                             std::int16_t index, TDibImage* indexMap) {
  TDibRect sr, dr;
  double scaleX = 1, scaleY = 1;
  if (!dst.ClipTransStretchRects(src, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH, alpha, index, indexMap, sr, dr,
                                 scaleX, scaleY))
    return;
  if (!Is32(dst) || !Is32(src) || !IndexMapFits(indexMap, dst)) return;
  // Columns are scaled in single precision and rows in double, so where a product lies next to a
  // whole number the column chosen can differ by one from that of StretchBltDibToDib32Fast.
  const float scaleXf = static_cast<float>(scaleX);
  const int offX = dr.Left - dstX, offY = dr.Top - dstY;
  RunRows(dr.Height(), dr.Height() > 4, [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      const std::int64_t sy = srcY + delphi::Trunc((r + offY) * scaleY);
      if (sy < sr.Top || sy >= sr.Bottom) continue;
      const std::uint8_t* s = src.GetScanLine(static_cast<int>(sy));
      // d and map point at column 0 of the row here, so the writes below add dr.Left through x.
      std::uint8_t* d = dst.GetScanLine(dr.Top + r);
      std::uint8_t* map = indexMap ? indexMap->GetScanLine(dr.Top + r) : nullptr;
      for (int l = 0; l < dr.Width(); ++l) {
        const std::int64_t sx = srcX + delphi::Trunc(static_cast<float>(l + offX) * scaleXf);
        if (sx < sr.Left || sx >= sr.Right) continue;
        const std::uint8_t* p = s + 4 * sx;
        if (AlphaOf(p) != 255) continue;
        const int x = dr.Left + l;
        std::memcpy(d + 4 * x, p, 3);
        d[4 * x + 3] = alpha;
        if (map) dib::Store16(map + 2 * x, static_cast<std::uint16_t>(index));
      }
    }
  });
}

// True means only that the picture is valid and uncompressed: 1- and 4-bit pictures return true
// unchanged. How much of color is used depends on the depth.
bool FillDib(TDibImage& image, std::uint32_t color) {
  if (!image.IsValid() || image.IsCompressed()) return false;
  const int w = image.GetWidth(), h = image.GetHeight();
  switch (image.GetBitCount()) {
    case 8:
      // Palette index 0, whatever the colour.
      for (int y = 0; y < h; ++y) std::memset(image.GetScanLine(y), 0, static_cast<std::size_t>(w));
      break;
    case 32: {
      // 32-bit rows have no padding: one run over all pixels. Bits is kept
      // on a word boundary by every layout.
      auto* p = reinterpret_cast<std::uint32_t*>(image.Bits());
      // The value is stored whole, so its top byte becomes the fourth byte of each pixel.
      std::fill_n(p, static_cast<std::size_t>(w) * h, color);
      break;
    }
    case 16:
    case 24: {
      // The colour in the image's own pixel format, one row made and copied.
      std::vector<std::uint8_t> triplets(static_cast<std::size_t>(w) * 3);
      for (int x = 0; x < w; ++x) {
        // Lowest byte first: 0x00FF8040 becomes the bytes 40, 80, FF. The top byte of color is
        // dropped.
        triplets[3 * x] = static_cast<std::uint8_t>(color);
        triplets[3 * x + 1] = static_cast<std::uint8_t>(color >> 8);
        triplets[3 * x + 2] = static_cast<std::uint8_t>(color >> 16);
      }
      TDibChangeSuspend quiet(image);
      // Row 0 is converted once and serves as the pattern for the others, so it has to be written
      // before the copy loop. At 16 bits this leaves the packing of the colour to the picture
      // itself.
      image.Rgb24ToRow(0, triplets.data());
      const std::size_t bytes = static_cast<std::size_t>(w) * (image.GetBitCount() / 8);
      for (int y = 1; y < h; ++y) std::memcpy(image.GetScanLine(y), image.GetScanLine(0), bytes);
      break;
    }
    default:  // 1 and 4 bits stay as they are
      break;
  }
  return true;
}

void FillRectDib32(TDibImage& image, int x1, int y1, int x2, int y2, std::uint32_t color) {
  if (!Is32(image)) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  // Empty and wholly outside rectangles are turned away first, so the clamping below leaves at
  // least one pixel. In a picture 8 wide, x1 = -5 and x2 = 10 become 0 and 8, filling columns 0 to
  // 7.
  if (x1 >= x2 || y1 >= y2 || x1 >= w || y1 >= h || x2 <= 0 || y2 <= 0) return;
  x2 = std::min(x2, w);
  y2 = std::min(y2, h);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  FillRowsDib32(image, x1, y1, x2, y2, color);
  // The other operations in this file do not call DoChange themselves.
  image.DoChange();
}

void FlipDib8Vertical(TDibImage& image) {
  if (!Is8(image)) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
  // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places and row 2
  // stays; running to h would swap each pair back.
  for (int i = 0; i < h / 2; ++i) {
    std::uint8_t* a = image.GetScanLine(i);
    std::uint8_t* b = image.GetScanLine(h - 1 - i);
    std::memcpy(row.data(), a, row.size());
    std::memcpy(a, b, row.size());
    std::memcpy(b, row.data(), row.size());
  }
}

void MirrorDib8Horizontal(TDibImage& image) {
  if (!Is8(image)) return;
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* row = image.GetScanLine(y);
    // One byte is one pixel here, so reversing bytes is enough. The range ends at the width and
    // leaves any row padding in place.
    std::reverse(row, row + image.GetWidth());
  }
}

void MirrorDib32Horizontal(TDibImage& image) {
  if (!Is32(image)) return;
  const int w = image.GetWidth();
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* row = image.GetScanLine(y);
    // Whole 32-bit pixels are swapped, since reversing the bytes would also turn round the
    // channels inside each pixel. With an odd width the middle column stays.
    for (int j = 0; j < w / 2; ++j) {
      std::uint32_t a = dib::Load32(row + 4 * j), b = dib::Load32(row + 4 * (w - 1 - j));
      dib::Store32(row + 4 * j, b);
      dib::Store32(row + 4 * (w - 1 - j), a);
    }
  }
}

// Inverts the stored values, not the palette: 0 becomes 255 and 3 becomes 252, so the colours seen
// depend on the palette's entries.
void InvertDib8(TDibImage& image) {
  if (!Is8(image)) return;
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* row = image.GetScanLine(y);
    for (int x = 0; x < image.GetWidth(); ++x) row[x] = static_cast<std::uint8_t>(~row[x]);
  }
}

void LineDib32(TDibImage& image, int x1, int y1, int x2, int y2, std::uint32_t color) {
  if (!Is32(image)) return;
  // LineDib32Pixel reads its colour from the image, so this must be set before the walk; it stays
  // set after the call.
  image.LineColor = color;
  // The end points are not clipped, since each pixel is wrapped on its own: a line leaving on the
  // right goes on from the left edge.
  WalkLine(x1, y1, x2, y2, [&](int x, int y) {
    LineDib32Pixel(image, x, y);
    return true;
  });
}

// The result must be checked before the picture is used: false comes straight from CreateDib.
bool CreateDib32(TDibImage& image, int width, int height) { return image.CreateDib(width, height, 32); }
bool CreateDib24(TDibImage& image, int width, int height) { return image.CreateDib(width, height, 24); }
bool CreateDib16(TDibImage& image, int width, int height) { return image.CreateDib(width, height, 16); }
