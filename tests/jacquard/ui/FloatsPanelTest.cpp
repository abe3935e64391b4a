// The float panel offscreen: its lists from the card, the search of every
// float and the walk from one to the next, the hooks the point-paper form
// listens to, the correction from the panel, and the marks' overlay.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include "FloatCardFixture.h"
#include "document/DM.h"
#include "jacquard/ui/CorrectF.h"
#include "jacquard/ui/FloatOverlay.h"
#include "jacquard/ui/FloatsPanel.h"
#include "jacquard/ui/SwatchListDelegate.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace floats_panel_test {

using floatfix::Plain;
using floatfix::SetCard;

// A 12 x 12 plain card with four floats longer than 3: end 1 weft up over
// rows 2..6, end 8 warp up over rows 3..7, pick 10 weft up over ends 2..6,
// pick 0 warp up over ends 7..11. Ends 6..11 have warp code 1, pick 0 weft
// code 1, pick 5 is empty.
std::vector<std::string> FourFloats() {
  // Each run below is five cells long, and the cells beside it are turned to the other value, so
  // the plain weave around it cannot lengthen it.
  auto rows = Plain(12, 12);
  auto set = [&rows](int e, int r, char v) { rows[std::size_t(r)][std::size_t(e)] = v; };
  for (int r = 2; r <= 6; ++r) set(1, r, '1');
  set(1, 1, '0'), set(1, 7, '0');
  for (int r = 3; r <= 7; ++r) set(8, r, '0');
  set(8, 2, '1'), set(8, 8, '1');
  for (int e = 2; e <= 6; ++e) set(e, 10, '1');
  set(1, 10, '0'), set(7, 10, '0');
  // This run reaches the card's last end, so it is closed at end 6 on one side and at end 0,
  // across the repeat, on the other.
  for (int e = 7; e <= 11; ++e) set(e, 0, '0');
  set(6, 0, '1'), set(0, 0, '1');
  return rows;
}

// Sets up a data module with the four-float card and records what the panel reports through its
// callbacks. TearDown destroys the panel before the data module it was built on.
class FloatsPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    jacfix::Design(dm_->Doc(), 12, 12, 2);
    std::vector<int> warp(12, 0), weft(12, 0);
    for (int e = 6; e < 12; ++e) warp[std::size_t(e)] = 1;
    weft[0] = 1;
    // An empty pick gets no item, so the weft list holds only codes 0 and 1. It still counts in a
    // run: end 1's float over rows 2..6 is found at a limit of 4.
    weft[5] = -1;
    SetCard(dm_->Doc(), FourFloats(), warp, weft);
    // Red is the low byte: 0x0000FF comes back from the list as QColor(255, 0, 0).
    dm_->Doc().ColourwayWarpColours[0][1] = 0x0000FF;
  }
  void TearDown() override {
    panel_.reset();
    dm_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
  }
  // A test that needs another card must change the document before this call, since showing the
  // panel fills its lists. Moving the limits from 8 to 3 fires MarksChanged, so the counter is
  // zeroed and a test counts from its own first change.
  TFloatsPanel& Open() {
    panel_ = std::make_unique<TFloatsPanel>(*dm_);
    panel_->ShowFloat = [this](const TFloatPos& p) { shown_.push_back(p); };
    panel_->MarksChanged = [this] { ++marksChanged_; };
    panel_->CardCorrected = [this] { ++corrected_; };
    panel_->HauteurEdit()->setValue(3);
    panel_->LargeurEdit()->setValue(3);
    marksChanged_ = 0;
    panel_->show();
    QApplication::processEvents();
    return *panel_;
  }
  QString Label() const { return panel_->FloatPosLabel()->text(); }

  TScriptedUserInterface ui_;
  floatfix::TStatusHooks hooks_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TFloatsPanel> panel_;
  std::vector<TFloatPos> shown_;
  int marksChanged_ = 0, corrected_ = 0;
};

// The panel is built but not shown, so these are its starting values. The card enables the search;
// the walk stays off until a search finds something.
TEST_F(FloatsPanel, StartsWithTheLimitsAtEightAndTheLabelAtOneOfOne) {
  TFloatsPanel p(*dm_);
  EXPECT_EQ(p.windowTitle(), "Flottés");
  EXPECT_EQ(p.HauteurEdit()->value(), 8);
  EXPECT_EQ(p.LargeurEdit()->minimum(), 2);
  EXPECT_EQ(p.LargeurEdit()->maximum(), 1000);
  EXPECT_EQ(p.FloatPosLabel()->text(), "1/1");
  EXPECT_FALSE(p.ActShowFirstFlaot()->isEnabled());
  EXPECT_FALSE(p.ActNextFloat()->isEnabled());
  EXPECT_TRUE(p.ActFindAllFloats()->isEnabled());
  EXPECT_EQ(p.ActNextFloat()->toolTip(), "Flotté suivant");
}

