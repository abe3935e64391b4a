/*
 * Carries fabrics through the XML export and import of TDM and compares the files, the document
 * and the database tables at either end. An export turns the document and its tables into XML; an
 * import fills the tables from the file and puts a new document in place. Each test that touches
 * files owns a fixture with a scratch folder, an open database and a scripted user interface,
 * whose collected messages and progress steps can be read back. Two tests call the drafting parser
 * and the base64 functions directly, without a fixture.
 */
#include "document/formats/XmlExchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Members are built in the order written, so Folder is ready before the constructor opens the
// database in it, and Ui outlives Dm because destruction runs in reverse. The constructor uses
// EXPECT_TRUE because the ASSERT macros of googletest return from the function and do not compile
// in a constructor.
struct TXmlFixture {
  TScopedScriptedUI Ui;
  std::string Folder = FreshFolder("xml");
  TDM Dm{std::make_unique<TFabricDocument>(7)};
  TXmlFixture() {
    EXPECT_TRUE(Dm.OpenDatabase(Folder));
    // None of the factors is 1, so a value converted in one direction only would come back changed
    // from the round trip.
    Dm.Settings.DensityUnitFactor = 2.54L;
    Dm.Settings.WidthUnitFactor = 0.1L;
    Dm.Settings.LengthUnitFactor = 91.4L;
    Dm.Settings.TempFolder = Folder;
    Dm.Doc().YarnFolder = Folder;
    Dm.Doc().YarnSubFolder = "Yarns";
  }
  // The database is closed before its folder is removed, so that no table file is still open. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  ~TXmlFixture() {
    Dm.CloseDatabase();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  // Adds no separator, so Folder has to end with one.
  std::string Path(const std::string& name) const { return Folder + name; }
};

// A small dobby fabric: 2 shafts, plain weave, two warp and one weft colour.
void SmallFabric(TFabricDocument& d) {
  d.ShaftCount = 2;
  d.DraftingRepeat = 2;
  d.Drafting[0] = 0;
  d.Drafting[1] = 1;
  d.DentingRepeat = 2;
  d.Denting[0] = 0;
  d.Denting[1] = 1;
  d.MissDents.fill(0);
  d.MissDents[1] = 1;
  d.WarpBeams.fill(0);
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WeftRepeat = 1;
  // 255 is -1 in eight bits. Counted from 'A' it gives the character before it, 65 - 1 = 64, which
  // is the '@' of the exported Weft_Pattern.
  d.WeftSequence[0] = 255;
  d.RegulatorRepeat = 1;
  d.RegulatorSequence[0] = 0;
  d.DensityRepeat = 1;
  d.DensitySequence[0] = 0;
  d.PegPlanPicks = 2;
  // One row for each pick and one column for each shaft, so the sizes must agree with PegPlanPicks
  // and ShaftCount.
  d.PegPlan = {{0, 1}, {1, 0}};
}

}  // namespace

