/*
 * Runs the colour box's clicks, drags, drops and picker against a real document, with scripted
 * answers in place of the dialogs. A cell is a slot number from 0 to 15 plus a warp or weft flag,
 * and the commands change the document's current colourway. A recoloured slot either gets a new
 * yarn colour with rebuilt pictures or keeps its yarn and changes the display colour alone. The
 * tests read the result from the document, and from the status texts, repaints and grid cells that
 * the two recorders collect.
 */
#include "colourtools/ColourBoxCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/MainWindowHooks.h"
#include "document/formats/VirtualYarnPicture.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

// What a drop is expected to change: nothing at all, the yarn itself with its pictures and name,
// or the display colour alone.
enum class TDropResult { Nothing, Yarn, Colour };

struct TColourBoxHooks : IMainWindowHooks {
  std::vector<std::pair<int, std::string>> StatusTexts;
  int Repaints = 0;
  void SetStatusText(int panel, const std::string& text) override { StatusTexts.emplace_back(panel, text); }
  void RepaintColourBox() override { ++Repaints; }
};

struct TColourBoxGridLog : IFabricObserver {
  std::vector<std::tuple<bool, int, int, std::string>> Cells;
  int Redraws = 0;
  void SetColourwayGridCell(bool weft, int column, int row, const std::string& text) override {
    Cells.emplace_back(weft, column, row, text);
  }
  void DrawTissu() override { ++Redraws; }
};

// One colourway (the second of three, so that k matters) whose slots hold the start yarns.
struct ColourBoxFixture : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(11)};
  // Holds a reference to dm, so it must stay declared after it: members are built in this order
  // and destroyed in reverse.
  TColourBoxCommands box{dm};
  TColourBoxHooks hooks;
  TColourBoxGridLog log;
  static constexpr int K = 1;

  // All 16 slots get a file name although four colours are in use, so that tests can also work on
  // slots beyond the count. Warp names use slashes and weft names backslashes, which makes the
  // hover text cope with both kinds of folder separator.
  void SetUp() override {
    SetMainWindowHooks(&hooks);
    dm.AttachObserver(&log);
    auto& d = dm.Doc();
    d.ColourwayCount = 3;
    d.CurrentColourway = K;
    d.WarpColourCount = 4;
    d.WeftColourCount = 4;
    for (int i = 0; i < 16; ++i) {
      d.WarpYarnFiles[K][i] = "/yarns/warp" + std::to_string(i) + ".fil";
      d.WeftYarnFiles[K][i] = "C:\\yarns\\weft" + std::to_string(i) + ".fil";
    }
    dm.SelectColourway();
    // The trailing blanks matter: the drop test expects the yarn to be named without them.
    dm.ColourLibraries.push_back(Library("Rouge vif  ", 50, 60, 40));
    dm.ColourLibraries.push_back(Library("Bleu ciel", 70, -10, -30));
  }
  // SetUp handed out the addresses of two members of this fixture, so both are withdrawn before
  // the members are destroyed.
  void TearDown() override {
    dm.DetachObserver(&log);
    SetMainWindowHooks(nullptr);
  }
  static std::unique_ptr<TColorLib> Library(const std::string& name, long double L, long double a, long double b) {
    auto c = std::make_unique<TColorLib>();
    c->Name = name;
    c->L = L;
    c->A = a;
    c->B = b;
    return c;
  }
  TParamYarnImage& Yarn(bool weft, int i) { return weft ? dm.Doc().WeftYarnParams[K][i] : dm.Doc().WarpYarnParams[K][i]; }
  // The yarn as the test wants it: colourCount entries, a kind, with or without a picture.
  void ShapeYarn(bool weft, int i, int colourCount, int kind, bool picture) {
    TParamYarnImage& y = Yarn(weft, i);
    y.ColourCount = colourCount;
    y.YarnType = std::uint8_t(kind);
    if (picture) {
      TColor shown = 0;
      ASSERT_TRUE(BuildVirtualYarnImages(y, shown, dm.YarnContext()));
      // Set again after the build, so that the case gets the count it asked for whatever the build
      // leaves there.
      y.ColourCount = colourCount;
    } else {
      y.Picture.reset();
    }
  }
};

