/*
 * Checks how a form's texts are looked up in the shared translation store and pushed into open
 * forms. The fixture loads one small table before each test and empties the store afterwards.
 * Texts registered with Add reach their setters on Attach and again on each SetLanguage, until the
 * translator is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/Translation.h"
#include "frame/FormTranslator.h"

namespace {

// Tab-separated, with the languages in the first row. An empty cell and a row that stops early
// both count as missing text.
constexpr const char* TranslatorTestTable =
    "key\tFRENCH\tENGLISH\tGERMAN\tITALIAN\tSPANISH\tPORTUGUESE\tTURKISH\tSIMPLIFIED CHINESE\n"
    "Caption\tOuvrir\tOpen\t\t\tAbrir\n"
    "Hint\tFermer\tClose\tSchliessen\n"
    "OnlyFrench\tSeul\n";

struct TranslatorTestStore : ::testing::Test {
  void SetUp() override {
    // The store outlives each test, so the language is put back to 1, the French column, at both
    // ends.
    TTranslationStore::Instance().SetLanguage(1);
    TTranslationStore::Instance().LoadTable("TranslatorTestForm", TranslatorTestTable);
  }
  void TearDown() override {
    TTranslationStore::Instance().SetLanguage(1);
    TTranslationStore::Instance().Clear();
  }
};

TEST_F(TranslatorTestStore, MissingTextShowsEnglishThenFrenchInEveryLanguageAboveEnglish) {
  struct Case {
    int language;
    const char* key;
    const char* expected;
  } cases[] = {
      {7, "Caption", "Open"},       {8, "Caption", "Open"},     {3, "Caption", "Open"},
      {3, "Hint", "Schliessen"},    {5, "Caption", "Abrir"},    {4, "OnlyFrench", "Seul"},
      {2, "OnlyFrench", "Seul"},    {1, "Caption", "Ouvrir"},
  };
  for (const auto& c : cases) {
    TTranslationStore::Instance().SetLanguage(c.language);
    EXPECT_EQ(FormText("TranslatorTestForm", c.key, "form"), c.expected) << c.language << " " << c.key;
  }
}

TEST_F(TranslatorTestStore, AttachedFormsFollowEveryChangeAndFireTheirEvent) {
  std::string caption = "Ouvrir", hint = "Fermer", unknown = "Propre";
  std::vector<int> events;
  TFormTranslator open("TranslatorTestForm");
  open.Add("Caption", "Ouvrir", [&](const std::string& t) { caption = t; });
  open.Add("Hint", "Fermer", [&](const std::string& t) { hint = t; });
  // A key absent from the table keeps the text given here.
  open.Add("NoTableKnowsMe", "Propre", [&](const std::string& t) { unknown = t; });
  open.OnChange = [&](int language) { events.push_back(language); };
  open.Attach();

  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(caption, "Open");  // the same rule as for a form opened now
  EXPECT_EQ(hint, "Schliessen");
  EXPECT_EQ(unknown, "Propre");
  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_EQ(caption, "Ouvrir");
  // The first 1 comes from Attach itself, before any language change.
  EXPECT_EQ(events, (std::vector<int>{1, 3, 1}));
}

TEST_F(TranslatorTestStore, FormAttachedLaterStartsInTheActiveLanguage) {
  TTranslationStore::Instance().SetLanguage(5);
  std::string caption, hint;
  TFormTranslator later("TranslatorTestForm");
  later.Add("Caption", "Ouvrir", [&](const std::string& t) { caption = t; });
  later.Add("Hint", "Fermer", [&](const std::string& t) { hint = t; });
  later.Attach();
  EXPECT_EQ(caption, "Abrir");
  // Hint has no Spanish cell, so language 5 falls back to English.
  EXPECT_EQ(hint, "Close");
}

TEST_F(TranslatorTestStore, ClosedFormIsNoLongerTranslated) {
  int calls = 0;
  {
    TFormTranslator closed("TranslatorTestForm");
    closed.Add("Caption", "Ouvrir", [&](const std::string&) { ++calls; });
    closed.Attach();
  }
  TTranslationStore::Instance().SetLanguage(2);
  // The single call was made by Attach; the language change after the scope ended adds none.
  EXPECT_EQ(calls, 1);
}

}  // namespace
