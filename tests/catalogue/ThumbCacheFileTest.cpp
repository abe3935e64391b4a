/*
 * Checks the binary cache that keeps a folder's thumbnails: BuildThumbCache turns a list into
 * bytes and ReadThumbCache fills a list from them or reports why it can't. One test fixes the
 * layout byte by byte, and others find their place in the file through its size fields, which
 * count from their own first byte to the end of their chunk. The rest cover round trips, damaged
 * input, names too long to store and the path of the cache file.
 */
#include "catalogue/ThumbCacheFile.h"

#include <gtest/gtest.h>

namespace {

// Reads four bytes with the lowest first, apart from the reader under test, so that an error in
// that reader can't hide itself. The caller makes sure that at + 3 is inside the buffer.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

// One picture file with a thumbnail and one folder with a comment, so that both kinds of entry and
// both text lists are covered.
void Fill(TThumbList& l) {
  l.Folders = {"/data/Summer/"};
  l.Comments = {"", "2 files, 0 directories"};
  auto file = std::make_unique<TFileEntry>();
  file->Name = "rayure.png";
  file->ImageWidth = 640;
  file->ImageHeight = 480;
  file->ThumbWidth = 112;
  file->ThumbHeight = 84;
  file->FileSize = 12345;
  file->ListIndex = 3;
  file->Date = 45000.5;
  file->Thumb = {0xFF, 0xD8, 0xFF, 0xD9};
  file->HasThumb = file->ThumbDone = true;
  l.Entries.push_back(std::move(file));
  auto folder = std::make_unique<TFileEntry>();
  folder->Name = "Motifs";
  folder->Kind = 2;
  folder->CommentIndex = 1;
  folder->PictureIndex = 0;
  l.Entries.push_back(std::move(folder));
}

}  // namespace

TEST(ThumbCacheFile, WritesTheChunkLayoutByteForByte) {
  TThumbList l;
  l.Folders = {"/a/"};
  auto e = std::make_unique<TFileEntry>();
  e->Name = "x.png";
  e->FolderIndex = 0;
  l.Entries.push_back(std::move(e));
  const auto bytes = BuildThumbCache(l);
  // The length of a text list includes its line ends: "/a/" with CR and LF makes 5. The empty list
  // still takes its number and a zero length.
  const std::vector<std::uint8_t> expected = {
      'X', 'T', 'H', 'B', 0x4B, 0, 0, 0,          // file length - 4 = 75
      'L', 'I', 'S', 'T', 0x10, 0, 0, 0, 2,       // LIST size 16: itself, count, two lists
      1, 5, 0, '/', 'a', '/', '\r', '\n',          // Folders
      2, 0, 0,                                     // Comments, empty
      'T', 'H', 'M', 'B', 0x2F, 0, 0, 0, 1, 0, 0, 0,  // THMB size 47, one entry
      0, 0, 0, 0, 0xFF, 0xFF, 0, 0,                // folder, comment, picture -1, list index
      1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // file; image and thumb sizes; file size
      5, 'x', '.', 'p', 'n', 'g',                  // name
      0, 0, 0, 0, 0, 0, 0, 0,                      // date 0.0
      0, 0, 0, 0,                                  // no thumbnail
  };
  EXPECT_EQ(bytes, expected);
}

TEST(ThumbCacheFile, RoundTripsEntriesAndEverySizeFieldCountsToItsChunksEnd) {
  TThumbList l;
  Fill(l);
  const auto bytes = BuildThumbCache(l);
  EXPECT_EQ(U32(bytes, 4), bytes.size() - 4);
  // Eight bytes of file header and the four of the LIST tag come before the size field, and that
  // size counts itself, so the sum is where the next chunk begins.
  const std::size_t thmb = 8 + 4 + U32(bytes, 12);
  ASSERT_EQ(std::string(bytes.begin() + std::ptrdiff_t(thmb), bytes.begin() + std::ptrdiff_t(thmb) + 4), "THMB");
  EXPECT_EQ(U32(bytes, thmb + 4), bytes.size() - thmb - 4);

  TThumbList back;
  ASSERT_EQ(ReadThumbCache(bytes, back), TThumbCacheResult::Ok);
  EXPECT_EQ(back.Folders, l.Folders);
  EXPECT_EQ(back.Comments, l.Comments);
  ASSERT_EQ(back.Count(), 2);
  const TFileEntry& f = *back.Entries[0];
  EXPECT_EQ(f.Name, "rayure.png");
  EXPECT_EQ(f.ImageWidth, 640);
  EXPECT_EQ(f.ThumbHeight, 84);
  EXPECT_EQ(f.FileSize, 12345);
  EXPECT_EQ(f.ListIndex, 3);
  EXPECT_EQ(f.Date, 45000.5);
  EXPECT_EQ(f.Thumb, l.Entries[0]->Thumb);
  EXPECT_TRUE(f.HasThumb && f.ThumbDone);
  const TFileEntry& d = *back.Entries[1];
  EXPECT_TRUE(d.IsFolder());
  EXPECT_EQ(d.PictureIndex, -1);  // the folder pictures are not stored
  EXPECT_FALSE(d.HasThumb);
}

