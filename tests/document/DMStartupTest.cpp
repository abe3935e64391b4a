/*
 * Runs the data module's start and end against a newly made home folder and checks folders,
 * database, colour profiles, settings and messages. In the tests built on TStartup, files are
 * written into that home first, DataModuleCreate then reads them, and DataModuleDestroy closes
 * down. PrinterProfile, DisplayProfile and the temporary base folder are shared by the whole
 * process, so a test must leave them reset for the next one. User messages go to a scripted
 * interface, where their text and number can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/SharedPictures.h"
#include "imaging/ZBitmap.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

// Returns the names of the entries directly in the folder, subfolders included, so a work folder
// left behind would show up too. A folder that cannot be opened gives an empty set, not an
// exception.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// The member order matters: Home must exist before the paths built from it, and Ui before Dm.
// Destruction runs in reverse, so Dm goes while the scripted interface and the environment guard
// are still there.
struct TStartup {
  TEnvironmentGuard Env;
  std::string Home = FreshFolder("home");
  std::string DataRoot = Home + "Documents/Vexa-Weave/";
  std::string Temp = DataRoot + "Temp/";
  TScopedScriptedUI Ui;
  TDM Dm;

  // Only prepares the surroundings and does not start the module, so that a test can still write
  // settings or other files into the home.
  TStartup() {
    UseHome(Env, Home);
    // Whatever an earlier test made goes: the folder must be made anew here.
    RemovePrivateTempFolder();
    SetTempBase({});
    TMachineFacts m;
    // Fixed facts make the thread count independent of the machine: with 2 cores and 4 hardware
    // threads the start test expects ThreadCount 2.
    m.CoresPerPackage = 2;
    m.HardwareThreads = 4;
    Dm.MachineFacts = [m] { return m; };
  }
  ~TStartup() {
    // Also runs after a test has closed the module itself or after a failed start, so
    // DataModuleDestroy must bear a second call and a half-made module.
    Dm.DataModuleDestroy();
    // Otherwise the next test could inherit a base folder inside this home.
    SetTempBase({});
  }
  // Call it before DataModuleCreate, since the settings are read there. A failed write returns
  // from this helper only, not from the test.
  void WriteSettings(const std::string& ini) {
    ForceDirectories(Home + "config/Vexa-Weave");
    ASSERT_TRUE(WriteFileAtomic(Home + "config/Vexa-Weave/Vexa.ini", ini));
  }
};

}  // namespace

TEST(DataModuleStartup, TheEmptyFabricHasItsStartValues) {
  TDM dm;
  dm.Settings.DefaultYarnFolder = "/data/";
  dm.Settings.DefaultYarnSubFolder = "Fils";
  dm.SetEmptyFabricStartValues(5);
  const auto& d = dm.Doc();
  // Widening to long double lets one table hold integer and floating-point fields alike.
  auto LD = [](auto v) { return static_cast<long double>(v); };
  // Several values hang together: 160 * 28 = 4480 ends, 170 * 12.93 = 2198.1 or 2198 dents, and
  // 4480 / 155 = 28.9 as finished density. High indexes such as 49999 and 255 check that the
  // arrays are filled far beyond the first repeat.
  struct {
    const char* Name;
    long double Value;
    long double Expected;
  } values[] = {
      {"WeftDensities[0]", LD(d.WeftDensities[0]), 20},
      {"WeftDensities[15]", LD(d.WeftDensities[15]), 20},
      {"WeftFinishedDensities[7]", LD(d.WeftFinishedDensities[7]), 20},
      {"PileHeights[15]", LD(d.PileHeights[15]), 4},
      {"WeftFinishedDensity", LD(d.WeftFinishedDensity), 20},
      {"ReedSpace", LD(d.ReedSpace), 170},
      {"ReedNumber", LD(d.ReedNumber), 12.93L},
      {"FinishedLength", LD(d.FinishedLength), 100},
      {"ReedDents", LD(d.ReedDents), 2198},
      {"SeparatorPercent", LD(d.SeparatorPercent), 0},
      {"RawWidth", LD(d.RawWidth), 160},
      {"FinishedWidth", LD(d.FinishedWidth), 155},
      {"TotalEnds", LD(d.TotalEnds), 4480},
      {"WarpDensity", LD(d.WarpDensity), 28},
      {"WarpFinishedDensity", LD(d.WarpFinishedDensity), 28.9L},
      {"MissDents[49999]", LD(d.MissDents[49999]), 0},
      {"SelvedgeEndsPerDent", LD(d.SelvedgeEndsPerDent), 2},
      {"LeftSelvedgeEnds", LD(d.LeftSelvedgeEnds), 0},
      {"RightSelvedgeEnds", LD(d.RightSelvedgeEnds), 0},
      {"BeamWarpLoss[15]", LD(d.BeamWarpLoss[15]), 0},
      {"BeamWeavingIn[0]", LD(d.BeamWeavingIn[0]), 0},
      {"WeftWaste", LD(d.WeftWaste), 5},
      {"WarpBeams[31]", LD(d.WarpBeams[31]), 0},
      {"DesignColourWarpPatternLengths[255]", LD(d.DesignColourWarpPatternLengths[255]), 1},
      {"DesignColourWeftPatternLengths[0]", LD(d.DesignColourWeftPatternLengths[0]), 1},
      {"SelvedgeWeaveSequence[0]", LD(d.SelvedgeWeaveSequence[0]), 0},
      {"SelvedgeWeaveRepeat", LD(d.SelvedgeWeaveRepeat), 1},
      {"DraftingRepeat", LD(d.DraftingRepeat), 4},
      {"PegPlanPicks", LD(d.PegPlanPicks), 4},
      {"ShaftCount", LD(d.ShaftCount), 4},
      {"DentingRepeat", LD(d.DentingRepeat), 4},
      {"Denting[2]", LD(d.Denting[2]), 1},
      {"Denting[4] (repeated)", LD(d.Denting[4]), 0},
      {"LeftSelvedgeDenting[2]", LD(d.LeftSelvedgeDenting[2]), 1},
      {"RightSelvedgeDenting[1000]", LD(d.RightSelvedgeDenting[1000]), 0},
      {"RegulatorRepeat", LD(d.RegulatorRepeat), 1},
      {"RegulatorSequence[49999]", LD(d.RegulatorSequence[49999]), 0},
      {"DensityRepeat", LD(d.DensityRepeat), 1},
      {"WarpRepeat", LD(d.WarpRepeat), 1},
      {"WeftRepeat", LD(d.WeftRepeat), 1},
      {"ColourwayCount", LD(d.ColourwayCount), 0},
      {"CurrentColourway", LD(d.CurrentColourway), 0},
      {"WarpColourCount", LD(d.WarpColourCount), 1},
      {"WeftColourCount", LD(d.WeftColourCount), 1},
      {"WarpPriority", LD(d.WarpPriority), 0},
      {"JacquardFabricKind", LD(d.JacquardFabricKind), 0},
      {"JacquardWarpLayers", LD(d.JacquardWarpLayers), 1},
      {"JacquardWeftLayers", LD(d.JacquardWeftLayers), 1},
      {"ColourwayCareCodes[99][4]", LD(d.ColourwayCareCodes[99][4]), 0},
      {"WarpingCostCoeff", LD(d.WarpingCostCoeff), 1},
      {"FinishingCostCoeff", LD(d.FinishingCostCoeff), 1},
      {"VisitingCost", LD(d.VisitingCost), 0},
  };
  // The comparison is exact. 12.93L and 28.9L have no exact binary form, so a field narrowed to
  // float would fail here.
  for (const auto& v : values) EXPECT_EQ(v.Value, v.Expected) << v.Name;
  EXPECT_EQ(d.PegPlan.size(), 4u);
  EXPECT_EQ(d.ColourwayBarcodes[99], "0");
  EXPECT_EQ(d.ColourLetters[0], "A");
  EXPECT_EQ(d.ColourLetters[25], "Z");
  EXPECT_EQ(d.ColourLetters[255], "@");
  EXPECT_EQ(d.FabricFileName, LangText("IDS_880"));
  EXPECT_EQ(d.YarnFolder, "/data/");
  EXPECT_EQ(d.YarnSubFolder, "Fils");
  // Colourway 99 is checked although ColourwayCount is 0: the yarn slots must hold usable values
  // before a colourway is in use.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d.WarpColours[i], d.WeftColours[i]);
    EXPECT_TRUE(RedOf(d.WarpColours[i]) < 255 && GreenOf(d.WarpColours[i]) < 255 && BlueOf(d.WarpColours[i]) < 255);
    const auto& yarn = d.WarpYarnParams[99][i];
    EXPECT_TRUE(yarn.IsVirtual);
    EXPECT_EQ(yarn.Count, 40.0f);
    EXPECT_EQ(yarn.Plies, 1);
    EXPECT_EQ(yarn.Materials[0].Name, "Coton");
  }
  EXPECT_EQ(dm.UndoSet.DentingRepeat, 4) << "the empty fabric is the undo state";
}

TEST(DataModuleStartup, StartsInAFreshHomeAndLeavesOnlyTheUsersFiles) {
  TStartup s;
  ForceDirectories(s.Temp);
  // The program's own work files end in .tmp as well, so clearing up by extension in this folder
  // would delete the user's file.
  ASSERT_TRUE(WriteFileAtomic(s.Temp + "mine.tmp", std::string("keep")));
  ASSERT_TRUE(WriteFileAtomic(s.Temp + "picture.bmp", std::string("keep")));

  // On failure the first message shown to the user is printed as the reason.
  ASSERT_TRUE(s.Dm.DataModuleCreate()) << (s.Ui.Messages.empty() ? "" : s.Ui.Messages[0]);
  EXPECT_TRUE(s.Ui.Messages.empty());
  const auto& set = s.Dm.Settings;
  EXPECT_EQ(set.SettingsFolder, s.Home + "config/Vexa-Weave/");
  EXPECT_EQ(set.AppDataProductFolder, s.Home + "data/Vexa-Weave/");
  EXPECT_EQ(set.DataRootFolder, s.DataRoot);
  EXPECT_EQ(set.TempFolder, s.Temp);
  EXPECT_TRUE(DirectoryExists(set.SettingsFolder) && DirectoryExists(set.AppDataProductFolder));
  EXPECT_EQ(set.ThreadCount, 2);

  // The database: libraries on disk, scratch tables in memory.
  EXPECT_TRUE(FileExists(s.DataRoot + DatabaseFileName));
  // Fatal, because the table checks below make no sense without an open database.
  ASSERT_TRUE(s.Dm.DatabaseOpen());
  auto& t = s.Dm.Tables();
  for (TDataSet* table : {&t.WeaveTable, &t.DraftTable, &t.ArticleTable, &t.WarpTable, &t.WeftTable,
                          &t.MultiFabricTable, &t.ExportTable})
    EXPECT_TRUE(table->Active()) << table->TableName();

  // Both profiles are the one standard profile, loaded once.
  ASSERT_NE(DisplayProfile, nullptr);
  // Compares the pointers: both names must hold the same object, not two equal copies.
  EXPECT_EQ(DisplayProfile, PrinterProfile);
  EXPECT_TRUE(set.DisplayProfileShared);
  EXPECT_FALSE(set.NamedPrinterProfile);

  EXPECT_EQ(s.Dm.Doc().FabricFileName, LangText("IDS_880"));
  ASSERT_NE(s.Dm.Doc().MixerImage, nullptr);
  EXPECT_EQ(s.Dm.Doc().MixerImage->Width(), 17);
  EXPECT_EQ(s.Dm.Pictures().DefaultThumbnail.GetWidth(), 123);
  EXPECT_EQ(s.Dm.Pictures().FibreTexture.GetWidth(), 10 * 32);
  ASSERT_NE(s.Dm.Pictures().CrinkleDataBitmaps[3], nullptr);

  // Work files go into a private folder below the user's temporary folder.
  std::string work = MakeTempFileName();
  EXPECT_EQ(work.rfind(s.Temp, 0), 0u) << work;
  // The work file must not lie directly in Temp, but one folder further down, apart from the
  // user's files.
  EXPECT_NE(ExtractFileDir(work) + "/", s.Temp);
  // Leaves a filled work file of the second kind behind, so that closing has more than one empty
  // file to remove.
  ASSERT_TRUE(WriteFileAtomic(MakeTempFmpFileName(), std::string("yarn")));

  s.Dm.DataModuleDestroy();
  EXPECT_FALSE(FileExists(work));
  // Compares the whole content: the user's two files remain and the private folder itself is gone.
  EXPECT_EQ(FilesIn(s.Temp), (std::set<std::string>{"mine.tmp", "picture.bmp"}));
  EXPECT_FALSE(s.Dm.DatabaseOpen());
  EXPECT_TRUE(FileExists(s.DataRoot + DatabaseFileName)) << "the libraries are kept";
  EXPECT_EQ(DisplayProfile, nullptr);
  EXPECT_EQ(PrinterProfile, nullptr);
}

TEST(DataModuleStartup, TheLibrariesKeepTheirRecordsAndTheScratchTablesStartEmpty) {
  {
    TStartup s;
    ASSERT_TRUE(s.Dm.DataModuleCreate());
    auto& weave = s.Dm.Tables().WeaveTable;
    weave.Append();
    weave.SetValue("Name", std::string("Sergé 2/1"));
    ASSERT_TRUE(weave.Post());
    // The article table is one of the scratch tables. Its record is posted just like the weave
    // record, so the different counts below come from where the tables live.
    auto& article = s.Dm.Tables().ArticleTable;
    article.Append();
    article.SetValue("VarNumber", std::int64_t(1));
    ASSERT_TRUE(article.Post());
    // Closes the first module before a second one opens the same database file.
    s.Dm.DataModuleDestroy();
    // The same home again.
    TDM again;
    // The second module is made without TStartup and needs the fixed machine facts handed to it.
    again.MachineFacts = s.Dm.MachineFacts;
    ASSERT_TRUE(again.DataModuleCreate());
    EXPECT_EQ(again.Tables().WeaveTable.RecordCount(), 1);
    EXPECT_EQ(again.Tables().WeaveTable.AsString("Name"), "Sergé 2/1");
    EXPECT_EQ(again.Tables().ArticleTable.RecordCount(), 0);
    // Must happen while s still exists, because s holds the environment that points to this home.
    again.DataModuleDestroy();
  }
}

TEST(DataModuleStartup, AMissingNamedProfileEndsStartUpWithoutAProfile) {
  TStartup s;
  // Both entries name the same missing file, yet one message is expected, as the start ends at the
  // first failure.
  s.WriteSettings("[Profiles ZQ-CMS]\nPrinter=" + s.Home + "gone.cmp\nDisplay=" + s.Home + "gone.cmp\n");
  EXPECT_FALSE(s.Dm.DataModuleCreate());
  EXPECT_TRUE(s.Dm.TerminateRequested());
  ASSERT_EQ(s.Ui.Messages.size(), 1u);
  EXPECT_EQ(s.Ui.Messages[0],
            "Fichier de profil " + s.Home + "gone.cmp introuvable, veuillez configurer vos profils colorimétriques !");
  EXPECT_EQ(PrinterProfile, nullptr);
  EXPECT_EQ(DisplayProfile, nullptr);
  // Nothing converts through the missing profile afterwards.
  EXPECT_EQ(s.Dm.ColourToLab(RGBColor(255, 255, 255)), SrgbToLabBytes(RGBColor(255, 255, 255)));
  // The failed start leaves no database open either.
  EXPECT_FALSE(s.Dm.DatabaseOpen());
  s.Dm.DataModuleDestroy();
}

TEST(DataModuleStartup, ADisplayProfileOfItsOwnIsLoadedApart) {
  TStartup s;
  WriteSmallProfile(s.Home + "screen.cmp");
  // The printer has no entry and falls back to the standard profile, so two separate objects
  // result.
  s.WriteSettings("[Profiles ZQ-CMS]\nDisplay=" + s.Home + "screen.cmp\n");
  ASSERT_TRUE(s.Dm.DataModuleCreate());
  ASSERT_NE(DisplayProfile, nullptr);
  ASSERT_NE(PrinterProfile, nullptr);
  EXPECT_NE(DisplayProfile, PrinterProfile);
  EXPECT_FALSE(s.Dm.Settings.DisplayProfileShared);
}

TEST(DataModuleStartup, WithoutTheDatabaseFolderStartUpGoesOnWithoutTables) {
  TStartup s;
  s.WriteSettings("[Datas]\nFolder=" + s.Home + "network/share\n");
  // Unlike a missing profile, a missing database folder is reported but does not stop the start.
  ASSERT_TRUE(s.Dm.DataModuleCreate());
  ASSERT_EQ(s.Ui.Messages.size(), 1u);
  EXPECT_EQ(s.Ui.Messages[0],
            "Le dossier de la base de données " + s.Home + "network/share n'existe pas ou est introuvable sur le réseau ");
  EXPECT_FALSE(s.Dm.DatabaseOpen());
  // Even a table that would live in memory stays closed when there is no database.
  EXPECT_FALSE(s.Dm.Tables().ArticleTable.Active());
  s.Dm.DataModuleDestroy();
}

TEST(DataModuleStartup, ReplacingThePrinterProfileNeverFreesTheDisplays) {
  // Set before the profile is loaded, as the message compared below is the English one.
  TEnglishTexts english;
  std::string dir = FreshFolder("linked");
  WriteSmallProfile(dir + "office.cmp");
  ASSERT_TRUE(WriteFileAtomic(dir + "Vexa.ini", "[Profile link]\nOffice=" + dir + "office.cmp\nLab=" + dir +
                                                     "missing.cmp\n"));
  TScopedScriptedUI ui;
  TDM dm;
  // This test does not start the module, so it sets by hand the folder where Vexa.ini is looked
  // up.
  dm.Settings.SettingsFolder = dir;
  dm.Settings.PrinterProfileLinks = {{"Office", ""}, {"Lab", ""}};
  auto shared = OpenCMProfile(dir + "office.cmp");
  ASSERT_NE(shared, nullptr);
  // A name other than "office" keeps the first load from being taken for a repeat of the profile
  // already loaded.
  shared->Name = "screen";
  // Starts from the shared state, one object under both names. Loading a printer profile must then
  // point PrinterProfile to a new object and leave the shared one to the display.
  PrinterProfile = DisplayProfile = shared;
  TCMProfile* displayBefore = DisplayProfile.get();

  EXPECT_EQ(dm.GetLinkedProfileName("Office"), dir + "office.cmp");
  EXPECT_EQ(dm.GetLinkedProfileName("office"), "") << "printer names compare exactly";
  dm.LoadPrinterLinkedProfile("Office");
  EXPECT_NE(PrinterProfile.get(), displayBefore);
  EXPECT_EQ(DisplayProfile.get(), displayBefore);
  std::uint8_t r, g, b;
  // In byte form L = 255 with a = b = 128 is neutral white, so red must come out high.
  DisplayProfile->LabToRGB(255, 128, 128, r, g, b);  // still whole
  EXPECT_GT(r, 200);

  // The same name again is not read again; a missing file keeps the profile.
  PrinterProfile->Name = "office";
  TCMProfile* printerBefore = PrinterProfile.get();
  dm.LoadPrinterLinkedProfile("Office");
  EXPECT_EQ(PrinterProfile.get(), printerBefore);
  dm.LoadPrinterLinkedProfile("Lab");
  EXPECT_EQ(PrinterProfile.get(), printerBefore);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "File" + dir + "missing.cmp not found !");
  // Each start of the busy state was matched by an end, also on the path with the missing file.
  EXPECT_EQ(ui.BusyDepth, 0);
  // No DataModuleDestroy runs here, so the process-wide profiles are cleared by hand.
  PrinterProfile.reset();
  DisplayProfile.reset();
}

TEST(DataModuleStartup, TheSettingsReachTheYarnReadersAndTheHarnessCode) {
  TStartup s;
  const std::string harness = s.Home + "harness/";
  ForceDirectories(harness);
  // An empty kvp.plg in the configured folder is enough to switch the harness code on.
  ASSERT_TRUE(WriteFileAtomic(harness + "kvp.plg", std::string("")));
  // The switches are written as 1 and as True on purpose of coverage: both spellings must be read
  // as set.
  s.WriteSettings("[Harness]\nFolder=" + harness + "\n[Simulation]\nShiny=1\nCompress Yarn in memory=True\n"
                  "Use FileMapping for Yarns=True\n");
  ASSERT_TRUE(s.Dm.DataModuleCreate());
  EXPECT_TRUE(s.Dm.Settings.HarnessCodeEnabled);
  EXPECT_TRUE(s.Dm.HarnessCodeEnabled) << "one flag under both names";
  // The context carries the three simulation switches on to the yarn readers, so it is requested
  // after the start has read them.
  const TYarnContext yarns = s.Dm.YarnContext();
  EXPECT_TRUE(yarns.ShinyYarns);
  EXPECT_TRUE(yarns.CompressYarnImages);
  EXPECT_TRUE(yarns.UseFileMappingForYarns);
  // A dobby save now asks about the harness code.
  s.Dm.Doc().ArticleTexts[1] = "H1";
  // Must be set before saving, which asks its question at once. Answering No declines the harness
  // code but the fabric is still saved.
  s.Ui.DefaultAnswer = TAnswer::No;
  ASSERT_TRUE(s.Dm.SaveFabricFile(s.Home + "h.zqf"));
  ASSERT_EQ(s.Ui.Questions.size(), 1u);
  // The question quotes the article text set above, which shows that it concerns this fabric.
  EXPECT_NE(s.Ui.Questions[0].text.find("H1"), std::string::npos);
}

TEST(DataModuleStartup, TheYarnFolderIsBelowBesideOrAwayFromTheReferenceFolder) {
  struct TCase {
    std::string Stored;  // "Datas" "Yarns"
    std::string Folder;  // where the yarns are, below the home
  };
  // With Home/ref as reference folder, "Fils" lies below it and "../shared/Fils" beside it. The
  // third case has no fixed text, because its full path depends on the home made for that pass.
  for (const TCase& c : {TCase{"Fils", "ref/Fils/"}, TCase{"../shared/Fils", "shared/Fils/"}, TCase{"", "away/Fils/"}}) {
    // A new home for each pass, so no settings or folders carry over from the case before.
    TStartup s;
    const std::string folder = s.Home + c.Folder;
    ForceDirectories(folder);
    // A folder stored whole is the full path itself.
    const std::string stored = c.Stored.empty() ? folder.substr(0, folder.size() - 1) : c.Stored;
    SCOPED_TRACE(stored);
    s.WriteSettings("[Datas]\nFolder=" + s.Home + "ref\nYarns=" + stored + "\n");
    ForceDirectories(s.Home + "ref");
    ASSERT_TRUE(s.Dm.DataModuleCreate());
    // Normalising works on the text alone: ref/../shared/Fils/ becomes shared/Fils/. A final slash
    // survives it, so YarnListFolder must end in one to match.
    EXPECT_EQ(std::filesystem::path(s.Dm.Settings.YarnListFolder).lexically_normal(),
              std::filesystem::path(folder).lexically_normal());
  }
}
