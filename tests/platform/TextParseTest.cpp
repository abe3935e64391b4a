/*
 * Checks the trimming of white space and the parsing of whole numbers, where text that is not one
 * integer in range gives nullopt instead of a partial value.
 */
#include "platform/TextParse.h"

#include <gtest/gtest.h>

TEST(TextParse, TrimSpaceDropsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimSpace(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimSpace(" \v\f "), "");
  EXPECT_EQ(TrimSpace(""), "");
}

TEST(TextParse, ParseIntegerTakesOnlyAWholeNumber) {
  struct {
    const char* text;
    std::optional<long long> expected;
  } cases[] = {
      {"42", 42},
      {" -7 ", -7},
      {"0", 0},
      {"9223372036854775807", 9223372036854775807LL},
      {"9223372036854775808", std::nullopt},  // out of range
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+3", std::nullopt},
      {"3x", std::nullopt},
      {"1 2", std::nullopt},
      {"1.5", std::nullopt},
  };
  // The quotes in the message make the empty and blank inputs visible.
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << "'" << c.text << "'";
}
