// The program's own files written out by hand from their layouts, for the
// picture-format tests: heads, 24-bit BMP previews and zlib bodies.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../document/DesignFileBytes.h"

namespace picturebytes {

using designbytes::Hex;
using designbytes::Le32;
using designbytes::operator+;

inline TBytes Le16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline TBytes Single(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return Le32(u);
}

// 13, the 13 characters, two zero bytes, the two numbers.
inline TBytes Head(const std::string& signature, std::uint32_t w, std::uint32_t h) {
  TBytes out{13};
  out.insert(out.end(), signature.begin(), signature.end());
  return out + Hex("0000") + Le32(w) + Le32(h);
}

// A 24-bit BMP file of w x h whose pixel (x, y from the top) is colour(x, y)
// as 0xRRGGBB: file header, 40-byte info header, rows bottom-up padded to 4.
inline TBytes Bmp24(int w, int h, const std::function<std::uint32_t(int, int)>& colour) {
  const std::uint32_t row = std::uint32_t(w * 3 + 3) / 4 * 4, image = row * std::uint32_t(h);
  TBytes out = Hex("424D") + Le32(54 + image) + Hex("0000 0000 36000000 28000000") + Le32(std::uint32_t(w)) +
               Le32(std::uint32_t(h)) + Hex("0100 1800 00000000") + Le32(image) + Hex("130B0000 130B0000 00000000 00000000");
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      out.push_back(std::uint8_t(c));
      out.push_back(std::uint8_t(c >> 8));
      out.push_back(std::uint8_t(c >> 16));
    }
    out.insert(out.end(), row - std::uint32_t(w * 3), 0);
  }
  return out;
}

inline TBytes Plain(int w, int h, std::uint32_t rgb) {
  return Bmp24(w, h, [rgb](int, int) { return rgb; });
}

// Compressed by zlib itself, as the sibling programs do.
inline TBytes Deflated(const TBytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  TBytes out(size);
  compress2(out.data(), &size, data.data(), uLong(data.size()), 1);
  out.resize(size);
  return out;
}

}  // namespace picturebytes
