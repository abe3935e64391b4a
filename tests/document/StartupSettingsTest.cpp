/*
 * Checks how the text of an ini file becomes the settings a session starts with. Read feeds ini
 * text, machine facts and starting values through the startup reader, and the tests compare single
 * fields of the result. A large table holds, for each key, its kind, its default and one stored
 * value; the whole table is also written out as one fixture file, so settings that depend on each
 * other meet there. Unit factors, thread count, printer links, the needle loom and the language
 * have rules of their own and separate tests.
 */
#include "document/StartupSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/IniFile.h"

namespace {

// These overloads let table rows compare a field as text whatever its type. The bool one gives "1"
// or "0". A long double field would be ambiguous between the numeric overloads, and a bare string
// literal would pick bool, so neither can be passed here.
std::string Str(bool v) { return v ? "1" : "0"; }
std::string Str(std::int32_t v) { return std::to_string(v); }
std::string Str(double v) { return FormatFloatC(v); }
std::string Str(const std::string& v) { return v; }

// The defaults in the table are built from these: the harness folder starts with /app/ and the
// data folders with /docs/Vexa-Weave/.
const TSettingsFolders Folders{"/cfg/", "/app/", "/docs/Vexa-Weave/"};

// Starts without printers, so the link list has nothing to work on until a test adds some.
TMachineFacts Machine(int cores = 4, int hardware = 8) {
  TMachineFacts m;
  m.CoresPerPackage = cores;
  m.HardwareThreads = hardware;
  return m;
}

// The starting values are taken by copy and returned changed. A caller can pass its own to see
// which fields a read leaves alone.
TDMSettings Read(const std::string& ini, const TMachineFacts& machine = Machine(), TDMSettings s = {}) {
  // The folder does not exist; the content comes from the string loaded next.
  TSettingsFile file("/nonexistent/Vexa.ini", Folders);
  file.LoadFromString(ini);
  ReadStartupSettings(file, machine, s);
  return s;
}

// Kind of a row as the settings table names it.
const char* KindName(TSettingType t) {
  // The kinds differ in what they accept, as the rows show. A text flag is set by the exact word
  // "True", so "true" and "TRUE" give 0. A boolean takes a number, where 2 is also true. An
  // integer may be written in hex, 0x100 being 256. A decimal text allows a comma, but "1e3" falls
  // back to the default.
  switch (t) {
    case TSettingType::TrueFalse: return "text flag";
    case TSettingType::ZeroOne: return "boolean";
    case TSettingType::Int: return "integer";
    case TSettingType::IntText: return "number text";
    case TSettingType::RealText: return "decimal text";
    default: return "text";
  }
}

// One key of the settings table with what it must give. Default and FromStored are compared with
// the output of Str, so a flag appears there as "1" or "0".
struct TRow {
  const char* Section;
  const char* Key;
  const char* Kind;
  const char* Default;     // the variable from an empty file
  const char* Stored;      // the value in the fixture file
  const char* FromStored;  // the variable from the fixture file
  std::function<std::string(const TDMSettings&)> Variable;
};

// Makes a lambda that reads one field as text. The field may carry an index, as in
// PrinterProfileFiles[5].
#define VAR(field) [](const TDMSettings& s) { return Str(s.field); }

// The stored values all go into one file, so a row's expected value can depend on another row. The
// empty printer folder gives /data/ because the data folder row stores that, and the scissor cut
// ends at 0 because of the needle loom row. Changing such a row means checking the ones that
// follow from it.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      {"Langue", "Langage", "number text", "1", "5", "5", VAR(Language)},
      {"Blanket", "Same Name", "text flag", "1", "true", "0", VAR(BlanketSameName)},
      {"Yarns", "Round number", "text flag", "1", "False", "0", VAR(RoundYarnCounts)},
      {"Production", "Max weft", "number text", "16", "abc", "16", VAR(MaxWeftColours)},
      {"Color Lib", "Name", "text", "", "/lib/a.clr", "/lib/a.clr", VAR(ColourLibraryFile)},
      {"Printer Settings", "Use ZQ-Spool", "text flag", "0", "True", "1", VAR(UseSpool)},
      {"Profiles ZQ-CMS", "Printer", "text", "", "/p/one.cmp", "/p/one.cmp", VAR(PrinterProfileFiles[0])},
      {"Profiles ZQ-CMS", "Printer 2", "text", "", "/p/two.cmp", "/p/two.cmp", VAR(PrinterProfileFiles[1])},
      {"Profiles ZQ-CMS", "Printer 6", "text", "", "/p/six.cmp", "/p/six.cmp", VAR(PrinterProfileFiles[5])},
      {"Printer Settings", "Always Check Memory", "text flag", "0", "True", "1", VAR(AlwaysCheckMemory)},
      {"Profiles ZQ-CMS", "Display", "text", "", "/p/screen.cmp", "/p/screen.cmp", VAR(DisplayProfileFile)},
      {"Simulation", "Display Resolution", "integer", "600", "300", "300", VAR(DisplayResolution)},
      {"Simulation", "Printer Resolution", "integer", "600", "0x100", "256", VAR(PrinterResolution)},
      {"Datas", "Lookup", "boolean", "0", "2", "1", VAR(LookupLists)},
      {"Simulation", "OptimizedDPI", "boolean", "0", "1", "1", VAR(OptimizedDpi)},
      {"Simulation", "Method", "integer", "1", "2", "0", VAR(ClassicSimulationMethod)},
      {"Simulation", "Pile Relief", "integer", "45", "60", "60", VAR(PileRelief)},
      {"Simulation", "Hair angle", "integer", "180", "x", "180", VAR(HairAngle)},
      {"Harness", "Folder", "text", "/app/Harness", "/h", "/h", VAR(HarnessFolder)},
      {"Simulation", "Shiny", "boolean", "0", "1", "1", VAR(ShinyYarns)},
      {"Display", "Width", "decimal text", "50", "12,5", "12.5", VAR(DisplayWidthValue)},
      {"Display", "Height", "decimal text", "50", "1e3", "50", VAR(DisplayHeightValue)},
      {"Dotech", "Directory", "text", "/docs/Vexa-Weave/Dotech", "/d", "/d", VAR(DotechFolder)},
      {"Datas", "Folder", "text", "/docs/Vexa-Weave/", "/data/", "/data/", VAR(DefaultYarnFolder)},
      {"Datas", "Yarns", "text", "Yarns", "Fils", "Fils", VAR(DefaultYarnSubFolder)},
      {"Datas", "Ignore Folder", "text", "", "/ign", "/ign", VAR(IgnoredFolder)},
      {"Thumbs", "Use Local Cache", "text flag", "0", "True", "1", VAR(UseLocalThumbnailCache)},
      {"Printer Settings", "Very High Quality", "text flag", "0", "True", "1", VAR(VeryHighQualityPrint)},
      {"Printer Settings", "Use Printing Server", "text flag", "0", "True", "1", VAR(UsePrintingServer)},
      // An empty templates folder is the data folder; the multi-fabric folder follows it.
      {"Printer", "Folder", "text", "/docs/Vexa-Weave/", "", "/data/", VAR(PrinterFolder)},
      {"Printer", "Multi fabric Folder", "text", "/docs/Vexa-Weave/", "/mf", "/mf", VAR(MultiFabricFolder)},
      {"Display", "Premier Fil A Droite", "text flag", "0", "True", "1", VAR(FirstEndAtRight)},
      {"Selvedges", "Independant", "text flag", "1", "TRUE", "0", VAR(IndependentSelvedges)},
      {"Display", "Premier Cadre En Haut", "text flag", "0", "True", "1", VAR(FirstShaftAtTop)},
      {"Display", "Premier Cadre a Droite", "text flag", "0", "True", "1", VAR(FirstShaftAtRight)},
      {"Yarns", "Size", "number text", "10", "12", "12", VAR(YarnDisplaySize)},
      {"Yarns", "variation", "number text", "400", "4 00", "400", VAR(YarnVariation)},
      {"Display", "Lignes de separation", "integer", "10", "8", "8", VAR(SeparationLines)},
      {"Engine", "XP", "text flag", "1", "False", "0", VAR(XpEngine)},
      {"Yarns", "Color ComboBox", "text flag", "0", "True", "1", VAR(YarnColourComboBox)},
      {"Yarns", "Without ComboBox", "text flag", "0", "True", "1", VAR(YarnsWithoutComboBox)},
      {"Jacquard", "ShadedMethod", "integer", "0", "1", "1", VAR(ShadedWeaveMethod)},
      {"Dialogs", "Thumbnails", "text flag", "0", "True", "1", VAR(ThumbnailDialogs)},
      {"Simulation", "Needle Loom", "text flag", "0", "True", "1", VAR(NeedleLoomMode)},
      {"ColorWeave Import", "Inverted Shafts", "text flag", "0", "True", "1", VAR(ColorweaveInvertedShafts)},
      {"Reed Space", "Include Selvedges", "text flag", "1", "False", "0", VAR(ReedSpaceIncludesSelvedges)},
      {"Simulation", "Mapping Memory", "text flag", "0", "True", "1", VAR(MappingMemory)},
      {"Simulation", "Compress Yarn in memory", "text flag", "0", "True", "1", VAR(CompressYarnImages)},
      {"Simulation", "Use File Mapping", "text flag", "1", "False", "0", VAR(UseFileMapping)},
      {"Simulation", "Secure memory Stack", "text flag", "1", "False", "0", VAR(SecureMemoryStack)},
      {"Simulation", "QRT9 Compatibility", "text flag", "0", "True", "1", VAR(Qrt9Compatibility)},
      {"Simulation", "Precise Densities", "text flag", "0", "True", "1", VAR(PreciseDensities)},
      {"Datas", "Colletage Folder", "text", "/docs/Vexa-Weave/", "/c", "/c", VAR(ColletageFolder)},
      {"Datas", "Lisage Folder", "text", "/docs/Vexa-Weave/", "/l", "/l", VAR(LisageFolder)},
      {"Datas", "MEC Folder", "text", "/docs/Vexa-Weave/", "/m", "/m", VAR(MecFolder)},
      {"Datas", "Picture Folder", "text", "/docs/Vexa-Weave/", "/pic", "/pic", VAR(PictureFolder)},
      {"Datas", "Production Folder", "text", "/docs/Vexa-Weave/", "/prod", "/prod", VAR(ProductionFolder)},
      {"Simulation", "Memory Limit", "integer", "1024", "2048", "2048", VAR(SimulationMemoryLimit)},
      {"Printer Settings", "Cache Memory", "number text", "64", "128", "128", VAR(PrintCacheMemory)},
      {"Simulation", "Mapping", "number text", "3", "-1", "-1", VAR(SimulationMapping)},
      {"Simulation", "Use FileMapping for Yarns", "text flag", "0", "True", "1", VAR(UseFileMappingForYarns)},
      {"Printer Settings", "Spool Folder", "text", "", "/spool", "/spool", VAR(SpoolFolder)},
      {"Display", "Show Weave Repeat", "text flag", "1", "False", "0", VAR(ShowWeaveRepeat)},
      {"Verifications", "Multiple", "text flag", "0", "True", "1", VAR(CheckMultiple)},
      {"Verifications", "Yarn used", "text flag", "0", "True", "1", VAR(CheckYarnUsed)},
      {"Verifications", "Odd", "text flag", "0", "True", "1", VAR(CheckOdd)},
      {"Verifications", "Multiple Selvedges", "text flag", "0", "True", "1", VAR(CheckMultipleSelvedges)},
      {"Verifications", "Multiple Theading", "text flag", "0", "True", "1", VAR(CheckMultipleThreading)},
      {"Verifications", "Shaft Not Used", "text flag", "0", "True", "1", VAR(CheckShaftNotUsed)},
      {"Yarns", "Composition for Raw fabrics", "text flag", "0", "True", "1", VAR(CompositionForRawFabrics)},
      {"Yarns", "No Multi threading List box", "text flag", "0", "True", "1", VAR(NoMultiThreadingListBox)},
      // The needle loom (above) turns the scissor cut off.
      {"Simulation", "Scisor", "text flag", "1", "True", "0", VAR(ScissorCut)},
      {"Simulation", "New raising", "boolean", "0", "1", "1", VAR(NewRaising)},
      {"Temp", "Weave Folder", "text", "/docs/Vexa-Weave/Temp/", "/scratch", "/scratch/", VAR(TempFolder)},
  };
  return rows;
}

