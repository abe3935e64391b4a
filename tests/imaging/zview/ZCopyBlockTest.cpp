/*
 * Checks the byte block that carries names of copied pictures, and what happens when such names
 * are pasted. A block is a count followed by entries of mode, name length and name. Decoding must
 * reject damaged input as a whole, and a decoded name still has to pass the picture check before
 * it can be opened read-only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZCopyBlock.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

struct TTempDir {
  // The process id keeps test processes that run at the same time out of one another's directory.
  fs::path Path = fs::temp_directory_path() / ("zcopy-" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Path); }
  ~TTempDir() { fs::remove_all(Path); }
};

TEST(ZCopyBlock, BlockBytesFollowTheLayout) {
  // An entry has a 12 byte head, whose last 4 bytes are the name length, and then the name without
  // a terminator. Two names of 5 bytes make 4 + 17 + 17 = 38 bytes.
  auto block = EncodeZCopyBlock({{mmDisk, "a.bmp"}, {mmMemory, "ZBM7F"}});
  const std::vector<std::uint8_t> expected = {
      0x02, 0x00, 0x00, 0x00,                                      // Count 2
      0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,              // reserved, mode 1 (disk), reserved
      0x05, 0x00, 0x00, 0x00, 'a', '.', 'b', 'm', 'p',             // 12 + 5 bytes
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // reserved, mode 0 (memory), reserved
      0x05, 0x00, 0x00, 0x00, 'Z', 'B', 'M', '7', 'F'};
  EXPECT_EQ(block, expected);
  auto back = DecodeZCopyBlock(block);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].Mode, mmDisk);
  EXPECT_EQ((*back)[1].Name, "ZBM7F");
}

TEST(ZCopyBlock, MalformedBlocksAreRefused) {
  auto good = EncodeZCopyBlock({{mmDisk, "a.bmp"}});
  // The last case announces a name of 0x7FFFFFFF bytes. Adding that to a signed 32-bit position
  // would overflow, so a length has to be compared with the bytes that remain.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {0x01, 0x00},
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),        // name cut short
      {0xFF, 0xFF, 0xFF, 0xFF},                                      // negative count
      {0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // second entry missing
      {0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0},  // unknown mapping mode
      {0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}};
  for (const auto& b : bad) EXPECT_FALSE(DecodeZCopyBlock(b)) << b.size();
}

TEST(ZCopyBlock, PastedNamesOfMissingForeignOrOversizedPicturesAreRefused) {
  TTempDir dir;
  std::string text = (dir.Path / "notes.txt").string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // check reads it.
  std::ofstream(text) << "not a picture";
  std::string huge = (dir.Path / "huge.bmp").string();
  {
    TZBitmap b;
    // One pixel over the limit in width and a single row high: the limit is exceeded with little
    // data.
    b.AllocateInMemory(MaxPastedSide + 1, 1, pf8bit, false);
    b.WriteToFile(huge);
  }
  std::string reason;
  EXPECT_FALSE(CheckPastedPicture({mmDisk, (dir.Path / "missing.bmp").string()}, &reason));
  // The path exists but names a directory, so existence alone is not enough to pass.
  EXPECT_FALSE(CheckPastedPicture({mmDisk, dir.Path.string()}, &reason));
  EXPECT_FALSE(CheckPastedPicture({mmDisk, text}, &reason));
  EXPECT_FALSE(CheckPastedPicture({mmDisk, huge}, &reason));
  EXPECT_EQ(reason, "The picture is too large");
  EXPECT_FALSE(CheckPastedPicture({mmMemory, "NoSuchMapping"}, &reason));
  EXPECT_FALSE(CheckPastedPicture({mmMemory, ""}, &reason));
}

TEST(ZCopyBlock, APastedFileIsOpenedReadOnlyAndNeverWritten) {
  TTempDir dir;
  std::string path = (dir.Path / "foreign.bmp").string();
  {
    TZDataBitMap m;
    m.AllocateDataInMemory(4, 3, 3, dt24bit, false);
    m.FillBytes(0x40);
    m.WriteToFile(path);
  }
  auto before = ReadFileBytes(path);
  ASSERT_TRUE(before);
  TZDataBitMap pasted;
  ASSERT_TRUE(OpenPastedPicture({mmDisk, path}, pasted));
  EXPECT_TRUE(pasted.ReadOnly());
  EXPECT_EQ(pasted.DataWidth(), 4);
  pasted.Rows()[0][0] = 0x99;  // a private copy: the file keeps its bytes
  // Closing comes before the comparison, so a write-back at close would show up as well.
  pasted.Close();
  EXPECT_EQ(ReadFileBytes(path), before);
  // A picture in memory of this program passes by its mapping name.
  TZDataBitMap own;
  own.AllocateDataInMemory(2, 2, 3, dt24bit, true);
  TZDataBitMap shared;
  // The source picture is still open at this point, so its mapping name can be resolved.
  EXPECT_TRUE(OpenPastedPicture({mmMemory, own.MappingName()}, shared));
}

}  // namespace
