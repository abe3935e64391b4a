// The lowest and highest index a row of 8-bit palette pixels uses. A two-colour
// card picture and a point paper's palette are judged by it, over pictures of
// a hundred million pixels, so it takes sixteen pixels at a time where it can.
#pragma once

#include <cstddef>
#include <cstdint>

// Widens [lo, hi] to take in the count indices of row (lo 255 and hi 0 to start).
void WidenIndexRange(const std::uint8_t* row, std::size_t count, std::uint8_t& lo, std::uint8_t& hi);
