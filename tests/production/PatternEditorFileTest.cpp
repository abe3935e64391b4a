/*
 * Fabrics are turned into the XML document of a pattern editor and checked as text, as a parsed
 * tree and with an outside XML tool. Pick sequences become run lists whose entries point, counting
 * from 1, into index tables of the values in use. The machine type decides which patterns and
 * tables appear. One test changes the locale of the whole process to show that numbers keep their
 * decimal point.
 */
#include "production/PatternEditorFile.h"

#include <clocale>
#include <cstdlib>
#include <locale>

#include <pugixml.hpp>

#include "ProductionFixture.h"
#include "platform/UserInterface.h"

namespace {

// Each run is written as its length, "in" and the value plus one, so 0, 0, 1 starts with 2in1.
// Equal values further along start a new run and are not merged.
TEST(PatternEditorFile, RunListsOfEqualValues) {
  struct {
    std::vector<std::uint32_t> values;
    const char* list;
    std::size_t runs;
  } cases[] = {{{0, 0, 1, 1, 1, 0}, "2in1,3in2,1in1", 3}, {{3}, "1in4", 1}, {{0, 1, 0, 1}, "1in1,1in2,1in1,1in2", 4}, {{}, "", 0}};
  for (const auto& c : cases) {
    // The odd starting value shows that the run count is written even for an empty list, where it
    // must be 0.
    std::size_t runs = 99;
    EXPECT_EQ(RunList(c.values, &runs), c.list);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(PatternEditorFile, DeltaDocumentWritesColourAndDobbyOnly) {
  TFabricRecipe recipe;
  // Two different lifts alternate over four picks. With the first shaft as the lowest bit, "1000"
  // is 1 and "0110" is 6, so the dobby table holds 1,6 and the picks point to entries 1, 2, 1, 2.
  // Each lift is used twice, but its RefCount is still 1. The single weft colour 3 becomes one
  // run, 1in4.
  recipe.Rows = {"1000", "0110", "1000", "0110"};
  recipe.Weft = {3};
  recipe.WeftColours = 4;
  auto d = MakeFabric(recipe);
  const std::string xml = WritePatternEditor(*d, "/x/DESIGN.des", 4, "Delta", "Loom 7", "7", 1);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<machine id=\"7\" machine_name=\"Loom 7\" machine_type=\"Delta\"><style><design name=\"DESIGN\">"
            "<config><patternCount>2</patternCount><patternList>Color,Dobby</patternList>"
            "<selections><selection>0</selection><selection>1</selection></selections></config>"
            "<patterns><pattern type=\"Color\"><patternList>0</patternList><patternData patternNr=\"0\">"
            "<nrOfLines>1</nrOfLines><data>1in4</data></patternData>"
            "<attribs><repeatUnit>Pick</repeatUnit><maxNrClrs>4</maxNrClrs></attribs></pattern>"
            "<pattern type=\"Dobby\"><patternList>0</patternList><patternData patternNr=\"0\">"
            "<nrOfLines>4</nrOfLines><data>1in1,1in2,1in1,1in2</data></patternData>"
            "<attribs><maxNrHarness>4</maxNrHarness><repeatUnit>Pick</repeatUnit></attribs></pattern></patterns>"
            "<indexTables><table type=\"Color\"><nrOfLines>4</nrOfLines><data>1,2,3,4</data>"
            "<idxClr>65535,65535,65535,65535</idxClr>"
            "<attribs><indexUnit>None</indexUnit><multipleInsertion>false</multipleInsertion></attribs></table>"
            "<table type=\"Dobby\"><nrOfLines>2</nrOfLines><data>1,6</data><RefCount>1,1</RefCount>"
            "<attribs><indexUnit>None</indexUnit></attribs></table></indexTables></design></style></machine>");
}

// Decimal commas for everything that follows the C++ global locale and, when installed, the C one.
struct TCommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(PatternEditorFile, MachineTypesChooseThePatternsAndDensitiesKeepTheirPoint) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("des");
  // The new locale owns the facet and deletes it with its last reference, so there is no delete
  // here.
  const std::locale oldLocale = std::locale::global(std::locale(std::locale::classic(), new TCommaDecimals));
  // The text returned by setlocale may be overwritten by the next call, so it is copied into a
  // string before the locale changes.
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  // If this locale is not installed the call changes nothing, and the test still covers the C++
  // side through the facet above.
  std::setlocale(LC_ALL, "fr_FR.UTF-8");
  TFabricRecipe recipe;
  // The picks use density entries 0, 1, 1, which gives the run list 1in1,2in2. The value 12.5 is
  // the one that would turn into 12,5 under a comma locale and read as two entries.
  recipe.Density = {0, 1, 1};
  recipe.Densities = {20, 12.5};
  recipe.Regulator = {0, 1};
  auto d = MakeFabric(recipe);
  // Type 1 has no density at all and type 3 has density without the cramming motion. Patterns and
  // index tables must match in kind and order.
  struct {
    int type;
    const char* patterns;  // pattern types in order
    const char* tables;
  } cases[] = {
      {0, "PickDensity,CrammingMotion,Color,Dobby", "PickDensity,CrammingMotion,Color,Dobby"},
      {1, "Color,Dobby", "Color,Dobby"},
      {3, "PickDensity,Color,Dobby", "PickDensity,Color,Dobby"},
      {9, "PickDensity,CrammingMotion,Color,Dobby", "PickDensity,CrammingMotion,Color,Dobby"},
  };
  for (const auto& c : cases) {
    const std::string file = folder + "P" + std::to_string(c.type) + ".des";
    ASSERT_TRUE(WritePatternEditorFile(file, *d, 4, PatternEditorMachineTypes[c.type], "None", "1", c.type));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    auto design = doc.child("machine").child("style").child("design");
    std::string patterns, tables;
    for (auto p : design.child("patterns").children("pattern")) patterns += std::string(patterns.empty() ? "" : ",") + p.attribute("type").value();
    for (auto t : design.child("indexTables").children("table")) tables += std::string(tables.empty() ? "" : ",") + t.attribute("type").value();
    EXPECT_EQ(patterns, c.patterns) << c.type;
    EXPECT_EQ(tables, c.tables) << c.type;
    // Type 1 writes no density table, so there is nothing to look up.
    if (c.type != 1) {
      auto density = design.child("indexTables").find_child_by_attribute("table", "type", "PickDensity");
      EXPECT_STREQ(density.child_value("data"), "20,12.5");
      EXPECT_STREQ(density.child_value("nrOfLines"), "2");
      auto run = design.child("patterns").find_child_by_attribute("pattern", "type", "PickDensity");
      EXPECT_STREQ(run.child("patternData").child_value("data"), "1in1,2in2");
    }
    // The external tool checks that the file is well formed independently of pugixml. It has to be
    // installed, because a missing command also gives a non-zero result.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0) << file;
  }
  // Both locales belong to the whole process and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, oldC.c_str());
  std::locale::global(oldLocale);
}

TEST(PatternEditorFile, LongPegPlansAreWrittenWhole) {
  TFabricRecipe recipe;
  recipe.Rows.resize(20000);
  // No pick equals the one before it, so the run list reaches its greatest length, one run per
  // pick. The lifts are 1010 = 5, 0101 = 10 and, on the last pick only, 1111 = 15, listed in order
  // of first use.
  for (std::size_t i = 0; i < recipe.Rows.size(); ++i) recipe.Rows[i] = i % 2 ? "0101" : "1010";
  recipe.Rows[19999] = "1111";
  auto d = MakeFabric(recipe);
  const std::string xml = WritePatternEditor(*d, "big.des", 4, "Delta", "x", "1", 1);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  auto design = doc.child("machine").child("style").child("design");
  auto run = design.child("patterns").find_child_by_attribute("pattern", "type", "Dobby").child("patternData");
  EXPECT_STREQ(run.child_value("nrOfLines"), "20000");
  auto table = design.child("indexTables").find_child_by_attribute("table", "type", "Dobby");
  EXPECT_STREQ(table.child_value("data"), "5,10,15");
  EXPECT_STREQ(table.child_value("RefCount"), "1,1,1");
}

}  // namespace
