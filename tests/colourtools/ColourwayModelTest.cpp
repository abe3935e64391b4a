/*
 * Exercises the model behind the colourway editor: its rows, the yarn slots on the warp and weft
 * sides, copying and pasting, exchanges, names and drops. The fixture gives each slot a text and
 * colour from which its colourway, slot and side can be read, so a test sees at once where a moved
 * value came from. The model works on the document inside the TDM, finds typed yarns through the
 * TDM's yarn list and reports through the scripted user interface. Tests that need a yarn to load
 * first write a real file and register it; the fixture's own texts name files that do not exist.
 */
#include "colourtools/ColourwayModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../document/YarnFileBytes.h"
#include "colour/ColorLib.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/YarnFile.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

using enum TColourwaySide;

// Counts the two repaints separately, since closing the editor has to trigger each of them once.
struct TRedrawLog : IFabricObserver {
  int Draws = 0, ColourBoxes = 0;
  void DrawTissu() override { ++Draws; }
  void RepaintColourBox() override { ++ColourBoxes; }
};

// Five colourways "Vc"; the warp sequence A B C D over 4 slots, the weft A B
// over 2; slot s of colourway c has the yarn text "c-s.fil" and colour
// c * 100 + s (warp) or c * 100 + 50 + s (weft).
struct ColourwayModelFixture : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "colourways-" + NewGuidText() + "/";
  TDM dm{std::make_unique<TFabricDocument>(7)};
  // Built from dm and therefore declared after it, so that the document outlives the model.
  TColourwayModel model{dm};
  TRedrawLog log;

  void SetUp() override {
    ForceDirectories(dir);
    auto& d = dm.Doc();
    d.ColourwayCount = 5;
    // The start yarns go: the slots below hold yarn files or nothing.
    for (int c = 0; c < MaxColourways; ++c) {
      // Without this the start yarns would remain in the records while the texts below name other
      // yarns.
      d.WarpYarnParams[c].Clear();
      d.WeftYarnParams[c].Clear();
    }
    for (int c = 0; c < MaxColourways; ++c) {
      d.ColourwayWarpNames[c] = d.ColourwayWeftNames[c] = "V" + std::to_string(c);
      for (int s = 0; s < MaxColourSlots; ++s) {
        d.WarpYarnFiles[c][s] = c < 5 && s < 4 ? std::to_string(c) + "-" + std::to_string(s) + ".fil" : "";
        d.WeftYarnFiles[c][s] = c < 5 && s < 2 ? std::to_string(c) + "-w" + std::to_string(s) + ".fil" : "";
        // Colours are given to every colourway and slot, also beyond the five and beyond the slots
        // in use, so a copy that runs too far brings a recognisable number with it.
        d.ColourwayWarpColours[c][s] = TColor(c * 100 + s);
        d.ColourwayWeftColours[c][s] = TColor(c * 100 + 50 + s);
      }
    }
    d.WarpRepeat = 4;
    for (int e = 0; e < 4; ++e) d.WarpSequence[e] = std::uint8_t(e);
    // Repeats the four entries over the rest of the sequence; the exchange test reads entry 6 from
    // this tail.
    dm.RepeatWarpSequence();
    d.WeftRepeat = 2;
    d.WeftSequence[0] = 0;
    d.WeftSequence[1] = 1;
    dm.RepeatWeftSequence();
    d.WarpColourCount = 4;
    d.WeftColourCount = 2;
    dm.AttachObserver(&log);
  }
  void TearDown() override {
    dm.DetachObserver(&log);
    std::filesystem::remove_all(dir);
  }
  // A yarn file of the library under name, its colour from the file.
  std::string PutYarn(const std::string& relative, const std::string& name) {
    fixture::TOut o = fixture::TYarn{}.Head();
    fixture::PutCompressedPicture(o, 4, 3, 7);
    const std::string path = dir + relative;
    ForceDirectories(ExtractFileDir(path));
    EXPECT_TRUE(WriteFileAtomic(path, o.b));
    // The list pairs a name with a path. Typed names are looked up here, while drops use the path
    // directly, so the file must both exist on disk and be listed.
    dm.YarnFileList.push_back({name, path});
    return path;
  }
  // Reads the colour straight from the file without the model, giving the tests an independent
  // value to compare with.
  static TColor FileColour(const std::string& path) {
    TParamYarnImage record;
    TColor colour = 0;
    EXPECT_TRUE(LoadYarnFile(path, record, colour));
    return colour;
  }
  // Turns a slot into a virtual yarn by setting its record and its text. The slot's display colour
  // stays as it was, so a test that needs a matching colour has to build the images itself.
  void MakeVirtual(TColourwaySide side, int c, int s, const std::string& name) {
    TParamYarnImage& y = model.Record(side, c, s);
    InitVirtualYarn(y, cuNm, 1, RGBColor(200, 20, 20), "Coton", 40);
    model.YarnText(side, c, s) = name;
  }
  std::vector<std::string> WarpNames() const {
    std::vector<std::string> names;
    for (int c = 0; c < dm.Doc().ColourwayCount; ++c) names.push_back(dm.Doc().ColourwayWarpNames[c]);
    return names;
  }
};

