// The drafting assistant and the drafting library, opened through the main
// window's drafting commands beside the technical section.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>

#include "assistants/ui/DraftWF.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/RentrageF.h"
#include "dobby/TechDobbyCommands.h"
#include "document/DatabaseTables.h"
#include "../../support/MainWindowFixture.h"

namespace {

// Opens the drafting dialogs over a small dobby fabric. The runner installed by OnDialog neither
// shows nor executes the form: the test's function receives it, works its controls and returns the
// dialog's result, while shown counts the openings. The drafting cursor outlives the dialogs, so
// it is set to 0 before and after each test.
struct DraftingWindow : WindowFixture {
  DraftingWindow() : WindowFixture({.Folder = "drafting"}) {}
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    AttachFabricAssistantCommands(*form, dm);
  }
  void SetUp() override {
    WindowFixture::SetUp();
    DraftingCursor = 0;
    // Four shafts, a straight draft of 8 ends, dents of two.
    auto& d = dm.Doc();
    d.JacquardMode = false;
    d.ShaftCount = d.PegPlanPicks = 4;
    ResizeMatrix(d.PegPlan, 4, 4);
    d.DraftingRepeat = 8;
    for (int i = 0; i < 8; ++i) d.Drafting[std::size_t(i)] = i % 4;
    dm.RepeatDrafting();
    d.DentingRepeat = 4;
    // Each entry is the dent of one end: two ends share dent 0 and two share dent 1. The repeat of
    // 4 is half the drafting's 8, and the assistant raises it to 8 on opening.
    const std::uint8_t dents[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) d.Denting[std::size_t(i)] = dents[i];
    dm.RepeatDenting();
    ShowTechDobbyForm(*form, dm);
    QApplication::processEvents();
  }
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    DraftingCursor = 0;
    WindowFixture::TearDown();
  }
  // Installs a runner that expects a dialog of type Form. Another type is recorded as a failure
  // and rejected, so act can use its reference without a check.
  template <class Form>
  void OnDialog(std::function<int(Form&)> act) {
    FabricAssistantDialogRunner() = [this, act](QDialog& d) {
      auto* f = dynamic_cast<Form*>(&d);
      EXPECT_NE(f, nullptr);
      ++shown;
      return f ? act(*f) : int(QDialog::Rejected);
    };
  }
  static void Screenshot(QWidget& w, const char* name) {
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    w.show();
    QApplication::processEvents();
    w.grab().save(QString(WEAVE_SCREENSHOT_DIR "/") + name);
  }
  int shown = 0;
};

TEST(DraftWizardShortcuts, ShaftsOnTheNumericKeypadWithCtrlAndAlt) {
  struct {
    int shaft;
    const char* keys;
  } const cases[] = {{1, "Num+1"},        {9, "Num+9"},       {10, "Num+0"},          {11, "Ctrl+Num+1"},
                     {19, "Ctrl+Num+9"},  {20, "Alt+Num+0"},  {25, "Alt+Num+5"},      {30, "Ctrl+Alt+Num+0"},
                     {32, "Ctrl+Alt+Num+2"}};
  // The last digit picks the key and the tens the modifier: none below 10, Ctrl from 11, Alt from
  // 20, both from 30. Shaft 10 uses the bare zero key, and 33 has no shortcut.
  for (const auto& c : cases)
    EXPECT_EQ(DraftWizardShaftShortcut(c.shaft).toString(QKeySequence::PortableText).toStdString(), c.keys) << c.shaft;
  EXPECT_TRUE(DraftWizardShaftShortcut(33).isEmpty());
}

