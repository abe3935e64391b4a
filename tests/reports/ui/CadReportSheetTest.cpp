// The shipped technical sheet with the program's own objects filled, as PDF
// and PNG under the build's artefacts for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "ReportUiFixture.h"
#include "platform/UserInterface.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportPainter.h"

namespace {

// A sheet of one A4 page with 10 mm margins whose one band holds objects;
// its file's path.
std::string WriteA4Sheet(TReportUiCase& f, const std::string& name, const std::string& objects) {
  const std::string sheet = f.Folder + name + ".vrt";
  std::ofstream out(sheet);
  out << R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name=")" << name << R"(">
  <page name="Page1" paperwidth="210" paperheight="297" left="10" right="10" top="10" bottom="10">
    <band kind="MasterData" name="MasterData1" dataset="Article" height="960" newpage="1">)"
      << objects << R"(    </band>
  </page>
</report>
)";
  return sheet;
}

// The sheet's first colourway printed through the program's own fill into
// name.pdf under the artefacts, its first page beside it as name.png, the
// report kept in printed where given; the PDF's path, empty when the run
// showed no preview.
std::string PrintFirstColourway(TReportUiCase& f, const std::string& sheet, const std::string& name, std::size_t& pages,
                                TPreparedReport* printed = nullptr) {
  TReportFiller filler(f.Dm);
  const auto fill = f.Run.BeforePrint;
  f.Run.BeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  f.FrontEnd.Chooser = [sheet](TReportRun&) { return std::optional<TSheetChoice>(TSheetChoice{sheet, {true, false, false, false}}); };
  f.Run.RunFabricReport(ReportPreview);
  EXPECT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  TPreparedReport report;
  if (f.FrontEnd.Preview()) {
    report = f.FrontEnd.Preview()->Report();
    f.FrontEnd.Preview()->close();
  }
  f.Run.BeforePrint = fill;
  if (report.Pages.empty()) return {};
  pages = report.Pages.size();
  if (printed) *printed = report;
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + name + ".pdf";
  EXPECT_TRUE(WriteReportPdf(report, pdf));
  RunTool("pdftoppm -png -r 100 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + name));
  return pdf;
}

}  // namespace

