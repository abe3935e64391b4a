/*
 * Checks how a search in the drafting library becomes filter lines, how records are tested against
 * those lines, and how a stored drafting is taken into a fabric. The filter cases pass search
 * fields through DraftingFilterLines and give the resulting text to DraftingFilterAccepts, so both
 * must agree on its format. The drafting cases build a blob byte by byte and hand it to
 * UseLibraryDrafting, then look at the result code and at the document, which must stay as it was
 * when the blob is turned down.
 */
#include "assistants/DraftingLibrary.h"

#include <gtest/gtest.h>

#include <array>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/UserInterface.h"

namespace {

// The search fields in their order (name, operator, shafts, operator,
// repeat, operator); those left out keep the dialog's defaults.
TDraftingSearch Search(std::initializer_list<std::string> fields) {
  TDraftingSearch s;
  // The order of these pointers is the order in which callers list the fields. A seventh field
  // makes at() throw instead of writing past the array.
  const std::array<std::string*, 6> to{&s.Name, &s.NameOp, &s.Shafts, &s.ShaftsOp, &s.Repeat, &s.RepeatOp};
  std::size_t i = 0;
  for (const std::string& f : fields) *to.at(i++) = f;
  return s;
}

TEST(DraftingLibraryFilter, OneConditionLineAFieldWithTheNameQuoted) {
  // A line holds field, operator and value, separated by tabs. An empty field gives no line even
  // when its operator is set, a quote inside the name is doubled, and blanks around a number are
  // dropped, so " 40 " becomes 40.
  struct {
    TDraftingSearch search;
    std::vector<std::string> lines;
  } const cases[] = {
      {{}, {}},
      {Search({"abc", "="}), {"Name\t=\t'abc'"}},
      {Search({"O'Neil", ">="}), {"Name\t>=\t'O''Neil'"}},
      {Search({"", "=", "8", "=<"}), {"NBShaft\t=<\t8"}},
      {Search({"a", "<", "12", ">", " 40 ", "="}), {"Name\t<\t'a'", "NBShaft\t>\t12", "DraftingRepeat\t=\t40"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DraftingFilterLines(c.search), c.lines) << c.search.Name;
}

TEST(DraftingLibraryFilter, RecordsPassEveryLineByItsOperator) {
  const auto lines = [](std::initializer_list<std::string> fields) { return DraftingFilterLines(Search(fields)); };
  // Names are compared whole and without regard to case: "abc" accepts "ABC" but not "abcd". A
  // record must pass every line, so "n" with 5 shafts fails on the shaft count although its name
  // passes. A line on a field the filter does not handle, such as Comments, accepts no record,
  // while an empty list accepts the record.
  struct {
    std::vector<std::string> lines;
    std::string name;
    std::int64_t shafts, repeat;
    bool passes;
  } const cases[] = {
      {lines({"abc"}), "ABC", 4, 8, true},
      {lines({"abc"}), "abcd", 4, 8, false},
      {lines({"O'Neil"}), "o'neil", 4, 8, true},
      {lines({"", "=", "8", "=<"}), "x", 8, 1, true},
      {lines({"", "=", "8", "=<"}), "x", 9, 1, false},
      {lines({"", "=", "8", "<"}), "x", 8, 1, false},
      {lines({"", "=", "", "=", "16", ">="}), "x", 1, 16, true},
      {lines({"", "=", "", "=", "16", ">"}), "x", 1, 16, false},
      {lines({"m", ">", "4", "="}), "n", 4, 1, true},
      {lines({"m", ">", "4", "="}), "n", 5, 1, false},
      {lines({"", "=", "eight"}), "x", 8, 1, false},  // no number: no record
      {{"Comments\t=\t'a'"}, "x", 8, 1, false},
      {{}, "x", 8, 1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DraftingFilterAccepts(c.lines, c.name, c.shafts, c.repeat), c.passes)
        << (c.lines.empty() ? "" : c.lines[0]) << " " << c.name << " " << c.shafts << " " << c.repeat;
}

// A drafting blob written out by hand: the 24-byte head, version 3, three
// shafts, ends on shafts 2 1 0, two dent entries 0 and 1, no empty dents.
TBytes ThreeShaftBlob(std::int32_t draftingCount = 3) {
  TBytes b = {13, 'D', 'F', 'T', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0, 18, 0, 0, 0, 18, 0, 0, 0};
  auto i32 = [&b](std::int32_t v) {
    // Writes the lowest byte first: 50001 becomes 81, 195, 0, 0. The shift works on the unsigned
    // value so that a negative number would also give its plain bit pattern.
    for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * k)));
  };
  i32(3);
  i32(3);
  // Only this count follows the parameter; three ends are written below whatever it says. That
  // lets a case announce 50001 ends with a tiny blob.
  i32(draftingCount);
  i32(2);
  for (std::int32_t s : {2, 1, 0}) i32(s);
  // Each dent entry takes four bytes, with its value in the first.
  for (std::uint8_t v : {0, 1}) b.insert(b.end(), {v, 0, 0, 0});
  for (int k = 0; k < 3; ++k) i32(0);
  return b;
}

struct LibraryDrafting : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  void SetUp() override {
    auto& d = dm.Doc();
    d.ShaftCount = d.PegPlanPicks = d.DraftingRepeat = 4;
    ResizeMatrix(d.PegPlan, 4, 4);
    // A checkerboard, so neighbouring shafts differ and a peg plan cut at the wrong column would
    // show.
    for (int p = 0; p < 4; ++p)
      for (int s = 0; s < 4; ++s) d.PegPlan[std::size_t(p)][std::size_t(s)] = std::uint8_t((p + s) % 2);
    // The blob brings no empty dents, so this count can only survive if applying a drafting leaves
    // the fabric's own counts alone.
    d.MissDents[1] = 2;
  }
};

