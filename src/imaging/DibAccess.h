// Byte-level access shared by the DIB sources: little-endian words at any
// alignment (pixels of an adopted .bmp block sit at bfOffBits, often two
// bytes off a word boundary), mask geometry and raw pixel get/set by depth.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace dib {

inline std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// Position: index of the lowest set bit; width: consecutive set bits from there.
struct TMaskField {
  std::uint32_t Mask = 0;
  int Pos = 0;
  int Width = 0;
};

inline TMaskField MaskField(std::uint32_t mask) {
  TMaskField f;
  f.Mask = mask;
  if (mask == 0) return f;
  f.Pos = std::countr_zero(mask);
  f.Width = std::countr_one(mask >> f.Pos);
  return f;
}

// The channel byte of a pixel under a mask: the field's top bit on bit 7.
inline std::uint8_t FieldToByte(std::uint32_t v, const TMaskField& f) {
  if (f.Width == 0) return 0;
  std::uint32_t field = (v & f.Mask) >> f.Pos;
  if (f.Width >= 8) return static_cast<std::uint8_t>(field >> (f.Width - 8));
  return static_cast<std::uint8_t>(field << (8 - f.Width));
}

// The byte cut (or widened) to the mask width and put at the mask's position.
inline std::uint32_t ByteToField(std::uint8_t c, const TMaskField& f) {
  if (f.Width == 0) return 0;
  std::uint64_t field = f.Width >= 8 ? std::uint64_t(c) << (f.Width - 8) : std::uint64_t(c) >> (8 - f.Width);
  return static_cast<std::uint32_t>((field << f.Pos) & f.Mask);
}

// Raw pixel value of column x of a row, by bit count (bit 7 is the leftmost
// pixel of a 1-bit byte, the high nibble the left pixel of a 4-bit byte).
inline std::uint32_t GetPixel(const std::uint8_t* row, int x, int bitCount) {
  switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    case 16: return Load16(row + 2 * x);
    case 24: {
      const std::uint8_t* p = row + 3 * x;
      return p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16);
    }
    case 32: return Load32(row + 4 * x);
    default: return 0;
  }
}

inline void SetPixel(std::uint8_t* row, int x, int bitCount, std::uint32_t v) {
  switch (bitCount) {
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (v & 1) row[x >> 3] |= bit;
      else row[x >> 3] &= static_cast<std::uint8_t>(~bit);
      break;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      if (x & 1) b = static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
      else b = static_cast<std::uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 16: Store16(row + 2 * x, static_cast<std::uint16_t>(v)); break;
    case 24: {
      std::uint8_t* p = row + 3 * x;
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      break;
    }
    case 32: Store32(row + 4 * x, v); break;
    default: break;
  }
}

}  // namespace dib
