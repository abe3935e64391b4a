// Table-driven CRC-32 without the usual start and final inversion.
#include "document/Checksum.h"

#include <array>

namespace {

// Builds the byte table at compile time and folds bytes into a running checksum with it; data in
// pieces gives the same result when each call receives the previous one's value.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr auto Table = MakeTable();

}  // namespace

std::uint32_t HarnessChecksum(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  for (std::uint8_t b : bytes) crc = (crc >> 8) ^ Table[(crc ^ b) & 0xFF];
  return crc;
}
