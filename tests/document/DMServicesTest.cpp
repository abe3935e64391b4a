/*
 * Checks the document's helper functions one at a time: Lab byte conversion, temporary files,
 * 32-bit pixel work, the mixer picture, pile and ruler geometry, picture resources and text blobs.
 * The picture tests use tiny inputs, several with pixels that encode their own position, so a
 * misplaced row or column shows up as a wrong value. Expected results are worked out by hand and
 * written as literals. Rows are counted from the top through GetScanLine and the Pixel helper.
 */
#include "document/DMServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "DataModuleFixture.h"
#include "document/DataSet.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Folders.h"

namespace {

// A 32-bit picture whose pixel (x, y) is value(x, y).
void Make32(TDibImage& dib, int w, int h, std::uint32_t (*value)(int, int)) {
  // A fatal assertion returns from this function only; the calling test carries on with whatever
  // dib then holds.
  ASSERT_TRUE(dib.CreateDib(w, h, 32));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = value(x, y);
      std::memcpy(dib.GetScanLine(y) + 4 * x, &v, 4);
    }
}

}  // namespace

TEST(DMServices, LabBytesRoundHalfToEvenWithinAByte) {
  // The L results fit In * 2.55 and the AB results In + 128, both clamped to 0..255. Ties show the
  // rounding: 0.5 + 128 = 128.5 gives 128, while 1.5 + 128 = 129.5 gives 130. For L, 1.5 * 2.55 =
  // 3.825 gives 4.
  struct {
    long double In;
    int L, AB;
  } cases[] = {
      {100, 255, 228}, {0, 0, 128}, {-128, 0, 0}, {127, 255, 255}, {150, 255, 255},
      {-300, 0, 0},    {0.5L, 1, 128}, {-0.5L, 0, 128}, {1.5L, 4, 130}, {2.5L, 6, 130},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LabLToByte(c.In), c.L) << double(c.In);
    EXPECT_EQ(LabABToByte(c.In), c.AB) << double(c.In);
  }
}

