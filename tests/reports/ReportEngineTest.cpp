/*
 * Checks the report engine, the templates it reads and the objects it draws by building small XML
 * templates in memory and looking at the display items that come out. An engine test parses a
 * template, lets Prepare fill it from three in-memory datasets, then compares the texts page by
 * page or the positions of the items. Template and object tests call the parser, footer builder,
 * picture, barcode and rich text functions directly. Positions in a template are units of 1/96
 * inch and those of display items are tenths of a millimetre. The report language and the picture
 * decoder outlive a test, so a test that sets one resets it before it ends.
 */
#include "reports/ReportEngine.h"
#include "reports/ReportLanguage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Errors.h"
#include "reports/ReportObjects.h"
#include "reports/ReportTemplate.h"

namespace {

// Texts are joined in the order the engine drew them, each closed by a bar, so one comparison
// checks content, order and absence of extras. The closing bar also makes a search exact: "warp
// W1|" is not found in "warp W10|".
std::string EngineTexts(const TDisplayPage& page) {
  std::string all;
  for (const auto& i : page.Items)
    if (i.Kind == TDisplayKind::Text) all += i.Text + "|";
  return all;
}

// Article 1 with warp yarns A and B, article 2 with warp yarn C; one weft each.
struct TEngineData {
  // The datasets are declared before the engine, so they are built before it and destroyed after
  // it.
  TMemoryReportDataSet Article, Warp, Weft;
  TReportEngine Engine;
  TEngineData() {
    Article.Fields = {"VarNumber", "Name"};
    Article.Rows = {{"1", "Demo"}, {"2", "Demo"}};
    Warp.Fields = {"VarNumber", "WarpName"};
    // Article 2's row stands between the two rows of article 1, and the weft rows run in reverse
    // order. A detail band that took rows by position instead of comparing VarNumber would print
    // the wrong yarns.
    Warp.Rows = {{"1", "A"}, {"2", "C"}, {"1", "B"}};
    Weft.Fields = {"VarNumber", "WeftName"};
    Weft.Rows = {{"2", "Y"}, {"1", "X"}};
    // Tests replace the rows after this registration and expect Prepare to print the new ones, so
    // the engine has to read the datasets when it prepares, not when they are added.
    Engine.AddDataSet("Article", Article);
    Engine.AddDataSet("Warp", Warp);
    Engine.AddDataSet("Weft", Weft);
  }
};

// The bands and page attributes are pasted in as they are, without escaping, so they must already
// be valid XML. The default page is A4; a test that needs page breaks with few rows passes the A5
// size.
std::string EngineTemplate(const std::string& bands, const std::string& page = "paperwidth=\"210\" paperheight=\"297\"") {
  return "<?xml version=\"1.0\"?><report version=\"1\" name=\"t\"><page " + page + ">" + bands + "</page></report>";
}

// Both spellings of a field are used on purpose: WarpName in quotes and WeftName without. The
// footer needs the page count, which is known only once all records are laid out.
const char* MasterDetailBands =
    "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\" newpage=\"1\"><memo w=\"300\" h=\"18\">Article "
    "[Article.\"VarNumber\"]</memo></band>"
    "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"20\"><memo w=\"300\" "
    "h=\"18\">warp [Warp.\"WarpName\"]</memo></band>"
    "<band kind=\"DetailData\" dataset=\"Weft\" master=\"Article\" link=\"VarNumber\" height=\"20\"><memo w=\"300\" "
    "h=\"18\">weft [Weft.WeftName]</memo></band>"
    "<band kind=\"PageFooter\" height=\"20\"><memo w=\"300\" h=\"18\">Page [PAGE#] of [TOTALPAGES#]</memo></band>";

}  // namespace

TEST(ReportEngine, MasterDetailPrintsEachArticleWithItsOwnWarpAndWeft) {
  TEngineData data;
  auto report = TReportTemplate::Parse(EngineTemplate(MasterDetailBands));
  const auto prepared = data.Engine.Prepare(report);
  // The newpage attribute on the master band gives each article its own page, so two articles make
  // two pages although both would fit on one.
  ASSERT_EQ(prepared.Pages.size(), 2u);
  EXPECT_EQ(EngineTexts(prepared.Pages[0]), "Article 1|warp A|warp B|weft X|Page 1 of 2|");
  EXPECT_EQ(EngineTexts(prepared.Pages[1]), "Article 2|warp C|weft Y|Page 2 of 2|");
}

