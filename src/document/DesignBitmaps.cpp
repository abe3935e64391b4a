// The point paper's bitmap operations. Rows are addressed through the row
// table, so top-down and bottom-up pictures are handled alike.
#include "document/DesignBitmaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/IndexRange.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"

namespace {

// The palette holds the format's whole table; its first ColorCount entries count.
TPalArray UsedPalette(const TZDataBitMap& bitmap) {
  // Both limits are applied, so a 256-entry table with a ColorCount of 16 gives 16 entries, and a
  // table shorter than ColorCount is not read past its end.
  const TPalArray& all = bitmap.Palette();
  return TPalArray(all.begin(), all.begin() + std::ptrdiff_t(std::min(all.size(), std::size_t(bitmap.ColorCount()))));
}

}  // namespace

// Entries beyond ColorCount are ignored, so a coloured leftover there does not spoil the result. A
// picture with no counted entries passes as grey.
bool IsGreyPaletteBitmap(const TZDataBitMap& bitmap) {
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf8bit) return false;
  const TPalArray& palette = bitmap.Palette();
  for (std::size_t i = 0; i < std::min(palette.size(), std::size_t(bitmap.ColorCount())); ++i)
    if (palette[i].Red != palette[i].Green || palette[i].Green != palette[i].Blue) return false;
  return true;
}

// The result starts as 255 and -1, an inverted range that CompactPaletteToRange refuses, so the
// two can be chained without a test between them.
void GetUsedIndexRange(const TZDataBitMap& bitmap, int& first, int& last) {
  first = 255;
  last = -1;
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf8bit) return;
  const int h = bitmap.Height();
  const std::size_t w = std::size_t(bitmap.Width());
  // Starting from the inverted pair lets the first pixel set both bounds. They are kept apart from
  // first and last because a byte cannot hold -1.
  std::uint8_t lo = 255, hi = 0;
  for (int y = 0; y < h; ++y) WidenIndexRange(bitmap.Rows()[std::size_t(y)], w, lo, hi);
  if (h < 1) return;
  first = lo;
  last = hi;
}

// With first 3 and last 10 the new palette has 8 entries and a pixel of 5 becomes 2. Every pixel
// must lie in the range, as GetUsedIndexRange ensures: a pixel of 1 would wrap round to 254.
void CompactPaletteToRange(std::shared_ptr<TZDataBitMap>& bitmap, int first, int last) {
  if (!bitmap || !bitmap->Allocated() || bitmap->PixelFormat() != pf8bit) return;
  if (first < 0 || last < first || last > 255) return;
  // The whole palette in use: the picture stays as it is.
  if (first == 0 && last == bitmap->ColorCount() - 1) return;
  const TPalArray& old = bitmap->Palette();
  TPalArray palette(std::size_t(last - first + 1));
  // Positions the old palette does not reach keep the default entry.
  for (int i = first; i <= last; ++i)
    if (std::size_t(i) < old.size()) palette[std::size_t(i - first)] = old[std::size_t(i)];
  auto fresh = std::make_shared<TZDataBitMap>();
  fresh->AllocateInMemory(bitmap->Width(), bitmap->Height(), pf8bit, false, palette);
  const std::size_t w = std::size_t(bitmap->Width());
  const std::uint8_t shift = std::uint8_t(first);
  for (int y = 0; y < bitmap->Height(); ++y) {
    const std::uint8_t* __restrict from = bitmap->Rows()[std::size_t(y)];
    std::uint8_t* __restrict to = fresh->Rows()[std::size_t(y)];
    if (shift == 0)
      std::memcpy(to, from, w);
    else
      for (std::size_t x = 0; x < w; ++x) to[x] = std::uint8_t(from[x] - shift);
  }
  // Only this pointer is switched to the new picture; other holders of the old one still see it
  // unchanged. The reference to the old palette is not used after this point.
  bitmap = std::move(fresh);
}

// Copies raw bytes without conversion, so the two formats should agree. Whatever lies outside the
// common rows and bytes of the target is left as it was.
void CopyDataBitmapBits(const TZDataBitMap& source, TZDataBitMap& target) {
  if (!source.Allocated() || !target.Allocated()) return;
  const std::size_t bytes = std::size_t(std::min(source.RowBytes(), target.RowBytes()));
  const int rows = std::min(source.Height(), target.Height());
  for (int y = 0; y < rows; ++y) std::memcpy(target.Rows()[std::size_t(y)], source.Rows()[std::size_t(y)], bytes);
}

// An unallocated source leaves target with a new empty bitmap, not a null pointer. The source may
// be the very picture target holds, because target is replaced only after the copying is done.
void CopyDataBitmap(const TZDataBitMap& source, std::shared_ptr<TZDataBitMap>& target) {
  auto fresh = std::make_shared<TZDataBitMap>();
  if (source.Allocated()) {
    fresh->AllocateInMemory(source.Width(), source.Height(), source.PixelFormat(), false, UsedPalette(source));
    CopyDataBitmapBits(source, *fresh);
  }
  target = std::move(fresh);
}

void ConvertDataBitmapTo24Bit(std::shared_ptr<TZDataBitMap>& bitmap) {
  if (!bitmap || !bitmap->Allocated()) return;
  // Numeric rasters are several samples wide per pixel: their own size counts.
  const bool numeric = HasTrailerType(bitmap->DataType());
  const int w = numeric ? bitmap->DataWidth() : bitmap->Width(), h = numeric ? bitmap->DataHeight() : bitmap->Height();
  if (w < 1 || h < 1) return;
  auto fresh = std::make_shared<TZDataBitMap>();
  fresh->AllocateInMemory(w, h, pf24bit, false);
  if (bitmap->DataType() == dtWord) {
    // 16 bits a sample, as the 16-bit pictures come: the high byte, rounded.
    const int bands = bitmap->Bands();
    // Output pixels are stored blue, green, red, so the bands are fetched in that order. The clamp
    // below handles pictures with fewer bands: with one band all three samples are the same and
    // the result is grey.
    const int order[3] = {bitmap->BlueBand(), bitmap->GreenBand(), bitmap->RedBand()};
    for (int y = 0; y < h; ++y) {
      const auto* from = reinterpret_cast<const std::uint16_t*>(bitmap->Rows()[std::size_t(y)]);
      std::uint8_t* to = fresh->Rows()[std::size_t(y)];
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
          std::uint16_t v;
          std::memcpy(&v, from + std::ptrdiff_t(x) * bands + std::clamp(order[k], 0, bands - 1), 2);
          // Dividing by 257 maps 0..65535 onto 0..255 exactly at both ends: 65535 gives 255, 32768
          // gives 128, and 128 still gives 0 while 129 gives 1.
          to[3 * x + k] = std::uint8_t((v + 128u) / 257u);
        }
    }
    bitmap = std::move(fresh);
    return;
  }
  if (numeric) bitmap->EnsureRanges();
  // One row of 32-bit pixels, reused for each line. Its lowest byte is written first and the top
  // byte is dropped, so 0x112233 is stored as 33 22 11.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    ConvertDataRow(*bitmap, y, 0, w, row.data());
    std::uint8_t* to = fresh->Rows()[std::size_t(y)];
    for (int x = 0; x < w; ++x) {
      to[3 * x] = std::uint8_t(row[std::size_t(x)]);
      to[3 * x + 1] = std::uint8_t(row[std::size_t(x)] >> 8);
      to[3 * x + 2] = std::uint8_t(row[std::size_t(x)] >> 16);
    }
  }
  bitmap = std::move(fresh);
}
