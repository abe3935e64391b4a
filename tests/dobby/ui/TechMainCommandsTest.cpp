// The main window's technical-section commands driven through their
// actions and the selection pop-up, with scripted answers and dialogs.
#include "dobby/TechMainCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "dobby/DrawDown.h"
#include "dobby/SelectionDialogsF.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "dobby/TechMainEdit.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"

namespace {

// 4 shafts drafted straight, 8 picks of a 1/3 twill.
void TechMainBuildFabric(TDM& dm) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 4;
  d.PegPlanPicks = 8;
  d.DraftingRepeat = d.DentingRepeat = 4;
  d.TotalEnds = 40;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  ResizeMatrix(d.PegPlan, 8, 4, 1);
  // Each pick gets a single 0 at column p % 4 in a plan filled with 1, so the diagonal runs twice:
  // picks 0 and 4 both have theirs on shaft 0, picks 3 and 7 on shaft 3.
  for (int p = 0; p < 8; ++p) d.PegPlan[p][p % 4] = 0;
  for (int e = 0; e < 4; ++e) d.Drafting[e] = e;
  d.WeftRepeat = d.RegulatorRepeat = 8;
  dm.RepeatAllSequences();
  dm.ComposeWeaveMatrix();
}

// Tests load the twill from a file written beforehand, then trigger actions by name. Modal dialogs
// are answered by replacing TechDialogRunner, questions and input boxes by filling the lists in
// ui, so a script must be in place before the command runs.
class TechMainCommands : public WindowFixture {
protected:
  TechMainCommands() : WindowFixture({"techmain", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "yarns/Yarns");
    {
      // A separate TDM writes the file and is gone at the end of this block, so the dm under test
      // gets the fabric only by loading it.
      TDM writer(std::make_unique<TFabricDocument>(7));
      writer.Settings.DefaultYarnFolder = dir + "yarns";
      TechMainBuildFabric(writer);
      fabric_ = dir + "twill.zqf";
      ASSERT_TRUE(writer.SaveFabricFile(fabric_));
    }
    dm.Settings.DefaultYarnFolder = dir + "yarns";
  }
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    form->resize(1400, 900);
  }
  void TearDown() override {
    // The runner is reached through a shared reference, so a script left in it would answer the
    // dialogs of whatever runs next in this process. Put back the real exec here.
    TechDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  TTechDobbyForm* OpenFixture() {
    // EXPECT is used because an ASSERT cannot return from a function with a result. Callers check
    // the returned pointer for null before they use it.
    EXPECT_TRUE(dm.LoadFabricFile(fabric_));
    Settle();
    return TechDobbyForm;
  }
  void Settle() {
    // Several passes are made because handling one event can post another.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // processEvents does not reliably deliver deferred deletes, so they are sent explicitly; a
    // closed window is really destroyed before the actions are updated.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->Actions().RunUpdates();
  }
  // Runs an action as a click does, after the idle pass.
  void Run(const char* name) {
    form->Actions().RunUpdates();
    // Qt ignores trigger() on a disabled action, so without this check a command that never ran
    // would show up only as a puzzling value later. The ASSERT leaves Run alone; the calling test
    // goes on.
    ASSERT_TRUE(Act(name)->isEnabled()) << name;
    Act(name)->trigger();
    Settle();
  }
  // The first n drafting entries as 0-based shaft numbers, one per end. Drafting must hold at
  // least n entries.
  std::vector<int> Draft(int n) { return std::vector<int>(dm.Doc().Drafting.begin(), dm.Doc().Drafting.begin() + n); }

  std::string fabric_;
};