// The field is read back without a sign, or values from 32768 up would turn negative. For 40000,
// which is 0x9C40, the bytes are 0x40 and then 0x9C.
TEST(ThumbCacheFile, KeepsOrderNumbersUpTo65535InTheirTwoBytes) {
  for (int listIndex : {3, 32767, 32768, 40000, 65535}) {
    TThumbList l;
    l.Folders = {"/a/"};
    auto e = std::make_unique<TFileEntry>();
    e->Name = "x.png";
    e->ListIndex = listIndex;
    l.Entries.push_back(std::move(e));
    const auto bytes = BuildThumbCache(l);
    // The entry's fourth field, after the 40 bytes of header, lists and counts.
    ASSERT_GE(bytes.size(), 48u);
    EXPECT_EQ(bytes[46], std::uint8_t(listIndex & 0xFF)) << listIndex;
    EXPECT_EQ(bytes[47], std::uint8_t(listIndex >> 8)) << listIndex;
    TThumbList back;
    ASSERT_EQ(ReadThumbCache(bytes, back), TThumbCacheResult::Ok);
    EXPECT_EQ(back.Entries.at(0)->ListIndex, listIndex);
  }
}

TEST(ThumbCacheFile, RefusesForeignTruncatedAndDamagedFiles) {
  TThumbList l;
  Fill(l);
  const auto bytes = BuildThumbCache(l);
  TThumbList other;
  const std::vector<std::uint8_t> foreign = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_EQ(ReadThumbCache(foreign, other), TThumbCacheResult::NotCacheFile);
  EXPECT_EQ(other.Count(), 0);
  // Every cut of the file reads as damage (or as foreign), never as garbage.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TThumbList t;
    const auto r = ReadThumbCache(std::span(bytes.data(), cut), t);
    EXPECT_NE(r, TThumbCacheResult::Ok) << cut;
    // The first entry may have been read before the cut was met, but the second is never complete.
    // A caller must go by the result, not by the count.
    EXPECT_LE(t.Count(), 1);
  }
  auto badFolder = bytes;
  // The start of the THMB chunk plus its tag, size and entry count, four bytes each.
  const std::size_t firstEntry = 8 + 4 + U32(bytes, 12) + 12;
  badFolder[firstEntry] = 9;  // folder index past the list
  TThumbList t;
  EXPECT_EQ(ReadThumbCache(badFolder, t), TThumbCacheResult::Corrupted);
  auto hugeCount = bytes;
  // The highest byte of the entry count, which turns 2 into more than two billion entries.
  hugeCount[firstEntry - 1] = 0x7F;
  EXPECT_EQ(ReadThumbCache(hugeCount, t), TThumbCacheResult::Corrupted);
}

TEST(ThumbCacheFile, LeavesOutNamesThatDoNotFitAndPlacesTheFile) {
  TThumbList l;
  l.Folders = {"/a/"};
  auto e = std::make_unique<TFileEntry>();
  // A name's length is stored in one byte, so at most 255 fit and these 304 do not. The entry is
  // dropped whole and the file still reads as Ok.
  e->Name = std::string(300, 'n') + ".png";
  l.Entries.push_back(std::move(e));
  TThumbList back;
  ASSERT_EQ(ReadThumbCache(BuildThumbCache(l), back), TThumbCacheResult::Ok);
  EXPECT_EQ(back.Count(), 0);
  // In the shared cache folder the picture folder's last name goes in front, which tells the
  // caches of differently named folders apart. With the flag off the file lies beside the pictures
  // and needs no prefix.
  EXPECT_EQ(ThumbCachePath("/data/Summer/", "Cache.tmb", true, "/cache/"), "/cache/Summer_Cache.tmb");
  EXPECT_EQ(ThumbCachePath("/data/Summer/", "FabricCache.tmb", false, "/cache/"), "/data/Summer/FabricCache.tmb");
}
