/*
 * Drives the file commands on a live document, with scripted dialogs and a main window that only
 * records what it is told. A test queues file names in ui.FileAnswers and button answers in
 * ui.Answers, calls a command, then compares the document, the bytes on disk and the recorded
 * calls. With no file name queued, a file dialog counts as cancelled. Many tests start from a
 * saved six-shaft fabric, to prove that a new, imported or refused fabric leaves the saved file as
 * it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "document/DM.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "shell/CloseQuery.h"
#include "shell/FileCommands.h"
#include "document/MainWindowHooks.h"
#include "../support/SmallTisFile.h"

namespace fs = std::filesystem;

namespace {

// What the commands tell the main window.
struct TRecordingHooks : IMainWindowHooks {
  // The transparent comparator allows lookups by string_view without building a string. Reading
  // with [] adds a false entry for a missing name, so a test that must prove a call never came
  // uses count instead.
  std::map<std::string, bool, std::less<>> Enabled, PartVisible, PanelVisible;
  std::string Caption;
  std::vector<std::string> Recent;
  std::map<int, std::string> Status;
  // The object registers itself as the global hooks and the destructor takes it out again, so no
  // pointer to a finished test's hooks is left behind.
  TRecordingHooks() { SetMainWindowHooks(this); }
  ~TRecordingHooks() override { SetMainWindowHooks(nullptr); }
  void SetActionEnabled(std::string_view a, bool e) override { Enabled[std::string(a)] = e; }
  void SetRibbonPartVisible(std::string_view p, bool v) override { PartVisible[std::string(p)] = v; }
  void SetPanelVisible(std::string_view p, bool v) override { PanelVisible[std::string(p)] = v; }
  void SetWindowCaption(const std::string& c) override { Caption = c; }
  void AddRecentFile(const std::string& p) override { Recent.push_back(p); }
  void SetStatusText(int panel, const std::string& t) override { Status[panel] = t; }
  std::vector<std::string> Executed;
  void ExecuteAction(std::string_view a) override { Executed.emplace_back(a); }
};

class FileCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name make the folder unique, so test processes running side by side do
    // not share files. It is still emptied first, since an earlier run with the same id may have
    // left one.
    folder_ = fs::temp_directory_path() / ("filecmds-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "yarns" / "Yarns");
    dm.Settings.DefaultYarnFolder = (folder_ / "yarns").string() + "/";
    files = std::make_unique<TFileCommands>(dm);
  }
  void TearDown() override {
    files.reset();
    fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // An unreadable file gives an empty vector, so a saved fabric that has vanished fails the
  // comparison with its earlier bytes instead of crashing the test.
  TBytes Bytes(const std::string& path) const { return ReadFileBytes(path).value_or(TBytes{}); }
  // A saved dobby fabric of six shafts in twill, and the commands' history cleared.
  std::string SavedTwill(const std::string& name) {
    // The assistant stays installed after this helper, so a later NewDobby in the same test again
    // yields the six-shaft twill.
    files->DobbyWizard = [this] { return SixShaftTwill(); };
    EXPECT_TRUE(files->NewDobby());
    std::string path = Path(name);
    // Saved through dm directly, so no file dialog is used up. The document now has a path, which
    // later commands must clear or keep.
    EXPECT_TRUE(dm.SaveFabricFile(path));
    // Tests count dialogs and questions from zero after this. The records in hooks are not
    // cleared; a test that checks them exactly does so itself.
    ui.FileDialogs.clear();
    ui.Questions.clear();
    return path;
  }
  // Plays the assistant: it fills in only the shaft count and the peg plan, and returns true for
  // accepted. The picks and the drafting are left for NewDobby to derive.
  bool SixShaftTwill() {
    auto& d = dm.Doc();
    d.ShaftCount = 6;
    ResizeMatrix(d.PegPlan, 6, 6);
    // Adding 6 keeps the left side of % from going negative. Pick 0 gives 0 0 0 1 1 1 and pick 1
    // gives 1 0 0 0 1 1: the same group of three, moved one shaft per pick.
    for (int p = 0; p < 6; ++p)
      for (int s = 0; s < 6; ++s) d.PegPlan[p][s] = std::uint8_t((s - p + 6) % 6 >= 3);
    return true;
  }

  TScopedScriptedUI ui;
  TRecordingHooks hooks;
  // Declared after ui and hooks, so it is destroyed while both still exist. The commands object
  // works on this dm and is freed earlier, in TearDown.
  TDM dm{std::make_unique<TFabricDocument>(7)};
  std::unique_ptr<TFileCommands> files;
  fs::path folder_;
};

TEST(PegPlanFromPicture, WhiteIsLoweredAnythingElseRaisedBottomRowFirstMirroredAtRight) {
  // Top row 255 254 0, bottom row 255 255 128.
  TGreyPicture p{3, 2, {255, 254, 0, 255, 255, 128}};
  // Only 255 gives 1; 254 already gives 0. The bottom row 255 255 128 becomes the first pick, 1 1
  // 0, and the top row 255 254 0 the second, 1 0 0.
  EXPECT_EQ(PegPlanFromPicture(p, false), (TMatrix{{1, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(PegPlanFromPicture(p, true), (TMatrix{{0, 1, 1}, {0, 0, 1}}));
  TGreyPicture white{2, 2, {255, 255, 255, 255}};
  EXPECT_EQ(PegPlanFromPicture(white, false), (TMatrix{{1, 1}, {1, 1}}));
}

TEST(PegPlanFromPicture, WidthIsCutToTheCardsShaftsFromTheFirstShaftsSide) {
  TGreyPicture wide{300, 1, std::vector<std::uint8_t>(300, 255)};
  wide.Pixels[0] = 0;    // leftmost column
  wide.Pixels[299] = 0;  // rightmost column
  // Both are cut to 256 shafts, counted from the first shaft's side. Unmirrored, columns 0 to 255
  // stay and the dark column 299 is lost; mirrored, columns 299 down to 44 stay and the dark
  // column 0 is lost.
  TMatrix left = PegPlanFromPicture(wide, false), right = PegPlanFromPicture(wide, true);
  ASSERT_EQ(left[0].size(), 256u);
  EXPECT_EQ(left[0][0], 0);
  EXPECT_EQ(left[0][255], 1);
  EXPECT_EQ(right[0][0], 0);  // the right edge is the first shaft
  EXPECT_EQ(right[0][255], 1);
  TGreyPicture cut{2, 2, {0}};
  // Two by two needs four pixels and only one is given: the picture is refused before any missing
  // pixel is read.
  EXPECT_THROW(PegPlanFromPicture(cut, false), ERefusedValue);
}

TEST_F(FileCommands, NewDobbyGivesTheStartSequencesAndAStraightDraft) {
  files->DobbyWizard = [this] { return SixShaftTwill(); };
  ASSERT_TRUE(files->NewDobby());
  const auto& d = dm.Doc();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_TRUE(d.WeaveMatrix.empty());
  EXPECT_EQ(d.DentingRepeat, 4);
  // The repeat of four reads 0 0 1 1, and the check over eight entries shows that it is continued
  // past its end.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Denting[i], (i % 4) / 2) << i;
  for (auto r : {d.WarpRepeat, d.WeftRepeat, d.RegulatorRepeat, d.DensityRepeat, d.ColourwayCount}) EXPECT_EQ(r, 1);
  EXPECT_EQ(d.DraftingRepeat, 6);
  EXPECT_EQ(d.PegPlanPicks, 6);
  // Twelve entries are two repeats of six, so the straight draft must also be filled beyond
  // DraftingRepeat.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.Drafting[i], i % 6) << i;
  EXPECT_EQ(d.FabricFileName, "Nouveau tissu 1");
  EXPECT_TRUE(d.FabricFilePath.empty());
  EXPECT_FALSE(dm.Modified());
  EXPECT_EQ(hooks.Caption, "Vexa-Weave - Nouveau tissu 1");
  EXPECT_TRUE(hooks.Enabled["ActSave"]);
  EXPECT_TRUE(hooks.Enabled["ActExportImage"]);
  EXPECT_FALSE(hooks.PartVisible["JacquardToolbar"]);
  EXPECT_FALSE(hooks.PanelVisible["WizardToolbox"]);
  // The new fabric's workspace opens: the technical section.
  EXPECT_EQ(hooks.Executed, std::vector<std::string>{"ActTechnique"});

  // A cancelled assistant changes nothing.
  files->DobbyWizard = [] { return false; };
  hooks.Caption.clear();
  EXPECT_FALSE(files->NewDobby());
  EXPECT_TRUE(hooks.Caption.empty());
  EXPECT_EQ(hooks.Executed.size(), 1u);
  EXPECT_EQ(d.ShaftCount, 6);
}

TEST_F(FileCommands, NewJacquardAfterDobbyHasTheTwoByTwoCardAndNoShafts) {
  files->DobbyWizard = [this] { return SixShaftTwill(); };
  // The dobby fabric comes first so that its six shafts and its drafting would show if the
  // jacquard kept them.
  ASSERT_TRUE(files->NewDobby());
  hooks.Enabled.clear();
  hooks.Executed.clear();
  ASSERT_TRUE(files->NewJacquard());  // no assistant: the start-up fabric
  EXPECT_EQ(hooks.Executed, std::vector<std::string>{"ActTechnique"});
  const auto& d = dm.Doc();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.PegPlanPicks, 2);
  EXPECT_EQ(d.DraftingRepeat, 2);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
  EXPECT_EQ(d.WarpColourCount, 1);
  EXPECT_EQ(d.WeftColourCount, 1);
  EXPECT_TRUE(hooks.PartVisible["JacquardToolbar"]);
  EXPECT_TRUE(hooks.Enabled["ActImportColorado"]);
  // The map was cleared above, so a count of zero means the action was not touched at all, which
  // is different from being switched off.
  EXPECT_FALSE(hooks.Enabled.count("ActExportImage"));
  // And a dobby fabric after it: no card, a straight draft over the shafts.
  ASSERT_TRUE(files->NewDobby());
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_TRUE(d.WeaveMatrix.empty());
  EXPECT_EQ(d.ShaftCount, 6);
  EXPECT_EQ(d.Drafting[5], 5);
}

TEST_F(FileCommands, SaveOfANewFabricAsksForANameSaveOfANamedOneDoesNot) {
  files->DobbyWizard = [this] { return SixShaftTwill(); };
  ASSERT_TRUE(files->NewDobby());
  EXPECT_FALSE(files->Save());  // runs Save As, cancelled
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_TRUE(ui.FileDialogs[0].Save);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Sauver un tissu");
  EXPECT_EQ(ui.FileDialogs[0].Folder, dm.Settings.DefaultYarnFolder);
  EXPECT_TRUE(dm.Doc().FabricFilePath.empty());

  const std::string path = Path("twill.zqf");
  ui.FileAnswers = {path};
  ASSERT_TRUE(files->Save());
  EXPECT_EQ(dm.Doc().FabricFilePath, path);
  // Saving replaces the provisional name with the file's own, and the recent list and status panel
  // 3 follow it.
  EXPECT_EQ(dm.Doc().FabricFileName, "twill.zqf");
  EXPECT_EQ(hooks.Recent.back(), path);
  EXPECT_EQ(hooks.Status[3], "twill.zqf");
  EXPECT_EQ(files->SaveDialogFileName(), path);

  // With the file removed, its presence after the next Save proves that it was really written
  // again.
  fs::remove(path);
  ASSERT_TRUE(files->Save());  // the same file again, no dialog
  EXPECT_EQ(ui.FileDialogs.size(), 2u);
  EXPECT_TRUE(FileExists(path));

  // Save As proposes the name and writes elsewhere.
  ui.FileAnswers = {Path("copy.zqf")};
  ASSERT_TRUE(files->SaveAs());
  // The dialog is offered the full path of the current file, not just its name.
  EXPECT_EQ(ui.FileDialogs.back().FileName, path);
  EXPECT_EQ(dm.Doc().FabricFilePath, Path("copy.zqf"));
}

TEST_F(FileCommands, AnImportThenSaveAsksForANameAndLeavesTheOpenedFileWhole) {
  const std::string path = SavedTwill("opened.zqf");
  const TBytes before = Bytes(path);
  ASSERT_TRUE(files->Import([this] {
    // The callback only edits the document and reports success; clearing the path and marking the
    // fabric modified is the work of Import itself.
    dm.Doc().WarpColourCount = 3;
    return true;
  }));
  EXPECT_TRUE(dm.Doc().FabricFilePath.empty());
  EXPECT_TRUE(dm.Modified());
  EXPECT_FALSE(files->Save());
  // One dialog means that Save turned into Save As, which was then cancelled, so nothing reached
  // the opened file.
  EXPECT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(Bytes(path), before);
  // A failed import counts as nothing happened.
  dm.SetModified(false);
  // The successful import cleared the path; it is put back by hand to see that a failed one leaves
  // it alone.
  dm.Doc().FabricFilePath = path;
  EXPECT_FALSE(files->Import([] { return false; }));
  EXPECT_EQ(dm.Doc().FabricFilePath, path);
}

TEST_F(FileCommands, WifExportThenImportOverAnOpenFabricLeavesItsFileToSaveAs) {
  const std::string path = SavedTwill("base.zqf");
  const TBytes before = Bytes(path);
  const TMatrix plan = dm.Doc().PegPlan;
  ui.FileAnswers = {Path("twill.wif")};
  ASSERT_TRUE(files->ExportWif());
  EXPECT_EQ(ui.FileDialogs.back().Filter, "Weaving Information File|*.wif");
  // Opened again so that the import runs over a fabric with a file behind it, the case where a
  // plain Save could overwrite that file.
  ASSERT_TRUE(files->OpenRecent(path));
  ui.FileAnswers = {Path("twill.wif")};
  ASSERT_TRUE(files->ImportWif());
  EXPECT_EQ(dm.Doc().PegPlan, plan);
  EXPECT_TRUE(dm.Doc().FabricFilePath.empty());
  // An explicit nullopt is a cancelled dialog, the same as an empty queue.
  ui.FileAnswers = {std::nullopt};
  EXPECT_FALSE(files->Save());
  EXPECT_TRUE(ui.FileDialogs.back().Save);
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(FileCommands, XmlExportThenImportGivesThePegPlanBackAsAnUnsavedFabric) {
  const std::string path = SavedTwill("xml.zqf");
  const TMatrix plan = dm.Doc().PegPlan;
  // The exchange goes through the report tables of the database.
  ForceDirectories(Path("db"));
  ASSERT_TRUE(dm.OpenDatabase(Path("db")));
  ui.FileAnswers = {Path("twill.xml")};
  ASSERT_TRUE(files->ExportXml());
  ASSERT_TRUE(FileExists(Path("twill.xml")));
  // One cell is flipped after the export, so the plan can match again only if the import really
  // brings it back from the file.
  dm.Doc().PegPlan[0][0] ^= 1;
  ui.FileAnswers = {Path("twill.xml")};
  ASSERT_TRUE(files->ImportXml());
  EXPECT_EQ(dm.Doc().PegPlan, plan);
  EXPECT_TRUE(dm.Doc().FabricFilePath.empty());
  EXPECT_TRUE(dm.Modified());
  EXPECT_EQ(ui.FileDialogs.back().Filter, "XML|*.xml");
}

TEST_F(FileCommands, UnsavedEditsAreAskedAboutBeforeOpenNewAndQuit) {
  const std::string path = SavedTwill("edited.zqf");
  const TBytes saved = Bytes(path);
  // The snapshot comes before the edit, as in an editing command. The pair leaves the document
  // modified, which the questions below depend on.
  dm.TakeUndoSnapshot();
  dm.Doc().PegPlan[0][0] ^= 1;

  ui.Answers = {TAnswer::Cancel};
  EXPECT_FALSE(files->Open());
  // Cancel must end the command before the file dialog appears, not after a file was chosen.
  EXPECT_TRUE(ui.FileDialogs.empty());
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].buttons, TMsgButtons::YesNoCancel);
  EXPECT_NE(ui.Questions[0].text.find("edited.zqf"), std::string::npos);
  ui.Answers = {TAnswer::Cancel};
  EXPECT_FALSE(files->NewDobby());
  EXPECT_EQ(ui.Questions.size(), 2u);
  EXPECT_TRUE(dm.Modified());
  ui.Questions.clear();

  // Quit: Yes to the confirmation, No to saving: the program closes, the file stays as saved.
  std::string dir = Path("cfg") + "/";
  TCloseQuery quit;
  // This query has no recent lists, window callbacks or temp folder set, and Run must still
  // complete without them.
  quit.ConfirmText = "VOULEZ-VOUS QUITTER VEXA-WEAVE ?";
  quit.Folders = TSettingsFolders{dir, dir, dir};
  ForceDirectories(dir);
  quit.QueryUnsavedChanges = [this] { return files->QueryUnsavedChanges(); };
  // Answers are taken in order: the first goes to the quit confirmation, the second to the
  // unsaved-changes question.
  ui.Answers = {TAnswer::Yes, TAnswer::Cancel};
  EXPECT_FALSE(quit.Run());
  ui.Answers = {TAnswer::Yes, TAnswer::No};
  EXPECT_TRUE(quit.Run());
  // Two runs with two questions each, counted from the clear above.
  EXPECT_EQ(ui.Questions.size(), 4u);
  EXPECT_EQ(Bytes(path), saved);

  // Yes saves first, then the other fabric opens.
  const std::string other = SavedTwill("other.zqf");
  // Reading the file again drops the flipped cell, so the article text below is the only
  // difference that the Yes can save.
  ASSERT_TRUE(files->OpenRecent(path));
  dm.TakeUndoSnapshot();
  dm.Doc().ArticleTexts[1] = "changed";
  ui.Answers = {TAnswer::Yes};
  ui.FileAnswers = {other};
  ASSERT_TRUE(files->Open());
  EXPECT_NE(Bytes(path), saved);
  EXPECT_EQ(dm.Doc().FabricFilePath, other);
  EXPECT_FALSE(dm.Modified());
}

TEST_F(FileCommands, PegPlanCardRefusedWhole) {
  SavedTwill("card.zqf");
  // Five is the last of six shafts, numbered from 0, so this entry lies out of range once the
  // two-shaft card is loaded.
  dm.Doc().Drafting[0] = 5;
  const TMatrix plan = dm.Doc().PegPlan;
  // The numbers are stored low byte first: 0x2C and 1 make 44 + 256 = 300.
  TBytes bad = {2, 0, 0, 0, 0x2C, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // 300 shafts
  ASSERT_TRUE(WriteFileAtomic(Path("bad.crd"), bad));
  ui.FileAnswers = {Path("bad.crd")};
  EXPECT_THROW(files->OpenPegPlanCard(), EWeaveError);
  // The exception must come before any change to the document: a half-loaded card would leave a
  // shaft count that disagrees with the plan.
  EXPECT_EQ(dm.Doc().ShaftCount, 6);
  EXPECT_EQ(dm.Doc().PegPlan, plan);

  // A good card of two shafts: the drafting follows.
  TFabricDocument small;
  small.ShaftCount = 2;
  small.PegPlanPicks = 2;
  small.PegPlan = {{0, 1}, {1, 0}};
  ASSERT_TRUE(WriteFileAtomic(Path("plain.crd"), WritePegPlanCard(small)));
  ui.FileAnswers = {Path("plain.crd")};
  ASSERT_TRUE(files->OpenPegPlanCard());
  EXPECT_EQ(dm.Doc().ShaftCount, 2);
  EXPECT_EQ(dm.Doc().PegPlan, small.PegPlan);
  // With two shafts the highest index is 1, so the 5 is clamped to 1.
  EXPECT_EQ(dm.Doc().Drafting[0], 1);
  EXPECT_EQ(dm.Doc().Drafting[5], 1);
  // This entry held 0, which clamping alone would keep. It becomes 1 because the sequence past the
  // repeat of six is copied again from its start, now 1.
  EXPECT_EQ(dm.Doc().Drafting[6], 1);  // the tail is refilled
  EXPECT_TRUE(dm.Modified());

  ui.FileAnswers = {Path("saved.crd")};
  ASSERT_TRUE(files->SavePegPlanCard());
  // Read back through the card reader, so the check covers the plan and not the exact bytes.
  EXPECT_EQ(ReadPegPlanCard(Bytes(Path("saved.crd"))).PegPlan, small.PegPlan);
}

TEST_F(FileCommands, PegPlanFromAPictureClampsTheDraftingToTheNewWidth) {
  SavedTwill("picture.zqf");
  files->PictureLoader = [](const std::string&) { return std::optional<TGreyPicture>(TGreyPicture{3, 1, {0, 255, 0}}); };
  dm.Settings.FirstShaftAtRight = false;
  ui.FileAnswers = {Path("weave.png")};
  ASSERT_TRUE(files->PegPlanFromPictureFile());
  EXPECT_EQ(dm.Doc().ShaftCount, 3);
  EXPECT_EQ(dm.Doc().PegPlanPicks, 1);
  EXPECT_EQ(dm.Doc().PegPlan, (TMatrix{{0, 1, 0}}));
  // Three shafts leave 2 as the highest index, so the old value 5 becomes 2.
  EXPECT_EQ(dm.Doc().Drafting[5], 2);
  // Cancelled: nothing happens, not even the snapshot.
  dm.SetModified(false);
  // The one queued file name was used up above, so this dialog is cancelled although the picture
  // loader is still there.
  EXPECT_FALSE(files->PegPlanFromPictureFile());
  EXPECT_FALSE(dm.Modified());
}

TEST_F(FileCommands, ColorweaveImportAsksTheFileReplacesTheFabricAndShowsIts2DDesign) {
  const std::string path = SavedTwill("base.zqf");
  ASSERT_TRUE(WriteFileAtomic(Path("small.tis"), fixture::SmallTisFile()));
  // Creating the base fabric already recorded enabled actions and an opened workspace; both are
  // cleared so that what follows comes from the import.
  hooks.Enabled.clear();
  hooks.Executed.clear();
  ui.FileAnswers = {Path("small.tis")};
  ASSERT_TRUE(files->ImportColorweave());
  EXPECT_EQ(ui.FileDialogs.back().Title, "Importer un fichier Colorweave");
  EXPECT_EQ(ui.FileDialogs.back().Filter, "Fichier Tissu Lectra|*.tis");
  EXPECT_EQ(dm.Doc().ShaftCount, 8);
  EXPECT_EQ(dm.Doc().PegPlan[0], (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(dm.Doc().PegPlan[7], (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_TRUE(dm.Doc().FabricFilePath.empty());
  EXPECT_TRUE(hooks.Enabled["ActShowDesigner"]);
  EXPECT_EQ(hooks.Executed, std::vector<std::string>{"ActShowDesigner"});
  // A cut file is refused: the fabric and its file stay.
  ASSERT_TRUE(files->OpenRecent(path));
  TBytes cut = fixture::SmallTisFile();
  // Losing a single byte at the end is enough for a refusal.
  cut.pop_back();
  ASSERT_TRUE(WriteFileAtomic(Path("cut.tis"), cut));
  ui.FileAnswers = {Path("cut.tis")};
  // Unlike the peg plan card, a bad file here gives false and no exception reaches the caller.
  EXPECT_FALSE(files->ImportColorweave());
  EXPECT_EQ(dm.Doc().FabricFilePath, path);
  EXPECT_EQ(dm.Doc().ShaftCount, 6);
  // Still the one entry from the good import: neither reopening a recent file nor the refused
  // import opens a view.
  EXPECT_EQ(hooks.Executed.size(), 1u);
}

TEST_F(FileCommands, ColoradoImportShowsItsOwnDialogWithoutFilter) {
  ui.FileAnswers = {std::nullopt};
  EXPECT_FALSE(files->ImportColorado());
  // The dialog is recorded even when cancelled, so its title and filter can be checked without a
  // Colorado file.
  EXPECT_EQ(ui.FileDialogs.back().Title, "Importer un fichier Colorado");
  EXPECT_TRUE(ui.FileDialogs.back().Filter.empty());
}

}  // namespace
