/*
 * Checks the yarn browser against real files in a private folder: filtering by criteria and name,
 * scanning a folder tree, resetting the root, reloading yarns into a document and reading
 * previews. The fixture writes yarn files byte by byte, points a browser at a document and records
 * what each reports. Warnings about files arrive through the document's observer, while the
 * message about a missing folder goes through the scripted user interface, so tests look at both.
 */
#include "frame/YarnBrowser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../document/YarnFileBytes.h"
#include "document/DM.h"
#include "document/formats/YarnFile.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

// A complete yarn file of version 14 with its picture.
fixture::TBytes YarnBrowserYarnBytes(const fixture::TYarn& y) {
  fixture::TOut o = y.Head();
  fixture::PutCompressedPicture(o, 4, 3, 7);
  return o.b;
}

// Keeps each call as its own entry, so the outer size counts how often warnings were shown and the
// inner size how many messages came together.
struct TYarnBrowserWarnings : IFabricObserver {
  std::vector<std::vector<std::string>> Shown;
  int Repaints = 0;
  void ShowLoadWarnings(const std::vector<std::string>& messages) override { Shown.push_back(messages); }
  void RepaintColourBox() override { ++Repaints; }
};

// Member order matters: browser holds on to dm, so dm has to be built first and destroyed last.
// The folder path ends in a slash because the tests append relative names to it directly.
struct YarnBrowserFixture : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "yarnbrowser-" + NewGuidText() + "/";
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TYarnBrowser browser{dm};
  TYarnBrowserWarnings log;

  void SetUp() override {
    ForceDirectories(dir);
    dm.AttachObserver(&log);
  }
  void TearDown() override {
    // log is declared after dm and so is destroyed before it; detaching here keeps dm from being
    // left with a pointer to a dead observer.
    dm.DetachObserver(&log);
    fs::remove_all(dir);
  }
  std::string Put(const std::string& relative, const fixture::TYarn& y = {}) {
    return PutBytes(relative, YarnBrowserYarnBytes(y));
  }
  std::string PutBytes(const std::string& relative, const fixture::TBytes& bytes) {
    std::string path = dir + relative;
    ForceDirectories(ExtractFileDir(path));
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : dm.YarnFileList) names.push_back(f.Name);
    return names;
  }
};

// Equality on text respects case, while Like ignores it and also accepts a text longer than the
// code, as "cotton" does for CO. On the count, Like "28" accepts 28.5, and a text that is no
// number matches nothing. An empty description equals "", but Like never passes on it in these
// cases.
TEST_F(YarnBrowserFixture, CriteriaTruthTable) {
  fixture::TYarn y;
  y.Count = 28.5f;
  y.MaterialCode = "CO";
  y.ColourCode = "RED12";
  y.Description = "";
  const std::string path = Put("yarn.fil", y);
  // These values index the fields array in the loop below, so both must keep the same order.
  enum { Count, Material, Colour, Description };
  const struct {
    int field;
    const char* op;
    const char* text;
    bool passes;
  } cases[] = {
      {Count, "=", "28.5", true},      {Count, "=", "28", false},      {Count, "<", "30", true},
      {Count, "<", "28.5", false},     {Count, "=<", "28.5", true},    {Count, "=<", "28", false},
      {Count, ">", "28", true},        {Count, ">", "28.5", false},    {Count, ">=", "28.5", true},
      {Count, ">=", "29", false},      {Count, "Like", "28", true},    {Count, "Like", "29", false},
      {Count, "=", "abc", false},      {Material, "=", "CO", true},    {Material, "=", "co", false},
      {Material, "Like", "c", true},   {Material, "Like", "cotton", true}, {Material, "Like", "x", false},
      {Colour, "=", "RED12", true},    {Colour, "=", "RED", false},    {Colour, "Like", "red", true},
      {Colour, "Like", "blue", false}, {Description, "=", "", true},   {Description, "Like", "", false},
      {Description, "Like", "a", false},
  };
  for (const auto& c : cases) {
    TYarnFilter filter;
    filter.CriteriaActive = true;
    TYarnCriterion* fields[] = {&filter.Criteria.Count, &filter.Criteria.MaterialCode, &filter.Criteria.ColourCode,
                                &filter.Criteria.Description};
    *fields[c.field] = {true, c.op, c.text};
    EXPECT_EQ(YarnFilePassesFilter(path, filter), c.passes) << c.field << " " << c.op << " '" << c.text << "'";
  }
  // Criteria that are not ticked do not count, and without the active flag none do.
  TYarnFilter off;
  off.Criteria.Count = {false, "=", "1"};
  off.CriteriaActive = true;
  EXPECT_TRUE(YarnFilePassesFilter(path, off));
  off.Criteria.Count.Active = true;
  off.CriteriaActive = false;
  EXPECT_TRUE(YarnFilePassesFilter(path, off));
}

