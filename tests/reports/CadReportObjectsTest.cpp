// The program's own report objects, drawn into display items: a few cells,
// lines and texts per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "ReportsFixture.h"
#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/CadReportObjects.h"
#include "reports/CareSymbols.h"
#include "reports/NotationTexts.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFiller.h"
#include "reports/ReportTemplate.h"

namespace {

constexpr TReportColor CadTestRed = 0xFF0000;

template <class T>
T CadTestObject(double widthMm, double heightMm) {
  T o;
  o.Box = {0, 0, widthMm * ReportUnitsPerMm, heightMm * ReportUnitsPerMm};
  return o;
}

// Tests that switch the language leave the store in French, as they found it.
struct TFrenchAfterwards {
  ~TFrenchAfterwards() { TTranslationStore::Instance().SetLanguage(1); }
};

std::vector<std::string> CadTexts(const TCadPicture& p) {
  std::vector<std::string> out;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Text) out.push_back(i.Text);
  return out;
}

// The last rectangle drawn at the box, whether a rectangle of its own or a
// cell of a row of cells.
std::optional<TDisplayItem> CadRectAt(const TCadPicture& p, int x, int y, int w, int h) {
  std::optional<TDisplayItem> found;
  for (auto& i : p.Items) {
    if (i.Kind == TDisplayKind::Rect && i.X == x && i.Y == y && i.W == w && i.H == h) found = i;
    if (i.Kind != TDisplayKind::Cells || !i.Image || i.Y != y || i.H != h) continue;
    const int n = i.Image->Width;
    for (int k = 0; k < n; ++k) {
      if (i.X + k * i.W / n != x || i.W / n != w) continue;
      const std::uint8_t* px = &i.Image->Rgba[std::size_t(k) * 4];
      TDisplayItem cell = DisplayRect(x, y, w, h, i.PenWidth, TReportColor(px[0] << 16 | px[1] << 8 | px[2]), i.Pen);
      cell.Filled = px[3] != 0;
      found = cell;
    }
  }
  return found;
}

bool CadHasText(const TCadPicture& p, const std::string& text) {
  auto t = CadTexts(p);
  return std::find(t.begin(), t.end(), text) != t.end();
}

// A peg plan of picks x shafts with pick p raising shaft raised(p).
void CadSetPegPlan(TFabricDocument& d, int picks, int shafts, const std::function<int(int)>& raised) {
  d.ShaftCount = shafts;
  d.PegPlanPicks = picks;
  d.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(shafts), 1));
  for (int p = 0; p < picks; ++p) d.PegPlan[std::size_t(p)][std::size_t(raised(p))] = 0;
}

}  // namespace

TEST(CadWeaveObject, TwentyFivePicksPerColumnAtFiftyMillimetresWithLabelsFromTen) {
  TReportsFixture f;
  auto& d = f.D();
  CadSetPegPlan(d, 30, 4, [](int p) { return p % 4; });
  auto o = CadTestObject<TCadWeaveObject>(100, 50);
  const TCadPicture p = DrawWeavePicture(f.Dm, o);
  EXPECT_EQ(p.W, 1000);
  EXPECT_EQ(p.H, 500);
  // Pick 0 on the bottom row, shaft 0 raised; pick 24 on the top row.
  const auto first = CadRectAt(p, 0, 480, 20, 20);
  ASSERT_NE(first, std::nullopt);
  EXPECT_EQ(first->Fill, ReportBlack);
  ASSERT_NE(CadRectAt(p, 0, 0, 20, 20), std::nullopt);  // pick 24, shaft 0
  // Pick 25 starts the second column, 2 mm x (4 + 1) to the right, raising shaft 1.
  const auto second = CadRectAt(p, 100 + 20, 480, 20, 20);
  ASSERT_NE(second, std::nullopt);
  EXPECT_EQ(second->Fill, ReportBlack);
  EXPECT_EQ(CadRectAt(p, 100, 480, 20, 20)->Fill, ReportWhite);
  // Pick 0's label has no room below the bottom row; 10 and 20 are written.
  EXPECT_EQ(CadTexts(p), (std::vector<std::string>{"10", "20"}));

  o.Reverse = true;
  const TCadPicture r = DrawWeavePicture(f.Dm, o);
  EXPECT_EQ(CadRectAt(r, 60, 480, 20, 20)->Fill, ReportBlack);
}

TEST(CadPegPlanObject, RepeatedPicksDrawOnceUnderOneRedBracket) {
  TReportsFixture f;
  auto& d = f.D();
  // A, then (B C) four times, then D.
  CadSetPegPlan(d, 10, 4, [](int p) { return p == 0 ? 0 : p == 9 ? 3 : 1 + (p + 1) % 2; });
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadPegPlanObject>(100, 50);
  const std::string notation = BuildPegPlanNotation(f.Dm, 10, false, true);
  ASSERT_NE(notation.find("4("), std::string::npos) << notation;
  const TCadPicture p = DrawPegPlanPicture(f.Dm, o);
  // Four rows: the shaft cells of column 0's four rows (L = 2: shafts from 4c).
  const int c = 20, K = 25;
  for (int j = 0; j < 4; ++j) EXPECT_NE(CadRectAt(p, 4 * c, (K - j - 1) * c, c, c), std::nullopt) << j;
  EXPECT_EQ(CadRectAt(p, 4 * c, (K - 5) * c, c, c), std::nullopt);
  int labels = 0, red = 0;
  for (auto& i : p.Items) {
    if (i.Kind == TDisplayKind::Text && i.Text.find(" x") != std::string::npos) {
      ++labels;
      EXPECT_EQ(i.Text, "4 x");
      EXPECT_EQ(i.Font.Color, CadTestRed);
    }
    if (i.Kind == TDisplayKind::Line && i.Pen == CadTestRed) ++red;
  }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(red, 3);  // tick, line, tick
  // The bracket's line three cells right of the shafts, from the bottom of row 1 to the top of row 2.
  const int lineX = (2 + 2 + 4) * c + 3 * c;
  const bool found = std::any_of(p.Items.begin(), p.Items.end(), [&](const TDisplayItem& i) {
    return i.Kind == TDisplayKind::Line && i.X == lineX && i.W == 0 && i.Y == (K - 1) * c && i.H == -2 * c;
  });
  EXPECT_TRUE(found);
}

TEST(CadPegPlanObject, PickWithoutWeftDrawsItsShaftsWhite) {
  TReportsFixture f;
  auto& d = f.D();
  CadSetPegPlan(d, 2, 2, [](int p) { return p; });
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 0, d.WeftSequence[1] = 255;
  auto o = CadTestObject<TCadPegPlanObject>(100, 10);
  o.NewStyle = false;
  const TCadPicture p = DrawPegPlanPicture(f.Dm, o);
  const int c = 20, K = 5;
  EXPECT_EQ(CadRectAt(p, 4 * c, (K - 1) * c, c, c)->Fill, ReportBlack);
  EXPECT_EQ(CadRectAt(p, 5 * c, (K - 2) * c, c, c)->Fill, ReportWhite);
}

TEST(CadDraftingObject, LastThreadsWithSelvedgesEndAtTheWarpsLastEnd) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 8;
  d.DraftingRepeat = 48;
  for (int e = 0; e < 48; ++e) d.Drafting[std::size_t(e)] = e % 8;
  d.TotalEnds = 1000;
  d.RightSelvedgeEnds = 20;
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadDraftingObject>(200, 40);
  o.LastThreads = o.PrintSelvedges = true;
  o.ShowYarnColor = false;
  o.Zoom = 1;  // 0.2 mm cells: 1000 threads per band
  const TCadPicture p = DrawDraftingPicture(f.Dm, o);
  const int c = 2, S = 8, dentY = (1 + S + 1) * c;
  int dents = 0;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Rect && i.Y == dentY && i.H == c) ++dents;
  // o = 980 mod 48 + 20 = 40 extra threads: 88 in all, unless grouped into brackets.
  int bracketed = 0;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Text && i.Text.find(" x") != std::string::npos) ++bracketed;
  if (bracketed == 0) EXPECT_EQ(dents, 88);
  else EXPECT_LT(dents, 88);
  // The band fills from the right.
  EXPECT_NE(CadRectAt(p, (1000 - 1) * c, dentY, c, c), std::nullopt);
}

TEST(CadDraftingObject, ThreadCellTakesItsBeamColourAndBlackOnBeamZero) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 2;
  d.DraftingRepeat = 2;
  d.Drafting[0] = 0, d.Drafting[1] = 1;
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0, d.WarpSequence[1] = 1;
  d.WarpColourCount = 2;
  d.WarpBeams[1] = 2;
  f.Dm.RepeatAllSequences();
  f.Dm.Settings.FirstShaftAtTop = true;
  auto o = CadTestObject<TCadDraftingObject>(100, 40);
  o.ShowYarnColor = false;
  const TCadPicture p = DrawDraftingPicture(f.Dm, o);
  const int c = 20;
  EXPECT_EQ(CadRectAt(p, 0, 1 * c, c, c)->Fill, ReportBlack);
  EXPECT_NE(CadRectAt(p, c, 2 * c, c, c)->Fill, ReportBlack);
  EXPECT_NE(CadRectAt(p, c, 2 * c, c, c)->Fill, ReportWhite);
  EXPECT_EQ(CadRectAt(p, c, 1 * c, c, c)->Fill, ReportWhite);
}

