// The 10-byte x87 extended float of stored files, encoded and decoded in
// portable code: 64-bit mantissa with explicit integer bit, 15-bit exponent
// biased by 16383, sign in the top bit of the last byte.
#pragma once

#include <array>
#include <cstdint>

using TExtendedBytes = std::array<std::uint8_t, 10>;

TExtendedBytes EncodeExtended(long double value);
long double DecodeExtended(const TExtendedBytes& bytes);