TEST_F(YarnBrowserFixture, SearchFieldsAreReadWhenALongTextRunsPastTheFirstBlock) {
  fixture::TYarn y;
  // The long description pushes whatever is stored after it far into the file, so reading only one
  // block from the start would miss those fields.
  y.Description = std::string(5000, 'd');
  y.Count = 12.5f;
  const std::string path = Put("long.fil", y);
  TYarnSearchInfo info;
  ASSERT_TRUE(ReadYarnFileSearchInfo(path, info, true));
  EXPECT_EQ(info.Description.size(), 5000u);
  EXPECT_EQ(info.Count, 12.5f);
  EXPECT_EQ(info.MaterialCode, "CO");
  // Cut inside the description: refused.
  fixture::TBytes cut = YarnBrowserYarnBytes(y);
  cut.resize(49993 + 3000);
  EXPECT_FALSE(ReadYarnFileSearchInfo(PutBytes("cut.fil", cut), info, true));
  EXPECT_FALSE(ReadYarnFileSearchInfo(dir, info, true)) << "a folder";
}

TEST_F(YarnBrowserFixture, NameFilterTestsTheWholePathAndExtensionIgnoresCase) {
  Put("Silk/one.fil");
  Put("Silk/two.FIL");
  Put("Cotton/three.fil");
  PutBytes("Cotton/silky.txt", {1, 2, 3});
  TYarnFilter filter;
  // Neither one nor two contains the filter text; they match through their folder Silk, whatever
  // the case. silky.txt matches by name but fails on its extension.
  filter.NameFilter = "SILK";
  TYarnScan scan = ScanYarnTree(dir, filter);
  ASSERT_EQ(scan.Files.size(), 2u);
  EXPECT_EQ(scan.Files[0], (TYarnFile{"one", dir + "Silk/one.fil"}));
  EXPECT_EQ(scan.Files[1], (TYarnFile{"two", dir + "Silk/two.FIL"}));
  EXPECT_TRUE(HasYarnExtension("a.Fil"));
  EXPECT_FALSE(HasYarnExtension("a.file"));
  EXPECT_FALSE(HasYarnExtension("fil"));
}

TEST_F(YarnBrowserFixture, ScanIsBreadthFirstEntersALinkedFolderOnceAndWarnsOnce) {
  Put("root.fil");
  Put("A/a1.fil");
  Put("A/Deep/d.fil");
  Put("B/b1.fil");
  PutBytes("B/bad.fil", {'n', 'o', 't', ' ', 'a', ' ', 'y', 'a', 'r', 'n'});
  PutBytes("B/notes.txt", {'x'});
  // The link leads back to the root, so following it blindly would never end, or would list the
  // same yarns again.
  fs::create_directory_symlink(dir, dir + "B/up");
  browser.YarnExplorerRoot = dir;
  browser.Filter.CriteriaActive = true;
  // Testing a criterion means reading each yarn, which is how the scan comes across the unreadable
  // bad.fil.
  browser.Filter.Criteria.Count = {true, ">", "0"};
  browser.ScanYarnFolder();
  // d lies under A but comes after b1, because both folders of the first level are finished before
  // Deep is entered.
  EXPECT_EQ(Names(), (std::vector<std::string>{"root", "a1", "b1", "d"}));
  EXPECT_EQ(dm.YarnFileList[3].Path, dir + "A/Deep/d.fil");
  ASSERT_EQ(log.Shown.size(), 1u);
  ASSERT_EQ(log.Shown[0].size(), 1u);
  EXPECT_NE(log.Shown[0][0].find(dir + "B/bad.fil"), std::string::npos);
  EXPECT_TRUE(ui.Messages.empty());

  // Without criteria the unreadable yarn is listed, as the panel lists it.
  browser.Filter.CriteriaActive = false;
  browser.ScanYarnFolder();
  EXPECT_EQ(Names(), (std::vector<std::string>{"root", "a1", "b1", "bad", "d"}));
  // Still the one warning from the first scan: listing without criteria does not complain about
  // bad.fil.
  EXPECT_EQ(log.Shown.size(), 1u);
}