TEST(CadAspectFit, RowsAndColumnsFollowTheObjectsAspect) {
  // 12 rows of columns 4 cells wide into a square: e = 8 gives 8 / 8; twice as high:
  EXPECT_EQ(FitRowsToAspect(12, 4, 100, 100), 8);
  EXPECT_EQ(FitRowsToAspect(12, 4, 200, 100), 11);  // 11 / 8 is nearer 2 than 12 / 4
  EXPECT_EQ(FitRowsToAspect(1, 4, 100, 100), 1);
  // Bands of 4 cells into a wide object: many threads per band.
  EXPECT_EQ(FitColumnsToAspect(12, 4, 300, 100), 12);
  EXPECT_EQ(FitRowsToAspect(0, 4, 100, 100), 1);
}

TEST(CadPatternObject, WeftRunsListCountLetterAndTheRepeatTotal) {
  TReportsFixture f;
  auto& d = f.D();
  d.WeftColourCount = 2;
  d.WeftRepeat = 24;
  for (int i = 0; i < 24; ++i) d.WeftSequence[std::size_t(i)] = i < 12 ? 0 : 1;
  d.WeftYarnFiles[0][0] = "/yarns/Laine.fil";
  d.WeftYarnFiles[0][1] = "/yarns/Soie.fil";
  d.WeftYarnParams[0][0].IsVirtual = d.WeftYarnParams[0][1].IsVirtual = false;
  d.WeftColourway = 0;
  auto o = CadTestObject<TCadPatternObject>(100, 100);
  o.Pattern = TCadPatternType::Weft;
  o.ShowRepeat = false;
  o.ShowHeader = false;
  bool overflow = true;
  const TCadPicture p = DrawPatternPicture(f.Dm, o, {}, &overflow);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(CadTexts(p), (std::vector<std::string>{"12 A   Laine", "12 B   Soie", "24" + LangText("IDS_342")}));
}

TEST(CadPatternObject, TheYarnCaptionsOfTheHeaderAreTheSheetsOwnInEachLanguage) {
  TFrenchAfterwards guard;
  TReportsFixture f;
  auto& d = f.D();
  d.WeftColourCount = 1;
  d.WeftRepeat = 4;
  for (int i = 0; i < 4; ++i) d.WeftSequence[std::size_t(i)] = 0;
  d.WarpColourCount = 1;
  d.WarpRepeat = 4;
  for (int i = 0; i < 4; ++i) d.WarpSequence[std::size_t(i)] = 0;
  f.Dm.RepeatAllSequences();
  const struct {
    int language;
    const char *weft, *warp;
  } cases[] = {{1, "Trame A : ", "Fil A : "}, {3, "Schuss A: ", "Faden A: "}, {8, "纬纱 A： ", "纱线 A： "}};
  for (const auto& c : cases) {
    TTranslationStore::Instance().SetLanguage(c.language);
    for (const bool weft : {true, false}) {
      auto o = CadTestObject<TCadPatternObject>(400, 200);
      o.Pattern = weft ? TCadPatternType::Weft : TCadPatternType::Warp;
      o.ShowRepeat = false;
      o.ShowHeader = true;
      const auto texts = CadTexts(DrawPatternPicture(f.Dm, o, {}));
      const std::string caption = weft ? c.weft : c.warp;
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(caption, 0) == 0; }))
          << c.language << " " << caption << " in " << (texts.empty() ? "" : texts.front());
    }
  }
}

TEST(CadPatternObject, LengthsInMillimetresRoundHalvesToEvenAndStayAtLeastOneTenth) {
  EXPECT_EQ(PatternLengthText(12, 30), "4");
  EXPECT_EQ(PatternLengthText(1, 30), "0.3");
  EXPECT_EQ(PatternLengthText(1, 40), "0.2");
  EXPECT_EQ(PatternLengthText(1, 1000), "0.1");
  EXPECT_EQ(PatternLengthText(1, 0), "0.1");
}

TEST(CadPatternObject, NoRoomBelowTheLegendIsReportedAsOverflow) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 10;
  d.WarpRepeat = 10;
  for (int i = 0; i < 10; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i);
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadPatternObject>(100, 40);
  o.ShowRepeat = false;
  bool overflow = false;
  (void)DrawPatternPicture(f.Dm, o, {}, &overflow);
  EXPECT_TRUE(overflow);

  // The filler lays it out on a taller frame that the box holds scaled
  // down: every row is there and nothing is reported.
  TReportFiller filler(f.Dm);
  TReportContext context;
  filler.BeforePrint(o, context);
  EXPECT_TRUE(f.Ui.Messages.empty());
  const auto texts = CadTexts(o.Picture);
  for (const char* row : {"1 A", "1 J"})
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(row, 0) == 0; })) << row;
  EXPECT_GT(o.Picture.H, o.FrameHeight());
}

// The list of a warp on two beams runs into a second column with its extra
// ends: the totals follow the extra ends there, and a row too long for its
// column is written smaller; no text runs into another or into a patch.
TEST(CadPatternObject, TotalsFollowTheExtraEndsAndRowsKeepToTheirColumns) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  d.WarpRepeat = 6;
  const std::uint8_t slots[] = {0, 0, 0, 1, 2, 2};
  for (int i = 0; i < 6; ++i) d.WarpSequence[std::size_t(i)] = slots[i];
  d.TotalEnds = 62;  // ten repeats and two extra ends
  d.WarpBeams[2] = 1;
  d.WarpYarnParams[std::size_t(d.WarpColourway)][1].IsVirtual = true;
  d.WarpYarnFiles[std::size_t(d.WarpColourway)][1] = "Coton peigné retors deux bouts écru naturel";
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadPatternObject>(100, 16);
  o.ShowHeader = false;
  bool overflow = true;
  const TCadPicture p = DrawPatternPicture(f.Dm, o, "3A1B2C", &overflow);
  ASSERT_FALSE(overflow);
  std::vector<const TDisplayItem*> texts, patches;
  for (const auto& i : p.Items) {
    if (i.Kind == TDisplayKind::Text) texts.push_back(&i);
    if (i.Kind == TDisplayKind::Rect && i.Filled) patches.push_back(&i);
  }
  const auto words = [](const TDisplayItem& t) {
    TDisplayItem box = t;
    box.W = int(std::lround(MeasureReportText(t.Text, t.Font) * 10 / ReportUnitsPerMm));
    return box;
  };
  const auto cross = [](const TDisplayItem& a, const TDisplayItem& b) {
    return std::min(a.X + a.W, b.X + b.W) > std::max(a.X, b.X) && std::min(a.Y + a.H, b.Y + b.H) > std::max(a.Y, b.Y);
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(cross(words(*texts[i]), words(*texts[j]))) << texts[i]->Text << " / " << texts[j]->Text;
    for (const TDisplayItem* patch : patches) EXPECT_FALSE(cross(words(*texts[i]), *patch)) << texts[i]->Text;
  }
  // The extra ends and the whole warp's total stand in the second column.
  const int second = 100 + o.FrameWidth() / 3;
  const auto at = [&](const std::string& start) -> const TDisplayItem* {
    for (const TDisplayItem* t : texts)
      if (t->Text.rfind(start, 0) == 0) return t;
    return nullptr;
  };
  const TDisplayItem *extra = at("2 A"), *whole = at(" + 2"), *longRow = at("1 B");
  ASSERT_TRUE(extra && whole && longRow);
  EXPECT_EQ(extra->X, second + 100);
  EXPECT_EQ(whole->X, second);
  EXPECT_LT(longRow->Font.Size, extra->Font.Size);
}

namespace {

// The large sample's warp: 6(4A2B3C1D)12E over 4200 ends, five yarns of one name.
void CadLargeSampleWarp(TReportsFixture& f, const std::string& yarnName) {
  auto& d = f.D();
  d.WarpColourCount = 5;
  d.WarpRepeat = 0;
  for (int g = 0; g < 6; ++g)
    for (const auto& [slot, n] : {std::pair{0, 4}, {1, 2}, {2, 3}, {3, 1}})
      for (int k = 0; k < n; ++k) d.WarpSequence[std::size_t(d.WarpRepeat++)] = std::uint8_t(slot);
  for (int k = 0; k < 12; ++k) d.WarpSequence[std::size_t(d.WarpRepeat++)] = 4;
  d.TotalEnds = 4200;
  for (int slot = 0; slot < 5; ++slot) {
    d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(slot)].IsVirtual = true;
    d.WarpYarnFiles[std::size_t(d.WarpColourway)][std::size_t(slot)] = yarnName;
  }
  f.Dm.RepeatAllSequences();
}

}  // namespace

