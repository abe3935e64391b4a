// Paint and separated designs written as pictures open again in the design
// import as the same design.
#include "imaging/plugins/PaintDesignWriter.h"

#include <gtest/gtest.h>

#include "document/formats/DesignFiles.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"

namespace {

// Width 5 makes the rows of the 8-bit design need padding, 7 those of the 24-bit one.
void WrittenDesignPicture(TZDataBitMap& m, TPixelFormat pf) {
  // A row takes 5 bytes, or 7 * 3 = 21; neither is a multiple of four.
  const int w = pf == pf8bit ? 5 : 7, h = 3;
  TPalArray pal(4);
  for (int i = 0; i < 4; ++i) pal[std::size_t(i)].Red = std::uint8_t(60 * i), pal[std::size_t(i)].Blue = std::uint8_t(i);
  m.AllocateInMemory(w, h, pf, false, pf == pf8bit ? pal : TPalArray{});
  // Indexed pixels stay within the four palette entries: x 3, y 2 gives 7 % 4 = 3. The 24-bit
  // bytes wrap in the cast, since 17 * 20 + 2 is 342 and becomes 86.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * (pf == pf8bit ? 1 : 3); ++x) m.Rows()[std::size_t(y)][x] = std::uint8_t(pf == pf8bit ? (x + 2 * y) % 4 : 17 * x + y);
}

// The sizes and the format are asserted first because the row comparison reads the written width
// from both pictures. A failed assertion leaves this helper but not the test that called it.
void ExpectSameDesign(const TZDataBitMap& written, const TZDataBitMap& read) {
  ASSERT_EQ(read.Width(), written.Width());
  ASSERT_EQ(read.Height(), written.Height());
  ASSERT_EQ(read.PixelFormat(), written.PixelFormat());
  const int bytes = written.PixelFormat() == pf8bit ? 1 : 3;
  for (int y = 0; y < written.Height(); ++y)
    EXPECT_EQ(std::memcmp(read.Rows()[std::size_t(y)], written.Rows()[std::size_t(y)], std::size_t(written.Width() * bytes)), 0)
        << "row " << y;
  if (bytes == 1) {
    // The palette read back may be longer than the four entries written.
    ASSERT_GE(read.GetPalette().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read.GetPalette()[std::size_t(i)].Red, 60 * i);
  }
}

TEST(PaintDesignWriter, PaintAndSeparatedDesignsReadBackByTheDesignImport) {
  for (TPixelFormat pf : {pf8bit, pf24bit}) {
    TZDataBitMap m;
    WrittenDesignPicture(m, pf);
    TBinaryWriter zqp;
    ASSERT_TRUE(WritePaintDesign(zqp, m, 150, 150));
    TBinaryReader r(zqp.Bytes());
    TDesignFileContent c;
    ReadZqpFile(r, c);
    EXPECT_EQ(c.Version, PaintDesignWrittenVersion);
    ExpectSameDesign(m, *c.Design);

    TBinaryWriter zqt;
    ASSERT_TRUE(WriteSeparatedDesign(zqt, m, 150, 150));
    TBinaryReader t(zqt.Bytes());
    TDesignFileContent s;
    ReadZqtFile(t, s);
    ExpectSameDesign(m, *s.Design);
    // The 24-bit picture was allocated with an empty palette, so no colours are counted.
    EXPECT_EQ(s.ColourCount, pf == pf8bit ? 4 : 0);
    // The separation is indexed by column first, [x][y], while Rows() goes by row, [y][x].
    ASSERT_EQ(s.SeparationPixels.size(), std::size_t(m.Width()));
    if (pf == pf8bit) {
      EXPECT_EQ(s.SeparationPixels[3][2], m.Rows()[2][3]);
    }
  }
}

}  // namespace