TEST_F(FloatsPanel, ShowingItFillsOneCheckedItemPerWarpAndWeftColour) {
  auto& p = Open();
  ASSERT_EQ(p.LBWarp()->count(), 2);
  EXPECT_EQ(p.LBWarp()->item(0)->text(), "Fil 1 - A");
  EXPECT_EQ(p.LBWarp()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(p.LBWarp()->item(1)->data(SwatchColourRole).value<QColor>(), QColor(255, 0, 0));
  ASSERT_EQ(p.LbWeft()->count(), 2);
  EXPECT_EQ(p.LbWeft()->item(1)->text(), "Duite 2 - B");
  // Showing it again keeps the user's checks while the sizes stay.
  p.LBWarp()->item(1)->setCheckState(Qt::Unchecked);
  p.hide();
  p.show();
  EXPECT_EQ(p.LBWarp()->item(1)->checkState(), Qt::Unchecked);
}

// The search itself shows the first float, so one position is recorded before any step. Positions
// are the middles of the runs: rows 2..6 of end 1 give (1, 4), ends 7..11 of pick 0 give (9, 0).
// Floats along the ends come first.
TEST_F(FloatsPanel, FourFloatsAreWalkedFromOneOfFourToFourOfFour) {
  auto& p = Open();
  p.ActFindAllFloats()->trigger();
  EXPECT_EQ(Label(), "1/4");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_.back(), (TFloatPos{1, 4}));
  EXPECT_TRUE(p.ActShowFirstFlaot()->isEnabled());
  EXPECT_FALSE(p.ActPreviousFloat()->isEnabled());
  EXPECT_TRUE(p.ActNextFloat()->isEnabled());
  for (int i = 0; i < 3; ++i) p.ActNextFloat()->trigger();
  EXPECT_EQ(Label(), "4/4");
  EXPECT_FALSE(p.ActNextFloat()->isEnabled());
  EXPECT_FALSE(p.ActLastfloat()->isEnabled());
  EXPECT_TRUE(p.ActPreviousFloat()->isEnabled());
  EXPECT_EQ(shown_, (std::vector<TFloatPos>{{1, 4}, {8, 5}, {9, 0}, {4, 10}}));
  p.ActPreviousFloat()->trigger();
  EXPECT_EQ(Label(), "3/4");
  p.ActShowFirstFlaot()->trigger();
  EXPECT_EQ(Label(), "1/4");
  p.ActLastfloat()->trigger();
  EXPECT_EQ(Label(), "4/4");
  // The search's clean-up.
  EXPECT_EQ(ui_.BusyDepth, 0);
  ASSERT_FALSE(ui_.ProgressSteps.empty());
  EXPECT_EQ(ui_.ProgressSteps.back(), 0);
  EXPECT_EQ(hooks_.Texts.back(), std::make_pair(2, std::string()));
}

// End 8 has warp code 1, so its float drops out. The one on pick 0 stays although it lies over
// ends of that code: a run along a pick is chosen by its weft colour.
TEST_F(FloatsPanel, UncheckingAWarpColourTellsTheFormAndLeavesItsEnds) {
  auto& p = Open();
  p.LBWarp()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(marksChanged_, 1);
  EXPECT_EQ(p.Filter().Warp, (std::vector<bool>{true, false}));
  p.ActFindAllFloatsExecute();
  EXPECT_EQ(Label(), "1/3");
  EXPECT_EQ(p.Navigation().Floats(), (std::vector<TFloatPos>{{1, 4}, {9, 0}, {4, 10}}));
  p.HauteurEdit()->setValue(4);
  EXPECT_EQ(marksChanged_, 2);
  p.LargeurEdit()->setValue(5);  // no float is longer than 5 along the picks
  EXPECT_EQ(marksChanged_, 3);
  // A float must be longer than its limit. Five cells pass the limit of 4 along the ends but not
  // the limit of 5 along the picks.
  p.ActFindAllFloatsExecute();
  EXPECT_EQ(p.Navigation().Floats(), (std::vector<TFloatPos>{{1, 4}}));
}

TEST_F(FloatsPanel, ACardWithoutFloatsShowsNoneAndCentresOnNothing) {
  SetCard(dm_->Doc(), Plain(12, 12));
  auto& p = Open();
  p.ActFindAllFloatsExecute();
  EXPECT_EQ(Label(), "0/0");
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(p.ActShowFirstFlaot()->isEnabled());
  EXPECT_FALSE(p.ActNextFloat()->isEnabled());
}