// The large sample's warp with short names: the next column's group count
// stands beside a row of the first column, which alone is written smaller to
// keep clear of it; the others keep a size that can be read.
TEST(CadPatternObject, ARowBesideTheNextColumnsBracketKeepsClearOfIt) {
  TReportsFixture f;
  CadLargeSampleWarp(f, "White");
  auto o = CadTestObject<TCadPatternObject>(94, 24);
  o.ShowHeader = false;
  const TCadPicture p = DrawPatternPicture(f.Dm, o, "6(4A2B3C1D)12E");
  // The rows of a column start at one x.
  std::map<int, std::vector<const TDisplayItem*>> columns;
  std::vector<TDisplayItem> texts;
  for (const auto& i : p.Items) {
    if (i.Kind != TDisplayKind::Text) continue;
    if (i.Text.find("White") != std::string::npos) columns[i.X].push_back(&i);
    TDisplayItem box = i;
    box.W = int(std::lround(MeasureReportText(i.Text, i.Font) * 10 / ReportUnitsPerMm));
    texts.push_back(box);
  }
  ASSERT_EQ(columns.size(), 2u);
  const auto& first = columns.begin()->second;
  const auto& second = columns.rbegin()->second;
  ASSERT_EQ(first.size(), 5u);
  const auto smaller = std::count_if(first.begin(), first.end(), [&](const TDisplayItem* row) { return row->Font.Size < second[0]->Font.Size; });
  EXPECT_EQ(smaller, 1) << "only the row beside the bracket's count";
  for (const TDisplayItem* row : second) EXPECT_EQ(row->Font.Size, 80) << row->Text;
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const TDisplayItem &a = texts[i], &b = texts[j];
      EXPECT_FALSE(std::min(a.X + a.W, b.X + b.W) > std::max(a.X, b.X) && std::min(a.Y + a.H, b.Y + b.H) > std::max(a.Y, b.Y))
          << a.Text << " / " << b.Text;
    }
}

// The large sample's warp: a group of four yarns six times and twelve ends,
// then 24 extra ends as a group of two that starts the next column. Each
// bracket stands beside its own rows, and none runs into a row of the
// column before it, however long the yarn names.
TEST(CadPatternObject, NestedBracketsStandBesideTheirRowsClearOfTheColumnBefore) {
  TReportsFixture f;
  auto& d = f.D();
  CadLargeSampleWarp(f, "Coton peigné retors deux bouts");
  for (const bool weft : {false, true}) {
    SCOPED_TRACE(weft ? "weft" : "warp");
    if (weft) {
      d.WeftColourCount = 5;
      d.WeftRepeat = d.WarpRepeat;
      for (int i = 0; i < d.WarpRepeat; ++i) d.WeftSequence[std::size_t(i)] = d.WarpSequence[std::size_t(i)];
      for (int slot = 0; slot < 5; ++slot) {
        d.WeftYarnParams[std::size_t(d.WeftColourway)][std::size_t(slot)].IsVirtual = true;
        d.WeftYarnFiles[std::size_t(d.WeftColourway)][std::size_t(slot)] = "Coton peigné retors deux bouts";
      }
    }
    // Seven lines a column: the warp's first column ends with its totals.
    auto o = CadTestObject<TCadPatternObject>(100, 24);
    o.ShowHeader = false;
    o.Pattern = weft ? TCadPatternType::Weft : TCadPatternType::Warp;
    bool overflow = true;
    // The weft's second column opens its group on the first column's last line.
    const TCadPicture p = DrawPatternPicture(f.Dm, o, weft ? "4A2B3C1D12E1A1B2(4A2B3C1D)4A" : "6(4A2B3C1D)12E", &overflow);
    ASSERT_FALSE(overflow);
    std::vector<TDisplayItem> texts, swatches, lines;
    for (const auto& i : p.Items) {
      if (i.Kind == TDisplayKind::Text) {
        TDisplayItem box = i;
        box.W = int(std::lround(MeasureReportText(i.Text, i.Font) * 10 / ReportUnitsPerMm));
        texts.push_back(box);
      }
      if (i.Kind == TDisplayKind::Rect && i.Filled && i.W == 80) swatches.push_back(i);
      if (i.Kind == TDisplayKind::Line) lines.push_back(i);
    }
    const auto cross = [](const TDisplayItem& a, const TDisplayItem& b) {
      return std::min(a.X + a.W, b.X + b.W) > std::max(a.X, b.X) && std::min(a.Y + a.H, b.Y + b.H) > std::max(a.Y, b.Y);
    };
    int ticks = 0;
    for (const auto& l : lines) {
      const int x1 = std::min(l.X, l.X + l.W), x2 = std::max(l.X, l.X + l.W), y1 = std::min(l.Y, l.Y + l.H),
                y2 = std::max(l.Y, l.Y + l.H);
      for (const auto& t : texts)
        EXPECT_FALSE(x1 < t.X + t.W && x2 > t.X && y1 < t.Y + t.H && y2 > t.Y)
            << "a line at " << x1 << "," << y1 << " runs into " << t.Text << " at " << t.X << "," << t.Y;
      // A bracket's tick points at a row's patch of its own column.
      if (l.H != 0 || x2 - x1 != 23) continue;
      ++ticks;
      EXPECT_TRUE(std::any_of(swatches.begin(), swatches.end(), [&](const TDisplayItem& s) {
        return (s.X - x2 == 2 || s.X - x2 == 22) && y1 >= s.Y && y1 <= s.Y + s.H;
      })) << "a tick at " << x1 << "," << y1 << " stands beside no row";
    }
    EXPECT_GE(ticks, weft ? 2 : 4);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(cross(texts[i], texts[j])) << texts[i].Text << " / " << texts[j].Text;
  }
}

TEST(CadPatternObject, ReversedWarpIsDrawnWithoutChangingTheStoredWarp) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 2;
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0, d.WarpSequence[1] = 0, d.WarpSequence[2] = 1;
  f.Dm.RepeatAllSequences();
  const std::string stored = "2A1B";
  const auto before = std::vector<std::uint8_t>(&d.WarpSequence[0], &d.WarpSequence[0] + 3);
  auto o = CadTestObject<TCadPatternObject>(100, 100);
  o.ShowHeader = false;
  o.DontShowName = true;
  o.ReverseWarpPattern = true;
  const TCadPicture p = DrawPatternPicture(f.Dm, o, stored);
  const auto texts = CadTexts(p);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "1 B");
  EXPECT_EQ(texts[1], "2 A");
  EXPECT_EQ(std::vector<std::uint8_t>(&d.WarpSequence[0], &d.WarpSequence[0] + 3), before);
  EXPECT_EQ(stored, "2A1B");
}

TEST(CadPatternObject, RepeatGroupsDrawBracketsWithTheirCount) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 2;
  auto o = CadTestObject<TCadPatternObject>(100, 100);
  o.ShowHeader = false;
  o.DontShowName = true;
  o.ShowExtraYarns = false;
  // Three levels of groups read whole.
  const TCadPicture p = DrawPatternPicture(f.Dm, o, "3(2(4(1A1B)2B)1A)xyz");
  const auto t = CadTexts(p);
  for (const char* want : {"3", "2", "4", "1 A", "1 B", "2 B"}) EXPECT_TRUE(CadHasText(p, want)) << want;
  EXPECT_EQ(std::count(t.begin(), t.end(), "1 A"), 2);
  int bracket = 0;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Line && i.Pen == o.BracketColor) ++bracket;
  EXPECT_GE(bracket, 4);  // the outer group's opening and closing ticks and lines
}

TEST(CadPaletteObject, PatchWidthsFollowTheColourCountOrTheMaximum) {
  TReportsFixture f;
  auto& d = f.D();
  d.WeftColourCount = 9;
  // Slot 8 is no pick's: no patch.
  d.WeftRepeat = 8;
  for (int i = 0; i < 8; ++i) d.WeftSequence[std::size_t(i)] = std::uint8_t(i);
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadPaletteObject>(100, 10);
  o.Weft = true;
  o.ShowYarnName = false;
  TCadPicture p = DrawPalettePicture(f.Dm, o);
  ASSERT_EQ(p.Items.size(), 8u);
  EXPECT_EQ(p.Items[1].X, 125);
  EXPECT_EQ(p.Items[1].W, 125);
  o.SmallRectangleMode = true;
  p = DrawPalettePicture(f.Dm, o);
  EXPECT_EQ(p.Items[1].W, 62);
  EXPECT_EQ(p.Items[7].X + p.Items[7].W, 8 * 62);  // the strip stays half empty

  // No colours, or no room for any: nothing, and no division by zero.
  o.NBColorMax = 0;
  EXPECT_TRUE(DrawPalettePicture(f.Dm, o).Empty());
  o.SmallRectangleMode = false;
  d.WeftColourCount = 0;
  EXPECT_TRUE(DrawPalettePicture(f.Dm, o).Empty());
}

TEST(CadPaletteObject, NameTakesThePatchComplementOrBlackBelowThePatch) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 1;
  auto o = CadTestObject<TCadPaletteObject>(100, 10);
  const TColor c = f.Dm.GetWarpYarnColor(d.WarpColourway, 0);
  TCadPicture p = DrawPalettePicture(f.Dm, o);
  ASSERT_EQ(p.Items.size(), 2u);
  const TReportColor patch = p.Items[0].Fill;
  EXPECT_EQ(patch, (TReportColor(RedOf(c)) << 16) | (TReportColor(GreenOf(c)) << 8) | BlueOf(c));
  EXPECT_EQ(p.Items[1].Font.Color, 0xFFFFFF - patch);
  o.TextBelowPatch = true;
  p = DrawPalettePicture(f.Dm, o);
  EXPECT_EQ(p.Items[1].Font.Color, ReportBlack);
  // The name's row lies under the patch, inside the frame.
  EXPECT_EQ(p.Items[1].Y, 40 + (40 - p.Items[1].H) / 2);
  EXPECT_LE(p.Items[1].Y + p.Items[1].H, p.H);
}

