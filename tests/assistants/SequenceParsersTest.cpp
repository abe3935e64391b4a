// Literal sequences as the assistants' dialogs read and fold them.
#include "assistants/SequenceParsers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using S = TSequenceSymbols;
namespace V = SequenceVariants;

// Index 255 is the entry written as "@"; indices from 26 to 254 stay empty strings.
TColourLetters Letters() {
  TColourLetters l;
  for (int i = 0; i < 26; ++i) l[std::size_t(i)].assign(1, char('A' + i));
  l[255] = "@";
  return l;
}

std::string AsLetters(const std::vector<std::uint8_t>& e) {
  std::string s;
  for (auto c : e) s += c == 255 ? '@' : char('A' + c);
  return s;
}

std::string Read(std::string_view text, int passes, S symbols = S::AtoP, std::size_t capacity = 50000) {
  return AsLetters(ReadSequenceRuns(text, passes, symbols, capacity).Values);
}

std::string Fold(std::vector<std::uint8_t> v, std::string_view shortText = "1A") {
  return FoldSequenceRuns(v, Letters(), shortText);
}

std::vector<std::uint8_t> FromLetters(std::string_view s) {
  std::vector<std::uint8_t> v;
  for (char c : s) v.push_back(c == '@' ? 255 : std::uint8_t(c - 'A'));
  return v;
}

}  // namespace

TEST(LiteralSequences, ReadsTheTableOfTextsWithTheirPassesAndSymbols) {
  // Each pass opens one level of groups, from the outside. Two passes over 2(2(2(1A)1B)) leave
  // four copies of "2(1A1B", where the unopened "(" closes the 2 with the letter in use. That is A
  // at the start and B afterwards, hence AAAB and then BBAB three times. With four passes the text
  // reads fully as AAB four times.
  struct Case {
    const char* text;
    int passes;
    S symbols;
    const char* expected;
  } cases[] = {
      {"", 2, S::AtoP, ""},
      {"12(1A)", 1, S::AtoP, "AAAAAAAAAAAA"},
      {"12(A)", 2, S::AtoP, ""},  // letters without counts add nothing
      {"AB2,", 2, S::AtoP, "BB"},  // AB leaves B in use
      {"3A,2,", 2, S::AtoP, "AAAAA"},
      {"3a2B", 2, S::AtoP, "AAABB"},
      {"03(1A)", 2, S::AtoP, "AAA"},
      {"2(1A3(1B))", 1, S::AtoP, "AAAAB AAAAB"},  // the leftover "(" closes the 3 with A in use
      {"2(1A3(1B))", 2, S::AtoP, "ABBBABBB"},
      {"2(2(2(1A)1B))", 2, S::AtoP, "AAAB BBAB BBAB BBAB"},
      {"2(2(2(1A)1B))", 4, S::AtoZ, "AABAABAABAAB"},
      {"1A2@1B", 2, S::AtoP, "AAAB"},  // "@" outside the set only closes the count
      {"1A2@1B", 2, S::AtoPNoWeft, "A@@B"},
      {"2A3Q", 2, S::AtoP, "AAAAA"},  // Q is past A..P
      {"2A3q1Z", 2, S::AtoZ, "AAQQQZ"},
      {"3A\n", 2, S::AtoP, "AAA"},  // a line break after a run adds nothing
      {"4A5", 2, S::AtoP, "AAAA"},   // a count with nothing after it adds nothing
      {"4A(1B)2,", 2, S::AtoP, "AAAAAA"},  // a group without count is dropped, nothing before it
  };
  for (const auto& c : cases) {
    std::string expected = c.expected;
    // The spaces in the expected strings merely mark the groups for the reader.
    std::erase(expected, ' ');
    EXPECT_EQ(Read(c.text, c.passes, c.symbols), expected) << c.text << " passes " << c.passes;
  }
}

