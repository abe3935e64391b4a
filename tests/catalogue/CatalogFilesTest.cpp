/*
 * Checks how the catalogue reads fabric and colorweave files, using byte buffers built in memory
 * and written to a scratch folder. FabricBytes puts together a fabric file, and PutChunk places a
 * preview chunk at a chosen offset by way of PutText and Put16. The readers hand back their
 * results through reference arguments, so many checks preset those and see whether a refused file
 * leaves them alone.
 */
#include "catalogue/CatalogFiles.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

// Head, the small and the large picture, then the version and what follows it.
std::vector<std::uint8_t> FabricBytes(std::vector<std::uint8_t> tail) {
  std::vector<std::uint8_t> bytes = FileHead("ZQFFILEFORMAT");
  const auto small = SolidBmp(32, 32, 0, 0, 0), large = SolidBmp(5, 3, 10, 20, 30);
  bytes.insert(bytes.end(), small.begin(), small.end());
  bytes.insert(bytes.end(), large.begin(), large.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  // Low byte first: 60000 is 0xEA60 and is stored as 0x60, 0xEA. The cast drops the higher bits.
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

void PutText(std::vector<std::uint8_t>& b, std::size_t at, const char* text) {
  // The closing zero of the text is not copied, so the bytes after the tag keep their value.
  for (std::size_t i = 0; text[i]; ++i) b[at + i] = std::uint8_t(text[i]);
}

// A preview chunk at p: "VIGN", 6 bytes, "DATA", 20 bytes, width, 2, height, 2, rows.
void PutChunk(std::vector<std::uint8_t>& b, std::size_t p, int w, int h, std::uint8_t first) {
  PutText(b, p, "VIGN");
  PutText(b, p + 10, "DATA");
  Put16(b, p + 34, w);
  Put16(b, p + 38, h);
  // The rows follow one another without padding, and the values wrap at 256. The buffer must
  // already reach p + 42 + w * h * 3 bytes, because nothing is appended here.
  for (int i = 0; i < w * h * 3; ++i) b[p + 42 + std::size_t(i)] = std::uint8_t(first + i);
}

}  // namespace

TEST(CatalogFabricFile, AVersionThreeFileSkipsSixBytesAndReadsAsExported) {
  TTestFolder dir("catzqf");
  // Version 3, six old bytes (a non-zero one among them), kind 1.
  const std::string file = dir.Write("old.zqf", FabricBytes({3, 9, 9, 9, 9, 9, 9, 1}));
  TThumbPicture image;
  std::string comment;
  ASSERT_TRUE(ReadCatalogFabricFile(file, image, comment));
  EXPECT_EQ(comment, "Jacquard - Version 3 | Exported");
  // The second picture: 5 x 3, blue 10, green 20, red 30.
  ASSERT_EQ(image.Width, 5);
  ASSERT_EQ(image.Height, 3);
  EXPECT_EQ(image.Row(2)[0], 10);
  EXPECT_EQ(image.Row(2)[2], 30);
}

TEST(CatalogFabricFile, TheKindAndTheExportFlagOfNewerFiles) {
  TTestFolder dir("catzqf");
  // After the version come the export flag and then the kind. Flag 0 reads as exported and another
  // value as not exported; kind 1 is Jacquard and another value Dobby. So {4, 7, 2} is a Dobby
  // that is not exported. Version 3 has no such flag and reads as exported.
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{12, 1, 0}, "Dobby - Version 12 | Non Exported"},
      {{12, 0, 1}, "Jacquard - Version 12 | Exported"},
      {{4, 7, 2}, "Dobby - Version 4 | Non Exported"},
  };
  for (const auto& [tail, text] : cases) {
    TThumbPicture image;
    std::string comment;
    ASSERT_TRUE(ReadCatalogFabricFile(dir.Write("f.zqf", FabricBytes(tail)), image, comment));
    EXPECT_EQ(comment, text);
  }
}

TEST(CatalogFabricFile, AnotherHeadLeavesEverythingAndACutFileIsAnError) {
  TTestFolder dir("catzqf");
  TThumbPicture image;
  image.SetSize(2, 2);
  std::string comment = "kept";
  auto other = FabricBytes({12, 1, 0});
  // Spoils the first letter of the head; byte 0 is the length of the text, 13.
  other[1] = 'X';
  EXPECT_FALSE(ReadCatalogFabricFile(dir.Write("other.zqf", other), image, comment));
  // A file that ends inside the head counts as foreign and gives false. Once the head has matched,
  // a missing byte is an error instead.
  EXPECT_FALSE(ReadCatalogFabricFile(dir.Write("short.zqf", {13, 'Z'}), image, comment));
  EXPECT_EQ(comment, "kept");
  EXPECT_EQ(image.Width, 2);
  // Cut after the version: the flag byte is missing.
  EXPECT_THROW(ReadCatalogFabricFile(dir.Write("cut.zqf", FabricBytes({12})), image, comment), EFileError);
  EXPECT_THROW(ReadCatalogFabricFile(dir.Path + "missing.zqf", image, comment), EFileError);
  EXPECT_EQ(comment, "kept");
}