TEST(ReportEngine, RecordsBreakOntoNewPagesAndEveryPageKnowsTheCount) {
  TEngineData data;
  data.Warp.Rows.clear();
  for (int i = 0; i < 100; ++i) data.Warp.Rows.push_back({"1", "W" + std::to_string(i)});
  // 100 warp rows of 20 units do not fit on an A5 page; the footer counts.
  auto report = TReportTemplate::Parse(EngineTemplate(MasterDetailBands, "paperwidth=\"148\" paperheight=\"210\""));
  const auto prepared = data.Engine.Prepare(report);
  // An A5 page is 793.7 units high; without two margins of 37.8 and the footer of 20, about 698
  // remain, room for 34 bands of 20. Article 1 has 1 + 100 + 1 = 102 bands, which fill three
  // pages, and article 2 starts a fourth.
  ASSERT_GE(prepared.Pages.size(), 4u);
  const std::string total = std::to_string(prepared.Pages.size());
  for (std::size_t p = 0; p < prepared.Pages.size(); ++p)
    EXPECT_NE(EngineTexts(prepared.Pages[p]).find("Page " + std::to_string(p + 1) + " of " + total), std::string::npos);
  // The rows follow each other over the pages, none lost, none twice.
  std::string all;
  for (const auto& p : prepared.Pages) all += EngineTexts(p);
  for (int i = 0; i < 100; ++i) {
    const std::string row = "warp W" + std::to_string(i) + "|";
    // Counts the pages that hold the row: 0 means it was lost at a page break, 2 that it was
    // printed again on the next page.
    EXPECT_EQ(std::count_if(prepared.Pages.begin(), prepared.Pages.end(),
                            [&](const TDisplayPage& p) { return EngineTexts(p).find(row) != std::string::npos; }),
              1) << row;
  }
}

TEST(ReportEngine, StretchedMemoGrowsItsBandAndPushesWhatIsBelow) {
  TEngineData data;
  // The blanks at 10 and 200 leave runs of 10, 189 and 199 letters. The two long ones are far
  // wider than the box of 200 units, so the memo must break inside a word as well as at blanks.
  data.Article.Rows = {{"1", std::string(400, 'x').replace(10, 1, " ").replace(200, 1, " ")}};
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"40\" stretch=\"1\">"
      "<memo y=\"0\" w=\"200\" h=\"18\" stretch=\"1\">[Article.Name]</memo><memo y=\"20\" w=\"200\" h=\"18\">below</memo></band>"
      "<band kind=\"ReportSummary\" height=\"20\"><memo w=\"200\" h=\"18\">end</memo></band>"));
  // The page is copied out here, because the prepared report is a temporary that is gone at the
  // end of this statement.
  const auto page = data.Engine.Prepare(report).Pages.at(0);
  // The value -1 stands for a text not found, so a missing item makes a comparison below fail. For
  // the long text the lowest line counts, as it is printed in several pieces.
  int belowY = -1, endY = -1, lastLongY = -1;
  for (const auto& i : page.Items) {
    if (i.Text == "below") belowY = i.Y;
    if (i.Text == "end") endY = i.Y;
    if (i.Text.find("xxxx") != std::string::npos) lastLongY = std::max(lastLongY, i.Y);
  }
  ASSERT_GT(lastLongY, 0);
  EXPECT_GT(belowY, lastLongY) << "the memo below moved under the grown one";
  EXPECT_GT(endY, belowY) << "the band grew";
}

TEST(ReportEngine, FieldsFunctionsAndDecimalsAreFilled) {
  TEngineData data;
  data.Article.Rows = {{"1", "24.456"}};
  // The function tells its two call forms apart by the number of arguments: the bare name arrives
  // with an empty span and gives "none", the form with (2) gives "two".
  data.Engine.AddFunction("GetCoverFactor", [](std::span<const long double> a) { return a.empty() ? "none" : "two"; });
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\"><memo w=\"600\" h=\"18\">[Article.\"Name\":2] "
      "[GetCoverFactor] [GetCoverFactor(2)] [DATE]</memo></band>"));
  const std::string text = EngineTexts(data.Engine.Prepare(report).Pages.at(0));
  // The suffix :2 rounds 24.456 to 24.46. With "none", "two" and three blanks that makes 5 + 1 + 4
  // + 1 + 3 + 1 = 15 characters.
  EXPECT_EQ(text.substr(0, 15), "24.46 none two ");
  // Only the length of the date is checked, since its value changes daily: 15 characters before
  // it, 10 for the date and 1 for the closing bar.
  EXPECT_EQ(text.size(), 15u + 10u + 1u) << "a date of dd/mm/yyyy";
}

TEST(ReportEngine, UnknownFieldFunctionOrDatasetIsRefusedWithItsName) {
  // The second member is what the message must contain, so that whoever edits a template can find
  // the bad name. The Fabric band has no objects at all: an unknown dataset is refused for the
  // band itself.
  struct {
    const char* Bands;
    const char* Named;
  } cases[] = {
      {"<band kind=\"MasterData\" dataset=\"Article\" height=\"9\"><memo>[Article.\"Colour\"]</memo></band>", "Article.Colour"},
      {"<band kind=\"MasterData\" dataset=\"Article\" height=\"9\"><memo>[GetNothing]</memo></band>", "GetNothing"},
      {"<band kind=\"MasterData\" dataset=\"Fabric\" height=\"9\"></band>", "Fabric"},
      {"<band kind=\"MasterData\" dataset=\"Article\" height=\"9\"><memo>[Yarns.Name]</memo></band>", "Yarns"},
      {"<band kind=\"MasterData\" dataset=\"Article\" height=\"9\"><picture field=\"Article.Photo\"/></band>", "Article.Photo"},
  };
  for (const auto& c : cases) {
    TEngineData data;
    // Parsing stands outside the try block because these templates are well formed. Their names
    // can be checked only against the datasets and functions of an engine, which happens in
    // Prepare.
    auto report = TReportTemplate::Parse(EngineTemplate(c.Bands));
    try {
      data.Engine.Prepare(report);
      // Reached only when Prepare returns normally, which would mean that the unknown name was
      // accepted.
      ADD_FAILURE() << c.Bands;
    } catch (const ERefusedValue& e) {
      EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
    }
  }
}