TEST(DMServices, TemporaryNamesAreNewFilesOfThePrivateFolder) {
  std::string a = MakeTempFileName(), b = MakeTempFileName(), f = MakeTempFmpFileName();
  for (const auto& p : {a, b, f}) {
    EXPECT_TRUE(FileExists(p)) << p;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(p.rfind(PrivateTempFolder(), 0), 0u) << p;
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask 0777 drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user reads the work files";
  }
  EXPECT_NE(a, b);
  EXPECT_EQ(ExtractFileName(a).rfind("ZQF-", 0), 0u);
  EXPECT_EQ(ExtractFileExt(a), ".tmp");
  EXPECT_EQ(ExtractFileExt(f), ".fmp");
  struct stat dir {};
  ASSERT_EQ(::stat(PrivateTempFolder().c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
}

TEST(DMServices, TrimTransparentTopRowsKeepsFromTheFirstOpaqueRow) {
  TDibImage none;
  // The top byte is alpha. These pixels are white but transparent, so the colour bits must not
  // count and no row remains.
  Make32(none, 3, 4, [](int, int) -> std::uint32_t { return 0x00FFFFFF; });
  TrimTransparentTopRows(none);
  EXPECT_EQ(none.GetHeight(), 0);

  TDibImage first;
  // An alpha of 1, in the last pixel of the row, is already enough to keep that row.
  Make32(first, 3, 4, [](int x, int y) -> std::uint32_t { return y == 0 && x == 2 ? 0x01000000 : 0; });
  TrimTransparentTopRows(first);
  EXPECT_EQ(first.GetHeight(), 4) << "an opaque pixel in the first row changes nothing";

  TDibImage two;
  Make32(two, 2, 5, [](int x, int y) -> std::uint32_t { return y >= 2 ? 0xFF000000u | (y * 16 + x) : 0x00123456; });
  TrimTransparentTopRows(two);
  ASSERT_EQ(two.GetHeight(), 3);
  // Old row 2 is now row 0, and its first pixel holds 2 * 16 + 0 = 0x20. Pixel (1, 2) was (1, 4),
  // hence 4 * 16 + 1 = 0x41.
  EXPECT_EQ(Pixel(two, 0, 0), 0xFF000020u);
  EXPECT_EQ(Pixel(two, 1, 2), 0xFF000041u);
}

TEST(DMServices, BackgroundAlphaBecomesAMask) {
  TDibImage d;
  // The mask is the inverse of the alpha, cut to two levels: 200 becomes 0, while 0 and 127 both
  // become 255. The colour bits pass through unchanged.
  Make32(d, 3, 1, [](int x, int) -> std::uint32_t { return x == 0 ? 0xC8112233u : x == 1 ? 0x00445566u : 0x7F778899u; });
  BackgroundAlphaToMask(d);
  EXPECT_EQ(Pixel(d, 0, 0), 0x00112233u);
  EXPECT_EQ(Pixel(d, 1, 0), 0xFF445566u);
  EXPECT_EQ(Pixel(d, 2, 0), 0xFF778899u);
  std::uint32_t bg = 5;
  // Alpha 0 leaves the background as it was; alpha 1 already replaces the whole value, alpha byte
  // included.
  CombineOpaquePixels(0x00FFFFFF, bg, 255);
  EXPECT_EQ(bg, 5u);
  CombineOpaquePixels(0x01000000, bg, 255);
  EXPECT_EQ(bg, 0x01000000u);
}

TEST(DMServices, Bitmap32CopiesKeepPixelsAndRowOrder) {
  TDibImage src, dst, back;
  Make32(src, 4, 3, [](int x, int y) -> std::uint32_t { return std::uint32_t(y * 10 + x) | 0xFF000000u; });
  ASSERT_TRUE(Bitmap32ToDib(src, dst));
  ASSERT_TRUE(DibToBitmap32(dst, back));
  EXPECT_EQ(back.GetWidth(), 4);
  // Pixel (3, 2) was written as 2 * 10 + 3 = 23 = 0x17. A copy that turned the rows over would
  // give 0x03 here.
  EXPECT_EQ(Pixel(back, 3, 2), 0xFF000017u);
  TDibImage eight;
  ASSERT_TRUE(eight.CreateDib(2, 2, 8));
  // An 8-bit source is refused before the target changes, so dst keeps the width of the earlier
  // copy.
  EXPECT_FALSE(Bitmap32ToDib(eight, dst));
  EXPECT_EQ(dst.GetWidth(), 4) << "target untouched";
}

TEST(DMServices, MixerImageHoldsTwoPixelsOfEachColourOnTheBackground) {
  TZBitmap mixer;
  ResetMixerImage(mixer);
  ASSERT_EQ(mixer.Width(), 17);
  ASSERT_EQ(mixer.Height(), 16);
  ASSERT_EQ(mixer.PixelFormat(), pf8bit);
  for (int i = 0; i < 16; ++i) {
    // Colour 0 lies on the bottom row and colour 15 on the top one; index 16 fills the rest of
    // each row.
    int row = 15 - i;
    EXPECT_EQ(mixer.GetByte(0, row), i);
    EXPECT_EQ(mixer.GetByte(1, row), i);
    for (int x = 2; x < 17; ++x) EXPECT_EQ(mixer.GetByte(x, row), 16) << x << "," << row;
  }
  auto pal = mixer.Palette();
  ASSERT_GE(pal.size(), 17u);
  // Entries are written blue, green, red, flags, so 128 in third place is a dark red.
  EXPECT_EQ(pal[1], (TPalEntry{0, 0, 128, 0})) << "maroon";
  EXPECT_EQ(pal[8], (TPalEntry{128, 128, 128, 0})) << "system entry 12";
  EXPECT_EQ(pal[15], (TPalEntry{255, 255, 255, 0}));
  EXPECT_EQ(pal[16], MixerBackgroundColour());
  EXPECT_EQ(MixerBackgroundColour(), (TPalEntry{240, 202, 166, 0})) << "sky blue, entry 9";
}

TEST(DMServices, TransposedDataBitmapSwapsRowsAndColumns) {
  TZBitmap src;
  src.AllocateInMemory(3, 2, pf8bit, true);
  // Each value names its source position: t(1, 2) must equal src(2, 1) = 10 * 1 + 2 = 12.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetByte(x, y, std::uint8_t(10 * y + x));
  auto t = TransposeToDataBitmap(src);
  ASSERT_EQ(t->Width(), 2);
  ASSERT_EQ(t->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(t->GetByte(x, y), src.GetByte(y, x));
}

TEST(DMServices, PileShapeOfWidthOneHasNoLean) {
  std::vector<TPoint> drawn;
  int offsetX = -1;
  // Replaces the real drawing to record the points and the x offset. It sets a single opaque pixel
  // in the last row, so that trimming the empty rows above leaves a known height of 1.
  auto drawer = [&](TDibImage& b, const std::vector<TPoint>& points, int steps, const TLabBytes&, int, int, int ox, int) {
    drawn = points;
    offsetX = ox;
    EXPECT_EQ(steps, 3);
    std::uint32_t opaque = 0xFF000000;
    std::memcpy(b.GetScanLine(b.GetHeight() - 1), &opaque, 4);
  };
  TDibImage bitmap;
  BuildPileShapeBitmap(1, 10, 45, 75, 0, 27, {200, 128, 128}, bitmap, [](int n) { return n - 1; }, drawer);
  // Three steps on either side of the middle give 2 * 3 + 1 = 7 points, with the middle one at
  // index 3.
  ASSERT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn[3], (TPoint{0, 0})) << "d = 0";
  EXPECT_EQ(drawn[0], (TPoint{0, 10}));
  EXPECT_EQ(offsetX, 0 + 0 + 27 + 4);
  // The width is the pile's 1 plus a margin of 4 and a further 27 on both sides: 1 + 2 * 4 + 2 *
  // 27 = 63.
  EXPECT_EQ(bitmap.GetWidth(), 1 + 8 + 54);
  EXPECT_EQ(bitmap.GetHeight(), 1) << "trimmed to the one opaque row";
}

TEST(DMServices, RulerTicksAreLongEveryTenthAndMiddleEveryFifth) {
  auto one = HorizontalRulerTicks(100, 30, false, 1);
  ASSERT_EQ(one.size(), 1u);
  // A tick holds its two end points and its kind: 0 long, 1 middle, 2 short. Of a height of 30
  // they take 27, 20 and 10.
  EXPECT_EQ(one[0], (TRulerTick{0, 0, 0, 27, 0}));
  auto h = HorizontalRulerTicks(100, 30, true, 20);
  ASSERT_EQ(h.size(), 20u);
  // Twenty ticks over 100 stand 5 apart, so tick 5 is at x = 25. With the flag set they start at
  // the far edge: 29 - 20 = 9.
  EXPECT_EQ(h[5], (TRulerTick{25, 29, 25, 9, 1}));
  EXPECT_EQ(h[3], (TRulerTick{15, 29, 15, 19, 2}));
  EXPECT_EQ(h[10].Kind, 0);
  auto v = VerticalRulerTicks(30, 100, true, 4);
  EXPECT_EQ(v[0], (TRulerTick{0, 99, 27, 99, 0}));
  // Vertical ticks count up from the bottom edge: 99 - 100 / 4 = 74.
  EXPECT_EQ(v[1], (TRulerTick{0, 74, 10, 74, 2}));
  EXPECT_TRUE(HorizontalRulerTicks(10, 10, false, 0).empty());
}

TEST(DMServices, ResourcePicturesAreShippedWithTheProgram) {
  TZBitmap crinkle;
  LoadImageResourceToZBitmap("CRINKLE1", crinkle);
  EXPECT_EQ(crinkle.PixelFormat(), pf8bit);
  TDibImage arrow, overlay;
  LoadDibResource("CR_UP", arrow);
  EXPECT_EQ(arrow.GetWidth(), 16);
  LoadPngResourceToBitmap32("JC6", overlay);
  EXPECT_EQ(overlay.GetBitCount(), 32);
  EXPECT_THROW(LoadDibResource("NO_SUCH_PICTURE", arrow), EFileError);
  // A name that contains a path ends in the same exception as an unknown name.
  EXPECT_THROW(LoadDibResource("../lang/DM", arrow), EFileError);
}

TEST(DMServices, LinesGoIntoABlobAndBack) {
  TDatabase db;
  std::string folder = FreshFolder("blob");
  db.Open(folder + "t.db");
  TTableDef def;
  def.Name = "Memo";
  def.Fields = {{"Lines", TFieldType::Blob, 0, false, ""}};
  TDataSet t(db, "Memory", def);
  t.CreateTable();
  t.Open();
  t.Append();
  SaveStringsToBlobField({"Ourdissage", "", "fin"}, t, 0);
  ASSERT_TRUE(t.Post());
  // Each line is stored with CR LF after it, the last one too. Reading back must keep the empty
  // middle line and must not make a fourth line from the final line end.
  EXPECT_EQ(t.AsString(0), "Ourdissage\r\n\r\nfin\r\n");
  EXPECT_EQ(LoadStringsFromBlobField(t, 0), (std::vector<std::string>{"Ourdissage", "", "fin"}));
}
