/*
 * Runs the data module's dealings with files and the main window: mailing a fabric with its yarns,
 * opening colour libraries, loading the colour chart, switching language and showing warnings.
 * Real files are written to fresh folders first, so the lookup order and the refusals are
 * exercised on disk. What the module sends out is caught on the way, by an observer standing in
 * for the window, by a scripted user interface that collects messages, and by a replaced mail
 * client call. A refused or failed load is expected to leave the earlier state in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "YarnFileBytes.h"
#include "colour/GamutScene.h"
#include "document/DM.h"
#include "document/ReportFunctions.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Keeps the last values the data module reported. The charset starts at -1 so that a reported 0
// can be told from no report.
struct TMainWindow : IFabricObserver {
  bool ListGiven = false;
  std::vector<std::string> Names;
  std::string Count, File, Font;
  int Charset = -1, Beeps = 0;
  // A null list means the list box is to stay as it is, so names and count are left alone while
  // the file name is still taken.
  void ShowColourLibrary(const std::vector<std::string>* names, const std::string& count,
                         const std::string& file) override {
    ListGiven = names != nullptr;
    if (names) Names = *names;
    if (names) Count = count;
    File = file;
  }
  void InterfaceFontChanged(const std::string& name, int charset) override {
    Font = name;
    Charset = charset;
  }
  void ErrorBeep() override { ++Beeps; }
};

// Puts a yarn file in a slot of the first row and clears its virtual flag; a slot left virtual is
// neither looked for nor attached when mailing.
void UseYarn(TFabricDocument& d, bool warp, int slot, const std::string& file) {
  auto& files = warp ? d.WarpYarnFiles : d.WeftYarnFiles;
  auto& params = warp ? d.WarpYarnParams : d.WeftYarnParams;
  files[0][slot] = file;
  params[0][slot].IsVirtual = false;
}

}  // namespace

// Each yarn is reduced to its bare file name, looked for in the fabric's yarn folder and then in
// the default one, and attached once if its content is a yarn file.
TEST(DMLanguage, TheFabricIsMailedWithEachFoundYarnFileOnce) {
  std::string root = FreshFolder("mail");
  ForceDirectories(root + "yarns");
  ForceDirectories(root + "data/Yarns");
  fixture::TYarn yarn;
  // The content must be a real yarn file, since a matching name alone isn't enough to be attached.
  fixture::TOut yarnFile = yarn.Head();
  fixture::PutCompressedPicture(yarnFile, 5, 20, 3);
  ASSERT_TRUE(WriteFileAtomic(root + "yarns/a.fil", yarnFile.b));
  ASSERT_TRUE(WriteFileAtomic(root + "data/Yarns/b.fil", yarnFile.b));
  ASSERT_TRUE(WriteFileAtomic(root + "secret", std::string("s")));
  // What the fabric's yarn folder holds under a yarn's name need not be one.
  ASSERT_TRUE(WriteFileAtomic(root + "yarns/c.fil", std::string("private notes")));
  TScopedScriptedUI ui;
  TDM dm(std::make_unique<TFabricDocument>(3));
  auto& d = dm.Doc();
  dm.Settings.DefaultYarnFolder = root + "data";
  dm.Settings.DefaultYarnSubFolder = "Yarns";
  d.YarnFolder = root + "yarns";
  d.FabricFilePath = root + "fabric.zqf";
  d.WarpColourCount = 4;
  UseYarn(d, true, 0, "a.fil");
  UseYarn(d, true, 1, "a.fil");
  // The old Windows folder is dropped. b.fil isn't in the fabric's yarn folder, so the copy in the
  // default folder is attached.
  UseYarn(d, true, 2, "C:\\Old\\b.fil");
  d.WarpYarnFiles[0][3] = "virtual.fil";  // stays virtual
  d.WeftColourCount = 4;
  UseYarn(d, false, 0, "missing.fil");
  // The file exists one level above the yarn folder, but only "secret" is left of the name and
  // that isn't found, so the path can't lead out of the folder.
  UseYarn(d, false, 1, "../secret");
  UseYarn(d, false, 2, "b.fil");
  UseYarn(d, false, 3, "c.fil");
  std::vector<std::string> argv;
  // Catching the arguments here means no mail program starts during the test.
  dm.RunMailClient = [&](const std::vector<std::string>& a) {
    argv = a;
    return true;
  };
  dm.SendFabricByEmail("support@example.org", "Fabric fabric.zqf", "");
  // The empty body leaves out its option altogether, and the address comes last, after the
  // attachments. a.fil and b.fil appear once although two slots name each of them.
  EXPECT_EQ(argv, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Fabric fabric.zqf", "--attach",
                                            root + "fabric.zqf", "--attach", root + "yarns/a.fil", "--attach",
                                            root + "data/Yarns/b.fil", "support@example.org"}));
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{
                             "Fil missing.fil introuvable !", "Fil secret introuvable !",
                             "Le fil c.fil n'est pas un fichier de fil : il n'est pas joint.",
                             "Joint à l'e-mail :\n" + root + "fabric.zqf\n" + root + "yarns/a.fil\n" + root +
                                 "data/Yarns/b.fil"}));

  dm.RunMailClient = [](const std::vector<std::string>&) { return false; };
  dm.SendFabricByEmail("-x", "s", "b");
  // Four messages from the first mailing plus five from this one: three about yarns, the
  // attachment list and the failed start.
  EXPECT_EQ(ui.Messages.size(), 9u) << "the three yarns and the list again, and the mail client that did not start";
}

TEST(DMLanguage, TheColourLibraryListShowsNamesCountAndFile) {
  // The count text is translated, so "12 colors" depends on English being active.
  TEnglishTexts english;
  TMainWindow window;
  TDM dm;
  dm.AttachObserver(&window);
  dm.Settings.ColourLibraryFile = "/libs/Pantone.clr";
  dm.RefreshColourLibraryList();
  EXPECT_FALSE(window.ListGiven) << "an empty library leaves the list box";
  EXPECT_EQ(window.File, "Pantone.clr");

  std::string dir = FreshFolder("colours");
  TColorLibList colours;
  for (int i = 0; i < 12; ++i) {
    colours.push_back(std::make_unique<TColorLib>());
    colours.back()->Name = "C" + std::to_string(i);
  }
  ASSERT_TRUE(SaveColorLibFile(colours, dir + "twelve.clr"));
  // Opening a file that doesn't exist leaves the library empty, so the twelve colours counted
  // below come from the second call alone.
  dm.OpenColourLibrary(dir + "missing.clr");
  EXPECT_TRUE(dm.ColourLibraries.empty());
  dm.OpenColourLibrary(dir + "twelve.clr");
  ASSERT_EQ(dm.ColourLibraries.size(), 12u);
  EXPECT_EQ(dm.Settings.ColourLibraryFile, dir + "twelve.clr");
  dm.RefreshColourLibraryList();
  ASSERT_TRUE(window.ListGiven);
  EXPECT_EQ(window.Names.size(), 12u);
  EXPECT_EQ(window.Names[11], "C11");
  EXPECT_EQ(window.Count, "12 colors");
  EXPECT_EQ(window.File, "twelve.clr");
  dm.DetachObserver(&window);
}

// A refused file gives exactly one message, which names the file, and the setting goes on pointing
// at the library used before.
TEST(DMLanguage, RefusedColourListsSaySoAndKeepTheLibrary) {
  TScopedScriptedUI ui;
  std::string dir = FreshFolder("colours-refused");
  TDM dm;
  dm.Settings.ColourLibraryFile = "/libs/kept.clr";
  // Version, reserved byte, count: a newer version, a reserved byte set, a
  // count past the end.
  const std::vector<std::vector<std::uint8_t>> files = {
      {5, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}, {4, 0, 1, 0, 0, 0}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string file = dir + "refused" + std::to_string(i) + ".clr";
    ASSERT_TRUE(WriteFileAtomic(file, files[i]));
    ui.Messages.clear();
    dm.OpenColourLibrary(file);
    ASSERT_EQ(ui.Messages.size(), 1u) << i;
    EXPECT_NE(ui.Messages[0].find(file), std::string::npos) << ui.Messages[0];
    EXPECT_EQ(dm.Settings.ColourLibraryFile, "/libs/kept.clr");
  }
}

TEST(DMLanguage, TheColourChartIsReadWhole) {
  std::string dir = FreshFolder("chart");
  TDM dm;
  dm.Settings.SystemFolder = dir;
  dm.Settings.ColourChartFileName = "LABChart.crt";
  // The ten bytes beyond the chart's size are surplus; loading must stop at the fixed size instead
  // of taking the whole file.
  std::vector<std::uint8_t> chart(TDM::ColourChartBytes + 10);
  // Values that change with the position reveal a shifted read. At index 46079 the product is
  // 322553, which leaves 249 in a byte.
  for (std::size_t i = 0; i < chart.size(); ++i) chart[i] = std::uint8_t(i * 7);
  ASSERT_TRUE(WriteFileAtomic(dir + "LABChart.crt", chart));
  dm.LoadColourChart();
  ASSERT_EQ(dm.ColourChartTable.size(), TDM::ColourChartBytes);
  EXPECT_EQ(dm.ColourChartTable[46079], std::uint8_t(46079 * 7));
  // This is too short for a chart, so loading throws without touching the table already loaded.
  chart.resize(46079);
  ASSERT_TRUE(WriteFileAtomic(dir + "LABChart.crt", chart));
  EXPECT_THROW(dm.LoadColourChart(), EFileError);
  EXPECT_EQ(dm.ColourChartTable.size(), TDM::ColourChartBytes) << "the old chart stays";
}

TEST(DMLanguage, TheColourChartIsLookedForInTheUsersDataFolderFirst) {
  std::string sys = FreshFolder("chart-system");
  std::string home = FreshFolder("chart-home");
  const char* old = std::getenv("XDG_DATA_HOME");
  // The text is copied at once because changing the environment may invalidate the pointer that
  // getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  const std::string user = home + "Vexa-Weave/";
  ForceDirectories(user);
  std::vector<std::uint8_t> chart(TDM::ColourChartBytes, 1);
  ASSERT_TRUE(WriteFileAtomic(sys + "Profiled LABChart.crt", chart));
  // With no copy in the user's folder the system one is found. Once both exist the user's wins,
  // and a name in neither folder gives an empty string.
  EXPECT_EQ(TDM::FindColourChartFile("Profiled LABChart.crt", sys), sys + "Profiled LABChart.crt");
  ASSERT_TRUE(WriteFileAtomic(user + "Profiled LABChart.crt", chart));
  EXPECT_EQ(TDM::FindColourChartFile("Profiled LABChart.crt", sys), user + "Profiled LABChart.crt");
  EXPECT_EQ(TDM::FindColourChartFile("Other.crt", sys), "");
  // The environment belongs to the whole process, so a variable that was unset before is unset
  // again instead of being left empty.
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST(DMLanguage, ChineseTakesItsOwnInterfaceFont) {
  TMainWindow window;
  TDM dm;
  dm.AttachObserver(&window);
  dm.ChangeLanguage(8);
  EXPECT_EQ(dm.ActiveLanguageNumber, 8);
  EXPECT_EQ(GamutViewLanguage, 8);
  EXPECT_EQ(window.Font, "Noto Sans CJK SC");
  EXPECT_EQ(window.Charset, 134);
  dm.ChangeLanguage(2);
  EXPECT_EQ(window.Font, "Tahoma");
  EXPECT_EQ(window.Charset, 0);
  // An unknown number is ignored, and both the module's language and the gamut view's stay at 2.
  dm.ChangeLanguage(9);
  EXPECT_EQ(dm.ActiveLanguageNumber, 2) << "no language 9";
  EXPECT_EQ(GamutViewLanguage, 2);
  dm.ChangeLanguage(1);
  EXPECT_EQ(GamutViewLanguage, 1);
  dm.DetachObserver(&window);
}

TEST(DMLanguage, ListsAndNamesOfTheReports) {
  TDM dm;
  dm.MultiFabricCount = 3;
  dm.MultiFabricPosition = 2;
  // Entry 299 is the last of the 300, so clearing must go through the whole list. The entries are
  // reset in place and the list keeps its length.
  dm.MultiFabricList[299] = {"a.zqf", "A", 5, {1, 2}};
  dm.ClearMultiFabricList();
  EXPECT_EQ(dm.MultiFabricCount, 0);
  EXPECT_EQ(dm.MultiFabricPosition, 0);
  ASSERT_EQ(dm.MultiFabricList.size(), 300u);
  EXPECT_TRUE(dm.MultiFabricList[299].Values.empty());
  EXPECT_EQ(dm.MultiFabricList[299].Number, 0);

  // Only empty names are filled in, each with "obj" and its own index; a title already given
  // stays.
  std::vector<std::string> objects(9);
  objects[3] = "Title";
  NameUnnamedReportObjects(objects);
  EXPECT_EQ(objects[7], "obj7");
  EXPECT_EQ(objects[3], "Title");
}

TEST(DMLanguage, ShownLoadWarningsSoundTheErrorBeep) {
  TMainWindow window;
  TDM dm;
  dm.AttachObserver(&window);
  // With no warning collected there is nothing to show, and the window isn't made to beep.
  dm.ShowLoadWarnings();
  EXPECT_EQ(window.Beeps, 0);
  dm.AddLoadWarning("Fil a.fil not found");
  dm.ShowLoadWarnings();
  EXPECT_EQ(window.Beeps, 1);
  dm.DetachObserver(&window);
}
