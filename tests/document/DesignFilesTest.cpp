/*
 * Checks the readers of three design file formats, ReadZqpFile, ReadZqtFile and ReadDadFile, on
 * bytes held in memory. A TBinaryReader wraps the bytes, one reader fills a TDesignFileContent,
 * and the pixels, palettes and weave data are compared with known values. The bytes come either
 * from hand-written hex, which pins the exact layout, or from the designbytes builders, which
 * cover the versions in loops. The last test damages good files at fixed offsets and expects an
 * EWeaveError with no design left in the content.
 */
#include "document/formats/DesignFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "DesignFileBytes.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

using designbytes::Hex;
using designbytes::operator+;

// Flattens the bitmap into integers in the order of Rows(), so that a mismatch prints as numbers.
// A 24-bit pixel gives three entries, so a row of 2 pixels becomes 6 numbers; any other format is
// taken as one byte per pixel.
std::vector<std::vector<int>> DesignRows(const TZDataBitMap& m) {
  std::vector<std::vector<int>> rows(std::size_t(m.Height()));
  const int bytes = m.PixelFormat() == pf24bit ? 3 : 1;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width() * bytes; ++x) rows[std::size_t(y)].push_back(m.Rows()[std::size_t(y)][x]);
  return rows;
}

TDesignFileContent ReadZqp(const TBytes& bytes) {
  TBinaryReader r(bytes);
  TDesignFileContent c;
  ReadZqpFile(r, c);
  return c;
}

// The width of 5 is not a multiple of 4, so padded and unpadded layouts differ, and the two rows
// differ, so a flipped image fails the comparison.
const std::vector<std::vector<int>> FivePixelRows = {{0, 1, 2, 0, 1}, {2, 2, 1, 1, 0}};

TEST(DesignFiles, ZqpVersionTwoRowsTopFirstMatchVersionThreeRowsBottomFirstAndPadded) {
  // Version 2: body size, then rows of 5 bytes from the top.
  const TBytes v2 = Hex("0D 5A5150 46494C45464F524D4154 0000 05000000 02000000"
                        "02000000 00000000 00000000 00000000 08000000 17000000") +
                    designbytes::StoredZlib(Hex("03000000 FF0000 00FF00 0000FF  0001020001  0202010100"));
  // Version 3: rows padded to 8 bytes, bottom row first.
  const TBytes v3 = Hex("0D 5A5150 46494C45464F524D4154 0000 05000000 02000000"
                        "03000000 00000000 00000000 00000000 08000000 1D000000") +
                    designbytes::StoredZlib(Hex("03000000 FF0000 00FF00 0000FF  0202010100000000 0001020001000000"));
  // Both files leave the step field at offset 32 zero, which is why 2 steps are expected below.
  for (const TBytes* file : {&v2, &v3}) {
    const TDesignFileContent c = ReadZqp(*file);
    ASSERT_TRUE(c.Design);
    EXPECT_EQ(c.Design->PixelFormat(), pf8bit);
    EXPECT_EQ(DesignRows(*c.Design), FivePixelRows);
    ASSERT_EQ(c.Design->ColorCount(), 3);
    // Palette bytes are stored in the reverse order of the entry: the stored FF 00 00 of colour 0
    // comes back as 0, 0, 255.
    EXPECT_EQ(c.Design->Palette()[0], (TPalEntry{0, 0, 255, 0}));
    EXPECT_EQ(c.Design->Palette()[2], (TPalEntry{255, 0, 0, 0}));
    EXPECT_EQ(c.Repeat.Steps, 2) << "a step count below 2 is read as 2";
  }
}

TEST(DesignFiles, ZqpEveryVersionReadsTheSameDesign) {
  for (int v = 1; v <= 6; ++v) {
    const TDesignFileContent c = ReadZqp(designbytes::Zqp(v, FivePixelRows));
    EXPECT_EQ(c.Version, v);
    ASSERT_TRUE(c.Design) << v;
    EXPECT_EQ(DesignRows(*c.Design), FivePixelRows) << "version " << v;
    EXPECT_EQ(c.Repeat.Kind, 1) << v;
    EXPECT_EQ(c.Repeat.Steps, 3) << v;
    EXPECT_EQ(c.Repeat.MirrorMode, 2) << v;
  }
}

TEST(DesignFiles, ZqpTwentyFourBitRowsKeepTheirBytes) {
  // Version 3, 24 bits, 2 x 1: one row of 6 bytes padded to 8.
  const TBytes file = Hex("0D 5A5150 46494C45464F524D4154 0000 02000000 01000000"
                          "03000000 00000000 02000000 00000000 18000000 08000000") +
                      designbytes::StoredZlib(Hex("010203 040506 0000"));
  // The 2 pad bytes must not appear in the result. At 24 bits no colour count or palette precedes
  // the rows.
  const TDesignFileContent c = ReadZqp(file);
  ASSERT_EQ(c.Design->PixelFormat(), pf24bit);
  EXPECT_EQ(DesignRows(*c.Design), (std::vector<std::vector<int>>{{1, 2, 3, 4, 5, 6}}));
}

