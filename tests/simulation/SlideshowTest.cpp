/*
 * Checks the slideshow format from both ends: TSlideshow writes a show and ReadSlideshowPictures
 * takes it apart again. A show grows in a temporary file that begins as a copy of the player stub;
 * AppendPicture adds a four-byte length and the picture's bytes, and SaveTo delivers the result
 * with a 30-byte trailer behind it. The stub must be on disk before a show can begin, so the tests
 * write it first, except the one about a missing player. Messages to the user land in ui, where
 * the failure tests count them.
 */
#include "simulation/Slideshow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

using TB = std::vector<std::uint8_t>;

struct SlideshowTest : ::testing::Test {
  TScopedScriptedUI ui;
  // A new GUID in the name keeps runs apart, and TearDown removes the folder with everything in
  // it.
  std::string dir = PrivateTempFolder() + "slides-" + NewGuidText() + "/";
  std::string stub = dir + "ss.dat";
  void SetUp() override { ForceDirectories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // An unreadable file comes back as empty bytes, so it fails the comparison instead of
  // dereferencing an empty optional.
  TB Bytes(const std::string& path) { return ReadFileBytes(path).value_or(TB{}); }
};

TEST(SlideshowSize, LongerSideIsCutTo1024InProportion) {
  struct {
    int w, h, sw, sh;
  } cases[] = {{2048, 1536, 1024, 768}, {1536, 2048, 768, 1024}, {1024, 1024, 1024, 1024},
               {300, 200, 300, 200},    {1025, 3, 1024, 3},       {5000, 1, 1024, 1}};
  // The shorter side is rounded and held at 1 or more: 1025 x 3 gives 3 x 1024 / 1025 = 2.997, so
  // 3, and 5000 x 1 gives 0.2, so 1. Pictures that already fit are not enlarged.
  for (const auto& c : cases) {
    int w = 0, h = 0;
    SlideshowPictureSize(c.w, c.h, w, h);
    EXPECT_EQ(w, c.sw) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.sh) << c.w << "x" << c.h;
  }
}

