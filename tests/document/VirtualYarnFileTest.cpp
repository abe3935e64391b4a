/*
 * Pins down the byte layout of a virtual yarn file and the conversion of its values to and from
 * the yarn record. Sample() supplies one set of values; WriteVirtualYarnFile turns it into bytes
 * that are checked at hand-computed offsets, read back, cut short or patched in place. The last
 * test leaves files aside and sends the values through StoreVirtualYarnValues and
 * VirtualYarnValuesOf, where some are normalised and do not come back as they went in.
 */
#include "document/formats/VirtualYarnFile.h"

#include <gtest/gtest.h>

#include "document/formats/VirtualYarnRecord.h"
#include "platform/Errors.h"

namespace {

// The tests depend on these choices: an accented name, a twist of 0, colours in the scattered
// slots 1, 4 and 8, and a used colour whose share is 0.
TVirtualYarnValues Sample() {
  TVirtualYarnValues v;
  v.Name = "Chiné bleu";
  v.YarnType = 1;
  v.Count = 36.5L;
  v.CountUnit = cuTex;
  v.Plies = 2;
  v.Twist = 0;
  v.TwistDirection = 1;
  v.Relief = 30;
  v.Roundness = 12;
  v.OrientedFibres = true;
  v.Grain = 6;
  v.Irregularity = 3;
  v.Washable = true;
  v.PreWash = 15;
  v.CompressRelief = true;
  v.CompressRoundness = false;
  v.Materials = {{"Laine", 70}, {"Polyamide", 30}};
  v.MaterialFactor = 13.5L;
  v.Price = 7.25L;
  v.HairLength = 40;
  v.HairDensity = 20;
  v.Used[1] = v.Used[4] = v.Used[8] = true;
  v.Colours[1] = {120, 140, 90};
  v.Colours[4] = {200, 128, 128};
  v.Colours[8] = {30, 160, 170};
  v.Shares[1] = 10;
  v.Shares[4] = 5;
  v.Shares[8] = 0;
  return v;
}

void PutI32(TBytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

std::int32_t I32At(const TBytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
  return std::int32_t(v);
}

}  // namespace

TEST(VirtualYarnFile, LayoutByHand) {
  TVirtualYarnValues v = Sample();
  v.Name = "Fil";  // n = 3
  const TBytes b = WriteVirtualYarnFile(v);
  const std::size_t n = 3;
  EXPECT_EQ(I32At(b, 0), 1) << "version";
  EXPECT_EQ(I32At(b, 4), 3);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 11), "Fil");
  EXPECT_EQ(I32At(b, 8 + n), 1) << "type";
  // 36.5 as an 80-bit extended: mantissa 0x9200000000000000, exponent 0x4004.
  const TBytes count(b.begin() + std::ptrdiff_t(12 + n), b.begin() + std::ptrdiff_t(22 + n));
  // The bytes run from lowest to highest. Exponent 0x4004 less the bias 0x3FFF is 5, and the top
  // mantissa byte gives 0x92 / 0x80 = 1.140625; 1.140625 x 32 = 36.5.
  EXPECT_EQ(count, (TBytes{0, 0, 0, 0, 0, 0, 0, 0x92, 0x04, 0x40}));
  EXPECT_EQ(I32At(b, 22 + n), cuTex);
  EXPECT_EQ(I32At(b, 26 + n), 2);
  EXPECT_EQ(I32At(b, 30 + n), 0) << "the twist as typed";
  EXPECT_EQ(I32At(b, 34 + n), 1);
  EXPECT_EQ(I32At(b, 38 + n), 30);
  EXPECT_EQ(I32At(b, 42 + n), 12);
  EXPECT_EQ(b[46 + n], 1);
  EXPECT_EQ(I32At(b, 47 + n), 6);
  EXPECT_EQ(I32At(b, 51 + n), 3);
  EXPECT_EQ(b[55 + n], 1);
  EXPECT_EQ(I32At(b, 56 + n), 15);
  EXPECT_EQ(b[60 + n], 1);
  EXPECT_EQ(b[61 + n], 0);
  EXPECT_EQ(I32At(b, 62 + n), 2);
  std::size_t at = 66 + n;
  EXPECT_EQ(I32At(b, at), 70);
  // A material is its percentage, its name length and then the name without a terminator: 4 + 4 +
  // 5 = 13 bytes for Laine, 17 for Polyamide.
  EXPECT_EQ(I32At(b, at + 4), 5);
  EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(at + 8), b.begin() + std::ptrdiff_t(at + 13)), "Laine");
  at += 13;
  EXPECT_EQ(I32At(b, at), 30);
  at += 8 + 9;
  at += 20;  // material factor and price
  EXPECT_EQ(I32At(b, at), 40);
  EXPECT_EQ(I32At(b, at + 4), 20);
  at += 8;
  EXPECT_EQ(TBytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 10)),
            (TBytes{0, 1, 0, 0, 1, 0, 0, 0, 1, 0}));
  at += 10;
  EXPECT_EQ(TBytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 3)), (TBytes{120, 140, 90}));
  // Only the used slots follow the ten flags, with 3 colour bytes and a 4-byte share each, so
  // shares lie 7 bytes apart and three colours end the file after 21 bytes.
  EXPECT_EQ(I32At(b, at + 3), 10);
  EXPECT_EQ(I32At(b, at + 7 + 3), 5);
  EXPECT_EQ(I32At(b, at + 14 + 3), 0);
  EXPECT_EQ(b.size(), at + 21);
}

