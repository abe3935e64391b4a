/*
 * Loads settings from text or from a file, changes them and compares the text that comes out. The
 * rule behind most of the tests is that a save touches only the lines whose values changed, so
 * comments, unknown keys, spacing and line ends survive. The file tests add that a settings file
 * which exists but could not be read must not be written over.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"

namespace {

// Has comments, a blank line between the sections and a blank after the yarn folder's value, each
// of which some test below relies on.
const char* kSample =
    "; user settings\r\n"
    "[Simulation]\r\n"
    "Number of Core=2\r\n"
    "Disable multi cores=True\r\n"
    "; keep me\r\n"
    "\r\n"
    "[Folders]\r\n"
    "Yarn Folder = /home/u/yarns \r\n"
    "Unknown Key=kept\r\n";

TEST(IniFile, KeysWithSpacesAndCaseInsensitiveLookup) {
  TIniFile ini;
  ini.LoadFromString(kSample);
  EXPECT_EQ(ini.ReadInteger("simulation", "NUMBER OF CORE", 0), 2);
  // The blanks around the equals sign and at the end of the line are not part of the value.
  EXPECT_EQ(ini.ReadString("FOLDERS", "yarn folder"), "/home/u/yarns");
  EXPECT_TRUE(ini.ReadTrueFalse("Simulation", "Disable multi cores"));
  EXPECT_EQ(ini.ReadString("Simulation", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadSection("Folders"), (std::vector<std::string>{"Yarn Folder", "Unknown Key"}));
}

TEST(IniFile, TrueFalseIsExactAndNumbersFallBack) {
  TIniFile ini;
  ini.LoadFromString("[A]\nf1=true\nf2=True\nn1=12x\nn2=0x1F\nr=2.5\n");
  // Only the exact text "True" counts. "true" gives false even though the default passed here is
  // true, because the key is present.
  EXPECT_FALSE(ini.ReadTrueFalse("A", "f1", true));
  EXPECT_TRUE(ini.ReadTrueFalse("A", "f2"));
  // "12x" is not a number as a whole, so the default 16 comes back instead of 12. The 0x prefix is
  // read as hexadecimal: 0x1F is 31.
  EXPECT_EQ(ini.ReadInteger("A", "n1", 16), 16);
  EXPECT_EQ(ini.ReadInteger("A", "n2", 0), 31);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "r", 0), 2.5);
}

TEST(IniFile, WriteKeepsCommentsAndUnknownKeys) {
  TIniFile ini;
  ini.LoadFromString(kSample);
  ini.WriteString("simulation", "number of core", "4");
  ini.WriteString("Simulation", "New Key", "x");
  ini.WriteString("Display", "Show Weave Repeat", "False");
  std::string out = ini.SaveToString();
  EXPECT_NE(out.find("; user settings\r\n"), std::string::npos);
  EXPECT_NE(out.find("Number of Core=4\r\n"), std::string::npos);  // key keeps its spelling
  // A new key goes after the last key of its section, ahead of the comment and blank line that
  // follow. A new section goes to the end, after a blank line.
  EXPECT_NE(out.find("Disable multi cores=True\r\nNew Key=x\r\n; keep me\r\n"), std::string::npos);
  EXPECT_NE(out.find("Unknown Key=kept\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n\r\n[Display]\r\nShow Weave Repeat=False\r\n"), std::string::npos);
}

TEST(IniFile, UpdateFileIsAtomicAndRereadable) {
  std::string dir = PrivateTempFolder() + "ini/";
  ForceDirectories(dir);
  std::string path = dir + "Vexa.ini";
  TIniFile ini(path);
  ini.WriteInteger("Langue", "Langage", 2);
  ASSERT_TRUE(ini.UpdateFile());
  TIniFile again(path);
  EXPECT_EQ(again.ReadInteger("langue", "langage", 1), 2);
  // Only the file itself is left: no temporary beside it.
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++count;
  EXPECT_EQ(count, 1);
}

// Every descriptor taken, so that the next open fails with EMFILE as it
// does in a program that leaks them.
class TNoFreeDescriptors {
public:
  TNoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    // A low soft limit means few descriptors are needed to use them all up. The hard limit is left
    // alone, so the old soft limit can be restored.
    low.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &low);
    const int base = ::open("/dev/null", O_RDONLY);
    if (base >= 0) taken_.push_back(base);
    // Copies one descriptor until dup fails, and keeps each copy so that the destructor can close
    // it.
    for (int fd; base >= 0 && (fd = ::dup(base)) >= 0;) taken_.push_back(fd);
  }
  ~TNoFreeDescriptors() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

private:
  rlimit saved_{};
  std::vector<int> taken_;
};

TEST(IniFile, FileThatCannotBeReadIsNeverRewrittenAndSaidOnce) {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "ini-unreadable/";
  ForceDirectories(dir);
  std::string path = dir + "Vexa.ini";
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view(kSample)));
  std::unique_ptr<TIniFile> ini;
  {
    // The shortage lasts only while the settings are loaded. By the time UpdateFile runs,
    // descriptors are free again, so its refusal comes from the remembered failed read.
    TNoFreeDescriptors none;
    ini = std::make_unique<TIniFile>(path);
  }
  EXPECT_TRUE(ini->Unreadable());
  ini->WriteString("StartWizard", "DontShowAgain", "True");
  EXPECT_FALSE(ini->UpdateFile());
  EXPECT_FALSE(ini->UpdateFile());
  TIniFile second(path + "");
  EXPECT_FALSE(second.Unreadable());
  EXPECT_EQ(*ReadFileText(path), kSample);
  // Two refused saves give one message, and it names the file.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find(path), std::string::npos);
  // A missing file is no unreadable one: it is written.
  TIniFile fresh(dir + "new.ini");
  EXPECT_FALSE(fresh.Unreadable());
  fresh.WriteString("A", "B", "C");
  EXPECT_TRUE(fresh.UpdateFile());
}

TEST(IniFile, SavingChangesOnlyTheLinesThatChangedAndValuesReadBack) {
  // Lines as users write them stay as they are when another key changes.
  TIniFile ini;
  ini.LoadFromString("[A]\r\nQuoted = \"  two blanks \"\r\n Spaced  =  x \r\nOther=1\r\n");
  ini.WriteString("A", "Other", "2");
  EXPECT_EQ(ini.SaveToString(), "[A]\r\nQuoted = \"  two blanks \"\r\n Spaced  =  x \r\nOther=2\r\n");
  // Values that would not read back as written are quoted.
  const std::string values[] = {"  two blanks ", "\"quoted\"", "'single'", "plain", "", "tab\t"};
  // Each value is written, saved as text and read by a fresh object. Without quotes, the outer
  // blanks would be trimmed and a value's own quotes taken for quoting.
  for (const auto& v : values) {
    TIniFile w;
    w.WriteString("S", "K", v);
    TIniFile r;
    r.LoadFromString(w.SaveToString());
    EXPECT_EQ(r.ReadString("S", "K"), v) << w.SaveToString();
  }
}

}  // namespace