TEST(DesignFiles, ZqtReadsSeparationPaletteDesignAndIndexLayer) {
  for (int v : {2, 3}) {
    const TDesignFileContent c = [v] {
      const TBytes file = designbytes::Zqt(v);
      TBinaryReader r(file);
      TDesignFileContent content;
      ReadZqtFile(r, content);
      return content;
    }();
    SCOPED_TRACE("version " + std::to_string(v));
    EXPECT_EQ(c.ColourCount, 2);
    ASSERT_EQ(c.SeparationPalette.size(), 2u);
    EXPECT_EQ(c.SeparationPalette[1].Red, 0x10);
    EXPECT_EQ(c.SeparationPalette[1].Green, 0x20);
    EXPECT_EQ(c.SeparationPalette[1].Blue, 0x30);
    EXPECT_EQ(DesignRows(*c.Design), (std::vector<std::vector<int>>{{0, 1}, {1, 0}}));
    // The first index is the column and the second the row, so [1][0] is the second value of the
    // top row, 0x0102.
    ASSERT_EQ(c.SeparationPixels.size(), 2u);
    ASSERT_EQ(c.SeparationPixels[0].size(), 2u);
    // Row 0: 0x0001 0x0102; row 1: 0x0200 0x0003 (first byte high).
    EXPECT_EQ(c.SeparationPixels[0][0], 0x0001);
    EXPECT_EQ(c.SeparationPixels[1][0], 0x0102);
    EXPECT_EQ(c.SeparationPixels[0][1], 0x0200);
    EXPECT_EQ(c.SeparationPixels[1][1], 0x0003);
  }
}

TEST(DesignFiles, DadVersionsOneAndTwoReadDesignDensitiesAndStripCodes) {
  for (int v : {1, 2}) {
    const TBytes file = designbytes::Dad(v);
    TBinaryReader r(file);
    TDesignFileContent c;
    ReadDadFile(r, c);
    ASSERT_TRUE(c.Design) << v;
    EXPECT_EQ(DesignRows(*c.Design), (std::vector<std::vector<int>>{{0, 1}, {1, 0}})) << v;
    EXPECT_EQ(c.Design->ColorCount(), 2);
    EXPECT_EQ(c.HasWeftDensities, v == 2);
    if (v == 2) {
      EXPECT_EQ(c.WeftDensities[0], 1.0L);
      EXPECT_EQ(c.WeftDensities[1], 0.0L);
    }
    // Byte arithmetic wraps here: a stored 0 minus 26 gives 230 and a stored 1 gives 231.
    EXPECT_EQ(c.PickStripDensityCodes, (std::vector<std::uint8_t>{230, 231})) << "stored byte minus 26";
  }
}

TEST(DesignFiles, RefusesBadSignaturesNewerVersionsAndImpossibleSizes) {
  struct TCase {
    const char* what;
    TBytes bytes;
    int reader;  // 0 zqp, 1 zqt, 2 dad
    const char* key;
  };
  TBytes zqpBadSignature = designbytes::Zqp(3, FivePixelRows);
  zqpBadSignature[1] = 'X';
  TBytes dadBadSignature = designbytes::Dad(2);
  dadBadSignature[3] = 'X';
  TBytes hugeZqp = designbytes::Zqp(3, FivePixelRows);
  // Two rows padded to 65536 bytes would need 131072 bytes, far more than the body holds.
  hugeZqp[16] = 0xFF, hugeZqp[17] = 0xFF, hugeZqp[18] = 0x00;  // width 65535 x 2 rows from a few bytes
  TBytes hugeRepeat = designbytes::Zqp(3, FivePixelRows);
  // The four bytes make the little-endian step count 0x0FFFFFFF, which is 268435455.
  hugeRepeat[32] = 0xFF, hugeRepeat[33] = 0xFF, hugeRepeat[34] = 0xFF, hugeRepeat[35] = 0x0F;  // steps
  TBytes zqtManyColours = designbytes::Zqt();
  // This is the second byte of the little-endian count: 2 + 1 * 256 = 258.
  zqtManyColours[29] = 0x01;  // 258 colours
  const TCase cases[] = {
      {"zqp signature", zqpBadSignature, 0, ""},
      {"zqp version 7", designbytes::Zqp(7, FivePixelRows), 0, "IDS_1368"},
      {"zqp wide from few bytes", hugeZqp, 0, nullptr},
      {"zqp repeat past the limit", hugeRepeat, 0, ""},
      {"zqt 258 colours", zqtManyColours, 1, ""},
      {"dad signature", dadBadSignature, 2, ""},
      {"dad version 3", designbytes::Dad(3), 2, "IDS_1368"},
  };
  for (const auto& c : cases) {
    TBinaryReader r(c.bytes);
    TDesignFileContent content;
    try {
      if (c.reader == 0) ReadZqpFile(r, content);
      else if (c.reader == 1) ReadZqtFile(r, content);
      else ReadDadFile(r, content);
      ADD_FAILURE() << c.what << " was read";
    } catch (const EWeaveError& e) {
      // A null key in the table means that any EWeaveError will do.
      if (c.key) { EXPECT_EQ(e.Key, c.key) << c.what; }
    }
    // A refused file must leave no half-read design behind in the content object.
    EXPECT_FALSE(content.Design) << c.what;
  }
}

}  // namespace