TEST_F(FloatsPanel, WithoutACardTheSearchAndTheCorrectionAreOff) {
  dm_->Doc().FinalWeaveMap.reset();
  auto& p = Open();
  EXPECT_FALSE(p.ActFindAllFloats()->isEnabled());
  EXPECT_FALSE(p.ActAutocorrectfloat()->isEnabled());
  EXPECT_EQ(p.LBWarp()->count(), 0);
  // Calling the handler directly gets past the disabled action; the label keeps its starting 1/1
  // instead of a search result.
  p.ActFindAllFloatsExecute();
  EXPECT_EQ(Label(), "1/1");
}

TEST_F(FloatsPanel, TheCorrectionRunsWithThePanelsLimitsAndTheFormRedraws) {
  auto& p = Open();
  int warpItems = -1;
  // Trigger does not return until the modal dialog closes, so the press of OK is queued beforehand
  // and runs in the dialog's event loop. The starting -1 tells a callback that never got to the
  // list from an empty list.
  QTimer::singleShot(0, [&warpItems] {
    auto* dialog = qobject_cast<TCorrectForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    warpItems = dialog->LBChaine()->count();
    dialog->okBtnClick();
  });
  p.ActAutocorrectfloat()->trigger();
  EXPECT_EQ(warpItems, 2);
  EXPECT_EQ(corrected_, 1);
  p.ActFindAllFloatsExecute();
  EXPECT_EQ(Label(), "0/0");
}

TEST_F(FloatsPanel, TheOverlayMarksTheFourRunsInTheirColoursAndBlendsThem) {
  auto& p = Open();
  TFloatOverlay overlay;
  EXPECT_FALSE(overlay.Shown());
  overlay.Draw(TFloatCard(dm_->Doc()), p.Filter(), 0, 0, 12, 12, 3, 3);
  ASSERT_TRUE(overlay.Shown());
  const QImage& marks = overlay.Image();
  EXPECT_EQ(marks.size(), QSize(12, 12));
  EXPECT_EQ(marks.pixel(1, 4), 0xFF00FF00u);   // weft up along an end
  EXPECT_EQ(marks.pixel(8, 5), 0xFF00FFFFu);   // warp up along an end
  EXPECT_EQ(marks.pixel(4, 10), 0xFF0000FFu);  // weft up along a pick
  EXPECT_EQ(marks.pixel(9, 0), 0xFFFFFF00u);   // warp up along a pick
  EXPECT_EQ(marks.pixel(0, 3), 0u);

  // Twelve cells of 4 pixels make 48. The painter is ended explicitly because the returned image
  // is handed over before the painter's destructor would run.
  auto paint = [&overlay](int opacity) {
    QImage cells(48, 48, QImage::Format_RGB32);
    cells.fill(Qt::white);
    QPainter painter(&cells);
    overlay.Paint(painter, 4, opacity);
    painter.end();
    return cells;
  };
  EXPECT_EQ(paint(255).pixel(1 * 4 + 3, 4 * 4), 0xFF00FF00u);
  EXPECT_EQ(paint(255).pixel(0, 3 * 4), 0xFFFFFFFFu);
  EXPECT_EQ(paint(0).pixel(1 * 4 + 3, 4 * 4), 0xFFFFFFFFu);
  // Green at opacity 128 over white leaves red at 255 * (1 - 128 / 255) = 127, with 2 allowed for
  // rounding; green is 255 in both.
  const QColor half = paint(128).pixelColor(1 * 4, 4 * 4 + 3);
  EXPECT_NEAR(half.red(), 127, 2);
  EXPECT_EQ(half.green(), 255);
  overlay.Clear();
  EXPECT_FALSE(overlay.Shown());
}

TEST_F(FloatsPanel, Screenshot) {
  auto& p = Open();
  p.resize(300, 420);
  p.ActFindAllFloatsExecute();
  p.ActNextFloatExecute();
  QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  const QImage shot = p.grab().toImage();
  EXPECT_TRUE(shot.save(QString(WEAVE_SCREENSHOTS_DIR) + "/float-panel.png"));
  // The picture shows the second of the four floats and the red swatch of warp code B.
  EXPECT_EQ(Label(), "2/4");
  EXPECT_TRUE(p.FloatPosLabel()->isVisible());
  EXPECT_GT(floatfix::SwatchPixels(shot, p, *p.LBWarp(), 1, QColor(255, 0, 0)), 20) << "warp code B's swatch";
}

}  // namespace floats_panel_test