TEST_F(TechMainCommands, CommandsWhoseWindowsComeLaterStayDisabledAfterAFabricIsOpened) {
  ASSERT_NE(OpenFixture(), nullptr);
  for (auto name : {"ActRepeat", "ActRepeatSmall", "ActRentrageKeybd", "ActConvertToDrawDown", "ActMoveOurdissage",
                    "ActDoublechaine", "ActDraftingLibrary", "ActDraftingWizard"}) {
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
    // Enabling the action from outside must not stick, so a plain setEnabled(true) is tried and
    // the state read again.
    Act(name)->setEnabled(true);
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  }
  for (auto name : {"ActRentrageSuivi", "ActRentragePointe", "ActRentrageAmalgame", "ActReduceShaft", "ActEnvergure",
                    "Actlisses", "ActMirrorDesign", "ActFlipDesign", "ActUndo", "ActSelTool", "ActSelectManually"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  // Without a selection the clipboard and the moves are off.
  for (auto name : {"ActCut", "ActCopy", "ActPasteTech", "ActPasteAt", "ActMoveUp"}) EXPECT_FALSE(Act(name)->isEnabled()) << name;
}

TEST_F(TechMainCommands, SelectAllCopyAndPasteAtPositionWithInsertedPicks) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Run("ActSelectAllWeave");
  EXPECT_TRUE(Act("ActSelect")->isChecked());
  EXPECT_TRUE(tech->View(TTechView::Carton)->SelectionVisible());
  EXPECT_FALSE(tech->View(TTechView::Rentrage)->SelectionVisible());
  // Selection bounds are 0-based and inclusive: 4 shafts and 8 picks end at column 3 and row 7.
  EXPECT_EQ(tech->Selection.LastColumn, 3);
  EXPECT_EQ(tech->Selection.LastRow, 7);
  Run("ActCopy");
  Settle();
  EXPECT_TRUE(Act("ActPasteAt")->isEnabled());
  EXPECT_TRUE(Act("ActCut")->isEnabled());
  // Selection mode off clears the bands: the block commands go off with it.
  Act("ActSelect")->trigger();
  Settle();
  EXPECT_FALSE(tech->View(TTechView::Carton)->SelectionVisible());
  EXPECT_FALSE(Act("ActCut")->isEnabled());
  EXPECT_FALSE(Act("ActMoveUp")->isEnabled());
  // The click on OK closes the dialog without an event loop, so result() already holds the
  // outcome. The cast relies on the paste command opening a TInsertForm.
  TechDialogRunner() = [](QDialog& d) {
    d.findChild<QSpinBox*>("X1Edit")->setValue(1);
    d.findChild<QSpinBox*>("Y2Edit")->setValue(3);
    static_cast<TInsertForm&>(d).InsertItem->setChecked(true);
    d.findChild<QPushButton*>("OKBtn")->click();
    return d.result();
  };
  Run("ActPasteAt");
  // Inserting the 8 copied picks into the 8 existing ones gives 16; pasting over them would not
  // add up to this.
  EXPECT_EQ(dm.Doc().PegPlanPicks, 16);
  EXPECT_TRUE(PasteAtInsert);
  // The typed 1 and 3 are 1-based, so the block starts at column 0, row 2. Copied pick 0 must have
  // its 0 at [2][0], where the original row 2 had it at column 2.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(dm.Doc().PegPlan[2 + p][p % 4], 0) << p;
  Run("ActUndo");
  EXPECT_EQ(dm.Doc().PegPlanPicks, 8);
}

TEST_F(TechMainCommands, TheClipboardStartsEmptyInANewSectionWindow) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Run("ActSelectAllWeave");
  Run("ActCopy");
  EXPECT_TRUE(Act("ActPasteAt")->isEnabled());
  qobject_cast<QMdiSubWindow*>(tech->parentWidget())->close();
  Settle();
  // TechDobbyForm turns null once the window is destroyed. From here tech dangles and must not be
  // used.
  ASSERT_TRUE(TechDobbyForm.isNull());
  Run("ActTechnique");
  ASSERT_FALSE(TechDobbyForm.isNull());
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActPasteAt")->isEnabled());
  EXPECT_EQ(TechMainEdit(*form)->Clip.ClipHeight, 0);
}