TEST(XmlExchange, GoldenExportOfASmallFabric) {
  TXmlFixture f;
  SmallFabric(f.Dm.Doc());
  auto& t = f.Dm.Tables();
  // ExportXml takes the Datas fields from this record but the repeats and patterns from the
  // document. Only three fields are set here; the others must still appear in the file, as empty
  // elements.
  t.ArticleTable.Append();
  t.ArticleTable.SetValue("Name", "small");
  t.ArticleTable.SetValue("VarNumber", std::int64_t(1));
  t.ArticleTable.SetValue("HeddlesSetting", TBytes{0, 1, 2, 250});
  t.ArticleTable.Post();
  t.WarpTable.Append();
  t.WarpTable.SetValue("VarNumber", std::int64_t(1));
  t.WarpTable.SetValue("YarnNumber", std::int64_t(1));
  t.WarpTable.SetValue("WarpName", "coton & lin");
  t.WarpTable.Post();
  t.WarpTable.Append();  // another colourway's: not in this one
  t.WarpTable.SetValue("VarNumber", std::int64_t(2));
  t.WarpTable.SetValue("YarnNumber", std::int64_t(1));
  t.WarpTable.Post();
  ASSERT_TRUE(f.Dm.ExportXml(f.Path("small.xml")));

  // Builds the expected line of one field. An empty value gives the self-closing form with a space
  // before the slash, and a value must be passed already escaped, as with "coton &amp; lin".
  auto field = [](const TFieldDef& def, const std::string& value, const std::string& indent) {
    const std::string name = XmlElementName(def.Name);
    return value.empty() ? indent + "<" + name + " />\r\n" : indent + "<" + name + ">" + value + "</" + name + ">\r\n";
  };
  std::string want = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FABRIC>\r\n  <COLORWAY>\r\n    <Datas>\r\n";
  // Walking the table definition makes the order of its fields part of the expected text and
  // covers fields added to it later. The bytes 0, 1, 2, 250 of HeddlesSetting are expected as
  // base64.
  for (const auto& def : ArticleTableDef().Fields)
    want += field(def, def.Name == "Name" ? "small" : def.Name == "VarNumber" ? "1" : def.Name == "HeddlesSetting" ? "AAEC+g==" : "",
                  "      ");
  // Colours are letters from A and shafts are numbered from 1, so Drafting {0, 1} reads "1,2",
  // while denting, beams, missed dents, regulator and density keep their values from 0.
  // Beams_Pattern lists all sixteen entries, as beams have no repeat.
  want +=
      "      <Warp_Repeat>2</Warp_Repeat>\r\n"
      "      <Warp_Pattern>AB</Warp_Pattern>\r\n"
      "      <Drafting_Repeat>2</Drafting_Repeat>\r\n"
      "      <Drafting_Pattern>1,2</Drafting_Pattern>\r\n"
      "      <Denting_Repeat>2</Denting_Repeat>\r\n"
      "      <Denting_Pattern>01</Denting_Pattern>\r\n"
      "      <Beams_Pattern>0000000000000000</Beams_Pattern>\r\n"
      "      <MissDent_Repeat>2</MissDent_Repeat>\r\n"
      "      <MissDent_Pattern>01</MissDent_Pattern>\r\n"
      "      <Weft_Repeat>1</Weft_Repeat>\r\n"
      "      <Weft_Pattern>@</Weft_Pattern>\r\n"
      "      <Regulator_Repeat>1</Regulator_Repeat>\r\n"
      "      <Regulator_Pattern>0</Regulator_Pattern>\r\n"
      "      <Density_Repeat>1</Density_Repeat>\r\n"
      "      <Density_Pattern>0</Density_Pattern>\r\n"
      "      <PegPlan_Repeat>2</PegPlan_Repeat>\r\n"
      "      <PegPlan_Pattern>10/01/</PegPlan_Pattern>\r\n"
      "    </Datas>\r\n    <WARP_DETAILS>\r\n      <WARP>\r\n";
  for (const auto& def : WarpTableDef().Fields)
    want += field(def, def.Name == "VarNumber" || def.Name == "YarnNumber" ? "1" : def.Name == "WarpName" ? "coton &amp; lin" : "",
                  "        ");
  want += "      </WARP>\r\n    </WARP_DETAILS>\r\n    <WEFT_DETAILS />\r\n  </COLORWAY>\r\n</FABRIC>\r\n";
  EXPECT_EQ(ReadFileText(f.Path("small.xml")).value_or(""), want);
}

