/*
 * Mirrors a raster in place, or turns it by a quarter into a second one, moving pixel values
 * without resampling. Pixels of whole bytes are copied through the row pointers; when
 * BytesPerPixel is not positive, they go one at a time through GetPixel and SetPixelValue with a
 * 4-byte value. Both functions return without touching anything when the raster has no rows.
 */
#include "imaging/GridTransforms.h"

#include <cstring>
#include <vector>

#include "imaging/ZDataBitMap.h"

void MirrorDataBitmap(TZDataBitMap& map, bool horizontal, bool vertical) {
  if (!map.Allocated() || map.Rows().empty()) return;
  const auto& rows = map.Rows();
  if (vertical) {
    auto bytes = static_cast<std::size_t>(map.DataRowBytes());
    std::vector<std::uint8_t> buffer(bytes);
    // Whole rows are swapped, so this suits every pixel size. With 5 rows, 0 and 4 then 1 and 3
    // change places, and the middle one stays.
    for (int i = 0; i < map.DataHeight() / 2; ++i) {
      std::uint8_t* a = rows[i];
      std::uint8_t* b = rows[map.LastRow() - i];
      std::memcpy(buffer.data(), a, bytes);
      std::memcpy(a, b, bytes);
      std::memcpy(b, buffer.data(), bytes);
    }
  }
  if (!horizontal) return;
  int bpp = map.BytesPerPixel();
  int last = map.LastColumn();
  if (bpp > 0) {
    std::vector<std::uint8_t> pixel(static_cast<std::size_t>(bpp));
    for (int y = 0; y < map.DataHeight(); ++y) {
      std::uint8_t* row = rows[y];
      for (int j = 0; j < map.DataWidth() / 2; ++j) {
        std::uint8_t* a = row + static_cast<std::ptrdiff_t>(j) * bpp;
        std::uint8_t* b = row + static_cast<std::ptrdiff_t>(last - j) * bpp;
        std::memcpy(pixel.data(), a, bpp);
        std::memcpy(a, b, bpp);
        std::memcpy(b, pixel.data(), bpp);
      }
    }
  } else {
    for (int y = 0; y < map.DataHeight(); ++y) {
      for (int j = 0; j < map.DataWidth() / 2; ++j) {
        // Both values are copied out before either is written, since the first write replaces the
        // left pixel.
        std::uint8_t a[4], b[4];
        std::memcpy(a, map.GetPixel(j, y), 4);
        std::memcpy(b, map.GetPixel(last - j, y), 4);
        SetPixelValue(map, j, y, b);
        SetPixelValue(map, last - j, y, a);
      }
    }
  }
}

void RotateDataBitmap90(bool clockwise, TZDataBitMap& source, TZDataBitMap& target, TMappingMode mode,
                        const std::string& fileName) {
  // Source and target must differ, because allocating the target would replace the pixels still to
  // be read.
  if (!source.Allocated() || source.Rows().empty() || &source == &target) return;
  int w = source.DataWidth(), h = source.DataHeight();
  target.AllocateData(mode, fileName, h, w, source.Bands(), source.DataType(), source.IsTopDown(), source.GetPalette());
  int bpp = source.BytesPerPixel();
  if (bpp > 0) {
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* src = source.Rows()[y];
      for (int x = 0; x < w; ++x) {
        // In a 3 x 2 source, pixel (2, 0) goes to (1, 2) clockwise and to (0, 0)
        // counter-clockwise.
        int tx = clockwise ? h - 1 - y : y;
        int ty = clockwise ? x : w - 1 - x;
        std::memcpy(target.Rows()[ty] + static_cast<std::ptrdiff_t>(tx) * bpp, src + static_cast<std::ptrdiff_t>(x) * bpp, bpp);
      }
    }
  } else {
    // This branch runs over the target and uses the inverse mapping.
    for (int i = 0; i < w; ++i) {
      for (int j = 0; j < h; ++j) {
        // Target pixel (j, i) from its source pixel.
        const std::uint8_t* v = clockwise ? source.GetPixel(i, h - 1 - j) : source.GetPixel(w - 1 - i, j);
        std::uint8_t value[4];
        std::memcpy(value, v, 4);
        SetPixelValue(target, j, i, value);
      }
    }
  }
}
