// Portable 80-bit extended codec. long double on x86-64 is the same format,
// but the conversion is written out so it works wherever long double differs.
#include "platform/Extended.h"

#include <cmath>
#include <limits>

TExtendedBytes EncodeExtended(long double value) {
  TExtendedBytes out{};
  std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  std::uint16_t exp = 0;
  std::uint64_t mant = 0;
  if (std::isnan(value)) {
    exp = 0x7FFF;
    mant = 0xC000000000000000ULL;
  } else if (std::isinf(value)) {
    exp = 0x7FFF;
    mant = 0x8000000000000000ULL;
  } else if (value != 0.0L) {
    long double a = std::fabs(value);
    int e = 0;
    long double m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    int biased = e - 1 + 16383;
    if (biased <= 0) {
      // Denormal: shift the mantissa right, exponent field 0.
      m = std::ldexp(m, biased - 1);
      biased = 0;
    }
    if (biased >= 0x7FFF) {
      exp = 0x7FFF;
      mant = 0x8000000000000000ULL;
    } else {
      exp = static_cast<std::uint16_t>(biased);
      mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
    }
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  std::uint16_t se = sign | exp;
  out[8] = static_cast<std::uint8_t>(se & 0xFF);
  out[9] = static_cast<std::uint8_t>(se >> 8);
  return out;
}

long double DecodeExtended(const TExtendedBytes& b) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  std::uint16_t se = static_cast<std::uint16_t>(b[8] | (b[9] << 8));
  bool negative = (se & 0x8000) != 0;
  int exp = se & 0x7FFF;
  long double v;
  if (exp == 0x7FFF) {
    v = (mant << 1) == 0 ? std::numeric_limits<long double>::infinity()
                         : std::numeric_limits<long double>::quiet_NaN();
  } else if (exp == 0) {
    v = std::ldexp(static_cast<long double>(mant), -16382 - 63);
  } else {
    v = std::ldexp(static_cast<long double>(mant), exp - 16383 - 63);
  }
  return negative ? -v : v;
}