// Folder and extension go for both slash styles and for either case of .fil. A virtual yarn's text
// is a free name and not a path, so "Tweed/2.fil" stays whole.
TEST(SlotDisplayName, DropsTheYarnFileExtensionOnly) {
  struct {
    const char* text;
    bool isVirtual;
    const char* shown;
  } cases[] = {{"/yarns/cotton red.fil", false, "cotton red"},
               {"C:\\Yarns\\Laine.FIL", false, "Laine"},
               {"Rouge", false, "Rouge"},
               {"", false, ""},
               {"Tweed/2.fil", true, "Tweed/2.fil"}};
  for (const auto& c : cases) EXPECT_EQ(SlotDisplayName(c.text, c.isVirtual), c.shown) << c.text;
}

TEST_F(ColourwayModelFixture, RowsStayBetweenOneAndAHundred) {
  auto& d = dm.Doc();
  d.ColourwayCount = 100;
  EXPECT_FALSE(model.NewColourway());
  EXPECT_FALSE(model.CopyColourway(0));
  EXPECT_FALSE(model.InsertColourway(3));
  // One message for each of the three refused commands, in the same words.
  EXPECT_EQ(ui.Messages, std::vector<std::string>(3, "Vous ne pouvez pas utiliser plus de 100 Variantes dans un tissu"));
  EXPECT_EQ(d.ColourwayCount, 100);
  EXPECT_EQ(d.ColourwayWarpNames[3], "V3");
  // A refused command must not mark the fabric as changed, or the user would be asked to save
  // nothing.
  EXPECT_FALSE(dm.Modified());

  d.ColourwayCount = 1;
  EXPECT_FALSE(model.DeleteColourway(0));
  EXPECT_EQ(ui.Messages.back(), "Il faut au moins une variante de présente dans le tissu");
  EXPECT_EQ(d.ColourwayCount, 1);
  EXPECT_EQ(d.WarpYarnFiles[0][0], "0-0.fil");

  d.ColourwayCount = 5;
  // Five rows are numbered 0 to 4, so 5 is the first row that does not exist and counts as no
  // selection.
  EXPECT_FALSE(model.CopyColourway(5));
  EXPECT_EQ(ui.Messages.back(), "Selectionnez la variante à copier dans un premier temps !");
}