TEST(ReportTemplate, CutNewerOrUnknownTemplatesAreRefused) {
  const std::string whole = EngineTemplate(MasterDetailBands);
  EXPECT_NO_THROW(TReportTemplate::Parse(whole));
  // In order: XML cut in the middle, text that is no XML, a newer version, a report without pages,
  // an unknown object, an unknown band kind and a width that is no number. Each must end in the
  // same exception type, so that a caller needs one handler.
  for (const std::string& text : {whole.substr(0, whole.size() / 2), std::string("not xml at all"),
                                  std::string("<report version=\"2\"><page/></report>"), std::string("<report version=\"1\"/>"),
                                  EngineTemplate("<band kind=\"MasterData\" dataset=\"Article\"><gadget/></band>"),
                                  EngineTemplate("<band kind=\"Sideways\"/>"),
                                  EngineTemplate("<band kind=\"PageHeader\"><memo w=\"abc\"/></band>")})
    EXPECT_THROW(TReportTemplate::Parse(text), ERefusedValue) << text;
  EXPECT_THROW(TReportTemplate::Load("/nonexistent/Fiche.vrt"), ERefusedValue);
}

TEST(ReportTemplate, FooterKeepsThirtyRaisesTenAndIsAddedWhereMissing) {
  auto report = TReportTemplate::Parse(
      "<report version=\"1\">"
      "<page><band kind=\"PageFooter\" height=\"30\"/></page>"
      "<page><band kind=\"PageFooter\" height=\"10\"/></page>"
      "<page><band kind=\"MasterData\" dataset=\"Article\" height=\"10\"/></page></report>");
  // The language must be set before the footer is added, because the texts are written into the
  // memos at that moment. They are compared after the language is set back and must still be those
  // of language 2.
  SetReportLanguage(2);
  AddReportFooter(report, "Vexa-Weave", "https://example.org");
  SetReportLanguage(0);
  // Page one has a footer of 30, high enough to keep; page two has 10, raised to 22; page three
  // has none and gets a new one of 22.
  const double heights[] = {30, 22, 22};
  for (std::size_t p = 0; p < 3; ++p) {
    TReportBand* footer = report.Pages[p].FirstBand(TBandKind::PageFooter);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Height, heights[p]);
    ASSERT_EQ(footer->Objects.size(), 3u);
    auto* first = dynamic_cast<TReportMemo*>(footer->Objects[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text, "Printed with Vexa-Weave  -  https://example.org");
    EXPECT_EQ(first->Align, TTextAlign::Centre);
    EXPECT_EQ(first->Link, "https://example.org");
    EXPECT_EQ(first->Fill, std::optional<TReportColor>(ReportWhite));
    // A cast to a reference throws when the object is no memo, so a wrong type ends the test here
    // instead of giving a null pointer. The bracketed marks stay unexpanded in the template, as
    // the page numbers are not known yet.
    EXPECT_EQ(dynamic_cast<TReportMemo&>(*footer->Objects[1]).Text, "Page [PAGE#] of [TOTALPAGES#]");
    EXPECT_EQ(dynamic_cast<TReportMemo&>(*footer->Objects[1]).Align, TTextAlign::Right);
    EXPECT_EQ(dynamic_cast<TReportMemo&>(*footer->Objects[2]).Text, "[DATE] - [TIME]");
  }
  // A4 with margins of 10 mm: 793.7 - 20 x 960 / 210.
  EXPECT_NEAR(report.Pages[2].FirstBand(TBandKind::PageFooter)->Objects[0]->Box.W, 210 * 3.77953 - 20 * 960.0 / 210, 1e-6);
}

TEST(ReportTemplate, FooterIsWholeInTheReportLanguageAndKeepsTheProductName) {
  struct {
    int Language;
    const char* Printed;
    const char* Page;
  } cases[] = {{3, "Gedruckt mit Vexa-Weave  -  https://example.org", "Seite 1 von 2"},
               {8, "由 Vexa-Weave 打印  -  https://example.org", "第 1 页，共 2 页"},
               {1, "Imprimé avec Vexa-Weave  -  https://example.org", "Page 1 sur 2"}};
  for (const auto& c : cases) {
    // An empty page is enough here, since the footer band is added where it is missing.
    auto report = TReportTemplate::Parse("<report version=\"1\"><page/></report>");
    SetReportLanguage(c.Language);
    AddReportFooter(report, "Vexa-Weave", "https://example.org");
    auto& objects = report.Pages[0].FirstBand(TBandKind::PageFooter)->Objects;
    ASSERT_EQ(objects.size(), 3u);
    // The context is filled by hand in place of the engine, so the page marks can be expanded
    // without preparing a report.
    TReportContext context;
    context.Page = 1;
    context.TotalPages = 2;
    EXPECT_EQ(context.Expand(dynamic_cast<TReportMemo&>(*objects[0]).Text, true), c.Printed);
    EXPECT_EQ(context.Expand(dynamic_cast<TReportMemo&>(*objects[1]).Text, true), c.Page);
  }
  SetReportLanguage(0);
}

