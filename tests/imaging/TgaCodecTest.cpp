#include <gtest/gtest.h>

#include "imaging/PictureCodecs.h"

namespace {

using TB = std::vector<std::uint8_t>;

TEST(TgaCodec, RowsFromTheTopInRunAndRawPacketsThatNeverCrossARow) {
  // Two rows of three pixels: A A B, then C D D.
  const std::uint8_t pixels[] = {1, 2, 3, 0, 1, 2, 3, 0, 9, 9, 9, 0,  //
                                 4, 5, 6, 0, 7, 7, 7, 0, 7, 7, 7, 0};
  const TB bytes = picture::WriteTga({3, 2, pixels, 12, false});
  EXPECT_EQ(TB(bytes.begin(), bytes.begin() + 18), (TB{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20}));
  const TB packets = {0x81, 1, 2, 3, 0x00, 9, 9, 9,  // row 1: a run of two, a raw pixel
                      0x00, 4, 5, 6, 0x81, 7, 7, 7};  // row 2: a raw pixel, a run of two
  EXPECT_EQ(TB(bytes.begin() + 18, bytes.begin() + 18 + std::ptrdiff_t(packets.size())), packets);
  const std::string footer(bytes.end() - 18, bytes.end());
  EXPECT_EQ(footer, std::string("TRUEVISION-XFILE.", 18));
  EXPECT_EQ(bytes.size(), 18 + packets.size() + 26);
}

}  // namespace
