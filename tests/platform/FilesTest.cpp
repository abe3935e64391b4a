#include <gtest/gtest.h>

#include <sys/stat.h>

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
  auto found = LocateStoredFile("C:\\Data\\COTON.FIL", {"/nonexistent", dir});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, dir + "Coton.fil");
  EXPECT_FALSE(LocateStoredFile("C:\\Data\\none.fil", {dir}).has_value());
}

TEST(Files, SanitizedNamesStayInTheirFolder) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"../../etc/passwd", "______etc_passwd"}, {"a\\b", "a_b"}, {"..", "__"}, {"", "_"}, {"ok name", "ok name"}};
  for (auto& c : cases) EXPECT_EQ(SanitizeFileName(c.in), c.out) << c.in;
  EXPECT_EQ(ExtractFileName("/a/b/c.zqf"), "c.zqf");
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
    static_cast<unsigned char*>(m.Data())[4095] = 1;
  }
  EXPECT_FALSE(FileExists(name));
}

}  // namespace
