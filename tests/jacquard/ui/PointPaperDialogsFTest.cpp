/*
 * Drives the weft removal and band insertion dialogs without showing them, by setting their spin
 * boxes and calling the button handlers directly. Results come back through globals and, for
 * removal, a mask passed by reference. Users count from 1, while the lines and colours handed back
 * count from 0.
 */
#include "jacquard/ui/PointPaperDialogsF.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QSpinBox>

TEST(PointPaperDialogs, RemovalListsOneItemPerLatWithItsLetterAndHandsBackLines) {
  std::array<std::string, 256> letters;
  letters[0] = "A";
  letters[1] = "B";
  letters[2] = "C";
  const auto items = WeftRemovalItems(3, letters);
  ASSERT_EQ(items, (std::vector<std::string>{"Trame 1  (A)", "Trame 2  (B)", "Trame 3  (C)"}));
  TRemoveitemFromMECForm dialog(items, 40);
  EXPECT_EQ(dialog.EndEdit()->value(), 40);
  EXPECT_EQ(dialog.EndEdit()->maximum(), 40);
  EXPECT_EQ(dialog.StartEdit()->maximum(), 40);
  dialog.StartEdit()->setValue(3);
  dialog.ItemListBox()->item(1)->setCheckState(Qt::Checked);
  std::array<bool, 16> mask{};
  // A stale mark on an unticked item: the handler must clear it as well as set entry 1.
  mask[5] = true;
  dialog.OkBtnClick(mask);
  EXPECT_EQ(PickRemovalFirstLine, 2);
  EXPECT_EQ(PickRemovalLastLine, 39);
  std::array<bool, 16> want{};
  want[1] = true;
  EXPECT_EQ(mask, want);
}

TEST(PointPaperDialogs, InsertionHandsBackOnlyTheValidatedGroupAndAFillInsideTheDesign) {
  // The limits are set before construction, since the spin box maxima are expected to match them.
  BandInsertMaxRow = 10;
  BandInsertMaxColumn = 20;
  TInsertMECForm dialog(5);
  EXPECT_EQ(dialog.FillColor()->maximum(), 5);
  EXPECT_EQ(dialog.AfterRangee()->maximum(), 10);
  EXPECT_EQ(dialog.AfterColonne()->maximum(), 20);
  EXPECT_EQ(dialog.NBRangee()->maximum(), 1000000);
  dialog.AfterRangee()->setValue(3);
  dialog.NBRangee()->setValue(2);
  dialog.AfterColonne()->setValue(1);
  dialog.NBColonne()->setValue(4);
  dialog.FillColor()->setValue(1);
  dialog.ValidColonneClick();
  EXPECT_FALSE(BandInsertRows);
  EXPECT_EQ(BandInsertAfterColumn, 1);
  EXPECT_EQ(BandInsertColumnCount, 4);
  EXPECT_EQ(BandInsertFillColour, 0);
  // The spin box clamps 9 to its maximum of 5, which is handed back as colour 4.
  dialog.FillColor()->setValue(9);
  dialog.ValidRangeeClick();
  EXPECT_TRUE(BandInsertRows);
  EXPECT_EQ(BandInsertAfterRow, 3);
  EXPECT_EQ(BandInsertRowCount, 2);
  EXPECT_EQ(BandInsertFillColour, 4);
}