#undef VAR

// Writes the stored value of each row into one ini text. Section and key together must be unique
// in the table, since a second write to the same key would replace the first.
std::string FixtureIni() {
  TIniFile ini;
  for (const auto& r : Rows()) ini.WriteString(r.Section, r.Key, r.Stored);
  return ini.SaveToString();
}

}  // namespace

TEST(StartupSettings, EveryRowReadsItsDefaultAndItsStoredValue) {
  // Both reads are done once before the loop, with the same machine facts, so the rows differ only
  // in the field they look at.
  TDMSettings empty = Read("");
  TDMSettings stored = Read(FixtureIni());
  for (const auto& r : Rows()) {
    SCOPED_TRACE(std::string("[") + r.Section + "] " + r.Key);
    const auto* info = FindSettingKey(r.Section, r.Key);
    // info is used on the next line, so a missing key must end the test here; the rows after it
    // are then not checked.
    ASSERT_NE(info, nullptr) << "key missing from the table";
    EXPECT_STREQ(KindName(info->Type), r.Kind);
    EXPECT_EQ(r.Variable(empty), r.Default);
    EXPECT_EQ(r.Variable(stored), r.FromStored);
  }
  // This field has no row of its own. The fixture stores 300 for the display and 0x100 for the
  // printer, so 300 shows which of the two it takes.
  EXPECT_EQ(empty.SimulationResolution, 600);
  EXPECT_EQ(stored.SimulationResolution, 300) << "follows the display resolution";
  // The one needle loom key sets this field as well as NeedleLoomMode.
  EXPECT_TRUE(stored.NeedleLoomSimulation);
  EXPECT_FALSE(empty.NeedleLoomSimulation);
}

