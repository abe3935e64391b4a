// The checksum of harness-code files and of drafting-library records:
// CRC-32 with the reflected polynomial 0xEDB88320, started at 0 and not
// inverted at the end ("abc" gives 0xCA6598D0).
#pragma once

#include <cstdint>
#include <span>

std::uint32_t HarnessChecksum(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
