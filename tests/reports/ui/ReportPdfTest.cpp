/*
 * Runs fabric reports through the Qt front end, writes them as PDF and reads the files back with
 * the poppler tools to check pages, word positions, ink, fonts and language. The preview tests
 * share one path: a TReportUiCase is built, the run opens a preview, the preview's report goes to
 * WriteReportPdf, and the window is closed before the PDF is examined. Two tests work lower down,
 * on PrintReportToFileOrPrinter and on PaintDisplayPage. The translation store and the print
 * service are shared by the whole process, so a test that changes the language puts it back
 * through a guard.
 */
#include "reports/ui/ReportPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <regex>
#include <set>
#include <sstream>

#include "ReportUiFixture.h"
#include "platform/Translation.h"
#include "reports/NotationTexts.h"
#include "reports/PrintService.h"

namespace {

// Gives -1 when the output has no "Pages:" line, so a failed tool run shows up as a wrong count.
// The 6 is the length of "Pages:", and atoi skips the blanks before the figure.
int PdfPages(const std::string& file) {
  const std::string info = RunTool("pdfinfo " + ShellQuoted(file));
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The folder is created on each call, which does nothing when it is already there, and the path
// ends in a slash so callers append a bare file name.
std::string ArtifactFolder() {
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

TEST(ReportPdf, TechnicalSheetOfTheDemoFabricReadsBackFromThePdf) {
  // This has to stand in the test body itself: FAIL and GTEST_SKIP return from the function they
  // are expanded in, so inside a helper the test would carry on without the tools.
  REQUIRE_POPPLER();
  TReportUiCase f;
  f.Run.RunFabricReport(ReportPreview);
  // The run's first message to the user is printed as the reason when no preview opened; the
  // ternary keeps Messages[0] from being read on an empty list.
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  // Held by value, so the report can still be used once the preview window is closed.
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  const std::string pdf = ArtifactFolder() + "technical-sheet.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  f.FrontEnd.Preview()->close();

  EXPECT_EQ(PdfPages(pdf), 4) << "one page per colourway";
  const std::string text = RunTool("pdftotext -layout " + ShellQuoted(pdf) + " -");
  for (const char* expected : {"Fiche technique", "Article : Demo - Coloris 3", "Nm 30", "Nm 31", "Nm 24", "Page 4 sur 4",
                               "Imprimé avec Vexa-Weave"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 1500);
  // Each value beside its own caption on page 1: the widths in the left
  // column, the ends and densities in the right one.
  const std::vector<TPdfWord> words = PdfWords(pdf, 1);
  // Captions are split into words because PdfWords returns one entry per word. "Densité trame"
  // also begins "Densité trame finie": PdfFieldOf takes the first match in reading order, so the
  // short caption must stand above the long one, or its value would be read as "finie".
  const struct {
    std::vector<std::string> label;
    const char* value;
    bool right;
  } fields[] = {{{"Article", ":"}, "Demo", false},       {{"Laize", "écrue"}, "20", false},
                {{"Laize", "finie"}, "20", false},        {{"Fils", "total"}, "400", true},
                {{"Densité", "chaîne"}, "20", true},      {{"Densité", "trame"}, "18", true},
                {{"Densité", "trame", "finie"}, "18", true}, {{"Contexture"}, "20", false}};
  // This f hides the fixture f inside the loop.
  for (const auto& f : fields) {
    const TPdfField field = PdfFieldOf(words, f.label);
    SCOPED_TRACE(f.label[0] + " " + f.label.back());
    ASSERT_TRUE(field.Found) << text.substr(0, 1500);
    EXPECT_EQ(field.Value.Text, f.value);
    // An A4 page is 595 points wide, so a caption starting beyond 297.5 belongs to the right
    // column.
    EXPECT_EQ(field.Label.X0 > 595 / 2.0, f.right) << "the caption's column";
    // Label holds just the caption's first word, so the 40 points are counted from the caption's
    // left edge.
    EXPECT_GT(field.Value.X0, field.Label.X0 + 40) << "the value stands in its own column";
  }
  const std::string info = RunTool("pdfinfo " + ShellQuoted(pdf));
  const auto title = info.find("Title:");
  ASSERT_NE(title, std::string::npos);
  // The search is cut to the title's own line, so the same words elsewhere in the pdfinfo output
  // can't satisfy it.
  EXPECT_EQ(info.substr(title, info.find('\n', title) - title).find("Fiche technique de Demo") != std::string::npos, true) << info;
  // With -singlefile the tool adds ".png" to the given name and no page number, which is the name
  // loaded next.
  RunTool("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(ArtifactFolder() + "technical-sheet-page1"));
  const QImage page(QString::fromStdString(ArtifactFolder() + "technical-sheet-page1.png"));
  ASSERT_FALSE(page.isNull());
  // The drawings below their captions are drawn: the drafting, the weave,
  // the card and the peg plan, then the warp and weft arrangements.
  std::vector<double> captions;
  // X0 and Y0 confine the search to the left margin of the lower page, since the same words may
  // occur elsewhere. The captions must come top to bottom: each band below ends at the next
  // caption, and out of order it would be empty and fail the ink count.
  for (const auto& w : words)
    if (w.X0 < 40 && w.Y0 > 300 && (w.Text == "Rentrage" || w.Text == "Armure" || w.Text == "Dispositif" || w.Text == "N°"))
      captions.push_back(w.Y0);
  // Three bands need four captions, because the loop reads captions[k + 1] up to index 3.
  ASSERT_GE(captions.size(), 4u) << "Rentrage, Armure, Dispositif and the first yarn table";
  // Pixels per point: at 60 dpi the page is about 496 pixels wide, so the scale is about 0.83.
  const double scale = page.width() / 595.0;
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("the band under the caption at " + std::to_string(int(captions[k])) + " pt");
    int inked = 0;
    // The 12 points skip the caption's own line of text, whose ink would otherwise count as
    // drawing. A caption at 400 pt starts its band near pixel row 343.
    for (int y = int((captions[k] + 12) * scale); y < int(captions[k + 1] * scale); ++y)
      for (int x = 0; x < page.width(); ++x) inked += qGray(page.pixel(x, y)) < 160;
    EXPECT_GT(inked, 200) << "a blank drawing";
  }
}

TEST(ReportPdf, PrintingServerPrintLandsInItsSpoolFileAndTheNextGoesToThePrinter) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  const std::string spool = f.Folder + "spool/";
  ASSERT_TRUE(ForceDirectories(spool));
  f.Dm.Settings.UsePrintingServer = true;
  f.Dm.Settings.SpoolFolder = spool;
  // Only entry 1 is ticked, so the spooled document has a single page, that of "Coloris 1".
  f.ChooseShipped("Fiche technique.vrt", {false, true, false, false});
  f.Run.RunFabricReport(ReportPrint);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(spool)) files.push_back(e.path().string());
  // Fatal on a wrong count, because files[0] is read right after.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ExtractFileName(files[0]).substr(0, 5), "Print");
  EXPECT_EQ(PdfPages(files[0]), 1);
  EXPECT_NE(RunTool("pdftotext " + ShellQuoted(files[0]) + " -").find("Coloris 1"), std::string::npos);
  EXPECT_EQ(f.PrinterDialogs, 0) << "the spooled print asks for no printer";

  // The program's next print document goes to the printer again.
  f.FrontEnd.Print(TPreparedReport{"again", {TDisplayPage{}}}, TPrintService::Instance().TakeOutputFile());
  // A count of 1 shows that no spool file name was left over for this second print. The fixture's
  // PrinterSetup counts the call and returns false, so nothing reaches a real printer.
  EXPECT_EQ(f.PrinterDialogs, 1);
  EXPECT_TRUE(f.TablesEmpty());
  // The sheet printed was that of colourway 1; the run must not leave it selected in the fabric.
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportPdf, APrintGoesToItsFileOrAsksForThePrinterAndSaysWhenNothingPrinted) {
  TReportsFixture f;
  QPrinter printer(QPrinter::HighResolution);
  int asked = 0;
  // Plays a user who dismisses the printer dialog, and counts how often the dialog was asked for.
  const auto cancel = [&asked](QPrinter&) {
    ++asked;
    return false;
  };
  const TPreparedReport page{"sheet", {TDisplayPage{400, 300, {DisplayRect(100, 100, 100, 50, 0, 0xFF0000)}}}};
  const std::string pdf = f.Folder + "sheet.pdf";
  ASSERT_TRUE(PrintReportToFileOrPrinter(page, printer, pdf, cancel));
  EXPECT_EQ(asked, 0) << "a print file needs no printer";
  // A missing file becomes an empty string and fails the comparison; "%PDF-" is the signature a
  // PDF starts with.
  EXPECT_EQ(ReadFileText(pdf).value_or("").substr(0, 5), "%PDF-");
  EXPECT_TRUE(printer.outputFileName().isEmpty()) << "the next print goes to the printer";
  EXPECT_TRUE(f.Ui.Messages.empty());

  // An empty file name selects the way through the printer dialog, which cancel turns down.
  EXPECT_FALSE(PrintReportToFileOrPrinter(page, printer, "", cancel));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.Ui.Messages.empty()) << "a cancelled print says nothing";

  // A report without pages can't be printed, and the message carries the report's name.
  EXPECT_FALSE(PrintReportToFileOrPrinter(TPreparedReport{"empty", {}}, printer, f.Folder + "empty.pdf", cancel));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_EQ(f.Ui.Messages[0], "Unable to print empty");
  // Same empty report, but with a job already marked aborted: the result is still false, while the
  // message count stays at 1.
  TReportPrintJob aborted;
  aborted.Aborted = true;
  EXPECT_FALSE(PrintReportToFileOrPrinter(TPreparedReport{"empty", {}}, printer, f.Folder + "empty.pdf", cancel, &aborted));
  EXPECT_EQ(f.Ui.Messages.size(), 1u) << "an aborted job has said why";
}

TEST(ReportPdf, PreviewPrinterAndPdfDrawTheSameDisplayList) {
  // One rectangle and a picture, painted at 254 pixels per 100 mm: the same pixels whoever draws.
  TDisplayPage page{400, 300, {}};
  // Covers x 100 to 200 and y 100 to 150, so the probe at (150, 125) is its centre and (50, 50) is
  // bare paper.
  page.Items.push_back(DisplayRect(100, 100, 100, 50, 0, 0xFF0000));
  auto px = std::make_shared<TDisplayPixels>();
  // Two pixels in RGBA order, blue then green. Stretched over x 200 to 300 each takes 50 units, so
  // the probes at 225 and 275 hit the middle of each half.
  px->Width = 2, px->Height = 1, px->Rgba = {0, 0, 255, 255, 0, 255, 0, 255};
  page.Items.push_back(DisplayImage(200, 200, 100, 50, px));
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, 1.0);
  // Painting has to be finished before the image's pixels are read.
  painter.end();
  EXPECT_EQ(image.pixelColor(150, 125), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(225, 225).blue(), 255);
  EXPECT_EQ(image.pixelColor(275, 225).green(), 255);
}

