// The close-colour finder's search over a QTX range of flat greys and a base
// list of the same names, and its chosen-list rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colour/CMProfile.h"
#include "colour/Colorimetry.h"
#include "colour/QTXColorLib.h"
#include "colourtools/CloseColourFinder.h"

namespace {

// A flat spectrum of the percent, named "g" + percent.
std::string FinderGrey(int percent) {
  std::string r;
  // 31 values from 400 in steps of 10 end at 700; the comma goes before each value but the first.
  for (int i = 0; i < 31; ++i) r += std::string(i ? "," : "") + std::to_string(percent);
  return "[STANDARD_DATA 1]\nSTD_NAME=g" + std::to_string(percent) +
         "\nSTD_REFLPOINTS=31\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=400\nSTD_R=" + r + "\n";
}

// Holds 15 greys four percent apart as the range, the same colours without "g44" as the base list,
// and a 48 percent grey as the wanted Lab. The wanted colour therefore has an exact match in both
// lists.
struct CloseColourFinderTest : ::testing::Test {
  TQTXColorLib qtx;
  TColorLibList base;
  TCMProfile printer;
  float L = 0, a = 0, b = 0;

  void SetUp() override {
    // Comes before SpectrumToLab below, so that the wanted Lab is computed for this illuminant and
    // observer.
    SelectIlluminantObserver(IlluminantD65, 2);
    std::string range;  // g20, g24, ... g76
    for (int k = 0; k < 15; ++k) range += FinderGrey(20 + 4 * k);
    qtx.LoadFromText(range, "range.qtx");
    // The base list in upper case, without "g44".
    for (const auto& c : qtx.ToColorLibList()) {
      if (c->Name == "g44") continue;
      auto e = std::make_unique<TColorLib>(*c);
      // The changed case makes the search match names without regard to case. The cast is needed
      // because toupper is undefined for negative char values.
      for (char& ch : e->Name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      base.push_back(std::move(e));
    }
    TQTXColorLib wanted;
    wanted.LoadFromText(FinderGrey(48), "wanted.qtx");
    ASSERT_EQ(wanted.Count(), 1);
    ASSERT_TRUE(SpectrumToLab(wanted.Colors[0].Spectrum, L, a, b));
  }
  // The indices count in the base list, not in the range; the two differ after "g44".
  std::vector<std::string> Names(const std::vector<int>& indices) const {
    std::vector<std::string> n;
    for (int i : indices) n.push_back(base[std::size_t(i)]->Name);
    return n;
  }
};

TEST_F(CloseColourFinderTest, WithoutThresholdTheClosestComeInRankWhateverTheirDifference) {
  TCloseColourSearch search;
  const auto found = FindCloseBaseColours(L, a, b, qtx, base, printer, search);
  // Ten ranked, "g44" without a namesake dropped afterwards.
  const auto names = Names(found);
  // "g44" is one step from the wanted grey and takes one of the ten ranks. Its place is not
  // refilled, so 10 - 1 = 9 remain.
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[0], "G48");
  EXPECT_TRUE(names[1] == "G52");  // lighter greys lie closer in L* than darker ones
  for (const auto& n : names) EXPECT_NE(n, "G44");
}

TEST_F(CloseColourFinderTest, AColourAtExactlyTheThresholdIsLeftOut) {
  const auto ranked = qtx.ToColorLibList();
  const int g56 = qtx.IndexOfName("g56");
  // Computed with the same formula and unit weights as the search, since the test needs the exact
  // float and not a near value.
  const float at = TCMProfile::DeltaE2000(L, a, b, double(ranked[std::size_t(g56)]->L), double(ranked[std::size_t(g56)]->A),
                                          double(ranked[std::size_t(g56)]->B), 1, 1, 1);
  TCloseColourSearch search;
  search.UseThreshold = true;
  search.Threshold = at;
  const auto names = Names(FindCloseBaseColours(L, a, b, qtx, base, printer, search));
  for (const auto& n : names) EXPECT_NE(n, "G56");
  EXPECT_EQ(names.front(), "G48");
  // The smallest float above the difference is enough to let "G56" in, which shows that the
  // comparison is a strict "less than".
  search.Threshold = std::nextafter(at, 1000.0f);
  const auto more = Names(FindCloseBaseColours(L, a, b, qtx, base, printer, search));
  EXPECT_NE(std::find(more.begin(), more.end(), "G56"), more.end());
}

TEST(CloseColourChoice, OneEntryPerExactNameAndTheFileNameRule) {
  TColorLibList chosen;
  TColorLib red;
  red.Name = "Rouge";
  EXPECT_TRUE(AddChosenColour(chosen, red));
  EXPECT_FALSE(AddChosenColour(chosen, red));
  red.Name = "ROUGE";
  // Adding compares names exactly, while FindBaseNamesake ignores case and returns the first
  // match, here index 0.
  EXPECT_TRUE(AddChosenColour(chosen, red));
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(FindBaseNamesake(chosen, "rouge"), 0);

  EXPECT_EQ(ChosenListFileName("/tmp/a.CLR"), "/tmp/a.CLR");
  EXPECT_EQ(ChosenListFileName("/tmp/a.clr"), "/tmp/a.clr");
  EXPECT_EQ(ChosenListFileName("/tmp/a"), "/tmp/a.clr");
  // A foreign extension is kept and ".clr" added after it; ".clr" in either case counts as already
  // there.
  EXPECT_EQ(ChosenListFileName("/tmp/a.txt"), "/tmp/a.txt.clr");
  EXPECT_EQ(FinderLabCaption("DataColor", 50.456, -1.004, 0), "DataColor Lab (50,46 ; -1,00 ; 0,00 )");
}

}  // namespace
