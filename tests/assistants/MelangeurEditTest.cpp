/*
 * Exercises the editing of the mixer image, its storage as a BMP file and the text form of loop
 * heights. The image is an 8-bit bitmap whose rows each hold a sequence of colours starting at
 * column 0, closed by empty cells. ResetMixerImage has to lay out a bitmap before MixerCellClick
 * changes it in place, and Row turns a row into letters for comparison. Saving takes an image with
 * bad contents, and it is loading that refuses it.
 */
#include "assistants/MelangeurEdit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "document/DMServices.h"
#include "imaging/ZBitmap.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

std::string Row(const TZBitmap& m, int y) {
  std::string s;
  for (int x = 0; x < MixerColumns; ++x) s += m.GetByte(x, y) == MixerEmpty ? '.' : char('A' + m.GetByte(x, y));
  return s;
}

TEST(MelangeurEdit, ClicksKeepEverySequenceContiguous) {
  TZBitmap m;
  ResetMixerImage(m);
  // Rows are counted from the bottom: colour A is row 15, so C, number 2, is row 13.
  const int row = 15 - 2;  // weft colour C
  EXPECT_EQ(Row(m, row), "CC...............");
  // The steps share one bitmap, so each starts from the row the step before left. The click on
  // column 6 would leave a gap after F in column 3. The last one takes E in column 2 away together
  // with column 1, since E could not stand alone behind an empty cell.
  const struct {
    int x;
    bool left;
    int colour;
    const char* after;
  } steps[] = {
      {2, true, 4, "CCE.............."},
      {3, true, 5, "CCEF............."},
      {6, true, 1, "CCEF............."},   // beyond the end of the sequence: undone at once
      {0, true, 7, "CCEF............."},   // column 0 is the row's own colour
      {3, false, 0, "CCE.............."},
      {1, false, 0, "C................"},  // right click on column 1 empties the sequence
  };
  for (const auto& s : steps) {
    MixerCellClick(m, s.x, row, s.left, std::uint8_t(s.colour));
    EXPECT_EQ(Row(m, row), s.after) << s.x;
  }
  EXPECT_EQ(Row(m, 15), "AA...............") << "other rows untouched";
}

TEST(MelangeurEdit, FileRoundTripAndRefusals) {
  const std::string dir = PrivateTempFolder() + "mixer-" + NewGuidText() + "/";
  ForceDirectories(dir);
  TZBitmap m;
  ResetMixerImage(m);
  // Column 2 is the first free cell after a reset, so this click sticks and the saved file differs
  // from a fresh image.
  MixerCellClick(m, 2, 0, true, 9);
  ASSERT_TRUE(SaveMixerFile(dir + "m.bmp", m));
  auto back = LoadMixerFile(dir + "m.bmp");
  ASSERT_TRUE(back);
  for (int y = 0; y < MixerRows; ++y) EXPECT_EQ(Row(*back, y), Row(m, y));
  // Another size, a cell above 16, a truncated file and no BMP at all are refused.
  TZBitmap wide;
  // One column more than the 17 of the mixer. Filling it with 0, a valid colour, leaves the size
  // as the reason for the refusal.
  wide.AllocateInMemory(18, 16, pf8bit, false, m.GetPalette());
  wide.FillBytes(0);
  ASSERT_TRUE(SaveMixerFile(dir + "wide.bmp", wide));
  EXPECT_FALSE(LoadMixerFile(dir + "wide.bmp"));
  TZBitmap bad;
  ResetMixerImage(bad);
  bad.SetByte(5, 5, 40);
  ASSERT_TRUE(SaveMixerFile(dir + "bad.bmp", bad));
  EXPECT_FALSE(LoadMixerFile(dir + "bad.bmp"));
  const auto bytes = ReadFileBytes(dir + "m.bmp");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(WriteFileAtomic(dir + "short.bmp", std::span(bytes->data(), bytes->size() / 2)));
  EXPECT_FALSE(LoadMixerFile(dir + "short.bmp"));
  ASSERT_TRUE(WriteFileAtomic(dir + "text.bmp", std::string_view("not a picture")));
  EXPECT_FALSE(LoadMixerFile(dir + "text.bmp"));
  EXPECT_FALSE(LoadMixerFile(dir + "missing.bmp"));
  std::filesystem::remove_all(dir);
}

TEST(MelangeurEdit, LoopHeightsTypedAndShown) {
  const struct {
    const char* text;
    char sep;
    std::optional<long double> value;
  } cases[] = {{"2,5", ',', 2.5L}, {"2.5", ',', 2.5L}, {"2.5", '.', 2.5L}, {"", ',', 0.0L},
               {"  ", '.', 0.0L}, {"abc", '.', std::nullopt}, {"2,5", '.', std::nullopt}, {" 7 ", '.', 7.0L}};
  // A refused text gives no value, whereas an empty or blank one gives 0. The point is accepted
  // under either separator, the comma only when it is the separator.
  for (const auto& c : cases) EXPECT_EQ(ParseLoopHeight(c.text, c.sep), c.value) << c.text << " " << c.sep;
  EXPECT_EQ(FormatLoopHeight(4.0L, ','), "4");
  EXPECT_EQ(FormatLoopHeight(2.5L, ','), "2,5");
  // 0.1 has no exact binary form, so the text has to be rounded to come out this short.
  EXPECT_EQ(FormatLoopHeight(0.1L, '.'), "0.1");
}

}  // namespace
