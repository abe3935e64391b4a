/*
 * Drives the weave repeat dialog with WeaveRepeatDialogRunner replaced by a lambda that types into
 * the fields and clicks buttons in place of a user. The fixture prepares a four-shaft dobby fabric
 * and attaches the commands; Run starts an action, the lambda receives the form, and the checks
 * then read the document held by dm. The jacquard case builds the form directly, without an
 * action.
 */
#include "assistants/ui/WeaveRepeatF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "frame/ui/UnitSpinEdit.h"

namespace {

struct WeaveRepeatCommands : WindowFixture {
  WeaveRepeatCommands() : WindowFixture({"weaverepeat"}) {}
  void Prepare() override {
    dm.Doc().ShaftCount = 4;
    dm.NewDobbyFabric();
  }
  void Attach() override { AttachWeaveRepeatCommands(*form, dm); }
  // The runner is reached through a free function and outlives a test, while the lambdas put into
  // it hold references to locals of the test body. The version that calls exec() therefore has to
  // be put back here.
  void TearDown() override {
    WeaveRepeatDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
};

TEST_F(WeaveRepeatCommands, OkWritesTheTypedRepeatsAndCancelWritesNothing) {
  auto& d = dm.Doc();
  int shown = 0;
  WeaveRepeatDialogRunner() = [&](QDialog& dialog) {
    auto& f = static_cast<TWeaveRepeatform&>(dialog);
    ++shown;
    EXPECT_EQ(f.ChaineEdit->text(), "4");
    EXPECT_EQ(f.NBCadresEdit->text(), "4");
    EXPECT_EQ(f.RentrageLabel->text(), "Rentrage :");
    EXPECT_EQ(f.regulatorcount->text(), "0 coups");
    EXPECT_EQ(f.LissesGrid->columnCount(), 5);
    EXPECT_EQ(f.LissesGrid->item(1, 1)->text(), "1120");
    EXPECT_EQ(f.LisseChart->Bars().size(), 4u);
    EXPECT_EQ(f.LisseChart->Bars()[2].Label, "Cadre 3");
    EXPECT_EQ(f.Chart1->Bars().size(), 1u);
    EXPECT_TRUE(f.Label2->text().isEmpty());
    f.ChaineEdit->setText("8");
    f.OurdissageEdit->setText("");
    f.TrameEdit->setText("2");
    // The first pass cancels, the second confirms. The checks above run in both passes, so the
    // second one also shows that the cancelled values did not reach the document.
    if (shown == 1) {
      f.show();
      QApplication::processEvents();
      std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
      f.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/weave-repeat-sizes.png");
      f.CancelBtn->click();
      return f.result();
    }
    f.OkBtn->click();
    return f.result();
  };
  Run("ActRepeat");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_FALSE(dm.Modified());
  Run("ActRepeatSmall");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.PegPlanPicks, 2);
  // An emptied warp field ends as a repeat of 1, not 0.
  EXPECT_EQ(d.WarpRepeat, 1);
  EXPECT_TRUE(dm.Modified());
}

TEST_F(WeaveRepeatCommands, RegularDentingActsAtOnceOrWarns) {
  auto& d = dm.Doc();
  WeaveRepeatDialogRunner() = [&](QDialog& dialog) {
    auto& f = static_cast<TWeaveRepeatform&>(dialog);
    // A value of 3 brings up one message, while 2 is carried out on the click: over a repeat of 4
    // ends the row becomes 1, 1, 0, 0, changing after two ends. The later Cancel does not take it
    // back.
    f.PiquageEdit->SetValue(3);
    f.PiquageBtn->click();
    EXPECT_EQ(ui.Messages.size(), 1u);
    f.PiquageEdit->SetValue(2);
    f.PiquageBtn->click();
    f.CancelBtn->click();
    return f.result();
  };
  Run("ActRepeat");
  EXPECT_EQ(d.DentingRepeat, 4);
  const int dents[] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Denting[i], dents[i]) << i;
}

TEST_F(WeaveRepeatCommands, FewerShaftsLayTheTechnicalSectionOutAgain) {
  ShowTechDobbyForm(*form, dm);
  ASSERT_TRUE(TechDobbyForm);
  WeaveRepeatDialogRunner() = [&](QDialog& dialog) {
    auto& f = static_cast<TWeaveRepeatform&>(dialog);
    f.NBCadresEdit->setText("2");
    f.OkBtn->click();
    return f.result();
  };
  Run("ActRepeat");
  EXPECT_EQ(dm.Doc().ShaftCount, 2);
  // Shafts count from 0, so with two shafts left an end can be on 1 at the highest.
  EXPECT_EQ(dm.Doc().Drafting[3], 1);
  EXPECT_TRUE(TechDobbyForm);
}

TEST_F(WeaveRepeatCommands, AFabricOfMoreShaftsThanTheUsualRangeKeepsThem) {
  auto& d = dm.Doc();
  d.ShaftCount = 120;
  // The peg plan is widened together with ShaftCount, and end 0 goes on the last shaft, index 119,
  // so that a clamp to a smaller range would show below.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, 120, 0);
  d.Drafting[0] = 119;
  dm.RepeatDrafting();
  WeaveRepeatDialogRunner() = [&](QDialog& dialog) {
    auto& f = static_cast<TWeaveRepeatform&>(dialog);
    EXPECT_EQ(f.NBCadresEdit->text(), "120");
    // The changed weft repeat proves that OK was carried out, so an unchanged 120 cannot come from
    // a dialog that wrote nothing.
    f.NavettageEdit->setText("6");
    f.OkBtn->click();
    return f.result();
  };
  Run("ActRepeat");
  EXPECT_EQ(d.ShaftCount, 120);
  EXPECT_EQ(d.Drafting[0], 119);
  EXPECT_EQ(d.PegPlan[0].size(), 120u);
  EXPECT_EQ(d.WeftRepeat, 6);
}

TEST(WeaveRepeatForm, AJacquardFabricShowsTheDesignHeightAndNoShafts) {
  TScopedScriptedUI ui;
  TDM dm(std::make_unique<TFabricDocument>(7));
  dm.NewJacquardFabric();
  dm.Doc().WeftDensities[0] = 20;
  dm.Doc().Shrinkage = 0;
  TWeaveRepeatform f(dm);
  EXPECT_FALSE(f.NBCadresEdit->isEnabled());
  EXPECT_FALSE(f.CompressBtn->isEnabled());
  EXPECT_EQ(f.RentrageLabel->text(), "Armure :");
  EXPECT_EQ(f.Label2->text(), "Hauteur du dessin (fini) : 0.1 cm");
  EXPECT_TRUE(f.LisseChart->Bars().empty());
  f.OkBtnClick();
  EXPECT_EQ(dm.Doc().ShaftCount, 0);
}

}  // namespace
