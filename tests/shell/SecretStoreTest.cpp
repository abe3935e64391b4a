// The secrets accessor's file: only its owner may read it, values come back
// whole, and nothing reaches the preferences file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/SecretStore.h"

namespace {

TEST(SecretStore, FileKeepsSecretsForItsOwnerOnly) {
  const auto dir = std::filesystem::temp_directory_path() / ("secrets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  TSecretStore store(dir.string(), false);
  EXPECT_FALSE(store.Get("FTP password").has_value());
  store.Set("FTP password", "p=ss\nword\x01");
  store.Set("Mail password", "");
  EXPECT_EQ(store.Get("FTP password"), "p=ss\nword\x01");
  EXPECT_EQ(store.Get("Mail password"), "");
  struct stat st {};
  ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::ifstream f(store.FileName());
  const std::string text((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(text.find("p=ss"), std::string::npos);
  store.Remove("FTP password");
  EXPECT_FALSE(TSecretStore(dir.string(), false).Get("FTP password").has_value());
  EXPECT_EQ(TSecretStore(dir.string(), false).Get("Mail password"), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
