// The Elm drawing-in files: the lines of small warps written out by hand,
// the dent runs, the selvedge blocks, the empty dents and the refusal of a
// drop-wire count that is not a number.
#include "production/ElmFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ProductionFixture.h"
#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

using TLines = std::vector<std::string>;

// The warp the tests start from, with a document of its own so that a test may change fields after
// construction. Ui is declared before Dm, so it is there before the document is built and outlives
// it.
struct TElmWarp {
  TScopedScriptedUI Ui;
  TDM Dm{std::make_unique<TFabricDocument>(7)};
  // A straight draft over four shafts, two ends per dent, colours 0 0 1 1 with colour 1 on beam 1.
  TElmWarp(int ends, std::vector<int> denting = {0, 0, 1, 1}, std::vector<int> missDents = {0}) {
    auto& d = Dm.Doc();
    d.TotalEnds = ends;
    // No selvedges by default, so all ends belong to the ground; a test that wants selvedges sets
    // the counts and their drafts itself.
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    d.ShaftCount = 4;
    d.ReedNumber = 12.5L;
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[std::size_t(i)] = i;
    d.DentingRepeat = std::int32_t(denting.size());
    for (std::size_t i = 0; i < denting.size(); ++i) d.Denting[i] = std::uint8_t(denting[i]);
    for (std::size_t i = 0; i < missDents.size(); ++i) d.MissDents[i] = missDents[i];
    d.WarpRepeat = 4;
    // i / 2 gives the colours 0 0 1 1. Beams are zero-based here and written one-based, so colour
    // 1 on beam 1 comes out as "b2".
    for (int i = 0; i < 4; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i / 2);
    d.WarpBeams[1] = 1;
    // Runs once the repeats and their lengths are filled in, since it works from them.
    Dm.RepeatAllSequences();
    // A list of more than one value is meant end by end, so whatever lies behind it is put back to
    // 0 after the repeating. The default list of one 0 needs no such step.
    if (missDents.size() > 1)
      for (std::size_t i = missDents.size(); i < d.MissDents.size(); ++i) d.MissDents[i] = 0;
  }
};

// The lines both formats open with. The name comes from the file name without folder and
// extension, so the tests that compare with this head call their file STYLE.
const TLines ElmHead = {"'Exported with ZA-Zavuv Summit by ZELMORA", "'http://www.zelmora.example", "*NM=STYLE"};