TEST_F(DraftingWindow, TheAssistantEntersShaftsAndDentsAtItsCursorAndOkEqualisesTheRepeats) {
  ASSERT_TRUE(TechDobbyForm);
  OnDialog<TDraftWizardForm>([this](TDraftWizardForm& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "Assistant rentrage");
    EXPECT_EQ(DraftWizardForm, &f);  // the section frames the cursor while it is open
    EXPECT_EQ(dm.Doc().DentingRepeat, 8);
    EXPECT_EQ(f.texte2->text().toStdString(), "Position 1");
    EXPECT_FALSE(f.ActAddMissDent->isEnabled());
    // Shaft n is action n - 1. Each entry moves the cursor on by one, so twelve entries leave it
    // at position 13 and stretch the repeat from 8 to 12.
    for (int shaft : {4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1}) f.ShaftActions[std::size_t(shaft - 1)]->trigger();
    EXPECT_EQ(f.texte1->text().toStdString(), "Shaft 1");
    EXPECT_EQ(f.texte2->text().toStdString(), "Position 13");
    EXPECT_EQ(dm.Doc().DraftingRepeat, 12);
    f.ActReset->trigger();
    // Three dents of two ends move the cursor to 6, so the missing dent is recorded at index 5,
    // the last end entered.
    for (int i = 0; i < 3; ++i) f.DentActions[1]->trigger();
    EXPECT_EQ(f.texte1->text().toStdString(), "Derniere dent à 2 Fils");
    EXPECT_TRUE(f.ActAddMissDent->isEnabled());
    f.ActAddMissDent->trigger();
    EXPECT_EQ(dm.Doc().MissDents[5], 1);
    Screenshot(f, "DraftWizardForm.png");
    // Used in order by the three jumps: a word brings a message, 0 is outside the warp and leaves
    // the cursor at 6, and position 10 becomes index 9.
    ui.InputAnswers = {std::string("abc"), std::string("0"), std::string("10")};
    f.ActGoto->trigger();
    EXPECT_EQ(ui.Messages.size(), 1u);  // no integer: said so
    f.ActGoto->trigger();
    EXPECT_EQ(DraftingCursor, 6);  // outside the warp: kept
    f.ActGoto->trigger();
    EXPECT_EQ(DraftingCursor, 9);
    EXPECT_EQ(ui.InputCaptions.size(), 3u);
    f.ActClearMissDent->trigger();
    EXPECT_FALSE(dm.HasMissDents());
    f.OkBtn->click();
    return f.result();
  });
  Run("ActDraftingWizard");
  ASSERT_EQ(shown, 1);
  EXPECT_TRUE(DraftWizardForm.isNull());
  const auto& d = dm.Doc();
  EXPECT_EQ(d.DraftingRepeat, 12);
  EXPECT_EQ(d.DentingRepeat, 12);
  // 24 ends are two repeats of 12, so this also checks that the draft is carried on past its
  // repeat. Index 3 is shaft 4, the first one entered.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(d.Drafting[std::size_t(i)], 3 - i % 4) << i;
  EXPECT_EQ(DraftingCursor, 9);  // kept for the next opening

  // Closed without OK, the entries stay and the repeats are left as they are.
  OnDialog<TDraftWizardForm>([](TDraftWizardForm& f) {
    EXPECT_EQ(f.texte2->text().toStdString(), "Position 10");
    // A shaft beyond the fabric's four: the weave's composition clamps it to the last shaft.
    f.ShaftActions[31]->trigger();
    return int(QDialog::Rejected);
  });
  Run("ActDraftingWizard");
  // This end held 3 - 9 % 4 = 2 before, so 3 shows that the entry stayed although the dialog was
  // rejected.
  EXPECT_EQ(d.Drafting[9], 3);
  EXPECT_EQ(d.ShaftCount, 4);
  EXPECT_TRUE(DraftWizardForm.isNull());
}