TEST(ReportTemplate, UnnamedObjectsAreNamedByTheirIndex) {
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"PageHeader\" height=\"9\"><memo name=\"Title\"/><line/><memo/></band>"));
  NameUnnamedReportObjects(report);
  std::vector<std::string> names;
  for (auto* o : report.AllObjects()) names.push_back(o->Name);
  // The index counts all objects, named ones included: Title takes 0, so the line becomes obj1 and
  // the second memo obj2.
  EXPECT_EQ(names, (std::vector<std::string>{"Title", "obj1", "obj2"}));
}

TEST(ReportTemplate, UnitsBecomeMillimetresByTheFixedFactor) {
  // The cases lie around the rounding limit: 5.67 / 3.77953 is just above 1.5 and gives 2, 1.8 /
  // 3.77953 is 0.48 and gives 0, and 1000 gives 264.58, thus 265.
  struct {
    double Units;
    int Mm;
  } cases[] = {{0, 0}, {5 * 3.77953, 5}, {100, 26}, {3.77953, 1}, {1000, 265}, {5.67, 2}, {1.8, 0}};
  for (auto c : cases) EXPECT_EQ(ReportUnitsToMm(c.Units), c.Mm) << c.Units;
  EXPECT_EQ(ReportUnitsToTenths(96), 254) << "one inch";
}

TEST(ReportObjects, NewObjectsAreFiveMillimetresSquare) {
  auto report = TReportTemplate::Parse(EngineTemplate("<band kind=\"PageHeader\" height=\"9\"><picture/></band>"));
  auto* o = report.AllObjects().at(0);
  // The picture has neither w nor h in the template, so the size seen here is the default of a new
  // object.
  EXPECT_EQ(ReportUnitsToMm(o->Box.W), 5);
  EXPECT_EQ(ReportUnitsToMm(o->Box.H), 5);
}

TEST(ReportObjects, PictureLayoutStretchesKeepsAspectCentresAndOverflows) {
  // The three flags are stretch, keep the aspect and centre. With the aspect kept, the smaller of
  // the two scales wins: for 40 x 10 in this box, 100 / 40 = 2.5 against 50 / 10 = 5, so the
  // picture becomes 100 x 25. Without stretching, a picture keeps its size even when it is larger
  // than the box.
  const TReportRect box{10, 20, 100, 50};
  struct {
    TPictureLayout Layout;
    double W, H;
    TReportRect Expected;
  } cases[] = {
      {{true, false, false}, 30, 30, {10, 20, 100, 50}},   // stretched: the whole object
      {{true, true, false}, 40, 10, {10, 20, 100, 25}},    // wide picture: object's width
      {{true, true, false}, 10, 40, {10, 20, 12, 50}},     // tall: object's height, 12.5 rounds to even
      {{true, true, true}, 10, 40, {54, 20, 12, 50}},      // and centred: (100 - 12) / 2
      {{false, true, false}, 30, 20, {10, 20, 30, 20}},    // natural size at the top left
      {{false, true, true}, 30, 20, {45, 35, 30, 20}},     // natural size centred
      {{false, true, false}, 300, 80, {10, 20, 300, 80}},  // larger: overflows right and bottom
      {{false, true, true}, 300, 80, {-90, 5, 300, 80}},   // centred: evenly on both sides
  };
  for (const auto& c : cases) {
    const TReportRect r = LayoutPicture(box, c.W, c.H, c.Layout);
    EXPECT_EQ(r.X, c.Expected.X) << c.W << "x" << c.H;
    EXPECT_EQ(r.Y, c.Expected.Y) << c.W << "x" << c.H;
    EXPECT_EQ(r.W, c.Expected.W) << c.W << "x" << c.H;
    EXPECT_EQ(r.H, c.Expected.H) << c.W << "x" << c.H;
  }
}