// The heddles and weft-density blocks and every composition on the page speak
// the sheet's language, with no English word of those blocks left.
TEST(ReportPdf, TheHeddlesDensityAndCompositionTextsFollowTheSheetsLanguage) {
  REQUIRE_POPPLER();
  // The destructor sets language 1, French, again even when an ASSERT leaves the test early;
  // otherwise the tests that follow would run in the last language set here.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  const struct {
    int language;
    const char* name;
    std::vector<std::string> expected;
    std::string composition;
    std::vector<std::string> otherNames;
  } sheets[] = {
      {1,
       "fr",
       {"Densité trame", "Séquence : 18Dts/Cm", "Nombre de lisses par lame", "Lame 1 : 100 lisses", "Lame 4 : 100 lisses"},
       "100 % Coton",
       {"Cotton", "Baumwolle"}},
      {3,
       "de",
       {"Schussdichte", "Folge : 18Schuss/cm", "Anzahl Litzen je Schaft", "Schaft 1 : 100 Litzen", "Schaft 4 : 100 Litzen"},
       "100 % Baumwolle",
       {"Coton", "Cotton"}},
  };
  // The match is case-sensitive and by exact letters: the French "Séquence" and the German
  // "Schaft" don't trip it.
  const std::regex englishOfTheBlocks(R"(Weft density|Sequence|Number of heddles|\bShaft\b|heddles|Pcs/Cm)");
  for (const auto& sheet : sheets) {
    SCOPED_TRACE(sheet.name);
    TReportUiCase f;
    // Set after the fixture is built, whose constructor applies the program's own language, and
    // before the run that produces the texts.
    f.Dm.ChangeLanguage(sheet.language);
    // One colourway only, so the four compositions counted below all belong to a single sheet.
    f.ChooseShipped("Fiche technique.vrt", {true, false, false, false});
    f.Run.RunFabricReport(ReportPreview);
    ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
    const std::string pdf = ArtifactFolder() + "technical-sheet-" + sheet.name + ".pdf";
    ASSERT_TRUE(WriteReportPdf(f.FrontEnd.Preview()->Report(), pdf));
    f.FrontEnd.Preview()->close();
    const std::string text = RunTool("pdftotext -layout " + ShellQuoted(pdf) + " -");
    for (const auto& expected : sheet.expected) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    std::smatch english;
    EXPECT_FALSE(std::regex_search(text, english, englishOfTheBlocks)) << english.str(0) << "\n" << text;
    // The fabric's composition and each of its three yarns', written one way.
    std::size_t compositions = 0;
    for (auto at = text.find(sheet.composition); at != std::string::npos; at = text.find(sheet.composition, at + 1))
      ++compositions;
    EXPECT_EQ(compositions, 4u) << text;
    EXPECT_EQ(text.find("100% "), std::string::npos) << "a share spelt another way";
    for (const auto& other : sheet.otherNames) EXPECT_EQ(text.find(other), std::string::npos) << other;
  }
}

