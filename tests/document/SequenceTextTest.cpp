// The colour-sequence notation: reading, counting, writing and folding.
#include "document/SequenceText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using D = TSequenceDirection;
using U = TSequenceUnits;

// Colour 0 is A and colour 25 is Z; index 255 stands for no weft and is written as "@".
TColourLetters Letters() {
  TColourLetters l;
  for (int i = 0; i < 26; ++i) l[std::size_t(i)].assign(1, char('A' + i));
  l[255] = "@";
  return l;
}

// Entries as letters, "@" for 255.
std::string AsLetters(const std::vector<std::uint8_t>& e) {
  std::string s;
  for (auto c : e) s += c == 255 ? '@' : char('A' + c);
  return s;
}

// The density of 0 does no harm here, because counts in threads are not converted. Texts with
// broken groups also have to come back without an error; what cannot be read is left out of the
// entries.
std::string ReadEntries(std::string_view text, D d = D::Warp) {
  auto r = ReadSequenceText(text, d, U::Threads, 0, false);
  EXPECT_TRUE(r.Ok()) << text;
  return AsLetters(r.Entries);
}

}  // namespace

TEST(SequenceNotation, ExpandsOneLevelAtATime) {
  // The outer group is written out twice while the inner 3(1B) stays as it is; the second pass
  // below opens that one.
  EXPECT_EQ(*ExpandSequenceGroups("2(1A3(1B))"), "1A3(1B)1A3(1B)");
  EXPECT_EQ(*ExpandSequenceGroups(*ExpandSequenceGroups("2(1A3(1B))")), "1A1B1B1B1A1B1B1B");
  // From the inside: 2(1A) and 1B make AAB, which the two outer groups repeat 2 * 2 = 4 times.
  EXPECT_EQ(*ExpandAllSequenceGroups("2(2(2(1A)1B))"), "1A1A1B1A1A1B1A1A1B1A1A1B");
  // The 12 belongs to the group and must not be mixed up with the 3A before it.
  EXPECT_EQ(*ExpandSequenceGroups("3A12(1B)"), "3A1B1B1B1B1B1B1B1B1B1B1B1B");
}

TEST(SequenceNotation, ReadsTheTableOfTexts) {
  // A group without a count, with a count of 0 or without its closing bracket adds nothing, and a
  // stray closing bracket is skipped. A count ended by a separator takes the colour before it, or
  // A at the start: "2C3,1D" is two C, three more C and one D. A letter without a count adds
  // nothing.
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"4(2A1B)", "AABAABAABAAB"},
      {"2(1A2(1B))", "ABBABB"},
      {"(1A1B)", ""},
      {"0(1A1B)", ""},
      {"2(1A1B", ""},
      {"2()", ""},
      {"3A(1B)", "AAA"},
      {"2A3Q", "AAQQQ"},
      {"3a2B", "AAABB"},
      {"3A 2", "AAA"},
      {"3 2B", "AAABB"},
      {"5 A", "AAAAA"},
      {"A2B", "BB"},
      {"2C3,1D", "CCCCCD"},
      {"10A4p", "AAAAAAAAAAPPPP"},
      {"2(2(1A1B)1C)", "ABABCABABC"},  // three levels, as the writer folds them
      {"1A)2B", "ABB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadEntries(c.text), c.expected) << c.text;
}

TEST(SequenceNotation, AtSignIsNoWeftOnlyInWeftTexts) {
  // In a warp text the "@" does not name a colour, so its count of 2 goes to the B before it.
  EXPECT_EQ(ReadEntries("1B2@", D::Warp), "BBB");
  EXPECT_EQ(ReadEntries("1B2@", D::Weft), "B@@");
  EXPECT_EQ(ReadEntries("2@1A", D::Weft), "@@A");
}

TEST(SequenceNotation, MirrorAppendsTheEntriesReversed) {
  // The last entry is doubled at the turn, so three entries become six.
  auto r = ReadSequenceText("1A1B1C", D::Warp, U::Threads, 0, true);
  EXPECT_EQ(AsLetters(r.Entries), "ABCCBA");
}