TEST_F(TechMainCommands, MovesFollowTheRepeatCountAndTheSectionsPopupRunsItsCommands) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Run("ActSelectAllWeave");
  auto* repeat = qobject_cast<QSpinBox*>(form->Ribbon()->Control("RepeatEdit"));
  ASSERT_NE(repeat, nullptr);
  repeat->setValue(2);
  const TMatrix before = dm.Doc().PegPlan;
  // With a repeat count of 2 one command shifts by two columns, so the 0 of pick 0 goes from
  // column 0 to column 2.
  Run("ActMoveRight");
  EXPECT_EQ(dm.Doc().PegPlan[0][2], before[0][0]);
  // Set again so that the move back does not depend on the count surviving the previous command.
  repeat->setValue(2);
  Run("ActMoveLeft");
  // Full equality also shows that columns pushed past the right edge were not lost.
  EXPECT_EQ(dm.Doc().PegPlan, before);
  // The pop-up binds items 1 to 15 to the section's own commands.
  Run("ActSelTool");
  QMenu* menu = form->findChild<QMenu*>("Selectionpopup");
  ASSERT_NE(menu, nullptr);
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  menu->grab().save(WEAVE_SCREENSHOT_DIR "/Selectionpopup.png");
  // The menu stays open after Run returns, so it has to be hidden by hand before the next step.
  menu->hide();
  QAction* invert = nullptr;
  int items = 0;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) {
      ++items;
      if (a->property("Tag").toInt() == 2) invert = a;
    }
  EXPECT_EQ(items, 15);
  // The pop-up must hold the section's own action object, not a look-alike, so its enabled state
  // and effect are the same.
  ASSERT_EQ(invert, tech->Command("ActInvert"));
  ASSERT_TRUE(invert->isEnabled());
  invert->trigger();
  Settle();
  EXPECT_EQ(dm.Doc().PegPlan[0][0], before[0][0] == 0 ? 1 : 0);
  // Filled on each opening: its own items and headings speak the language chosen since.
  TTranslationStore::Instance().SetLanguage(3);
  Run("ActSelTool");
  menu->hide();
  QStringList texts;
  // Separators are not skipped here, so the text of a heading made as a separator is collected
  // too.
  for (QAction* a : menu->actions()) texts << a->text();
  // The translation store is shared, so the language is put back before the checks.
  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_TRUE(texts.contains("Einfügen...")) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains("Löschen / Einfügen")) << texts.join(", ").toStdString();
}

TEST_F(TechMainCommands, ManualAndPreciseSelectionsSelectWhatWasTyped) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  TechDialogRunner() = [](QDialog& d) {
    auto& f = static_cast<TDobbySelectForm&>(d);
    // Columns 2 to 3 are the ends. Y2Edit takes the first shaft and Y1Edit the last, here 1 to 4.
    f.RentrageItem->setChecked(true);
    f.X1Edit->setValue(2);
    f.X2Edit->setValue(3);
    f.Y2Edit->setValue(1);
    f.Y1Edit->setValue(4);
    d.findChild<QPushButton*>("OKBtn")->click();
    return d.result();
  };
  Run("ActSelectManually");
  EXPECT_TRUE(tech->View(TTechView::Rentrage)->SelectionVisible());
  EXPECT_FALSE(tech->View(TTechView::Carton)->SelectionVisible());
  EXPECT_EQ(ManualSelectionKind, 1);
  EXPECT_EQ(tech->Selection.FirstColumn, 1);
  EXPECT_EQ(tech->Selection.LastColumn, 2);
  // Up on the drafting moves ends 2 and 3 one shaft up.
  Run("ActMoveUp");
  // Only indexes 1 and 2 are selected: their shafts 1 and 2 become 2 and 3, while the first and
  // last ends keep 0 and 3.
  EXPECT_EQ(Draft(4), (std::vector<int>{0, 2, 3, 3}));
  TechDialogRunner() = [](QDialog& d) {
    auto& f = static_cast<TSelectSelForm&>(d);
    f.X1Edit->setValue(2);
    f.X2Edit->setValue(5);
    f.Y2Edit->setValue(3);
    f.Y1Edit->setValue(6);
    d.findChild<QPushButton*>("OKBtn")->click();
    return d.result();
  };
  ui.Messages.clear();
  Run("ActSelectcartonManualy");
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_TRUE(tech->View(TTechView::Armure)->SelectionVisible());
  EXPECT_EQ(tech->Selection.FirstColumn, 1);
  EXPECT_EQ(tech->Selection.LastColumn, 4);
  // Y2Edit again holds the lower bound: rows 3 to 6 as typed become 2 to 5.
  EXPECT_EQ(tech->Selection.FirstRow, 2);
  EXPECT_EQ(tech->Selection.LastRow, 5);
}