// A name taller or wider than its patch is written smaller inside it, as a
// long text in a table's cell, and the patches keep their widths.
TEST(CadPaletteObject, ANameTooLargeForItsPatchIsWrittenSmallerInsideIt) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 1;
  d.WarpYarnParams[std::size_t(d.WarpColourway)][0].Description = "Coton peigné retors deux bouts écru naturel";
  auto o = CadTestObject<TCadPaletteObject>(100, 10);
  o.Font.Size = 400;
  const TCadPicture p = DrawPalettePicture(f.Dm, o);
  ASSERT_EQ(p.Items.size(), 2u);
  const TDisplayItem &patch = p.Items[0], &name = p.Items[1];
  EXPECT_EQ(patch.W, 1000);
  EXPECT_EQ(patch.H, 40);
  EXPECT_EQ(name.Text, "Coton peigné retors deux bouts écru naturel");
  EXPECT_LT(name.Font.Size, 400);
  const double words = MeasureReportText(name.Text, name.Font) * 10 / ReportUnitsPerMm;
  EXPECT_GE(name.X, patch.X + 5);
  EXPECT_LE(name.X + words, patch.X + patch.W - 5);
  EXPECT_GE(name.Y, patch.Y);
  EXPECT_LE(name.Y + name.H, patch.Y + patch.H);
}

// Names too long for their patches even at six points as printed: on more
// lines at six points or more where the patches are tall enough as printed,
// else whole down to four points, else one line as large as the patch
// lets that ends in an ellipsis; each line inside its patch every way.
TEST(CadPaletteObject, ALongNameGoesOnMoreLinesAtSixPointsAsPrintedThenSmallerThenEndsInAnEllipsis) {
  TReportsFixture f;
  UseLongWarpYarnNames(f);
  const auto& names = LongWarpYarnNames;
  const std::string ellipsis = "\xE2\x80\xA6";
  enum TForm { Wrapped, Smaller, Cut };
  struct {
    double WidthMm;
    TForm Form;
  } cases[] = {{190, Wrapped}, {94, Smaller}, {70, Cut}};
  for (const auto& c : cases) {
    auto o = CadTestObject<TCadPaletteObject>(c.WidthMm, 20);
    const double scale = c.WidthMm / 100;
    const TCadPicture p = DrawPalettePicture(f.Dm, o);
    for (int i = 0; i < 4; ++i) {
      std::string joined;
      int lines = 0;
      for (const auto& t : p.Items) {
        if (t.Kind != TDisplayKind::Text || t.X < i * 250 || t.X >= (i + 1) * 250) continue;
        ++lines;
        joined += (joined.empty() ? "" : " ") + t.Text;
        // A cut line is as tall as its patch lets, here just under six points.
        EXPECT_GE(t.Font.Size * scale, c.Form == Wrapped ? 59.5 : c.Form == Smaller ? 39.5 : 55) << c.WidthMm << ": " << t.Text;
        EXPECT_LE(t.X + MeasureReportText(t.Text, t.Font) * 10 / ReportUnitsPerMm, (i + 1) * 250 - 5 + 0.5) << t.Text;
        EXPECT_TRUE(t.Y >= 0 && t.Y + t.H <= 40) << t.Text;
      }
      const std::string& name = names[std::size_t(i)];
      if (c.Form == Wrapped) {
        EXPECT_GE(lines, 2);
      }
      if (c.Form != Cut) {
        EXPECT_EQ(joined, name) << c.WidthMm;
      } else {
        EXPECT_EQ(lines, 1);
        ASSERT_GT(joined.size(), ellipsis.size());
        EXPECT_EQ(joined.substr(joined.size() - ellipsis.size()), ellipsis);
        EXPECT_EQ(name.rfind(joined.substr(0, joined.size() - ellipsis.size()), 0), 0u) << joined;
      }
    }
  }
}

TEST(CadPaletteObject, ComplementOfAKnownColour) {
  // (200, 30, 60) gives (55, 225, 195).
  EXPECT_EQ(0xFFFFFF - 0xC81E3Cu, 0x37E1C3u);
}

// A text as wide as its frame, scaled into boxes whose scale rounds its
// size up or down: it never ends past the box, a size rounded up that would
// is taken down by one, and a size rounded down is left as it was.
TEST(CadPicture, ATextAsWideAsItsFrameEndsInsideEveryBoxItIsScaledInto) {
  TDisplayFont font;
  font.Size = 80;
  const std::string text = "Fil A : MOHAIR KID SOIE BOUCLETTE GRIS MOYEN FIN     1 fils";
  const int width = int(std::ceil(MeasureReportText(text, font) * 10 / ReportUnitsPerMm));
  const TCadPicture p{width, 50, {DisplayText(0, 0, width, 40, text, font)}};
  int roundedUp = 0;
  for (int percent = 50; percent <= 100; ++percent) {
    const double scale = percent / 100.0;
    const TReportRect box{20, 10, width * scale * ReportUnitsPerMm / 10, 50 * scale * ReportUnitsPerMm / 10};
    TDisplayPage page;
    PlaceCadPicture(p, box, page, box);
    ASSERT_EQ(page.Items.size(), 1u);
    const TDisplayItem& t = page.Items[0];
    const double right = (box.X + box.W) * 10 / ReportUnitsPerMm;
    EXPECT_LE(t.X + MeasureReportText(t.Text, t.Font) * 10 / ReportUnitsPerMm, right + 1e-6) << percent << "%";
    const double exact = 80 * box.H * 10 / ReportUnitsPerMm / 50;
    const int nearest = int(std::lround(exact));
    if (nearest <= exact) {
      EXPECT_EQ(t.Font.Size, nearest) << percent << "%";
    } else {
      ++roundedUp;
      EXPECT_GE(t.Font.Size, nearest - 1) << percent << "%";
    }
  }
  EXPECT_GT(roundedUp, 10);
}

TEST(CadRulerObject, OneTickPerMillimetre) {
  for (auto [orientation, w, h, ticks] : {std::tuple{TCadRulerOrientation::Horizontal, 100.0, 5.0, 100},
                                          std::tuple{TCadRulerOrientation::VerticalFlipped, 5.0, 20.0, 20}}) {
    auto o = CadTestObject<TCadRulerObject>(w, h);
    o.Orientation = orientation;
    EXPECT_EQ(DrawRulerPicture(o).Items.size(), std::size_t(ticks));
  }
}

TEST(CadReportFiller, JacquardFabricKeepsTheLiftingPlanPicturesWhileThePatternFills) {
  TReportsFixture f;
  auto& d = f.D();
  d.JacquardMode = true;
  TReportFiller filler(f.Dm);
  TReportContext context;
  TCadPicture previous{10, 10, {DisplayLine(0, 0, 10, 10, 1)}};
  auto weave = CadTestObject<TCadWeaveObject>(50, 50);
  auto peg = CadTestObject<TCadPegPlanObject>(50, 50);
  auto drafting = CadTestObject<TCadDraftingObject>(50, 50);
  auto drawdown = CadTestObject<TCadDrawDownObject>(50, 50);
  auto pattern = CadTestObject<TCadPatternObject>(100, 100);
  for (TCadPictureObject* o : std::initializer_list<TCadPictureObject*>{&weave, &peg, &drafting, &drawdown, &pattern}) {
    o->Picture = previous;
    filler.BeforePrint(*o, context);
  }
  EXPECT_EQ(weave.Picture, previous);
  EXPECT_EQ(peg.Picture, previous);
  EXPECT_EQ(drafting.Picture, previous);
  EXPECT_EQ(drawdown.Picture, previous);
  EXPECT_NE(pattern.Picture, previous);
  // The numeric peg plan keeps its text too; the drafting memo fills for every fabric.
  TCadPegPlanTextObject pegText;
  pegText.Text = "previous";
  pegText.Box = {0, 0, 200, 100};
  filler.BeforePrint(pegText, context);
  EXPECT_EQ(pegText.Text, "previous");
  TCadSequenceTextObject drafting2;
  drafting2.YarnType = TCadSequenceTextType::Drafting;
  drafting2.Text = "previous";
  filler.BeforePrint(drafting2, context);
  EXPECT_EQ(drafting2.Text, f.Dm.BuildDraftingText());
}

TEST(CadReportObjects, TemplateReadsTheKindsAndDrawsTheFilledPictureOnTheBox) {
  const TReportTemplate t = TReportTemplate::Parse(R"(<?xml version="1.0"?>
<report version="1" name="t"><page><band kind="ReportTitle" height="400">
<weave name="W" x="37.7953" y="0" w="377.953" h="188.9765" zoom="5" reverse="true"/>
<pattern name="P" pattern="weft" patternunit="mm" showrepeat="false"/>
<palette name="C" yarntype="weft" nbcolormax="8" smallrectanglemode="true"/>
<ruler name="R" orientation="vertical"/>
<pegplan name="G"/><drafting name="D" lastthreads="true"/><drawdown name="T" zoom="50"/>
</band></page></report>)");
  auto objects = const_cast<TReportTemplate&>(t).AllObjects();
  ASSERT_EQ(objects.size(), 7u);
  auto* w = dynamic_cast<TCadWeaveObject*>(objects[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Zoom, 5);
  EXPECT_TRUE(w->Reverse);
  EXPECT_EQ(w->FrameWidth(), 1000);
  EXPECT_EQ(w->FrameHeight(), 500);
  auto* p = dynamic_cast<TCadPatternObject*>(objects[1]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Pattern, TCadPatternType::Weft);
  EXPECT_EQ(p->PatternUnit, TCadPatternUnit::Mm);
  EXPECT_FALSE(p->ShowRepeat);
  auto* c = dynamic_cast<TCadPaletteObject*>(objects[2]);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Weft && c->SmallRectangleMode);
  EXPECT_EQ(c->NBColorMax, 8);
  EXPECT_EQ(dynamic_cast<TCadRulerObject*>(objects[3])->Orientation, TCadRulerOrientation::Vertical);
  EXPECT_TRUE(dynamic_cast<TCadDraftingObject*>(objects[5])->LastThreads);

  // A frame of 1000 x 500 tenths drawn on its 100 x 50 mm box 10 mm from the left.
  w->Picture = {1000, 500, {DisplayRect(0, 480, 20, 20, 1, ReportBlack)}};
  TDisplayPage page;
  TReportContext context;
  w->Draw(context, w->Box, page);
  ASSERT_EQ(page.Items.size(), 1u);
  EXPECT_EQ(page.Items[0].X, 100);
  EXPECT_EQ(page.Items[0].Y, 480);
  EXPECT_EQ(page.Items[0].W, 20);
  // An empty picture draws nothing.
  w->Picture = {};
  page.Items.clear();
  w->Draw(context, w->Box, page);
  EXPECT_TRUE(page.Items.empty());
}