TEST_F(ColourwayModelFixture, DeletingMovesTheLaterColourwaysUpAndClearsTheLast) {
  auto& d = dm.Doc();
  // In the blanket names the first index is the weft colourway and the second the warp colourway,
  // so deleting a colourway removes a row and a column.
  d.BlanketCellNames[2][2] = "two";
  d.BlanketCellNames[4][1] = "four-one";
  ASSERT_TRUE(model.DeleteColourway(1));  // a middle row
  EXPECT_EQ(WarpNames(), (std::vector<std::string>{"V0", "V2", "V3", "V4"}));
  EXPECT_EQ(d.WarpYarnFiles[1][3], "2-3.fil");
  EXPECT_EQ(d.ColourwayWeftColours[3][1], 451u);
  // Colourway 2 became 1 on both axes, so its cell moved from 2,2 to 1,1. The cell 4,1 belonged to
  // the deleted warp colourway and must not reappear in row 3.
  EXPECT_EQ(d.BlanketCellNames[1][1], "two");
  EXPECT_TRUE(d.BlanketCellNames[3][0].empty());  // its warp colourway went
  EXPECT_TRUE(d.WarpYarnFiles[4][0].empty());
  EXPECT_TRUE(d.ColourwayWarpNames[4].empty());
  EXPECT_EQ(d.WarpColourCount, 4);
  EXPECT_EQ(d.WeftColourCount, 2);

  d.CurrentColourway = 3;
  ASSERT_TRUE(model.DeleteColourway(3));  // the last row
  EXPECT_EQ(WarpNames(), (std::vector<std::string>{"V0", "V2", "V3"}));
  EXPECT_TRUE(d.WarpYarnFiles[3][0].empty());
  EXPECT_TRUE(d.ColourwayWeftNames[3].empty());
  // The current colourway was the deleted last row, so it steps back to 2, the last one that
  // remains.
  EXPECT_EQ(d.CurrentColourway, 2);
}

// A move takes the row out and puts it in again, shifting those between by one, and is not a swap
// of two rows. Names, texts and colours of both sides have to travel together; moving back
// restores the start.
TEST_F(ColourwayModelFixture, MovingRowFiveToRowTwoPushesTheRowsBetweenDown) {
  auto& d = dm.Doc();
  model.MoveColourway(4, 1);
  EXPECT_EQ(WarpNames(), (std::vector<std::string>{"V0", "V4", "V1", "V2", "V3"}));
  EXPECT_EQ(d.ColourwayWeftNames[1], "V4");
  EXPECT_EQ(d.WarpYarnFiles[1][2], "4-2.fil");
  EXPECT_EQ(d.WeftYarnFiles[4][1], "3-w1.fil");
  EXPECT_EQ(d.ColourwayWarpColours[2][0], 100u);
  model.MoveColourway(1, 4);  // and back
  EXPECT_EQ(WarpNames(), (std::vector<std::string>{"V0", "V1", "V2", "V3", "V4"}));
  EXPECT_EQ(d.WarpYarnFiles[4][2], "4-2.fil");
}

TEST_F(ColourwayModelFixture, InsertFollowsTheColourwayWithACopyAndActivatesIt) {
  auto& d = dm.Doc();
  ASSERT_TRUE(model.InsertColourway(2));
  EXPECT_EQ(WarpNames(), (std::vector<std::string>{"V0", "V1", "V2", "V2", "V3", "V4"}));
  EXPECT_EQ(d.WarpYarnFiles[3][1], "2-1.fil");
  EXPECT_EQ(d.WarpYarnFiles[4][1], "3-1.fil");
  // The copy sits at row 3, but row 2 becomes active. Both hold the same yarns, so the active warp
  // colour 3 is 203 either way.
  EXPECT_EQ(d.CurrentColourway, 2);
  EXPECT_EQ(d.WeftColourway, 2);
  EXPECT_EQ(d.WarpColours[3], 203u);
  EXPECT_TRUE(dm.Modified());
}

