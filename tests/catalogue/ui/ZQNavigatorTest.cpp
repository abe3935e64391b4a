/*
 * Checks the record navigator's button widths, which buttons are enabled as the table moves or
 * changes state, the question before deleting, and the hints. The navigator is attached to a small
 * table with SetDataSet, then worked through BtnClick or by moving the table directly, which it
 * must follow as well. Button states are compared as a string of ten digits in button order.
 */
#include "catalogue/ui/ZQNavigator.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "CatalogueDataFixture.h"

TEST(ZQNavigator, SparePixelsGoToButtonsSpreadFromTheMiddle) {
  // 133 / 5 is 26 with 3 left over, which go to the first, middle and last button. In 241 / 10 the
  // one spare pixel goes to button 5.
  EXPECT_EQ(NavigatorButtonWidths(133, 5), (std::vector<int>{27, 26, 27, 26, 27}));
  EXPECT_EQ(NavigatorButtonWidths(130, 5), (std::vector<int>(5, 26)));
  EXPECT_EQ(NavigatorButtonWidths(241, 10), (std::vector<int>{24, 24, 24, 24, 24, 25, 24, 24, 24, 24}));

  // At the same 133 pixels the aligned one keeps its width and shares out the spare pixels; the
  // other shrinks to 5 * 26 = 130.
  TZQNavigator aligned, cut;
  aligned.Aligned = true;
  for (auto* n : {&aligned, &cut}) {
    n->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbRefresh});
    n->show();
    n->resize(133, 25);
  }
  EXPECT_EQ(aligned.Button(nbFirst)->width(), 27);
  EXPECT_EQ(aligned.Button(nbPrior)->width(), 26);
  // The four buttons before it take 27 + 26 + 27 + 26 = 106.
  EXPECT_EQ(aligned.Button(nbRefresh)->x(), 106);
  EXPECT_EQ(cut.width(), 130);
  EXPECT_EQ(cut.Button(nbRefresh)->geometry(), QRect(104, 0, 26, 25));
  EXPECT_FALSE(cut.Button(nbInsert)->isVisibleTo(&cut));
  // Hidden buttons are also moved past the right edge.
  EXPECT_GT(cut.Button(nbInsert)->x(), 130);
}

TEST(ZQNavigator, ButtonsFollowThePositionAndStateOfTheTable) {
  TWeaveRecords w({"A", "B", "C"});
  TZQNavigator nav;
  auto enabled = [&] {
    std::string s;
    for (int i = 0; i < NavButtonCount; ++i) s += nav.Button(i)->isEnabled() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(enabled(), "0000000000");
  nav.SetDataSet(w.Table.get());
  // first prior next last insert delete edit post cancel refresh
  EXPECT_EQ(enabled(), "0011111001");
  nav.BtnClick(nbNext);
  EXPECT_EQ(enabled(), "1111111001");
  w.Table->Last();  // moved by other means
  EXPECT_EQ(enabled(), "1100111001");
  nav.BtnClick(nbEdit);
  EXPECT_EQ(enabled(), "1100110111");
  nav.BtnClick(nbCancel);
  w.Table->ReadOnly = true;
  // Setting ReadOnly is followed by an explicit update; the moves, EmptyTable and Close are
  // checked without one.
  nav.UpdateButtons();
  EXPECT_EQ(enabled(), "1100000000");
  w.Table->ReadOnly = false;
  w.Table->EmptyTable();
  // Without records there is nothing to move to or delete; insert, edit and refresh remain.
  EXPECT_EQ(enabled(), "0000101001");
  w.Table->Close();
  EXPECT_EQ(enabled(), "0000000000");
}

TEST(ZQNavigator, DeleteAsksAndCancelDeletesNothingButStillReportsTheClick) {
  TWeaveRecords w({"A", "B"});
  TZQNavigator nav;
  nav.SetDataSet(w.Table.get());
  std::vector<TNavigateBtn> before, after;
  nav.BeforeAction = [&](TNavigateBtn b) { before.push_back(b); };
  nav.OnClick = [&](TNavigateBtn b) { after.push_back(b); };
  // Answers are used in order: the first delete is cancelled, the second confirmed.
  w.Ui.Answers = {TAnswer::Cancel, TAnswer::Ok};
  nav.BtnClick(nbDelete);
  EXPECT_EQ(w.Table->RecordCount(), 2);
  nav.BtnClick(nbDelete);
  EXPECT_EQ(w.Table->RecordCount(), 1);
  ASSERT_EQ(w.Ui.Questions.size(), 2u);
  EXPECT_EQ(w.Ui.Questions[0].text, "Delete record?");
  EXPECT_EQ(after, (std::vector<TNavigateBtn>{nbDelete, nbDelete}));
  EXPECT_EQ(before.size(), 2u);
  nav.ConfirmDelete = false;
  nav.BtnClick(nbDelete);
  EXPECT_TRUE(w.Table->IsEmpty());
  // Still two: with ConfirmDelete off the record went without a question.
  EXPECT_EQ(w.Ui.Questions.size(), 2u);
}

TEST(ZQNavigator, CustomHintsReplaceDefaultsExceptOnEmptyLines) {
  TZQNavigator nav;
  EXPECT_EQ(nav.Button(nbFirst)->toolTip(), "Premier enregistrement");
  nav.SetHints({"Premier Rentrage", "", "Suivant"});
  EXPECT_EQ(nav.Button(nbFirst)->toolTip(), "Premier Rentrage");
  EXPECT_EQ(nav.Button(nbPrior)->toolTip(), QString::fromUtf8("Enregistrement précédent"));
  EXPECT_EQ(nav.Button(nbNext)->toolTip(), "Suivant");
  // A list shorter than the buttons works like empty lines: those beyond its end keep the default.
  EXPECT_EQ(nav.Button(nbRefresh)->toolTip(), QString::fromUtf8("Rafraîchir les données"));
  QStringList defaults;
  for (const auto& h : TZQNavigator::DefaultHints()) defaults << h;
  nav.SetHints(defaults);
  // Hints equal to the defaults are not kept as custom ones.
  EXPECT_TRUE(nav.Hints().isEmpty());
}