TEST(XmlExchange, ExportThenImportGivesTheSameFabric) {
  TXmlFixture f;
  auto& s = f.Dm.Doc();
  SmallFabric(s);
  // 20 warp colours, values of two digits, a folded drafting on 5 shafts.
  s.ShaftCount = 5;
  s.DraftingRepeat = 12;
  const std::int32_t drafting[12] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 4, 4, 4};
  for (int i = 0; i < 12; ++i) s.Drafting[std::size_t(i)] = drafting[i];
  s.DentingRepeat = 12;
  for (int i = 0; i < 12; ++i) s.Denting[std::size_t(i)] = std::uint8_t(i / 2 % 2);
  // Needs two digits, so it cannot be written in the one-digit-per-entry form of "01". The 11, 10
  // and 13 below put the same demand on the missed dents, the beams and the densities.
  s.Denting[11] = 12;
  s.MissDents[5] = 11;
  s.WarpBeams[3] = 10;
  s.WarpRepeat = 20;
  for (int i = 0; i < 20; ++i) s.WarpSequence[std::size_t(i)] = std::uint8_t(i);
  s.WeftRepeat = 3;
  s.WeftSequence[0] = 255;
  s.WeftSequence[1] = 17;
  s.WeftSequence[2] = 2;
  s.DensityRepeat = 2;
  s.DensitySequence[1] = 13;
  s.RegulatorRepeat = 2;
  s.RegulatorSequence[1] = 1;
  s.PegPlanPicks = 3;
  s.PegPlan = {{0, 1, 0, 1, 0}, {1, 0, 1, 0, 1}, {0, 0, 0, 0, 0}};
  s.TotalEnds = 1200;
  s.LeftSelvedgeEnds = s.RightSelvedgeEnds = 0;
  s.ReedNumber = 12.5L;
  s.ReedSpace = 160;
  s.FinishedLength = 250;
  s.BeamWarpLoss[14] = 3.5L;
  s.WeaveName = "toile";
  s.ArticleTexts[4] = "quatre";
  s.WeavingMemo = {"one", "two"};
  s.ColourwayCount = 2;
  s.WarpColourCount = 20;
  s.WeftColourCount = 18;
  f.Dm.RepeatAllSequences();
  // A copy, since s refers to the live document. It is taken after RepeatAllSequences so that it
  // also holds the entries past each repeat.
  const TFabricDocument before = s;
  ASSERT_TRUE(f.Dm.ExportXmlOfFabric(f.Path("round.xml")));
  // Googletest evaluates the streamed part only when the check fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(f.Dm.LoadWarnings().empty()) << f.Dm.LoadWarnings().front();
  EXPECT_TRUE(f.Dm.Tables().ArticleTable.IsEmpty()) << "the export empties the tables";

  // A second fixture has its own document and tables, so what is checked below can only have come
  // from the file. f stays alive meanwhile, because its destructor deletes the folder that holds
  // round.xml.
  TXmlFixture g;
  ASSERT_TRUE(g.Dm.ImportXml(f.Path("round.xml"))) << (g.Ui.Messages.empty() ? "" : g.Ui.Messages[0]);
  const auto& d = g.Dm.Doc();
  EXPECT_EQ(d.ColourwayCount, 2);
  EXPECT_EQ(d.ShaftCount, 5);
  EXPECT_EQ(d.DraftingRepeat, 12);
  EXPECT_EQ(d.DentingRepeat, 12);
  EXPECT_EQ(d.WarpRepeat, 20);
  EXPECT_EQ(d.WeftRepeat, 3);
  EXPECT_EQ(d.PegPlanPicks, 3);
  EXPECT_EQ(d.PegPlan, before.PegPlan);
  // Goes far past the repeats: 240 entries hold 20 rounds of the 12-end drafting and 12 of the
  // 20-colour warp, so the import must also fill the rest of each array as it was.
  for (int i = 0; i < 240; ++i) {
    EXPECT_EQ(d.Drafting[std::size_t(i)], before.Drafting[std::size_t(i)]) << i;
    EXPECT_EQ(d.Denting[std::size_t(i)], before.Denting[std::size_t(i)]) << i;
    EXPECT_EQ(d.WarpSequence[std::size_t(i)], before.WarpSequence[std::size_t(i)]) << i;
    EXPECT_EQ(d.WeftSequence[std::size_t(i)], before.WeftSequence[std::size_t(i)]) << i;
    EXPECT_EQ(d.DensitySequence[std::size_t(i)], before.DensitySequence[std::size_t(i)]) << i;
    EXPECT_EQ(d.RegulatorSequence[std::size_t(i)], before.RegulatorSequence[std::size_t(i)]) << i;
  }
  EXPECT_EQ(d.MissDents[5], 11);
  EXPECT_EQ(d.WarpBeams, before.WarpBeams);
  // Compared with a tolerance because these numbers have passed through text.
  EXPECT_NEAR(double(d.ReedNumber), 12.5, 1e-9);
  EXPECT_NEAR(double(d.ReedSpace), 160, 1e-9);
  EXPECT_NEAR(double(d.FinishedLength), 250, 1e-9);
  EXPECT_NEAR(double(d.BeamWarpLoss[14]), 3.5, 1e-9);
  EXPECT_EQ(d.WeaveName, "toile");
  EXPECT_EQ(d.ArticleTexts[4], "quatre");
  EXPECT_EQ(d.WeavingMemo, before.WeavingMemo);
  EXPECT_EQ(d.WarpColourCount, 20);
  EXPECT_EQ(d.WeftColourCount, 18);
  // The tables keep what was imported; Warp follows the current Article record.
  auto& t = g.Dm.Tables();
  std::int64_t warps = 0;
  // RecordCount of WarpTable covers only the current article, hence the walk over the articles: 2
  // colourways x 20 warp colours = 40.
  for (t.ArticleTable.First(); !t.ArticleTable.Eof(); t.ArticleTable.Next()) warps += t.WarpTable.RecordCount();
  EXPECT_EQ(warps, 40);
  // Missing yarn files are reported, not fatal.
  EXPECT_FALSE(g.Dm.LoadWarnings().empty());
}

