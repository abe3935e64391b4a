// The library's weave picture, byte for byte from its layout, and the
// refusal of blobs that are not a weave of the record's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Folders.h"
#include "platform/Translation.h"

namespace {

// Rows from the top: '0' warp up, anything else weft up.
void PictureWeave(TZDataBitMap& w, const std::vector<std::string>& rowsFromTop) {
  // The size comes from the first row, so the list must hold at least one row and no later row may
  // be longer than the first, or the loop below writes past the allocated cells.
  AllocateWeave(w, int(rowsFromTop[0].size()), int(rowsFromTop.size()));
  for (std::size_t y = 0; y < rowsFromTop.size(); ++y)
    for (std::size_t x = 0; x < rowsFromTop[y].size(); ++x) w.Rows()[y][x] = rowsFromTop[y][x] == '0' ? 0 : 255;
}

// Appends the value low byte first, as .bmp fields are stored: 1078 is 0x436 and goes out as 36 04
// 00 00.
void PicturePut32(TBytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The 8-bit .bmp of the layout, written out field by field.
TBytes PictureByHand(std::uint32_t width, std::uint32_t height, std::uint32_t stride, const TBytes& cells) {
  TBytes b = {'B', 'M'};
  // Size of the whole file: two headers, a palette of 256 entries of 4 bytes, then the cells. A 4
  // x 2 weave gives 1078 + 4 * 2 = 1086.
  PicturePut32(b, 14 + 40 + 1024 + stride * height);
  PicturePut32(b, 0);
  // Offset of the first cell, 14 + 40 + 1024, which is why the tests index from 1078.
  PicturePut32(b, 1078);
  PicturePut32(b, 40);
  PicturePut32(b, width);
  // A positive height means the rows are stored bottom first, so the caller passes the cells of
  // pick 1 before those of pick 2.
  PicturePut32(b, height);
  // Two 16-bit fields, again low byte first: one plane, then 8 bits a cell.
  b.insert(b.end(), {0x01, 0x00, 0x08, 0x00});
  PicturePut32(b, 0);
  PicturePut32(b, stride * height);
  PicturePut32(b, 0);
  PicturePut32(b, 0);
  PicturePut32(b, 256);
  PicturePut32(b, 0);
  // A grey ramp with a zero fourth byte, so cell value 0 shows black and 255 white.
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
  // The cells go in as given, so the caller must supply stride * height bytes with the row padding
  // already in place.
  b.insert(b.end(), cells.begin(), cells.end());
  return b;
}

}  // namespace

TEST(WeavePicture, FourByTwoIsWrittenAsTheLayoutWithPickOneFirst) {
  TZDataBitMap w;
  PictureWeave(w, {"1111", "0111"});  // the only raised cell: end 1 of pick 1
  // The bottom row "0111" comes first as 00 FF FF FF, then the top row. Four ends already fill a
  // 4-byte stride, so no padding hides a shifted cell.
  const TBytes expected = PictureByHand(4, 2, 4, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const TBytes got = WeavePictureBytes(w);
  ASSERT_EQ(got.size(), 1086u);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got[1078], 0x00);
}

TEST(WeavePicture, FiveEndsHaveAStrideOfEightAndReadersIgnoreThePadding) {
  TZDataBitMap w;
  PictureWeave(w, {"10101"});
  const TBytes got = WeavePictureBytes(w);
  // Five cells are padded up to the next multiple of four, so the single row takes 8 bytes.
  ASSERT_EQ(got.size(), 1078u + 8u);
  // Compares just the five cells; the values of the three padding bytes are left open.
  EXPECT_EQ(TBytes(got.begin() + 1078, got.begin() + 1083), (TBytes{0xFF, 0x00, 0xFF, 0x00, 0xFF}));
  // Padding of another writer is no part of the weave.
  TBytes other = PictureByHand(5, 1, 8, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x12, 0x34, 0x56});
  TZDataBitMap read;
  ASSERT_TRUE(LoadWeavePicture(other, 5, 1, read));
  EXPECT_TRUE(WeavesEqual(read, w));
}

