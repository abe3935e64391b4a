/*
 * Checks a list of remembered texts: loading and saving it as numbered keys of an INI section,
 * growing it with new texts and completing what a user has typed. Load replaces the list, while
 * Save writes only the keys its items need.
 */
#include "catalogue/PickList.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"

namespace {

TEST(PickList, LoadsUpToTheFirstMissingKeyAndSavingLeavesLaterKeys) {
  TIniFile file;
  file.LoadFromString("[Customer]\r\nItem1=Dupont\r\nItem2=Martin\r\nItem4=Durand\r\n");
  TPickList list;
  list.Items = {"old"};
  list.Load(file, "Customer");
  EXPECT_EQ(list.Items, (std::vector<std::string>{"Dupont", "Martin"}));
  EXPECT_TRUE(list.Grow("Bernard"));
  list.Save(file, "Customer");
  list.Load(file, "Customer");
  // Bernard filled the gap at Item3, so loading no longer stops there and reaches the old Item4.
  EXPECT_EQ(list.Items, (std::vector<std::string>{"Dupont", "Martin", "Bernard", "Durand"}));
  // A missing section gives an empty list.
  list.Load(file, "Quality");
  EXPECT_TRUE(list.Items.empty());
}

TEST(PickList, ValuesAreEightBitTextInTheFile) {
  TIniFile file;
  TPickList list;
  list.Items = {"Sergé"};
  list.Save(file, "Weave");
  // The accented letter is one byte in the file but two in the UTF-8 list.
  EXPECT_EQ(file.ReadString("Weave", "Item1"), "Serg\xE9");
  list.Load(file, "Weave");
  EXPECT_EQ(list.Items, (std::vector<std::string>{"Sergé"}));
}

TEST(PickList, GrowsOnlyWithNewTextsCaseAside) {
  TPickList list;
  list.Items = {"Dupont", "Écru"};
  EXPECT_FALSE(list.Grow("dupont"));
  EXPECT_FALSE(list.Grow("écru"));
  EXPECT_FALSE(list.Grow(""));
  EXPECT_TRUE(list.Grow("Durand"));
  EXPECT_EQ(list.Items.size(), 3u);
}

TEST(PickList, CompletesFromTheFirstMatchingItemKeepingTheTypedCharacters) {
  TPickList list;
  list.Items = {"Martin", "Dupont", "Dupond", "Écru"};
  auto c = list.Complete("du");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Text, "dupont");
  EXPECT_EQ(c->TypedLength, 2u);
  c = list.Complete("éc");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Text, "écru");
  // Counted in characters: the typed text has three UTF-8 bytes.
  EXPECT_EQ(c->TypedLength, 2u);
  EXPECT_FALSE(list.Complete("x"));
  EXPECT_FALSE(list.Complete(""));
  list.Items = {"a" + std::string(300, 'b')};
  // The item has 301 characters; the completion is cut at 256.
  EXPECT_EQ(list.Complete("a")->Text.size(), 256u);
}

}  // namespace