TEST_F(ColourwayModelFixture, ATypedNameTakesTheLastLibraryYarnOfThatName) {
  const std::string first = PutYarn("a/coton.fil", "coton");
  PutYarn("b/lin.fil", "lin");
  const std::string last = PutYarn("c/coton.fil", "coton");
  EXPECT_EQ(model.FindYarnFilePath("coton"), last);
  // The lookup distinguishes upper and lower case, and of two yarns with the same name the one
  // added last to the list wins.
  EXPECT_EQ(model.FindYarnFilePath("Coton"), std::nullopt);

  ASSERT_TRUE(model.EditSlot(Weft, 1, 0, "coton", false));
  EXPECT_EQ(dm.Doc().WeftYarnFiles[1][0], last);
  EXPECT_EQ(dm.Doc().ColourwayWeftColours[1][0], FileColour(last));
  EXPECT_EQ(model.DisplayText(Weft, 1, 0), "coton");

  // Not in the library: the message, nothing else.
  EXPECT_FALSE(model.EditSlot(Warp, 1, 0, "soie", false));
  EXPECT_EQ(ui.Messages.back(), "Fil non trouvé !");
  EXPECT_EQ(dm.Doc().WarpYarnFiles[1][0], "1-0.fil");

  // In the library but unreadable: the slot loses its text, keeps its colour.
  std::filesystem::remove(first);
  // The list entry remains valid while its file is gone, so the lookup succeeds and the loading
  // fails. Unlike an unknown name, this empties the slot's text.
  dm.YarnFileList.push_back({"gone", first});
  EXPECT_FALSE(model.EditSlot(Warp, 1, 0, "gone", false));
  EXPECT_EQ(ui.Messages.back(), "Fil " + first + " non trouvé !");
  EXPECT_TRUE(dm.Doc().WarpYarnFiles[1][0].empty());
  EXPECT_EQ(dm.Doc().ColourwayWarpColours[1][0], 100u);
}