TEST(ReportObjects, PicturesAreToldByTheirFirstBytesAndMetafilesStayEmpty) {
  // An enhanced metafile is known by the signature at offset 40, not by its first bytes, so the
  // sample must be long enough to reach past it.
  std::vector<std::uint8_t> emf(60, 0);
  std::memcpy(emf.data() + 40, " EMF", 4);
  struct {
    std::vector<std::uint8_t> Bytes;
    TPictureKind Kind;
    std::size_t Start;
  } cases[] = {
      {{'B', 'M', 0, 0}, TPictureKind::Bitmap, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0}, TPictureKind::Jpeg, 0},
      {{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, TPictureKind::Metafile, 0},
      {emf, TPictureKind::EnhancedMetafile, 0},
      {{0, 0, 1, 0, 1, 0}, TPictureKind::Icon, 0},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, TPictureKind::Png, 0},
      // The blob head: word 1, word 256, the rest's length 2.
      {{0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 'B', 'M'}, TPictureKind::Bitmap, 8},
      {{0x01, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00, 'B', 'M'}, TPictureKind::None, 0},
      {{}, TPictureKind::None, 0},
      {{'G', 'I', 'F', '8'}, TPictureKind::None, 0},
  };
  for (const auto& c : cases) {
    // No case expects 99, so the check below proves that the offset is written each time, also
    // when no picture is recognised. It is 8 only where a blob head stands first and its length
    // matches the bytes that follow: 2 for "BM" is accepted, 7 is not.
    std::size_t start = 99;
    EXPECT_EQ(SniffPicture(c.Bytes, &start), c.Kind);
    EXPECT_EQ(start, c.Start);
  }
  int decoded = 0;
  SetReportPictureDecoder([&](std::span<const std::uint8_t>) {
    ++decoded;
    auto px = std::make_shared<TDisplayPixels>();
    px->Width = px->Height = 1;
    px->Rgba = {0, 0, 0, 255};
    return px;
  });
  EXPECT_EQ(DecodeReportPicture(cases[2].Bytes), nullptr);
  EXPECT_EQ(DecodeReportPicture(emf), nullptr);
  EXPECT_NE(DecodeReportPicture(cases[0].Bytes), nullptr);
  EXPECT_EQ(decoded, 1) << "metafiles never reach the decoder";
  // The decoder holds a reference to the local counter. Left in place, it would write to a dead
  // variable when a later test decodes a picture.
  SetReportPictureDecoder(nullptr);
}

TEST(ReportObjects, RichTextSubsetKeepsParagraphsStylesColoursAndAccents) {
  const auto paras = ParseRichText(
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\b Lames\\b0 : 4\\par \\cf2\\ul Peign\\'e9\\ulnone\\tab x\\par\\fs30 grand \\u8364?}");
  ASSERT_EQ(paras.size(), 3u);
  ASSERT_EQ(paras[0].size(), 2u);
  EXPECT_EQ(paras[0][0].Text, "Lames");
  EXPECT_TRUE(paras[0][0].Bold);
  EXPECT_EQ(paras[0][1].Text, ": 4") << "the blank ends the control word";
  EXPECT_FALSE(paras[0][1].Bold);
  EXPECT_EQ(paras[1][0].Text, "Peigné");
  EXPECT_TRUE(paras[1][0].Underline);
  EXPECT_EQ(paras[1][0].Color, 0x0000FFu);
  // A tab comes out as four blanks. The blank typed after \tab only ends the control word and adds
  // none.
  EXPECT_EQ(paras[1][1].Text, "    x");
  EXPECT_EQ(paras[2][0].Text, "grand €");
  // RTF gives font sizes in half points and the display font holds tenths of a point: \fs30 is 15
  // points, thus 150.
  EXPECT_EQ(paras[2][0].Size, 150);
}

TEST(ReportObjects, BarCodesAreDrawnAsPicturesOfTheirModules) {
  const auto px = EncodeBarCode("code128", "ZQ-1234");
  ASSERT_NE(px, nullptr);
  EXPECT_GT(px->Width, 50);
  // The picture has four bytes for each pixel, and its buffer must match its width and height
  // exactly.
  EXPECT_EQ(px->Rgba.size(), std::size_t(px->Width * px->Height * 4));
  EXPECT_EQ(EncodeBarCode("code128", ""), nullptr);
  EXPECT_EQ(EncodeBarCode("ean13", "not digits"), nullptr) << "a refused text draws nothing";
}

TEST(ReportEngine, ABandTallerThanThePageGoesOnOverTheNextPageAboveTheFooter) {
  TEngineData data;
  data.Article.Rows = {{"1", "Demo"}};
  // On A5 the body ends about 736 units down: the fourth memo starts the next page.
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"920\">"
      "<memo y=\"0\" w=\"200\" h=\"18\">a</memo><memo y=\"300\" w=\"200\" h=\"18\">b</memo>"
      "<memo y=\"600\" w=\"200\" h=\"18\">c</memo><memo y=\"900\" w=\"200\" h=\"18\">d</memo></band>"
      "<band kind=\"PageFooter\" height=\"20\"><memo w=\"300\" h=\"18\">foot</memo></band>",
      "paperwidth=\"148\" paperheight=\"210\""));
  const auto prepared = data.Engine.Prepare(report);
  ASSERT_EQ(prepared.Pages.size(), 2u);
  // The body starts about 38 units down, under the margin. Memo c thus ends near 38 + 600 + 18 =
  // 656 and fits above 736, while d would start near 938.
  EXPECT_EQ(EngineTexts(prepared.Pages[0]), "a|b|c|foot|");
  EXPECT_EQ(EngineTexts(prepared.Pages[1]), "d|foot|");
  for (const auto& page : prepared.Pages) {
    int foot = 0;
    for (const auto& i : page.Items)
      if (i.Text == "foot") foot = i.Y;
    ASSERT_GT(foot, 0);
    for (const auto& i : page.Items)
      if (i.Text != "foot") {
        // The bottom edge is compared, not the top, so that a text which starts above the footer
        // but reaches into it is caught too.
        EXPECT_LE(i.Y + i.H, foot) << i.Text << " runs into the footer";
      }
  }
  // The part that goes on starts at the top of its page, not where it was.
  EXPECT_LT(prepared.Pages[1].Items.front().Y, 110) << "under the top margin";
}

