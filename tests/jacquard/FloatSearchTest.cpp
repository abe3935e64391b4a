/*
 * Checks how floats, runs of equal points longer than a limit along an end or a pick, are marked,
 * listed, counted, browsed and corrected. Tests write a card as text rows, MakeCard turns them
 * into bitmaps, and the functions work through the light views that Card() and Preview() give. The
 * corrections write into the same map, so the text helpers read the result back afterwards.
 * FindAllFloatsByListScan serves as the reference for the faster FindAllFloats.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "JacquardFixture.h"
#include "jacquard/FloatSearch.h"
#include "jacquard/JacquardDesign.h"

namespace float_search_test {

// A card written as rows from the top, '1' weft up (255) and '0' warp up
// (34), with the warp code of each end and the weft code of each row (-1:
// an empty pick).
struct TCard {
  // The views are built on raw pointers to these maps, so a TCard has to outlive them. preview
  // stays null unless a test sets it.
  std::shared_ptr<TZDataBitMap> map, pick, end, preview;
  TFloatCard Card() { return TFloatCard(map.get(), pick.get(), end.get()); }
  TDesignPreview Preview() { return TDesignPreview(preview.get(), map->Width(), map->Height()); }
  // Any value other than 255 reads as '0', so this does not tell 34 from a stray value.
  std::string RowText(int r) const {
    std::string s;
    for (int e = 0; e < map->Width(); ++e) s += map->GetByte(e, r) == 255 ? '1' : '0';
    return s;
  }
  std::string ColumnText(int e) const {
    std::string s;
    for (int r = 0; r < map->Height(); ++r) s += map->GetByte(e, r) == 255 ? '1' : '0';
    return s;
  }
};

TCard MakeCard(const std::vector<std::string>& rows, std::vector<int> warp = {}, std::vector<int> weft = {}) {
  const int w = int(rows[0].size()), h = int(rows.size());
  // Missing codes are filled with 0, so a test lists codes only when it needs several yarns or an
  // empty pick.
  warp.resize(std::size_t(w), 0);
  weft.resize(std::size_t(h), 0);
  TCard c;
  c.map = jacfix::Map8(w, h, 256, 0);
  c.pick = jacfix::Map8(9, h, 256, 255);
  c.end = jacfix::Map8(w, 4, 256, 255);
  for (int r = 0; r < h; ++r) {
    for (int e = 0; e < w; ++e) c.map->SetByte(e, r, rows[std::size_t(r)][std::size_t(e)] == '1' ? 255 : 34);
    const int code = weft[std::size_t(r)];
    // Weft code n is stored as 16 + n, so code 1 becomes 17; an empty pick gets 253 and 254 in the
    // two columns instead.
    c.pick->SetByte(0, r, std::uint8_t(code < 0 ? 253 : 16 + code));
    c.pick->SetByte(1, r, std::uint8_t(code < 0 ? 254 : 16 + code));
  }
  for (int e = 0; e < w; ++e) {
    c.end->SetByte(e, 0, std::uint8_t(warp[std::size_t(e)]));
    c.end->SetByte(e, 1, std::uint8_t(warp[std::size_t(e)]));
  }
  return c;
}

// Plain weave: no float at all, either way.
std::vector<std::string> Plain(int w, int h) {
  // With an odd width or height the first and last points are equal, so a run of 2 crosses the
  // repeat boundary. That stays below the limits used with this pattern.
  std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
  for (int r = 0; r < h; ++r)
    for (int e = 0; e < w; ++e) rows[std::size_t(r)][std::size_t(e)] = (e + r) % 2 ? '0' : '1';
  return rows;
}

// Both bounds are included. Unlike EndRun it neither wraps nor sets the points around the run.
void Column(std::vector<std::string>& rows, int e, int from, int to, char v) {
  for (int r = from; r <= to; ++r) rows[std::size_t(r)][std::size_t(e)] = v;
}

char Other(char v) { return v == '1' ? '0' : '1'; }

// A run of v along end e over rows from..to (wrapping), with the other value
// just before and after it so that it is exactly that long.
void EndRun(std::vector<std::string>& rows, int e, int from, int to, char v) {
  // Both bounds are included and from may be greater than to: with 40 rows, 35 to 9 covers rows
  // 35..39 and 0..9, 15 points. to has to be a valid row or the loop would not end.
  const int h = int(rows.size());
  for (int r = from;; r = (r + 1) % h) {
    rows[std::size_t(r)][std::size_t(e)] = v;
    if (r == to) break;
  }
  // Written after the run, so a run over the whole end would lose points of its own here; it has
  // to be shorter than the end.
  rows[std::size_t((from + h - 1) % h)][std::size_t(e)] = Other(v);
  rows[std::size_t((to + 1) % h)][std::size_t(e)] = Other(v);
}

// The run itself does not wrap, so from must not exceed to; only the two bounding points wrap
// round the pick.
void PickRun(std::vector<std::string>& rows, int r, int from, int to, char v) {
  std::string& row = rows[std::size_t(r)];
  const int w = int(row.size());
  for (int e = from; e <= to; ++e) row[std::size_t(e)] = v;
  row[std::size_t((from + w - 1) % w)] = Other(v);
  row[std::size_t((to + 1) % w)] = Other(v);
}

// q is the view's column and d its row from the top; vw is the view's width.
std::uint32_t MarkAt(const std::vector<std::uint32_t>& marks, int vw, int q, int d) {
  return marks[std::size_t(d) * std::size_t(vw) + std::size_t(q)];
}

TEST(FloatMarks, RunsLongerThanTheLimitAreMarkedInTheirDirectionsColour) {
  const struct {
    const char* what;
    bool alongEnd;
    char value;
    int length;
    std::uint32_t mark;
  } cases[] = {
      {"8 weft-up points along an end", true, '1', 8, 0},
      {"9 weft-up points along an end", true, '1', 9, EndWeftFloatMark},
      {"9 warp-up points along an end", true, '0', 9, EndWarpFloatMark},
      {"9 weft-up points along a pick", false, '1', 9, PickWeftFloatMark},
      {"9 warp-up points along a pick", false, '0', 9, PickWarpFloatMark},
  };
  for (const auto& c : cases) {
    auto rows = Plain(30, 30);
    if (c.alongEnd)
      EndRun(rows, 5, 10, 10 + c.length - 1, c.value);
    else
      PickRun(rows, 12, 4, 4 + c.length - 1, c.value);
    TCard card = MakeCard(rows);
    auto marks = BuildFloatMarks(card.Card(), {}, 0, 0, 30, 30, 8, 8);
    // View row d shows card row d: the view covers the whole card.
    const int q = c.alongEnd ? 5 : 8, d = c.alongEnd ? 14 : 12;
    // The probe sits in the middle of the run of 9: row 14 of rows 10..18, or end 8 of ends 4..12.
    EXPECT_EQ(MarkAt(marks, 30, q, d), c.mark) << c.what;
    int marked = 0;
    for (auto m : marks) marked += m != 0;
    // The total shows that the whole run is marked and nothing else; 8 points at a limit of 8
    // leave no mark at all.
    EXPECT_EQ(marked, c.mark ? c.length : 0) << c.what;
  }
}

TEST(FloatMarks, AFloatReachingIntoTheViewIsMarkedOverItsVisibleRowsOnly) {
  auto rows = Plain(20, 40);
  EndRun(rows, 3, 0, 11, '1');  // card rows 0..11: picks 28..39 from the bottom
  rows[39][3] = '0';
  TCard card = MakeCard(rows);
  // A view of 10 x 5 cells whose lowest pick is 30: card rows 5..9.
  auto marks = BuildFloatMarks(card.Card(), {}, 0, 30, 10, 5, 8, 8);
  // The card has 40 rows, so pick p is at row 39 - p, and picks 30..34 are rows 9..5.
  for (int d = 0; d < 5; ++d) EXPECT_EQ(MarkAt(marks, 10, 3, d), EndWeftFloatMark) << d;
  // Lowest pick 25: card rows 10..14; only rows 10 and 11 of the float show.
  marks = BuildFloatMarks(card.Card(), {}, 0, 25, 10, 5, 8, 8);
  EXPECT_EQ(MarkAt(marks, 10, 3, 0), EndWeftFloatMark);
  EXPECT_EQ(MarkAt(marks, 10, 3, 1), EndWeftFloatMark);
  // View row 2 is card row 12, the opposite point that EndRun put after the float.
  EXPECT_EQ(MarkAt(marks, 10, 3, 2), 0u);
}

TEST(FloatMarks, UncheckedWarpColoursAndEmptyPicksAreNotSearched) {
  auto rows = Plain(12, 30);
  EndRun(rows, 2, 5, 15, '1');  // an end of warp colour 1 (code 0)
  EndRun(rows, 7, 5, 15, '0');  // an end of warp colour 2 (code 1)
  rows[25] = "111111111100";    // an empty pick
  rows[20] = "000000000011";    // a pick of weft colour 1
  std::vector<int> warp(12, 0);
  warp[7] = 1;
  std::vector<int> weft(30, 0);
  weft[25] = -1;
  TCard card = MakeCard(rows, warp, weft);
  // Warp codes first, then weft codes; an empty filter, as in the last search of this test,
  // searches every colour.
  TFloatFilter onlyColour2{{false, true}, {true}};
  auto marks = BuildFloatMarks(card.Card(), onlyColour2, 0, 0, 12, 30, 8, 8);
  EXPECT_EQ(MarkAt(marks, 12, 2, 10), 0u) << "warp colour 1 unchecked";
  EXPECT_EQ(MarkAt(marks, 12, 7, 10), EndWarpFloatMark);
  EXPECT_EQ(MarkAt(marks, 12, 0, 20), PickWarpFloatMark);
  EXPECT_EQ(MarkAt(marks, 12, 0, 25), 0u) << "the empty pick is never searched";

  auto floats = FindAllFloats(card.Card(), 8, 8, onlyColour2);
  // Positions are end and row from the top, with floats along ends listed before those along
  // picks. The pick's run covers ends 0..9, an even length, so its middle is rounded down to 4.
  EXPECT_EQ(floats, (std::vector<TFloatPos>{{7, 10}, {4, 20}}));
  floats = FindAllFloats(card.Card(), 8, 8, {});
  EXPECT_EQ(floats, (std::vector<TFloatPos>{{2, 10}, {7, 10}, {4, 20}}));
}

TEST(FindAllFloats, AFloatAcrossTheRepeatBoundaryIsFoundWholeWithItsMiddleAtTheBottomRow) {
  // End 0: warp up at rows 0..2 and 18..20, alternating between.
  auto rows = Plain(10, 21);
  Column(rows, 0, 0, 2, '0');
  Column(rows, 0, 18, 20, '0');
  // Starts and finishes with '1' at rows 3 and 17, which bounds the wrapped run to exactly 6
  // points.
  for (int r = 3; r <= 17; ++r) rows[std::size_t(r)][0] = (r - 3) % 2 ? '0' : '1';
  TCard card = MakeCard(rows);
  EXPECT_EQ(FindAllFloats(card.Card(), 5, 5, {}), (std::vector<TFloatPos>{{0, 20}}))
      << "rows 18, 19, 20 | 0, 1, 2: the middle is the card's bottom row, pick 0";
  // The limit itself is still allowed; a float has to be longer.
  EXPECT_TRUE(FindAllFloats(card.Card(), 6, 6, {}).empty()) << "6 points are no float with Hauteur 6";
}

TEST(FindAllFloats, EveryFloatIsListedOnceAndWhole) {
  auto rows = Plain(10, 40);
  EndRun(rows, 1, 5, 14, '1');  // inside the card: seen in both halves of the walk
  EndRun(rows, 3, 35, 9, '0');  // 15 points across the boundary, 10 of them at the top
  TCard card = MakeCard(rows);
  auto floats = FindAllFloats(card.Card(), 8, 8, {});
  // The middles: rows 5..14 -> 9; rows 35..39, 0..9 -> 2 (never the top part's 4).
  EXPECT_EQ(floats, (std::vector<TFloatPos>{{1, 9}, {3, 2}}));
  EXPECT_EQ(FindAllFloatsByListScan(card.Card(), 8, 8, {}), floats);
  // Along an end, a weft-up run counts as WarpBack and a warp-up run as WarpFace. Each list has
  // one number per yarn code, here code 0 alone.
  TFloatCounts counts = CountFloats(card.Card(), 8, 8);
  EXPECT_EQ(counts.WarpBack, std::vector<int>{1});
  EXPECT_EQ(counts.WarpFace, std::vector<int>{1});
  EXPECT_EQ(counts.WeftFace, std::vector<int>{0});
}

TEST(FindAllFloats, APointInTheMiddleOfFloatsBothWaysIsListedOnce) {
  auto rows = Plain(20, 20);
  // Rows 2..12 have their middle at 7 and ends 1..11 at 6, so both floats give the position (6,
  // 7).
  EndRun(rows, 6, 2, 12, '1');
  PickRun(rows, 7, 1, 11, '1');
  TCard card = MakeCard(rows);
  EXPECT_EQ(FindAllFloats(card.Card(), 8, 8, {}), (std::vector<TFloatPos>{{6, 7}}));
}

TEST(FindAllFloats, TheHashSetSearchListsWhatTheListScanLists) {
  std::mt19937 random(43);
  for (int round = 0; round < 12; ++round) {
    const int w = 5 + int(random() % 40), h = 5 + int(random() % 40);
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
    for (auto& row : rows)
      for (auto& ch : row) ch = random() % 3 ? '1' : '0';
    // Two points in three are weft up, which makes runs beyond the small limits of 2 to 4 common.
    std::vector<int> warp(static_cast<std::size_t>(w)), weft(static_cast<std::size_t>(h));
    for (auto& c : warp) c = int(random() % 3);
    // Gives codes -1 to 2, so some picks are empty.
    for (auto& c : weft) c = int(random() % 4) - 1;
    TCard card = MakeCard(rows, warp, weft);
    TFloatFilter filter;
    if (round % 2) filter = {{true, false, true}, {false, true, true}};
    const int hl = 2 + int(random() % 3), wl = 2 + int(random() % 3);
    auto fast = FindAllFloats(card.Card(), hl, wl, filter);
    EXPECT_EQ(fast, FindAllFloatsByListScan(card.Card(), hl, wl, filter)) << "round " << round;
    // Two empty lists would also be equal, so each round has to find something.
    EXPECT_FALSE(fast.empty());
  }
  // Long limits over wide cards of long blocks: runs across many words of the masks.
  std::size_t longFloats = 0;
  for (int round = 0; round < 6; ++round) {
    const int w = 150 + int(random() % 200), h = 150 + int(random() % 200);
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
    for (int r = 0; r < h; ++r)
      for (int e = 0; e < w; ++e)
        rows[std::size_t(r)][std::size_t(e)] = ((e / 37 + r / 53 + (e * r) % 7) % 3) ? '1' : '0';
    TCard card = MakeCard(rows);
    const int hl = 30 + int(random() % 100), wl = 30 + int(random() % 100);
    auto fast = FindAllFloats(card.Card(), hl, wl, {});
    EXPECT_EQ(fast, FindAllFloatsByListScan(card.Card(), hl, wl, {})) << "long round " << round;
    longFloats += fast.size();
    auto counts = CountFloats(card.Card(), hl, wl);
    int counted = 0;
    for (const auto* v : {&counts.WarpFace, &counts.WarpBack, &counts.WeftFace, &counts.WeftBack})
      for (int n : *v) counted += n;
    // The list drops duplicate positions and the counts do not, so the counts can only be equal or
    // higher.
    EXPECT_GE(counted, int(fast.size())) << "floats both ways at one point are listed once but counted twice";
  }
  // Keeps the comparison of the long rounds from passing on next to nothing.
  EXPECT_GT(longFloats, 100u);
}

TEST(FindAllFloats, ACardTallerThanTheNarrowCountersIsSearchedAlike) {
  // 70000 picks: the run lengths no longer fit the 16-bit counters.
  auto rows = Plain(4, 70000);
  EndRun(rows, 1, 100, 40099, '1');
  // 10 points at the foot of the card and 21 at the top, 31 in all: the middle is row 69990 + 15 =
  // 70005, which wraps to row 5.
  EndRun(rows, 2, 69990, 20, '0');
  TCard card = MakeCard(rows);
  auto floats = FindAllFloats(card.Card(), 8, 8, {});
  EXPECT_EQ(floats, FindAllFloatsByListScan(card.Card(), 8, 8, {}));
  // The run of 40000 points has an even length, so its middle is rounded down to row 100 + 19999 =
  // 20099.
  EXPECT_EQ(floats, (std::vector<TFloatPos>{{1, 100 + 20000 - 1}, {2, 5}}));
  EXPECT_EQ(CountFloats(card.Card(), 8, 8).WarpBack, std::vector<int>{1});
}

TEST(FindAllFloats, ProgressCountsEveryEndAndPick) {
  TCard card = MakeCard(Plain(30, 700));
  std::vector<int> steps;
  FindAllFloats(card.Card(), 8, 8, {}, [&](int step, int all) {
    // The total is 30 ends plus 700 picks. Steps may skip numbers, but must not go back and must
    // finish at the total.
    EXPECT_EQ(all, 730);
    steps.push_back(step);
  });
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_EQ(steps.back(), 730);
}

TEST(FloatNavigation, FourFloatsWalkFromFirstToLast) {
  TFloatNavigation nav;
  // Before any list is set the label reads 1/1, unlike the 0/0 that an empty list gives.
  EXPECT_EQ(nav.Label(), "1/1");
  EXPECT_FALSE(nav.FirstEnabled());
  nav.SetFloats({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  nav.First();
  EXPECT_EQ(nav.Label(), "1/4");
  EXPECT_FALSE(nav.PreviousEnabled());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(nav.NextEnabled());
    nav.Next();
  }
  EXPECT_EQ(nav.Label(), "4/4");
  EXPECT_FALSE(nav.NextEnabled());
  EXPECT_FALSE(nav.LastEnabled());
  EXPECT_TRUE(nav.PreviousEnabled());
  // Taken at 4/4: the label counts from 1.
  EXPECT_EQ(nav.CurrentFloat(), (TFloatPos{4, 4}));
  nav.Previous();
  EXPECT_EQ(nav.Label(), "3/4");
  nav.Last();
  EXPECT_EQ(nav.Label(), "4/4");
  nav.SetFloats({});
  nav.First();
  EXPECT_EQ(nav.Label(), "0/0") << "no float: nothing to show";
  EXPECT_FALSE(nav.CurrentFloat());
}

TEST(FloatNavigation, AFloatIsCentredInTheCardView) {
  // A float at the first card row: the view's lowest pick near the top of the card.
  EXPECT_EQ(CentreOnFloat({10, 0}, 100, 20, 30).Y, 100 - 1 - 15);
  const auto o = CentreOnFloat({10, 60}, 100, 20, 30);
  EXPECT_EQ(o.X, 0);
  // Row 60 is pick 39, and 39 - 15 = 24 puts it in the middle of picks 24..53.
  EXPECT_EQ(o.Y, 100 - 60 - 15 - 1);
}

// Cards of one end: no pick of one point can float.
TCard OneEnd(const std::string& fromTop) {
  std::vector<std::string> rows;
  for (char ch : fromTop) rows.push_back(std::string(1, ch));
  return MakeCard(rows);
}

// Hauteur limits runs along ends and Largeur those along picks. All codes are ticked, and
// Protected is left at its default for a test to fill.
TFloatCorrection Limits(int hauteur, int largeur, int codes = 1) {
  TFloatCorrection c;
  c.Hauteur = hauteur;
  c.Largeur = largeur;
  c.Warp.assign(std::size_t(codes), true);
  c.Weft.assign(std::size_t(codes), true);
  return c;
}

TEST(FloatCorrection, TheCentreMethodTurnsTheMiddlePointAndRepeatsUntilNothingChanges) {
  // Rows 0..7 warp up, 8..11 weft up: the run of 8 is handled when the scan meets row 8.
  TCard card = OneEnd("000000001111");
  std::vector<int> passes;
  TFloatCorrectionHooks hooks;
  hooks.RepeatPass = [&](int shown) { passes.push_back(shown); };
  auto c = card.Card();
  auto result = CorrectFloatsAtCentre(c, {}, Limits(5, 5), hooks);
  // The middle of rows 0..7 is row 3. That leaves runs of 3, 4 and 4 points, all within the limit
  // of 5, so the repeat pass has nothing to do.
  EXPECT_EQ(card.ColumnText(0), "000100001111");
  EXPECT_TRUE(result.Changed);
  EXPECT_EQ(result.RepeatPasses, 1) << "one repeat pass, which changes nothing";
  EXPECT_EQ(passes, std::vector<int>{2}) << "the status shows the pass as the second";
  EXPECT_EQ(result.Message, "");
}

TEST(FloatCorrection, AFloatAcrossTheBoundaryIsCutAtTheCentreButLeftByTheColourChange) {
  const std::string fromTop = "000001111000";  // rows 9..11 and 0..4 warp up
  TCard card = OneEnd(fromTop);
  // The design colour changes at rows inside the float, so the colour change method has places to
  // cut and still has to leave the float alone.
  card.preview = jacfix::Map8(1, 12, 4, 0);
  card.preview->SetByte(0, 10, 1);
  card.preview->SetByte(0, 2, 2);
  auto c = card.Card();
  // Runs first because it must leave the card untouched, so the centre method then starts from the
  // same card.
  CorrectFloatsAtColourChange(c, card.Preview(), Limits(5, 5));
  EXPECT_EQ(card.ColumnText(0), fromTop);
  CorrectFloatsAtCentre(c, card.Preview(), Limits(5, 5));
  EXPECT_EQ(card.ColumnText(0), "100001111000") << "row 0 is the middle of rows 9..11, 0..4";
}

TEST(FloatCorrection, AnEndOfOneValueIsNeverChanged) {
  TCard card = OneEnd("000000000000");
  card.preview = jacfix::Map8(1, 12, 4, 0);
  // The design colour changes at every row, so a lack of places to cut cannot explain an unchanged
  // end.
  for (int r = 0; r < 12; ++r) card.preview->SetByte(0, r, std::uint8_t(r % 3));
  auto c = card.Card();
  EXPECT_FALSE(CorrectFloatsAtCentre(c, card.Preview(), Limits(5, 5)).Changed);
  EXPECT_FALSE(CorrectFloatsAtColourChange(c, card.Preview(), Limits(5, 5)).Changed);
  EXPECT_EQ(card.ColumnText(0), "000000000000");
}

TEST(FloatCorrection, TheColourChangeMethodCutsWhereTheDesignChanges) {
  // End 0: weft up at rows 2..10; the design turns from colour 1 to 2 at row 6.
  auto rows = Plain(4, 16);
  EndRun(rows, 0, 2, 10, '1');
  TCard card = MakeCard(rows);
  card.preview = jacfix::Map8(4, 16, 4, 1);
  for (int r = 6; r < 16; ++r) card.preview->SetByte(0, r, 2);
  auto c = card.Card();
  auto result = CorrectFloatsAtColourChange(c, card.Preview(), Limits(5, 5));
  EXPECT_TRUE(result.Changed);
  EXPECT_EQ(card.map->GetByte(0, 6), CardWarpUp);
  int changed = 0;
  // Compared with the text the card was made from, so a second cut anywhere on the end would show.
  for (int r = 0; r < 16; ++r) changed += card.map->GetByte(0, r) != (rows[std::size_t(r)][0] == '1' ? 255 : 34);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(result.RepeatPasses, 0) << "no repeat pass";
}

TEST(FloatCorrection, UntickedCodesAndProtectedColoursAreLeft) {
  auto rows = Plain(16, 6);
  rows[1] = "1111111111110000";  // weft code 0
  rows[3] = "0000000000001111";  // weft code 1
  const std::vector<int> weft = {0, 0, 1, 1, 0, 1};
  TCard card = MakeCard(rows, {}, weft);
  TFloatCorrection c = Limits(5, 5, 2);
  // Both rows hold a run of 12 points against a limit of 5; only the tick of their weft code
  // separates them.
  c.Weft = {true, false};
  auto fc = card.Card();
  CorrectFloatsAtCentre(fc, {}, c);
  EXPECT_NE(card.RowText(1), rows[1]);
  EXPECT_EQ(card.RowText(3), rows[3]) << "weft code 1 is not ticked";

  // Protected colours need the design preview.
  card = MakeCard(rows, {}, weft);
  c = Limits(5, 5, 2);
  c.Protected = {false, true};
  // The new card has new maps, and the old view still points into the previous ones, so it has to
  // be made again.
  fc = card.Card();
  auto result = CorrectFloatsAtCentre(fc, {}, c);
  // Without a preview the correction stops before writing, each method with its own message.
  EXPECT_EQ(result.Message, "IDS_6");
  EXPECT_FALSE(result.Changed);
  EXPECT_EQ(card.RowText(1), rows[1]);
  EXPECT_EQ(CorrectFloatsAtColourChange(fc, {}, c).Message, "IDS_3");
  // With the preview, the points of a protected colour stay.
  card.preview = jacfix::Map8(16, 6, 2, 0);
  // Row 3 lies wholly in colour index 1, which the messages below call colour 2, and row 1 in
  // index 0, which is not protected.
  for (int e = 0; e < 16; ++e) card.preview->SetByte(e, 3, 1);
  result = CorrectFloatsAtCentre(fc, card.Preview(), c);
  EXPECT_EQ(card.RowText(3), rows[3]) << "colour 2 is protected";
  EXPECT_NE(card.RowText(1), rows[1]);
}

TEST(FloatCorrection, FloatsThatKeepComingBackStopAfterTwentyRepeatPasses) {
  // With limits of 2, every cut at a middle makes another float somewhere.
  TCard card = MakeCard({"00101", "00001", "00110", "11111", "00000"});
  std::vector<int> shown;
  TFloatCorrectionHooks hooks;
  hooks.RepeatPass = [&](int pass) { shown.push_back(pass); };
  auto c = card.Card();
  auto result = CorrectFloatsAtCentre(c, {}, Limits(2, 2), hooks);
  EXPECT_EQ(result.Message, "IDS_2");
  // The first pass is not counted, so 20 repeats are shown as passes 2 to 21.
  EXPECT_EQ(result.RepeatPasses, 20);
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.front(), 2);
  EXPECT_EQ(shown.back(), 21);
}

}  // namespace float_search_test