// Chinese prints in the Simplified Chinese face, and its text layer gives the
// ideographs, not the radicals that share their glyphs (⾊ U+2F8A for 色);
// the Latin letters keep the family they print in in French.
TEST(ReportPdf, AChineseSheetPrintsInTheSimplifiedFaceAndReadsBackAsIdeographs) {
  REQUIRE_POPPLER();
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  // Returns the PDF's path whether or not a preview opened. ASSERT can't be used in a lambda that
  // returns a value, hence EXPECT followed by an explicit test before the pointer is used.
  const auto printed = [](int language, const std::string& name) {
    TReportUiCase f;
    f.Dm.ChangeLanguage(language);
    f.ChooseShipped("Fiche technique.vrt", {true, false, false, false});
    f.Run.RunFabricReport(ReportPreview);
    const std::string pdf = ArtifactFolder() + "technical-sheet-" + name + ".pdf";
    EXPECT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
    if (!f.FrontEnd.Preview()) return pdf;
    EXPECT_TRUE(WriteReportPdf(f.FrontEnd.Preview()->Report(), pdf));
    f.FrontEnd.Preview()->close();
    return pdf;
  };
  // The first two lines of pdffonts are the heading and its rule. A font's name runs to the first
  // blank, and the set drops repeats.
  const auto fontsOf = [](const std::string& pdf) {
    std::set<std::string> names;
    std::istringstream lines(RunTool("pdffonts " + ShellQuoted(pdf)));
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n)
      if (n >= 2 && !line.empty()) names.insert(line.substr(0, line.find(' ')));
    return names;
  };
  const std::string chinese = printed(8, "zh");
  const QString text = QString::fromStdString(RunTool("pdftotext " + ShellQuoted(chinese) + " -"));
  EXPECT_TRUE(text.contains(QString::fromUtf8("配色"))) << text.toStdString();
  // The range spans the CJK Radicals Supplement and the Kangxi Radicals, U+2F8A among them. Both
  // lie in the basic plane, so testing single UTF-16 units is enough.
  for (const QChar c : text)
    EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << "a radical in place of its ideograph: " << QString(c).toStdString();
  // Erasing the two Chinese faces proves that each was used and leaves the Latin fonts alone, to
  // be compared with those of a French print.
  std::set<std::string> latin = fontsOf(chinese);
  for (const char* face : {"NotoSansCJKsc-Regular", "NotoSansCJKsc-Bold"}) EXPECT_EQ(latin.erase(face), 1u) << face;
  for (const auto& f : latin) EXPECT_EQ(f.find("CJK"), std::string::npos) << f;
  EXPECT_EQ(latin, fontsOf(printed(1, "fr-beside-zh"))) << "the Latin letters' families";
}