TEST(ColourBoxGeometry, CellsAreAWidthDivSixteenAndNothingLiesRightOfTheSixteenth) {
  const TColourBoxGeometry g(330, 34);
  // 330 / 16 is 20 with a rest of 10, and the height of 34 is halved into a warp row above a weft
  // row. The 16 cells end at x = 320, so the last ten pixels belong to none. Points to the left or
  // below are not refused: (-4, 40) still gives weft cell 0.
  EXPECT_EQ(g.CellWidth(), 20);
  EXPECT_EQ(g.RowHeight(), 17);
  struct {
    int x, y;
    std::optional<TColourBoxCell> cell;
  } cases[] = {{0, 0, TColourBoxCell{0, false}},   {19, 16, TColourBoxCell{0, false}}, {20, 17, TColourBoxCell{1, true}},
               {319, 33, TColourBoxCell{15, true}}, {320, 5, std::nullopt},           {325, 20, std::nullopt},
               {-4, 40, TColourBoxCell{0, true}}};
  for (const auto& c : cases) EXPECT_EQ(g.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
  // A cell's rectangle leaves two pixels free at the right and bottom: 3 x 20 = 60 to 60 + 20 - 2
  // = 78, and 17 - 2 = 15.
  EXPECT_EQ(g.CellRect({3, false}), (TColourCellRect{60, 0, 78, 15}));
  EXPECT_EQ(g.CellRect({3, true}), (TColourCellRect{60, 17, 78, 32}));
  EXPECT_EQ(TColourBoxGeometry::SelectedRect(24, 34, true), (TColourCellRect{0, 17, 22, 32}));
  EXPECT_FALSE(TColourBoxGeometry(10, 34).CellAt(5, 5)) << "a box narrower than 16 pixels has no cells";
}

TEST_F(ColourBoxFixture, ClickChoosesTheSlotAndCtrlClickFlipsTheLockOnly) {
  box.Click({5, false}, false);
  box.Click({9, true}, false);
  EXPECT_EQ(dm.CurrentWarpColour, 5);
  EXPECT_EQ(dm.CurrentWeftColour, 9);
  box.Click({2, true}, true);
  EXPECT_TRUE(dm.LockedWeftColours[2]);
  EXPECT_FALSE(dm.LockedWarpColours[2]);
  EXPECT_EQ(dm.CurrentWeftColour, 9) << "Ctrl+click keeps the current slot";
  box.Click({2, true}, true);
  EXPECT_FALSE(dm.LockedWeftColours[2]);
  // Each of the four clicks repaints, the two that only flip a lock included.
  EXPECT_EQ(hooks.Repaints, 4);
  // The editors read the same flags.
  dm.LockedWarpColours[7] = true;
  EXPECT_TRUE(dm.WarpColourLocks[7]);
}

TEST_F(ColourBoxFixture, APressRemembersTheSlotAndOnlyAPlainLeftPressDrags) {
  EXPECT_TRUE(box.Press({4, true}, true, false));
  // One number holds both the row and the slot: a warp slot is its index, a weft slot its index
  // plus 16, so weft 4 is 20.
  EXPECT_EQ(dm.DraggedColourSlot, 20);
  EXPECT_FALSE(box.Press({6, false}, true, true)) << "Ctrl+press starts no drag";
  // The slot is remembered even though the press starts no drag; the return value alone tells the
  // caller whether to begin one.
  EXPECT_EQ(dm.DraggedColourSlot, 6);
  EXPECT_FALSE(box.Press({1, false}, false, false));
  EXPECT_EQ(dm.DraggedColourSlot, 6) << "other buttons leave the drag state";
}

TEST_F(ColourBoxFixture, HoverNamesTheYarnWithoutFolderOrExtensionAndClearsWithoutOne) {
  box.Hover({3, false});
  // A second hover over the same cell writes no text, which is why four hovers leave three
  // entries.
  box.Hover({3, false});
  box.Hover({4, true});
  // A slot without a yarn file must still write an empty text, or the name of the last yarn would
  // stay in the status bar.
  dm.Doc().WarpYarnFiles[K][0].clear();
  box.Hover({0, false});
  const std::vector<std::pair<int, std::string>> expected = {{1, "Fil warp3"}, {1, "Fil weft4"}, {1, ""}};
  EXPECT_EQ(hooks.StatusTexts, expected);
}

TEST_F(ColourBoxFixture, DropsRecolourThePlainYarnOrOnlyTheDisplayColour) {
  auto& d = dm.Doc();
  // The first library colour, Lab 50, 60, 40, in the byte form that yarns store.
  const TLabBytes red{std::uint8_t(LabLToByte(50)), std::uint8_t(LabABToByte(60)), std::uint8_t(LabABToByte(40))};
  // A plain yarn, with one colour, is recoloured without a question. The others ask first, and No
  // changes nothing. After Yes the yarn itself is recoloured if it has a picture and its kind
  // takes one colour (0 and 1 here); otherwise the display colour alone changes.
  struct {
    const char* what;
    bool weft;
    int colourCount, kind;
    bool picture;
    std::optional<TAnswer> answer;
    TDropResult result;
  } cases[] = {
      {"plain warp yarn with a picture", false, 1, 0, true, std::nullopt, TDropResult::Yarn},
      {"plain weft yarn with a picture", true, 1, 1, true, std::nullopt, TDropResult::Yarn},
      {"non-plain yarn, No", false, 2, 0, true, TAnswer::No, TDropResult::Nothing},
      {"two-colour kind, Yes", false, 2, 2, true, TAnswer::Yes, TDropResult::Colour},
      {"non-plain weft yarn without a picture, Yes", true, 3, 0, false, TAnswer::Yes, TDropResult::Colour},
      {"one-colour kind with a picture, Yes", false, 3, 0, true, TAnswer::Yes, TDropResult::Yarn},
      {"one-colour kind weft with a picture, Yes", true, 2, 1, true, TAnswer::Yes, TDropResult::Yarn},
  };
  int slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case has a slot of its own, so no case sees what an earlier one changed. The seven
    // cases use slots 0 to 6, which passes the four colours in use.
    const int i = slot++;
    ShapeYarn(c.weft, i, c.colourCount, c.kind, c.picture);
    // A copy, not a reference, because the drop changes the yarn in place and the checks compare
    // old with new.
    const TParamYarnImage before = Yarn(c.weft, i);
    const std::string nameBefore = (c.weft ? d.WeftYarnFiles[K] : d.WarpYarnFiles[K])[i];
    const TColor colourBefore = (c.weft ? d.WeftColours : d.WarpColours)[i];
    ui.Questions.clear();
    ui.Answers.clear();
    // An answer is queued just for the cases that should ask; the number of questions is checked
    // after the drop.
    if (c.answer) ui.Answers.push_back(*c.answer);
    log.Cells.clear();
    const int repaints = hooks.Repaints;

    const bool changed = box.DropLibraryColour({i, c.weft}, 0);

    EXPECT_EQ(ui.Questions.size(), c.answer ? 1u : 0u);
    if (c.answer) { EXPECT_NE(ui.Questions[0].text.find("fil uni"), std::string::npos); }
    const TParamYarnImage& after = Yarn(c.weft, i);
    const std::string name = (c.weft ? d.WeftYarnFiles[K] : d.WarpYarnFiles[K])[i];
    const TColor colour = (c.weft ? d.WeftColours : d.WarpColours)[i];
    // The document keeps a colour twice, in the array for the current colourway and in the store
    // of each colourway. A drop has to write both.
    const TColor stored = (c.weft ? d.ColourwayWeftColours[K] : d.ColourwayWarpColours[K])[i];
    switch (c.result) {
      case TDropResult::Nothing:
        EXPECT_FALSE(changed);
        EXPECT_EQ(after.ColourCount, before.ColourCount);
        EXPECT_EQ(after.Colours, before.Colours);
        EXPECT_EQ(after.Picture, before.Picture);
        EXPECT_EQ(name, nameBefore);
        EXPECT_EQ(colour, colourBefore);
        EXPECT_EQ(hooks.Repaints, repaints) << "no repaint";
        break;
      case TDropResult::Yarn:
        EXPECT_TRUE(changed);
        EXPECT_EQ(after.ColourCount, 1) << "made plain";
        // The first three bytes are the library colour's Lab and the fourth is 255.
        EXPECT_EQ(after.Colours[0], (std::array<std::uint8_t, 4>{red[0], red[1], red[2], 255}));
        EXPECT_NE(after.Picture, before.Picture) << "the pictures are rebuilt";
        EXPECT_EQ(name, "Rouge vif") << "named after the colour, trailing blanks dropped";
        // Slots 4 and up are beyond the colours in use: the cell shows the new colour there too.
        EXPECT_EQ(colour, stored);
        EXPECT_EQ(colour, ProfileLabToColour(nullptr, red));
        ASSERT_EQ(log.Cells.size(), 1u);
        // The grid is told once: column K + 2, which is 3 here, and row i + 1, as slots count from
        // 0.
        EXPECT_EQ(log.Cells[0], std::make_tuple(c.weft, K + 2, i + 1, std::string("Rouge vif")));
        break;
      case TDropResult::Colour:
        EXPECT_TRUE(changed);
        EXPECT_EQ(after.ColourCount, before.ColourCount);
        EXPECT_EQ(after.Colours, before.Colours);
        EXPECT_EQ(name, nameBefore);
        EXPECT_EQ(colour, ProfileLabToColour(nullptr, red));
        EXPECT_EQ(stored, colour) << "the colourway keeps the colour";
        break;
    }
  }
  // The library holds two colours, so index 2 is the first one past the end; a negative index is
  // refused as well.
  EXPECT_FALSE(box.DropLibraryColour({0, false}, 2)) << "no such library colour";
  EXPECT_FALSE(box.DropLibraryColour({0, false}, -1));
}

