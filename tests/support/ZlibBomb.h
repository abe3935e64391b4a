// A zlib stream of many zero bytes made a piece at a time: a few kilobytes
// that inflate to as much as a test asks, without holding it in memory.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace fixture {

// head, then zeros up to size bytes in all; windowBits 31 makes a gzip member.
inline std::vector<std::uint8_t> ZlibBomb(std::uint64_t size, const std::vector<std::uint8_t>& head = {}, int windowBits = 15) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out, zeros(1 << 16, 0), chunk(1 << 16);
  auto pump = [&](const std::uint8_t* in, std::size_t n, int flush) {
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = chunk.data();
      zs.avail_out = static_cast<uInt>(chunk.size());
      deflate(&zs, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
    } while (zs.avail_out == 0);
  };
  pump(head.data(), head.size(), Z_NO_FLUSH);
  for (std::uint64_t left = size > head.size() ? size - head.size() : 0; left > 0;) {
    const std::size_t n = left < zeros.size() ? std::size_t(left) : zeros.size();
    pump(zeros.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&zs);
  return out;
}

// The int64 length and the stream, as a compressed part of the files holds it.
inline std::vector<std::uint8_t> CompressedPart(const std::vector<std::uint8_t>& stream) {
  std::vector<std::uint8_t> out;
  const std::uint64_t n = stream.size();
  for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(n >> (8 * i)));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace fixture
