/*
 * Fills in the redistribution form as a user would, by typing lat patterns into its grid, ticking
 * a colour and clicking validate, then checks the document's lat table. Validation needs a ticked
 * colour and acceptable text; otherwise the table stays as it was.
 */
#include "jacquard/ui/RedistLattageF.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "../JacquardFixture.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Declaration order matters: the design and the reference d are both initialised from dm.
struct RedistLattageForm : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
};

TEST_F(RedistLattageForm, TickTypeAndValidateRewritesTheLatTable) {
  jacfix::Design(d, 3, 4, 2);
  TRedistLattageForm form(design);
  form.show();
  ASSERT_EQ(form.ColorListBox->count(), 2);
  EXPECT_EQ(form.ColorListBox->item(1)->text(), "Couleur 2");
  // One heading row plus 16 lat rows, the last labelled P.
  ASSERT_EQ(form.Grid1->rowCount(), 17);
  EXPECT_EQ(form.Grid1->item(0, 0)->text(), "Lat Technique");
  EXPECT_EQ(form.Grid1->item(16, 0)->text(), "P");
  EXPECT_FALSE(form.Grid1->item(1, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(form.TntSpeedButton1->text(), "&Valider");

  form.Grid1->item(1, 1)->setText("1A1B");
  form.TntSpeedButton1->click();
  EXPECT_EQ(d.LatTable[1][0], 0) << "nothing ticked, nothing changes";

  form.ColorListBox->item(0)->setCheckState(Qt::Checked);
  form.TntSpeedButton1->click();
  std::vector<std::int32_t> column;
  for (const auto& row : d.LatTable) column.push_back(row[0]);
  // "1A1B" means one A then one B, numbered 0 and 1, repeated down the four rows of the design.
  EXPECT_EQ(column, (std::vector<std::int32_t>{0, 1, 0, 1}));
  EXPECT_TRUE(ui.Messages.empty());

  const auto before = d.LatTable;
  form.Grid1->item(2, 1)->setText("11A");
  // Row 1 also differs from what was applied before, so an unchanged table shows that one bad row
  // blocks the others too.
  form.Grid1->item(1, 1)->setText("1B");
  form.TntSpeedButton1->click();
  EXPECT_EQ(d.LatTable, before) << "a refused text changes nothing";
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("11A"), std::string::npos);

  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(form.grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOTS_DIR) + "/redistribution.png")));
  form.TntSpeedButton2->click();
  EXPECT_TRUE(form.Grid1->item(2, 1)->text().isEmpty());
}

}  // namespace