TEST_F(TechMainCommands, DraftsAndShaftToolsFromTheRibbon) {
  ASSERT_NE(OpenFixture(), nullptr);
  Run("ActRentragePointe");
  EXPECT_EQ(dm.Doc().DraftingRepeat, 6);
  // The point draft climbs the 4 shafts and comes back without repeating either turning shaft, so
  // the repeat is 4 + 2 = 6 ends.
  EXPECT_EQ(Draft(6), (std::vector<int>{0, 1, 2, 3, 2, 1}));
  Run("ActRentrageSuivi");
  EXPECT_EQ(Draft(4), (std::vector<int>{0, 1, 2, 3}));
  ui.Answers = {TAnswer::No, TAnswer::Yes};
  Run("ActRentrageAmalgame");
  EXPECT_EQ(Draft(4), (std::vector<int>{0, 2, 1, 3}));
  ui.Messages.clear();
  Run("ActEnvergure");
  EXPECT_EQ(ui.Messages.size(), 1u);
  ui.Messages.clear();
  ui.InputAnswers = {std::string("12")};
  // With a zero reed space the command must end in one message and leave the 4 shafts alone, even
  // though an input of 12 is on offer.
  dm.Doc().ReedSpace = 0;
  Run("Actlisses");
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(dm.Doc().ShaftCount, 4);
  ui.Answers = {TAnswer::Yes};
  // Assigning replaces the whole list, so a 12 left over from above cannot be taken for a shaft
  // number. Shafts are typed 1-based.
  ui.InputAnswers = {std::string("1"), std::string("2")};
  const TMatrix before = dm.Doc().PegPlan;
  Run("ActEchangeCadres");
  EXPECT_EQ(dm.Doc().PegPlan[0][1], before[0][0]);
  Run("ActMirrorDesign");
  // The exchange of shafts 0 and 1 also reached the draft, turning 0 2 1 3 into 1 2 0 3; mirrored,
  // that reads 3 0 2 1.
  EXPECT_EQ(Draft(4), (std::vector<int>{3, 0, 2, 1}));
}

}  // namespace

namespace {

TEST(TechMainDialogs, SelectionAndPasteDialogsAreDrawnWithTheirFields) {
  const std::string dir = std::string(WEAVE_SCREENSHOT_DIR) + "/";
  std::filesystem::create_directories(dir);
  // Set before the form is built, because its constructor takes the checked item from this shared
  // value. It is reset at the end for later tests.
  ManualSelectionKind = 1;
  TDobbySelectForm dobby(false);
  EXPECT_TRUE(dobby.RentrageItem->isChecked());
  EXPECT_EQ(dobby.Y2Label->text(), "Premier cadre : ");
  TDobbySelectForm jacquard(true);
  // isHidden() is true for a child only if it was hidden explicitly; isVisible() would be false
  // for any child of a dialog not yet shown.
  EXPECT_TRUE(jacquard.RG->isHidden());
  TSelectSelForm precise;
  TInsertForm insert;
  EXPECT_TRUE(insert.PasteItem->isChecked());
  EXPECT_EQ(insert.X1Edit->value(), 1);
  struct TShot {
    QDialog* dialog;
    const char* file;
  } shots[] = {{&dobby, "DobbySelectForm.png"}, {&jacquard, "DobbySelectFormJacquard.png"},
               {&precise, "SelectSelForm.png"}, {&insert, "InsertForm.png"}};
  for (const auto& s : shots) {
    // show() does not block as exec() would, and the event pass lets the layout settle before the
    // grab.
    s.dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(s.dialog->grab().save(QString::fromStdString(dir + s.file)));
    s.dialog->hide();
  }
  ManualSelectionKind = 0;
}

}  // namespace

namespace {

TEST_F(TechMainCommands, CuttingDraftingEndsCopiesThemAndDeletesThemThroughTheSection) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  TechDialogRunner() = [](QDialog& d) {
    auto& f = static_cast<TDobbySelectForm&>(d);
    f.RentrageItem->setChecked(true);
    f.X1Edit->setValue(2);
    f.X2Edit->setValue(3);
    f.Y2Edit->setValue(1);
    f.Y1Edit->setValue(4);
    d.findChild<QPushButton*>("OKBtn")->click();
    return d.result();
  };
  Run("ActSelectManually");
  // Any question the cut asks is answered Yes, without fixing how many there are.
  ui.DefaultAnswer = TAnswer::Yes;
  const int repeat = dm.Doc().DraftingRepeat;
  Run("ActCut");
  EXPECT_EQ(TechMainEdit(*form)->Clip.ClipDraftCount, 2);
  // Ends 2 and 3 of the straight draft hold shafts 1 and 2, which go to the clipboard. The repeat
  // falls from 4 to 2 and the remaining ends close up to 0 and 3.
  EXPECT_EQ(TechMainEdit(*form)->Clip.DraftingClipboard, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(dm.Doc().DraftingRepeat, repeat - 2);
  EXPECT_EQ(Draft(2), (std::vector<int>{0, 3}));
}

}  // namespace