// The warp sequence of a big design is hundreds of characters with no blank:
// the sheet prints it whole inside its box, broken over more lines at the
// box's edge, and the weft's line moves down under it.
TEST(ReportPdf, ALongWarpSequenceIsPrintedWholeInsideItsBoxOnTheTechnicalSheet) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  int n = 0;
  // Appends a run of count ends in one colour at position n, which moves on with each end.
  const auto put = [&](int count, std::uint8_t colour) {
    for (int k = 0; k < count; ++k) d.WarpSequence[std::size_t(n++)] = colour;
  };
  for (int g = 0; g < 70; ++g) {
    // The pair of runs is repeated two to four times to give the text passages to put in brackets.
    // Group 0 lays runs of 1, 1, 1, 1, 5 and 1 ends, ten in all.
    for (int r = 0; r < g % 3 + 2; ++r) put(g % 4 + 1, 0), put(g % 3 + 1, 1);
    put(g % 11 + 5, 0);
    put(g % 6 + 1, 1);
  }
  // The 70 groups add up to 1904 ends, so four repeats make 7616.
  d.WarpRepeat = n;
  d.TotalEnds = 4 * n;
  f.Dm.RepeatAllSequences();
  const std::string sequence = BuildWarpRepeatText(f.Dm);
  ASSERT_GT(sequence.size(), 500u);
  // The checks below strip blanks or join words, which is sound only if the sequence has no blank
  // of its own.
  ASSERT_EQ(sequence.find(' '), std::string::npos);
  ASSERT_NE(sequence.find(')'), std::string::npos) << "repeated passages in brackets";

  f.ChooseShipped("Fiche technique.vrt", {false, true, false, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const std::string pdf = ArtifactFolder() + "technical-sheet-long-sequence.pdf";
  ASSERT_TRUE(WriteReportPdf(f.FrontEnd.Preview()->Report(), pdf));
  f.FrontEnd.Preview()->close();
  // This picture is for the eye; no check reads it.
  RunTool("pdftoppm -png -r 110 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " +
          ShellQuoted(ArtifactFolder() + "technical-sheet-long-sequence-page1"));

  std::string text = RunTool("pdftotext " + ShellQuoted(pdf) + " -");
  // Joins the pieces of the broken sequence again, so it can be found as one string.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == ' '; }), text.end());
  EXPECT_NE(text.find(sequence), std::string::npos) << "the whole sequence, in order\n" << sequence << "\n" << text.substr(0, 3000);

  // Page 1's words between the captions "Chaîne" and "Trame", right of them.
  std::vector<TPdfWord> words = PdfWords(pdf, 1);
  // Both start with empty text, which after the loop means the caption wasn't found at the left
  // edge.
  TPdfWord warp, weft;
  for (const auto& w : words) {
    if (w.Text == "Chaîne" && w.X0 < 60) warp = w;
    if (w.Text == "Trame" && w.X0 < 60) weft = w;
  }
  ASSERT_FALSE(warp.Text.empty());
  ASSERT_FALSE(weft.Text.empty());
  // Tops that round to the same half point count as one line, read left to right: 300.1 and 300.2
  // both give 600. Without this order the joined words would not spell the sequence.
  std::stable_sort(words.begin(), words.end(), [](const TPdfWord& a, const TPdfWord& b) {
    return std::lround(a.Y0 * 2) != std::lround(b.Y0 * 2) ? a.Y0 < b.Y0 : a.X0 < b.X0;
  });
  // The box's right edge: 10 mm of margin and 718 units of band, in points.
  const double right = (10 + 718 / 3.77953) * 72 / 25.4;
  std::string printed;
  std::set<long> lines;
  for (const auto& w : words) {
    // Keeps the rows from the warp caption down to just above the weft caption; the 20 points
    // leave out what stands close to the caption.
    if (w.Y0 < warp.Y0 - 1 || w.Y0 > weft.Y0 - 1 || w.X0 < warp.X1 + 20) continue;
    printed += w.Text;
    // Collects the distinct line heights; more than three prove that the sequence was wrapped.
    lines.insert(std::lround(w.Y0));
    EXPECT_LE(w.X1, right + 0.5) << w.Text << " runs past its box";
  }
  EXPECT_EQ(printed, sequence) << "above the weft's line, in the box";
  EXPECT_GT(lines.size(), 3u);
}
