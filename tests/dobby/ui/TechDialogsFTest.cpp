/*
 * Four technical dialogs run against one small dobby fabric that the fixture rebuilds for each
 * test. The tests fill the widgets, call OkClick() or ExportTo() directly, and then read the
 * result from the dialog and the document. Where input is refused, the same form is corrected and
 * confirmed again, so a refusal must leave it usable.
 */
#include "dobby/TechDialogsF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Events are processed between show and grab so that pending layout and paint work is done first.
// The folder is created beforehand because saving a pixmap does not create it.
void TechDialogShot(QWidget& w, const char* name) {
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString(WEAVE_SCREENSHOT_DIR "/") + name)) << name;
}

class TechDialogsF : public ::testing::Test {
protected:
  void SetUp() override {
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    auto& d = dm_->Doc();
    d.JacquardMode = false;
    d.ShaftCount = 4;
    d.PegPlanPicks = 12;
    d.DraftingRepeat = 4;
    ResizeMatrix(d.PegPlan, 12, 4, 1);
    for (int p = 0; p < 12; ++p) d.PegPlan[p] = {1, 1, 1, 1};
    // A 0 raises the shaft: pick p raises only shaft p % 4, so index 5 raises index 1.
    for (int p = 0; p < 12; ++p) d.PegPlan[p][p % 4] = 0;
    for (int e = 0; e < 4; ++e) d.Drafting[e] = e;
    dm_->RepeatAllSequences();
  }
  TScopedScriptedUI ui_;
  // Declared after ui_, so it is destroyed first, while the scripted interface still exists.
  std::unique_ptr<TDM> dm_;
};

TEST_F(TechDialogsF, RedistributionFormAppliesTheTypedDestinations) {
  TExchangeShaftForm form(*dm_);
  QTableWidget* grid = form.EditGrid();
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->item(2, 1)->text(), "3");
  TechDialogShot(form, "exchange-shafts.png");
  // Destination 2 appears twice and 1 is missing, so this is no permutation and must be refused.
  const char* bad[4] = {"2", "2", "3", "4"};
  for (int r = 0; r < 4; ++r) grid->item(r, 1)->setText(bad[r]);
  form.OkClick();
  EXPECT_EQ(form.result(), QDialog::Rejected);  // stays open
  EXPECT_EQ(ui_.Messages.size(), 1u);
  const char* cycle[4] = {"2", "3", "4", "1"};
  for (int r = 0; r < 4; ++r) grid->item(r, 1)->setText(cycle[r]);
  form.OkClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Destinations are typed from 1 but stored from 0: the end on shaft 4 (index 3) moves to shaft 1
  // (index 0).
  for (int e = 0; e < 4; ++e) EXPECT_EQ(dm_->Doc().Drafting[e], (e + 1) % 4);
}

TEST_F(TechDialogsF, PickListFormRebuildsThePlanOrKeepsTheText) {
  TCartonClavierForm form(*dm_);
  // Expanded, this would be 9999999 picks; it must be refused with the plan still at 12.
  form.Memo()->setPlainText("9999999(1-)");
  TechDialogShot(form, "carton-clavier.png");
  form.OkClick();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(dm_->Doc().PegPlanPicks, 12);
  // The group repeats twice, then 3 follows: shafts 1, 2, 1, 2, 3, hence five picks. The third
  // raises shaft 1, where the fixture's plan held a 1, so the check below sees the rebuilt plan.
  form.Memo()->setPlainText("2(1-2-)3-");
  form.OkClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(dm_->Doc().PegPlanPicks, 5);
  EXPECT_EQ(dm_->Doc().PegPlan[2][0], 0);
}

TEST_F(TechDialogsF, InsertionFormCaptionsFollowTheItem) {
  TInsertDobbyForm form(*dm_);
  auto* group = form.findChild<QWidget*>("rangeeGB");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isEnabled());
  TechDialogShot(form, "insert-dobby.png");
  form.SetItem(1);
  EXPECT_FALSE(group->isEnabled());
  EXPECT_EQ(form.NBRangee->maximum(), 100000000);
  EXPECT_EQ(form.AfterColonne->minimum(), 1);
}

TEST_F(TechDialogsF, NumericPegPlanFormShowsAndExportsTheGrid) {
  TPegPlanForm form(*dm_);
  QTableWidget* grid = form.PegPlanGrid();
  ASSERT_EQ(grid->rowCount(), 4);
  ASSERT_EQ(grid->columnCount(), 10);
  EXPECT_EQ(grid->item(0, 1)->text(), "1");
  EXPECT_EQ(grid->item(1, 1)->text(), "2");
  EXPECT_EQ(grid->item(2, 6)->text(), "9");
  EXPECT_EQ(grid->rowSpan(0, 0), 2);
  TechDialogShot(form, "numeric-pegplan.png");
  const std::string dir = PrivateTempFolder() + "pegplanform-" + NewGuidText() + "/";
  ForceDirectories(dir);
  EXPECT_TRUE(form.ExportTo(QString::fromStdString(dir + "plan.xlsx")));
  EXPECT_TRUE(std::filesystem::exists(dir + "plan.xlsx"));
  // The subfolder was never created, so the export has to report failure through its return value.
  EXPECT_FALSE(form.ExportTo(QString::fromStdString(dir + "missing/plan.xlsx")));
  std::filesystem::remove_all(dir);
}

}  // namespace
