// The smallest ".tis" fabric file the import takes, laid out by hand: the peg
// plan, drafting, two colour tables and the sequences, each chunk a 4-letter
// tag with "DATA" at byte 10 and its content from byte 30. An 8-shaft twill
// of 8 picks on a straight drafting, warp and weft 4 and 4 of two colours.
#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

inline std::vector<std::uint8_t> SmallTisFile() {
  auto chunk = [](const char* tag, const std::vector<int>& content) {
    std::vector<std::uint8_t> c(tag, tag + 4);
    c.resize(30, 0);
    c[10] = 'D', c[11] = 'A', c[12] = 'T', c[13] = 'A';
    for (int b : content) c.push_back(std::uint8_t(b));
    return c;
  };
  // Weave name (25 bytes), 8 picks, 8 shafts, a filler; per pick a skipped
  // word and the raised shafts' bits; 8 x 4 + 2 skipped bytes; 8 regulator bytes.
  std::vector<int> cart(25, 0);
  cart.insert(cart.end(), {0x08, 0x00, 0x08, 0x00});
  for (int p = 0; p < 8; ++p) cart.insert(cart.end(), {0x00, 0x00, (0x03 << p | 0x03 >> (8 - p)) & 0xFF, 0x00});
  cart.resize(cart.size() + 8 * 4 + 2 + 8, 0);
  // Drafting name (24 bytes), shafts 00 08 big-endian, 4 skipped, repeat 8, no
  // selvedges; drafting 1..8; denting: a new dent every other end.
  std::vector<int> rent(24, 0);
  rent.insert(rent.end(), {0x00, 0x08, 0, 0, 0, 0, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00});
  rent.insert(rent.end(), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  rent.insert(rent.end(), {0x00, 0x20, 0x80, 0x20, 0x80, 0x20, 0x80, 0x20});
  // 16 colours of red, green, blue: navy and ochre first.
  std::vector<int> colours = {0x1E, 0x2A, 0x5C, 0xD8, 0xA0, 0x30};
  colours.resize(48, 0x80);
  // 64 body ends, weft repeat 8, warp repeat 8, 6 skipped; colours 1 1 1 1 2 2 2 2 both ways.
  const std::vector<int> wcon = {0, 0, 0x40, 0, 0x08, 0, 0x08, 0, 0, 0, 0, 0, 0, 0,
                                 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};
  std::vector<std::uint8_t> out;
  for (const auto& c : {chunk("CART", cart), chunk("RENT", rent), chunk("COTC", colours), chunk("COTT", colours),
                        chunk("WCON", wcon)})
    out.insert(out.end(), c.begin(), c.end());
  return out;
}

}  // namespace fixture
