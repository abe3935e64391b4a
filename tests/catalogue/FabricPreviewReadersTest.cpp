/*
 * Checks the readers that fetch the small or large preview picture out of fabric and yarn files.
 * Cat joins a head, two bitmaps and the version bytes into a file in the order the reader expects.
 * The results differ by the kind of failure: a foreign head gives false, a fabric cut inside its
 * pictures throws, and an unreadable yarn file is reported through a message.
 */
#include "catalogue/FabricPreviewReaders.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(FabricPreviewReaders, ReadTheSmallAndLargePreviewsOfAFabric) {
  TTestFolder dir("zqfpreview");
  const auto file = dir.Write("t.zqf", Cat({FileHead("ZQFFILEFORMAT"), SolidBmp(32, 32, 10, 20, 30),
                                           SolidBmp(123, 100, 40, 50, 60), {32, 0, 0}}));
  TThumbPicture p;
  ASSERT_TRUE(ReadZqfPreviewBitmap(file, p));
  EXPECT_EQ(p.Width, 32);
  EXPECT_EQ(p.Row(5)[0], 10);
  EXPECT_EQ(p.Row(5)[2], 30);
  // The same picture object is read into again, so its size must follow the new bitmap.
  ASSERT_TRUE(ReadZqfLargePreviewBitmap(file, p));
  EXPECT_EQ(p.Width, 123);
  EXPECT_EQ(p.Height, 100);
  EXPECT_EQ(p.Row(99)[1], 50);
}

TEST(FabricPreviewReaders, ForeignTruncatedAndMissingFilesGiveNoPreviewAndNoCrash) {
  TScopedScriptedUI ui;
  TTestFolder dir("zqfbad");
  const auto foreign = dir.Write("f.zqf", Cat({FileHead("DFTFILEFORMAT"), SolidBmp(4, 4, 0, 0, 0)}));
  TThumbPicture p;
  EXPECT_FALSE(ReadZqfPreviewBitmap(foreign, p));
  // The foreign file holds a 4 x 4 bitmap, so the 32 here and the 123 below do not come from it: a
  // refused file still leaves a picture of the preview's own size.
  EXPECT_EQ(p.Width, 32);
  EXPECT_FALSE(ReadZqfLargePreviewBitmap(foreign, p));
  EXPECT_EQ(p.Width, 123);
  EXPECT_FALSE(ReadZqfLargePreviewBitmap(dir.Path + "missing.zqf", p));
  auto whole = Cat({FileHead("ZQFFILEFORMAT"), SolidBmp(32, 32, 1, 2, 3), SolidBmp(64, 64, 1, 2, 3)});
  // The cuts fall in the head, in the header of the small bitmap, 100 bytes into its pixels, and
  // on the last byte of the large one. The large reader has to pass the small picture first, so
  // the last three all make it throw.
  for (std::size_t cut : {std::size_t(10), std::size_t(30), std::size_t(24 + 54 + 100), whole.size() - 1}) {
    const auto truncated = dir.Write("cut.zqf", std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    TThumbPicture q;
    if (cut < 24) {
      EXPECT_FALSE(ReadZqfPreviewBitmap(truncated, q));
    } else {
      EXPECT_THROW(ReadZqfLargePreviewBitmap(truncated, q), EFileError) << cut;
    }
  }
  // The small reader throws for a missing file, where the large one above returned false.
  EXPECT_THROW(ReadZqfPreviewBitmap(dir.Path + "missing.zqf", p), EFileError);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(FabricPreviewReaders, YarnPreviewsSkipTheVersionFieldsAndReportUnreadableFiles) {
  TScopedScriptedUI ui;
  TTestFolder dir("filpreview");
  // Version 12: version, colour space, four bytes of colour, three more.
  const auto file = dir.Write("y.fil", Cat({FileHead("FILFILEFORMAT"), {12, 0, 1, 2, 3, 4, 5, 6, 7},
                                           SolidBmp(32, 32, 9, 9, 9), SolidBmp(80, 80, 7, 7, 7)}));
  TThumbPicture p;
  ASSERT_TRUE(ReadFilPreviewBitmap(file, p));
  EXPECT_EQ(p.Row(0)[0], 9);
  ASSERT_TRUE(ReadFilLargePreviewBitmap(file, p));
  EXPECT_EQ(p.Width, 80);
  const auto foreign = dir.Write("n.fil", Cat({FileHead("ZQFFILEFORMAT"), SolidBmp(4, 4, 0, 0, 0)}));
  EXPECT_FALSE(ReadFilPreviewBitmap(foreign, p));
  EXPECT_EQ(p.Width, 32);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(ReadFilPreviewBitmap(dir.Path + "gone.fil", p));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Cannot display " + dir.Path + "gone.fil");
  std::string message;
  // With a string passed in, the text goes there and no second message is shown.
  EXPECT_FALSE(ReadFilPreviewBitmap(dir.Path + "gone.fil", p, &message));
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(message.empty());
  // The explorer's thumbnail record picks the small or large preview by the box.
  auto info = CreateFileThumbInfo(file, 32, 32);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Width, 32);
  info = CreateFileThumbInfo(file, 123, 123);
  ASSERT_TRUE(info);
  // The large preview keeps its own 80 pixels and is not stretched to the box of 123.
  EXPECT_EQ(info->Width, 80);
  EXPECT_FALSE(CreateFileThumbInfo(dir.Path + "gone.png", 123, 123));
}
