// The mail password: a clear value left in the settings file moves into the
// secret store on the first read and is gone from the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/MailSettings.h"
#include "settings/SecretStore.h"
#include "settings/SettingsFile.h"

namespace {

// A file that cannot be opened reads as empty, so a search that finds nothing proves little by
// itself; the stat call in the first test confirms that the store exists.
std::string MailFileText(const std::string& path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

TEST(MailSettings, AClearPasswordIsMovedIntoTheStoreAndRemovedFromTheFile) {
  // The process id keeps parallel runs apart, and clearing the folder first removes what an
  // earlier process with the same id may have left.
  const auto dir = std::filesystem::temp_directory_path() / ("mail-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string ini = (dir / "Vexa.ini").string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // settings object opens the file.
  std::ofstream(ini) << "[Internet]\nServer=smtp.example.invalid\nIdent=jean.dupont\nPassword=s3cret!\nE-Mail=a@b.invalid\n";
  TSettingsFolders folders{dir.string() + "/", dir.string() + "/", dir.string() + "/"};
  TSecretStore secrets(dir.string() + "/", false);
  {
    TSettingsFile settings(ini, folders);
    const TMailSettings mail = ReadMailSettings(settings, secrets);
    EXPECT_EQ(mail.Server, "smtp.example.invalid");
    EXPECT_EQ(mail.Ident, "jean.dupont");
    EXPECT_EQ(mail.EMail, "a@b.invalid");
    EXPECT_EQ(mail.Password, "s3cret!");
  }
  const std::string text = MailFileText(ini);
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find("Server=smtp.example.invalid"), std::string::npos) << text;
  // The store must not hold the password as readable text either.
  EXPECT_EQ(MailFileText(secrets.FileName()).find("s3cret"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(secrets.FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // The next read finds it in the store only.
  TSettingsFile again(ini, folders);
  EXPECT_EQ(ReadMailSettings(again, secrets).Password, "s3cret!");
  // With nothing left to move, a second read must leave the settings unmodified.
  EXPECT_FALSE(again.Modified());
  std::filesystem::remove_all(dir);
}

TEST(MailSettings, TheServerAndSenderHaveNoBuiltInValues) {
  TSettingsFile settings("/nonexistent/Vexa.ini", TSettingsFolders{"/nonexistent/", "/nonexistent/", "/nonexistent/"});
  // The folder is not created, so the store starts with nothing in it.
  const auto dir = std::filesystem::temp_directory_path() / ("mail-empty-" + std::to_string(::getpid()));
  TSecretStore secrets(dir.string() + "/", false);
  const TMailSettings mail = ReadMailSettings(settings, secrets);
  EXPECT_EQ(mail.Server, "");
  EXPECT_EQ(mail.EMail, "");
  EXPECT_EQ(mail.Password, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
