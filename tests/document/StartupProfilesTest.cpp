/*
 * Covers how a colour profile is picked at startup: from a setting if it names one, otherwise from
 * the first fallback that loads. A setting that names a profile is final, so when its file is
 * missing or damaged the result is a message and no profile, even with a good fallback at hand.
 * Small good and damaged files in a fresh folder stand for the cases. Further tests cover the
 * progress callback and the order of the fallback list.
 */
#include "document/StartupProfiles.h"

#include <gtest/gtest.h>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

TEST(StartupProfiles, TheNamedFileOrTheFirstFallbackThatLoads) {
  TEnglishTexts english;
  std::string dir = FreshFolder("profiles");
  WriteSmallProfile(dir + "good.cmp");
  WriteSmallProfile(dir + "other.cmp");
  WriteSmallProfile(dir + "upper.CMP");
  WriteDamagedProfile(dir + "damaged.cmp");
  // Never written, so it stands for a file that does not exist.
  const std::string missing = dir + "missing.cmp";
  const std::string none = LangText("IDS_754");
  struct {
    std::string Setting;
    std::vector<std::string> Fallbacks;
    std::string File;     // empty: no profile
    bool Named;
    std::string Message;  // start of the message
  } cases[] = {
      {"", {missing, dir + "good.cmp"}, dir + "good.cmp", false, ""},
      {"", {dir + "damaged.cmp", dir + "other.cmp"}, dir + "other.cmp", false, ""},
      {"", {missing, dir + "damaged.cmp"}, "", false, none},
      {"", {}, "", false, none},
      {dir + "good.cmp", {dir + "other.cmp"}, dir + "good.cmp", true, ""},
      {missing, {dir + "good.cmp"}, "", true, "Profile file " + missing + " not found, please setup"},
      {dir + "damaged.cmp", {dir + "good.cmp"}, "", true, "Profile file " + dir + "damaged.cmp: "},
      // Only ".cmp" written so names a profile.
      {dir + "upper.CMP", {dir + "other.cmp"}, dir + "other.cmp", false, ""},
      {dir + "good.icc", {dir + "other.cmp"}, dir + "other.cmp", false, ""},
  };
  // Named tells whether the setting itself counted as a profile name. With "good.icc" or
  // "upper.CMP" it stays false and the fallback is taken, although upper.CMP exists and is a good
  // profile.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting + " -> " + c.File);
    auto choice = ChooseProfile(c.Setting, c.Fallbacks, {});
    EXPECT_EQ(choice.Named, c.Named);
    if (c.File.empty()) {
      EXPECT_EQ(choice.Profile, nullptr);
      // rfind from position 0 can match only at the start, so the message may go on after the
      // expected text; an empty result fails when text is expected.
      EXPECT_EQ(choice.Message.rfind(c.Message, 0), 0u) << choice.Message;
    } else {
      // Stops the test before the null profile would be used below.
      ASSERT_NE(choice.Profile, nullptr) << choice.Message;
      EXPECT_EQ(choice.File, c.File);
      EXPECT_TRUE(choice.Message.empty());
      EXPECT_TRUE(choice.Profile->HasLabToRGB() && choice.Profile->HasRGBToLab());
    }
  }
}

TEST(StartupProfiles, ProgressIsReportedWhileAProfileLoads) {
  std::string dir = FreshFolder("profiles");
  WriteSmallProfile(dir + "good.cmp");
  std::vector<int> seen;
  auto choice = ChooseProfile(dir + "good.cmp", {}, [&](TCMProfile&, std::int32_t p) { seen.push_back(p); });
  ASSERT_NE(choice.Profile, nullptr);
  // back() on an empty vector is undefined, so this has to stop the test.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 0) << "0 at the end";
}

TEST(StartupProfiles, FallbacksLookInTheSystemFolderThenTheShippedStandard) {
  auto files = ProfileFallbacks("/sys", "OldPrinter.cmp");
  ASSERT_GE(files.size(), 4u);
  EXPECT_EQ(files[0], "/sys/OldPrinter.cmp");
  // The chosen printer's file comes before the standard one, both in the system folder; the
  // shipped copy closes the list.
  EXPECT_EQ(files[2], "/sys/CMProfileStandard.cmp");
  EXPECT_TRUE(FindStandardProfile().has_value()) << "the build makes the standard profile";
  EXPECT_EQ(files.back(), *FindStandardProfile());
}