TEST(CadDataGrid, BeamTableLaysValuesOutByColumnOrByRow) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 2;
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0, d.WarpSequence[1] = 1;
  d.WarpBeams[1] = 1;
  f.Dm.RepeatAllSequences();
  // Centimetres in the document, metres under the headings "Loss (m)" and "Length (m)".
  d.BeamWarpLength[1] = 1234.6L;
  d.BeamWarpLoss[1] = 75;
  const TCadPicture portrait = DrawBeamTable(f.Dm, true);
  EXPECT_EQ(portrait.H, 3 * 20);  // headings and two beams
  const TCadPicture landscape = DrawBeamTable(f.Dm, false);
  EXPECT_EQ(landscape.H, 7 * 20);
  for (const TCadPicture* p : {&portrait, &landscape}) {
    EXPECT_TRUE(CadHasText(*p, LangText("IDS_1356")));
    EXPECT_TRUE(CadHasText(*p, "12.35"));  // two decimals, to nearest
    EXPECT_TRUE(CadHasText(*p, "0.75"));
    EXPECT_FALSE(CadHasText(*p, "1234.6"));
    EXPECT_FALSE(CadHasText(*p, "75"));
    EXPECT_TRUE(CadHasText(*p, "2"));
  }
  // Portrait columns are as wide as their heading: all cells of a column share its width.
  int firstColumnCells = 0;
  for (auto& i : portrait.Items)
    if (i.Kind == TDisplayKind::Rect && i.X == 0) {
      ++firstColumnCells;
      EXPECT_EQ(i.W, portrait.Items[0].W);
    }
  EXPECT_EQ(firstColumnCells, 3);

  // A value wider than its heading is written smaller inside its cell.
  d.BeamWeavingIn[0] = 3.14159265358979L;
  const TCadPicture wide = DrawBeamTable(f.Dm, true);
  int cells = 0;
  bool smaller = false;
  for (std::size_t k = 0; k + 1 < wide.Items.size(); ++k) {
    const TDisplayItem &cell = wide.Items[k], &text = wide.Items[k + 1];
    if (cell.Kind != TDisplayKind::Rect || text.Kind != TDisplayKind::Text) continue;
    ++cells;
    const double words = MeasureReportText(text.Text, text.Font) * 10 / ReportUnitsPerMm;
    EXPECT_LE(words, cell.W + 0.5) << text.Text;
    if (text.Text == "3.14159265358979") smaller = text.Font.Size < wide.Items[1].Font.Size;
  }
  EXPECT_EQ(cells, 3 * 7);
  EXPECT_TRUE(smaller);
}

TEST(CadDataGrid, HeddleTableCountsEveryShaftBeyondTwoHundredFiftySix) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 300;
  d.DraftingRepeat = 300;
  for (int e = 0; e < 300; ++e) d.Drafting[std::size_t(e)] = e;
  d.TotalEnds = 600;
  f.Dm.RepeatAllSequences();
  const TCadPicture p = DrawHeddleTable(f.Dm);
  EXPECT_EQ(p.W, 180);
  EXPECT_EQ(p.H, 300 * 20);
  EXPECT_TRUE(CadHasText(p, "Cadres 300"));
  const auto texts = CadTexts(p);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "2 fils"), 300);
}

TEST(CadDataGrid, HeddleTableIsWrittenInFrenchInEveryLanguage) {
  TFrenchAfterwards guard;
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 2;
  d.DraftingRepeat = 3;
  d.Drafting[0] = 0, d.Drafting[1] = 1, d.Drafting[2] = 1;
  d.TotalEnds = 3;
  f.Dm.RepeatAllSequences();
  for (int language : {1, 2, 3}) {
    TTranslationStore::Instance().SetLanguage(language);
    EXPECT_EQ(CadTexts(DrawHeddleTable(f.Dm)), (std::vector<std::string>{"Cadres 1", "1 fils", "Cadres 2", "2 fils"})) << language;
  }
}

TEST(CadDataGrid, ColourwayTableListsTheYarnsPerColourwayAndPortraitIsEmpty) {
  TReportsFixture f;
  auto& d = f.D();
  d.ColourwayCount = 2;
  d.WeftColourCount = 3;
  d.ColourwayWeftNames[0] = "Ecru", d.ColourwayWeftNames[1] = "Marine";
  d.WeftYarnFiles[1][1] = "/yarns/Soie bleue.fil";
  // Weft C is no pick's: no column.
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 0, d.WeftSequence[1] = 1;
  f.Dm.RepeatAllSequences();
  const TCadPicture p = DrawColourwayYarnTable(f.Dm, false, false);
  EXPECT_EQ(p.H, 3 * 20);
  for (const std::string& want : {LangText("IDS_1364"), LangTextWith("SheetThread", {"B"}), std::string("Marine"), std::string("Soie bleue")})
    EXPECT_TRUE(CadHasText(p, want)) << want;
  EXPECT_FALSE(CadHasText(p, LangTextWith("SheetThread", {"C"})));
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Text && i.Text == "Marine") { EXPECT_EQ(i.Font.Color, 0x0000FFu); }
  EXPECT_TRUE(DrawColourwayYarnTable(f.Dm, true, false).Empty());
}

TEST(CadDraftingGrid, PlainDraftingGivesOneColumnPerEndWithTheFirstNumbered) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.DraftingRepeat = 4;
  for (int e = 0; e < 4; ++e) d.Drafting[std::size_t(e)] = e;
  d.WarpRepeat = 1;
  d.WarpBeams[0] = 0;
  f.Dm.RepeatAllSequences();
  for (int e = 0; e < 4; ++e) d.MissDents[std::size_t(e)] = 0;
  auto o = CadTestObject<TCadDraftingObject>(100, 40);
  o.ShowYarnColor = false;
  const int v = 20, S = 4;
  TCadPicture p = DrawDraftingGrid(f.Dm, o);
  int dents = 0;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Rect && i.Y == (S + 3) * v && i.H == v) ++dents;
  EXPECT_EQ(dents, 4);
  EXPECT_EQ(CadTexts(p), std::vector<std::string>{"0"});
  // Shaft 0 is the bottom shaft row, drawn black for beam 0.
  EXPECT_EQ(CadRectAt(p, 0, (2 + S - 1) * v, v, v)->Fill, ReportBlack);
  EXPECT_EQ(CadRectAt(p, 0, 2 * v, v, v)->Fill, ReportWhite);

  // Two empty dents after end 1: two columns of the miss-dent colour before end 2.
  d.MissDents[1] = 2;
  o.MissDentColor = 0xFF0000;
  p = DrawDraftingGrid(f.Dm, o);
  int missing = 0;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Rect && i.Fill == 0xFF0000u && i.H == S * v) {
      ++missing;
      EXPECT_TRUE(i.X == 2 * v || i.X == 3 * v);
    }
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(CadRectAt(p, 4 * v, (2 + S - 3) * v, v, v)->Fill, ReportBlack);  // end 2 on shaft 2, moved on
}

TEST(CadDraftingGrid, SelvedgeEndsShowTheirMarkInsteadOfAFilledCell) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.DraftingRepeat = 4;
  for (int e = 0; e < 4; ++e) d.Drafting[std::size_t(e)] = e;
  d.TotalEnds = 100;
  d.LeftSelvedgeEnds = 2;
  d.LeftSelvedgeDrafting[0] = d.LeftSelvedgeDrafting[1] = 3;
  f.Dm.RepeatAllSequences();
  auto o = CadTestObject<TCadDraftingObject>(100, 40);
  o.ShowYarnColor = false;
  o.PrintSelvedges = true;
  o.SelvedgesStyle = TCadShapeStyle::Cross;
  const TCadPicture p = DrawDraftingGrid(f.Dm, o);
  const int v = 20;
  EXPECT_EQ(CadRectAt(p, 0, 2 * v, v, v)->Fill, ReportWhite);  // shaft 3 at the top row
  const auto diagonals = std::count_if(p.Items.begin(), p.Items.end(), [&](auto& i) {
    return i.Kind == TDisplayKind::Line && std::abs(i.W) == v && std::abs(i.H) == v && i.Y <= 3 * v;
  });
  EXPECT_EQ(diagonals, 4);  // two ends, two diagonals each
}

