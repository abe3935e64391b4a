/*
 * Checks how raw pixel values turn into 24-bit colours and back, and how clipping, blits,
 * stretches, rotations and copies move pixels. The helpers write and read raw values directly in
 * the scan lines, so expected results do not lean on the conversion code under test. A typical
 * test creates images, fills them through SetRaw or Fill, runs one operation and compares Raw or
 * Rgb with a table or with Pattern worked out again for the source position. Rows are counted from
 * the top of the picture, whichever way round they are stored.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DibTestSupport.h"
#include "imaging/DibImage.h"

using namespace dibtest;

namespace {

// Raw pixel values, read and written the way the .bmp format lays them out.
std::uint32_t Raw(const TDibImage& im, int x, int y) {
  // Pixels narrower than a byte are packed from the high end: at 1 bit, x = 0 is bit 7 of the
  // first byte, and at 4 bits an even x is the high nibble. Wider pixels have their low byte
  // first. x and y are not checked, so callers must stay inside the picture.
  const std::uint8_t* r = im.GetScanLine(y);
  switch (im.GetBitCount()) {
    case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
    case 8: return r[x];
    case 16: return r[2 * x] | (r[2 * x + 1] << 8);
    case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    default: return Pixel32(im, x, y);
  }
}

void SetRaw(TDibImage& im, int x, int y, std::uint32_t v) {
  // Mirrors Raw case by case, so a value written here reads back the same. At 1 and 4 bits the
  // byte is read, masked and written again so that the neighbouring pixels survive; bits of v
  // above the depth are dropped.
  std::uint8_t* r = im.GetScanLine(y);
  switch (im.GetBitCount()) {
    case 1: r[x / 8] = static_cast<std::uint8_t>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
    case 4:
      r[x / 2] = static_cast<std::uint8_t>(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 0x0F) | ((v & 15) << 4));
      break;
    case 8: r[x] = static_cast<std::uint8_t>(v); break;
    case 16: r[2 * x] = v & 0xFF; r[2 * x + 1] = (v >> 8) & 0xFF; break;
    case 24: for (int i = 0; i < 3; ++i) r[3 * x + i] = (v >> (8 * i)) & 0xFF; break;
    default: SetPixel32(im, x, y, v); break;
  }
}

// A distinct value for each pixel within the depth.
std::uint32_t Pattern(int x, int y, int bits) {
  // Depends on nothing but position and depth, so a test can work out again what a moved pixel
  // must hold. Taking the top bits makes the value fit the depth: (0, 0) gives 3 * 0x9E3779B1 =
  // 0xDAA66D13 in 32 bits, hence 0xDA at 8 bits, 0xD at 4 and 1 at 1. At small depths different
  // pixels can share a value.
  std::uint32_t v = static_cast<std::uint32_t>(x * 7 + y * 13 + 3) * 0x9E3779B1u;
  return bits >= 32 ? v : v >> (32 - bits);
}

void Fill(TDibImage& im) {
  for (int y = 0; y < im.GetHeight(); ++y)
    for (int x = 0; x < im.GetWidth(); ++x) SetRaw(im, x, y, Pattern(x, y, im.GetBitCount()));
}

void SetMasks(TDibImage& im, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Writes the three masks into the image itself, red first, each with its low byte first: 0xF800
  // becomes 00 F8 00 00. ASSERT_NE needs a void function, and when it fails it leaves this helper
  // but not the test that called it.
  std::uint8_t* m = im.Masks();
  ASSERT_NE(m, nullptr);
  const std::uint32_t v[3] = {r, g, b};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) m[4 * i + k] = static_cast<std::uint8_t>(v[i] >> (8 * k));
}

// Pixel layout used to build a test image. Plain BI_RGB formats keep zero masks, and the rotation
// test relies on that when it compares Mask(0) with red for every format.
struct TFormat {
  int bits;
  std::uint32_t compression;
  std::uint32_t red, green, blue;  // masks, bit fields only
};

void Make(TDibImage& im, const TFormat& f, int width = 1, int height = 1) {
  // CreateDib comes first because the masks live in the block it makes; a bit-field image starts
  // with default masks, which SetMasks then replaces. A negative height gives top-down rows.
  ASSERT_TRUE(im.CreateDib(width, height, f.bits, f.compression));
  if (f.compression == BI_BITFIELDS) SetMasks(im, f.red, f.green, f.blue);
}

constexpr TFormat Rgb555{16, BI_RGB, 0, 0, 0};
constexpr TFormat Masks565{16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F};
constexpr TFormat Masks555{16, BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F};
constexpr TFormat Masks444{16, BI_BITFIELDS, 0x0F00, 0x00F0, 0x000F};
constexpr TFormat RedLow555{16, BI_BITFIELDS, 0x001F, 0x03E0, 0x7C00};
constexpr TFormat Rgb24{24, BI_RGB, 0, 0, 0};
constexpr TFormat Rgb32{32, BI_RGB, 0, 0, 0};
constexpr TFormat Masks888{32, BI_BITFIELDS, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr TFormat Masks10{32, BI_BITFIELDS, 0x3FF00000, 0x000FFC00, 0x000003FF};

TEST(DibFormats, PixelsReadAsTripletsByFormatAndMasks) {
  // Channels widen by shifting, without repeating high bits: five bits of 31 give 31 << 3 = 0xF8
  // and six bits of 63 give 63 << 2 = 0xFC, so white reads as F8F8F8 or F8FCF8. Wider channels
  // lose low bits: the 10-bit values 1020, 512 and 4 shift right by two to FF, 80 and 01.
  struct TCase {
    const char* what;
    TFormat format;
    std::uint32_t raw, rgb;
  } cases[] = {
      {"5-5-5 white", Rgb555, 0x7FFF, 0xF8F8F8},
      {"5-5-5 red, bit 15 ignored", Rgb555, 0xFC00, 0xF80000},
      {"5-5-5 masks", Masks555, 0x7FFF, 0xF8F8F8},
      {"5-6-5 white", Masks565, 0xFFFF, 0xF8FCF8},
      {"5-6-5 green", Masks565, 0x07E0, 0x00FC00},
      {"4-4-4 masks", Masks444, 0x0F84, 0xF08040},
      {"red in the low bits", RedLow555, 0x001F, 0xF80000},
      {"24 bits", Rgb24, 0x123456, 0x123456},
      {"32 bits drop the fourth byte", Rgb32, 0xAA123456, 0x123456},
      {"8-8-8 masks", Masks888, 0xFF123456, 0x123456},
      {"10-bit masks", Masks10, (1020u << 20) | (512u << 10) | 4u, 0xFF8001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    Make(im, c.format);
    SetRaw(im, 0, 0, c.raw);
    EXPECT_EQ(Rgb(im, 0, 0), c.rgb);
  }
}

TEST(DibFormats, TripletsPackIntoPixelsByFormatAndMasks) {
  // Packing cuts low bits off: 0x102030 at 5-6-5 gives 0x10 >> 3 = 2, 0x20 >> 2 = 8 and 0x30 >> 3
  // = 6. The before value shows what happens to bits outside the channels: they are cleared in
  // 5-5-5 and with masks, while plain 32-bit pixels keep their fourth byte.
  struct TCase {
    const char* what;
    TFormat format;
    std::uint32_t rgb, before, raw;
  } cases[] = {
      {"5-5-5 white, bit 15 cleared", Rgb555, 0xFFFFFF, 0x8000, 0x7FFF},
      {"5-5-5 masks", Masks555, 0xFFFFFF, 0, 0x7FFF},
      {"5-6-5 white", Masks565, 0xFFFFFF, 0, 0xFFFF},
      {"5-6-5 channels", Masks565, 0x102030, 0, (2u << 11) | (8u << 5) | 6u},
      {"4-4-4 masks", Masks444, 0xF08040, 0xF000, 0x0F84},
      {"red in the low bits", RedLow555, 0xF80000, 0, 0x001F},
      {"24 bits", Rgb24, 0x123456, 0, 0x123456},
      {"32 bits keep the fourth byte", Rgb32, 0x123456, 0xAA000000, 0xAA123456},
      {"8-8-8 masks clear the fourth byte", Masks888, 0x123456, 0xAA000000, 0x123456},
      {"10-bit masks, bits 30 and 31 cleared", Masks10, 0xFFFFFF, 0xFFFFFFFF, (1020u << 20) | (1020u << 10) | 1020u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    Make(im, c.format);
    SetRaw(im, 0, 0, c.before);
    // Triplets run blue, green, red, so 0x123456 is passed as 56 34 12.
    const std::uint8_t triplet[3] = {static_cast<std::uint8_t>(c.rgb), static_cast<std::uint8_t>(c.rgb >> 8),
                                     static_cast<std::uint8_t>(c.rgb >> 16)};
    im.Rgb24ToRow(0, triplet);
    EXPECT_EQ(Raw(im, 0, 0), c.raw);
  }
}

// One pixel of colour rgb blitted from a 24-bit image into im.
std::uint32_t BlitColour(TDibImage& im, std::uint32_t rgb) {
  // The 24-bit source forces a conversion whenever im has another format. For a palette image the
  // result is therefore the index that was chosen, not a colour. EXPECT_TRUE is used because
  // ASSERT_TRUE cannot stand in a function that returns a value.
  TDibImage src;
  EXPECT_TRUE(CreateDib24(src, 1, 1));
  SetRaw(src, 0, 0, rgb);
  im.Blit(src, 0, 0, 0, 0, 1, 1);
  return Raw(im, 0, 0);
}

TEST(DibFormats, PaletteImagesTakeTheFirstExactColourElseTheNearest) {
  // Ties show the search order. 0x14 is 20, and 0x0A and 0x1E both lie 10 away in each channel, so
  // the lower index wins at 4 and 8 bits. At 1 bit the rule is the other way: 0x0A is 10 from both
  // 0 and 0x14 and gives entry 1, while 9 is nearer to 0 and gives entry 0.
  struct TCase {
    const char* what;
    int bits;
    std::vector<std::pair<int, std::uint32_t>> entries;  // the rest white
    std::uint32_t rgb, index;
  } cases[] = {
      {"exact at 5 and 9", 8, {{5, 0x112233}, {9, 0x112233}}, 0x112233, 5},
      {"exact beats an earlier near entry", 8, {{2, 0x151414}, {6, 0x141414}}, 0x141414, 6},
      {"equally near: the lower index", 8, {{3, 0x0A0A0A}, {7, 0x1E1E1E}}, 0x141414, 3},
      {"equally near at 4 bits", 4, {{11, 0x0A0A0A}, {12, 0x1E1E1E}}, 0x141414, 11},
      {"nearest at 4 bits", 4, {{4, 0x000000}, {13, 0x303030}}, 0x202020, 13},
      {"1 bit: a tie gives 1", 1, {{0, 0x000000}, {1, 0x141414}}, 0x0A0A0A, 1},
      {"1 bit: nearer entry 0", 1, {{0, 0x000000}, {1, 0x141414}}, 0x090909, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDibImage im;
    ASSERT_TRUE(im.CreateDib(1, 1, c.bits, BI_RGB, 1u << c.bits));
    // Whitening the whole palette first removes the default colours, so no entry outside the
    // case's own list can match better.
    for (std::uint32_t i = 0; i < (1u << c.bits); ++i) im.SetPaletteColor(i, 0xFFFFFF);
    for (auto [i, rgb] : c.entries) im.SetPaletteColor(i, rgb);
    EXPECT_EQ(BlitColour(im, c.rgb), c.index);
  }
}

TEST(DibFormats, IndexPastTheColourCountReadsBlackInsteadOfPastThePalette) {
  TDibImage im;
  // Four entries make a palette of 16 bytes, while index 200 would be looked up 800 bytes in.
  // Index 3 is the last one with a colour.
  ASSERT_TRUE(im.CreateDib(2, 1, 8, BI_RGB, 4));
  im.SetPaletteColor(3, 0x445566);
  SetRaw(im, 0, 0, 3);
  SetRaw(im, 1, 0, 200);
  EXPECT_EQ(Rgb(im, 0, 0), 0x445566u);
  EXPECT_EQ(Rgb(im, 1, 0), 0u);
}

TEST(DibFormats, ClipBltRectsMovesNegativeOriginsAndCutsToBothImages) {
  // Cutting one side moves the other by the same amount. With srcX = -5 and width 8, five columns
  // go: srcX becomes 0, dstX 5 and width 3. A rectangle with nothing left, such as srcX = -3 with
  // width 2, gives false.
  struct TCase {
    int in[6];  // srcX, srcY, dstX, dstY, width, height
    bool ok;
    int out[6];
  } cases[] = {
      {{-5, 0, 0, 0, 8, 1}, true, {0, 0, 5, 0, 3, 1}},
      {{0, -2, 0, 0, 3, 4}, true, {0, 0, 0, 2, 3, 2}},
      {{0, 0, -4, -1, 6, 3}, true, {4, 1, 0, 0, 2, 2}},
      {{8, 0, 0, 0, 5, 1}, true, {8, 0, 0, 0, 2, 1}},
      {{0, 0, 4, 3, 10, 10}, true, {0, 0, 4, 3, 5, 2}},
      {{11, 0, 0, 0, 1, 1}, false, {}},
      {{10, 0, 0, 0, 1, 1}, false, {}},
      {{0, 0, 0, 0, 0, 1}, false, {}},
      {{-3, 0, 0, 0, 2, 1}, false, {}},
      {{0, 0, 9, 0, 1, 1}, false, {}},
      {{0, 0, 0, -5, 1, 5}, false, {}},
  };
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib24(src, 10, 8));
  // Nine columns by five top-down rows: the clip has to use the absolute height, so dstY = 3
  // leaves two rows.
  ASSERT_TRUE(CreateDib24(dst, 9, -5));
  for (const TCase& c : cases) {
    // ClipBltRects changes its arguments in place, so each case works on a copy. After a false
    // result the values are not checked.
    int v[6];
    std::copy(std::begin(c.in), std::end(c.in), v);
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(v, v + 6)));
    ASSERT_EQ(dst.ClipBltRects(src, v[0], v[1], v[2], v[3], v[4], v[5]), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::vector<int>(v, v + 6), std::vector<int>(std::begin(c.out), std::end(c.out)));
    }
  }
  TDibImage empty;
  int a = 0, b = 0, x = 0, y = 0, w = 1, h = 1;
  EXPECT_FALSE(dst.ClipBltRects(empty, a, b, x, y, w, h));
}

TEST(DibFormats, BlitCopiesExactlyTheClippedRectangleInEveryFormat) {
  struct TCase {
    // The 1-bit cases pick different paths by bit offset. Source bit 3 to destination bit 11 share
    // offset 3 within a byte, so 20 pixels split into 5 bits, one whole byte and 7 bits. The
    // 16-bit case starts at -5 and the last two overrun the images, so they are clipped as well.
    int bits;
    int srcX, srcY, dstX, dstY, width, height;
  } cases[] = {
      {1, 3, 0, 11, 0, 20, 2},  // same bit offset: bits, a whole byte, bits
      {1, 0, 0, 8, 0, 13, 1},   // on boundaries with a tail
      {1, 2, 0, 5, 1, 20, 2},   // different bit offsets
      {1, 1, 0, 1, 0, 3, 1},    // inside one byte
      {4, 1, 0, 3, 0, 6, 2},    // odd with odd
      {4, 2, 1, 4, 0, 5, 2},    // even with an odd width
      {4, 1, 0, 2, 0, 5, 1},    // odd with even
      {8, 2, 1, 0, 0, 9, 3},  {16, -5, 0, 0, 0, 8, 2}, {24, 0, 0, 2, 2, 40, 40}, {32, 4, 1, 30, 3, 8, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits from " + std::to_string(c.srcX) + " to " + std::to_string(c.dstX));
    TDibImage src, dst;
    const std::uint32_t colors = c.bits <= 8 ? 1u << c.bits : 0;
    ASSERT_TRUE(src.CreateDib(40, 4, c.bits, BI_RGB, colors));
    ASSERT_TRUE(dst.CreateDib(36, -5, c.bits, BI_RGB, colors));
    if (c.bits == 8) {  // distinct colours throughout, so indices survive any path
      for (int i = 0; i < 256; ++i) {
        src.SetPaletteColor(i, std::uint32_t(i) * 0x010305u);
        dst.SetPaletteColor(i, std::uint32_t(i) * 0x010305u);
      }
    }
    Fill(src);
    // The destination starts as the complement of its own pattern, which is what pixels outside
    // the rectangle must still hold afterwards.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 36; ++x) SetRaw(dst, x, y, ~Pattern(x, y, c.bits));
    // The clipped copies serve only to work out the expected rectangle. Blit gets the original
    // numbers, so it has to clip for itself. For 24 bits, 40 x 40 at (2, 2) comes down to 34 x 3.
    int sx = c.srcX, sy = c.srcY, dx = c.dstX, dy = c.dstY, w = c.width, h = c.height;
    ASSERT_TRUE(dst.ClipBltRects(src, sx, sy, dx, dy, w, h));
    dst.Blit(src, c.srcX, c.srcY, c.dstX, c.dstY, c.width, c.height);
    // The complement has ones above the depth, which Raw does not return, so it is masked. 32 bits
    // is handled apart because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t mask = c.bits == 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 36; ++x) {
        bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h;
        std::uint32_t want = inside ? Pattern(x - dx + sx, y - dy + sy, c.bits) : ~Pattern(x, y, c.bits) & mask;
        ASSERT_EQ(Raw(dst, x, y), want) << x << "," << y;
      }
  }
}

TEST(DibFormats, BlitBetweenFormatsConvertsThroughTriplets) {
  TDibImage src, dst;
  ASSERT_TRUE(src.CreateDib(4, 1, 32, BI_RGB));
  SetRaw(src, 0, 0, 0x00FF0000);
  SetRaw(src, 1, 0, 0x0000FF00);
  SetRaw(src, 2, 0, 0x000000FF);
  SetRaw(src, 3, 0, 0x00FFFFFF);
  // Red, green, blue and white are exact entries 9, 10, 12 and 15 of the default palette, so the
  // indices below are fixed. The second blit goes back from indices to 5-6-5 masks.
  ASSERT_TRUE(dst.CreateDib(4, 1, 4, BI_RGB, 16));  // the default 16 colours
  dst.Blit(src, 0, 0, 0, 0, 4, 1);
  EXPECT_EQ(Raw(dst, 0, 0), 9u);
  EXPECT_EQ(Raw(dst, 1, 0), 10u);
  EXPECT_EQ(Raw(dst, 2, 0), 12u);
  EXPECT_EQ(Raw(dst, 3, 0), 15u);

  TDibImage wide;
  Make(wide, Masks565, 4, 1);
  wide.Blit(dst, 0, 0, 0, 0, 4, 1);
  EXPECT_EQ(Raw(wide, 0, 0), 0xF800u);
  EXPECT_EQ(Raw(wide, 3, 0), 0xFFFFu);
}

TEST(DibFormats, ProgressThatAnswersFalseStopsAfterThatRow) {
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib24(src, 3, 3));
  ASSERT_TRUE(CreateDib24(dst, 3, 3));
  std::memset(src.Bits(), 0x77, src.ImageSize());
  std::vector<std::pair<int, int>> calls;
  // Progress is reported after a row is done, as rows finished out of the total. Answering false
  // on (1, 3) leaves row 0 copied and rows 1 and 2 at their initial zero, yet OnChange still fires
  // once.
  dst.OnProgress = [&](TDibImage&, int done, int total) {
    calls.emplace_back(done, total);
    return false;
  };
  int changes = 0;
  dst.OnChange = [&](TDibImage&) { ++changes; };
  dst.Blit(src, 0, 0, 0, 0, 2, 3);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Raw(dst, 0, 0), 0x777777u);
  EXPECT_EQ(Raw(dst, 0, 1), 0u);
}

TEST(DibFormats, StretchTwoByTwoOntoFourByFourFillsBlocks) {
  struct TCase {
    int srcBits, dstBits;
  } cases[] = {{24, 24}, {8, 8}, {1, 1}, {24, 8}, {8, 32}, {32, 16}};
  // Colours that 5-5-5 holds exactly.
  const std::uint32_t colours[4] = {0x000000, 0xF80000, 0x00F800, 0xF8F8F8};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcBits) + " to " + std::to_string(c.dstBits));
    TDibImage src, dst;
    ASSERT_TRUE(src.CreateDib(2, 2, c.srcBits, BI_RGB, c.srcBits <= 8 ? 1u << c.srcBits : 0));
    ASSERT_TRUE(dst.CreateDib(4, 4, c.dstBits, BI_RGB, c.dstBits <= 8 ? 1u << c.dstBits : 0));
    // Black and white only at 1 bit; entries 0-3 hold the colours at 8 bits.
    auto colour = [&](int i) { return c.srcBits == 1 || c.dstBits == 1 ? (i % 2 ? 0xFFFFFFu : 0u) : colours[i]; };
    for (TDibImage* im : {&src, &dst})
      if (im->GetBitCount() == 8)
        for (int i = 0; i < 4; ++i) im->SetPaletteColor(i, colour(i));
    for (int i = 0; i < 4; ++i) {
      // The raw value depends on the source format: the colour itself at 24 and 32 bits, the
      // palette index at 8, and the parity of i at 1, matching the black and white entries.
      std::uint32_t v = colour(i);
      if (c.srcBits == 8) v = i;
      if (c.srcBits == 1) v = i % 2;
      SetRaw(src, i % 2, i / 2, v);
    }
    dst.StretchFrom(src);
    // Each source pixel covers a 2 x 2 block: destination (3, 1) comes from source cell 0 * 2 + 1
    // = 1.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(Rgb(dst, x, y), colour((y / 2) * 2 + x / 2)) << x << "," << y;
  }
}

TEST(DibFormats, StretchShrinksAndMapsARectangleHangingOffTheEdges) {
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib24(src, 4, 4));
  Fill(src);
  ASSERT_TRUE(CreateDib24(dst, 2, -2));  // top-down: cut by its absolute height
  // Halving picks pixels and does not average them: destination (x, y) is source (2x, 2y).
  dst.StretchFrom(src);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Raw(dst, x, y), Raw(src, 2 * x, 2 * y));

  // 2 x 2 onto 4 x 4 at (-2, -2): only the last source pixel's block shows.
  TDibImage small, big;
  ASSERT_TRUE(CreateDib24(small, 2, 2));
  Fill(small);
  ASSERT_TRUE(CreateDib24(big, 4, 4));
  std::memset(big.Bits(), 0xEE, big.ImageSize());
  // The scale is two, so source column 1 covers destination columns -2 + 2 = 0 and 1, and rows
  // work the same way. Clipping must not change the scale or shift which source pixel is picked;
  // the rest of big keeps its 0xEE bytes.
  big.Stretch(small, 0, 0, 2, 2, -2, -2, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Raw(big, x, y), x < 2 && y < 2 ? Raw(small, 1, 1) : 0xEEEEEEu) << x << "," << y;
}

TEST(DibFormats, RotationsMovePixelsInEveryFormatAndKeepPaletteAndRowOrder) {
  struct TCase {
    TFormat format;
    int width, height;
  } cases[] = {
      {{1, BI_RGB, 0, 0, 0}, 11, 3}, {{4, BI_RGB, 0, 0, 0}, 5, -3}, {{8, BI_RGB, 0, 0, 0}, 3, 2},
      {Masks565, 3, 2},              {Rgb24, 3, -2},                {Rgb32, 4, 3},
  };
  for (const TCase& c : cases) {
    for (int turn : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(c.format.bits) + " bits, quarter turns " + std::to_string(turn));
      // The true argument puts the pixels in a mapped temporary file, so the last turn also runs
      // on a disk block.
      TDibImage im(turn == 3);
      ASSERT_TRUE(im.CreateDib(c.width, c.height, c.format.bits, c.format.compression,
                               c.format.bits <= 8 ? 1u << c.format.bits : 0));
      if (c.format.compression == BI_BITFIELDS) SetMasks(im, c.format.red, c.format.green, c.format.blue);
      // Entry 1 gets a colour that is not a default, so a rotation that built a fresh palette
      // would be noticed.
      if (c.format.bits <= 8) im.SetPaletteColor(1, 0x13579B);
      Fill(im);
      int changes = 0;
      im.OnChange = [&](TDibImage&) { ++changes; };
      const int w = c.width, h = std::abs(c.height);
      if (turn == 1) im.Rotate90();
      if (turn == 2) im.Rotate180();
      if (turn == 3) im.Rotate270();
      EXPECT_EQ(changes, 1);
      const bool quarter = turn != 2;
      ASSERT_EQ(im.GetWidth(), quarter ? h : w);
      ASSERT_EQ(im.GetHeight(), quarter ? w : h);
      EXPECT_EQ(im.IsTopDown(), c.height < 0);
      EXPECT_EQ(im.GetBitCount(), c.format.bits);
      EXPECT_EQ(im.Mask(0), c.format.red);
      if (c.format.bits <= 8) {
        EXPECT_EQ(im.PaletteColor(1), 0x13579Bu);
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Inverse-free mapping from old to new position. In the 11 x 3 image, (2, 1) goes to (1,
          // 2) after a clockwise quarter turn, to (8, 1) after a half turn and to (1, 8) after
          // three quarters.
          int nx = turn == 1 ? h - 1 - y : turn == 2 ? w - 1 - x : y;
          int ny = turn == 1 ? x : turn == 2 ? h - 1 - y : w - 1 - x;
          ASSERT_EQ(Raw(im, nx, ny), Pattern(x, y, c.format.bits)) << x << "," << y;
        }
    }
  }
  // The top-left pixel of a 3 x 2 picture lands top-right after a quarter turn.
  TDibImage im;
  ASSERT_TRUE(CreateDib24(im, 3, 2));
  SetRaw(im, 0, 0, 0xABCDEF);
  im.Rotate90();
  EXPECT_EQ(im.GetWidth(), 2);
  EXPECT_EQ(im.GetHeight(), 3);
  EXPECT_EQ(Raw(im, 1, 0), 0xABCDEFu);
}

TEST(DibFormats, CopyFromCopiesTheOverlapAndConvertsWhenRowsOrMasksDiffer) {
  TDibImage src, dst;
  ASSERT_TRUE(CreateDib24(src, 5, 4));
  Fill(src);
  ASSERT_TRUE(CreateDib24(dst, 3, 6));
  // The images share 3 columns and 4 rows. Rows 4 and 5 of the destination have no source and keep
  // their zeros.
  dst.CopyFrom(src);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Raw(dst, x, y), y < 4 ? Raw(src, x, y) : 0u) << x << "," << y;

  // Same size, rows stored the other way round: still the same picture.
  TDibImage topDown;
  ASSERT_TRUE(CreateDib24(topDown, 5, -4));
  topDown.CopyFrom(src);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Raw(topDown, 0, y), Raw(src, 0, y)) << y;

  // Same size and depth, other masks: colours are converted.
  TDibImage a, b;
  Make(a, Rgb555, 2, 1);
  Make(b, Masks565, 2, 1);
  SetRaw(a, 0, 0, 0x7C00);
  // Green 31 of 31 becomes 0xF8 as a triplet and then 0xF8 >> 2 = 62 of 63, so the result is 62 <<
  // 5 = 0x07C0 and not the full 0x07E0. Copying the raw words would leave 0x03E0.
  SetRaw(a, 1, 0, 0x03E0);
  b.CopyFrom(a);
  EXPECT_EQ(Raw(b, 0, 0), 0xF800u);
  EXPECT_EQ(Raw(b, 1, 0), 0x07C0u);
}

}  // namespace
