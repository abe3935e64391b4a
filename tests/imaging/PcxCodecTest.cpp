#include <gtest/gtest.h>

#include "imaging/PictureCodecs.h"

namespace {

using TB = std::vector<std::uint8_t>;

TEST(PcxCodec, PlanesAreRunCodedLineByLineWithBytesOfC0AndAboveEscaped) {
  // Three pixels, blue green red alpha: two equal reds of 0xC5, then 7.
  const std::uint8_t pixels[] = {2, 1, 0xC5, 255, 3, 1, 0xC5, 255, 4, 1, 7, 255};
  const TB bytes = picture::WritePcx({3, 1, pixels, 12, false}, 76, 96);
  ASSERT_EQ(bytes.size(), 128u + 4 + 3 + 4);
  EXPECT_EQ(TB(bytes.begin(), bytes.begin() + 16),
            (TB{0x0A, 5, 1, 8, 0, 0, 0, 0, 2, 0, 0, 0, 76, 0, 96, 0}));
  EXPECT_EQ(bytes[65], 3) << "planes";
  EXPECT_EQ(TB(bytes.begin() + 66, bytes.begin() + 70), (TB{4, 0, 1, 0})) << "even line of 4 bytes, colour";
  // Red: a run of two 0xC5, then 7, then the pad byte; green: a run of three 1, the pad; blue as it is.
  EXPECT_EQ(TB(bytes.begin() + 128, bytes.end()), (TB{0xC2, 0xC5, 7, 0, 0xC3, 1, 0, 2, 3, 4, 0}));
}

TEST(PcxCodec, RunsStopAtSixtyThreeBytes) {
  std::vector<std::uint8_t> pixels(64 * 4, 0);
  const TB bytes = picture::WritePcx({64, 1, pixels.data(), 64 * 4, false}, 0, 0);
  // Per plane: 63 zeros, then one zero alone.
  EXPECT_EQ(TB(bytes.begin() + 128, bytes.begin() + 131), (TB{0xFF, 0, 0}));
  EXPECT_EQ(bytes.size(), 128u + 3 * 3);
}

}  // namespace