TEST_F(ColourBoxFixture, AWeftSlotOnAWarpSlotCopiesTheWeftLabOrTheWeftColour) {
  auto& d = dm.Doc();
  ShapeYarn(true, 2, 1, 0, true);
  Yarn(true, 2).Colours[0] = {200, 100, 150, 255};
  // Written to both the shown and the stored colours, so that the two agree before the drop reads
  // one of them.
  d.WeftColours[2] = d.ColourwayWeftColours[K][2] = RGBColor(12, 34, 56);
  // Yarn branch: the warp yarn, of three colours but of a kind that takes one, becomes plain in the weft's first colour.
  ShapeYarn(false, 5, 3, 0, true);
  ui.Answers = {TAnswer::Yes};
  // 16 + 2 is weft slot 2 in the numbering that Press uses.
  ASSERT_TRUE(box.DropSlot({5, false}, 16 + 2));
  EXPECT_EQ(Yarn(false, 5).ColourCount, 1);
  EXPECT_EQ(Yarn(false, 5).Colours[0], (std::array<std::uint8_t, 4>{200, 100, 150, 255}));
  EXPECT_EQ(d.WarpColours[5], d.ColourwayWarpColours[K][5]);
  EXPECT_EQ(d.WarpYarnFiles[K][5], "/yarns/warp5.fil") << "a slot drop keeps the name";
  // Colour branch: the weft's screen colour itself, no conversion.
  ShapeYarn(false, 6, 2, 3, true);
  // Two colours make the yarn non-plain, so the drop asks here too.
  ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(box.DropSlot({6, false}, 16 + 2));
  EXPECT_EQ(d.WarpColours[6], RGBColor(12, 34, 56));
  EXPECT_EQ(Yarn(false, 6).ColourCount, 2);
}