TEST(LiteralSequences, FillsNoMoreThanTheCapacityAndSaysSo) {
  // The text asks for 3 + 9 = 12 entries and this variant stores 10, so 7 of the 9 B fit. Total
  // keeps the full 12, which is how the cut is known.
  auto r = ReadSequenceVariant("3A9B", V::JacquardWarp);
  EXPECT_EQ(AsLetters(r.Values), "AAABBBBBBB");
  EXPECT_EQ(r.Total, 12);
  EXPECT_TRUE(r.Cut());
  auto fits = ReadSequenceVariant("2(1A1B)1@", V::JacquardWeft);
  EXPECT_EQ(AsLetters(fits.Values), "ABAB@");
  EXPECT_FALSE(fits.Cut());
  // The product is about 10 to the 18th; such a text yields no values at all instead of a filled
  // list.
  auto huge = ReadSequenceVariant("999999999(999999999(1A))", V::JacquardDensity);
  EXPECT_TRUE(huge.TooLong);
  EXPECT_TRUE(huge.Values.empty());
  EXPECT_TRUE(huge.Cut());
}

TEST(LiteralSequences, TotalsAddEveryClosedCount) {
  EXPECT_EQ(SequenceTextTotal("10A5B"), 15);
  EXPECT_EQ(SequenceTextTotal("2(3A)1B"), 7);
  // The 2 closed by a comma counts, the final 7 has nothing to close it: 3 + 2 = 5.
  EXPECT_EQ(SequenceTextTotal("3A,2,7"), 5);
  // Two levels are opened, leaving four copies of "2(1A" worth 2 + 1 each, so 12 and not the 8 of
  // a full reading.
  EXPECT_EQ(SequenceTextTotal("2(2(2(1A)))"), 12) << "each leftover 2( closes a count of 2";
  EXPECT_EQ(SequenceTextTotal(""), 0);
  // A total out of range is reported as 0, the same as for an empty text.
  EXPECT_EQ(SequenceTextTotal("999999999(999999999(1A))"), 0);
}

TEST(LiteralSequences, FoldsRunsAndRepeatedRunsIntoGroups) {
  EXPECT_EQ(Fold(FromLetters("AAABBAAABBCC")), "2(3A2B)2C");
  // The inner repeat is folded first visible as 3(1A1B), and the outer 2 then spans it together
  // with the single C.
  EXPECT_EQ(Fold(FromLetters("ABABABCABABABC")), "2(3(1A1B)1C)");
  EXPECT_EQ(Fold(FromLetters("AAAA")), "4A");
  EXPECT_EQ(Fold(FromLetters("AABB@")), "2A2B1@");
  EXPECT_EQ(Fold(FromLetters("AAAA")).find('('), std::string::npos) << "blocks of one run are never tried";
  EXPECT_EQ(Fold(FromLetters("D"), "1A"), "1A") << "a list of one gives the short text, whatever its value";
  EXPECT_EQ(Fold({}, "12A"), "12A");
  const std::int32_t warps[] = {3};
  EXPECT_EQ(FoldStoredList(warps, Letters()), "1D");
  // An empty stored list becomes one entry of the given default, here index 2.
  EXPECT_EQ(FoldStoredList({}, Letters(), 2), "1C");
  const std::int32_t lats[] = {0, 1, 255, 255};
  EXPECT_EQ(FoldStoredList(lats, Letters()), "1A1B2@");
}

TEST(LiteralSequences, FoldingThenReadingDeepEnoughGivesTheListBack) {
  // The fixed seed makes a failing list come back on the next run.
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> v;
    // Starts at 2, because a list of one entry folds to the short text and would not read back as
    // its value.
    const int length = 2 + int(random() % 120);
    while (int(v.size()) < length) {
      std::vector<std::uint8_t> piece(1 + random() % 4);
      for (auto& c : piece) c = random() % 9 == 0 ? 255 : std::uint8_t(random() % 3);
      // Repeating short pieces up to four times makes runs and nested groups likely, which purely
      // random lists would seldom contain.
      for (int t = 1 + int(random() % 4); t > 0; --t) v.insert(v.end(), piece.begin(), piece.end());
    }
    v.resize(std::size_t(length));
    const std::string text = Fold(v);
    // 64 passes are far more than the nesting of such short lists needs, and this symbol set is
    // the one that reads "@" as an entry.
    EXPECT_EQ(ReadSequenceRuns(text, 64, S::AtoPNoWeft, 50000).Values, v) << text;
    // Lower case reads the same.
    std::string lower = text;
    // The cast is needed since tolower is undefined for negative char values.
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ReadSequenceRuns(lower, 64, S::AtoPNoWeft, 50000).Values, v) << lower;
  }
}
