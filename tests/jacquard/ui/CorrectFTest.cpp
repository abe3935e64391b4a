// The float-correction dialog offscreen: its lists and charts from the card,
// the method switch, both corrections with their messages, the repeat passes
// and the clean-up of the status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "FloatCardFixture.h"
#include "document/DM.h"
#include "jacquard/ui/BarChart.h"
#include "jacquard/ui/CorrectF.h"
#include "jacquard/ui/SwatchListDelegate.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace correct_form_test {

using floatfix::CardRow;
using floatfix::Plain;
using floatfix::SetCard;

// A 6 x 8 plain card with one float each way: end 2 (warp code 1) weft up
// over rows 1 to 5, pick 7 (weft code 1) warp up over ends 0 to 4.
std::vector<std::string> TwoFloats() {
  auto rows = Plain(6, 8);
  for (int r = 1; r <= 5; ++r) rows[std::size_t(r)][2] = '1';
  // The rows on either side are set to warp up, so the run on end 2 is exactly five long and its
  // middle is row 3.
  rows[0][2] = rows[6][2] = '0';
  for (int e = 0; e <= 4; ++e) rows[7][std::size_t(e)] = '0';
  // Stops the weft float after five ends, so its middle is end 2. Both runs exceed the limit of 3
  // that most tests pass to the dialog.
  rows[7][5] = '1';
  return rows;
}

class CorrectForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interface and the hooks are global pointers to members of this fixture. They are set
    // before the document is made, so whatever it reports ends up in them.
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    jacfix::Design(dm_->Doc(), 6, 8, 3);
    // Warp code 1 is on ends 2 and 3. In the weft list, pick 3 carries -1, which the dialog does
    // not list as a code, and pick 7 is the only pick with code 1.
    SetCard(dm_->Doc(), TwoFloats(), {0, 0, 1, 1, 0, 0}, {0, 0, 0, -1, 0, 0, 0, 1});
    auto& d = dm_->Doc();
    d.ColourwayWarpColours[0][0] = 0x0000FF;  // red, as TColor keeps blue in the high byte
    d.ColourwayWarpColours[0][1] = 0x00FF00;
    d.ColourwayWeftColours[0][0] = 0xFF0000;
    d.ColourwayWeftColours[0][1] = 0x00FFFF;
  }
  void TearDown() override {
    // The document goes first, while the interface and hooks are still registered. Both pointers
    // are then cleared, as the objects behind them are destroyed with the fixture.
    dm_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
  }
  // A snapshot of the whole card, taken before a correction and compared after it to show that
  // nothing changed.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < dm_->Doc().FinalWeaveMap->Height(); ++r) rows.push_back(CardRow(dm_->Doc(), r));
    return rows;
  }
  // A preview of one design colour per cell: colour 1 on end 2, else 0.
  void AddPreview() {
    auto p = jacfix::Map8(6, 8, 256, 0);
    for (int r = 0; r < 8; ++r) p->SetByte(2, r, 1);
    dm_->Doc().FinalDesignPreview = p;
  }

  TScriptedUserInterface ui_;
  floatfix::TStatusHooks hooks_;
  std::unique_ptr<TDM> dm_;
};