TEST(VirtualYarnFile, RoundTrip) {
  const TVirtualYarnValues v = Sample();
  EXPECT_EQ(ReadVirtualYarnFile(WriteVirtualYarnFile(v)), v);
  // Version 0 reads as version 1.
  TBytes old = WriteVirtualYarnFile(v);
  old[0] = 0;
  TVirtualYarnValues back = ReadVirtualYarnFile(old);
  EXPECT_EQ(back.Version, 0);
  back.Version = 1;
  EXPECT_EQ(back, v);
}

TEST(VirtualYarnFile, RefusesEveryTruncatedPrefixAndNewerOrBrokenFiles) {
  const TBytes whole = WriteVirtualYarnFile(Sample());
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const TBytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    EXPECT_THROW(ReadVirtualYarnFile(cut), EWeaveError) << size << " bytes";
  }
  TBytes newer = whole;
  newer[0] = 2;
  EXPECT_THROW(ReadVirtualYarnFile(newer), ENewerVirtualYarn);
  // A name longer than the file.
  TBytes name;
  PutI32(name, 1);
  // The length claims 2^30 bytes where none follow, so it has to be checked against what is left
  // in the file.
  PutI32(name, 1 << 30);
  EXPECT_THROW(ReadVirtualYarnFile(name), EStreamError);
  // Material counts outside 1..10.
  // The name is stored in the file's code page: one byte a character here.
  const std::size_t countAt = 62 + std::size_t(I32At(whole, 4));
  EXPECT_EQ(I32At(whole, 4), 10);
  for (std::int32_t materials : {0, 11, -1}) {
    TBytes b = whole;
    for (int i = 0; i < 4; ++i) b[countAt + std::size_t(i)] = std::uint8_t(std::uint32_t(materials) >> (8 * i));
    EXPECT_THROW(ReadVirtualYarnFile(b), ERefusedValue) << materials;
  }
}

TEST(VirtualYarnFile, RecordValues) {
  TVirtualYarnValues v = Sample();
  v.TwistDirection = 2;
  TParamYarnImage r;
  // Slots 1, 4 and 8 are packed into 0, 1 and 2 in slot order, and an alpha of 255 is added.
  StoreVirtualYarnValues(v, r);
  EXPECT_EQ(r.Twist, 100) << "twist 0 is stored as 100";
  EXPECT_EQ(r.TwistDirection, 0) << "an untwisted yarn of several colours becomes S";
  EXPECT_EQ(r.ColourCount, 3);
  EXPECT_EQ(r.Colours[0], (std::array<std::uint8_t, 4>{120, 140, 90, 255}));
  EXPECT_EQ(r.Colours[1], (std::array<std::uint8_t, 4>{200, 128, 128, 255}));
  EXPECT_EQ(r.Colours[2], (std::array<std::uint8_t, 4>{30, 160, 170, 255}));
  EXPECT_EQ(r.ColourShares[0], 10);
  EXPECT_EQ(r.ColourShares[1], 5);
  EXPECT_EQ(r.ColourShares[2], 0);
  // The record holds the price in ten-thousandths: 7.25 x 10000 = 72500.
  EXPECT_EQ(r.Price, 72500);
  EXPECT_EQ(r.MaterialCount, 2);
  EXPECT_EQ(r.Materials[1].Name, "Polyamide");
  EXPECT_FLOAT_EQ(float(r.Density), 13.5f);

  const TVirtualYarnValues back = VirtualYarnValuesOf(r, "x");
  // The record does not keep the original slots, so the colours return in the first three;
  // likewise the twist returns as 100, not 0.
  EXPECT_EQ(back.Used, (std::array<bool, 10>{true, true, true}));
  EXPECT_EQ(back.Colours[2], (TLabBytes{30, 160, 170}));
  EXPECT_EQ(back.Shares[0], 10);
  EXPECT_EQ(back.Shares[1], 5);
  EXPECT_EQ(back.Shares[2], 0);
  EXPECT_EQ(back.Twist, 100);
  EXPECT_DOUBLE_EQ(double(back.Price), 7.25);

  // Shares scaled to the largest; all 0 shows 0 everywhere.
  r.ColourShares[0] = 4;
  r.ColourShares[1] = 2;
  r.ColourShares[2] = 1;
  // With a largest share of 4, the shares become 4 x 10 / 4 = 10, 2 x 10 / 4 = 5 and 1 x 10 / 4 =
  // 2.5, which comes out as 2.
  EXPECT_EQ(VirtualYarnValuesOf(r, "x").Shares, (std::array<std::int32_t, 10>{10, 5, 2}));
  r.ColourShares = {};
  EXPECT_EQ(VirtualYarnValuesOf(r, "x").Shares, (std::array<std::int32_t, 10>{}));

  // One colour keeps its untwisted direction.
  TVirtualYarnValues one = Sample();
  one.Used = {};
  one.Used[3] = true;
  one.TwistDirection = 2;
  StoreVirtualYarnValues(one, r);
  EXPECT_EQ(r.TwistDirection, 2);
  EXPECT_EQ(r.ColourCount, 1);
}