TEST_F(LibraryDrafting, TakesTheDraftingAndDentingAndKeepsTheEmptyDents) {
  // A copy, because applying the drafting resizes the plan in the document.
  const TMatrix plan = dm.Doc().PegPlan;
  ASSERT_EQ(UseLibraryDrafting(dm, ThreeShaftBlob()), TLibraryDraftingResult::Used);
  const auto& d = dm.Doc();
  EXPECT_EQ(d.ShaftCount, 3);
  EXPECT_EQ(d.DraftingRepeat, 3);
  EXPECT_EQ(d.DentingRepeat, 2);
  // Nine ends are three repeats of 2 1 0, which shows that the new drafting is carried on past its
  // own length. The denting below is checked over three repeats of 0 1 in the same way.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.Drafting[std::size_t(i)], 2 - i % 3) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Denting[std::size_t(i)], i % 2) << i;
  EXPECT_EQ(d.MissDents[1], 2);
  // The peg plan keeps its picks and the cells of the shafts that stay.
  ASSERT_EQ(d.PegPlan.size(), 4u);
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(d.PegPlan[std::size_t(p)], (std::vector<std::uint8_t>(plan[std::size_t(p)].begin(), plan[std::size_t(p)].begin() + 3)));
}

TEST_F(LibraryDrafting, ABlobThatIsNoDraftingOrTooLongChangesNothing) {
  TBytes other = ThreeShaftBlob();
  other[1] = 'Z';
  TBytes truncated = ThreeShaftBlob();
  // The head takes 24 bytes and the version and three counts 16 more, so the cut at 40 falls just
  // before the first end. The head is intact, hence Refused and not NotADraftingFile.
  truncated.resize(40);
  const struct {
    TBytes blob;
    TLibraryDraftingResult result;
  } cases[] = {{other, TLibraryDraftingResult::NotADraftingFile},
               {{}, TLibraryDraftingResult::NotADraftingFile},
               {truncated, TLibraryDraftingResult::Refused},
               {ThreeShaftBlob(50001), TLibraryDraftingResult::Refused}};
  // The cases share one document, so a change made by any of them would also show in those that
  // follow.
  for (const auto& c : cases) {
    EXPECT_EQ(UseLibraryDrafting(dm, c.blob), c.result);
    EXPECT_EQ(dm.Doc().ShaftCount, 4);
    EXPECT_EQ(dm.Doc().DraftingRepeat, 4);
    EXPECT_EQ(dm.Doc().PegPlan[0].size(), 4u);
  }
}

}  // namespace
