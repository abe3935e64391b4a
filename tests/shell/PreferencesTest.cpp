/*
 * Tests the data side of the preferences dialog without a window. ReadPreferences turns the
 * settings file and the running settings into a TPrefValues, a test edits that, and
 * WritePreferences stores it, updates the running TDMSettings and may show messages, which a
 * scripted UI collects. The fixture gives each test its own file and reopens it for each step, so
 * results are read back from disk. Most checks look at three places: the stored text, the running
 * value, and the value a new start would read from the same file.
 */
#include "shell/Preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "document/FabricDocument.h"
#include "document/StartupSettings.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"

namespace {

const TSettingsFolders PrefTestFolders{"/cfg/", "/app/", "/docs/Vexa-Weave/"};

// Fixed machine facts keep the thread counts expected below independent of the computer that runs
// the tests. With them a file without a core count starts 2 threads, and core item 4 stands for 8.
TMachineFacts PrefTestMachine() {
  TMachineFacts m;
  m.CoresPerPackage = 4;
  m.HardwareThreads = 8;
  return m;
}

// A settings file in a folder of its own, removed with the fixture.
class PrefFileTest : public ::testing::Test {
protected:
  // mkdtemp writes the final name over the X characters, so the template must be a writable array.
  // The settings file itself is not created: a test that skips WriteFile runs on a missing file.
  void SetUp() override {
    char tmpl[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    name_ = dir_ + "/Vexa.ini";
  }
  // Restores write permission, which the refused write test takes away. The result is ignored
  // because a test may end without a file.
  void TearDown() override {
    ::chmod(name_.c_str(), 0644);
    std::filesystem::remove_all(dir_);
  }
  void WriteFile(const std::string& text) {
    std::ofstream(name_, std::ios::binary) << text;
  }
  std::string FileText() const {
    std::ifstream in(name_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Builds a new object from the file name each time, so nothing held in memory by an earlier one
  // can pass for stored data.
  TSettingsFile Open() const { return TSettingsFile(name_, PrefTestFolders); }
  // Gives the settings a fresh start of the program would have with the current file, which makes
  // it the reference for whether a stored value keeps its meaning.
  TDMSettings Startup() const {
    TDMSettings s;
    ReadStartupSettings(Open(), PrefTestMachine(), s);
    return s;
  }
  // Opens the dialog on the file, lets change edit it, closes it.
  TPrefCloseOutcome OpenAndClose(TDMSettings& running, const std::function<void(TPrefValues&)>& change = {},
                                 TFabricDocument* fabric = nullptr) {
    // Reading and writing use two separate settings objects, with the edit in between. An empty
    // change function tests false and stands for closing the dialog untouched. The last member of
    // the context, left empty here, is the callback that installs the print redirection.
    TPrefValues v = ReadPreferences(Open(), running);
    if (change) change(v);
    TSettingsFile f = Open();
    TPrefCloseContext context{PrefTestMachine(), fabric, {}};
    return WritePreferences(v, f, running, context);
  }
  // Reads the file directly as an ini file, bypassing the settings layer. The default text tells a
  // key that is absent from one that is stored empty.
  std::string Stored(const char* section, const char* key) const {
    TIniFile ini(name_);
    return ini.ReadString(section, key, "<missing>");
  }

  std::string dir_, name_;
};

// Holds values that differ from a fresh file where a rewrite could lose something: single
// threading through the "Disable multi cores" key, a yarn folder relative to the reference folder,
// and a weave repeat that is switched off.
constexpr const char* PrefFixture =
    "[Simulation]\n"
    "Use FileMapping for Yarns=True\n"
    "Disable multi cores=True\n"
    "Hair angle=90\n"
    "[Datas]\n"
    "Folder=/data/ref/\n"
    "Yarns=Fils/Coton\n"
    "[Units]\n"
    "Width=3\n"
    "[Display]\n"
    "Show Weave Repeat=False\n";

}  // namespace

TEST_F(PrefFileTest, AnUntouchedCloseWritesEveryKeyAndKeepsItsMeaning) {
  WriteFile(PrefFixture);
  TDMSettings running = Startup();
  // This comes from "Disable multi cores=True"; without that key the test machine would start 2
  // threads.
  ASSERT_EQ(running.ThreadCount, 1);
  const TPrefValues before = ReadPreferences(Open(), running);
  TScopedScriptedUI ui;
  ASSERT_EQ(OpenAndClose(running), TPrefCloseOutcome::Saved);

  EXPECT_EQ(Stored("Simulation", "Use FileMapping for Yarns"), "True");
  // The close states the same choice through the other key: the disable flag becomes False and the
  // core count 1, so the next start still runs one thread.
  EXPECT_EQ(Stored("Simulation", "Disable multi cores"), "False");
  EXPECT_EQ(Stored("Simulation", "Number of Core"), "1");
  EXPECT_EQ(running.ThreadCount, 1) << "item \"1\" keeps one worker";
  EXPECT_EQ(Startup().ThreadCount, 1);
  EXPECT_EQ(Stored("Datas", "Yarns"), "Fils/Coton");
  EXPECT_EQ(Stored("Display", "Show Weave Repeat"), "False");
  EXPECT_EQ(Stored("Units", "Width"), "3");
  // Compares the whole value set, so a control that changed its meaning in the rewrite shows up
  // even without a check of its own.
  EXPECT_EQ(ReadPreferences(Open(), running), before) << "every control shows what it showed";
  EXPECT_TRUE(ui.Messages.empty());
  // Every key the dialog edits is now in the file.
  for (const char* key : {"Text1", "Text10"}) EXPECT_NE(Stored("Fields", key), "<missing>");
  for (const auto* key : PrefHookColourKeys) EXPECT_NE(Stored("Production", key), "<missing>") << key;
  for (const auto* key : PrefUnitKeys) EXPECT_NE(Stored("Units", key), "<missing>") << key;
}

// Every control set away from what a fresh file shows comes back as it was
// set: each key is read into the control it is written from.
TEST_F(PrefFileTest, EveryControlChangedComesBackAfterACloseAndAnOpen) {
  TDMSettings running = Startup();
  TPrefValues v = ReadPreferences(Open(), running);
  // Kept to prove at the end that the edits made a difference. If the comparison ignored them, the
  // check against v would pass for nothing.
  const TPrefValues fresh = v;
  // Each field gets its own text, so two captions stored under each other's key would be noticed.
  // The hook colours below differ by their index for the same reason.
  for (int i = 0; i < PrefFieldCount; ++i) v.Fields[std::size_t(i)] = "Champ " + std::to_string(i + 1);
  v.MainFolder = "/data/ref";
  // Lies inside the main folder set above, so it is stored as the relative "Fils" and has to come
  // back as the full path.
  v.YarnFolder = "/data/ref/Fils";
  v.ProductionFolder = "/data/prod";
  v.PrinterFolder = "/data/fiches";
  v.MultiFabricFolder = "/data/multi";
  v.IgnoreFolder = "/data/ignore";
  v.HarnessFolder = "/data/harnais";
  v.PictureFolder = "/data/images";
  v.MecFolder = "/data/mec";
  v.LisageFolder = "/data/lisage";
  v.ColletageFolder = "/data/colletage";
  // These controls are choices between items 0 and 1, and 1 - x picks the other one whatever the
  // fresh value is. A control with more items does not belong in this list.
  for (int* item : {&v.Selvedges, &v.FirstEnd, &v.PegPlanShaft, &v.DraftingShaft, &v.ShowWeaveRepeat, &v.ShadedMethod,
                    &v.Method})
    *item = 1 - *item;
  v.SeparationLines = 7;
  v.MaxWeft = 12;
  v.CoreItem = 3;
  v.HairAngle = 90;
  v.Mapping = 2;
  v.YarnSize = 11;
  v.YarnVariation = 300;
  v.DisplayResolution = 300;
  v.PrinterResolution = 1200;
  v.MemoryLimit = 2048;
  v.PileRelief = 30;
  v.CacheMemory = 32;
  for (int i = 0; i < PrefHookColourCount; ++i) v.HookColours[std::size_t(i)] = 0x00102030u + std::uint32_t(i);
  // Item 1 exists in each unit group, the smallest of which has three items.
  for (int i = 0; i < PrefUnitCount; ++i) v.Units[std::size_t(i)] = 1;
  // Stays in scope to the end of the test, because the single flag closes below raise messages
  // too: changing CompressYarn brings the restart request.
  TScopedScriptedUI ui;
  TSettingsFile f = Open();
  ASSERT_EQ(WritePreferences(v, f, running, TPrefCloseContext{PrefTestMachine(), nullptr, {}}), TPrefCloseOutcome::Saved);
  const TPrefValues back = ReadPreferences(Open(), running);
  EXPECT_TRUE(back == v);
  EXPECT_FALSE(back == fresh);
  // The comparison of whole values does not say which member differs, so a few are repeated singly
  // to make a failure readable.
  EXPECT_EQ(back.YarnFolder, "/data/ref/Fils");
  EXPECT_EQ(Stored("Datas", "Yarns"), "Fils");
  EXPECT_EQ(back.Selvedges, v.Selvedges);
  EXPECT_EQ(back.ShowWeaveRepeat, v.ShowWeaveRepeat);
  EXPECT_EQ(back.HookColours, v.HookColours);
  EXPECT_EQ(back.Fields, v.Fields);

  // The check boxes one at a time, so that two of them read into each other show.
  using P = TPrefValues;
  for (bool P::*flag : {&P::ColorweaveInverted, &P::ColourComboBox, &P::WithoutComboBox, &P::SameName, &P::Shiny,
                        &P::CheckMultiple, &P::CheckYarnUsed, &P::CheckMultipleThreading, &P::CheckOdd,
                        &P::CheckShaftNotUsed, &P::CheckMultipleSelvedges, &P::PlainWeavingDornier, &P::ShowWindowCount,
                        &P::Lookup, &P::NewRaising, &P::NeedleLoom, &P::Scissor, &P::OptimizedDpi, &P::PreciseDensities,
                        &P::YarnFileMapping, &P::CompressYarn, &P::UseFileMapping, &P::SecureMemoryStack,
                        &P::RoundNumber, &P::Ignore2D, &P::ResamplePrint, &P::UseSpool, &P::AlwaysCheckMemory,
                        &P::RawComposition}) {
    // Starts from what the previous round stored, so the flips add up in the file. Each round
    // still changes one flag against the values it has just read, and the full comparison shows
    // when that flag disturbed another.
    TPrefValues one = ReadPreferences(Open(), running);
    one.*flag = !(one.*flag);
    TSettingsFile g = Open();
    ASSERT_EQ(WritePreferences(one, g, running, TPrefCloseContext{PrefTestMachine(), nullptr, {}}),
              TPrefCloseOutcome::Saved);
    EXPECT_TRUE(ReadPreferences(Open(), running) == one);
  }
}

TEST_F(PrefFileTest, AMissingCoreCountIsWrittenAsTheCountStartUpRan) {
  TDMSettings running = Startup();  // no file at all
  // No core count is stored yet, so this is the start-up default for the test machine. The dialog
  // has to show that as item 2 and write it, or a mere visit to the dialog would change the thread
  // count of the next start.
  ASSERT_EQ(running.ThreadCount, 2);
  EXPECT_EQ(ReadPreferences(Open(), running).CoreItem, 2);
  TScopedScriptedUI ui;
  ASSERT_EQ(OpenAndClose(running), TPrefCloseOutcome::Saved);
  EXPECT_EQ(Stored("Simulation", "Number of Core"), "2");
  EXPECT_EQ(running.ThreadCount, 2);
  EXPECT_EQ(Startup().ThreadCount, 2);
}

namespace {

// Describes one control's path: the edit made in the dialog, the section and key it must reach,
// the exact text stored there, and a test that holds on the running settings once the edit is
// applied.
struct TPrefKeyRow {
  const char* Section;
  const char* Key;
  std::function<void(TPrefValues&)> Change;
  const char* Written;
  std::function<bool(const TDMSettings&)> Running;  // empty: no running value changes at once
};

// The parameter names s and v are part of the contract, since the rows use them in their
// expressions. A comma outside parentheses in an expression would be taken as a second macro
// argument.
#define PREF_RUN(expr) [](const TDMSettings& s) { return bool(expr); }
#define PREF_SET(expr) [](TPrefValues& v) { expr; }

// The Written column fixes the file format, which differs between keys. Some flags are stored as
// True or False and others as 1; a colour is stored by name where it has one, so 0x0000FF becomes
// clRed, and otherwise as hexadecimal, so 0x123456 becomes $00123456.
const std::vector<TPrefKeyRow>& PrefKeyRows() {
  // Some controls run against their key: item 1 of Selvedges or ShowWeaveRepeat stores False.
  // Others are shifted or converted, as Fields[3] goes to Text4 and density item 2 gives the
  // factor 2.54. The edit in a row must differ from the fresh value, or the check on the untouched
  // settings fails.
  static const std::vector<TPrefKeyRow> rows = {
      {"Fields", "Text4", PREF_SET(v.Fields[3] = "Client"), "Client", {}},
      {"Datas", "Folder", PREF_SET(v.MainFolder = "/new/ref"), "/new/ref", PREF_RUN(s.DefaultYarnFolder == "/new/ref")},
      {"Printer", "Folder", PREF_SET(v.PrinterFolder = "/tpl"), "/tpl", PREF_RUN(s.PrinterFolder == "/tpl")},
      {"Printer", "Multi fabric Folder", PREF_SET(v.MultiFabricFolder = "/multi"), "/multi",
       PREF_RUN(s.MultiFabricFolder == "/multi")},
      {"Datas", "Ignore Folder", PREF_SET(v.IgnoreFolder = "/net/yarns"), "/net/yarns",
       PREF_RUN(s.IgnoredFolder == "/net/yarns")},
      {"Harness", "Folder", PREF_SET(v.HarnessFolder = "/h"), "/h", PREF_RUN(s.HarnessFolder == "/h")},
      {"Jacquard", "ShadedMethod", PREF_SET(v.ShadedMethod = 1), "1", PREF_RUN(s.ShadedWeaveMethod)},
      {"Display", "Premier Fil A Droite", PREF_SET(v.FirstEnd = 1), "True", PREF_RUN(s.FirstEndAtRight)},
      {"Display", "Premier Cadre En Haut", PREF_SET(v.DraftingShaft = 1), "True", PREF_RUN(s.FirstShaftAtTop)},
      {"Display", "Premier Cadre a Droite", PREF_SET(v.PegPlanShaft = 1), "True", PREF_RUN(s.FirstShaftAtRight)},
      {"Display", "Lignes de separation", PREF_SET(v.SeparationLines = 8), "8", PREF_RUN(s.SeparationLines == 8)},
      {"Selvedges", "Independant", PREF_SET(v.Selvedges = 1), "False", PREF_RUN(!s.IndependentSelvedges)},
      {"Simulation", "Number of Core", PREF_SET(v.CoreItem = 4), "4", PREF_RUN(s.ThreadCount == 8)},
      {"Simulation", "Hair angle", PREF_SET(v.HairAngle = 30), "30", PREF_RUN(s.HairAngle == 30)},
      {"Blanket", "Same Name", PREF_SET(v.SameName = false), "False", PREF_RUN(!s.BlanketSameName)},
      {"Simulation", "Secure memory Stack", PREF_SET(v.SecureMemoryStack = false), "False",
       PREF_RUN(!s.SecureMemoryStack)},
      {"Display", "Show Weave Repeat", PREF_SET(v.ShowWeaveRepeat = 1), "False", PREF_RUN(!s.ShowWeaveRepeat)},
      {"Verifications", "Show number of windows", PREF_SET(v.ShowWindowCount = true), "True", {}},
      {"Printer Settings", "Use ZQ-Spool", PREF_SET(v.UseSpool = true), "True", PREF_RUN(s.UseSpool)},
      {"ColorWeave Import", "Inverted Shafts", PREF_SET(v.ColorweaveInverted = true), "True",
       PREF_RUN(s.ColorweaveInvertedShafts)},
      {"Printer Settings", "Use Printing Server", PREF_SET(v.PrintingServer = true), "True",
       PREF_RUN(s.UsePrintingServer)},
      {"Printer Settings", "Always Check Memory", PREF_SET(v.AlwaysCheckMemory = true), "True",
       PREF_RUN(s.AlwaysCheckMemory)},
      {"Yarns", "Color ComboBox", PREF_SET(v.ColourComboBox = true), "True", PREF_RUN(s.YarnColourComboBox)},
      {"Yarns", "Without ComboBox", PREF_SET(v.WithoutComboBox = true), "True", PREF_RUN(s.YarnsWithoutComboBox)},
      {"Simulation", "Scisor", PREF_SET(v.Scissor = false), "False", {}},
      {"Simulation", "Use File Mapping", PREF_SET(v.UseFileMapping = false), "False", {}},
      {"Simulation", "Use FileMapping for Yarns", PREF_SET(v.YarnFileMapping = true), "True",
       PREF_RUN(s.UseFileMappingForYarns)},
      {"Datas", "Lookup", PREF_SET(v.Lookup = true), "1", PREF_RUN(s.LookupLists)},
      {"Simulation", "New raising", PREF_SET(v.NewRaising = true), "1", PREF_RUN(s.NewRaising)},
      {"Simulation", "Shiny", PREF_SET(v.Shiny = true), "1", PREF_RUN(s.ShinyYarns)},
      {"Simulation", "Needle Loom", PREF_SET(v.NeedleLoom = true), "True", PREF_RUN(s.NeedleLoomMode)},
      {"Production", "Max weft", PREF_SET(v.MaxWeft = 6), "6", PREF_RUN(s.MaxWeftColours == 6)},
      {"Production", "Design Hook", PREF_SET(v.HookColours[4] = 0x123456), "$00123456", {}},
      {"Production", "Fringe Hook", PREF_SET(v.HookColours[8] = 0x0000FF), "clRed", {}},
      {"Production", "plain weaving for Dornier", PREF_SET(v.PlainWeavingDornier = true), "True",
       PREF_RUN(s.PlainWeavingForDornier)},
      {"Units", "Density", PREF_SET(v.Units[0] = 2), "2", PREF_RUN(s.DensityUnitFactor == 2.54L)},
      {"Datas", "Colletage Folder", PREF_SET(v.ColletageFolder = "/c"), "/c", PREF_RUN(s.ColletageFolder == "/c")},
      {"Datas", "Lisage Folder", PREF_SET(v.LisageFolder = "/l"), "/l", PREF_RUN(s.LisageFolder == "/l")},
      {"Datas", "MEC Folder", PREF_SET(v.MecFolder = "/m"), "/m", PREF_RUN(s.MecFolder == "/m")},
      {"Datas", "Picture Folder", PREF_SET(v.PictureFolder = "/p"), "/p", PREF_RUN(s.PictureFolder == "/p")},
      {"Datas", "Production Folder", PREF_SET(v.ProductionFolder = "/o"), "/o", PREF_RUN(s.ProductionFolder == "/o")},
      {"Yarns", "Ignore for 2D", PREF_SET(v.Ignore2D = true), "True", PREF_RUN(s.IgnoreYarnColour2D)},
      {"Printer Settings", "Cache Memory", PREF_SET(v.CacheMemory = 84), "84", PREF_RUN(s.PrintCacheMemory == 84)},
      {"Simulation", "Mapping", PREF_SET(v.Mapping = 7), "7", PREF_RUN(s.SimulationMapping == 7)},
      {"Simulation", "Pile Relief", PREF_SET(v.PileRelief = 200), "200", PREF_RUN(s.PileRelief == 200)},
      {"Simulation", "Memory Limit", PREF_SET(v.MemoryLimit = 2000), "2000",
       PREF_RUN(s.SimulationMemoryLimit == 2000)},
      {"Simulation", "Compress Yarn in memory", PREF_SET(v.CompressYarn = true), "True", {}},
      {"Simulation", "Precise Densities", PREF_SET(v.PreciseDensities = true), "True", PREF_RUN(s.PreciseDensities)},
      {"Yarns", "Round number", PREF_SET(v.RoundNumber = false), "False", PREF_RUN(!s.RoundYarnCounts)},
      {"Yarns", "Composition for Raw fabrics", PREF_SET(v.RawComposition = true), "True",
       PREF_RUN(s.CompositionForRawFabrics)},
      {"Printer Settings", "Resample Print outputs", PREF_SET(v.ResamplePrint = true), "True", {}},
      {"Verifications", "Multiple", PREF_SET(v.CheckMultiple = true), "True", PREF_RUN(s.CheckMultiple)},
      {"Verifications", "Yarn used", PREF_SET(v.CheckYarnUsed = true), "True", PREF_RUN(s.CheckYarnUsed)},
      {"Verifications", "Multiple Theading", PREF_SET(v.CheckMultipleThreading = true), "True",
       PREF_RUN(s.CheckMultipleThreading)},
      {"Verifications", "Odd", PREF_SET(v.CheckOdd = true), "True", PREF_RUN(s.CheckOdd)},
      {"Verifications", "Shaft Not Used", PREF_SET(v.CheckShaftNotUsed = true), "True", PREF_RUN(s.CheckShaftNotUsed)},
      {"Verifications", "Multiple Selvedges", PREF_SET(v.CheckMultipleSelvedges = true), "True",
       PREF_RUN(s.CheckMultipleSelvedges)},
      {"Simulation", "Display Resolution", PREF_SET(v.DisplayResolution = 300), "300",
       PREF_RUN(s.DisplayResolution == 300 && s.SimulationResolution == 300)},
      {"Simulation", "Printer Resolution", PREF_SET(v.PrinterResolution = 1200), "1200",
       PREF_RUN(s.PrinterResolution == 1200)},
      {"Simulation", "OptimizedDPI", PREF_SET(v.OptimizedDpi = true), "1", PREF_RUN(s.OptimizedDpi)},
      {"Simulation", "Method", PREF_SET(v.Method = 1), "1", PREF_RUN(!s.ClassicSimulationMethod)},
      {"Yarns", "Size", PREF_SET(v.YarnSize = 20), "20", PREF_RUN(s.YarnDisplaySize == 20)},
      {"Yarns", "variation", PREF_SET(v.YarnVariation = 650), "650", PREF_RUN(s.YarnVariation == 650)},
  };
  return rows;
}

}  // namespace

TEST_F(PrefFileTest, EachControlWritesItsKeyAndSetsItsRunningValue) {
  for (const auto& row : PrefKeyRows()) {
    SCOPED_TRACE(std::string("[") + row.Section + "] " + row.Key);
    // The section and key must be known to the settings key table, which catches a misspelt row
    // before its stored text is compared.
    ASSERT_NE(FindSettingKey(row.Section, row.Key), nullptr);
    // Each row begins without a file, so nothing written for an earlier row can satisfy this one.
    std::filesystem::remove(name_);
    TDMSettings running = Startup();
    const TDMSettings untouched = running;
    TScopedScriptedUI ui;
    ASSERT_EQ(OpenAndClose(running, row.Change), TPrefCloseOutcome::Saved);
    EXPECT_EQ(Stored(row.Section, row.Key), row.Written);
    // Rows without a running check are judged by the stored text alone.
    if (row.Running) {
      EXPECT_FALSE(row.Running(untouched)) << "the row must change something";
      EXPECT_TRUE(row.Running(running));
      // Start-up reads the written key to the same running value.
      EXPECT_TRUE(row.Running(Startup()));
    }
  }
}

TEST_F(PrefFileTest, KeysForTheNextStartLeaveTheRunningValues) {
  TDMSettings running = Startup();
  TScopedScriptedUI ui;
  OpenAndClose(running, [](TPrefValues& v) {
    v.Scissor = false;
    v.UseFileMapping = false;
  });
  // These two choices reach the file but wait for the next start, which is why their rows in the
  // table above have no running check.
  EXPECT_TRUE(running.ScissorCut);
  EXPECT_TRUE(running.UseFileMapping);
}

TEST_F(PrefFileTest, TheRestartRequestComesAtEveryCloseUntilTheValueIsBack) {
  TDMSettings running = Startup();
  TScopedScriptedUI ui;
  OpenAndClose(running, [](TPrefValues& v) { v.CompressYarn = true; });
  // The request appears because the stored choice now differs from the value the program started
  // with, and that running value is left as it was.
  ASSERT_EQ(ui.Messages, std::vector<std::string>{PrefRestartMessage});
  EXPECT_FALSE(running.CompressYarnImages) << "the start-up value stays";
  // The dialog reads True from the file while the running value is still false, so even a close
  // without edits asks again.
  OpenAndClose(running);  // reopened, untouched
  EXPECT_EQ(ui.Messages.size(), 2u);
  // File and running value agree again, so the message count stays at 2.
  OpenAndClose(running, [](TPrefValues& v) { v.CompressYarn = false; });
  EXPECT_EQ(ui.Messages.size(), 2u) << "back to the start-up value: no request";
  EXPECT_EQ(Stored("Simulation", "Compress Yarn in memory"), "False");
}

TEST_F(PrefFileTest, EveryUnitChoiceStoresItsIndexAndTheTableFactor) {
  // Group is the index both in TPrefValues::Units and in PrefUnitKeys, Kind selects the factor
  // table, Items is the number of choices to try, and Factor points to the running setting that
  // must receive the result.
  struct TUnitCase {
    int Group;
    TUnitKind Kind;
    int Items;
    long double TDMSettings::*Factor;
  };
  // Items must not exceed the choices the factor table has for that kind, because the result of
  // UnitFactor is dereferenced without a check.
  const TUnitCase cases[] = {{0, TUnitKind::Density, 3, &TDMSettings::DensityUnitFactor},
                             {1, TUnitKind::Width, 6, &TDMSettings::WidthUnitFactor},
                             {2, TUnitKind::Length, 3, &TDMSettings::LengthUnitFactor},
                             {3, TUnitKind::MetricWeight, 4, &TDMSettings::WeightUnitFactor},
                             {4, TUnitKind::Consumption, 4, &TDMSettings::ConsumptionUnitFactor}};
  TScopedScriptedUI ui;
  for (const auto& c : cases)
    for (int item = 0; item < c.Items; ++item) {
      SCOPED_TRACE(std::string(PrefUnitKeys[c.Group]) + " item " + std::to_string(item));
      // The file is kept from one item to the next, so each start reads the unit stored just
      // before and the close has to replace it.
      TDMSettings running = Startup();
      OpenAndClose(running, [&](TPrefValues& v) { v.Units[c.Group] = item; });
      EXPECT_EQ(Stored("Units", PrefUnitKeys[c.Group]), std::to_string(item));
      EXPECT_EQ(running.*c.Factor, *UnitFactor(c.Kind, item));
      EXPECT_EQ(ReadPreferences(Open(), running).Units[c.Group], item) << "shown again";
    }
  // "En yard" and "En pied" are items 4 and 5 of the width.
  TDMSettings running = Startup();
  OpenAndClose(running, [](TPrefValues& v) { v.Units[1] = 4; });
  EXPECT_EQ(running.WidthUnitFactor, *UnitFactor(TUnitKind::Width, 4));
  // The tolerance of 0.05 accepts a yard given as 91.4 or as 91.44 centimetres.
  EXPECT_NEAR(double(running.WidthUnitFactor), 91.4, 0.05);
  OpenAndClose(running, [](TPrefValues& v) { v.Units[1] = 5; });
  EXPECT_EQ(Stored("Units", "Width"), "5");
  // The L suffix matters for an exact comparison: where long double is wider than double, a plain
  // 30.48 would be rounded differently and not be equal.
  EXPECT_EQ(running.WidthUnitFactor, 30.48L);
}

TEST(PrefYarnFolder, StoredRelativeToTheReferenceAndShownAgainWhole) {
  struct TCase {
    const char* Reference;
    const char* Chosen;
    const char* Stored;
    const char* Shown;
  };
  // From /data/ref/, the folder /data/other/Fils is one step up and becomes ../other/Fils; from
  // /data/ref/sub/, /data/Fils takes two steps. A folder that shares nothing but the root, or an
  // empty reference, keeps the full path. The reference folder itself is stored as an empty text
  // and shown without its final slash.
  const TCase cases[] = {
      {"/data/ref/", "/data/ref/Fils/Coton", "Fils/Coton", "/data/ref/Fils/Coton"},
      {"/data/ref", "/data/ref/Fils/", "Fils", "/data/ref/Fils"},
      {"/data/ref/", "/data/other/Fils", "../other/Fils", "/data/other/Fils"},
      {"/data/ref/sub/", "/data/Fils", "../../Fils", "/data/Fils"},
      {"/data/ref/", "/mnt/usb/Fils", "/mnt/usb/Fils", "/mnt/usb/Fils"},
      {"", "/mnt/usb/Fils", "/mnt/usb/Fils", "/mnt/usb/Fils"},
      {"/data/ref/", "/data/ref/", "", "/data/ref"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Reference) + " + " + c.Chosen);
    EXPECT_EQ(RelativeYarnFolder(c.Reference, c.Chosen), c.Stored);
    // Takes the expected stored text rather than the result of the call above, so each direction
    // is judged by itself and a mistake in one cannot cancel out in the other.
    EXPECT_EQ(ShownYarnFolder(c.Reference, c.Stored), c.Shown);
  }
}

TEST_F(PrefFileTest, TheYarnFolderFollowsIntoTheOpenFabric) {
  WriteFile("[Datas]\nFolder=/data/ref/\n");
  TDMSettings running = Startup();
  TFabricDocument fabric;
  TScopedScriptedUI ui;
  // Passing the document makes the close update it along with the running settings; the other
  // tests close with no fabric open.
  OpenAndClose(running, [](TPrefValues& v) { v.YarnFolder = "/data/shared/Fils"; }, &fabric);
  EXPECT_EQ(Stored("Datas", "Yarns"), "../shared/Fils");
  EXPECT_EQ(running.DefaultYarnSubFolder, "../shared/Fils");
  EXPECT_EQ(fabric.YarnSubFolder, "../shared/Fils");
  // The document keeps the two parts apart: the reference folder here, and the path relative to it
  // in YarnSubFolder. The dialog joins them again into /data/shared/Fils.
  EXPECT_EQ(fabric.YarnFolder, "/data/ref/");
  EXPECT_EQ(ReadPreferences(Open(), running).YarnFolder, "/data/shared/Fils");
}

TEST_F(PrefFileTest, AnEmptyTemplatesFolderIsStoredEmptyAndMeansTheReferenceFolder) {
  // Begins with a separate templates folder, so that clearing it is a real change and the fallback
  // to /data/ref/ can be told from the earlier value.
  WriteFile("[Datas]\nFolder=/data/ref/\n[Printer]\nFolder=/tpl/\n");
  TDMSettings running = Startup();
  TScopedScriptedUI ui;
  OpenAndClose(running, [](TPrefValues& v) { v.PrinterFolder.clear(); });
  // The key is present with an empty value; had it been dropped, Stored would return "<missing>".
  // The fallback is worked out when the value is applied or read at start-up and is not written to
  // the file.
  EXPECT_EQ(Stored("Printer", "Folder"), "");
  EXPECT_EQ(running.PrinterFolder, "/data/ref/");
  EXPECT_EQ(Startup().PrinterFolder, "/data/ref/");
}

TEST_F(PrefFileTest, ARefusedWriteStoresNothingAndAppliesNothing) {
  WriteFile(PrefFixture);
  // Made read-only before the dialog is opened, so reading still works and the refusal comes at
  // the close.
  ASSERT_EQ(::chmod(name_.c_str(), 0444), 0);
  const std::string before = FileText();
  TDMSettings running = Startup();
  const TDMSettings started = running;
  TScopedScriptedUI ui;
  // The edits cover different ways of applying a value: a plain number, a unit factor, a thread
  // count, a choice that needs a restart, and a folder. Each would leave a trace if the close
  // applied values before it knew that the write had succeeded.
  auto outcome = OpenAndClose(running, [](TPrefValues& v) {
    v.HairAngle = 10;
    v.Units[1] = 4;
    v.CoreItem = 4;
    v.CompressYarn = true;
    v.MainFolder = "/elsewhere";
  });
  EXPECT_EQ(outcome, TPrefCloseOutcome::WriteRefused);
  // The list holds this one message, so the restart request for CompressYarn must not appear when
  // nothing was stored.
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Unable to write to " + name_});
  // The file must be unchanged to the byte, with no part of the new values written.
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(running.HairAngle, started.HairAngle);
  EXPECT_EQ(running.WidthUnitFactor, started.WidthUnitFactor);
  EXPECT_EQ(running.ThreadCount, started.ThreadCount);
  EXPECT_EQ(running.DefaultYarnFolder, started.DefaultYarnFolder);
}

TEST_F(PrefFileTest, APrintRedirectionThatFailsIsToldAndClearsTheRunningFlag) {
  TDMSettings running = Startup();
  TPrefValues v = ReadPreferences(Open(), running);
  v.PrintingServer = true;
  TSettingsFile f = Open();
  int installs = 0;
  // The callback stands in for installing the print redirection. It counts its calls and returns
  // false to report failure, and it must outlive the WritePreferences call because it refers to
  // the local counter.
  TPrefCloseContext context{PrefTestMachine(), nullptr, [&] {
                              ++installs;
                              return false;
                            }};
  TScopedScriptedUI ui;
  WritePreferences(v, f, running, context);
  // The redirection is attempted once per close, and a failure is not retried.
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{PrefPrintServerMessage});
  // The running flag has to tell what is in effect, so it goes back to false although the choice
  // was stored.
  EXPECT_FALSE(running.UsePrintingServer);
  EXPECT_EQ(Stored("Printer Settings", "Use Printing Server"), "True") << "the file keeps the choice";
}

TEST_F(PrefFileTest, SaveWritesTheTenFieldCaptionsOnly) {
  std::array<std::string, PrefFieldCount> fields;
  // The array counts from 0 and the keys from 1, so fields[0] is stored as Text1 and fields[9] as
  // Text10.
  for (int i = 0; i < PrefFieldCount; ++i) fields[i] = "Champ " + std::to_string(i + 1);
  TSettingsFile f = Open();
  ASSERT_TRUE(SavePreferenceFields(fields, f));
  EXPECT_EQ(Stored("Fields", "Text1"), "Champ 1");
  EXPECT_EQ(Stored("Fields", "Text10"), "Champ 10");
  // The test began without a file, so an absent key from another section shows that saving the
  // captions did not write the rest of the dialog's values.
  EXPECT_EQ(Stored("Simulation", "Hair angle"), "<missing>");
}