TEST(CadReportFiller, TextObjectsTakeThePatternFieldsOrTheBuiltTexts) {
  TReportsFixture f;
  TReportFiller filler(f.Dm);
  TReportContext context;
  TCadSequenceTextObject s;
  for (auto [type, want] : {std::pair{TCadSequenceTextType::Warp, std::string("[Article.\"WarpPattern\"]")},
                            std::pair{TCadSequenceTextType::Weft, std::string("[Article.\"WeftPattern\"]")},
                            std::pair{TCadSequenceTextType::Drafting, f.Dm.BuildDraftingText()},
                            std::pair{TCadSequenceTextType::Denting, f.Dm.BuildDentingText()}}) {
    s.YarnType = type;
    s.Text = "old";
    filler.BeforePrint(s, context);
    EXPECT_EQ(s.Text, want);
  }
  TCadPegPlanTextObject peg;
  peg.Box = {0, 0, 200, 10 * ReportLineHeight(peg.Font)};
  filler.BeforePrint(peg, context);
  std::vector<std::string> lines;
  f.Dm.BuildPegPlanText(lines, 2, 10);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(peg.Text.substr(0, lines[0].size()), lines[0]);
  EXPECT_EQ(std::count(peg.Text.begin(), peg.Text.end(), '\n') + 1, std::ptrdiff_t(lines.size()));
  // A box of 9.6 lines takes 9: a tenth line would fall out of the box, and
  // it is the last line that holds the first pick.
  peg.Box.H = 9.6 * ReportLineHeight(peg.Font);
  filler.BeforePrint(peg, context);
  EXPECT_EQ(std::count(peg.Text.begin(), peg.Text.end(), '\n') + 1, 9);
  TDisplayPage page;
  TReportContext drawing;
  peg.Draw(drawing, peg.Box, page);
  f.Dm.BuildPegPlanText(lines, 2, 9);
  EXPECT_TRUE(std::any_of(page.Items.begin(), page.Items.end(), [&](const TDisplayItem& i) { return i.Text == lines.back(); }))
      << "the first pick is printed";
}

// Each cell holds the symbol the care-codes dialog shows for the code, under
// the caption line that carries the registered sign at the right.
TEST(CadReportFiller, CareSymbolsFollowTheReportsColourway) {
  TReportsFixture f;
  TTranslationStore::Instance().SetLanguage(1);
  auto& d = f.D();
  d.ColourwayCareCodes[0] = {0, 0, 0, 0, 0};
  d.ColourwayCareCodes[1] = {11, 2, 3, 4, 200};
  const TCadPicture a = DrawCarePicture(f.Dm, 0), b = DrawCarePicture(f.Dm, 1);
  ASSERT_FALSE(a.Empty());
  EXPECT_NE(a, b);
  const auto texts = CadTexts(a);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "\u00ae");
  const TDisplayItem& caption = a.Items.back();
  EXPECT_EQ(caption.Y, 0);
  EXPECT_GE(caption.X + caption.W, a.W - 1);
  const int captionH = a.H - CareSymbolHeight * CareSymbolUnits;
  EXPECT_GT(captionH, 0);
  EXPECT_EQ(caption.X, 5 * CareSymbolWidth * CareSymbolUnits) << "the caption's width beside the cells";
  // The cells: the dialog's drawing of each code, side by side under the caption.
  std::vector<TDisplayItem> want;
  for (int k = 0; k < 5; ++k) {
    auto cell = CareSymbolItems(k, d.ColourwayCareCodes[1][std::size_t(k)], k * CareSymbolWidth * CareSymbolUnits, captionH);
    want.insert(want.end(), cell.begin(), cell.end());
  }
  EXPECT_TRUE(CareSymbolItems(4, 200).empty()) << "a code beyond the list draws nothing";
  ASSERT_EQ(b.Items.size(), want.size() + 1);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), b.Items.begin()));
  EXPECT_TRUE(DrawCarePicture(f.Dm, -1).Empty());
}

// Every index of a kind is a picture of its own.
TEST(CareSymbols, EachIndexOfAKindDrawsDifferently) {
  for (int k = 0; k < 5; ++k) {
    ASSERT_GT(CareSymbolCount(k), 0);
    for (int i = 0; i < CareSymbolCount(k); ++i) {
      EXPECT_FALSE(CareSymbolItems(k, i).empty()) << k << " " << i;
      for (int j = 0; j < i; ++j) EXPECT_NE(CareSymbolItems(k, i), CareSymbolItems(k, j)) << k << " " << i << " " << j;
    }
    EXPECT_TRUE(CareSymbolItems(k, CareSymbolCount(k)).empty());
  }
  EXPECT_EQ(CareSymbolCount(5), 0);
}

TEST(CadGeneralLayout, WarpTokensFillTheirColumnsUnderOneOuterBracket) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  d.WarpRepeat = 11;
  const int seq[] = {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 2};
  for (int i = 0; i < 11; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(seq[i]);
  d.TotalEnds = 110;
  f.Dm.RepeatAllSequences();
  TCadGeneralLayoutObject o;
  o.UseDrafting = o.UseWeftSequence = o.UsePegPlan = false;
  const TCadPicture p = DrawGeneralPatternLayout(f.Dm, o, "2(3A2B)1C", "1A");
  const int c = 20, N = 10, G = 3;
  auto textIn = [&](int col, int row) {
    std::string found;
    for (auto& i : p.Items)
      if (i.Kind == TDisplayKind::Text && i.X + i.W / 2 >= (N + col) * c && i.X + i.W / 2 < (N + col + 1) * c &&
          i.Y + i.H / 2 >= row * c && i.Y + i.H / 2 < (row + 1) * c)
        found += i.Text;
    return found;
  };
  EXPECT_EQ(textIn(0, 1), "3");
  EXPECT_EQ(textIn(1, 2), "2");
  EXPECT_EQ(textIn(2, 3), "1");
  int red = 0, blue = 0;
  for (auto& i : p.Items) {
    if (i.Kind == TDisplayKind::Text && i.Text == "2 x") { EXPECT_EQ(i.Font.Color, CadTestRed); }
    if (i.Kind == TDisplayKind::Line) (i.Pen == CadTestRed ? red : i.Pen == 0x0000FFu ? blue : red) += i.Pen == CadTestRed || i.Pen == 0x0000FFu;
  }
  EXPECT_EQ(red, 3);
  EXPECT_EQ(blue, 0);
  EXPECT_EQ(p.H, (G + 5) * c);
}

// Six extra ends after the last repeat make a one-cell remaining-ends
// column: its header goes onto two lines rather than shrinking out of
// sight, and no header leaves its cell, in every language.
TEST(CadGeneralLayout, HeadersOfNarrowColumnsStayLegibleInsideTheirCells) {
  TFrenchAfterwards guard;
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  d.WarpRepeat = 18;
  for (int i = 0; i < 18; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i < 12 ? 0 : i < 16 ? 1 : 2);
  d.TotalEnds = 186;
  d.WeftColourCount = 2;
  d.WeftRepeat = 12;
  for (int i = 0; i < 12; ++i) d.WeftSequence[std::size_t(i)] = std::uint8_t(i < 8 ? 0 : 1);
  f.Dm.RepeatAllSequences();
  TCadGeneralLayoutObject o;
  o.UseDrafting = o.UsePegPlan = false;
  const int c = 20, Hw = (3 + 5) * c;
  // Two points below the layout's four, as the Part writes its long counts.
  const struct {
    int Language;
    bool Wraps;  // the remaining-ends header has a space to break at
  } cases[] = {{1, true}, {2, true}, {3, false}, {5, true}, {8, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Language);
    TTranslationStore::Instance().SetLanguage(k.Language);
    const TCadPicture p = DrawGeneralPatternLayout(f.Dm, o, "12A4B2C", "8A4C");
    std::vector<TDisplayItem> cells, heads;
    for (const auto& i : p.Items) {
      const bool headerRow = (i.Y >= 0 && i.Y + i.H <= c) || (i.Y >= Hw && i.Y + i.H <= Hw + c);
      if (i.Kind == TDisplayKind::Rect && i.H == c && (i.Y == 0 || i.Y == Hw)) cells.push_back(i);
      if (i.Kind == TDisplayKind::Text && headerRow) heads.push_back(i);
    }
    ASSERT_FALSE(heads.empty());
    const std::string rest = LangText("IDS_1132");
    bool restSeen = false;
    for (const auto& t : heads) {
      const int w = int(std::lround(MeasureReportText(t.Text, t.Font) * 10 / ReportUnitsPerMm));
      EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const TDisplayItem& r) {
        return t.X >= r.X && t.X + w <= r.X + r.W && t.Y >= r.Y && t.Y + t.H <= r.Y + r.H;
      })) << t.Text << " leaves its cell";
      if (rest.find(t.Text) == std::string::npos) continue;
      restSeen = true;
      if (k.Wraps) {
        EXPECT_NE(t.Text, rest) << "on two lines";
        EXPECT_GE(t.Font.Size, 20) << t.Text;
      }
    }
    EXPECT_TRUE(restSeen);
  }
}