TEST(WeavePicture, RefusesTruncatedWrongDepthAndWrongSizeBlobsAndKeepsTheWeave) {
  // The kept weave is 2 x 2 with mixed cells, so a target that was resized, cleared or half filled
  // before the refusal would no longer equal it.
  TZDataBitMap kept;
  PictureWeave(kept, {"01", "10"});
  const TBytes good = PictureByHand(4, 2, 4, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  TDibImage rgb;
  // This blob is a real picture of the asked size, 4 x 2, so its depth is what has to get it
  // refused.
  ASSERT_TRUE(rgb.CreateDib(4, 2, 24));
  TBinaryWriter rgbBytes;
  ASSERT_TRUE(rgb.SaveToStream(rgbBytes, true));
  struct Case {
    const char* what;
    TBytes blob;
    int width, height;
  };
  // The cuts fall in different places: 1086 - 3 bytes lose the end of the last row, while 30 bytes
  // stop inside the 40-byte info header, before the palette. The last two cases pass the undamaged
  // blob with a size that differs in one direction only.
  const Case cases[] = {
      {"cells cut short", TBytes(good.begin(), good.end() - 3), 4, 2},
      {"header only", TBytes(good.begin(), good.begin() + 30), 4, 2},
      {"empty", {}, 4, 2},
      {"24 bits a cell", rgbBytes.Bytes(), 4, 2},
      {"record says 2 x 2", good, 2, 2},
      {"record says 4 x 3", good, 4, 3},
  };
  for (const auto& c : cases) {
    TZDataBitMap target;
    CopyWeave(kept, target);
    EXPECT_FALSE(LoadWeavePicture(c.blob, c.width, c.height, target)) << c.what;
    EXPECT_TRUE(WeavesEqual(target, kept)) << c.what;
  }
  // The same blob loads once the size matches, so the refusals above come from the damage or the
  // wrong size and not from the blob itself.
  TZDataBitMap read;
  EXPECT_TRUE(LoadWeavePicture(good, 4, 2, read));
}

TEST(WeavePicture, WrittenPictureReadsBackToTheSameCells) {
  TZDataBitMap w, read;
  // Seven ends leave one padding byte a row, and the pattern has no symmetry, so a flipped or
  // sheared read would show.
  PictureWeave(w, {"0110010", "1011100", "0001111"});
  ASSERT_TRUE(LoadWeavePicture(WeavePictureBytes(w), 7, 3, read));
  EXPECT_TRUE(WeavesEqual(read, w));
  EXPECT_EQ(read.Rows()[2][0], 0);  // pick 1, end 1
}

TEST(WeaveEditorTexts, MessagesComeFromTheEditorsTableWithTheirSpacing) {
  SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  auto& texts = TTranslationStore::Instance();
  // The store is one shared instance, so it is cleared after the folder is set, before the texts
  // are looked up.
  texts.Clear();
  // The name follows these texts directly, then " ?".
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_7", 2), "Replace weave ");
  // In these lookups 1 asks for the French text and 2 for the English one. The trailing blank
  // belongs to the text and must survive loading.
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_7", 1), "Remplacer l' armure ");
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_18", 2), "Do you really want to clear ");
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_23", 1), "Voulez-vous vraiment remplacer ");
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_19", 2), "Step not set !!");
  EXPECT_EQ(texts.Text("FlipWeave", "IDS_17", 2), "Yarn used in weft  pattern out of range !");
  // For these keys only their presence is checked, not their wording.
  for (const char* key : {"IDS_6", "IDS_16", "IDS_22", "WeaveRecordRefused", "WeaveNameTooLong", "WeaveTooLarge"})
    EXPECT_TRUE(texts.HasKey("FlipWeave", key)) << key;
}