TEST(SequenceNotation, TenthsConvertEachRunByTheDensityRoundingHalfToEven) {
  // Threads are count * density / 100, here 30 * 25 / 100 = 7.5, and the tie goes to the even 8.
  // The next line's 2.5 goes down to 2.
  EXPECT_EQ(ReadSequenceText("30A", D::Warp, U::Tenths, 25, false).Entries.size(), 8u);   // 7.5
  EXPECT_EQ(ReadSequenceText("10A", D::Warp, U::Tenths, 25, false).Entries.size(), 2u);   // 2.5
  // The runs give 8 and 2 threads.
  EXPECT_EQ(ReadSequenceText("30A10B", D::Weft, U::Tenths, 25, false).Entries.size(), 10u);
  EXPECT_EQ(CountSequenceThreads("30A10B", D::Warp, U::Tenths, 25), 10);
  // The way back is threads * 100 / density: 300 / 28.9 = 10.38.
  EXPECT_EQ(ThreadsToTenths(3, 28.9L), 10);  // 10.38
  EXPECT_EQ(ThreadsToTenths(1, 40), 2);       // 2.5 to even
}

TEST(SequenceNotation, RefusesTenthsWithoutDensity) {
  // NaN needs its own case, since it compares false with everything and slips through a plain test
  // for zero or less.
  for (long double density : {0.0L, -3.0L, std::numeric_limits<long double>::quiet_NaN()}) {
    auto r = ReadSequenceText("30A", D::Warp, U::Tenths, density, false);
    EXPECT_EQ(r.Error, TSequenceTextError::NoDensity);
    EXPECT_TRUE(r.Entries.empty());
    EXPECT_EQ(WriteSequenceText(std::vector<std::uint8_t>{0, 1}, U::Tenths, density, Letters()).Error,
              TSequenceTextError::NoDensity);
  }
  // Counts in threads need no density, so 0 is accepted.
  EXPECT_EQ(ReadSequenceText("30A", D::Warp, U::Threads, 0, false).Entries.size(), 30u);
}

TEST(SequenceNotation, RefusesTextsPastTheArraysAndSaturatesCounts) {
  // The limit is 50000 entries after expansion and mirroring: 25001 mirrored makes 50002, and
  // 49999 + 2 makes 50001. The nested groups multiply to far more, so they must be refused without
  // being expanded first.
  struct Case {
    std::string text;
    bool mirror;
    bool tooLong;
  } cases[] = {
      {"50000A", false, false},
      {"50001A", false, true},
      {"60000A", false, true},
      {"25000A", true, false},
      {"25001A", true, true},
      {"99999999999999999999A", false, true},
      {"49999A2B", false, true},
      {"25000(1A1B)", false, false},
      {"25001(1A1B)", false, true},
      {"999999999(999999999(1A))", false, true},
      {"9999(9999(9999(1A1B)))", false, true},
      {"999999999(0A)", false, true},  // writes nothing, but its expansion is unbounded
  };
  // The accepted cases all land exactly on the limit, which lets one size check serve them.
  for (const auto& c : cases) {
    auto r = ReadSequenceText(c.text, D::Warp, U::Threads, 0, c.mirror);
    EXPECT_EQ(r.Error == TSequenceTextError::TooLong, c.tooLong) << c.text;
    if (c.tooLong) EXPECT_TRUE(r.Entries.empty()) << c.text;
    else EXPECT_EQ(r.Entries.size(), 50000u) << c.text;
  }
  // Twenty nines exceed 64 bits, so the count has to stop at its maximum instead of wrapping to a
  // small number that would pass.
  EXPECT_EQ(CountSequenceThreads("99999999999999999999A", D::Warp, U::Threads, 0), MaxSequenceCount);
  EXPECT_EQ(SplitSequenceTokens("99999999999999999999A")[0].Count, MaxSequenceCount);
}

TEST(SequenceNotation, WritesRunsFoldedIntoGroups) {
  auto write = [](std::vector<std::uint8_t> e) { return WriteSequenceText(e, U::Threads, 0, Letters()).Text; };
  // No entries still give a readable text, so an empty sequence does not come back empty.
  EXPECT_EQ(write({}), "1A");
  EXPECT_EQ(write({3}), "1D") << "a one-thread repeat keeps its colour";
  // AAAB stands twice in a row and becomes a group; the lone C stays outside.
  EXPECT_EQ(write({0, 0, 0, 1, 0, 0, 0, 1, 2}), "2(3A1B)1C");
  EXPECT_EQ(write({0, 0, 1, 1, 1}), "2A3B");
  EXPECT_EQ(write({1, 255, 255}), "1B2@");
  // 7 threads at density 25 are 700 / 25 = 28 tenths.
  EXPECT_EQ(WriteSequenceText(std::vector<std::uint8_t>(7, 4), U::Tenths, 25, Letters()).Text, "28E");
  EXPECT_EQ(CompressTokens({"2A", "2A"}), "2A2A") << "one-token blocks stay";
  std::vector<std::string> twice = {"1A", "1B", "1A", "1B", "1C", "1A", "1B", "1A", "1B", "1C"};
  // The pairs fold first, giving 2(1A1B) 1C twice, and that block then folds again.
  EXPECT_EQ(CompressTokens(twice), "2(2(1A1B)1C)");
}