TEST(XmlExchange, ImportReadsPositionsNamesWithoutCaseAndTheOlderLists) {
  TXmlFixture f;
  // The pattern stands before its repeat, so the order of the elements must not matter. Letters
  // count from either case: a = 0, Q = 16, z = 25. In "1,3,,2," the empty entry reads as the first
  // shaft and the final comma adds none, giving 0, 2, 0, 1.
  const std::string text =
      "<?xml version=\"1.0\"?><fabric><colorway><datas><Name>n</Name><VarNumber>4</VarNumber>"
      "<warp_pattern>aQz</warp_pattern><WARP_REPEAT>3</WARP_REPEAT>"
      "<Drafting_Repeat>4</Drafting_Repeat><Drafting_Pattern>1,3,,2,</Drafting_Pattern>"
      "<Denting_Repeat>4</Denting_Repeat><Denting_Pattern>0011</Denting_Pattern>"
      "<PegPlan_Repeat>2</PegPlan_Repeat><PegPlan_Pattern>10/01/</PegPlan_Pattern></datas>"
      "<warp_details><Warp><VarNumber>4</VarNumber><YarnNumber>1</YarnNumber><c>x</c></Warp></warp_details>"
      "</colorway></fabric>";
  ASSERT_TRUE(WriteFileAtomic(f.Path("in.xml"), text));
  auto& d = f.Dm.Doc();
  d.TotalEnds = 400;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  ASSERT_TRUE(f.Dm.ImportXml(f.Path("in.xml"))) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const auto& r = f.Dm.Doc();  // the import puts a new document in place
  EXPECT_EQ((std::vector<int>{r.WarpSequence[0], r.WarpSequence[1], r.WarpSequence[2]}), (std::vector<int>{0, 16, 25}));
  EXPECT_EQ((std::vector<int>{r.Drafting[0], r.Drafting[1], r.Drafting[2], r.Drafting[3]}), (std::vector<int>{0, 2, 0, 1}));
  EXPECT_EQ(r.PegPlan, (TMatrix{{0, 1}, {1, 0}})) << "two shafts taken from the pattern";
  EXPECT_EQ(f.Dm.Tables().ArticleTable.RecordCount(), 1);
  EXPECT_EQ(f.Dm.Tables().WarpTable.RecordCount(), 1);
  f.Dm.Tables().WarpTable.First();
  EXPECT_EQ(f.Dm.Tables().WarpTable.AsString("Colorway"), "x") << "fields by position";
}

TEST(XmlExchange, BadFilesAreRefusedAndTheFabricStaysAsItWas) {
  TXmlFixture f;
  SmallFabric(f.Dm.Doc());
  // One file that is not well formed, one repeat that is not a number and one that is far too
  // large; each must end in a single message and leave the tables empty.
  const std::string cases[] = {
      "<FABRIC><COLORWAY><Datas>",  // cut short
      "<FABRIC><COLORWAY><Datas><Warp_Repeat>x</Warp_Repeat></Datas></COLORWAY></FABRIC>",
      "<FABRIC><COLORWAY><Datas><Warp_Repeat>900000</Warp_Repeat></Datas></COLORWAY></FABRIC>",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(WriteFileAtomic(f.Path("bad.xml"), text));
    f.Ui.Messages.clear();
    EXPECT_FALSE(f.Dm.ImportXml(f.Path("bad.xml")));
    EXPECT_EQ(f.Ui.Messages.size(), 1u);
    EXPECT_EQ(f.Dm.Doc().WarpRepeat, 2);
    EXPECT_EQ(f.Dm.Doc().PegPlan, (TMatrix{{0, 1}, {1, 0}}));
    EXPECT_TRUE(f.Dm.Tables().ArticleTable.IsEmpty());
  }
}