TEST(CadReportSheet, TechnicalSheetPrintsEveryObjectItPlacesIntoThePdf) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[std::size_t(p)][std::size_t(p)] = 0;
  d.DraftingRepeat = 8;
  for (int e = 0; e < 8; ++e) d.Drafting[std::size_t(e)] = e < 4 ? e : 7 - e;
  f.Dm.RepeatAllSequences();
  // The program's own fill, simulation pictures included, so the kept sheet shows all it prints.
  f.ChooseShipped("Fiche technique.vrt", {false, false, true, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  f.FrontEnd.Preview()->close();
  ASSERT_EQ(report.Pages.size(), 1u);
  // Grids of cells: far more rectangles than the text sheet alone has.
  const auto& items = report.Pages[0].Items;
  const auto rects = std::count_if(items.begin(), items.end(), [](auto& i) { return i.Kind == TDisplayKind::Rect; });
  EXPECT_GT(rects, 200);
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](auto& i) { return i.Kind == TDisplayKind::Image; }))
      << "the 2D simulation";
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + "technical-sheet-objects.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  const std::string text = RunTool("pdftotext -layout " + ShellQuoted(pdf) + " -");
  for (const char* expected : {"Rentrage", "Warp0", "Warp1", "Weft", "Coloris 3"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);
  RunTool("pdftoppm -png -r 100 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + "technical-sheet-objects"));
  EXPECT_TRUE(FileExists(folder + "technical-sheet-objects.png"));
}

TEST(CadReportSheet, SheetWithEveryObjectKindPrintsEachOneIntoThePdfAndPng) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[std::size_t(p)][std::size_t(p)] = 0;
  d.DraftingRepeat = 8;
  for (int e = 0; e < 8; ++e) d.Drafting[std::size_t(e)] = e < 4 ? e : 7 - e;
  f.Dm.RepeatAllSequences();
  const std::string sheet = WriteA4Sheet(f, "every-object", R"(
      <memo x="0" y="0" w="718" h="18" size="10" bold="1">Coloris [Article."VarNumber"]</memo>
      <drawdown name="O1" x="0" y="20" w="170" h="100" zoom="40"/>
      <weave name="O2" x="180" y="20" w="170" h="100" zoom="4"/>
      <pegplan name="O3" x="360" y="20" w="170" h="100" zoom="4" showyarncolor="1" showdensities="1"/>
      <pegplantext name="O4" x="540" y="20" w="178" h="100" size="7"/>
      <drafting name="O5" x="0" y="130" w="355" h="60" zoom="4" newstyle="1" onlyrepeat="0"/>
      <drafting name="O6" x="363" y="130" w="355" h="60" zoom="4" printbeamlegend="1"/>
      <pattern name="O7" x="0" y="200" w="355" h="90" pattern="warp"/>
      <pattern name="O8" x="363" y="200" w="355" h="90" pattern="weft" patternunit="mm"/>
      <palette name="O9" x="0" y="296" w="355" h="16" yarntype="warp"/>
      <colourtile name="O10" x="363" y="296" w="30" h="30" shape="brush"/>
      <ruler name="O11" x="400" y="296" w="300" h="19" frame="1"/>
      <!-- The beam table's seven rows at their natural size. -->
      <datagrid name="O12" x="0" y="332" w="355" h="56" gridtype="yarnperbeam"/>
      <datagrid name="O13" x="363" y="332" w="355" h="56" gridtype="heddlespershaft"/>
      <sequencetext name="O14" x="0" y="396" w="355" h="18" size="8" yarntype="drafting"/>
      <heddlestext name="O15" x="0" y="416" w="355" h="20" stretch="1"/>
      <densitytext name="O16" x="363" y="416" w="355" h="20" stretch="1"/>
      <care name="O17" x="0" y="446" w="113" h="23"/>
      <performancecode name="O18" x="130" y="446" w="53" h="57" code="breathable_waterproof"/>
      <generallayout name="O19" x="0" y="516" w="718" h="424"/>
)");
  std::size_t pages = 0;
  const std::string pdf = PrintFirstColourway(f, sheet, "every-object-sheet", pages);
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(pages, 1u);
  const std::string text = RunTool("pdftotext " + ShellQuoted(pdf) + " -");
  // Texts that only their objects write: the performance code's name, the
  // general layout's peg-plan header, the listings, the pattern totals.
  for (const std::string& expected : {std::string("breathable waterproof"), std::string("Coloris 0"), LangText("IDS_1178"),
                                      std::string("0.6 mm"), std::string("Lame 1")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);
  EXPECT_TRUE(FileExists(pdf.substr(0, pdf.size() - 4) + ".png"));
}

TEST(CadReportSheet, GeneralLayoutSheetGivesEachChosenColourwayAPageWithItsLayout) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[std::size_t(p)][std::size_t(p)] = 0;
  f.Dm.RepeatAllSequences();
  TReportFiller filler(f.Dm);
  f.Run.BeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  f.ChooseShipped("Disposition générale.vrt", {true, false, true, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  f.FrontEnd.Preview()->close();
  ASSERT_EQ(report.Pages.size(), 2u) << "one page per chosen colourway";
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + "general-layout-sheet.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  const std::string text = RunTool("pdftotext " + ShellQuoted(pdf) + " -");
  for (const std::string& expected : {std::string("Coloris 0"), std::string("Coloris 2"), LangText("IDS_1118"),
                                      LangText("IDS_1164"), LangText("IDS_1178")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 2000);
  RunTool("pdftoppm -png -r 80 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + "general-layout-sheet"));
  EXPECT_TRUE(FileExists(folder + "general-layout-sheet.png"));
}

namespace {

// The words of a PDF page whose middle lies in a sheet object's box, the
// box given in report units from the top-left corner of a page with 10 mm
// margins; the box in points comes back in x1..y2.
struct TPdfBox {
  double X1, Y1, X2, Y2;
  std::vector<TPdfWord> Words;
};
TPdfBox PdfWordsIn(const std::vector<TPdfWord>& words, double x, double y, double w, double h) {
  const auto pt = [](double units) { return (10 + units / ReportUnitsPerMm) * 72 / 25.4; };
  TPdfBox box{pt(x), pt(y), pt(x + w), pt(y + h), {}};
  for (const auto& word : words) {
    const double mx = (word.X0 + word.X1) / 2, my = (word.Y0 + word.Y1) / 2;
    if (mx > box.X1 && mx < box.X2 && my > box.Y1 && my < box.Y2) box.Words.push_back(word);
  }
  return box;
}

// Six points as the words' boxes show them: the least height of the
// sheet's "Reference" memos, in either weight; 0 where there is none.
double SixPoints(const std::vector<TPdfWord>& words) {
  double six = 0;
  for (const auto& w : words)
    if (w.Text == "Reference" && (six == 0 || w.Y1 - w.Y0 < six)) six = w.Y1 - w.Y0;
  return six;
}

}  // namespace

// Yarn names as long as a yarn's record holds (40 characters) print legibly
// and inside their objects: in a palette's patches on more lines where the
// patch has the height, whole on one line down to four points where it has
// not, cut with an ellipsis below that, and in pattern legends scaled down
// into boxes of several widths at six points or more.
TEST(CadReportSheet, LongYarnNamesPrintLegiblyInsideTheirPalettesAndPatterns) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  UseLongWarpYarnNames(f);
  const auto& names = LongWarpYarnNames;
  struct TBox {
    double X, Y, W, H;
  };
  // The widths scale the pattern's legend down by various fractions, all
  // keeping it above six points.
  const TBox wide{0, 30, 718, 40}, shipped{0, 80, 355, 16}, narrow{400, 80, 200, 16};
  const std::vector<TBox> patterns = {{0, 110, 390, 200}, {0, 320, 411, 200}, {0, 530, 449, 200}, {0, 740, 487, 200}};
  std::ostringstream objects;
  objects << R"(
      <memo x="0" y="0" w="200" h="12" size="6">Reference</memo>
      <memo x="300" y="0" w="200" h="12" size="6" bold="1">Reference</memo>
)";
  const auto at = [](const TBox& b) {
    std::ostringstream s;
    s << "x=\"" << b.X << "\" y=\"" << b.Y << "\" w=\"" << b.W << "\" h=\"" << b.H << "\"";
    return s.str();
  };
  objects << "<palette name=\"Wide\" " << at(wide) << " yarntype=\"warp\"/>\n";
  objects << "<palette name=\"Shipped\" " << at(shipped) << " yarntype=\"warp\"/>\n";
  objects << "<palette name=\"Narrow\" " << at(narrow) << " yarntype=\"warp\"/>\n";
  for (std::size_t k = 0; k < patterns.size(); ++k)
    objects << "<pattern name=\"Pattern" << k << "\" " << at(patterns[k]) << " pattern=\"warp\"/>\n";
  const std::string sheet = WriteA4Sheet(f, "long-names", objects.str());
  std::size_t pages = 0;
  const std::string pdf = PrintFirstColourway(f, sheet, "long-yarn-names", pages);
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(pages, 1u);
  const auto words = PdfWords(pdf, 1);

  const double six = SixPoints(words);
  ASSERT_GT(six, 0);
  std::multiset<std::string> nameWords;
  for (const auto& n : names) {
    std::istringstream in(n);
    for (std::string w; in >> w;) nameWords.insert(w);
  }
  const std::string ellipsis = "\xE2\x80\xA6";
  // Every word legible, inside the object and, in a palette, inside its own patch.
  const auto expectLegibleInside = [&](const TPdfBox& box, const std::string& what, int patches, double least = 1) {
    constexpr double slack = 0.3;
    const double patch = (box.X2 - box.X1) / std::max(patches, 1);
    for (const auto& w : box.Words) {
      EXPECT_GE(w.Y1 - w.Y0, six * least - 0.05) << what << ": \"" << w.Text << "\" is too small";
      EXPECT_TRUE(w.X0 >= box.X1 - slack && w.X1 <= box.X2 + slack && w.Y0 >= box.Y1 - slack && w.Y1 <= box.Y2 + slack)
          << what << ": \"" << w.Text << "\" at " << w.X0 << "," << w.Y0 << " - " << w.X1 << "," << w.Y1 << " runs past "
          << box.X1 << "," << box.Y1 << " - " << box.X2 << "," << box.Y2;
      if (patches > 1) {
        EXPECT_EQ(int((w.X0 - box.X1 + slack) / patch), int((w.X1 - box.X1 - slack) / patch))
            << what << ": \"" << w.Text << "\" runs into the next patch";
      }
    }
  };

  // The wide palette writes every name whole, on more lines.
  const TPdfBox widePalette = PdfWordsIn(words, wide.X, wide.Y, wide.W, wide.H);
  std::multiset<std::string> printed;
  for (const auto& w : widePalette.Words) printed.insert(w.Text);
  EXPECT_EQ(printed, nameWords);
  expectLegibleInside(widePalette, "wide palette", 4);
  // The shipped palette's patches hold one line of six points, too short for
  // the names: each is written whole on its line, smaller, as before.
  const TPdfBox shippedPalette = PdfWordsIn(words, shipped.X, shipped.Y, shipped.W, shipped.H);
  printed.clear();
  for (const auto& w : shippedPalette.Words) printed.insert(w.Text);
  EXPECT_EQ(printed, nameWords);
  expectLegibleInside(shippedPalette, "shipped palette", 4, 2.0 / 3);
  // The narrow palette's names would be smaller still: they start as they
  // are and end in an ellipsis, as large as the patch's height lets.
  const TPdfBox narrowPalette = PdfWordsIn(words, narrow.X, narrow.Y, narrow.W, narrow.H);
  int cut = 0;
  for (const auto& w : narrowPalette.Words) {
    const bool cutHere = w.Text.size() > ellipsis.size() && w.Text.compare(w.Text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
    const std::string stem = cutHere ? w.Text.substr(0, w.Text.size() - ellipsis.size()) : w.Text;
    cut += cutHere || w.Text == ellipsis;
    EXPECT_TRUE(w.Text == ellipsis || std::any_of(nameWords.begin(), nameWords.end(), [&](const std::string& n) {
                  return cutHere ? n.rfind(stem, 0) == 0 : n == stem;
                })) << w.Text;
  }
  EXPECT_EQ(cut, 4) << "one ellipsis a name";
  expectLegibleInside(narrowPalette, "narrow palette", 4, 2.0 / 3);
  // Each pattern's legend and rows name every yarn whole inside its box.
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    const TBox& b = patterns[k];
    const TPdfBox pattern = PdfWordsIn(words, b.X, b.Y, b.W, b.H);
    std::multiset<std::string> found;
    for (const auto& w : pattern.Words) found.insert(w.Text);
    for (const auto& n : nameWords) EXPECT_GE(found.count(n), 2u) << "pattern " << b.W << ": " << n;
    expectLegibleInside(pattern, "pattern " + std::to_string(int(b.W)), 1);
  }
}

// The shipped sheet's warp pattern with a yarn name as long as a yarn's
// record holds: a row with the next column beside it, too long for its
// room even at four points as printed, goes on over more lines. Every word
// of every row is there at four points or more, clear of every other word,
// of the next column's patches and of the brackets' and totals' lines.
TEST(CadReportSheet, APatternRowBesideTheNextColumnPrintsLegiblyOnMoreLines) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  // 12A4B2C over 233 repeats and six extra ends, C on the second beam: the
  // extra ends and the totals stand in a second column beside the rows. B
  // is named as long as a yarn's record holds.
  auto& d = f.D();
  const std::string& name = LongWarpYarnNames[1];
  for (auto& files : d.WarpYarnFiles) files[1] = name;
  d.WarpColourCount = 3;
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2});
  d.TotalEnds = 233 * 18 + 6;
  d.WarpBeams[2] = 1;
  f.Dm.RepeatAllSequences();
  // The shipped technical sheet's warp pattern, below a six-point measure.
  const double x = 0, y = 20, w = 355, h = 90;
  std::ostringstream objects;
  objects << R"(
      <memo x="0" y="0" w="200" h="12" size="6">Reference</memo>
      <pattern name="WarpPattern1" x=")" << x << "\" y=\"" << y << "\" w=\"" << w << "\" h=\"" << h << R"(" pattern="warp"/>
)";
  const std::string sheet = WriteA4Sheet(f, "long-pattern-rows", objects.str());
  std::size_t pages = 0;
  TPreparedReport report;
  const std::string pdf = PrintFirstColourway(f, sheet, "long-pattern-rows", pages, &report);
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(pages, 1u);
  const auto words = PdfWords(pdf, 1);
  const double six = SixPoints(words);
  ASSERT_GT(six, 0);
  const TPdfBox pattern = PdfWordsIn(words, x, y, w, h);
  // The name is in the legend and in its row, word by word.
  std::multiset<std::string> found;
  for (const auto& word : pattern.Words) found.insert(word.Text);
  std::istringstream in(name);
  for (std::string word; in >> word;) EXPECT_GE(found.count(word), 2u) << word;
  // The picture's lines and patches, in points.
  struct TArea {
    double X0, Y0, X1, Y1;
  };
  std::vector<TArea> drawn;
  const auto pt = [](double tenths) { return tenths * 72 / 254; };
  for (const auto& item : report.Pages[0].Items) {
    if (item.Kind != TDisplayKind::Line && !(item.Kind == TDisplayKind::Rect && item.Filled)) continue;
    const TArea a{pt(std::min(item.X, item.X + item.W)), pt(std::min(item.Y, item.Y + item.H)), pt(std::max(item.X, item.X + item.W)),
                  pt(std::max(item.Y, item.Y + item.H))};
    if (a.X1 > pattern.X1 && a.X0 < pattern.X2 && a.Y1 > pattern.Y1 && a.Y0 < pattern.Y2) drawn.push_back(a);
  }
  ASSERT_FALSE(drawn.empty());
  constexpr double slack = 0.2;
  const auto cross = [&](double ax0, double ay0, double ax1, double ay1, double bx0, double by0, double bx1, double by1) {
    return std::min(ax1, bx1) - std::max(ax0, bx0) > slack && std::min(ay1, by1) - std::max(ay0, by0) > slack;
  };
  for (std::size_t i = 0; i < pattern.Words.size(); ++i) {
    const TPdfWord& a = pattern.Words[i];
    EXPECT_GE(a.Y1 - a.Y0, six * 2 / 3 - 0.05) << "\"" << a.Text << "\" is smaller than four points";
    for (std::size_t j = i + 1; j < pattern.Words.size(); ++j) {
      const TPdfWord& b = pattern.Words[j];
      EXPECT_FALSE(cross(a.X0, a.Y0, a.X1, a.Y1, b.X0, b.Y0, b.X1, b.Y1)) << a.Text << " / " << b.Text;
    }
    for (const TArea& d : drawn)
      EXPECT_FALSE(cross(a.X0, a.Y0, a.X1, a.Y1, d.X0, d.Y0, d.X1, d.Y1))
          << "\"" << a.Text << "\" at " << a.X0 << "," << a.Y0 << " runs into a line or patch at " << d.X0 << "," << d.Y0;
  }
}