// Takes the first list by value and appends to that copy, so ElmHead stays as it is for the next
// test.
TLines ElmJoin(TLines a, const TLines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each number is the length of a run of equal values, so a value that comes back later starts a
// new run: 0 0 1 1 0 0 gives 2, 2, 2 and not 4, 2. No ends give no runs, rather than one run of 0.
TEST(ElmFiles, DentRunsCountEqualNeighbours) {
  EXPECT_EQ(ElmDentRuns({0, 0, 1, 1, 1, 0}), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(ElmDentRuns({0, 0, 1, 1, 0, 0}), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(ElmDentRuns({}), std::vector<int>{});
}

// Shafts are written one-based, and only one repeat of the draft is listed although the warp has 8
// ends. "*SU" stands between shafts 2 and 3 because the colour changes there to one on another
// beam.
TEST(ElmFiles, VegaKLListsTheDraftWithABeamChangeAndTheDents) {
  TElmWarp w(8);
  EXPECT_EQ(BuildVegaKLLines(w.Dm, "/w/STYLE.vif", "6"),
            ElmJoin(ElmHead, {"*GE=8", "*FR=12.5/1", "*NL=6", "*IL=0", "*EG", "*SB=8", "1", "2", "*SU", "3", "4", "*EB", "*FG", "2", "2"}));
  // One beam: no "*SU"; the count is copied as typed.
  w.Dm.Doc().WarpBeams[1] = 0;
  const TLines l = BuildVegaKLLines(w.Dm, "/w/STYLE.vif", "six");
  // Skips the three head lines, "*GE" and "*FR", and takes the next eight, enough to see the
  // shafts follow each other without a break.
  EXPECT_EQ(TLines(l.begin() + 5, l.begin() + 13), (TLines{"*NL=six", "*IL=0", "*EG", "*SB=8", "1", "2", "3", "4"}));
  // The file: every line ends in CR LF.
  const std::string folder = TestFolder("elm");
  ASSERT_TRUE(WriteVegaKLFile(folder + "STYLE.vif", w.Dm, "6"));
  const std::string text = FileText(folder + "STYLE.vif");
  EXPECT_EQ(text.substr(0, 44), "'Exported with ZA-Zavuv Summit by ZELMORA\r\n'");
  EXPECT_EQ(text.substr(text.size() - 11), "*FG\r\n2\r\n2\r\n");
}

// The first flag comes out as "*PD" and the last as "*LX". The thickness is written in tenths,
// where 0.45 becomes 4, and the drop-wire count of 2 gives two "*LAM" and two "*LAS" lines.
TEST(ElmFiles, SuperVegaWithoutSelvedgesHasNoSelvedgeLines) {
  TElmWarp w(8);
  EXPECT_EQ(BuildSuperVegaLines(w.Dm, "STYLE.SVI", true, 0.45L, "2", false),
            ElmJoin(ElmHead, {"'Number of Ends of the ground", "*FFO=8", "'Density of the Reed", "*RP=12.5/1", "*PD=1", "*LX=0",
                              "'Ground Drawing-in pattern", "*IFO=IS,8,S1", "*IFO=1", "*IFO=2", "*IFO=3,b2", "*IFO=4,b2", "*IFO=FS",
                              "'Ground Reed pattern", "*PFO=IS,8", "*PFO=2", "*PFO=2", "*PFO=FS", "'Drop Wire pattern", "*LAM=1",
                              "*LAM=2", "'Thickness of drop wires used", "*LAS=1,4", "*LAS=2,4"}));
}

// Of the 10 ends 2 + 1 are selvedge, which leaves 7 for the ground. The drafts run left, ground,
// right, but the reed patterns run left, right, ground. The two left selvedge ends differ in their
// denting and so make two dents of one end.
TEST(ElmFiles, SuperVegaSelvedgeBlocksAndTheirShiftOfTheWarpColours) {
  TElmWarp w(10);
  auto& d = w.Dm.Doc();
  d.LeftSelvedgeEnds = 2;
  d.RightSelvedgeEnds = 1;
  d.LeftSelvedgeDrafting[0] = 4;
  d.LeftSelvedgeDrafting[1] = 5;
  d.LeftSelvedgeDenting[1] = 1;
  d.RightSelvedgeDrafting[0] = 4;
  w.Dm.Settings.IndependentSelvedges = true;
  // With independent selvedges the colours move by the two left selvedge ends, so "b2" falls on
  // shafts 1 and 2 instead of 3 and 4.
  const TLines l = BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, "1", true);
  EXPECT_EQ(l, ElmJoin(ElmHead, {"'Number of Ends of the ground", "*FFO=7", "'Number of Ends of the Starting Selvedges", "*FCI=2",
                                 "'Number of Ends of the Ending Selvedges", "*FCF=1", "'Density of the Reed", "*RP=12.5/1", "*PD=0",
                                 "*LX=1", "'Left Selvedges Drawing-in pattern", "*ICI=5", "*ICI=6", "'Ground Drawing-in pattern",
                                 "*IFO=IS,7,S1", "*IFO=1,b2", "*IFO=2,b2", "*IFO=3", "*IFO=4", "*IFO=FS",
                                 "'Right Selvedges Drawing-in pattern", "*ICF=5", "'Left Selvedges Reed pattern", "*PCI=IS,2",
                                 "*PCI=1", "*PCI=1", "*PCI=FS", "'Right Selvedges Reed pattern", "*PCF=IS,1", "*PCF=1", "*PCF=FS",
                                 "'Ground Reed pattern", "*PFO=IS,7", "*PFO=2", "*PFO=2", "*PFO=FS", "'Drop Wire pattern", "*LAM=1",
                                 "'Thickness of drop wires used", "*LAS=1,4"}));
  // Selvedges woven with the ground: the colours are not shifted.
  w.Dm.Settings.IndependentSelvedges = false;
  const TLines m = BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, "1", true);
  EXPECT_EQ(TLines(m.begin() + 18, m.begin() + 22), (TLines{"*IFO=1", "*IFO=2", "*IFO=3,b2", "*IFO=4,b2"}));
}

// Returns the lines between the opening and closing marks of the ground reed pattern. It looks for
// the mark with TotalEnds, so it fits only warps without selvedges, where the ground has all the
// ends.
TLines ElmGroundDents(TElmWarp& w) {
  const TLines l = BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, "0", false);
  const auto from = std::find(l.begin(), l.end(), "*PFO=IS," + std::to_string(w.Dm.Doc().TotalEnds));
  const auto to = std::find(l.begin(), l.end(), "*PFO=FS");
  // A missing opening mark leaves from at the end of the list; the test then gives an empty list
  // instead of stepping past the end.
  return from < to ? TLines(from + 1, to) : TLines{};
}

