/*
 * Checks how settings text turns into typed values, how defaults and folder rules fill the gaps,
 * and how values are written back to disk. Most tests build a settings object in memory through
 * FromText, with fixed folders from TestFolders, so the expected paths don't depend on the
 * machine. The rest exercise the key table, the unit factors and the colour and number conversions
 * directly. Only the last test touches the disk: it writes values, commits them and reads them
 * back through a second object.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "settings/SettingsFile.h"

namespace {

TSettingsFolders TestFolders() {
  return {"/cfg/", "/data/Vexa-Weave/", "/docs/Vexa-Weave/"};
}

// The empty path means no file backs the object; its values come from the text, or from the key
// table where the text has none.
TSettingsFile FromText(const std::string& text) {
  TSettingsFile s("", TestFolders());
  s.LoadFromString(text);
  return s;
}

TEST(SettingKeys, TableHoldsEachKeyOnceWithItsTypeAndDefault) {
  std::set<std::string> seen;
  for (const auto& k : SettingKeys()) {
    // The bar keeps section and key apart, so "ab" with "c" and "a" with "bc" give different ids.
    // Lower case is used because lookup ignores case, and keys differing only in case would answer
    // to the same name.
    std::string id = std::string(k.Section) + "|" + std::string(k.Key);
    // tolower is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    for (auto& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  struct Row {
    const char* section;
    const char* key;
    TSettingType type;
    const char* def;
  };
  // A sample of rows across the sections, as written in the table.
  const Row rows[] = {
      {"Display", "Show Weave Repeat", TSettingType::TrueFalse, "True"},
      {"Display", "Lignes de separation", TSettingType::Int, "10"},
      {"Display", "Width", TSettingType::RealText, "50"},
      {"Simulation", "Number of Core", TSettingType::Int, "2"},
      {"Simulation", "Scisor", TSettingType::TrueFalse, "True"},
      {"Simulation", "New raising", TSettingType::ZeroOne, "0"},
      {"Simulation", "Mapping", TSettingType::IntText, "3"},
      {"Simulation", "Memory Limit", TSettingType::Int, "1024"},
      {"Yarns", "variation", TSettingType::IntText, "400"},
      {"Printer Settings", "Chart", TSettingType::Text, "Optimized"},
      {"Printer Settings", "Reduce memory needs", TSettingType::TrueFalse, "True"},
      {"Production", "Unused Hook", TSettingType::Colour, "ClSilver"},
      {"Production", "Fringe Hook", TSettingType::Colour, "ClBlue"},
      {"Production", "Max weft", TSettingType::IntText, "16"},
      {"Langue", "Langage", TSettingType::IntText, "1"},
      {"StartWizard", "DontShowAgain", TSettingType::TrueFalse, "False"},
      {"Verifications", "Show number of windows", TSettingType::TrueFalse, "False"},
      {"Internet", "Support Address", TSettingType::Text, "support@vexa-weave.invalid"},
  };
  for (const auto& r : rows) {
    const auto* k = FindSettingKey(r.section, r.key);
    // This has to stop the test, since the next lines dereference the pointer.
    ASSERT_NE(k, nullptr) << r.key;
    EXPECT_EQ(k->Type, r.type) << r.key;
    EXPECT_EQ(k->Default, r.def) << r.key;
  }
  EXPECT_NE(FindSettingKey("display", "premier cadre a droite"), nullptr);
  EXPECT_TRUE(FindSettingKey("Internet", "Password")->Protected);
}

TEST(SettingsFile, MissingKeysTakeTheirDefaultsAndFolderRules) {
  // Only this key is present, with an empty value; the other keys read below are missing, so the
  // two cases can be told apart.
  auto s = FromText("[Printer]\nFolder=\n");
  EXPECT_EQ(s.Text("Fields", "Text7"), "Text7");
  EXPECT_EQ(s.Text("Internet", "Support Address"), "support@vexa-weave.invalid");
  EXPECT_EQ(s.Text("Datas", "Folder"), "/docs/Vexa-Weave/");
  // The trailing slash differs between these defaults: Harness comes without one, Temp with one.
  EXPECT_EQ(s.Text("Harness", "Folder"), "/data/Vexa-Weave/Harness");
  EXPECT_EQ(s.Text("Temp", "Weave Folder"), "/docs/Vexa-Weave/Temp/");
  // An empty templates folder stands for the reference folder; the file keeps it empty.
  EXPECT_EQ(s.Text("Printer", "Folder"), "");
  EXPECT_EQ(s.Text("Printer", "Multi fabric Folder"), "/docs/Vexa-Weave/");
  EXPECT_TRUE(s.TrueFalse("Display", "Show Weave Repeat"));
  EXPECT_EQ(s.Integer("Simulation", "Display Resolution"), 600);
  EXPECT_DOUBLE_EQ(s.Real("Display", "Height"), 50.0);
  // A key that is not in the table is an error, not an empty text.
  EXPECT_THROW(s.Text("Display", "No such key"), std::out_of_range);
}

TEST(SettingsFile, BooleansAreTrueOnlyWhenWrittenExactly) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"True", true}, {"true", false}, {"TRUE", false}, {"True!", false}, {"1", false}, {"False", false}, {"", false}};
  for (const auto& c : cases) {
    auto s = FromText(std::string("[Simulation]\nScisor=") + c.text + "\n");
    // The default of this key is "True", so the false results, the empty text included, show that
    // a value present in the file wins over the default.
    EXPECT_EQ(s.TrueFalse("Simulation", "Scisor"), c.expected) << "'" << c.text << "'";
  }
  auto z = FromText("[Simulation]\nShiny=7\nNew raising=x\n");
  // Any nonzero number counts as true here, so 7 does.
  EXPECT_TRUE(z.ZeroOne("Simulation", "Shiny"));
  EXPECT_FALSE(z.ZeroOne("Simulation", "New raising"));
}

TEST(SettingsFile, IntegerTextsAreStrictAndFallBackToTheDefault) {
  const struct {
    const char* text;
    // 16 is the default of "Max weft", so a row expecting 16 is a refused text. 2147483648 is one
    // above the largest 32-bit signed value and is refused, while -2147483648 is the smallest one
    // and is kept.
    std::int64_t expected;
  } cases[] = {{"12", 12}, {"-3", -3}, {"+4", 4}, {"12x", 16}, {"1 2", 16}, {"1.5", 16}, {"0x10", 16},
               {"", 16}, {"2147483648", 16}, {"-2147483648", -2147483648LL}};
  for (const auto& c : cases) {
    auto s = FromText(std::string("[Production]\nMax weft=") + c.text + "\n");
    EXPECT_EQ(s.Integer("Production", "Max weft"), c.expected) << "'" << c.text << "'";
  }
  // Int keys follow the profile rules: "0x" hex is a number, a word is not.
  EXPECT_EQ(FromText("[Display]\nLignes de separation=0x14\n").Integer("Display", "Lignes de separation"), 20);
  EXPECT_EQ(FromText("[Display]\nLignes de separation=ten\n").Integer("Display", "Lignes de separation"), 10);
  // A comma serves as the decimal separator as well as a point. Exponents, a second point and a
  // point without digits give no value.
  EXPECT_EQ(StrictRealText("2,5"), 2.5);
  EXPECT_EQ(StrictRealText("-0.5"), -0.5);
  EXPECT_FALSE(StrictRealText("1.2.3"));
  EXPECT_FALSE(StrictRealText("1e3"));
  EXPECT_FALSE(StrictRealText("."));
}

TEST(SettingsFile, ColourNamesReadInAnyCaseAndWriteInTheirOwnForm) {
  const struct {
    const char* text;
    // A dollar sign starts a hex number and bare digits are decimal, so "255" is 0xFF. Text that
    // is neither a name nor a number falls back to the key's default, silver.
    std::uint32_t expected;
  } cases[] = {{"ClSilver", 0xC0C0C0}, {"clsilver", 0xC0C0C0}, {"CLGREEN", 0x008000}, {"clPurple", 0x800080},
               {"$00123456", 0x123456}, {"255", 0xFF}, {"not a colour", 0xC0C0C0}, {"$", 0xC0C0C0}};
  for (const auto& c : cases) {
    auto s = FromText(std::string("[Production]\nUnused Hook=") + c.text + "\n");
    EXPECT_EQ(s.Colour("Production", "Unused Hook"), c.expected) << c.text;
  }
  // Red sits in the low byte, so maroon, half-strength red, is 0x000080 and not 0x800000.
  EXPECT_EQ(FromText("").Colour("Production", "Right Border Hook"), 0x000080u);  // "ClMaroon"
  EXPECT_EQ(ColourToText(0xC0C0C0), "clSilver");
  // A colour without a name is written as a dollar sign and eight hex digits, a form that
  // ColourFromText reads back unchanged.
  EXPECT_EQ(ColourToText(0x123456), "$00123456");
  EXPECT_EQ(ColourFromText(ColourToText(0xABCDEF)), 0xABCDEFu);
}

// From 1 upwards, "Number of Core" n stands for two to the power n-1 threads, capped at the
// processor count: 3 gives 4, and 4 gives 8 on eight processors but 4 on four. Zero takes the
// cores per package, and a negative number gives one thread. In the third row "true" is not the
// exact "True", so multiple cores stay enabled.
TEST(SettingsFile, ThreadCountFollowsTheCoreSettings) {
  const struct {
    const char* ini;
    int processors;
    int expected;
  } cases[] = {
      {"", 8, 2},  // no file: "Number of Core" 2 -> two threads
      {"[Simulation]\nDisable multi cores=True\nNumber of Core=3\n", 8, 1},
      {"[Simulation]\nDisable multi cores=true\nNumber of Core=3\n", 8, 4},
      {"[Simulation]\nNumber of Core=0\n", 6, 3},  // the cores per package, not the processors
      {"[Simulation]\nNumber of Core=1\n", 8, 1},
      {"[Simulation]\nNumber of Core=2\n", 8, 2},
      {"[Simulation]\nNumber of Core=3\n", 8, 4},
      {"[Simulation]\nNumber of Core=4\n", 8, 8},
      {"[Simulation]\nNumber of Core=4\n", 4, 4},  // capped at the processors
      {"[Simulation]\nNumber of Core=40\n", 4, 4},
      {"[Simulation]\nNumber of Core=-2\n", 4, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThreadCountFromSettings(FromText(c.ini), TMachineFacts{3, c.processors, {}}), c.expected) << c.ini;
}

// An index has meaning only within its kind: 91.44 is index 4 for widths but 1 for lengths. The L
// suffix matters, since a plain double 91.44 may differ from the long double value in an exact
// comparison. An index outside the kind's range, negative included, gives no factor.
TEST(SettingsFile, UnitFactorsByIndex) {
  EXPECT_EQ(UnitFactor(TUnitKind::Width, 4), 91.44L);
  EXPECT_EQ(UnitFactor(TUnitKind::Length, 1), 91.44L);
  EXPECT_EQ(UnitFactor(TUnitKind::Width, 5), 30.48L);
  EXPECT_EQ(UnitFactor(TUnitKind::Density, 2), 2.54L);
  EXPECT_EQ(UnitFactor(TUnitKind::MetricWeight, 2), 0.45359237L);
  EXPECT_EQ(UnitFactor(TUnitKind::Consumption, 2), 0.45359237L);
  EXPECT_EQ(UnitFactor(TUnitKind::Consumption, 3), 0.02835L);
  EXPECT_FALSE(UnitFactor(TUnitKind::Length, 3));
  EXPECT_FALSE(UnitFactor(TUnitKind::Width, -1));
}

TEST(SettingsFile, CommitWritesAtOnceAndRefusalKeepsTheOldFile) {
  std::string dir = PrivateTempFolder() + "settings-commit/";
  ForceDirectories(dir);
  std::string path = dir + "Vexa.ini";
  {
    TSettingsFile s(path, TestFolders());
    s.WriteTrueFalse("StartWizard", "DontShowAgain", true);
    s.WriteInteger("Langue", "Langage", 7);
    s.WriteColour("Production", "Design Hook", 0x00FF00);
    s.Commit();
  }
  // Reading through a new object shows that the values come from the file and not from the first
  // object's memory.
  TSettingsFile again(path, TestFolders());
  EXPECT_TRUE(again.TrueFalse("StartWizard", "DontShowAgain"));
  EXPECT_EQ(again.Integer("Langue", "Langage"), 7);
  EXPECT_EQ(again.Text("Production", "Design Hook"), "clLime");

  // A folder that cannot exist: its parent is a file.
  WriteFileAtomic(dir + "plain-file", std::string_view("x"));
  // Neither opening this path nor writing a value may throw, as both happen outside the try block;
  // the error is due only at Commit.
  TSettingsFile bad(dir + "plain-file/Vexa.ini", TestFolders());
  bad.WriteText("Square", "Coeff", "2");
  try {
    bad.Commit();
    // Without this, a Commit that raised nothing would let the test pass.
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir + "plain-file/Vexa.ini");
  }
}

}  // namespace
