/*
 * Opens the towel assistant by the main window's command and checks its grid, its palette flags
 * and what it writes into the fabric document. The fixture swaps the shared dialog runner for one
 * that shows the form, passes it to the callback a test has set, hides it and reports acceptance,
 * so no modal loop blocks. A test therefore sets the callback first, then runs the command, and
 * reads the document afterwards.
 */
#include "assistants/ui/EpongeF.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QSpinBox>
#include <QTableWidget>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Files.h"

namespace {

// A 4 x 3 point paper of three colours, one per line.
struct EpongeWindow : WindowFixture {
  std::function<void(TEpongeForm&)> work;
  int shown = 0;
  void Attach() override {
    AttachTowelWizardCommands(*form, dm);
    // The lambda captures this, so TearDown has to install a runner without captures before the
    // fixture goes.
    TowelWizardDialogRunner() = [this](QDialog& d) {
      ++shown;
      d.show();
      QApplication::processEvents();
      if (work) work(static_cast<TEpongeForm&>(d));
      d.hide();
      return int(QDialog::Accepted);
    };
  }
  void SetUp() override {
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.DesignImage = std::make_shared<TZDataBitMap>();
    TPalArray palette = {TPalEntry{40, 40, 200, 0}, TPalEntry{60, 180, 60, 0}, TPalEntry{220, 200, 180, 0}};
    d.DesignImage->AllocateInMemory(4, 3, pf8bit, false, palette);
    // Row y is filled with palette index y, so indices 0, 1 and 2 all occur, in step with the
    // colour count of 3.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(y));
    d.DesignColourCount = 3;
    form->Actions().RunUpdates();
  }
  void TearDown() override {
    TowelWizardDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
};

TEST_F(EpongeWindow, OpensOnceKeepsItsChoicesAndGenerates) {
  TEpongeForm* first = nullptr;
  work = [&](TEpongeForm& f) {
    first = &f;
    EXPECT_EQ(f.windowTitle(), "Assistant Eponge");
    // An ASSERT in the callback leaves just the lambda. The test body goes on, so it checks for
    // itself that the form was reached.
    ASSERT_EQ(f.Grid1->rowCount(), 3);
    EXPECT_EQ(f.Grid1->columnCount(), 2);
    EXPECT_EQ(f.Grid1->item(1, 1)->text(), "Endroit") << "an empty cell takes the first choice";
    EXPECT_FALSE(f.Grid1->item(1, 0)->flags() & Qt::ItemIsEditable);
    // The second type adds a second pile column. Column 0 belongs to the colour, so grid column 2
    // comes back from Choices as Faces[row][1].
    f.JacTypeRG->button(1)->click();
    EXPECT_EQ(f.Grid1->columnCount(), 3);
    f.Grid1->item(0, 2)->setText(QString::fromUtf8("Alterné"));
    f.ArmRG->button(1)->click();
    EXPECT_EQ(f.seqMax->value(), 4);
    f.ZPalette->ClickColumn(2);
    f.ZPalette->ClickColumn(7);  // beyond the palette: ignored
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/eponge-wizard.png"));
  };
  Run("ActTowelWizard");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->FlatColours[2]);
  EXPECT_FALSE(first->FlatColours[7]);
  work = [&](TEpongeForm& f) {
    EXPECT_EQ(&f, first) << "one instance for the run";
    EXPECT_EQ(f.Grid1->item(0, 2)->text(), QString::fromUtf8("Alterné")) << "choices stay between openings";
    const TTerryChoices c = f.Choices();
    EXPECT_EQ(c.PileWarps, 2);
    EXPECT_EQ(c.BaseWeave, 1);
    EXPECT_EQ(c.Faces[0][1], TPileFace::BothSides);
    f.findChild<QAbstractButton*>("SeSkinButton5")->click();
  };
  Run("ActTowelWizard");
  EXPECT_EQ(shown, 2);
  const auto& d = dm.Doc();
  EXPECT_EQ(d.JacquardFabricKind, 1);
  EXPECT_EQ(d.JacquardWarpLayers, 3);
  ASSERT_TRUE(d.DesignEndStrip);
  EXPECT_EQ(d.DesignEndStrip->GetByte(0, 3), 102);
  // The first index is the colour: colour 0 received weaves, while colour 2, marked flat by the
  // palette click, did not.
  ASSERT_TRUE(d.JacquardCellWeaves[0][2][0]);
  EXPECT_EQ(d.JacquardCellWeaves[0][2][0]->GetWidth(), 2);
  EXPECT_FALSE(d.JacquardCellWeaves[2][0][0]) << "the flat colour keeps its (empty) weaves";
}

// A face chosen in French is still that face once the user speaks German.
TEST_F(EpongeWindow, ChosenFacesSurviveAChangeOfLanguage) {
  work = [&](TEpongeForm& f) {
    f.JacTypeRG->button(1)->click();
    f.Grid1->item(0, 1)->setText("Envers");
    f.Grid1->item(1, 2)->setText("Sans");
    dm.ChangeLanguage(3);
    EXPECT_EQ(f.Grid1->item(0, 1)->text(), QString::fromUtf8("Rückseite"));
    EXPECT_EQ(f.Grid1->horizontalHeaderItem(2)->text(), "Flor 2");
    // Choices is read while the cells hold German text: "Rückseite" still gives Back, and the
    // untouched row 2 gives the default, Front.
    const TTerryChoices c = f.Choices();
    EXPECT_EQ(c.Faces[0][0], TPileFace::Back);
    EXPECT_EQ(c.Faces[1][1], TPileFace::None);
    EXPECT_EQ(c.Faces[2][0], TPileFace::Front);
    // Returning to French checks the way back and leaves language 1 set.
    dm.ChangeLanguage(1);
    EXPECT_EQ(f.Grid1->item(1, 2)->text(), "Sans");
  };
  Run("ActTowelWizard");
  EXPECT_EQ(shown, 1);
}

}  // namespace
