// Banded stretching: the same pixels whatever the band count.
#include "dobby/ResampleInBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(ResampleInBands, BandCountDoesNotChangeThePicture) {
  std::mt19937 random(5);
  for (int round = 0; round < 12; ++round) {
    TDesignPixels source;
    source.Resize(7 + int(random() % 90), 5 + int(random() % 90), 0);
    for (auto& p : source.Pixels) p = random();
    int width = 1 + int(random() % 300), height = 1 + int(random() % 300);
    bool draft = round % 2 == 0;
    TDesignPixels one, many;
    one.Resize(width, height, 0);
    many.Resize(width, height, 0);
    ResampleInBands(source, one, 0, 0, width, height, 1, draft);
    for (int bands : {2, 3, 4, 7}) {
      ResampleInBands(source, many, 0, 0, width, height, bands, draft);
      ASSERT_EQ(one.Pixels, many.Pixels) << round << " bands " << bands;
    }
  }
}

TEST(ResampleInBands, WholeCellsWhenEnlargingAndIdentityAtOne) {
  TDesignPixels source, out;
  source.Resize(3, 2, 0);
  for (int i = 0; i < 6; ++i) source.Pixels[std::size_t(i)] = 0xFF000000u + std::uint32_t(i);
  out.Resize(12, 8, 0);
  ResampleInBands(source, out, 0, 0, 12, 8, 3, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(out.At(x, y), source.At(x / 4, y / 4)) << x << "," << y;
  TDesignPixels same;
  same.Resize(3, 2, 0);
  ResampleInBands(source, same, 0, 0, 3, 2, 2, true);
  EXPECT_EQ(same.Pixels, source.Pixels);
}

TEST(ResampleInBands, DraftAveragesWhenReducing) {
  TDesignPixels source, out;
  source.Resize(8, 8, 0xFF000000);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) source.At(x, y) = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
  out.Resize(2, 2, 0);
  ResampleInBands(source, out, 0, 0, 2, 2, 2, true);
  // Away from the edges the box takes whole cells of the checkerboard.
  int g = int((out.At(1, 1) >> 8) & 0xFF);
  EXPECT_GT(g, 100);
  EXPECT_LT(g, 160);
}

// Rows said alike by a key, and a background in place of a filled
// destination, give the pixels of the plain stretch, on one worker or many
// (a picture large enough for the work to be shared).
TEST(ResampleInBands, KeyedRowsAndBackgroundGiveThePlainStretch) {
  std::mt19937 random(11);
  TDesignPixels source;
  source.Resize(613, 7, 0);
  for (auto& p : source.Pixels) p = random();
  // Source row y shows row y % 7: 301 rows of seven kinds.
  const int rows = 301;
  auto row = [&](int y, std::uint32_t* out) { std::copy_n(&source.Pixels[std::size_t(y % 7) * 613], 613, out); };
  auto kind = [](int y) { return std::int64_t(y % 7); };
  const int width = 2048, height = 2049;
  for (bool draft : {true, false}) {
    TDesignPixels plain;
    plain.Resize(width + 9, height + 4, 0xFF336699u);
    ResampleInBands(613, rows, row, plain, 5, 3, width, height, 1, draft);
    for (int bands : {1, 8}) {
      TDesignPixels keyed;
      keyed.Resize(width + 9, height + 4, 0x12345678u);
      keyed.Reshape(width + 9, height + 4);
      ResampleInBands(613, rows, row, keyed, 5, 3, width, height, bands, draft, kind, 0xFF336699u);
      ASSERT_EQ(plain.Pixels, keyed.Pixels) << "draft " << draft << " bands " << bands;
    }
  }
}