TEST_F(ColourwayModelFixture, AVirtualYarnIsRenamedUnlessTheComboReplacesIt) {
  const std::string lin = PutYarn("lin.fil", "lin");
  for (TColourwaySide side : {Warp, Weft}) {
    MakeVirtual(side, 2, 1, "Tweed");
    const TParamYarnImage before = model.Record(side, 2, 1);
    // The last argument tells whether the text came from the combo. When false, a virtual yarn
    // takes any text as its new name, without looking for it in the library.
    ASSERT_TRUE(model.EditSlot(side, 2, 1, "Tweed rouge", false));
    EXPECT_EQ(model.YarnText(side, 2, 1), "Tweed rouge");
    EXPECT_TRUE(model.IsVirtual(side, 2, 1));
    EXPECT_EQ(model.Record(side, 2, 1).Colours, before.Colours);
    EXPECT_EQ(model.Record(side, 2, 1).Picture, before.Picture);  // nothing rebuilt

    // The same slot with the argument true: now the text is looked up, and the yarn file replaces
    // the virtual definition.
    ASSERT_TRUE(model.EditSlot(side, 2, 1, "lin", true));
    EXPECT_EQ(model.YarnText(side, 2, 1), lin);
    EXPECT_FALSE(model.IsVirtual(side, 2, 1));
  }
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(ColourwayModelFixture, AWarpRowPastedIntoTheWeftGridGivesTheWeftSlotsTheWarpYarns) {
  const std::string a = PutYarn("a.fil", "a"), b = PutYarn("b.fil", "b");
  auto& d = dm.Doc();
  d.WarpYarnFiles[3][0] = a;
  d.WarpYarnFiles[3][1] = b;
  MakeVirtual(Warp, 3, 2, "Flammé");
  // Raised to three so that the virtual yarn in warp slot 2 has a weft slot to land in while warp
  // slot 3 has none.
  d.WeftColourCount = 3;
  model.Copy(Warp, model.RowRect(Warp, 3));
  ASSERT_TRUE(model.Paste(Weft, 0, 1));
  EXPECT_EQ(d.WeftYarnFiles[1][0], a);
  EXPECT_EQ(d.WeftYarnFiles[1][1], b);
  EXPECT_EQ(d.ColourwayWeftColours[1][1], FileColour(b));
  EXPECT_EQ(d.WeftYarnFiles[1][2], "Flammé");
  EXPECT_TRUE(d.WeftYarnParams[1][2].IsVirtual);
  EXPECT_EQ(d.WeftYarnParams[1][2].Colours, d.WarpYarnParams[3][2].Colours);
  // A row copy includes the name column, so the weft name is pasted along with the yarns.
  EXPECT_EQ(d.ColourwayWeftNames[1], "V3");
  // Three weft slots: the fourth warp slot has nowhere to go.
  EXPECT_TRUE(d.WeftYarnFiles[1][3].empty());
  EXPECT_EQ(d.WarpYarnFiles[1][0], "1-0.fil");

  // Cells from the copied rectangle's origin; a yarn that does not load empties the slot.
  model.Copy(Warp, {3, 3, 2, 1});  // slots 1 and 2 of colourway 3
  // The source is altered after the copy and the paste still sees it, so copying remembers the
  // rectangle and not its contents. The yarn must also stop being virtual, or the paste would copy
  // its definition and never try the file.
  d.WarpYarnFiles[3][2] = dir + "missing.fil";
  d.WarpYarnParams[3][2].IsVirtual = false;
  // Column 2 of the grid is slot 0, so the two copied cells land in slots 0 and 1 of colourway 4
  // and slot 2 keeps its yarn.
  ASSERT_TRUE(model.Paste(Warp, 2, 4));
  EXPECT_EQ(d.WarpYarnFiles[4][0], b);
  EXPECT_TRUE(d.WarpYarnFiles[4][1].empty());
  EXPECT_EQ(d.WarpYarnFiles[4][2], "4-2.fil");
}

TEST_F(ColourwayModelFixture, ExchangeSwapsTwoSlotsInEveryColourwayAndInTheSequence) {
  auto& d = dm.Doc();
  d.WarpBeams[1] = 4;
  ui.Answers = {TAnswer::Yes};
  // Numbers are counted from 1 for the user, so 2 and 3 mean the slots 1 and 2.
  ui.InputAnswers = {"2", "3"};
  ASSERT_TRUE(model.AskAndExchangeSlots(Warp));
  EXPECT_EQ(ui.Questions[0].text, "Voulez-vous réellement échanger 2 couleurs de fil ?");
  EXPECT_EQ(ui.InputCaptions, (std::vector<std::string>{"Première couleur ", "2ème couleur "}));
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(d.WarpYarnFiles[c][1], std::to_string(c) + "-2.fil");
    EXPECT_EQ(d.WarpYarnFiles[c][2], std::to_string(c) + "-1.fil");
    EXPECT_EQ(d.ColourwayWarpColours[c][1], TColor(c * 100 + 2));
  }
  EXPECT_EQ(d.WarpYarnFiles[5][1], "");
  // Slots and sequence are exchanged together: the threads keep the yarn they had, and only the
  // slot number behind it changes.
  EXPECT_EQ(d.WarpSequence[1], 2);
  EXPECT_EQ(d.WarpSequence[2], 1);
  // Entry 6 repeats entry 2 of the four, which now holds 1.
  EXPECT_EQ(d.WarpSequence[6], 1);  // the refilled tail
  // The beam belongs to the slot and moves with it, from 1 to 2.
  EXPECT_EQ(d.WarpBeams[2], 4);

  // Slot 5 of 4: refused before anything moves.
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"5", "1"};
  EXPECT_FALSE(model.AskAndExchangeSlots(Warp));
  EXPECT_EQ(ui.Messages.back(), "Vous avez saisi un numéro de couleur supérieur au nombre de couleurs de chaîne.");
  EXPECT_EQ(d.WarpYarnFiles[0][0], "0-0.fil");
  EXPECT_EQ(d.WarpSequence[0], 0);

  // No, or a cancelled number, asks nothing further.
  ui.Answers = {TAnswer::No};
  ui.InputCaptions.clear();
  EXPECT_FALSE(model.AskAndExchangeSlots(Weft));
  EXPECT_TRUE(ui.InputCaptions.empty());
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"1", std::nullopt};
  EXPECT_FALSE(model.AskAndExchangeSlots(Weft));
  EXPECT_EQ(d.WeftYarnFiles[0][0], "0-w0.fil");
}