TEST_F(SlideshowTest, SavedFileIsStubRecordsAndTrailerByteForByte) {
  TB player(950);
  // Bytes that change with their position reveal a stub copy that is shifted or cut short.
  for (std::size_t i = 0; i < player.size(); ++i) player[i] = std::uint8_t(i * 7);
  ASSERT_TRUE(WriteFileAtomic(stub, player));
  TSlideshow show(stub, dir + "weavetmp.tmp");
  // c is longer than 255 bytes so that the second length byte matters: 300 = 0x012C is stored low
  // byte first, as 2C 01 00 00.
  const TB a = {0xFF, 0xD8, 0x01, 0xFF, 0xD9}, b = {0xFF, 0xD8, 0xFF, 0xD9}, c(300, 0xAB);
  ASSERT_TRUE(show.AppendPicture(a));  // begins the show
  ASSERT_TRUE(show.AppendPicture(b));
  ASSERT_TRUE(show.AppendPicture(c));
  EXPECT_EQ(show.StubSize(), 950);
  EXPECT_EQ(show.ImageCount(), 3);
  // The show under way never holds a trailer.
  EXPECT_EQ(Bytes(dir + "weavetmp.tmp").size(), 950u + 9 + 8 + 304);
  ASSERT_TRUE(show.SaveTo(dir + "show.exe"));

  TB expected = player;
  const TB records = {0x05, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0x01, 0xFF, 0xD9,
                      0x04, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0xFF, 0xD9,
                      0x2C, 0x01, 0x00, 0x00};
  expected.insert(expected.end(), records.begin(), records.end());
  expected.insert(expected.end(), c.begin(), c.end());
  // Three fields of ten bytes: picture count and stub size as ASCII digits filled up with zero
  // bytes, then the marker of ten X.
  const TB trailer = {'3', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      '9', '5', '0', 0, 0, 0, 0, 0, 0, 0,
                      'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(Bytes(dir + "show.exe"), expected);

  // Saved again at once: a new show of the stub alone.
  EXPECT_EQ(show.ImageCount(), 0);
  // No AppendPicture precedes this save, so SaveTo has to begin the show itself.
  ASSERT_TRUE(show.SaveTo(dir + "empty.exe"));
  TB empty = player;
  const TB none = {'0', 0, 0, 0, 0, 0, 0, 0, 0, 0, '9', '5', '0', 0, 0, 0, 0, 0, 0, 0,
                   'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  empty.insert(empty.end(), none.begin(), none.end());
  EXPECT_EQ(Bytes(dir + "empty.exe"), empty);
  EXPECT_TRUE(ui.Messages.empty());
  // The saved show runs: it can be started as the program it holds.
  struct stat st {};
  ASSERT_EQ(::stat((dir + "show.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // The player finds the three records behind the stub, and none in the empty show.
  const auto pictures = ReadSlideshowPictures(expected);
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->size(), 3u);
  EXPECT_EQ(TB((*pictures)[0].begin(), (*pictures)[0].end()), a);
  EXPECT_EQ(TB((*pictures)[1].begin(), (*pictures)[1].end()), b);
  EXPECT_EQ(TB((*pictures)[2].begin(), (*pictures)[2].end()), c);
  // An intact show without pictures gives a value holding an empty list, while a file that is no
  // show gives no value at all.
  ASSERT_TRUE(ReadSlideshowPictures(empty));
  EXPECT_TRUE(ReadSlideshowPictures(empty)->empty());
}

TEST(SlideshowReader, RefusesFilesWhoseTrailerOrRecordsDoNotAddUp) {
  // A stub of 2 bytes and one record of 3 bytes, then the trailer.
  const TB good = {'S', 'S', 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC,
                   '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, '2', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  ASSERT_TRUE(ReadSlideshowPictures(good));
  EXPECT_EQ(ReadSlideshowPictures(good)->size(), 1u);
  // Offsets into good: stub 0 to 1, record length 2 to 5, picture 6 to 8, count 9 to 18, stub size
  // 19 to 28, marker 29 to 38.
  const auto changed = [&good](std::size_t at, std::uint8_t value) {
    TB b = good;
    b[at] = value;
    return b;
  };
  struct {
    const char* what;
    TB file;
  } cases[] = {
      {"too short for a trailer", TB(29, 'X')},
      {"marker broken", changed(good.size() - 1, 'Y')},
      {"count of two records", changed(9, '2')},
      {"record longer than the pictures", changed(2, 0x04)},
      {"record shorter: bytes left over", changed(2, 0x02)},
      {"stub larger than the file", changed(19, '9')},
      {"count field without digits", changed(9, 0)},
      {"digits after the zero fill", changed(12, '5')},
      {"program without a show", TB(100, 0x7F)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadSlideshowPictures(c.file)) << c.what;
}

TEST_F(SlideshowTest, MissingPlayerIsReportedAtEveryAttemptAndWritesNothing) {
  TSlideshow show(stub, dir + "weavetmp.tmp");
  EXPECT_FALSE(show.AppendPicture(TB{1, 2, 3}));
  EXPECT_FALSE(show.SaveTo(dir + "show.exe"));
  EXPECT_FALSE(show.Active());
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0], "Fichier diaporama manquant!!");
  EXPECT_FALSE(FileExists(dir + "show.exe"));
  EXPECT_FALSE(FileExists(dir + "weavetmp.tmp"));
}

TEST_F(SlideshowTest, ClearStartsAfreshAndAFailedSaveKeepsTheShow) {
  // The string_view leaves out the literal's closing zero, so the stub is exactly 4 bytes.
  ASSERT_TRUE(WriteFileAtomic(stub, std::string_view("STUB")));
  TSlideshow show(stub, dir + "weavetmp.tmp");
  ASSERT_TRUE(show.AppendPicture(TB{9}));
  show.Clear();
  EXPECT_EQ(show.ImageCount(), 0);
  EXPECT_EQ(Bytes(dir + "weavetmp.tmp"), (TB{'S', 'T', 'U', 'B'}));

  ASSERT_TRUE(show.AppendPicture(TB{7, 7}));
  EXPECT_FALSE(show.SaveTo(dir + "no-such-folder/show.exe"));
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(show.ImageCount(), 1) << "the pictures may still be saved elsewhere";
  ASSERT_TRUE(show.SaveTo(dir + "show.exe"));
  // Stub 4, one record of 4 + 2, trailer 30. The picture {9} from before Clear must not be counted
  // in.
  EXPECT_EQ(Bytes(dir + "show.exe").size(), 4u + 6 + 30);

  // The temporary file goes with the show.
  show.Release();
  EXPECT_FALSE(FileExists(dir + "weavetmp.tmp"));
}

}  // namespace