TEST(CadGeneralLayout, ManyDraftingSectionsAndNoBeamZeroRepeatDrawWhole) {
  TReportsFixture f;
  auto& d = f.D();
  // Dents of one and two ends in turn: 75 x (1 + 2) ends give 150 sections.
  d.ShaftCount = 4;
  d.DraftingRepeat = 225;
  d.DentingRepeat = 225;
  for (int e = 0; e < 225; ++e) d.Drafting[std::size_t(e)] = e % 4;
  for (int e = 0, dent = 0; e < 225; ++dent) {
    const int n = dent % 2 == 0 ? 1 : 2;
    for (int k = 0; k < n; ++k, ++e) d.Denting[std::size_t(e)] = std::uint8_t(dent % 2);
  }
  // Every warp colour on beam 1: no end of the repeat on beam 0.
  d.WarpColourCount = 1;
  d.WarpBeams[0] = 1;
  f.Dm.RepeatAllSequences();
  TCadGeneralLayoutObject o;
  o.UsePegPlan = false;
  const auto sections = BuildDraftingSections(f.Dm);
  ASSERT_EQ(sections.size(), 150u);
  const TCadPicture p = DrawGeneralPatternLayout(f.Dm, o, "1A", "1A");
  // Every section's two boxes side by side, in order, the last one inside the picture.
  const int c = 20, Hw = (1 + 5) * c;
  std::vector<const TDisplayItem*> draftingBoxes, dentingBoxes;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Rect && !i.Filled) {
      if (i.Y == Hw + 2 * c && i.H == c) draftingBoxes.push_back(&i);
      if (i.Y == Hw + 3 * c && i.H == c) dentingBoxes.push_back(&i);
    }
  ASSERT_EQ(draftingBoxes.size(), 150u);
  ASSERT_EQ(dentingBoxes.size(), 150u);
  for (std::size_t k = 1; k < 150; ++k) {
    EXPECT_EQ(draftingBoxes[k]->X, draftingBoxes[k - 1]->X + draftingBoxes[k - 1]->W);
    EXPECT_EQ(dentingBoxes[k]->X, draftingBoxes[k]->X);
  }
  EXPECT_LE(draftingBoxes.back()->X + draftingBoxes.back()->W, p.W);
  int denting = 0;
  for (auto& i : p.Items) denting += i.Kind == TDisplayKind::Text && (i.Text == "1/||" || i.Text == "2/||");
  EXPECT_EQ(denting, 150);
  // No repeat count is given when the divisor would be 0.
  for (auto& i : p.Items) EXPECT_FALSE(i.Kind == TDisplayKind::Text && i.Text.size() > 2 && i.Text.substr(i.Text.size() - 2) == " x");
}

namespace {

// The texts of a layout's token area row by row, "count@column".
std::vector<std::string> CadLayoutTokenTexts(const TCadPicture& p, int row, int columns) {
  const int c = 20, N = 10;
  std::vector<std::pair<int, std::string>> found;
  for (auto& i : p.Items)
    if (i.Kind == TDisplayKind::Text && i.X + i.W / 2 >= N * c && i.X + i.W / 2 < (N + columns) * c &&
        i.Y + i.H / 2 >= row * c && i.Y + i.H / 2 < (row + 1) * c)
      found.push_back({(i.X + i.W / 2) / c - N, i.Text});
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& [col, text] : found) out.push_back(text + "@" + std::to_string(col));
  return out;
}

}  // namespace

TEST(CadGeneralLayout, TwoLevelsShowTheirBracketsAndDeeperTextsAreExpandedWhole) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1, 0, 1, 2});
  d.TotalEnds = 50;
  f.Dm.RepeatAllSequences();
  TCadGeneralLayoutObject o;
  o.UseDrafting = o.UseWeftSequence = o.UsePegPlan = false;
  const int G = 3;
  {
    const TCadPicture p = DrawGeneralPatternLayout(f.Dm, o, "2(3(1A1B)1C)", "1A");
    // Inner group on "Sub Patterns" (row G + 1, blue), outer on "Patterns" (row G + 2, red).
    std::vector<std::string> labels;
    for (auto& i : p.Items)
      if (i.Kind == TDisplayKind::Text && (i.Text == "3 x" || i.Text == "2 x"))
        labels.push_back(i.Text + (i.Font.Color == 0x0000FFu ? " blue" : i.Font.Color == CadTestRed ? " red" : " ?"));
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"2 x red", "3 x blue"}));
    EXPECT_EQ(CadLayoutTokenTexts(p, 1, 3), (std::vector<std::string>{"1@0"}));
    EXPECT_EQ(CadLayoutTokenTexts(p, 2, 3), (std::vector<std::string>{"1@1"}));
    EXPECT_EQ(CadLayoutTokenTexts(p, 3, 3), (std::vector<std::string>{"1@2"}));
  }
  // Three levels: the text is read expanded, every end in its own column, no bracket cut off.
  const TCadPicture p = DrawGeneralPatternLayout(f.Dm, o, "2(2(2(1A1B)1C)1A)", "1A");
  // 2 x (2 x (2 x 2 + 1) + 1) = 22 tokens.
  EXPECT_EQ(p.W, (22 + 10 + 12) * 20 + 10);
  const auto a = CadLayoutTokenTexts(p, 1, 22), b = CadLayoutTokenTexts(p, 2, 22), cRow = CadLayoutTokenTexts(p, 3, 22);
  EXPECT_EQ(a.size() + b.size() + cRow.size(), 22u);
  EXPECT_EQ(cRow, (std::vector<std::string>{"1@4", "1@9", "1@15", "1@20"}));
  for (auto& i : p.Items) EXPECT_FALSE(i.Kind == TDisplayKind::Text && i.Text == "2 x") << "an expanded text has no groups";
  EXPECT_EQ(p.H, (G + 5) * 20);
}

TEST(CadGeneralLayout, WeightsOfTheColourwaysRecordsInTwoDecimalsWithARoundedTotal) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 2;
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1});
  d.TotalEnds = 20;
  f.Dm.RepeatAllSequences();
  f.Dm.Settings.WeightUnitFactor = 0.001L;
  TMemoryReportDataSet article, warp;
  article.Fields = {"VarNumber", "WarpPattern", "WeftPattern"};
  article.Rows = {{"1", "1A1B", "1A"}};
  warp.Fields = {"VarNumber", "YarnNumber", "Consumption"};
  // Colourway 0's records must not show in colourway 1's layout.
  warp.Rows = {{"0", "0", "9"}, {"0", "1", "9"}, {"1", "0", "0.00125"}, {"1", "1", "0.0021"}};
  TReportContext context;
  context.DataSets = {{"Article", &article}, {"Warp", &warp}};
  TCadGeneralLayoutObject o;
  o.UseDrafting = o.UseWeftSequence = o.UsePegPlan = false;
  TReportFiller filler(f.Dm);
  article.First();
  // As in a band over colourway 0's warp records, on its second record.
  warp.SetLink("VarNumber", "0");
  warp.Next();
  filler.BeforePrint(o, context);
  auto texts = CadTexts(o.Picture);
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](auto& t) { return t.size() > 2 && t.substr(t.size() - 2) == " g"; }))
      << "the unit follows the factor 0.001";
  EXPECT_TRUE(has("1.25"));
  EXPECT_TRUE(has("2.10"));
  bool total = false;
  for (auto& i : o.Picture.Items) total |= i.Kind == TDisplayKind::Text && i.Text == "3" && i.Font.Color == CadTestRed;
  EXPECT_TRUE(total) << "1.25 + 2.10 rounds to 3";
  EXPECT_FALSE(has("9000.00"));
  // The band's record is put back, its link with it.
  EXPECT_EQ(warp.Text("VarNumber"), "0");
  EXPECT_EQ(warp.Text("YarnNumber"), "1");
  warp.Next();
  EXPECT_TRUE(warp.Eof());
}

TEST(CadReportFiller, ListingsLoadTheirArticleBlobsAsTextAndTheHeddlesKeepTheirsOnJacquard) {
  TReportsFixture f;
  TMemoryReportDataSet article;
  article.Fields = {"VarNumber", "HeddlesSetting", "DensitySetting"};
  // Brackets in the stored text are text, not report fields.
  article.Rows = {{"0", "{\\rtf1 Cadre 1 [24] fils\\par}", "{\\rtf1 Densite 30\\par}"}};
  article.First();
  TReportContext context;
  context.DataSets = {{"Article", &article}};
  TReportFiller filler(f.Dm);
  TCadHeddlesTextObject heddles;
  TCadDensityTextObject density;
  heddles.Box = density.Box = {0, 0, 300, 20};
  filler.BeforePrint(heddles, context);
  filler.BeforePrint(density, context);
  EXPECT_TRUE(heddles.Literal);
  EXPECT_EQ(heddles.Rtf, article.Rows[0][1]);
  EXPECT_EQ(density.Rtf, article.Rows[0][2]);
  TDisplayPage page;
  heddles.Draw(context, heddles.Box, page);
  std::string drawn;
  for (auto& i : page.Items) drawn += i.Text;
  EXPECT_NE(drawn.find("[24]"), std::string::npos) << drawn;

  f.D().JacquardMode = true;
  article.Rows = {{"0", "{\\rtf1 other\\par}", "{\\rtf1 Densite 40\\par}"}};
  filler.BeforePrint(heddles, context);
  filler.BeforePrint(density, context);
  EXPECT_NE(heddles.Rtf.find("[24]"), std::string::npos) << "a jacquard fabric keeps the previous listing";
  EXPECT_NE(density.Rtf.find("40"), std::string::npos) << "the density listing fills for every fabric";
}