TEST(ReportEngine, ADetailHeaderStaysWithItsFirstRecord) {
  TEngineData data;
  data.Article.Rows = {{"1", "Demo"}};
  // 30 units are left under the master band: room for the header, not for the header and a row.
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"668\"><memo w=\"200\" h=\"18\">article</memo></band>"
      "<band kind=\"DetailHeader\" dataset=\"Warp\" height=\"20\"><memo w=\"200\" h=\"18\">header</memo></band>"
      "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"20\">"
      "<memo w=\"200\" h=\"18\">warp [Warp.WarpName]</memo></band>"
      "<band kind=\"PageFooter\" height=\"20\"><memo w=\"300\" h=\"18\">foot</memo></band>",
      "paperwidth=\"148\" paperheight=\"210\""));
  const auto prepared = data.Engine.Prepare(report);
  // The body is about 698 units high and the master band takes 668. The header alone needs 20 of
  // the remaining 30, but with its first row it needs 40, so both move to page two.
  ASSERT_EQ(prepared.Pages.size(), 2u);
  EXPECT_EQ(EngineTexts(prepared.Pages[0]), "article|foot|");
  EXPECT_EQ(EngineTexts(prepared.Pages[1]), "header|warp A|warp B|foot|");
}

TEST(ReportEngine, ADetailHeaderIsPrintedAgainAtTheTopOfEachPageItsRowsGoOnTo) {
  TEngineData data;
  data.Article.Rows = {{"1", "Demo"}, {"2", "Demo"}};
  // The body of 698 loses 20 to the page header and 620 to the master band, which leaves 58: the
  // header and one row take 40, and the 18 left are too few for row B.
  data.Warp.Rows = {{"1", "A"}, {"1", "B"}, {"1", "C"}, {"2", "D"}};
  // Under the first article's band there is room for the header and one row.
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"620\" newpage=\"1\"><memo w=\"200\" h=\"18\">article</memo></band>"
      "<band kind=\"DetailHeader\" dataset=\"Warp\" height=\"20\"><memo w=\"200\" h=\"18\">header</memo></band>"
      "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"20\">"
      "<memo w=\"200\" h=\"18\">warp [Warp.WarpName]</memo></band>"
      "<band kind=\"PageHeader\" height=\"20\"><memo w=\"200\" h=\"18\">title</memo></band>"
      "<band kind=\"PageFooter\" height=\"20\"><memo w=\"300\" h=\"18\">foot</memo></band>",
      "paperwidth=\"148\" paperheight=\"210\""));
  const auto prepared = data.Engine.Prepare(report);
  ASSERT_EQ(prepared.Pages.size(), 3u);
  EXPECT_EQ(EngineTexts(prepared.Pages[0]), "title|article|header|warp A|foot|");
  // Below the page header, above the rows that go on.
  EXPECT_EQ(EngineTexts(prepared.Pages[1]), "title|header|warp B|warp C|foot|");
  // The next record's page starts with its own band, not the finished table's header.
  EXPECT_EQ(EngineTexts(prepared.Pages[2]), "title|article|header|warp D|foot|");
}

namespace {

// A name built from words until it is about `times` as wide as room at the font.
std::string EngineNameWiderThan(double room, double times, const TDisplayFont& font) {
  const char* words[] = {"Coton", "peigné", "retors", "deux", "bouts", "écru", "mèche", "longue", "soie", "lin"};
  std::string name;
  // The name ends with the first word that reaches the wanted width, so it may be wider by up to
  // that word. The words are short to keep this small: a name meant to be shrunk must not become
  // too wide for that. The font needs a size above zero, or the width would never grow.
  for (std::size_t i = 0; MeasureReportText(name, font) < room * times; ++i) name += (name.empty() ? "" : " ") + std::string(words[i % 10]);
  return name;
}

// Texts are compared without blanks because a line break takes the place of one, and the printed
// pieces are joined with nothing between them.
std::string EngineWithoutBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

}  // namespace