TEST(StartupSettings, UnitFactorsChangeOnlyForAListedUnit) {
  TDMSettings before;
  // 7 is not among the expected factors of the listed units, so finding it afterwards proves the
  // field was left alone: width unit 9 and density unit 3 are not listed.
  before.DensityUnitFactor = 7;
  before.WidthUnitFactor = 7;
  // The member pointer lets one loop check a different factor in each case. Text that is not a
  // number counts as unit 0, a listed unit, so density "x" gives 1.0 and not the 7 it started
  // with.
  struct {
    const char* Key;
    const char* Stored;
    long double TDMSettings::*Factor;
    long double Expected;
  } cases[] = {
      {"Width", "4", &TDMSettings::WidthUnitFactor, 91.44L},
      {"Width", "9", &TDMSettings::WidthUnitFactor, 7},
      {"Width", "5", &TDMSettings::WidthUnitFactor, 30.48L},
      {"Density", "2", &TDMSettings::DensityUnitFactor, 2.54L},
      {"Density", "3", &TDMSettings::DensityUnitFactor, 7},
      {"Density", "x", &TDMSettings::DensityUnitFactor, 1.0L},  // not a number: the default 0
      {"Lenght", "1", &TDMSettings::LengthUnitFactor, 91.44L},
      {"MetricWeight", "2", &TDMSettings::WeightUnitFactor, 0.45359237L},
      {"Consumption", "3", &TDMSettings::ConsumptionUnitFactor, 0.02835L},
      {"Consumption", "-1", &TDMSettings::ConsumptionUnitFactor, 0},
  };
  for (const auto& c : cases) {
    auto s = Read(std::string("[Units]\n") + c.Key + "=" + c.Stored + "\n", Machine(), before);
    // Compared exactly, which is why the expected numbers carry the L suffix: where long double is
    // wider, 91.44 as a double is a different value.
    EXPECT_EQ(s.*c.Factor, c.Expected) << c.Key << "=" << c.Stored;
  }
  auto empty = Read("");
  EXPECT_EQ(empty.LengthUnitFactor, 100.0L) << "no key is unit 0";
}

