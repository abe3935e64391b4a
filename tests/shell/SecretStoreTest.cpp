// The secrets accessor's file: only its owner may read it, values come back
// whole, and nothing reaches the preferences file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "platform/UserInterface.h"
#include "settings/SecretStore.h"

namespace {

TEST(SecretStore, FileKeepsSecretsForItsOwnerOnly) {
  // The process id keeps parallel runs apart, and remove_all clears what an earlier process with
  // the same id may have left.
  const auto dir = std::filesystem::temp_directory_path() / ("secrets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  TSecretStore store(dir.string(), false);
  EXPECT_FALSE(store.Get("FTP password").has_value());
  // The value carries an equals sign, a newline and a control byte, each of which could break a
  // plain key=value line if written raw.
  store.Set("FTP password", "p=ss\nword\x01");
  store.Set("Mail password", "");
  EXPECT_EQ(store.Get("FTP password"), "p=ss\nword\x01");
  // An empty secret is still a stored one: it comes back as "", while a name that was never set
  // has no value.
  EXPECT_EQ(store.Get("Mail password"), "");
  struct stat st {};
  ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::ifstream f(store.FileName());
  const std::string text((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(text.find("p=ss"), std::string::npos);
  store.Remove("FTP password");
  // A new store has nothing in memory from the first one, so these two checks show that the
  // removal and the remaining value reached the disk.
  EXPECT_FALSE(TSecretStore(dir.string(), false).Get("FTP password").has_value());
  EXPECT_EQ(TSecretStore(dir.string(), false).Get("Mail password"), "");
  std::filesystem::remove_all(dir);
}

TEST(SecretStore, AKilledSaveLeavesOnlyAPrivateTemporaryAndTheNextSaveRemovesIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("secrets-killed-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string secret(4096, 's');
  // A save killed while it writes: the file size limit stops it in the middle.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process at once with no
    // destructors run. The 4096-byte secret is far over the 100-byte limit. A save that finished
    // would reach _exit(0) instead and fail the WIFSIGNALED check.
    const rlimit small{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &small);
    TSecretStore(dir.string(), false).Set("FTP password", secret);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut off";
  std::vector<std::filesystem::path> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path());
  ASSERT_EQ(left.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(left[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600) << "the temporary was readable while the secret went into it";
  // It and the fixed-name temporary of earlier versions date from a run before this one.
  std::ofstream(dir / "secrets.tmp") << "FTP password=73";
  // utimensat takes the access time, then the modification time. 1000000000 seconds falls in 2001,
  // so both files look older than this process.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& p : {left[0], dir / "secrets.tmp"}) ::utimensat(AT_FDCWD, p.c_str(), past, 0);
  TSecretStore store(dir.string(), false);
  store.Set("FTP password", "new");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The exact comparison covers both old temporaries and any the new save might have left.
  EXPECT_EQ(names, std::vector<std::string>{"secrets"});
  EXPECT_EQ(store.Get("FTP password"), "new");
  std::filesystem::remove_all(dir);
}

TEST(SecretStore, WithoutASecretServiceTheFallbackIsToldOnceAndStaysPrivate) {
  const auto dir = std::filesystem::temp_directory_path() / ("secrets-notice-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The text is copied because the pointer from getenv may not survive the unsetenv below.
  const std::string kept = bus ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TScopedScriptedUI ui;
  {
    TSecretStore store(dir.string());
    ASSERT_FALSE(store.UsesDesktopService());
    // A file a user opened up is private again after the next save.
    store.Set("FTP password", "one");
    ::chmod(store.FileName().c_str(), 0644);
    store.Set("Mail password", "two");
    // A second store on the same folder falls back too, yet the message count below must stay at
    // one.
    TSecretStore(dir.string()).Set("FTP password", "three");
    struct stat st {};
    ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
  }
  // A variable that was unset at the start stays unset rather than becoming empty.
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find((dir / "secrets").string()), std::string::npos) << ui.Messages[0];
  std::filesystem::remove_all(dir);
}

}  // namespace