TEST(XmlExchange, DeeplyNestedFileIsRefusedWithoutExhaustingTheStack) {
  TXmlFixture f;
  SmallFabric(f.Dm.Doc());
  // 60000 levels, 420 KB: a recursive walk of it overflows the stack.
  std::string text;
  // The tags are balanced, so the depth alone is the reason to refuse the file, and the message
  // has to say so.
  for (int i = 0; i < 60000; ++i) text += "<a>";
  for (int i = 0; i < 60000; ++i) text += "</a>";
  ASSERT_TRUE(WriteFileAtomic(f.Path("deep.xml"), text));
  EXPECT_FALSE(f.Dm.ImportXml(f.Path("deep.xml")));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("nested"), std::string::npos) << f.Ui.Messages[0];
  EXPECT_EQ(f.Dm.Doc().WarpRepeat, 2);
}

TEST(XmlExchange, ImportDeletesOnlyItsOwnSwapFiles) {
  TXmlFixture f;
  // Another program's ".fmp" in the user's temporary folder, and one of ours
  // in the private folder.
  ASSERT_TRUE(WriteFileAtomic(f.Path("other.fmp"), std::string_view("theirs")));
  const std::string ours = CreatePrivateTempFile("ZQF", ".fmp");
  // With an empty name the final check would pass without any file having been deleted.
  ASSERT_FALSE(ours.empty());
  const std::string text = "<FABRIC><COLORWAY><Datas><Name>n</Name><VarNumber>1</VarNumber></Datas></COLORWAY></FABRIC>";
  ASSERT_TRUE(WriteFileAtomic(f.Path("in.xml"), text));
  ASSERT_TRUE(f.Dm.ImportXml(f.Path("in.xml")));
  EXPECT_TRUE(FileExists(f.Path("other.fmp")));
  EXPECT_FALSE(FileExists(ours));
}

TEST(XmlExchange, ManyColourwaysShowProgressAndKeepTheLimitsOfTheFabric) {
  TXmlFixture f;
  std::int64_t now = 0;
  // Every reading moves the clock on by 400, so the import sees time pass at the same rate on a
  // fast or a slow machine.
  f.Dm.TickCount = [&] { return now += 400; };
  // 20000 colourways of one warp record each; only the first hundred fit a fabric.
  std::string text = "<FABRIC>";
  for (int i = 1; i <= 20000; ++i) {
    const std::string var = std::to_string(i);
    text += "<COLORWAY><Datas><Name>n</Name><VarNumber>" + var + "</VarNumber></Datas><Warp_details><Warp><VarNumber>" +
            var + "</VarNumber><YarnNumber>1</YarnNumber><c>w" + var + "</c></Warp></Warp_details></COLORWAY>";
  }
  text += "</FABRIC>";
  ASSERT_TRUE(WriteFileAtomic(f.Path("many.xml"), text));
  ASSERT_TRUE(f.Dm.ImportXml(f.Path("many.xml")));
  EXPECT_EQ(f.Dm.Doc().ColourwayCount, MaxColourways);
  EXPECT_EQ(f.Dm.Tables().ArticleTable.RecordCount(), MaxColourways);
  // Each kept colourway found its own warp record.
  EXPECT_EQ(f.Dm.Doc().ColourwayWarpNames[0], "w1");
  // The names carry the colourway number, so index 99 must hold "w100"; a link by the wrong key
  // would show here.
  EXPECT_EQ(f.Dm.Doc().ColourwayWarpNames[MaxColourways - 1], "w100");
  // The bar moved on the way and was reset at the end.
  ASSERT_GE(f.Ui.ProgressSteps.size(), 3u);
  EXPECT_GT(*std::max_element(f.Ui.ProgressSteps.begin(), f.Ui.ProgressSteps.end()), 50);
  EXPECT_EQ(f.Ui.ProgressSteps.back(), 0);
}

