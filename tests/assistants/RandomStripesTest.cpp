/*
 * Tests the random stripe proposals: drawing the bands, putting them into the fabric's colour
 * sequences, and storing those sequences in a file. GenerateStripes gets its random source as a
 * function, so a fixed seed makes a proposal repeatable; its Bands hold one colour number per
 * thread. ApplyStripeProposal keeps the former sequences in a TStripeHistory, from which
 * RestoreStripeProposal brings them back. The file tests share the StripeDocument fixture and also
 * require that a refused file leaves the fabric as it was.
 */
#include "assistants/RandomStripes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "document/DM.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

std::function<int(int)> StripeSeeded(std::uint32_t seed) {
  // The generator is shared because std::function copies its callable: each copy must go on with
  // the same series, not restart it.
  auto g = std::make_shared<std::mt19937>(seed);
  // Gives 0 to n - 1, and n must be above 0. The standard fixes the output of mt19937 but not that
  // of its distributions, so the plain remainder keeps the series equal on every platform.
  return [g](int n) { return int((*g)() % std::uint32_t(n)); };
}

// Widths of the runs of one colour.
std::vector<int> Runs(const std::vector<std::uint8_t>& s) {
  std::vector<int> widths;
  // A new run starts at the first element or at a change of colour: 0, 0, 1 gives the widths 2 and
  // 1. The test for i == 0 comes first so that s[i - 1] is not read before the start.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i == 0 || s[i] != s[i - 1]) widths.push_back(1);
    else ++widths.back();
  return widths;
}

TEST(RandomStripes, RandomBetweenNeverGivesTheUpperBound) {
  const auto r = StripeSeeded(1);
  EXPECT_EQ(StripeRandomBetween(5, 5, r), 5);
  bool sawLow = false;
  // Ten values are possible, so 2000 draws are ample to meet the lowest one.
  for (int i = 0; i < 2000; ++i) {
    const int v = StripeRandomBetween(20, 30, r);
    ASSERT_GE(v, 20);
    ASSERT_LE(v, 29);
    sawLow |= v == 20;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(StripeRandomBetween(30, 20, r), 30) << "limits the wrong way round end at once";
}

TEST(RandomStripes, DefaultProposalLengthAndBands) {
  TStripeSettings s;
  s.Symmetry = false;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const TStripeResult r = GenerateStripes(s, StripeSeeded(seed));
    ASSERT_EQ(r.Error, TStripeError::None);
    ASSERT_GE(r.Bands.size(), 300u);
    // The length drawn is at most 399. A last band of up to 29 may begin when a single thread is
    // missing, and so overshoots by up to 28.
    ASSERT_LE(r.Bands.size(), 399u + 28u) << "the last band is not cut";
    for (std::size_t i = 1; i < r.Bands.size(); ++i) ASSERT_LT(r.Bands[i], 6);
    // No two neighbouring bands share a colour: every run is at most one band (1..29).
    for (int w : Runs(r.Bands)) ASSERT_LE(w, 29);
  }
}

TEST(RandomStripes, SymmetryMirrorsTheProposal) {
  TStripeSettings s;
  s.Symmetry = false;
  const auto plain = GenerateStripes(s, StripeSeeded(3)).Bands;
  s.Symmetry = true;
  // The same seed draws the same bands again, so the first half can be compared with the plain
  // proposal.
  const auto mirrored = GenerateStripes(s, StripeSeeded(3)).Bands;
  ASSERT_EQ(mirrored.size(), 2 * plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), mirrored.begin()));
  // The second half is the first read backwards, and the end at the middle appears twice: 1, 2
  // becomes 1, 2, 2, 1.
  EXPECT_TRUE(std::equal(plain.rbegin(), plain.rend(), mirrored.begin() + long(plain.size())));
}

