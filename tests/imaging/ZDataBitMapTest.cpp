/*
 * Checks rasters that keep typed, interleaved samples in a bitmap's rows and describe them in a
 * block of bytes, the trailer, placed after the last row. The tests allocate small rasters, write
 * samples through the row pointers and compare sizes, ranges, gains and raw bytes with figures
 * worked out by hand. Limits set or computed on a raster lead to gains and offsets, which are
 * stored in the trailer and go along with clones. The last test covers the transparency settings
 * and their change callback.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/ZDataBitMap.h"
#include "imaging/ZTransparency.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

std::vector<std::uint8_t> TrailerBytes(const TZDataBitMap& m) {
  return std::vector<std::uint8_t>(m.Trailer(), m.Trailer() + TrailerSizeOf(m.DataType(), m.Bands()));
}

void PutFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

TEST(ZDataBitMap, DataTypesMapToPixelFormatsAndNames) {
  struct {
    int type;
    TPixelFormat pf;
    int sampleBytes;
    const char* name;
  } cases[] = {{dtNone, pfCustom, 0, "None"},          {dt8bit, pf8bit, 1, "8-bit"},
               {dt24bit, pf24bit, 1, "24-bit true color"}, {dt32bit, pf32bit, 1, "32-bit true color"},
               {dtByte, pf8bit, 1, "Byte"},            {dtWord, pf16bit, 2, "Word (16-bit unsigned)"},
               {dtSmallInt, pf16bit, 2, "SmallInt (16-bit signed)"}, {dtInteger, pf32bit, 4, "Integer (32-bit)"},
               {dtFloat, pf32bit, 4, "Float (32-bit)"}, {dtDouble, pf32bit, 8, "Double (64-bit)"},
               {dtFloat10, pf32bit, 4, "Float (32-bit)"}, {dtFloat11, pf32bit, 4, "Float (32-bit)"},
               {dt15bit, pf15bit, 2, "15-bit high color"}, {dt16bit, pf16bit, 2, "16-bit high color"},
               {dt1bit, pf1bit, 0, "1-bit image"},     {dt4bit, pf4bit, 0, "4-bit image"}};
  for (auto& c : cases) {
    EXPECT_EQ(PixelFormatOfDataType(c.type), c.pf) << c.type;
    EXPECT_EQ(SampleBytesOf(c.type), c.sampleBytes) << c.type;
    EXPECT_STREQ(DataTypeName(c.type), c.name);
    // The test is on the number itself, so the types with a trailer must stay in one block from 4
    // to 11; dtWord, for one, is written to the trailer as 5.
    EXPECT_EQ(HasTrailerType(c.type), c.type >= 4 && c.type <= 11);
  }
  // The format's own number is the index, so pfDevice to pfCustom have to run from 0 to 8. This is
  // no inverse of the table above: dtFloat maps to pf32bit, but pf32bit gives dt32bit.
  const int ofFormat[] = {dtNone, dt1bit, dt4bit, dt8bit, dt15bit, dt16bit, dt24bit, dt32bit, dtNone};
  for (int pf = pfDevice; pf <= pfCustom; ++pf)
    EXPECT_EQ(DataTypeOfPixelFormat(static_cast<TPixelFormat>(pf)), ofFormat[pf]);
  // A trailer has 32 fixed bytes, then for each band a low and a high limit in the sample type and
  // two 8-byte doubles. For three Word bands that is 32 + 3 x (2 + 2 + 16) = 92.
  EXPECT_EQ(TrailerSizeOf(dtByte, 1), 50);
  EXPECT_EQ(TrailerSizeOf(dtFloat, 1), 56);
  EXPECT_EQ(TrailerSizeOf(dtDouble, 1), 64);
  EXPECT_EQ(TrailerSizeOf(dtWord, 3), 92);
}

TEST(ZDataBitMap, NewWordRasterWritesItsTrailerAfterTheRows) {
  TZDataBitMap m;
  m.AllocateDataInMemory(100, 50, 3, dtWord, false);
  // Each band sample takes a mapped column: 100 pixels of 3 bands give 300 columns, 6 bytes a
  // pixel and 600 bytes a row.
  EXPECT_EQ(m.Width(), 300);
  EXPECT_EQ(m.Height(), 50);
  EXPECT_EQ(m.PixelFormat(), pf16bit);
  EXPECT_EQ(m.BytesPerPixel(), 6);
  ASSERT_NE(m.Trailer(), nullptr);
  EXPECT_EQ(m.Trailer(), m.Bits() + 600 * 50);
  EXPECT_EQ(m.MappingSize(), 56u + 600 * 50 + 92);
  std::vector<std::uint8_t> expected = {
      0, 0, 0, 0,  5, 0, 0, 0,  3, 0, 0, 0,  100, 0, 0, 0,  50, 0, 0, 0,  // stamp, type, bands, size
      0, 0, 0, 0,  1, 0, 0, 0,  2, 0, 0, 0,                                // display bands
      1, 0, 1, 0, 1, 0,                                                    // low ranges, unset
      0, 0, 0, 0, 0, 0};                                                   // high ranges
  expected.resize(92, 0);  // gains and offsets: not written yet
  EXPECT_EQ(TrailerBytes(m), expected);
  // Written out and opened again, the raster describes itself.
  std::string path = PrivateTempFolder() + "word.bmp";
  m.WriteToFile(path);
  TZDataBitMap back;
  back.OpenFile(mmDisk, path, true);
  EXPECT_EQ(back.DataType(), dtWord);
  EXPECT_EQ(back.Bands(), 3);
  EXPECT_EQ(back.DataWidth(), 100);
  EXPECT_EQ(back.DataHeight(), 50);
  EXPECT_EQ(back.BlueBand(), 0);
  EXPECT_EQ(back.GreenBand(), 1);
  EXPECT_EQ(back.RedBand(), 2);
  EXPECT_EQ(back.BytesPerPixel(), 6);
}

TEST(ZDataBitMap, TrailerSizesFollowTypeAndBands) {
  struct {
    int type;
    int bands;
    std::size_t trailer;
    // Columns of the bitmap, not of the data. A double needs two 4-byte mapped pixels, so 7 become
    // 14; two Integer bands also give 7 x 2, while a 24-bit pixel holds its three bands in one
    // column.
    int mappedWidth;
  } cases[] = {{dtByte, 1, 50, 7}, {dtFloat, 1, 56, 7}, {dtDouble, 1, 64, 14}, {dtInteger, 2, 32 + 2 * 24, 14},
               {dt8bit, 1, 0, 7},  {dt24bit, 1, 0, 7}};
  for (auto& c : cases) {
    TZDataBitMap m;
    m.AllocateDataInMemory(7, 2, c.bands, c.type, true);
    EXPECT_EQ(m.Width(), c.mappedWidth) << c.type;
    EXPECT_EQ(m.Trailer() != nullptr, c.trailer > 0) << c.type;
    std::size_t rows = m.RowBytes() * 2;
    // Header and palette are rounded up to a multiple of 8: with 256 colours 54 + 1024 = 1078
    // becomes 1080.
    EXPECT_EQ(m.MappingSize(), ((54 + 4 * m.ColorCount() + 7) / 8 * 8) + rows + c.trailer) << c.type;
  }
}

TEST(ZDataBitMap, ColourTypesForceTheirBandCount) {
  TZDataBitMap m;
  m.AllocateDataInMemory(4, 4, 1, dt24bit, false);
  EXPECT_EQ(m.Bands(), 3);
  m.AllocateDataInMemory(4, 4, 9, dt32bit, false);
  EXPECT_EQ(m.Bands(), 4);
  m.AllocateDataInMemory(4, 4, 5, dt8bit, false);
  EXPECT_EQ(m.Bands(), 1);
  m.AllocateDataInMemory(4, 4, 0, dtByte, false);
  EXPECT_EQ(m.Bands(), 1);
}

TEST(ZDataBitMap, RangesGiveGainsAndOffsetsStoredInTheTrailer) {
  TZDataBitMap m;
  m.AllocateDataInMemory(11, 1, 1, dtFloat, false);
  // A low limit above the high one marks ranges that are not set yet.
  EXPECT_EQ(m.LowRange()[0], 1.0);
  EXPECT_EQ(m.HighRange()[0], 0.0);
  for (int x = 0; x < 11; ++x) PutFloat(m.Rows()[0] + 4 * x, 2.0f + x);
  m.ComputeRanges();
  EXPECT_EQ(m.LowRange()[0], 2.0);
  EXPECT_EQ(m.HighRange()[0], 12.0);
  // The gain spreads the range over 255 levels, 255 / (12 - 2) = 25.5, and the offset moves the
  // low limit to 0: -2 x 25.5 = -51.
  EXPECT_DOUBLE_EQ(m.Gains()[0], 25.5);
  EXPECT_DOUBLE_EQ(m.Offsets()[0], -51.0);
  const std::uint8_t tail[] = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x41,   // low 2.0f, high 12.0f
                               0, 0, 0, 0, 0, 0x80, 0x39, 0x40,                  // gain 25.5
                               0, 0, 0, 0, 0, 0x80, 0x49, 0xC0};                 // offset -51.0
  // Limits are narrowed to the sample type while gain and offset stay doubles, so 4 + 4 + 8 + 8
  // bytes follow the 32 fixed ones.
  EXPECT_EQ(std::memcmp(m.Trailer() + 32, tail, sizeof tail), 0);
  // Equal limits would divide by zero, so the gain is then taken from the value itself, 255 / 4 =
  // 63.75, or is 255 when that is 0 too, and the offset stays 0.
  struct {
    double low, high, gain, offset;
  } cases[] = {{0, 0, 255.0, 0}, {4, 4, 63.75, 0}, {0, 255, 1.0, 0}, {10, 20, 25.5, -255.0}};
  for (auto& c : cases) {
    m.SetRanges({c.low}, {c.high});
    EXPECT_DOUBLE_EQ(m.Gains()[0], c.gain) << c.low << " " << c.high;
    EXPECT_DOUBLE_EQ(m.Offsets()[0], c.offset);
  }
  // Without a trailer nothing happens.
  TZDataBitMap plain;
  plain.AllocateDataInMemory(2, 2, 1, dt8bit, false);
  plain.SetRanges({5}, {6});
  EXPECT_EQ(plain.LowRange()[0], 0.0);
  EXPECT_EQ(plain.HighRange()[0], 255.0);
}

TEST(ZDataBitMap, ComputedRangesStartFromTheTypesLimits) {
  TZDataBitMap m;
  m.AllocateDataInMemory(2, 1, 2, dtSmallInt, false);
  // Bands alternate within the row: band 0 holds -300 and 40, band 1 holds 7 and -2.
  std::int16_t v[] = {-300, 7, 40, -2};
  std::memcpy(m.Rows()[0], v, sizeof v);
  m.ComputeRanges();
  EXPECT_EQ(m.LowRange(), (std::vector<double>{-300, -2}));
  EXPECT_EQ(m.HighRange(), (std::vector<double>{40, 7}));
  m.EnsureRanges();  // valid ranges stay
  EXPECT_EQ(m.LowRange()[0], -300);
}

TEST(ZDataBitMap, WorkingRectanglesOfOneColumnKeepTheirRows) {
  TZDataBitMap m;
  m.AllocateDataInMemory(6, 4, 2, dtByte, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) m.SetByte(x, y, static_cast<std::uint8_t>(16 * y + x));
  // Edges are inclusive, so left 3 and right 3 select one column, which begins at sample 3 x 2 =
  // 6, and rows 1 to 2 make two.
  m.SetSubRect({3, 1, 3, 2});
  EXPECT_EQ(m.DataWidth(), 1);
  EXPECT_EQ(m.DataHeight(), 2);
  ASSERT_EQ(m.Rows().size(), 2u);
  EXPECT_EQ(m.Rows()[0][0], 16 + 6);
  EXPECT_EQ(m.Rows()[1][1], 32 + 7);
  EXPECT_EQ(m.GetSubRect(), (TRect{3, 1, 3, 2}));
  // Only the selected rectangle is copied, so row 1 of the clone is row 2 of the source.
  auto part = m.Clone(mmMemory, "", true);
  ASSERT_TRUE(part);
  auto* p = dynamic_cast<TZDataBitMap*>(part.get());
  EXPECT_EQ(p->DataWidth(), 1);
  EXPECT_EQ(p->Width(), 2);
  EXPECT_EQ(p->Rows()[1][0], 32 + 6);
  EXPECT_TRUE(m.ResetSubRect(true));
  EXPECT_EQ(m.DataWidth(), 6);
  EXPECT_EQ(m.Rows()[0][0], 0);
  m.SetSubRect({10, 0, 12, 3});  // clips to nothing
  EXPECT_TRUE(m.Rows().empty());
  EXPECT_EQ(m.DataWidth(), 0);
  TZDataBitMap topDown;
  topDown.AllocateDataInMemory(5, 3, 1, dt8bit, true);
  EXPECT_FALSE(topDown.ResetSubRect(false));
}

TEST(ZDataBitMap, OneBitRowsCopyAndFillWholeBytesOnly) {
  TZDataBitMap m;
  m.AllocateDataInMemory(10, 2, 1, dt1bit, false);
  // Ten pixels need 10 bits, hence 2 bytes; the third byte pads the row to a multiple of 4 and
  // must keep its 0 through the fill and the clone.
  EXPECT_EQ(m.DataRowBytes(), 2);
  m.TZBitmap::FillBytes(0);
  m.FillBytes(0xFF);
  EXPECT_EQ(m.Rows()[1][1], 0xFF);
  EXPECT_EQ(m.Rows()[1][2], 0x00);
  auto clone = m.Clone(mmMemory, "", true);
  EXPECT_EQ(clone->Rows()[0][1], 0xFF);
  EXPECT_EQ(clone->Rows()[0][2], 0x00);
}

TEST(ZDataBitMap, CloneEqualsSourceWithTrailerAndRanges) {
  TZDataBitMap m;
  m.AllocateDataInMemory(3, 2, 2, dtWord, true);
  for (int i = 0; i < 12; ++i) reinterpret_cast<std::uint16_t*>(m.Rows()[i / 6])[i % 6] = static_cast<std::uint16_t>(i * 100);
  m.ComputeRanges();
  auto clone = m.Clone(mmMemory, "", true);
  ASSERT_TRUE(clone);
  auto& c = dynamic_cast<TZDataBitMap&>(*clone);
  // Rows of 3 x 2 x 2 = 12 bytes need no padding, so the whole mapping, header and trailer
  // included, can be compared byte for byte.
  EXPECT_EQ(std::memcmp(c.View(), m.View(), m.MappingSize()), 0);
  EXPECT_EQ(c.LowRange(), m.LowRange());
  EXPECT_EQ(c.Gains(), m.Gains());
  EXPECT_TRUE(c.IsTopDown());
  TZDataBitMap empty;
  // A raster without data gives a null pointer instead of an empty clone, so the result has to be
  // tested before use.
  EXPECT_EQ(empty.Clone(mmMemory, "", true), nullptr);
}

TEST(ZDataBitMap, ForeignTrailersAreIgnoredUnlessTheyDescribeTheRows) {
  // An 8-bit picture followed by 40 stray bytes claiming a Byte raster of another size.
  TZDataBitMap m;
  m.AllocateDataInMemory(4, 2, 1, dt8bit, false);
  TBinaryWriter w;
  m.SaveToStream(w);
  std::vector<std::uint8_t> bytes = w.Bytes();
  // Fifty bytes is the right size for a one-band Byte trailer, so the length alone would let it
  // pass; the width at byte 12 gives it away.
  std::vector<std::uint8_t> stray(50, 0);
  stray[4] = dtByte;
  stray[8] = 1;
  stray[12] = 9;  // 9 wide: not these rows
  stray[16] = 2;
  bytes.insert(bytes.end(), stray.begin(), stray.end());
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  // Bytes 2 to 5 of a bitmap file hold its size, which must count the added bytes or they would
  // lie beyond the declared end.
  std::memcpy(bytes.data() + 2, &size, 4);
  TBinaryReader r(bytes);
  TZDataBitMap back;
  back.LoadFromStream(r, mmMemory);
  EXPECT_EQ(back.Trailer(), nullptr);
  EXPECT_EQ(back.DataType(), dt8bit);
  EXPECT_EQ(back.DataWidth(), 4);
}

TEST(ZDataBitMap, ReadPixelRGBScalesClampsAndReadsEveryForm) {
  TZDataBitMap bytes;
  bytes.AllocateDataInMemory(2, 1, 3, dtByte, false);
  const std::uint8_t px[] = {1, 3, 200, 10, 20, 30};
  std::memcpy(bytes.Rows()[0], px, 6);
  TColorContext c;
  bytes.LoadColorContext(c);
  c.Row = bytes.Rows()[0];
  bytes.ReadPixelRGB(0, c);
  EXPECT_EQ((std::vector<int>{c.C0, c.C1, c.C2}), (std::vector<int>{1, 3, 200}));
  c.Grey = true;
  // The position counts samples here, so the second pixel starts at 3; its grey is the mean of 10,
  // 20 and 30.
  bytes.ReadPixelRGB(3, c);
  EXPECT_EQ(c.GreyInt, 20);
  c.Scale = 1;
  c.Gain[0] = c.Gain[1] = c.Gain[2] = 2.5;
  bytes.ReadPixelRGB(0, c);  // 2.5, 7.5, 500: half to even, no clamp
  EXPECT_EQ((std::vector<int>{c.C0, c.C1, c.C2}), (std::vector<int>{2, 8, 500}));
  EXPECT_EQ(c.GreyInt, 170);
  c.Clamp = true;
  bytes.ReadPixelRGB(0, c);
  EXPECT_EQ(c.C2, 255);
  // Grey is taken before the clamp: (2.5 + 7.5 + 500) / 3 = 170, where the clamped values would
  // give about 88.
  EXPECT_EQ(c.GreyInt, 170);
  c.Scale = 2;
  // 200 x 2.5 - 600 = -100, which the clamp lifts to 0; with this scale mode the results are
  // doubles.
  c.Offset[2] = -600;
  bytes.ReadPixelRGB(0, c);
  EXPECT_DOUBLE_EQ(c.D0, 2.5);
  EXPECT_DOUBLE_EQ(c.D2, 0.0);

  TZDataBitMap floats;
  floats.AllocateDataInMemory(1, 1, 1, dtFloat, false);
  PutFloat(floats.Rows()[0], 1.5f);
  TColorContext f;
  f.BandIndex[1] = f.BandIndex[2] = 0;
  f.Row = floats.Rows()[0];
  f.Grey = true;
  floats.ReadPixelRGB(0, f);
  EXPECT_FLOAT_EQ(f.S0, 1.5f);
  EXPECT_FLOAT_EQ(f.GreySingle, 1.5f);

  TZDataBitMap hi;
  hi.AllocateDataInMemory(1, 1, 1, dt16bit, false);
  const std::uint8_t rgb565[] = {0x1F, 0xF8};  // blue 31, green 0, red 31
  std::memcpy(hi.Rows()[0], rgb565, 2);
  TColorContext h;
  h.Row = hi.Rows()[0];
  h.Expand = true;
  hi.ReadPixelRGB(0, h);
  // Five bits are widened by a shift of 3, so the full 31 gives 248 and not 255.
  EXPECT_EQ((std::vector<int>{h.C0, h.C1, h.C2}), (std::vector<int>{248, 0, 248}));

  TZDataBitMap nibbles;
  nibbles.AllocateDataInMemory(2, 1, 1, dt4bit, false);
  // The left pixel sits in the high four bits. A factor of 17 spreads 0 to 15 over 0 to 255: 12
  // gives 204 and 3 gives 51.
  nibbles.Rows()[0][0] = 0x3C;
  TColorContext n;
  n.Row = nibbles.Rows()[0];
  nibbles.ReadPixelRGB(1, n);
  EXPECT_EQ(n.C0, 12 * 17);
  nibbles.ReadPixelRGB(0, n);
  EXPECT_EQ(n.C2, 3 * 17);
}

TEST(ZTransparency, DefaultsAndChangeNotifications) {
  TZTransparency t;
  EXPECT_EQ(t.Mode(), 0);
  EXPECT_EQ(t.TranspColor(), 0u);
  EXPECT_EQ(t.TranspIndex(), -1);
  EXPECT_EQ(t.Opacity(), 255);
  EXPECT_FALSE(t.InvertAlpha());
  int changes = 0;
  t.OnChange = [&](TZTransparency&) { ++changes; };
  t.SetOpacity(255);
  t.SetTranspIndex(-1);
  t.SetMode(0);
  EXPECT_EQ(changes, 0);
  t.SetOpacity(128);
  t.SetMode(tmOpacity | tmTranspColor);
  t.SetInvertAlpha(true);
  EXPECT_EQ(changes, 3);
  TZTransparency copy;
  int copied = 0;
  copy.OnChange = [&](TZTransparency&) { ++copied; };
  copy.Assign(t);
  // Assign takes over several settings but reports once, and the target keeps its own callback.
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(copy.Opacity(), 128);
  EXPECT_EQ(copy.Mode(), tmOpacity | tmTranspColor);
  EXPECT_TRUE(copy.InvertAlpha());
}

}  // namespace
