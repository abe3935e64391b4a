#include <gtest/gtest.h>

#include "imaging/PictureCodecs.h"

namespace {

using TB = std::vector<std::uint8_t>;

TEST(PnmCodec, ColourGreyAndBlackAndWhiteMaps) {
  // Blue green red alpha: pure red, mid grey, white.
  const std::uint8_t pixels[] = {0, 0, 255, 255, 128, 128, 128, 255, 255, 255, 255, 255};
  const TPixels32 p{3, 1, pixels, 12, false};
  const TB colour = picture::WritePnm(p, picture::TPnmKind::Colour);
  EXPECT_EQ(std::string(colour.begin(), colour.begin() + 11), "P6\n3 1\n255\n");
  EXPECT_EQ(TB(colour.begin() + 11, colour.end()), (TB{255, 0, 0, 128, 128, 128, 255, 255, 255}));
  const TB grey = picture::WritePnm(p, picture::TPnmKind::Grey);
  // Rec. 601: red gives 0.299 x 255 = 76.
  EXPECT_EQ(TB(grey.begin() + 11, grey.end()), (TB{76, 128, 255}));
  const TB bits = picture::WritePnm(p, picture::TPnmKind::BlackAndWhite);
  // Red is darker than the middle: black, the high bit first; grey 128 and white are white.
  EXPECT_EQ(std::string(bits.begin(), bits.begin() + 7), "P4\n3 1\n");
  EXPECT_EQ(TB(bits.begin() + 7, bits.end()), (TB{0x80}));
}

}  // namespace