TEST(RandomStripes, ExactCountsAndPercentages) {
  TStripeSettings s;
  s.Colours = 3;
  s.Symmetry = false;
  s.Custom = true;
  s.Fixed = true;
  for (int i = 0; i < 16; ++i) {
    s.MinText[std::size_t(i)] = "2";
    s.MaxText[std::size_t(i)] = "5";
  }
  s.AmountText[0] = "12";
  s.AmountText[1] = "9";
  s.AmountText[2] = "";  // no number: the colour's max
  const TStripeResult r = GenerateStripes(s, StripeSeeded(8));
  ASSERT_EQ(r.Error, TStripeError::None);
  EXPECT_EQ(std::count(r.Bands.begin(), r.Bands.end(), 0), 12);
  EXPECT_EQ(std::count(r.Bands.begin(), r.Bands.end(), 1), 9);
  EXPECT_EQ(std::count(r.Bands.begin(), r.Bands.end(), 2), 5);

  s.Fixed = false;
  s.Percent = true;
  // The assignment also empties the cells after the third, which the next checks rely on.
  s.AmountText = {"50", "30", "20"};
  EXPECT_TRUE(StripePercentagesComplete(s, 3));
  // 50 + 30 + 20 is complete for three colours, but the empty fourth cell brings the sum to 110.
  EXPECT_FALSE(StripePercentagesComplete(s, 4)) << "an empty cell counts 10";
  s.MinText[2] = "70";
  s.MaxText[2] = "90";
  const TStripeResult low = GenerateStripes(s, StripeSeeded(8));
  EXPECT_EQ(low.Error, TStripeError::BelowMin);
  // The result counts colours from 1, so the cells at index 2 belong to colour 3.
  EXPECT_EQ(low.Colour, 3);
  // The smallest band of colour 3 is still too large, yet the unreadable cell is what gets
  // reported.
  s.MinText[1] = "x";
  const TStripeResult bad = GenerateStripes(s, StripeSeeded(8));
  EXPECT_EQ(bad.Error, TStripeError::NotAnInteger);
  EXPECT_EQ(bad.Text, "x");
}

TEST(RandomStripes, AnEmptyPercentageCellGivesTheTenPercentTheCheckCountedForIt) {
  TStripeSettings s;
  s.Colours = 4;
  s.Symmetry = false;
  s.Percent = true;
  // Equal limits fix the length at 1000, so 30 percent must be exactly 300 threads and the empty
  // cell's 10 percent exactly 100.
  s.RepeatMin = s.RepeatMax = 1000;
  s.AmountText[0] = s.AmountText[1] = s.AmountText[2] = "30";
  s.AmountText[3] = "";
  ASSERT_TRUE(StripePercentagesComplete(s, 4));
  for (std::uint32_t seed : {2u, 9u}) {
    const TStripeResult r = GenerateStripes(s, StripeSeeded(seed));
    ASSERT_EQ(r.Error, TStripeError::None) << seed;
    EXPECT_EQ(std::count(r.Bands.begin(), r.Bands.end(), 0), 300) << seed;
    EXPECT_EQ(std::count(r.Bands.begin(), r.Bands.end(), 3), 100) << seed;
    EXPECT_EQ(r.Bands.size(), 1000u) << seed;
  }
}

TEST(RandomStripes, ImpossibleOrOverlongLimitsAreRefused) {
  TStripeSettings s;
  s.Colours = 2;
  s.Symmetry = false;
  s.Custom = s.Fixed = true;
  s.MinText.fill("1");
  s.MaxText.fill("3");
  s.AmountText = {"100", "2"};  // two bands of B cannot part 100 ends of A in bands of 3
  // 100 ends of A in bands of at most 3 need 34 bands, so 33 bands of B to part them, and B has
  // only 2 ends.
  EXPECT_EQ(GenerateStripes(s, StripeSeeded(2)).Error, TStripeError::NoFit);
  s.MaxText.fill("100");
  // With bands of up to 100 the colours can be parted, so it is the total of 5500 that is refused.
  s.AmountText = {"4000", "1500"};
  EXPECT_EQ(GenerateStripes(s, StripeSeeded(2)).Error, TStripeError::TooLong);
  int asked = 0;
  s.Fixed = s.Custom = false;
  // The stop function is asked repeatedly during the drawing and says yes at the fourth call.
  const TStripeResult stopped = GenerateStripes(s, StripeSeeded(2), [&] { return ++asked > 3; });
  EXPECT_TRUE(stopped.Aborted);
  EXPECT_FALSE(stopped.Bands.empty()) << "the partial proposal stands";
}