TEST_F(DraftingWindow, TheLibraryFiltersItsRecordsAndCopiesOneIntoTheFabric) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActDraftingLibrary")->isEnabled());  // no database yet
  ASSERT_TRUE(dm.OpenDatabase(dir));
  TDataSet& table = dm.Tables().DraftTable;
  // A record also takes its drafting from the document of the moment, which is why the fabric is
  // changed between the calls.
  auto store = [&table](const char* name, const char* comments) {
    table.Append();
    table.SetValue("Name", std::string(name));
    table.SetValue("Comments", std::string(comments));
    ASSERT_TRUE(table.Post());
  };
  store("straight", "8 ends on 4 shafts");
  // A second drafting of 3 shafts, and a record whose data is no drafting.
  auto& d = dm.Doc();
  d.ShaftCount = 3;
  d.DraftingRepeat = 3;
  for (int i = 0; i < 3; ++i) d.Drafting[std::size_t(i)] = 2 - i;
  store("point", "3 shafts");
  // Five shafts keep this record out of the later search for at most 3, as four keep out the
  // straight draft.
  d.ShaftCount = 5;
  // Replaces the source of the drafting data for one record, then the real writer is put back.
  dm.DraftingFileImage = [] { return TBytes{1, 2, 3}; };
  store("broken", "");
  dm.DraftingFileImage = [this] { return dm.WriteDraftingFile(); };
  // The fabric the library writes into.
  d.ShaftCount = 4;
  d.DraftingRepeat = 4;
  for (int i = 0; i < 4; ++i) d.Drafting[std::size_t(i)] = 0;
  dm.RepeatDrafting();
  form->Actions().RunUpdates();

  OnDialog<TRentrageForm>([this](TRentrageForm& f) -> int {
    EXPECT_EQ(RentrageForm, &f);
    EXPECT_EQ(f.Grid->rowCount(), 3);
    EXPECT_EQ(f.Navigator[0]->toolTip().toStdString(), "Premier Rentrage");
    EXPECT_EQ(f.opcadre->itemText(2).toStdString(), "=<");
    f.NBCadresEdit->setText("3");
    f.opcadre->setCurrentText("=<");
    f.FindBtn->click();
    EXPECT_EQ(f.Conditions, QStringList{"NBShaft\t=<\t3"});
    EXPECT_TRUE(f.Filtered());
    EXPECT_EQ(f.Grid->rowCount(), 1);
    EXPECT_EQ(f.Grid->item(0, 0)->text().toStdString(), "point");
    f.UseRentrageBtn->click();
    EXPECT_EQ(dm.Doc().ShaftCount, 3);
    EXPECT_EQ(dm.Doc().DraftingRepeat, 3);
    // The copied draft 2, 1, 0 is repeated over the warp: 4 % 3 = 1, and 2 - 1 = 1.
    EXPECT_EQ(dm.Doc().Drafting[4], 1);
    Screenshot(f, "RentrageForm.png");

    f.ClearFindBtn->click();
    EXPECT_FALSE(f.Filtered());
    EXPECT_EQ(f.Grid->rowCount(), 3);
    // Left in place, the 3 would add a second condition to the search by name.
    f.NBCadresEdit->clear();  // the search fields stay as typed
    // Capitals find the record stored as broken, so the comparison ignores case.
    f.NomEdit->setText("BROKEN");
    f.FindBtn->click();
    EXPECT_EQ(f.Conditions, QStringList{"Name\t=\t'BROKEN'"});
    EXPECT_EQ(f.Grid->rowCount(), 1);
    f.UseRentrageBtn->click();
    EXPECT_EQ(ui.Messages.back(), "Not a Drafting File");
    EXPECT_EQ(dm.Doc().ShaftCount, 3);

    // Names and comments are edited in the grid and posted.
    f.ClearFindBtn->click();
    int row = 0;
    while (row < f.Grid->rowCount() && f.Grid->item(row, 0)->text() != "straight") ++row;
    // EXPECT with an explicit return, because ASSERT cannot be used in a lambda that returns a
    // value.
    EXPECT_LT(row, f.Grid->rowCount());
    if (row == f.Grid->rowCount()) return QDialog::Rejected;
    f.SelectRow(row);
    f.Grid->setCurrentCell(row, 4);
    f.Grid->item(row, 4)->setText("renamed");
    f.Navigator[7]->click();
    return int(QDialog::Rejected);
  });
  Run("ActDraftingLibrary");
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(RentrageForm.isNull());
  ASSERT_TRUE(table.Locate("Name", {std::string("straight")}));
  EXPECT_EQ(table.AsString("Comments"), "renamed");
  // The first use of the opening was the undo point: the four-shaft fabric.
  dm.UndoEdit();
  // The copied draft had 3 shafts and a 1 at this place, so both values come from before the copy.
  EXPECT_EQ(dm.Doc().ShaftCount, 4);
  EXPECT_EQ(dm.Doc().Drafting[1], 0);
}

}  // namespace