TEST(ElmFiles, SuperVegaEmptyDentsFollowTheDentOfTheirEnd) {
  // Two empty dents after the second end of 0 0 1 1 0 0.
  TElmWarp a(6, {0, 0, 1, 1, 0, 0}, {0, 2, 0, 0, 0, 0});
  // The 2 belongs to the second end, which closes the first dent, so two lines of 0 follow that
  // dent.
  EXPECT_EQ(ElmGroundDents(a), (TLines{"*PFO=2", "*PFO=0", "*PFO=0", "*PFO=2", "*PFO=2"}));
  // One empty dent after a dent of one end: the dent comes first.
  TElmWarp b(4, {0, 1, 1, 0}, {1, 0, 0, 0});
  EXPECT_EQ(ElmGroundDents(b), (TLines{"*PFO=1", "*PFO=0", "*PFO=2", "*PFO=1"}));
  // An empty dent between ends of the same parity still closes the dent.
  TElmWarp c(4, {0, 0, 0, 0}, {0, 1, 0, 0});
  EXPECT_EQ(ElmGroundDents(c), (TLines{"*PFO=2", "*PFO=0", "*PFO=2"}));
}

// This format writes lines for each drop wire and so needs a real number, where the other one
// copies the text as typed. 4000000000 is a number but more than a signed 32-bit integer holds
// (2147483647). A leading blank is accepted.
TEST(ElmFiles, SuperVegaRefusesADropWireCountThatIsNotANumber) {
  TElmWarp w(8);
  EXPECT_THROW(BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, "six", false), ERefusedValue);
  EXPECT_THROW(BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, "4000000000", false), ERefusedValue);
  EXPECT_EQ(BuildSuperVegaLines(w.Dm, "STYLE.SVI", false, 0.4L, " 3", false).back(), "*LAS=3,4");
  const std::string folder = TestFolder("supervega");
  // The writer turns the refusal into one message and a false result, and leaves no file behind.
  // The same call with "6" then succeeds.
  EXPECT_FALSE(WriteSuperVegaFile(folder + "STYLE.SVI", w.Dm, false, 0.4L, "6.5", false));
  ASSERT_EQ(w.Ui.Messages.size(), 1u);
  EXPECT_EQ(w.Ui.Messages[0], "'6.5' is not a valid integer value");
  EXPECT_FALSE(FileExists(folder + "STYLE.SVI"));
  EXPECT_TRUE(WriteSuperVegaFile(folder + "STYLE.SVI", w.Dm, false, 0.4L, "6", false));
  EXPECT_NE(FileText(folder + "STYLE.SVI").find("*LAS=6,4\r\n"), std::string::npos);
}

}  // namespace
