/*
 * Runs the file helpers against real files in the private temp folder. Saving is the main subject:
 * a write replaces the whole file or leaves the old one as it was, keeps its mode, goes through
 * links and clears out old temporaries. The others cover finding files by stored Windows paths,
 * cleaning file names, mapped temporary files and the errno values left by failed reads. Each test
 * that needs a folder makes its own, so they do not depend on each other.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MappedMemory.h"

namespace {

TEST(Files, AtomicWriteReplacesWholeAndFailureKeepsOldFile) {
  std::string dir = PrivateTempFolder() + "atomic/";
  ForceDirectories(dir);
  std::string path = dir + "fabric.zqf";
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("old content")));
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("new")));
  EXPECT_EQ(*ReadFileText(path), "new");
  // A folder that can't be written: the save fails and says so.
  EXPECT_FALSE(WriteFileAtomic(dir + "missing/sub/x.bin", std::string_view("x")));
  // Root may write whatever the mode bits say, so this check is left out for it. Mode 0500 stops
  // new files in the folder, and the mode is put back before the old content is read.
  if (::geteuid() != 0) {
    ::chmod(dir.c_str(), 0500);
    EXPECT_FALSE(WriteFileAtomic(path, std::string_view("lost")));
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(*ReadFileText(path), "new");
  }
}

TEST(Files, StoredWindowsPathsAreMappedAndFoundByBaseName) {
  std::string dir = PrivateTempFolder() + "yarns/";
  ForceDirectories(dir);
  ASSERT_TRUE(WriteFileAtomic(dir + "Coton.fil", std::string_view("y")));
  EXPECT_EQ(MapWindowsPath("C:\\Data\\Coton.fil"), "C:/Data/Coton.fil");
  // The base name is looked up in each folder without regard to case, and a folder that does not
  // exist is passed over. The result has the spelling found on disk, Coton.fil, not the stored
  // COTON.FIL.
  auto found = LocateStoredFile("C:\\Data\\COTON.FIL", {"/nonexistent", dir});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, dir + "Coton.fil");
  EXPECT_FALSE(LocateStoredFile("C:\\Data\\none.fil", {dir}).has_value());
}

TEST(Files, SanitizedNamesStayInTheirFolder) {
  // Each slash, backslash and dot of a ".." turns into an underscore: "../../" gives six of them.
  // An empty name becomes "_", so the result can still name a file.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"../../etc/passwd", "______etc_passwd"}, {"a\\b", "a_b"}, {"..", "__"}, {"", "_"}, {"ok name", "ok name"}};
  for (auto& c : cases) EXPECT_EQ(SanitizeFileName(c.in), c.out) << c.in;
  EXPECT_EQ(ExtractFileName("/a/b/c.zqf"), "c.zqf");
  // The dot belongs to the folder's name, so the file has no extension.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ChangeFileExt("/a/b.zqf", ".fif"), "/a/b.fif");
}

TEST(Files, PrivateTempFilesAreExclusiveAndMappedBlocksRemoveTheirFile) {
  std::string a = CreatePrivateTempFile("tmp", ".tmp");
  std::string b = CreatePrivateTempFile("tmp", ".tmp");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(PrivateTempFolder(), 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(PrivateTempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string name;
  {
    TMappedMemory m;
    ASSERT_TRUE(m.Create(4096, "PIX-", ".tmp"));
    name = m.FileName();
    EXPECT_TRUE(FileExists(name));
    // Writing the last byte shows that the file behind the mapping really has the full 4096 bytes.
    // Touching a page past the end of a mapped file would raise SIGBUS.
    static_cast<unsigned char*>(m.Data())[4095] = 1;
  }
  EXPECT_FALSE(FileExists(name));
}

// Prefaulting a mapped block's pages, from an address inside a page, keeps
// what it holds and leaves it writable.
TEST(Files, PrefaultingMappedPagesKeepsTheirBytes) {
  TMappedMemory m;
  ASSERT_TRUE(m.Create(3 * 4096 + 100, "PIX-", ".tmp"));
  auto* bytes = static_cast<unsigned char*>(m.Data());
  for (std::size_t i = 0; i < 4096; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  // The range starts inside the first page and ends with the block: 1000 + 3 * 4096 - 900 = 3 *
  // 4096 + 100.
  PrefaultForWriting(bytes + 1000, 3 * 4096 - 900);
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7)) << i;
  // Bytes never written have to read as zero, so prefaulting may not leave marks in the pages it
  // touches.
  for (std::size_t i = 4096; i < 3 * 4096 + 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  bytes[3 * 4096 + 99] = 5;
  EXPECT_EQ(bytes[3 * 4096 + 99], 5);
}

// Gives the permission bits, or 0 when the file cannot be examined.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Files, SavesKeepTheModeOfTheFileTheyReplace) {
  std::string dir = PrivateTempFolder() + "modes/";
  ForceDirectories(dir);
  // A tight umask shows that the mode comes from the old file, not from the mask.
  mode_t mask = ::umask(077);
  for (mode_t mode : {0644u, 0640u, 0600u, 0755u}) {
    // The mode goes into the name as a decimal number, so 0644 makes f420.zqf and each mode has a
    // file of its own.
    std::string path = dir + "f" + std::to_string(mode) + ".zqf";
    ASSERT_TRUE(WriteFileAtomic(path, std::string_view("old")));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileAtomic(path, std::string_view("new")));
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(*ReadFileText(path), "new");
  }
  ::umask(mask);
}

TEST(Files, ReadOnlyFileIsRefusedAndKept) {
  std::string dir = PrivateTempFolder() + "readonly/";
  ForceDirectories(dir);
  std::string path = dir + "fabric.zqf";
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("kept")));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Replacing a file by renaming needs rights on the folder only, so a read-only file has to be
  // refused on its own account.
  EXPECT_FALSE(WriteFileAtomic(path, std::string_view("lost")));
  EXPECT_NE(LastWriteError().find("read-only"), std::string::npos);
  EXPECT_EQ(*ReadFileText(path), "kept");
  EXPECT_EQ(ModeOf(path), 0444u);
}

TEST(Files, SaveThroughSymbolicLinkReplacesTheFileAndKeepsTheLink) {
  std::string dir = PrivateTempFolder() + "links/";
  ForceDirectories(dir + "real");
  std::string real = dir + "real/fabric.zqf";
  ASSERT_TRUE(WriteFileAtomic(real, std::string_view("old")));
  ::chmod(real.c_str(), 0640);
  // A relative link and a link to that link.
  ASSERT_EQ(::symlink("real/fabric.zqf", (dir + "link.zqf").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "link.zqf").c_str(), (dir + "link2.zqf").c_str()), 0);
  // The write goes from link2 to link to the real file. Renaming onto the given path instead would
  // put a plain file in the link's place and leave the real one old.
  ASSERT_TRUE(WriteFileAtomic(dir + "link2.zqf", std::string_view("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "link.zqf"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "link2.zqf"));
  EXPECT_EQ(*ReadFileText(real), "new");
  EXPECT_EQ(ModeOf(real), 0640u);
  // A loop of links is refused, not followed for ever.
  ASSERT_EQ(::symlink((dir + "loopb").c_str(), (dir + "loopa").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "loopa").c_str(), (dir + "loopb").c_str()), 0);
  EXPECT_FALSE(WriteFileAtomic(dir + "loopa", std::string_view("x")));
}

TEST(Files, StaleSaveTemporariesAreRemovedAndOthersKept) {
  std::string dir = PrivateTempFolder() + "stale/";
  ForceDirectories(dir);
  // A file is removed only if its name has the leading dot, the ".vwsave-" mark and six characters
  // after it, and if it is old as well. The last three rows each break the naming, and the third
  // row is too young.
  struct {
    const char* name;
    bool old;
    bool removed;
  } cases[] = {
      {".fabric.zqf.vwsave-a1B2c3", true, true},    // a crashed save of ours
      {".other.fil.vwsave-Zz9yY8", true, true},
      {".fabric.zqf.vwsave-a1B2c4", false, false},  // a save running now
      {".fabric.zqf.a1B2c3", true, false},          // not our naming
      {".fabric.zqf.vwsave-abc", true, false},
      {"fabric.zqf.vwsave-a1B2c3x", true, false},
  };
  for (const auto& c : cases) {
    std::string p = dir + c.name;
    ASSERT_TRUE(WriteFileAtomic(p, std::string_view("temporary")));
    if (c.old) {
      timeval times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimes(p.c_str(), times), 0);
    } else {
      // A time an hour ahead keeps this file from counting as old, however slowly the test runs.
      timeval times[2] = {{std::time(nullptr) + 3600, 0}, {std::time(nullptr) + 3600, 0}};
      ASSERT_EQ(::utimes(p.c_str(), times), 0);
    }
  }
  // Writing the cases above cleaned the folder already; a new folder is
  // cleaned on its first save, so move them into one.
  std::string fresh = PrivateTempFolder() + "stale2/";
  std::filesystem::rename(dir, fresh);
  ASSERT_TRUE(WriteFileAtomic(fresh + "fabric.zqf", std::string_view("saved")));
  for (const auto& c : cases) EXPECT_EQ(FileExists(fresh + c.name), !c.removed) << c.name;
  // The save left no temporary of its own.
  std::size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(fresh)) (void)e, ++entries;
  // Starts at one for the saved fabric.zqf. Four of the cases are kept, so five entries are
  // expected.
  std::size_t kept = 1;
  for (const auto& c : cases) kept += c.removed ? 0 : 1;
  EXPECT_EQ(entries, kept);
}

TEST(Files, ReadErrorsSayWhyAndAMissingFileIsENOENT) {
  std::string dir = PrivateTempFolder() + "reads/";
  ForceDirectories(dir);
  // Cleared first, so that the ENOENT below can only come from this read.
  errno = 0;
  EXPECT_FALSE(ReadFileBytes(dir + "missing.ini"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(ReadFileBytes(dir));
  EXPECT_EQ(errno, EISDIR);
  ASSERT_TRUE(WriteFileAtomic(dir + "big", std::string_view("12345")));
  // The file has five bytes and the limit is four. It is refused outright, not cut short.
  EXPECT_FALSE(ReadFileBytes(dir + "big", 4));
  EXPECT_EQ(errno, EFBIG);
}

}  // namespace