TEST_F(YarnBrowserFixture, ResetWithAMissingFolderShowsTheMessageAndKeepsRootAndList) {
  Put("Yarns/kept.fil");
  dm.Doc().YarnFolder = dir;
  dm.Doc().YarnSubFolder = "Yarns";
  std::string rerooted;
  browser.RootChanged = [&](const std::string& root) { rerooted = root; };
  ASSERT_TRUE(browser.ResetYarnFolder());
  EXPECT_EQ(rerooted, dir + "Yarns/");
  EXPECT_EQ(browser.YarnExplorerRoot, dir + "Yarns/");
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));

  // Cleared so that a callback from the failing reset would show. The folder has to be checked
  // before anything changes, or a mistyped name would cost the user the working root and list.
  rerooted.clear();
  dm.Doc().YarnSubFolder = "Gone";
  EXPECT_FALSE(browser.ResetYarnFolder());
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Folder " + dir + "Gone/ not found"}));
  EXPECT_TRUE(rerooted.empty());
  EXPECT_EQ(browser.YarnExplorerRoot, dir + "Yarns/");
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));
}

TEST_F(YarnBrowserFixture, ReloadLibraryRescansAndFillsTheEditorOnlyWhenItExists) {
  Put("Yarns/one.fil");
  dm.Doc().YarnFolder = dir;
  dm.Doc().YarnSubFolder = "Yarns";
  // FillYarnFileCombo is still an empty std::function here, and calling one throws, so the reload
  // has to test it first.
  browser.ReloadYarnLibrary();  // no editor: nothing to call
  EXPECT_EQ(Names(), (std::vector<std::string>{"one"}));
  int fills = 0;
  dm.FillYarnFileCombo = [&] { ++fills; };
  Put("Yarns/two.fil");
  browser.ReloadYarnLibrary();
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(fills, 1);
}

TEST_F(YarnBrowserFixture, UpdateYarnsReloadsEveryNonVirtualYarnOfEveryColourway) {
  fixture::TYarn y;
  y.Description = "From file";
  const std::string path = Put("y.fil", y);
  auto& d = dm.Doc();
  d.ColourwayCount = 3;
  d.WarpColourCount = 2;
  d.WeftColourCount = 1;
  for (int j = 0; j < 3; ++j) {
    // Both loops run to 2, so a weft file is also set in slot 1, although the document counts only
    // one weft colour. That slot must stay unloaded.
    for (int i = 0; i < 2; ++i) {
      d.WarpYarnFiles[j][i] = path;
      d.WeftYarnFiles[j][i] = path;  // the second beyond the weft colour count
      d.WarpYarnParams[j][i].IsVirtual = d.WeftYarnParams[j][i].IsVirtual = false;
    }
  }
  d.WarpYarnParams[2][1].IsVirtual = true;
  d.WarpYarnParams[2][1].Description = "virtual";
  // Three colourways with 2 warp yarns and 1 weft yarn make 9, and the virtual one is skipped, so
  // 8 are loaded. On a failure the first message shown is printed.
  EXPECT_EQ(browser.UpdateYarns(), 3 * 2 + 3 * 1 - 1) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(d.WarpYarnParams[j][0].Description, "From file") << j;
    EXPECT_EQ(d.WeftYarnParams[j][0].Description, "From file") << j;
    // Warp and weft were loaded from the same file, so their colours must agree.
    EXPECT_EQ(d.ColourwayWarpColours[j][0], d.ColourwayWeftColours[j][0]);
    EXPECT_TRUE(d.WeftYarnParams[j][1].Description.empty());
  }
  EXPECT_EQ(d.WarpYarnParams[1][1].Description, "From file");
  EXPECT_EQ(d.WarpYarnParams[2][1].Description, "virtual");
  EXPECT_TRUE(d.WarpYarnParams[2][1].IsVirtual);
  // One repaint follows the whole update, not one for each yarn.
  EXPECT_EQ(log.Repaints, 1);
}

TEST_F(YarnBrowserFixture, PreviewIsReadFromYarnFilesOfVersionThreeOnAnyExtensionCase) {
  TDibImage preview;
  EXPECT_TRUE(ReadYarnFilePreview(Put("a.FIL"), preview));
  EXPECT_EQ(preview.GetWidth(), 32);
  EXPECT_EQ(preview.GetHeight(), 32);
  fixture::TYarn eleven;
  eleven.Version = 11;
  EXPECT_TRUE(ReadYarnFilePreview(Put("b.fil", eleven), preview));
  fixture::TYarn two;
  two.Version = 2;
  EXPECT_FALSE(ReadYarnFilePreview(Put("c.fil", two), preview));
  // The contents are a complete yarn file, so only the extension can be the reason for refusing
  // it.
  EXPECT_FALSE(ReadYarnFilePreview(Put("d.txt"), preview));
  fixture::TBytes cut = YarnBrowserYarnBytes({});
  // Cutting the file to 1000 bytes leaves too little to read a preview from; that must return
  // false, as the absent file below does.
  cut.resize(1000);
  EXPECT_FALSE(ReadYarnFilePreview(PutBytes("e.fil", cut), preview));
  EXPECT_FALSE(ReadYarnFilePreview(dir + "missing.fil", preview));
}

}  // namespace