// A table's cell holds its whole text: a text a little too wide is written
// smaller on its line, down to a size still read easily; one too wide even
// then takes more lines, and its row grows with all its cells, the next row
// below it. No line is wider than its cell.
TEST(ReportEngine, ATableCellTooNarrowForItsTextShrinksItThenGrowsItsRow) {
  TDisplayFont font;
  font.Size = 80;
  // The cell is 200 units wide, and 4 of them are not available to the text.
  const double room = 200 - 4;
  struct TCase {
    const char* What;
    std::string Name;
    // The two flags are never both true. A text that would not fit on one line even at the
    // smallest size is not shrunk at all: it keeps its 8 points and takes more lines.
    bool Shrunk, MoreLines;
  } cases[] = {
      {"fits", "White", false, false},
      {"a little too wide", EngineNameWiderThan(room, 1.15, font), true, false},
      {"too wide at the smallest size", EngineNameWiderThan(room, 1.7, font), false, true},
      {"one word too wide at the smallest size", std::string(40, 'M'), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TEngineData data;
    data.Article.Rows = {{"1", "Demo"}};
    data.Warp.Rows = {{"1", c.Name}, {"1", "after"}};
    // Neither the detail band nor its memos ask for stretch, so the growth of the row comes from
    // the table cell rule itself.
    auto report = TReportTemplate::Parse(EngineTemplate(
        "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\"><memo w=\"200\" h=\"18\">article</memo></band>"
        "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"18\">"
        "<memo x=\"0\" w=\"40\" h=\"18\" size=\"8\" frame=\"1\">A</memo>"
        "<memo x=\"40\" w=\"200\" h=\"18\" size=\"8\" frame=\"1\">[Warp.WarpName]</memo>"
        "<memo x=\"240\" w=\"75\" h=\"18\" size=\"8\" frame=\"1\">Nm 24</memo></band>"));
    const auto page = data.Engine.Prepare(report).Pages.at(0);
    std::vector<TDisplayItem> frames;
    // Frames are the unfilled rectangles with a pen. Two rows of three framed cells give six: 0 to
    // 2 are the first row, 3 to 5 the second, and the name stands in frame 1. The master memo has
    // no frame and adds none.
    for (const auto& i : page.Items)
      if (i.Kind == TDisplayKind::Rect && !i.Filled && i.PenWidth > 0) frames.push_back(i);
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 1; k < 3; ++k) {
      EXPECT_EQ(frames[std::size_t(k)].Y, frames[0].Y);
      EXPECT_EQ(frames[std::size_t(k)].H, frames[0].H) << "the row's cells keep one height";
      EXPECT_EQ(frames[std::size_t(k) + 3].H, frames[3].H);
    }
    EXPECT_GE(frames[3].Y, frames[0].Y + frames[0].H) << "the next row starts below";
    EXPECT_EQ(frames[3].H, ReportUnitsToTenths(18)) << "the next row keeps its height";
    EXPECT_EQ(frames[0].H > ReportUnitsToTenths(18), c.MoreLines);
    const TDisplayItem& cell = frames[1];
    std::string written;
    int lines = 0;
    for (const auto& i : page.Items) {
      // A text belongs to the cell when its top left corner lies inside. The right and bottom
      // edges are left out, so a text that starts exactly on a shared edge counts for the
      // neighbour.
      if (i.Kind != TDisplayKind::Text || i.X < cell.X || i.X >= cell.X + cell.W || i.Y < cell.Y || i.Y >= cell.Y + cell.H) continue;
      ++lines;
      written += i.Text;
      EXPECT_LE(MeasureReportText(i.Text, i.Font), room + 0.01) << i.Text << " is wider than its cell";
      // The 1 allows for positions and heights being rounded to whole tenths separately.
      EXPECT_LE(i.Y + i.H, cell.Y + cell.H + 1) << i.Text << " runs under its cell";
      EXPECT_EQ(i.Font.Size < 80, c.Shrunk) << i.Font.Size;
      EXPECT_GE(i.Font.Size, TReportMemo::MemoLegibleSize);
    }
    EXPECT_EQ(EngineWithoutBlanks(written), EngineWithoutBlanks(c.Name)) << "every word is written";
    EXPECT_EQ(lines > 1, c.MoreLines) << lines;
  }
}