TEST_F(ColourBoxFixture, CancelledPickerChangesNothingAndAColourBranchColourSurvivesSelectColourway) {
  auto& d = dm.Doc();
  int asked = 0;
  TLabBytes given{};
  // Stands in for the dialog: it notes the colour it was opened with, and returning false means
  // cancel.
  box.Picker = [&](TLabBytes& lab) {
    ++asked;
    given = lab;
    return false;
  };
  ShapeYarn(false, 1, 1, 0, true);
  const auto before = d.WarpColours;
  const auto yarn = Yarn(false, 1).Colours;
  EXPECT_FALSE(box.EditInPicker({1, false}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(given, (TLabBytes{yarn[0][0], yarn[0][1], yarn[0][2]})) << "a plain yarn with a picture starts from its colour";
  EXPECT_EQ(d.WarpColours, before);
  EXPECT_EQ(Yarn(false, 1).Colours, yarn);

  // A used slot whose yarn has no picture: the colour branch, through the display profile.
  ShapeYarn(false, 2, 1, 0, false);
  const TLabBytes chosen{120, 160, 90};
  box.Picker = [&](TLabBytes& lab) {
    lab = chosen;
    return true;
  };
  ASSERT_LT(2, d.WarpColourCount);
  ASSERT_TRUE(box.EditInPicker({2, false}));
  EXPECT_EQ(d.WarpColours[2], ProfileLabToColour(nullptr, chosen));
  // Selecting the colourway again brings back its stored colours, so a colour written to the shown
  // array alone would be lost here.
  dm.SelectColourway();
  EXPECT_EQ(d.WarpColours[2], ProfileLabToColour(nullptr, chosen)) << "kept by the colourway";
}

TEST_F(ColourBoxFixture, ThePickerStartsFromTheScreenColourThroughTheProfileTheSettingChooses) {
  auto printer = std::make_shared<TCMProfile>();
  printer->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
  // A colour that the profile's grid and the exact sRGB formulas give apart.
  TColor colour = 0;
  // The two conversions agree for some colours, and such a colour could not tell which one was
  // used. The last one that differs is taken, and the assertion below stops the test if there is
  // none.
  for (TColor c : {RGBColor(20, 200, 40), RGBColor(250, 10, 10), RGBColor(128, 64, 200), RGBColor(3, 250, 250),
                   RGBColor(90, 30, 10), RGBColor(200, 180, 20), RGBColor(60, 60, 61)})
    if (SrgbToLabBytes(c) != ProfileColourToLab(printer.get(), c)) colour = c;
  ASSERT_NE(colour, 0u);
  // Both profiles are globals that other tests share. They are put back before the checks, so a
  // failing check cannot leave them changed.
  const auto savedDisplay = DisplayProfile, savedPrinter = PrinterProfile;
  DisplayProfile.reset();
  PrinterProfile = printer;
  dm.Doc().WeftColours[3] = colour;
  // Two colours keep the picker from starting with the yarn's own Lab, as it does for a plain yarn
  // with a picture.
  ShapeYarn(true, 3, 2, 0, true);
  bool ignore = false;
  // Captures the flag by reference, so changing it below affects the next call without setting the
  // hook again.
  box.IgnoreYarnsFor2D = [&] { return ignore; };
  const TLabBytes display = box.PickerStartLab({3, true});
  ignore = true;
  const TLabBytes print = box.PickerStartLab({3, true});
  DisplayProfile = savedDisplay;
  PrinterProfile = savedPrinter;
  EXPECT_EQ(display, SrgbToLabBytes(colour));
  EXPECT_EQ(print, ProfileColourToLab(printer.get(), colour));
}

TEST(ColourBoxAtlas, SearchFindsTheFirstNameHoldingTheTextInAnyCase) {
  // "BLEU" must give 1, not 2: "Gris bleuté" holds it in the middle and comes before "Bleu
  // marine". The last entry shows that accented letters are matched across case as well. An empty
  // text finds nothing, although every name contains it.
  const std::vector<std::string> names = {"Rouge", "Gris bleuté", "Bleu marine", "ÉCRU"};
  struct {
    const char* text;
    int found;
  } cases[] = {{"BLEU", 1}, {"marine", 2}, {"écru", 3}, {"vert", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindListItemContaining(names, c.text), c.found) << c.text;
}

TEST_F(ColourBoxFixture, AtlasKeepsItsLibraryWhenAFileIsRefusedAndNamesItOnlyAfterALoad) {
  const std::string dir = PrivateTempFolder() + "atlas-" + NewGuidText() + "/";
  ForceDirectories(dir + "cfg/");
  const TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  // Opens the settings anew on each call, so it sees what was stored and not a value kept from
  // before.
  auto storedName = [&] { return TSettingsFile(folders.SettingsFileName(), folders).Text("Color Lib", "Name"); };
  // Count 3, then the first entry cut short.
  const std::string damaged = dir + "damaged.clr";
  ASSERT_TRUE(WriteFileAtomic(damaged, std::vector<std::uint8_t>{4, 0, 3, 0, 0, 0, 2, 0}));
  // A file that cannot be decoded and one that does not exist must end alike: one message, the two
  // old colours kept and no name stored.
  for (const std::string& file : {damaged, dir + "missing.clr"}) {
    ui.Messages.clear();
    EXPECT_FALSE(box.OpenColourAtlas(file, folders));
    EXPECT_EQ(ui.Messages.size(), 1u) << file;
    ASSERT_EQ(dm.ColourLibraries.size(), 2u) << file;
    EXPECT_EQ(dm.ColourLibraries[1]->Name, "Bleu ciel");
    EXPECT_EQ(storedName(), "");
  }
  TColorLibList three;
  for (auto name : {"a", "b", "c"}) three.push_back(Library(name, 10, 0, 0));
  ASSERT_TRUE(SaveColorLibFile(three, dir + "three.clr"));
  EXPECT_TRUE(box.OpenColourAtlas(dir + "three.clr", folders));
  EXPECT_EQ(dm.ColourLibraries.size(), 3u);
  EXPECT_EQ(storedName(), dir + "three.clr");
  fs::remove_all(dir);
}

}  // namespace