TEST(StartupSettings, ThreadCountFollowsTheCoreRuleWithinTheHardware) {
  // The setting is not a plain number of threads: 3 gives 4 and 4 gives 8. The result is kept
  // between 1 and the hardware threads, so 3 on two hardware threads gives 2, 40 gives 8 and -2
  // gives 1. Setting 0 takes the cores per package, 16 being cut to 8 and a missing count raised
  // to 1. Disabling multiple cores wins over the number, but only when written "True".
  struct {
    const char* Ini;
    int Cores, Hardware, Expected;
  } cases[] = {
      {"", 4, 8, 2},
      {"Number of Core=0", 4, 8, 4},
      {"Number of Core=0", 0, 8, 1},  // no core count reported
      {"Number of Core=0", 16, 8, 8},
      {"Number of Core=1", 4, 8, 1},
      {"Number of Core=3", 4, 8, 4},
      {"Number of Core=4", 4, 8, 8},
      {"Number of Core=5", 4, 8, 8},
      {"Number of Core=3", 4, 2, 2},
      {"Number of Core=-2", 4, 8, 1},
      {"Number of Core=40", 4, 8, 8},
      {"Disable multi cores=True\nNumber of Core=4", 4, 8, 1},
      {"Disable multi cores=true\nNumber of Core=4", 4, 8, 8},
  };
  for (const auto& c : cases) {
    auto s = Read(std::string("[Simulation]\n") + c.Ini + "\n", Machine(c.Cores, c.Hardware));
    EXPECT_EQ(s.ThreadCount, c.Expected) << c.Ini << " cores " << c.Cores << " hw " << c.Hardware;
  }
}

