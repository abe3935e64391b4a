/*
 * Turns the program's bitmaps into Qt images. ZBitmapToQImage picks the Qt format, then either
 * wraps the bitmap's own rows, when they are stored top-down, or copies them row by row; indexed
 * images also get the palette. A wrapped image borrows its pixels, so the bitmap must outlive it
 * unless the caller takes a copy, and the shared flag tells which case it was. DibToRgb888Image is
 * a separate path for a TDibImage and copies its pixels.
 */
#include "imaging/ui/ZBitmapImage.h"

#include <cstring>

#include <vector>

#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"

namespace {

QImage::Format QtFormat(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return QImage::Format_Mono;
    // Qt has no 4-bit format, so these pictures become 8-bit ones and need their pixels unpacked.
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
  }
}

QList<QRgb> ColourTable(const TZBitmap& b) {
  QList<QRgb> table;
  const TPalArray& pal = b.Palette();
  for (int i = 0; i < DefaultColorCount(b.PixelFormat()) && i < static_cast<int>(pal.size()); ++i)
    table.push_back(qRgb(pal[i].Red, pal[i].Green, pal[i].Blue));
  return table;
}

}  // namespace

QImage ZBitmapToQImage(const TZBitmap& b, bool* shared) {
  if (shared) *shared = false;
  QImage::Format format = b.Allocated() ? QtFormat(b.PixelFormat()) : QImage::Format_Invalid;
  if (format == QImage::Format_Invalid) return {};
  int w = b.Width(), h = b.Height();
  // 4-bit rows cannot be wrapped even when top-down, as each byte holds two pixels.
  if (b.IsTopDown() && b.PixelFormat() != pf4bit) {
    QImage view(b.Rows()[0], w, h, static_cast<qsizetype>(b.Stride()), format);
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) view.setColorTable(ColourTable(b));
    if (shared) *shared = true;
    return view;
  }
  QImage copy(w, h, format);
  if (copy.isNull()) return {};
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) copy.setColorTable(ColourTable(b));
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = b.Rows()[y];
    uchar* dst = copy.scanLine(y);
    if (b.PixelFormat() == pf4bit) {
      // The high half is the left pixel: a byte of 0x3A gives 3, then 10.
      for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? src[x / 2] & 15 : src[x / 2] >> 4;
    } else {
      // The two line lengths may differ by padding; the shorter one keeps the copy inside both
      // buffers.
      std::memcpy(dst, src, static_cast<std::size_t>(std::min<qsizetype>(copy.bytesPerLine(), b.RowBytes())));
    }
  }
  return copy;
}

QImage DibToRgb888Image(const TDibImage& image) {
  QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_RGB888);
  std::vector<std::uint8_t> row(image.GetRgb24RowSize());
  for (int y = 0; y < image.GetHeight(); ++y) {
    image.RowToRgb24(y, row.data());
    std::uint8_t* o = out.scanLine(y);
    for (int x = 0; x < image.GetWidth(); ++x) {
      // RowToRgb24 delivers blue first and Format_RGB888 wants red first, so the outer bytes
      // change places: 10, 20, 30 becomes 30, 20, 10.
      o[x * 3] = row[std::size_t(x) * 3 + 2];
      o[x * 3 + 1] = row[std::size_t(x) * 3 + 1];
      o[x * 3 + 2] = row[std::size_t(x) * 3];
    }
  }
  return out;
}
