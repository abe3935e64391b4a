/*
 * Folds a row of bytes into a running minimum and maximum, sixteen at a time where the build has
 * SSE2; the scalar loop takes the remainder, or the whole row otherwise.
 */
#include "imaging/IndexRange.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void WidenIndexRange(const std::uint8_t* row, std::size_t count, std::uint8_t& lo, std::uint8_t& hi) {
  std::size_t x = 0;
#if defined(__SSE2__)
  if (count >= 16) {
    // Seeding each lane with the caller's bounds carries earlier rows' results into the final
    // reduction.
    __m128i vlo = _mm_set1_epi8(char(lo)), vhi = _mm_set1_epi8(char(hi));
    for (; x + 16 <= count; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      vlo = _mm_min_epu8(vlo, v);
      vhi = _mm_max_epu8(vhi, v);
    }
    alignas(16) std::uint8_t l[16], h[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
    lo = *std::min_element(l, l + 16);
    hi = *std::max_element(h, h + 16);
  }
#endif
  for (; x < count; ++x) {
    lo = std::min(lo, row[x]);
    hi = std::max(hi, row[x]);
  }
}