TEST(CadPerformanceCode, EveryCodeDrawsItsOwnPictogramWithItsName) {
  std::vector<TCadPicture> pictures;
  for (int k = 0; k < CadPerformanceCodeCount; ++k) {
    const auto code = TCadPerformanceCode(k);
    const TCadPicture p = DrawPerformanceCodePicture(code);
    EXPECT_EQ(p.W, 140);
    EXPECT_EQ(p.H, 150);
    std::string name = CadPerformanceCodeName(code);
    ASSERT_EQ(CadPerformanceCodeFromName(name), code);
    std::replace(name.begin(), name.end(), '_', ' ');
    EXPECT_EQ(CadTexts(p), (std::vector<std::string>{name}));
    for (auto& other : pictures) EXPECT_NE(other.Items, p.Items) << name << " looks like another code";
    pictures.push_back(p);
  }
  EXPECT_EQ(std::string(CadPerformanceCodeName(TCadPerformanceCode::AntiUV)), "anti_UV");
  EXPECT_FALSE(CadPerformanceCodeFromName("waterproof"));
}

TEST(CadPerformanceCode, TemplateCodeFillsThePictogramAndABoundFieldWithoutAPictureDrawsNothing) {
  EXPECT_THROW(TReportTemplate::Parse(R"(<?xml version="1.0"?>
<report version="1" name="t"><page><band kind="ReportTitle" height="100"><performancecode code="nothing"/></band></page></report>)"),
               ERefusedValue);
  TReportTemplate t = TReportTemplate::Parse(R"(<?xml version="1.0"?>
<report version="1" name="t"><page><band kind="ReportTitle" height="100">
<performancecode name="A" x="0" y="0" w="53" h="57" code="water_proof"/>
<performancecode name="B" x="0" y="0" w="10" h="10" code="fleece" autosize="1"/>
<performancecode name="C" x="0" y="0" w="53" h="57" code="fleece" field="Article.Picture"/>
</band></page></report>)");
  auto objects = t.AllObjects();
  ASSERT_EQ(objects.size(), 3u);
  auto* a = dynamic_cast<TCadPerformanceCodeObject*>(objects[0]);
  auto* b = dynamic_cast<TCadPerformanceCodeObject*>(objects[1]);
  auto* c = dynamic_cast<TCadPerformanceCodeObject*>(objects[2]);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->Code, TCadPerformanceCode::WaterProof);
  TReportsFixture f;
  TMemoryReportDataSet article;
  article.Fields = {"VarNumber", "Picture"};
  article.Rows = {{"0", ""}};
  article.First();
  TReportContext context;
  context.DataSets = {{"Article", &article}};
  TReportFiller filler(f.Dm);
  for (auto* o : {a, b, c}) filler.BeforePrint(*o, context);
  EXPECT_EQ(a->Picture, DrawPerformanceCodePicture(TCadPerformanceCode::WaterProof));
  TDisplayPage page;
  a->Draw(context, a->Box, page);
  EXPECT_FALSE(page.Items.empty());
  // AutoSize: the object takes the pictogram's 14 x 15 mm.
  EXPECT_NEAR(b->Box.W, 14 * ReportUnitsPerMm, 1e-6);
  EXPECT_NEAR(b->Box.H, 15 * ReportUnitsPerMm, 1e-6);
  page.Items.clear();
  c->Draw(context, c->Box, page);
  EXPECT_TRUE(page.Items.empty()) << "an empty picture field clears the picture";
}

TEST(CadColourTile, PlainTileOrTheBrushStrokesAreaTakesTheColour) {
  TCadColourTileObject tile;
  tile.SetTileColor(200, 30, 60);
  ASSERT_TRUE(tile.Picture);
  EXPECT_EQ(tile.Picture->Width, 10);
  EXPECT_EQ(tile.Picture->Rgba[99 * 4 + 1], 30);
  EXPECT_FALSE(tile.Layout.KeepAspectRatio);

  tile.SetShape(TCadTileShape::Brush);
  EXPECT_TRUE(tile.Layout.KeepAspectRatio);
  const auto brush = CadBrushPicture();
  tile.SetTileColor(200, 30, 60);
  int filled = 0, stroke = 0;
  for (std::size_t i = 0; i < brush->Rgba.size(); i += 4) {
    stroke += brush->Rgba[i] == 128;
    filled += tile.Picture->Rgba[i] == 200 && tile.Picture->Rgba[i + 1] == 30;
  }
  EXPECT_GT(stroke, 100);
  EXPECT_EQ(filled, stroke);  // the whole stroke, nothing of the ground
}

TEST(CadGeneralLayout, InADetailBandOverTheWarpRecordsEachRecordStillPrintsOnce) {
  TReportsFixture f;
  f.D().WarpColourCount = 2;
  TMemoryReportDataSet article, warp;
  article.Fields = {"VarNumber", "WarpPattern", "WeftPattern"};
  article.Rows = {{"0", "1A1B", "1A"}};
  warp.Fields = {"VarNumber", "YarnNumber", "Consumption"};
  warp.Rows = {{"0", "0", "1"}, {"0", "1", "2"}, {"1", "0", "3"}};
  TReportTemplate t = TReportTemplate::Parse(R"(<?xml version="1.0"?>
<report version="1" name="t"><page>
<band kind="MasterData" dataset="Article" height="20"><memo x="0" y="0" w="100" h="18">A[Article."VarNumber"]</memo></band>
<band kind="DetailData" dataset="Warp" master="Article" link="VarNumber" height="40">
<memo x="0" y="0" w="100" h="18">W[Warp."YarnNumber"]</memo><generallayout x="100" y="0" w="200" h="40"/></band>
</page></report>)");
  TReportEngine engine;
  engine.AddDataSet("Article", article);
  engine.AddDataSet("Warp", warp);
  TReportFiller filler(f.Dm);
  engine.OnBeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  const TPreparedReport r = engine.Prepare(t);
  std::vector<std::string> rows;
  for (auto& page : r.Pages)
    for (auto& i : page.Items)
      if (i.Kind == TDisplayKind::Text && (i.Text == "W0" || i.Text == "W1")) rows.push_back(i.Text);
  EXPECT_EQ(rows, (std::vector<std::string>{"W0", "W1"}));
}

// A row beside the next column too long for its room at four points as
// printed: on more lines, the rows below moved down, where the column has
// the room; whole on one line, smaller, where moving them would leave rows
// without a column. Every line inside the row's room and clear of every
// other text, and on more lines at four points or more as printed.
TEST(CadPatternObject, ARowTooLongForItsRoomGoesOnMoreLinesOrSmallerWhereTheColumnCannotHoldThem) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 0, 0, 1, 2, 2});
  d.TotalEnds = 62;  // ten repeats and two extra ends, on a second column
  d.WarpBeams[2] = 1;
  d.WarpYarnParams[std::size_t(d.WarpColourway)][1].IsVirtual = true;
  d.WarpYarnFiles[std::size_t(d.WarpColourway)][1] = LongWarpYarnNames[1];
  f.Dm.RepeatAllSequences();
  const std::string row = "1 B   " + LongWarpYarnNames[1];
  struct {
    double WidthMm;
    bool Whole;
  } cases[] = {{100, true}, {60, false}};
  for (const auto& c : cases) {
    auto o = CadTestObject<TCadPatternObject>(c.WidthMm, 16);
    o.ShowHeader = false;
    bool overflow = true;
    const TCadPicture p = DrawPatternPicture(f.Dm, o, "3A1B2C", &overflow);
    EXPECT_FALSE(overflow) << c.WidthMm;
    // The scale the picture prints at: its drawing's extent into the box.
    std::int32_t right = p.W, bottom = p.H;
    std::vector<TDisplayItem> texts;
    for (const auto& i : p.Items) {
      right = std::max(right, i.X + i.W), bottom = std::max(bottom, i.Y + i.H);
      if (i.Kind != TDisplayKind::Text) continue;
      TDisplayItem box = i;
      box.W = int(std::lround(MeasureReportText(i.Text, i.Font) * 10 / ReportUnitsPerMm));
      texts.push_back(box);
    }
    const double scale = std::min(double(p.W) / right, double(p.H) / bottom);
    // The rows of the first column and where the next one starts.
    const int second = 100 + p.W / 3;
    std::string joined;
    int lines = 0;
    for (const auto& t : texts) {
      if (t.X != 200 || t.Text.rfind("3 A", 0) == 0 || t.Text.rfind("2 C", 0) == 0) continue;
      ++lines;
      joined += (joined.empty() ? "" : " ") + t.Text;
      if (c.Whole) {
        EXPECT_GE(t.Font.Size * scale, 40 - 0.5) << c.WidthMm << ": " << t.Text;
      }
      // A line fitted smaller is measured in whole pixels: a few tenths of a
      // millimetre of the margin before the next column may go.
      EXPECT_LE(t.X + t.W, second - (c.Whole ? 10 : 7)) << c.WidthMm << ": " << t.Text;
    }
    EXPECT_EQ(lines, c.Whole ? 2 : 1) << c.WidthMm;
    EXPECT_EQ(joined, row) << c.WidthMm;
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const TDisplayItem &a = texts[i], &b = texts[j];
        EXPECT_FALSE(std::min(a.X + a.W, b.X + b.W) > std::max(a.X, b.X) && std::min(a.Y + a.H, b.Y + b.H) > std::max(a.Y, b.Y))
            << c.WidthMm << ": " << a.Text << " / " << b.Text;
      }
  }
}