TEST(StartupSettings, PrinterLinksTakeTheFirstTwentyPrinters) {
  TMachineFacts m = Machine();
  // Five more than the list takes, so the last ones have to be dropped.
  for (int i = 0; i < 25; ++i) m.Printers.push_back("Printer " + std::to_string(i));
  // The second key belongs to a printer beyond the first twenty, so its path must not turn up.
  auto s = Read("[Profile link]\nPrinter 3=/p/three.cmp\nprinter 24=/p/late.cmp\n", m);
  // The entries are indexed up to 19 below, so a shorter list has to end the test here.
  ASSERT_EQ(s.PrinterProfileLinks.size(), 20u);
  EXPECT_EQ(s.PrinterProfileLinks[3], (TPrinterProfileLink{"Printer 3", "/p/three.cmp"}));
  // A printer without a stored key still gets an entry, with an empty path, so list positions
  // match the printer order.
  EXPECT_EQ(s.PrinterProfileLinks[4], (TPrinterProfileLink{"Printer 4", ""}));
  EXPECT_EQ(s.PrinterProfileLinks[19].PrinterName, "Printer 19");
}

TEST(StartupSettings, TheNeedleLoomKeyTurnsTheScissorCutOff) {
  // Both keys ask for True, and the needle loom wins whatever the scissor key says.
  auto on = Read("[Simulation]\nNeedle Loom=True\nScisor=True\n");
  EXPECT_TRUE(on.NeedleLoomMode);
  EXPECT_TRUE(on.NeedleLoomSimulation);
  EXPECT_FALSE(on.ScissorCut);
  // "yes" does not set a text flag, so the loom stays off and the scissor key keeps its own value.
  auto off = Read("[Simulation]\nNeedle Loom=yes\nScisor=True\n");
  EXPECT_FALSE(off.NeedleLoomMode);
  EXPECT_TRUE(off.ScissorCut);
}

namespace {

TEST(StartupSettings, StoredLanguageOutsideOneToEightOrNotANumberStartsInFrench) {
  // 1 to 8 are kept as stored; 0, 9, -2, "x" and an empty value all give 1. An out-of-range number
  // is replaced by 1, not moved to the nearest limit, as 9 shows.
  const std::pair<const char*, int> cases[] = {{"4", 4}, {"6", 6}, {"8", 8}, {"0", 1}, {"9", 1}, {"x", 1}, {"-2", 1}, {"", 1}};
  for (const auto& [stored, language] : cases)
    EXPECT_EQ(Read(std::string("[Langue]\nLangage=") + stored + "\n").Language, language) << stored;
}

}  // namespace
