/*
 * Checks that Utf8Left cuts a UTF-8 text after a number of characters without splitting a
 * multi-byte one, and gives the whole text when the count exceeds its length.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Utf8LeftCountsCharactersNotBytes) {
  struct {
    const char* text;
    std::size_t count;
    const char* expected;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"", 1, ""},
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9"},             // é, two bytes
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},  // €, three bytes
      {"x\xF0\x9F\xA7\xB6y", 2, "x\xF0\x9F\xA7\xB6"},   // four bytes
      {"abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Left(c.text, c.count), c.expected) << c.text << " " << c.count;
}