namespace {

// The lines a stretching memo 300 units wide prints for text, with the
// height of what the band prints below it.
struct TStretchedLines {
  std::vector<TDisplayItem> Lines;
  // Stays -1 when the lower memo was not printed, so the comparison with the last line fails.
  int BelowY = -1;
};
TStretchedLines EngineStretchedLines(const std::string& text) {
  TEngineData data;
  data.Article.Rows = {{"1", text}};
  auto report = TReportTemplate::Parse(EngineTemplate(
      "<band kind=\"MasterData\" dataset=\"Article\" height=\"40\" stretch=\"1\">"
      "<memo x=\"100\" y=\"0\" w=\"300\" h=\"18\" size=\"9\" stretch=\"1\">[Article.Name]</memo>"
      "<memo y=\"20\" w=\"200\" h=\"18\">below</memo></band>"));
  TStretchedLines out;
  // The report is kept in a variable because the loop walks over a reference into it; looping over
  // the result of Prepare directly would leave that reference dangling.
  const TPreparedReport prepared = data.Engine.Prepare(report);
  for (const auto& i : prepared.Pages.at(0).Items) {
    if (i.Kind != TDisplayKind::Text) continue;
    if (i.Text == "below") out.BelowY = i.Y;
    else out.Lines.push_back(i);
  }
  return out;
}

bool EngineDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A long warp or weft sequence has no blank: its memo breaks it at the box's
// edge, where a run ends (after a bracket, before the next count) when the
// line has such a place, anywhere when it has none, and grows downwards
// with what is below it; a text whose words fit keeps its lines.
TEST(ReportEngine, AStretchingMemoBreaksARunWithNoBlankAtItsEdgeWhereASequenceRunEnds) {
  // The first runs are 2(4A2B1C1D)10E and 3(4A2B2C1D)11E. Counts of one and two digits are mixed,
  // so a break that split a count such as 10 would show up.
  std::string sequence;
  for (int k = 0; k < 40; ++k)
    sequence += std::to_string(k % 9 + 2) + "(4A2B" + std::to_string(k % 13 + 1) + "C1D)" + std::to_string(k + 10) + "E";
  // A text of 400 digits has no place where a run ends, so it can be broken only at the width of
  // the box.
  std::string digits;
  for (int k = 0; k < 40; ++k) digits += "1234567890";
  const std::string words = "Coton peigné retors deux bouts écru mèche longue soie lin Coton peigné retors deux bouts "
                            "écru mèche longue soie lin Coton peigné retors";
  const struct {
    const char* What;
    std::string Text;
    bool AtRunEnds;
  } cases[] = {{"a sequence", sequence, true}, {"digits only", digits, false}, {"words that fit", words, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TStretchedLines printed = EngineStretchedLines(c.Text);
    // Each text must take several lines, the one made of words too; with a single line the checks
    // on breaks would test nothing.
    ASSERT_GT(printed.Lines.size(), 1u);
    std::string whole;
    for (std::size_t k = 0; k < printed.Lines.size(); ++k) {
      const TDisplayItem& l = printed.Lines[k];
      EXPECT_LE(MeasureReportText(l.Text, l.Font), 300 - 4 + 0.01) << l.Text << " runs past the box";
      EXPECT_GE(l.X, ReportUnitsToTenths(100)) << l.Text;
      if (k > 0) EXPECT_GT(l.Y, printed.Lines[k - 1].Y) << "each piece on its own line";
      if (c.AtRunEnds && k + 1 < printed.Lines.size()) {
        const char a = l.Text.back(), b = printed.Lines[k + 1].Text.front();
        // A break is right after a closing bracket, or before a count or an opening bracket that
        // does not follow a digit or another opening bracket. So "4A" and "2B" may part, but "1"
        // and "0E" may not, nor "10" and its "(".
        EXPECT_TRUE(a == ')' || ((EngineDigit(b) || b == '(') && !EngineDigit(a) && a != '('))
            << l.Text << " | " << printed.Lines[k + 1].Text;
      }
      // The blank at a line break is not printed, so it is put back between lines of words, and
      // the one too many after the last line is removed below. The other two texts have no blanks,
      // so their lines are joined directly.
      whole += l.Text + (c.Text == words ? " " : "");
    }
    if (c.Text == words) whole.pop_back();
    EXPECT_EQ(whole, c.Text) << "the whole text, no word cut where blanks are";
    EXPECT_GT(printed.BelowY, printed.Lines.back().Y) << "what is below moves under the last line";
  }
}

// The heddles and density listings are rich texts that stretch: a word wider
// than the line goes on over the next lines too.
TEST(ReportObjects, ARichTextWordWiderThanItsLineGoesOnOverTheNextLines) {
  std::string run;
  for (int k = 0; k < 30; ++k) run += std::to_string(k + 1) + "A2B";
  TReportRichText rich;
  rich.Literal = true;
  // The run follows ordinary words on the same line, so the break must also work when the line is
  // already partly filled.
  rich.Rtf = "{\\rtf1\\ansi Lames : " + run + "\\par fin}";
  rich.Stretch = true;
  rich.Box = {0, 0, 200, 20};
  TReportContext context;
  // The height is asked for first and the box built from it, the order needed for a stretching
  // object: its own box of 20 units is too low for the wrapped lines.
  const TReportRect box{0, 0, 200, rich.NeededHeight(context)};
  TDisplayPage page;
  rich.Draw(context, box, page);
  std::string whole;
  std::vector<std::int32_t> rows;
  for (const auto& i : page.Items) {
    // Blanks at the end of a piece leave no ink and may reach past the edge, so they are not
    // measured. They still count in the joined text below.
    std::string ink = i.Text;
    while (!ink.empty() && ink.back() == ' ') ink.pop_back();
    EXPECT_LE(i.X + ReportUnitsToTenths(MeasureReportText(ink, i.Font)), ReportUnitsToTenths(box.W - 2) + 1)
        << i.Text << " runs past the box";
    whole += i.Text;
    // Several items can share a line, so a new row is counted only when the height changes from
    // the item before.
    if (rows.empty() || rows.back() != i.Y) rows.push_back(i.Y);
  }
  // The paragraphs are joined without a separator, so "fin" follows the run at once. The blanks
  // after \ansi and \par only end those control words and are not printed.
  EXPECT_EQ(whole, "Lames : " + run + "fin");
  EXPECT_GT(rows.size(), 3u) << "the run takes several lines";
}