TEST_F(ColourwayModelFixture, NamesFollowTheSameNameSettingAndTheBlanketDiagonal) {
  auto& d = dm.Doc();
  // With the setting on, naming one side names the other. The blanket's diagonal cell, where a
  // colourway meets itself, takes the name too.
  dm.Settings.BlanketSameName = true;
  model.SetName(Weft, 2, "Été");
  EXPECT_EQ(d.ColourwayWarpNames[2], "Été");
  EXPECT_EQ(d.BlanketCellNames[2][2], "Été");
  dm.Settings.BlanketSameName = false;
  model.SetName(Warp, 3, "Hiver");
  EXPECT_EQ(d.ColourwayWeftNames[3], "V3");
  // With the setting off the warp is now "Hiver" and the weft still "V3", so the diagonal has no
  // common name; it gets one only when the weft is given the same name.
  EXPECT_TRUE(d.BlanketCellNames[3][3].empty());
  model.SetName(Weft, 3, "Hiver");
  EXPECT_EQ(d.BlanketCellNames[3][3], "Hiver");
}

TEST_F(ColourwayModelFixture, OpeningShowsTheSlotsTheSequencesUse) {
  auto& d = dm.Doc();
  // Both counts are set wrong on purpose, one too high and one too low. Opening recomputes them
  // from the sequences, whose highest slots are 3 and 1.
  d.WarpColourCount = 9;
  d.WeftColourCount = 1;
  model.OpenEditor();
  EXPECT_EQ(d.WarpColourCount, 4);
  EXPECT_EQ(d.WeftColourCount, 2);
  EXPECT_TRUE(ui.Messages.empty());
  // The two weft slots in use now exceed the limit of 1, which brings a warning when the editor
  // opens.
  dm.Settings.MaxWeftColours = 1;
  model.OpenEditor();
  EXPECT_EQ(ui.Messages.back(), "Attention vous avez un nombre de trames supérieur à ce que vos métiers peuvent accepter !");
}

TEST_F(ColourwayModelFixture, ClosingCopiesOnlyTheSlotsThatHoldAYarn) {
  auto& d = dm.Doc();
  d.CurrentColourway = 2;
  // Only the text is removed and the slot keeps its colour 201, so the check shows that the text
  // decides whether a colour is copied.
  d.WarpYarnFiles[2][1].clear();
  d.WarpColours.fill(7);
  d.WeftColours.fill(7);
  model.CloseEditor();
  EXPECT_EQ(d.WarpColours[0], 200u);
  EXPECT_EQ(d.WarpColours[1], 7u);
  EXPECT_EQ(d.WarpColours[3], 203u);
  EXPECT_EQ(d.WarpColours[4], 7u);  // beyond the slots shown
  EXPECT_EQ(d.WeftColours[1], 251u);
  EXPECT_EQ(log.Draws, 1);
  EXPECT_EQ(log.ColourBoxes, 1);
}

// The colourway is given explicitly and need not be the current one. Only the two weft slots in
// use are filled, and the neighbouring colourway 2 stays as it was.
TEST_F(ColourwayModelFixture, WarpYarnsGoToTheWeftSlotsOfTheGivenColourway) {
  auto& d = dm.Doc();
  model.CopySide(Warp, 3);
  EXPECT_EQ(d.WeftYarnFiles[3][1], "3-1.fil");
  EXPECT_EQ(d.ColourwayWeftColours[3][1], 301u);
  EXPECT_EQ(d.WeftYarnFiles[3][2], "");  // two weft slots
  EXPECT_EQ(d.WeftYarnFiles[2][0], "2-w0.fil");
}

// ---- drops ----

// A yarn file of one colour (a plain yarn) under name.
std::string PutPlainYarn(ColourwayModelFixture& f, const std::string& relative, const std::string& name) {
  fixture::TYarn y;
  y.Colours = 1;
  fixture::TOut o = y.Head();
  fixture::PutCompressedPicture(o, 4, 3, 9);
  const std::string path = f.dir + relative;
  EXPECT_TRUE(WriteFileAtomic(path, o.b));
  f.dm.YarnFileList.push_back({name, path});
  return path;
}

// Entries are addressed by their position in the list, so the first colour added in a test is
// number 0.
void AddLibraryColour(TDM& dm, const std::string& name, long double L, long double a, long double b) {
  auto e = std::make_unique<TColorLib>();
  e->Name = name;
  e->L = L;
  e->A = a;
  e->B = b;
  dm.ColourLibraries.push_back(std::move(e));
}