struct StripeDocument : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  std::string dir = PrivateTempFolder() + "seq-" + NewGuidText() + "/";
  void SetUp() override {
    ForceDirectories(dir);
    d.WarpRepeat = 3;
    d.WarpSequence[0] = 0, d.WarpSequence[1] = 1, d.WarpSequence[2] = 2;
    d.WeftRepeat = 2;
    d.WeftSequence[0] = 5, d.WeftSequence[1] = 255;
    // Fills the sequences beyond their repeats, as the fabric holds them.
    dm.RepeatWarpSequence();
    dm.RepeatWeftSequence();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(StripeDocument, PreviousAfterAWeftProposalLeavesTheWarp) {
  TStripeHistory h;
  EXPECT_FALSE(RestoreStripeProposal(dm, h)) << "nothing before the first proposal";
  // Target 0 writes both warp and weft, while target 2 below writes the weft only and ignores the
  // empty warp list.
  ApplyStripeProposal(dm, h, 0, {1, 1, 2}, {1, 1, 2});
  EXPECT_EQ(d.WeftRepeat, 3);
  // Index 4 lies in the second repeat of 3 and so shows its second colour.
  EXPECT_EQ(d.WeftSequence[4], 1);
  ApplyStripeProposal(dm, h, 2, {}, {3, 4, 3, 4});
  EXPECT_EQ(d.WeftRepeat, 4);
  ASSERT_TRUE(RestoreStripeProposal(dm, h));
  EXPECT_EQ(d.WeftRepeat, 3);
  EXPECT_EQ(d.WeftSequence[2], 2);
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ(d.WarpSequence[0], 1) << "the warp keeps the first proposal";
  EXPECT_FALSE(RestoreStripeProposal(dm, h)) << "once per proposal";
}

TEST_F(StripeDocument, SequenceFileLayoutAndRoundTrip) {
  // Numbers take four bytes, lowest first: the signature, version 1, then the warp count 3 with
  // one byte per colour, and the weft count 2 with its colours, where 255 is kept as it is.
  const std::vector<std::uint8_t> expected = {0xC9, 1, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 1, 2,
                                              2, 0, 0, 0, 5, 0xFF};
  EXPECT_EQ(StripeSequenceFileBytes(dm), expected);
  ASSERT_TRUE(SaveStripeSequenceFile(dm, dir + "a.seq"));
  // Shortened repeats make sure that the values checked below come from the file.
  d.WarpRepeat = 1;
  d.WeftRepeat = 1;
  ASSERT_EQ(LoadStripeSequenceFile(dm, dir + "a.seq"), TSeqFileResult::Ok);
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ(d.WeftRepeat, 2);
  // Index 5 is past the repeat of 3, so loading must also have repeated the sequence.
  EXPECT_EQ(d.WarpSequence[5], 2);
  EXPECT_EQ(d.WeftSequence[3], 255);
}

TEST_F(StripeDocument, ForeignTruncatedOrNewerFilesChangeNothing) {
  const std::vector<std::uint8_t> good = StripeSequenceFileBytes(dm);
  // Returns a copy of the valid file with one byte changed, so each case has a single fault.
  auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // Offset 4 is the version, 8 to 11 the warp count and 12 the first warp colour. 0x7F in the top
  // byte of the count asks for over two thousand million colours from a file of 21 bytes. The
  // truncated file lacks only its last weft colour, so the warp can be read in full but must not
  // be stored.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TSeqFileResult result;
  } cases[] = {
      {"signature", with(0, 0xCA), TSeqFileResult::NotSequence},
      {"newer", with(4, 2), TSeqFileResult::Newer},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1), TSeqFileResult::NotSequence},
      {"count", with(8, 0), TSeqFileResult::NotSequence},
      {"huge count", with(11, 0x7F), TSeqFileResult::NotSequence},
      {"warp colour", with(12, 40), TSeqFileResult::NotSequence},
      {"empty", {}, TSeqFileResult::NotSequence},
  };
  // 7 differs from the 3 in the files, so a warp stored before the refusal would show.
  d.WarpRepeat = 7;
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(dir + "x.seq", c.bytes));
    EXPECT_EQ(LoadStripeSequenceFile(dm, dir + "x.seq"), c.result) << c.name;
    EXPECT_EQ(d.WarpRepeat, 7) << c.name;
    EXPECT_EQ(d.WeftRepeat, 2) << c.name;
  }
  // A file that cannot be opened has its own result, distinct from one with the wrong contents.
  EXPECT_EQ(LoadStripeSequenceFile(dm, dir + "missing.seq"), TSeqFileResult::Unreadable);
}

}  // namespace