TEST(XmlExchange, ValuesThePatternsCannotHoldAreReported) {
  TXmlFixture f;
  auto& d = f.Dm.Doc();
  SmallFabric(d);
  // Z is index 25. The export still succeeds and gives one warning for each pattern, in the order
  // in which the patterns are written.
  d.WarpSequence[1] = 27;  // no letter beyond Z
  d.MissDents[0] = -2;
  ASSERT_TRUE(f.Dm.ExportXmlOfFabric(f.Path("w.xml")));
  ASSERT_EQ(f.Dm.LoadWarnings().size(), 2u);
  EXPECT_NE(f.Dm.LoadWarnings()[0].find("Warp_Pattern"), std::string::npos);
  EXPECT_NE(f.Dm.LoadWarnings()[1].find("MissDent_Pattern"), std::string::npos);
}

TEST(XmlExchange, DraftingTextsOfTheSheetAndOfOldFiles) {
  // A number alone names a shaft from 1, while a number before a letter, bracket or parenthesis is
  // a count. "4A2" is four times shaft 0, then shaft 1; "3[27]" is three times 26; '@' stands for
  // -1. Groups nest: "2(4A2(1,3))" gives (4 + 2 x 2) x 2 = 16 entries.
  struct Case {
    std::string text;
    std::vector<std::int32_t> shafts;
  } cases[] = {
      {"1", {0}},
      {"1,2,3,4", {0, 1, 2, 3}},
      {"2(1,2,3,4)", {0, 1, 2, 3, 0, 1, 2, 3}},
      {"4A2", {0, 0, 0, 0, 1}},
      {"12A", std::vector<std::int32_t>(12, 0)},
      {"2(4A2(1,3))", {0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 2, 0, 2}},
      {"1,1@,3[27]", {0, -1, 26, 26, 26}},
      {"1,3,,2,", {0, 2, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> got;
    EXPECT_TRUE(ParseDraftingText(c.text, got)) << c.text;
    EXPECT_EQ(got, c.shafts) << c.text;
  }
  std::vector<std::int32_t> got;
  // An open group, a stray parenthesis, a letter without its count, and two texts that are too
  // long once expanded: 9999 x 9999 is nearly 100 million entries.
  for (const char* bad : {"2(1,2", "1)", "A", "60000A", "9999(9999(1))"}) EXPECT_FALSE(ParseDraftingText(bad, got)) << bad;
}

TEST(XmlExchange, Base64LinesOf76Characters) {
  std::vector<std::uint8_t> bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7);
  const std::string text = EncodeBase64Lines(bytes);
  // 100 bytes make 34 groups of 4, or 136 characters, so the text needs a second line. A newline
  // at index 76 also means that no carriage return precedes it.
  EXPECT_EQ(text.find('\n'), 76u);
  EXPECT_EQ(DecodeBase64(text), bytes);
  EXPECT_EQ(DecodeBase64("AAEC+g=="), (std::vector<std::uint8_t>{0, 1, 2, 250}));
  // '*' is outside the base64 alphabet, and the result is then empty rather than a partial
  // decoding.
  EXPECT_FALSE(DecodeBase64("A*=="));
}

// A beam or weft density past the sixteen would make a fabric that saves but never opens again.
TEST(XmlExchange, BeamsAndDensityIndicesPastTheSixteenReadAsZeroWithAWarning) {
  TXmlFixture f;
  const std::string text =
      "<?xml version=\"1.0\"?><FABRIC><COLORWAY><Datas>"
      "<Beams_Pattern>1,20,3,0,0,0,0,0,0,0,0,0,0,0,0,15</Beams_Pattern>"
      "<Density_Repeat>2</Density_Repeat><Density_Pattern>1,16</Density_Pattern>"
      "</Datas></COLORWAY></FABRIC>";
  ASSERT_TRUE(WriteFileAtomic(f.Path("beams.xml"), text));
  auto& d = f.Dm.Doc();
  d.TotalEnds = 400;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  ASSERT_TRUE(f.Dm.ImportXml(f.Path("beams.xml"))) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  // Fetched again because d refers to the document that the import has replaced.
  const auto& r = f.Dm.Doc();
  EXPECT_EQ((std::vector<int>{r.WarpBeams[0], r.WarpBeams[1], r.WarpBeams[2], r.WarpBeams[15]}),
            (std::vector<int>{1, 0, 3, 15}));
  EXPECT_EQ((std::vector<int>{r.DensitySequence[0], r.DensitySequence[1]}), (std::vector<int>{1, 0}));
  const auto& warnings = f.Dm.LoadWarnings();
  // Searches the whole list, as the import may add warnings on other matters.
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.find("Beams_Pattern") != std::string::npos; }));
}