TEST_F(ColourwayModelFixture, ALibraryColourRecoloursAPlainYarnAndNamesIt) {
  const std::string plain = PutPlainYarn(*this, "uni.fil", "uni");
  // The trailing blanks are there on purpose: the slot's name must come out without them.
  AddLibraryColour(dm, "Rouge 18  ", 50, 40, 20);
  ASSERT_TRUE(model.DropYarnFile(Warp, 1, 2, plain, false));
  const TColor before = model.DisplayColour(Warp, 1, 2);
  EXPECT_TRUE(model.DropLibraryColour(Warp, 1, 2, 0, false));
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(model.YarnText(Warp, 1, 2), "Rouge 18");
  const TParamYarnImage& y = model.Record(Warp, 1, 2);
  // Recolouring turns the slot into a virtual yarn, because its colour no longer agrees with the
  // file it was loaded from. The record holds the library's L, a and b converted to bytes.
  EXPECT_TRUE(y.IsVirtual);
  EXPECT_EQ(y.ColourCount, 1);
  EXPECT_EQ(y.Colours[0][0], LabLToByte(50));
  EXPECT_EQ(y.Colours[0][1], LabABToByte(40));
  EXPECT_NE(model.DisplayColour(Warp, 1, 2), before);
  EXPECT_EQ(dm.Doc().CurrentColourway, 0);  // no preview
}

TEST_F(ColourwayModelFixture, ALibraryColourOnAYarnThatIsNotPlainAsksFirst) {
  const std::string twoColours = PutYarn("deux.fil", "deux");
  AddLibraryColour(dm, "Bleu", 30, -10, -40);
  ASSERT_TRUE(model.DropYarnFile(Weft, 0, 1, twoColours, false));
  const TColor colour = model.DisplayColour(Weft, 0, 1);
  ui.Answers = {TAnswer::No};
  // No is answered with preview on, and text, colour and colour count must all stay: the question
  // comes before the first change.
  EXPECT_FALSE(model.DropLibraryColour(Weft, 0, 1, 0, true));
  EXPECT_EQ(ui.Questions.back().text,
            "Le fil de destination n'est pas un fil uni, seule la couleur des fils unis peut être changée, le "
            "transformer en fil uni ?");
  EXPECT_EQ(model.YarnText(Weft, 0, 1), twoColours);
  EXPECT_EQ(model.DisplayColour(Weft, 0, 1), colour);
  EXPECT_EQ(model.Record(Weft, 0, 1).ColourCount, 2);

  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(model.DropLibraryColour(Weft, 0, 1, 0, false));
  // After Yes the two colours are reduced to one, so a further library colour would find a plain
  // yarn.
  EXPECT_EQ(model.Record(Weft, 0, 1).ColourCount, 1);
  EXPECT_EQ(model.YarnText(Weft, 0, 1), "Bleu");
}

// The slot has a text from the fixture but a cleared record with no colours, so the drop replaces
// the name and leaves the record without a colour.
TEST_F(ColourwayModelFixture, ALibraryColourOnAnEmptySlotOnlyNamesIt) {
  AddLibraryColour(dm, "Vert", 60, -30, 10);
  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(model.DropLibraryColour(Warp, 2, 3, 0, false));
  EXPECT_EQ(model.YarnText(Warp, 2, 3), "Vert");
  EXPECT_EQ(model.Record(Warp, 2, 3).ColourCount, 0);  // no picture to recolour
  // One colour was added, so index 1 is just past the end and the drop is refused.
  EXPECT_FALSE(model.DropLibraryColour(Warp, 2, 3, 1, false));  // past the library
}