TEST(CatalogFabricFile, AFileThatTheProgramSavesIsADobbyFileMarkedNotExported) {
  TScopedScriptedUI ui;
  TTestFolder dir("catzqf");
  TDM dm{std::make_unique<TFabricDocument>(7)};
  const std::string file = dir.Path + "saved.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  TThumbPicture image;
  std::string comment;
  ASSERT_TRUE(ReadCatalogFabricFile(file, image, comment));
  EXPECT_EQ(comment, "Dobby - Version 32 | Non Exported");
  EXPECT_FALSE(image.Empty());
}

TEST(ColorweavePreview, TheFirstVignFollowedByDataWinsEvenInsideOtherBytes) {
  std::vector<std::uint8_t> b(400, 0);
  // A tag inside other bytes with no "DATA" after it, a "VIGN" whose tag
  // 10 bytes on is not "DATA", then the real chunk, then a second one.
  PutText(b, 3, "xVIGNVIG");
  PutText(b, 20, "VIGN");
  PutText(b, 30, "DATX");
  // The chunk starts at an odd offset, so a scan in steps of two or four bytes would miss it.
  PutChunk(b, 101, 2, 3, 40);
  PutChunk(b, 250, 1, 1, 200);
  TThumbPicture image;
  int w = 0, h = 0;
  ASSERT_TRUE(FindColorweavePreview(b, image, w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  ASSERT_EQ(image.Width, 2);
  ASSERT_EQ(image.Height, 3);
  // Rows from the top, blue, green, red.
  EXPECT_EQ(image.Row(0)[0], 40);
  EXPECT_EQ(image.Row(0)[2], 42);
  // A row of 2 pixels takes 6 bytes, so byte 5 of row 2 is number 2 * 6 + 5 = 17 of the pixel
  // data.
  EXPECT_EQ(image.Row(2)[5], 40 + 17);
}

TEST(ColorweavePreview, NoPreviewOrPixelsPastTheEndLeaveThePictureAlone) {
  TThumbPicture image;
  image.SetSize(4, 4);
  // Values that no file could give, to show that a failed search does not write the sizes.
  int w = -5, h = -5;
  std::vector<std::uint8_t> none(100, 0);
  PutText(none, 10, "VIGN");
  EXPECT_FALSE(FindColorweavePreview(none, image, w, h));
  // A tag in the last four bytes is past the scan.
  std::vector<std::uint8_t> last(8, 0);
  PutText(last, 4, "VIGN");
  EXPECT_FALSE(FindColorweavePreview(last, image, w, h));
  std::vector<std::uint8_t> big(100, 0);
  PutText(big, 0, "VIGN");
  PutText(big, 10, "DATA");
  // 60000 * 60000 * 3 is 10.8 thousand million bytes, far past this 100-byte buffer and also past
  // 32 bits. The size has to be refused before the picture is resized, as the unchanged width of 4
  // shows.
  Put16(big, 34, 60000);
  Put16(big, 38, 60000);
  EXPECT_FALSE(FindColorweavePreview(big, image, w, h));
  EXPECT_EQ(image.Width, 4);
  EXPECT_EQ(w, -5);
  // A missing file gives false here, whereas ReadCatalogFabricFile throws.
  EXPECT_FALSE(ReadColorweavePreview("/nowhere/x.tis", image, w, h));
  TTestFolder dir("cwprev");
  std::vector<std::uint8_t> b(200, 0);
  PutChunk(b, 0, 3, 2, 1);
  EXPECT_TRUE(ReadColorweavePreview(dir.Write("a.tis", b), image, w, h));
  EXPECT_EQ(image.Width, 3);
}

TEST(ColorweaveConversion, TheTargetLosesTheLastFourCharactersAndTakesZqf) {
  EXPECT_EQ(ColorweaveTargetName("/data/A.tis"), "/data/A.zqf");
  EXPECT_EQ(ColorweaveTargetName("/data/B.TIS"), "/data/B.zqf");
  // Four characters are cut whatever they are: "tiss" goes and the dot stays, hence two dots. A
  // name shorter than four characters is used up completely.
  EXPECT_EQ(ColorweaveTargetName("/data/C.tiss"), "/data/C..zqf");
  EXPECT_EQ(ColorweaveTargetName("ab"), ".zqf");
}
