/*
 * Exercises a single ini entry addressed by file, section and key, which can be read as text, flag
 * or number. Setters write through to the file and getters read it again, while a remembered text
 * keeps the last value. The tests therefore look at both sides: the object itself and the file as
 * a separate ini reader sees it.
 */
#include "document/Profile.h"

#include <gtest/gtest.h>

#include "DataModuleFixture.h"
#include "platform/IniFile.h"

namespace {

TProfile EntryOf(const std::string& file) {
  TProfile p;
  p.SetFileName(file);
  p.SetSection("WEAVING");
  p.SetEntry("Shafts");
  return p;
}

}  // namespace

TEST(Profile, StateAndValueReadTheStoredText) {
  std::string file = FreshFolder("profile") + "x.wif";
  struct {
    const char* Stored;
    bool State;
    std::int32_t Value;
  } cases[] = {
      {"yes", true, 1}, {"True", true, 1}, {"TRUE", true, 1}, {"1", true, 1}, {"on", false, 0},
      {"2", false, 2},  {"", false, 0},    {"abc", false, 0}, {"true", true, 1}, {"-5", false, -5},
  };
  // The file is rewritten and a new entry object built for each case, so nothing remembered
  // carries over. The flag words give the number 1, yet "2" is a number without being a true flag.
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(file, std::string("[WEAVING]\nShafts=") + c.Stored + "\n"));
    auto p = EntryOf(file);
    EXPECT_EQ(p.State(), c.State) << c.Stored;
    EXPECT_EQ(p.Value(), c.Value) << c.Stored;
  }
}

TEST(Profile, WritesGoToTheFileAndAreSeenByTheNextRead) {
  std::string file = FreshFolder("profile") + "x.wif";
  auto p = EntryOf(file);
  p.SetDefaultText("none");
  EXPECT_EQ(p.Text(), "none");
  p.SetValue(8);
  // Section and key are found whatever their case.
  EXPECT_EQ(TIniFile(file).ReadString("weaving", "shafts"), "8");
  p.SetState(true);
  EXPECT_EQ(TIniFile(file).ReadString("WEAVING", "Shafts"), "True");
  EXPECT_EQ(p.RememberedText(), "True");
  // Another writer's change is read at once.
  TIniFile other(file);
  // Goes around p entirely, so 12 can only come from reading the file again.
  other.WriteString("WEAVING", "Shafts", "12");
  ASSERT_TRUE(other.UpdateFile());
  EXPECT_EQ(p.Value(), 12);
  // 300 characters are cut to the maximum length instead of being refused.
  p.SetText(std::string(300, 'x'));
  EXPECT_EQ(p.Text().size(), TProfile::MaxLength);
}

TEST(Profile, NothingIsReadOrWrittenWithoutSectionEntryAndFile) {
  std::string dir = FreshFolder("profile");
  auto p = EntryOf(dir + "x.wif");
  p.SetText("kept");
  p.SetSection("");
  EXPECT_EQ(p.Text(), "");
  EXPECT_EQ(p.RememberedText(), "") << "the remembered text is forgotten";
  // Without a section this text has nowhere to go, so the file still holds "kept" when the section
  // returns.
  p.SetText("lost");
  p.SetSection("WEAVING");
  EXPECT_EQ(p.Text(), "kept");
  // A write that fails leaves the remembered text.
  auto bad = EntryOf(dir + "x.wif/inside.wif");
  // The earlier write made x.wif a plain file, so no file can be created beneath it and the write
  // fails.
  bad.SetText("never");
  EXPECT_EQ(bad.RememberedText(), "");
}

TEST(Profile, ABareFileNameLiesInTheSettingsFolder) {
  TEnvironmentGuard env;
  std::string home = FreshFolder("profilehome");
  UseHome(env, home);
  TProfile p;
  EXPECT_EQ(p.FileName(), "WIN.INI");
  EXPECT_EQ(p.ResolvedFileName(), home + "config/Vexa-Weave/WIN.INI");
  p.SetFileName("/abs/x.ini");
  EXPECT_EQ(p.ResolvedFileName(), "/abs/x.ini");
}
