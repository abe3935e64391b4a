/*
 * Lends a DIB's own memory to the stretcher and the picture saver as a pixel view, a top row
 * pointer with a row step, so the DIB must outlive the view. An empty view, with Top null, marks a
 * format that cannot be lent: the stretch then works through temporary 24-bit rows, while the save
 * returns InvalidParameter.
 */
#include "imaging/Bitmap32Bridge.h"

#include <vector>

#include "imaging/DibImage.h"

TPixelView DibPixelView(const TDibImage& dib) {
  int bits = dib.GetBitCount();
  if (!dib.IsValid() || (bits != 24 && bits != 32) || dib.IsCompressed()) return {};
  // A view carries no channel order, so BI_BITFIELDS masks other than these three count as a
  // foreign format.
  if (bits == 32 && dib.GetCompression() == BI_BITFIELDS &&
      (dib.Mask(0) != 0xFF0000 || dib.Mask(1) != 0xFF00 || dib.Mask(2) != 0xFF))
    return {};
  return {dib.GetWidth(), dib.GetHeight(), dib.GetScanLine(0), dib.RowStep(), bits / 8};
}

void StretchDibHighQuality(TDibImage& source, TDibImage& target, bool bilinear) {
  if (!source.IsValid() || !target.IsValid()) return;
  if (source.IsCompressed() && !source.DecompressSilently()) return;
  TPixelView src = DibPixelView(source), dst = DibPixelView(target);
  // Other formats: through rows of 24 bits.
  std::vector<std::uint8_t> srcRows, dstRows;
  if (!src.Top) {
    int w = source.GetWidth(), h = source.GetHeight();
    std::size_t step = source.GetRgb24RowSize();
    srcRows.resize(step * h);
    for (int y = 0; y < h; ++y) source.RowToRgb24(y, srcRows.data() + step * y);
    src = {w, h, srcRows.data(), static_cast<std::ptrdiff_t>(step), 3};
  }
  if (!dst.Top) {
    std::size_t step = target.GetRgb24RowSize();
    dstRows.resize(step * target.GetHeight());
    dst = {target.GetWidth(), target.GetHeight(), dstRows.data(), static_cast<std::ptrdiff_t>(step), 3};
  }
  StretchHighQuality(src, dst, bilinear);
  // dstRows has bytes only when the target gave no view; a target stretched in place already holds
  // the result.
  if (!dstRows.empty())
    for (int y = 0; y < dst.Height; ++y) target.Rgb24ToRow(y, dst.Row(y));
  target.DoChange();
}

TPictureStatus SaveDib32(const std::string& fileName, const TDibImage& dib, int dpiX, int dpiY, bool hasAlpha) {
  TPixelView v = DibPixelView(dib);
  if (!v.Top || v.BytesPerPixel != 4) return TPictureStatus::InvalidParameter;
  return SavePicture32(fileName, TPixels32{v.Width, v.Height, v.Top, v.Step, hasAlpha}, dpiX, dpiY);
}
