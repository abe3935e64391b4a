// Sibling design files written out by hand from their layouts: the paint
// design ".zqp" of each version, a separated design ".zqt" and the
// design-and-densities file ".dad". Bodies go into stored (uncompressed)
// zlib blocks, so every byte of the design stays visible here.
#pragma once

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

namespace designbytes {

inline TBytes Hex(const std::string& text) {
  TBytes out;
  int high = -1;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10;
    if (high < 0) high = v;
    else {
      out.push_back(std::uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline TBytes operator+(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline TBytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A zlib stream of stored blocks: header 78 01, blocks of at most 65535
// bytes (final flag, LEN, NLEN), then the Adler-32 of the data, big-endian.
inline TBytes StoredZlib(const TBytes& data) {
  TBytes out = Hex("7801");
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n >> 8));
    out.push_back(std::uint8_t(~n));
    out.push_back(std::uint8_t(~n >> 8));
    out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < data.size());
  const uLong adler = adler32(1L, data.data(), uInt(data.size()));
  for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(adler >> s));
  return out;
}

// A 1 x 1 24-bit BMP file, one blue pixel: the previews the files carry.
inline TBytes PreviewBmp() {
  return Hex("424D 3A000000 0000 0000 36000000"
             "28000000 01000000 01000000 0100 1800 00000000 04000000 00000000 00000000 00000000 00000000"
             "FF000000");
}

// A ".zqp" of version v with an 8-bit design of three colours (red, green,
// blue) and the given rows, repeat kind 1, 3 steps, mirror mode 2.
inline TBytes Zqp(int v, const std::vector<std::vector<int>>& rows) {
  const int w = int(rows[0].size()), h = int(rows.size());
  TBytes head = Hex("0D 5A5150 46494C45464F524D4154 0000") + Le32(std::uint32_t(w)) + Le32(std::uint32_t(h)) +
                Le32(std::uint32_t(v)) + Hex("01000000 03000000 02000000 08000000");
  if (v > 3) head = head + Hex("48000000 48000000");
  if (v > 5) head = head + PreviewBmp() + PreviewBmp();
  TBytes body = Hex("03000000 FF0000 00FF00 0000FF");
  const int stored = v < 3 ? w : (w + 3) / 4 * 4;
  for (int i = 0; i < h; ++i) {
    const auto& row = rows[std::size_t(v < 3 ? i : h - 1 - i)];
    for (int x = 0; x < stored; ++x) body.push_back(std::uint8_t(x < w ? row[std::size_t(x)] : 0));
  }
  if (v > 1) head = head + Le32(std::uint32_t(body.size()));
  return head + StoredZlib(body);
}

// A ".zqt" of version v, 2 x 2, two separation colours; design rows
// {0, 1} over {1, 0} (from version 3 bottom row first, padded to 4 bytes);
// index layer rows 0001 0102 over 0200 0003.
inline TBytes Zqt(int v = 3) {
  const TBytes rows = v < 3 ? Hex("0001 0100") : Hex("01000000 00010000");
  return Hex("0D 5A5154 46494C45464F524D4154 0000 02000000 02000000") + Le32(std::uint32_t(v)) +
         Hex("02000000 00000000 02000000 00000000 08000000 48000000 48000000") + PreviewBmp() + PreviewBmp() +
         Hex("00000000") + StoredZlib(Hex("AABBCC 102030 02000000 000000 FF0000") + rows + Hex("0001 0102  0200 0003"));
}

// A ".dad" of version v (1 or 2 read, 3 refused): two colours, design rows
// {0, 1} over {1, 0}; version 2 carries the densities 1.0, then 0.0 x 15;
// the stored density bytes 00 and 01 decode to 230 and 231.
inline TBytes Dad(int v) {
  TBytes inflated;
  if (v > 1) {
    inflated = Hex("0000000000000080FF3F");  // 1.0 as an 80-bit extended
    for (int i = 1; i < 16; ++i) inflated = inflated + TBytes(10, 0);
  }
  // The design as an 8-bit BMP file: 2 x 2, two palette entries (red, green), rows bottom-up.
  inflated = inflated + Hex("424D 46000000 0000 0000 3E000000"
                            "28000000 02000000 02000000 0100 0800 00000000 08000000 00000000 00000000"
                            "02000000 00000000"
                            "0000FF00 00FF0000"
                            "01000000 00010000") +
             Hex("00 01");
  const TBytes packed = StoredZlib(inflated);
  return Hex("0D 444144 46494C45464F524D4154 0000 02000000 02000000") + Le32(std::uint32_t(v)) + Hex("02000000") +
         PreviewBmp() + PreviewBmp() + Le32(std::uint32_t(packed.size())) + Hex("00000000") + packed;
}

}  // namespace designbytes