TEST(SequenceNotation, WritingThenReadingGivesTheRepeatBack) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    int length = 2 + int(random() % 200);
    int colours = 1 + int(random() % 4);
    std::vector<std::uint8_t> e;
    while (int(e.size()) < length) {
      // Short periodic passages make the writer fold, nest and cross levels.
      std::vector<std::uint8_t> piece(1 + random() % 4);
      // About one entry in seven is no weft; the others use at most four colours, so neighbouring
      // runs often merge.
      for (auto& c : piece) c = random() % 7 == 0 ? 255 : std::uint8_t(random() % colours);
      int times = 1 + int(random() % 4);
      for (int t = 0; t < times; ++t)
        for (auto c : piece) e.push_back(c);
    }
    // The last passage may run past the length, and cutting it can leave a pattern unfinished at
    // the end.
    e.resize(std::size_t(length));
    auto text = WriteSequenceText(e, U::Threads, 0, Letters()).Text;
    // Read as weft, since "@" gives 255 back only there.
    EXPECT_EQ(ReadSequenceText(text, D::Weft, U::Threads, 0, false).Entries, e) << text;
  }
}

TEST(SequenceNotation, GroupsThatDoNotPairAreFoundWithTheirPosition) {
  // Positions count from 1, and 0 means the groups pair. In "2(1A))(" the extra closing bracket at
  // 6 is reported before the open one at 7.
  const struct {
    const char* text;
    std::size_t position;
  } cases[] = {
      {"3Z (2A", 4},  {"2(1A3(1B)", 2}, {"1A)", 3}, {"2(1A))(", 6},
      {"2(1A3(1B))", 0}, {"", 0}, {"10A4B", 0},
  };
  for (const auto& c : cases) {
    const TSequenceSyntax s = CheckSequenceSyntax(c.text);
    EXPECT_EQ(s.Position, c.position) << c.text;
    if (c.position) { EXPECT_NE(s.Message.find("position " + std::to_string(c.position)), std::string::npos) << s.Message; }
  }
}

namespace {

TEST(SequenceNotation, TwentyColourTextsRoundTrip) {
  // Colours 16..19 are Q..T: neither separators nor colour A.
  std::vector<std::uint8_t> e;
  // Runs are c % 3 + 1 long, so colour 19 is written with a count of 2.
  for (int c = 0; c < 20; ++c)
    for (int k = 0; k <= c % 3; ++k) e.push_back(std::uint8_t(c));
  e.push_back(255);
  auto text = WriteSequenceText(e, U::Threads, 0, Letters()).Text;
  EXPECT_NE(text.find('T'), std::string::npos) << text;
  EXPECT_EQ(ReadSequenceText(text, D::Weft, U::Threads, 0, false).Entries, e) << text;
  // Without a colour count the letters go on to Z, in either case.
  EXPECT_EQ(ReadEntries("2Q1t3Z"), "QQTZZZ");
}

TEST(SequenceNotation, ALetterPastTheColourCountIsRefused) {
  // Twenty colours end at T, so U, index 20, is refused. The valid 2A before it is dropped as
  // well.
  auto r = ReadSequenceText("2A1U", D::Warp, U::Threads, 0, false, 50000, 20);
  EXPECT_EQ(r.Error, TSequenceTextError::UnknownColour);
  EXPECT_TRUE(r.Entries.empty());
  EXPECT_TRUE(ReadSequenceText("2A1T", D::Warp, U::Threads, 0, false, 50000, 20).Ok());
  // Starts at None, so the reason found below must have been set by the call.
  TSequenceTextError error = TSequenceTextError::None;
  EXPECT_EQ(CountSequenceThreads("3u", D::Warp, U::Threads, 0, &error, 20), 0);
  EXPECT_EQ(error, TSequenceTextError::UnknownColour);
}

}  // namespace
