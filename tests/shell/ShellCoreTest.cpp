/*
 * Checks the shell's small helpers: version and status texts, command line parsing, error
 * reporting, translation, recent files, the action and ribbon tables, and the link to the data
 * module. Most cases pass plain values in and compare the returned text or list. The table tests
 * instead walk the static action, menu and ribbon data and require that the names in it can be
 * looked up. Translation goes through one shared store, so a test that loads a table into it
 * clears it again at the end. Messages meant for the user are caught by a scripted UI that lives
 * as long as the test's scope.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/ActionTable.h"
#include "shell/AppVersion.h"
#include "shell/CommandLine.h"
#include "frame/FormTranslator.h"
#include "shell/RecentFileList.h"
#include "frame/RibbonLayout.h"
#include "frame/StatusText.h"

namespace {

TEST(AppVersion, MinorReleaseAndBuildRunTogether) {
  // The last three numbers are joined without dots or padding: 0, 0 and 345 become "00345" after
  // "4.", and 1, 2 and 30 become "1230" after "5.".
  TFileVersion v{4, 0, 0, 345};
  EXPECT_EQ(SplashVersionText("Version : ", v), "Version : 4.00345");
  EXPECT_EQ(TitleVersionText(v), "Vexa-Weave v.4.00345");
  EXPECT_EQ(VersionDigits({5, 1, 2, 30}), "5.1230");
}

TEST(StatusText, WindowCountOrWeftColourway) {
  const std::string visible = " fenêtres visibles";
  EXPECT_EQ(MainStatusText(2, true, visible, 0, "Bleu"), "2 fenêtres visibles");
  // With no window to count, the text falls back to the colourway. Its index counts from zero and
  // is shown plus one, so 0 gives "(1)" and 4 gives "(5)".
  EXPECT_EQ(MainStatusText(0, true, visible, 0, "Bleu"), "Bleu (1)");
  // Three windows are open here, but the false flag suppresses the count.
  EXPECT_EQ(MainStatusText(3, false, visible, 4, "Rouge"), "Rouge (5)");
  // A negative colourway index means there is nothing to show, so the name "x" is dropped too.
  EXPECT_EQ(MainStatusText(0, false, visible, -1, "x"), "");
}

TEST(CommandLine, TakesTheFirstFileAndSkipsOptions) {
  EXPECT_EQ(ParseCommandLine({"/home/u/a.zqf"}, "/x").FabricFile, "/home/u/a.zqf");
  // The option is passed over, the first file wins over the second, and a relative name is joined
  // to the folder given as second argument.
  EXPECT_EQ(ParseCommandLine({"-style", "b.zqf", "c.zqf"}, "/work").FabricFile, "/work/b.zqf");
  // After "--" a leading dash belongs to a file name and no longer marks an option.
  EXPECT_EQ(ParseCommandLine({"--", "-odd name.zqf"}, "/w").FabricFile, "/w/-odd name.zqf");
  EXPECT_EQ(ParseCommandLine({"file:///home/u/my%20fabric.zqf"}, "/").FabricFile, "/home/u/my fabric.zqf");
  // A file address that names a host is refused, because it does not denote a path on this
  // machine.
  EXPECT_FALSE(ParseCommandLine({"file://server/share/a.zqf"}, "/").FabricFile);
  // "%00" would decode to a zero byte, which can't be part of a path, so no file is returned.
  EXPECT_FALSE(ParseCommandLine({"file:///a%00b.zqf"}, "/").FabricFile);
  EXPECT_FALSE(ParseCommandLine({}, "/").FabricFile);
}

TEST(CommandLine, AFileNamedFromTheCurrentFolderIsTheOneItsFolderNamesIt) {
  // The path goes to the recent files: one file, one entry.
  const struct {
    const char *Arg, *Folder, *Path;
  } cases[] = {{"./b.zqf", "/work/", "/work/b.zqf"},
               {"d//./e.zqf", "/w", "/w/d/e.zqf"},
               {"/x/./y//z.zqf", "/", "/x/y/z.zqf"},
               {"file:///x/./a.zqf", "/", "/x/a.zqf"},
               // A link in the folder may lead elsewhere: ".." stays.
               {"../c.zqf", "/w/x", "/w/x/../c.zqf"}};
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine({c.Arg}, c.Folder).FabricFile, c.Path) << c.Arg;
}

TEST(ActionGuard, ExceptionsEndTheCommandWithTheTranslatedText) {
  // Columns are separated by tabs and the language number picks one: 1 is FRENCH, 2 is ENGLISH.
  // "Profile " has no %s and ends in a blank, which matters for how its arguments are added below.
  TTranslationStore::Instance().LoadTable("DM", "key\tFRENCH\tENGLISH\nIDS_900\tFichier %s illisible\tFile %s unreadable\n"
                                                "IDS_901\tProfil \tProfile \n");
  TTranslationStore::Instance().SetLanguage(2);
  TScopedScriptedUI ui;
  // The argument replaces %s in the translated text; the raw text is not shown when the key is
  // found.
  EXPECT_FALSE(RunGuarded([] { throw EFileError("raw", "IDS_900", {"a.zqf"}); }));
  // Without a %s the arguments follow the text, separated by blanks: "Profile " + "x.cmp" + " " +
  // "missing".
  EXPECT_FALSE(RunGuarded([] { throw ERefusedValue("raw", "IDS_901", {"x.cmp", "missing"}); }));
  EXPECT_FALSE(RunGuarded([] { throw EWeaveError("plain text"); }));
  // IDS_999 is not in the table, so the exception's own text is shown.
  EXPECT_FALSE(RunGuarded([] { throw EWeaveError("fallback", "IDS_999"); }));
  EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("std"); }));
  // A thrown value that is no std::exception carries no text, but must still end the command
  // instead of escaping from it.
  EXPECT_FALSE(RunGuarded([] { throw 42; }));
  EXPECT_TRUE(RunGuarded([] {}));
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"File a.zqf unreadable", "Profile x.cmp missing", "plain text",
                                                   "fallback", "std", "Unknown error"}));
  // The store outlives this test, so the language and the table are put back for those that run
  // after it.
  TTranslationStore::Instance().SetLanguage(1);
  TTranslationStore::Instance().Clear();
}

TEST(FormTranslator, HigherLanguagesFallBackToEnglishAndUnknownKeysToTheFormText) {
  auto& store = TTranslationStore::Instance();
  // The last cell of IDS_2 is empty on purpose: an empty German text must count as missing and
  // lead to the English one.
  store.LoadTable("TestForm", "key\tFRENCH\tENGLISH\tGERMAN\nIDS_1\tOui\tYes\tJa\nIDS_2\tNon\tNo\t\n");
  store.SetLanguage(3);
  EXPECT_EQ(FormText("TestForm", "IDS_1"), "Ja");
  EXPECT_EQ(FormText("TestForm", "IDS_2"), "No");
  EXPECT_EQ(FormText("TestForm", "IDS_3", "Texte du formulaire"), "Texte du formulaire");
  store.SetLanguage(1);
  EXPECT_EQ(FormText("TestForm", "IDS_2"), "Non");
  store.Clear();
}

TEST(RecentFileList, NewestFirstWithoutRepeatsAtMostTen) {
  // The last argument is the number of the first entry in the file: keys run from RecentFile0
  // here, and from MRU1 in the list further down.
  TRecentFileList list("RecentFiles", "RecentFile", 0);
  for (int i = 0; i < 12; ++i) list.Add("/f/" + std::to_string(i) + ".zqf");
  // After twelve additions the list holds 11 down to 2. Adding 5 again moves it to the front
  // without dropping anything, so 2 stays last.
  list.Add("/f/5.zqf");
  ASSERT_EQ(list.Items().size(), 10u);
  EXPECT_EQ(list.Items()[0], "/f/5.zqf");
  EXPECT_EQ(list.Items()[1], "/f/11.zqf");
  EXPECT_EQ(list.Items()[9], "/f/2.zqf");

  TIniFile ini;
  // Ten entries numbered from 0 use the keys RecentFile0 to RecentFile9. The old value under
  // RecentFile9 must be overwritten, or the list read back would end in /old.zqf.
  ini.LoadFromString("[RecentFiles]\nRecentFile9=/old.zqf\n");
  list.Save(ini);
  EXPECT_FALSE(ini.ValueExists("RecentFiles", "RecentFile10"));
  TRecentFileList back("RecentFiles", "RecentFile", 0);
  back.Load(ini);
  EXPECT_EQ(back.Items(), list.Items());

  // Reading stops at the first missing number.
  ini.LoadFromString("[MRUListColletage]\nMRU1=/a.mcn\nMRU2=/b.mcn\nMRU4=/d.mcn\n");
  TRecentFileList ties("MRUListColletage", "MRU", 1);
  ties.Load(ini);
  EXPECT_EQ(ties.Items(), (std::vector<std::string>{"/a.mcn", "/b.mcn"}));
}

TEST(ActionTable, EveryActionOnceWithItsListTagsAndShortcuts) {
  std::set<std::string_view> names;
  std::map<TActionList, int> perList;
  for (const auto& s : ActionEntries()) {
    // insert() reports false for a name already in the set, which is how a repeated action is
    // noticed.
    EXPECT_TRUE(names.insert(s.Name).second) << s.Name;
    ++perList[s.List];
    // Actions in a group exclude one another, so they must be radio items.
    if (s.Group > 0) {
      EXPECT_EQ(s.Check, TCheckMode::Radio) << s.Name;
    }
  }
  EXPECT_EQ(perList[TActionList::Flag], 6);
  EXPECT_EQ(perList[TActionList::Panel], 6);
  EXPECT_EQ(perList[TActionList::Profile], 6);
  EXPECT_EQ(perList[TActionList::ProdJac], 30);
  EXPECT_EQ(perList[TActionList::Window], 5);
  const struct {
    const char* name;
    const char* shortcut;
    int tag;
  } rows[] = {{"ActOpen", "Ctrl+O", 0},      {"ActSave", "Ctrl+S", 0},       {"ActNewDobby", "Ctrl+N", 0},
              {"ActSimuler", "F9", 0},       {"ActVarLast", "Ctrl+Up", 0},   {"ActGenererCarton", "F5", 0},
              {"ActLoad3DLib", "Ctrl+Shift+Alt+F10", 0}, {"ActCrochetsFrange", "", 8}, {"Chinese", "", 8},
              {"ActGonfleTrame", "", 2},     {"ActionProfile6", "", 5},      {"ActPrintBlanket", "", 10}};
  for (const auto& r : rows) {
    const auto* s = FindActionEntry(r.name);
    // The row is dereferenced below, so an unknown name has to stop the test here.
    ASSERT_NE(s, nullptr) << r.name;
    EXPECT_EQ(s->Shortcut, r.shortcut) << r.name;
    EXPECT_EQ(s->Tag, r.tag) << r.name;
  }
}

TEST(RibbonLayout, TenPagesWhoseControlsNameKnownActions) {
  auto pages = RibbonPages();
  ASSERT_EQ(pages.size(), 10u);
  std::vector<std::string_view> shown;
  for (const auto& p : pages)
    if (p.TabShown) shown.push_back(p.Name);
  EXPECT_EQ(shown, (std::vector<std::string_view>{"MainPage", "SimulationPage", "Finishingpage", "ExtraPage", "WindowPage"}));
  std::set<std::string_view> groups;
  for (const auto& p : pages)
    for (const auto& g : p.Groups) {
      // The set spans the pages, so a group name may not recur on another page either.
      EXPECT_TRUE(groups.insert(g.Name).second) << g.Name;
      for (const auto& item : g.Items) {
        // For these three kinds the item's name is an action name; names of other kinds are not
        // looked up.
        bool isAction = item.Kind == TRibbonItemKind::Large || item.Kind == TRibbonItemKind::Small ||
                        item.Kind == TRibbonItemKind::SmallIcon;
        if (isAction) {
          EXPECT_NE(FindActionEntry(item.Name), nullptr) << item.Name;
        }
        // The five menus named here are exempt from the lookup among the action menus.
        if (!item.Menu.empty() && item.Menu != "PopupColettage" && item.Menu != "Lisierepopup" &&
            item.Menu != "Distribpopup" && item.Menu != "Hookpopup" && item.Menu != "Mecaniquepopup") {
          EXPECT_NE(FindActionMenu(item.Menu), nullptr) << item.Menu;
        }
      }
    }
  for (const auto& m : ActionMenus())
    for (auto item : m.Items)
      if (item != "-" && item[0] != '#') {
        // Entries equal to "-" or starting with '#' are not action names and are passed over.
        EXPECT_NE(FindActionEntry(item), nullptr) << item;
      }
  for (const auto& e : AppMenuLeft()) {
    if (!e.Action.empty()) {
      EXPECT_NE(FindActionEntry(e.Action), nullptr) << e.Action;
    }
    // Sub-actions are checked even when the entry has no action of its own.
    for (auto a : e.SubActions) EXPECT_NE(FindActionEntry(a), nullptr) << a;
  }
  for (auto a : QuickAccessItems())
    if (a != "Zoom") {
      EXPECT_NE(FindActionEntry(a), nullptr) << a;
    }
  for (auto a : StartPanelActions()) EXPECT_NE(FindActionEntry(a), nullptr) << a;
}

}  // namespace

#include "document/DM.h"
#include "shell/DataModuleLink.h"

namespace {

TEST(DataModuleLink, ReadsTheWeftColourwayAndGuardsItsIndex) {
  TDM dm;
  dm.Doc().WeftColourway = 1;
  dm.Doc().ColourwayWeftNames[1] = "Marine";
  TDataModuleLink link(dm, "/tmp/weave/");
  EXPECT_EQ(link.WeftColourway(), 1);
  EXPECT_EQ(link.ColourwayWeftName(1), "Marine");
  // An index outside the colourways, below or above, gives an empty name instead of reading past
  // the table.
  EXPECT_EQ(link.ColourwayWeftName(-1), "");
  EXPECT_EQ(link.ColourwayWeftName(100), "");
  EXPECT_EQ(link.TempFolder(), "/tmp/weave/");
}

TEST(DataModuleLink, OpensThroughTheDataModuleWhichRefusesAMissingFile) {
  TDM dm;
  TDataModuleLink link(dm, "");
  TScopedScriptedUI ui;
  // A failed load returns false and also tells the user, in a single message that contains the
  // path.
  EXPECT_FALSE(link.LoadFabricFile("/nowhere/a.zqf"));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("/nowhere/a.zqf"), std::string::npos);
}

}  // namespace
