/*
 * Checks the matching rules of the yarn search on plain strings and numbers, with no yarn file
 * involved. A criterion carries an active flag, an operator and the typed text, and a yarn is
 * taken when all active ones hold.
 */
#include "document/YarnSearch.h"

#include <gtest/gtest.h>

// The shorter of the two strings sets how much is compared, so Co matches coton as well. An empty
// text matches nothing, not even an empty pattern, while an empty pattern takes any text that has
// letters.
TEST(YarnSearch, TextPrefixMatchIgnoresCaseEitherWay) {
  struct {
    const char* Text;
    const char* Pattern;
    bool Expected;
  } cases[] = {
      {"Coton", "cot", true}, {"Co", "coton", true}, {"", "x", false}, {"", "", false},
      {"lin", "", true},      {"LIN", "lin", true},  {"lin", "lain", false}, {"Coton", "cotton", false},
      // Accented capitals: Écru / éc, écru / ÉCRU.
      {"\xC3\x89" "cru", "\xC3\xA9" "c", true}, {"\xC3\xA9" "cru", "\xC3\x89" "CRU", true},
      {"\xC3\xA9" "cru", "ecru", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextPrefixMatch(c.Text, c.Pattern), c.Expected) << c.Text << "/" << c.Pattern;
}

TEST(YarnSearch, EveryActiveCriterionMustHold) {
  // The count is typed as text: 40,0 with a decimal comma equals 40, while abc or an unknown
  // operator matches no yarn. Like compares digits from the front, so 4 finds 40.
  auto count = [](const char* op, const char* typed) {
    TYarnSearchCriteria c;
    c.Count = {true, op, typed};
    return c;
  };
  struct {
    TYarnSearchCriteria Criteria;
    float Count;
    bool Expected;
  } cases[] = {
      {TYarnSearchCriteria{}, 12, true},
      {count("<", "40"), 30, true},
      {count("<", "40"), 40, false},
      {count("=<", "40"), 40, true},
      {count(">", "40"), 40, false},
      {count(">=", "40"), 40, true},
      {count("=", "40"), 40, true},
      {count("=", "40,0"), 40, true},
      {count("=", "abc"), 40, false},
      {count("Like", "4"), 40, true},
      {count("Like", "40.1"), 40.1f, true},
      {count("Like", "5"), 40, false},
      {count("?", "40"), 40, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(YarnMatchesSearchCriteria(c.Criteria, "CO", "1234", "Coton peigné", c.Count), c.Expected)
        << c.Criteria.Count.Operator << " " << c.Criteria.Count.Text << " vs " << c.Count;

  TYarnSearchCriteria texts;
  texts.MaterialCode = {true, "=", "CO"};
  EXPECT_TRUE(YarnMatchesSearchCriteria(texts, "CO", "", "", 0));
  EXPECT_FALSE(YarnMatchesSearchCriteria(texts, "co", "", "", 0)) << "= keeps the case";
  texts.MaterialCode = {true, "Like", "c"};
  texts.Description = {true, "Like", "COTON"};
  EXPECT_TRUE(YarnMatchesSearchCriteria(texts, "co", "", "Coton peigné", 0));
  texts.ColourCode = {true, "=", "99"};
  EXPECT_FALSE(YarnMatchesSearchCriteria(texts, "co", "12", "Coton peigné", 0));
  texts.ColourCode.Active = false;
  EXPECT_TRUE(YarnMatchesSearchCriteria(texts, "co", "12", "Coton peigné", 0)) << "an inactive criterion counts not";
}

TEST(YarnSearch, CountTextIsTheShortestForm) {
  EXPECT_EQ(YarnCountText(40), "40");
  // The float nearest 40.1 is slightly below it, so printing it with a double's digits would give
  // 40.099998 and more.
  EXPECT_EQ(YarnCountText(40.1f), "40.1");
  EXPECT_EQ(YarnCountText(0.5f), "0.5");
}
