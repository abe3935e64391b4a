/*
 * Runs the denim wizard and the crinkle settings from the main window and compares the fabric
 * before and after. The denim wizard writes its draws straight into the document while it is open,
 * and the answer to the question asked on closing decides whether they stay or the opening warp
 * returns. The crinkle form works the other way round: its values reach the fabric when OK's
 * handler runs. Both are driven by a work function that the fixture's runner calls on the shown
 * dialog.
 */
#include "assistants/ui/DenimF.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/CrinkleF.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "platform/Files.h"

namespace {

struct DenimWindow : WindowFixture {
  std::function<void(QDialog&)> work;
  void Attach() override {
    AttachTowelWizardCommands(*form, dm);
    TowelWizardDialogRunner() = [this](QDialog& d) {
      d.show();
      QApplication::processEvents();
      if (work) work(d);
      if (d.isVisible()) d.reject();
      return d.result();
    };
  }
  // Lays out 1000 ends alternating colours 3 and 4. The denim tests draw at most three yarns,
  // numbered 0 to 2, so ends left over from the old warp can be told from new ones.
  void SetUp() override {
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.TotalEnds = 1000;
    d.WarpRepeat = 2;
    d.WarpSequence[0] = 3;
    d.WarpSequence[1] = 4;
    dm.RepeatWarpSequence();
    d.WarpColourCount = 5;
  }
  void TearDown() override {
    TowelWizardDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  long Ends(int yarn) const {
    const auto& s = dm.Doc().WarpSequence;
    return std::count(s.begin(), s.begin() + 1000, std::uint8_t(yarn));
  }
};

TEST_F(DenimWindow, DrawsStepsBackOnceAndKeepsTheResultOnYes) {
  // Queued before the command because the dialog asks while it runs: first for the number of
  // yarns, then whether to keep the result.
  ui.InputAnswers = {std::string("3")};
  ui.Answers = {TAnswer::Yes};
  work = [&](QDialog& dialog) {
    auto& f = static_cast<TDenimForm&>(dialog);
    EXPECT_FALSE(f.NextBtn->isEnabled());
    f.AdvGlassButton1->click();
    EXPECT_EQ(f.YarnCount(), 3);
    ASSERT_EQ(f.Grid1->rowCount(), 3);
    EXPECT_EQ(f.Grid1->item(2, 0)->text(), "C");
    f.Grid1->item(0, 1)->setText("2");
    f.NextBtn->click();
    EXPECT_EQ(Ends(2), 250) << "the last yarn keeps all its draws";
    EXPECT_LE(Ends(1), 250);
    EXPECT_EQ(dm.Doc().WarpRepeat, 1000);
    EXPECT_EQ(dm.Doc().WarpColourCount, 2);
    // A copy is needed, since the next draw overwrites the sequence in place.
    const std::vector<std::uint8_t> first(dm.Doc().WarpSequence.begin(), dm.Doc().WarpSequence.begin() + 1000);
    f.NextBtn->click();
    f.PrevBtn->click();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), dm.Doc().WarpSequence.begin()));
    EXPECT_FALSE(f.PrevBtn->isEnabled()) << "once per draw";
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/denim-wizard.png"));
  };
  Run("ActDenimWizard");
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "Voulez-vous appliquer les changement dans le tissu ?");
  EXPECT_EQ(dm.Doc().WarpRepeat, 1000);
  // The three counts add up to 1000 when no end keeps colour 3 or 4 of the opening warp.
  EXPECT_EQ(Ends(0) + Ends(1) + Ends(2), 1000);
}

TEST_F(DenimWindow, NoOnClosingGivesBackTheWarpAsOpened) {
  ui.InputAnswers = {std::string("x")};  // no number: two yarns
  ui.Answers = {TAnswer::No};
  work = [&](QDialog& dialog) {
    auto& f = static_cast<TDenimForm&>(dialog);
    f.AdvGlassButton1->click();
    EXPECT_EQ(f.YarnCount(), 2);
    f.NextBtn->click();
    f.NextBtn->click();
    // Two yarns share the 1000 ends equally. Still 500 after two draws, so the second draw does
    // not add to the first.
    EXPECT_EQ(Ends(1), 500);
  };
  Run("ActDenimWizard");
  EXPECT_EQ(dm.Doc().WarpRepeat, 2);
  EXPECT_EQ(dm.Doc().WarpColourCount, 5);
  // Even indexes must hold 3 and odd ones 4 again, as SetUp laid them.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(dm.Doc().WarpSequence[std::size_t(i)], i % 2 + 3) << i;
}

TEST_F(DenimWindow, CrinkleSettingsStoredOnOkOnlyForTheFirstSixteenColours) {
  auto& d = dm.Doc();
  d.CrinkleWarpColours[3] = true;
  // Entry 20 lies past the 16 rows of the list, so neither the reset button nor OK may clear it.
  d.CrinkleWarpColours[20] = true;
  dm.FabricOptions.CrinkleUndulation = 10;
  work = [&](QDialog& dialog) {
    auto& f = static_cast<TCrinkleForm&>(dialog);
    EXPECT_EQ(f.windowTitle(), "Configuration du cloquage");
    EXPECT_FALSE(f.OldCB->isVisible());
    ASSERT_EQ(f.WarpLB->count(), 16);
    EXPECT_EQ(f.WarpLB->item(3)->text(), "Fil 4 - D");
    EXPECT_EQ(f.WeftLB->item(0)->text(), "Trame 1 - A");
    EXPECT_EQ(f.WarpLB->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(f.OndulationEdit->singleStep(), 5);
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/crinkle-settings.png"));
    f.ResetWarp->click();
    f.WeftLB->item(15)->setCheckState(Qt::Checked);
    f.OndulationEdit->setValue(-15);
    f.ReliefEdit->setValue(40);
    f.okbTNClick();
  };
  Run("ActCrinkleSetting");
  EXPECT_FALSE(d.CrinkleWarpColours[3]);
  EXPECT_TRUE(d.CrinkleWarpColours[20]) << "entries past 16 are not the form's";
  EXPECT_TRUE(d.CrinkleWeftColours[15]);
  EXPECT_EQ(dm.FabricOptions.CrinkleUndulation, -15);
  EXPECT_EQ(dm.FabricOptions.CrinkleRelief, 40);
  // "Annuler" stores nothing.
  work = [&](QDialog& dialog) {
    static_cast<TCrinkleForm&>(dialog).ReliefEdit->setValue(5);
    dialog.reject();
  };
  Run("ActCrinkleSetting");
  EXPECT_EQ(dm.FabricOptions.CrinkleRelief, 40);
}

}  // namespace