TEST_F(ColourwayModelFixture, ADroppedYarnFileThatDoesNotLoadChangesNothing) {
  const std::string missing = dir + "absent.fil";
  dm.DraggedYarnFile = missing;
  EXPECT_FALSE(model.DropYarnFile(Warp, 1, 1, missing, true));
  EXPECT_EQ(ui.Messages.back(), "Fil " + missing + " non trouvé !");
  EXPECT_EQ(model.YarnText(Warp, 1, 1), "1-1.fil");
  EXPECT_EQ(model.DisplayColour(Warp, 1, 1), 101u);
  // The drag is over whether or not the drop succeeds, so the path being dragged is cleared here
  // too. The failed drop also leaves the active colourway at 0 although preview was on.
  EXPECT_TRUE(dm.DraggedYarnFile.empty());
  EXPECT_EQ(dm.Doc().CurrentColourway, 0);

  const std::string path = PutYarn("bon.fil", "bon");
  EXPECT_TRUE(model.DropYarnFile(Warp, 3, 1, path, true));
  EXPECT_EQ(model.YarnText(Warp, 3, 1), path);
  EXPECT_EQ(model.DisplayColour(Warp, 3, 1), FileColour(path));
  // Preview on: the dropped colourway is the active one.
  EXPECT_EQ(dm.Doc().CurrentColourway, 3);
  EXPECT_EQ(dm.Doc().WarpColourway, 3);
  EXPECT_EQ(dm.Doc().WeftColourway, 3);
}

TEST_F(ColourwayModelFixture, ASlotDroppedOnItselfIsRefused) {
  // The target comes first in the arguments, then the source, then the preview flag. Both are the
  // same slot here, and the refusal is silent.
  EXPECT_FALSE(model.DropSlot(Warp, 1, 1, Warp, 1, 1, false));
  EXPECT_EQ(model.YarnText(Warp, 1, 1), "1-1.fil");
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(ColourwayModelFixture, AVirtualWarpSlotDroppedOnTheWeftCopiesItsDefinition) {
  MakeVirtual(Warp, 2, 0, "Chiné rouge");
  TColor colour = 0;
  // Builds the pictures and yields the display colour, which is stored by hand so that the drop
  // has a definite colour to carry over.
  BuildVirtualYarnImages(model.Record(Warp, 2, 0), colour, dm.YarnContext());
  model.DisplayColour(Warp, 2, 0) = colour;
  EXPECT_TRUE(model.DropSlot(Weft, 4, 1, Warp, 2, 0, false));
  EXPECT_EQ(model.YarnText(Weft, 4, 1), "Chiné rouge");
  // A virtual yarn has no file to load from, so its record is copied to the target together with
  // text and colour.
  EXPECT_TRUE(model.IsVirtual(Weft, 4, 1));
  EXPECT_EQ(model.Record(Weft, 4, 1).Colours[0], model.Record(Warp, 2, 0).Colours[0]);
  EXPECT_EQ(model.DisplayColour(Weft, 4, 1), colour);
}

TEST_F(ColourwayModelFixture, APlainSlotDroppedElsewhereLoadsTheSourcesFile) {
  const std::string path = PutYarn("a/coton.fil", "coton");
  ASSERT_TRUE(model.DropYarnFile(Warp, 0, 0, path, false));
  EXPECT_TRUE(model.DropSlot(Warp, 4, 3, Warp, 0, 0, false));
  EXPECT_EQ(model.YarnText(Warp, 4, 3), path);
  EXPECT_EQ(model.DisplayColour(Warp, 4, 3), FileColour(path));

  // The source's file is gone: the target's text empties and a message says which.
  EXPECT_FALSE(model.DropSlot(Weft, 0, 0, Warp, 1, 1, false));
  EXPECT_EQ(model.YarnText(Weft, 0, 0), "");
  EXPECT_EQ(ui.Messages.back(), "Fil 1-1.fil non trouvé !");
  // An empty source slot gives nothing.
  model.YarnText(Warp, 2, 2).clear();
  // With no text there is nothing to load, so the drop is refused before the target is touched.
  EXPECT_FALSE(model.DropSlot(Warp, 3, 2, Warp, 2, 2, false));
  EXPECT_EQ(model.YarnText(Warp, 3, 2), "3-2.fil");
}

}  // namespace