TEST_F(CorrectForm, ListsOneItemPerDesignColourAndPerWarpAndWeftCode) {
  TCorrectForm f(*dm_, 3, 3);
  EXPECT_EQ(f.windowTitle(), "Correction automatique des flottés");
  // The number of design colours comes from the last argument of Design in SetUp.
  ASSERT_EQ(f.CouleurCB()->count(), 3);
  EXPECT_EQ(f.CouleurCB()->item(2)->text(), "Couleur 3");
  // The starting ticks differ: no design colour is protected, while the warp code checked below is
  // ticked and so open to correction.
  EXPECT_EQ(f.CouleurCB()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(f.GetWarpCodeCount(), 2);
  EXPECT_EQ(f.GetWeftCodeCount(), 2);
  ASSERT_EQ(f.LBChaine()->count(), 2);
  EXPECT_EQ(f.LBChaine()->item(1)->text(), "Fil 2 - B");
  EXPECT_EQ(f.LBChaine()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(f.LBChaine()->item(1)->data(SwatchColourRole).value<QColor>(), QColor(0, 255, 0));
  ASSERT_EQ(f.LbTrame()->count(), 2);
  EXPECT_EQ(f.LbTrame()->item(0)->text(), "Duite 1 - A");
  // The document's 0xFF0000 has blue in its high byte, so the swatch has to come out as blue and
  // not red.
  EXPECT_EQ(f.LbTrame()->item(0)->data(SwatchColourRole).value<QColor>(), QColor(0, 0, 255));
  EXPECT_TRUE(f.Methode(0)->isChecked());
  EXPECT_TRUE(f.CouleurCB()->isEnabled());
}

TEST_F(CorrectForm, ChartsShowTheCodesWithFloatsInTheirColours) {
  TCorrectForm f(*dm_, 3, 3);
  // The counts are indexed by code: code 0 has no float and code 1 has one, in the warp as in the
  // weft.
  EXPECT_EQ(f.Counts().WarpBack, (std::vector<int>{0, 1}));
  EXPECT_EQ(f.Counts().WeftBack, (std::vector<int>{0, 1}));
  EXPECT_EQ(f.Chart(0)->Title(), "Flottés chaine endroit");
  EXPECT_TRUE(f.Chart(0)->Bars().empty());
  // A code without floats gets no bar, so bar 0 is code B here. Position in the chart is not the
  // code number.
  ASSERT_EQ(f.Chart(1)->Bars().size(), 1u);
  EXPECT_EQ(f.Chart(1)->Bars()[0].Label, "B");
  EXPECT_EQ(f.Chart(1)->Bars()[0].Value, 1);
  EXPECT_EQ(f.Chart(1)->Bars()[0].Colour, QColor(0, 255, 0));
  EXPECT_TRUE(f.Chart(2)->Bars().empty());
  ASSERT_EQ(f.Chart(3)->Bars().size(), 1u);
  EXPECT_EQ(f.Chart(3)->Bars()[0].Colour, QColor(255, 255, 0));
  f.show();
  // The form must be shown and its events handled before the bars are asked for their rectangles.
  // An index past the last bar gives an empty rectangle.
  QApplication::processEvents();
  EXPECT_FALSE(f.Chart(1)->BarRect(0).isEmpty());
  EXPECT_TRUE(f.Chart(1)->BarRect(1).isEmpty());
  EXPECT_GE(hooks_.ColourBoxRepaints, 1);
}

TEST_F(CorrectForm, TheColourChangeMethodDisablesTheProtectedColours) {
  TCorrectForm f(*dm_, 3, 3);
  f.Methode(1)->setChecked(true);
  EXPECT_FALSE(f.CouleurCB()->isEnabled());
  f.Methode(0)->setChecked(true);
  EXPECT_TRUE(f.CouleurCB()->isEnabled());
}

TEST_F(CorrectForm, OkCutsBothFloatsAtTheirMiddleAndClosesCleanly) {
  TCorrectForm f(*dm_, 3, 3);
  f.show();
  // Calls the handler directly instead of clicking the button. The correction is finished when it
  // returns, so the card can be read at once.
  f.okBtnClick();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  // The middle of rows 1 to 5 is row 3 on end 2, and the middle of ends 0 to 4 is end 2 on pick 7.
  // GetByte takes the end first, then the pick.
  EXPECT_EQ(dm_->Doc().FinalWeaveMap->GetByte(2, 3), 34);
  EXPECT_EQ(dm_->Doc().FinalWeaveMap->GetByte(2, 7), 255);
  // Counted again from the card with the same limits, so a cut that left or made another long
  // float would show.
  const TFloatCounts left = CountFloats(TFloatCard(dm_->Doc()), 3, 3);
  EXPECT_EQ(left.WarpBack, (std::vector<int>{0, 0}));
  EXPECT_EQ(left.WeftBack, (std::vector<int>{0, 0}));
  EXPECT_TRUE(ui_.Messages.empty());
  ASSERT_FALSE(hooks_.Texts.empty());
  // The status panel is emptied, the progress bar is back at 0 and the busy state is closed, so
  // the main window keeps no trace of the run.
  EXPECT_EQ(hooks_.Texts.back(), std::make_pair(2, std::string()));
  ASSERT_FALSE(ui_.ProgressSteps.empty());
  EXPECT_EQ(ui_.ProgressSteps.back(), 0);
  EXPECT_EQ(ui_.BusyDepth, 0);
}

TEST_F(CorrectForm, AnUntickedWeftCodeLeavesItsPicks) {
  TCorrectForm f(*dm_, 3, 3);
  // Item 1 is weft code B, which only pick 7 carries. That pick must stay as it was while the warp
  // float is still cut.
  f.LbTrame()->item(1)->setCheckState(Qt::Unchecked);
  f.okBtnClick();
  EXPECT_EQ(CardRow(dm_->Doc(), 7), "000001");
  EXPECT_EQ(dm_->Doc().FinalWeaveMap->GetByte(2, 3), 34);
}

TEST_F(CorrectForm, ProtectedColoursWithoutPreviewAreRefusedAndTheCardKept) {
  const auto before = Rows();
  TCorrectForm f(*dm_, 3, 3);
  // Protecting a colour needs the design preview, and this document has none. One message is
  // shown, no float is cut, and the dialog still closes as accepted.
  f.CouleurCB()->item(1)->setCheckState(Qt::Checked);
  f.okBtnClick();
  EXPECT_EQ(Rows(), before);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(
      ui_.Messages[0],
      "Mise en carte étendue inéxistante , vous devez regenerer le carton si vous desirer proteger des couleurs!");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(CorrectForm, AProtectedColourKeepsItsPoints) {
  AddPreview();
  TCorrectForm f(*dm_, 3, 3);
  f.CouleurCB()->item(1)->setCheckState(Qt::Checked);
  f.okBtnClick();
  // Design colour 1 covers end 2 on all eight picks, so the middles of both floats are protected
  // and neither is cut, not even at another point.
  EXPECT_EQ(dm_->Doc().FinalWeaveMap->GetByte(2, 3), 255);  // end 2 is design colour 1
  EXPECT_EQ(CardRow(dm_->Doc(), 7), "000001");              // the pick's middle is on end 2 too
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(CorrectForm, TheColourChangeMethodNeedsThePreview) {
  const auto before = Rows();
  TCorrectForm f(*dm_, 3, 3);
  // This method looks for colour changes in the preview, so it needs one even with no colour
  // ticked.
  f.Methode(1)->setChecked(true);
  f.okBtnClick();
  EXPECT_EQ(Rows(), before);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], "Mise en carte étendue inéxistante");
}

TEST_F(CorrectForm, TheColourChangeMethodCutsWhereTheDesignChangesColour) {
  AddPreview();
  TCorrectForm f(*dm_, 3, 3);
  f.Methode(1)->setChecked(true);
  f.okBtnClick();
  // Pick 7's run over ends 0..4 meets design colour 1 at end 2 and colour 0 at end 3.
  EXPECT_EQ(CardRow(dm_->Doc(), 7), "001101");
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(CorrectForm, FloatsThatComeBackAreLeftAfterTwentyRepeatsWithAMessage) {
  // With the limit lowered to 2, this card is one where cutting a float makes another, so the
  // passes would go on without a fixed end.
  SetCard(dm_->Doc(), {"00101", "00001", "00110", "11111", "00000"});
  TCorrectForm f(*dm_, 2, 2);
  f.okBtnClick();
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0],
            "Certains flottés sont à corriger manuelement, car leur correction implique la création d'autres flottés");
  // Passes are counted by the text each one writes on panel 2. The closing empty text goes to the
  // same panel, so the wording has to be checked as well.
  int passes = 0;
  for (const auto& [panel, text] : hooks_.Texts)
    if (panel == 2 && text.rfind(" Passage n° ", 0) == 0) ++passes;
  EXPECT_EQ(passes, 20);
  EXPECT_EQ(hooks_.Texts.back(), std::make_pair(2, std::string()));
}

TEST_F(CorrectForm, Screenshot) {
  TCorrectForm f(*dm_, 3, 3);
  f.show();
  QApplication::processEvents();
  // The folder is made first, as saving an image does not create it.
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  const QImage shot = f.grab().toImage();
  EXPECT_TRUE(shot.save(QString(WEAVE_SCREENSHOTS_DIR) + "/float-correction.png"));
  // The picture holds warp code B's green swatch where its row is shown.
  EXPECT_GT(floatfix::SwatchPixels(shot, f, *f.LBChaine(), 1, QColor(0, 255, 0)), 20) << "warp code B's swatch";
}

}  // namespace correct_form_test
