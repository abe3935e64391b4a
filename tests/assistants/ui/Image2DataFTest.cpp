// The picture-to-drafting converter opened by the main window's command.
#include "assistants/ui/Image2DataF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "../../support/LayerButtonGlyphs.h"
#include "assistants/ui/AnalysisCommands.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"

namespace {

// Fixture with the analysis commands attached, so that the converter opens from the main window as
// a child of its document area.
struct Image2DataForm_ : WindowFixture {
  Image2DataForm_() : WindowFixture(TMainWindowOptions{"image2data"}) {}
  void Attach() override { AttachAnalysisCommands(*form, dm); }
  // A squared picture of ends x shafts cells of 10 pixels, written as a .bmp.
  std::string SquaredBmp(int columns, int rows, const std::vector<std::pair<int, int>>& dark) {
    TZDataBitMap g;
    AllocateWeave(g, columns * 10, rows * 10);
    // Cells count from the top left, and a dark one sets its 10 by 10 pixels to 0: {6, 3} covers
    // columns 60 to 69 of rows 30 to 39.
    for (auto [c, r] : dark)
      for (int y = r * 10; y < r * 10 + 10; ++y)
        for (int x = c * 10; x < c * 10 + 10; ++x) g.Rows()[std::size_t(y)][x] = 0;
    const std::string path = dir + "squared.bmp";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(ExportWeavePicture(path, g));
    return path;
  }
  TImage2DataForm* Current() {
    auto* sub = form->DocumentArea()->activeSubWindow();
    // Null when no child window is active or the active one holds another kind of form, so callers
    // test the result first.
    return sub ? qobject_cast<TImage2DataForm*>(sub->widget()) : nullptr;
  }
};

TEST_F(Image2DataForm_, ADraftingPictureCroppedAndConvertedBecomesTheFabricsDrafting) {
  Run("ActConvertToDrawDown");
  TImage2DataForm* f = Current();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->parentWidget()->isMaximized());
  EXPECT_FALSE(f->ConvertButton().isEnabled());
  // Ends 0..5 over 4 shafts, a straight drafting drawn from the bottom, and a
  // margin column on the right that the crop cuts away.
  ui.FileAnswers = {SquaredBmp(7, 4, {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 3}, {5, 2}, {6, 0}, {6, 1}, {6, 2}, {6, 3}})};
  f->Open();
  ASSERT_TRUE(f->Picture().Allocated());
  EXPECT_TRUE(f->ConvertButton().isEnabled());
  // The rectangle includes its right and bottom edges: 0 to 59 is 60 pixels, which leaves out the
  // margin column at 60 to 69.
  f->SelectionLayer().SetSelectionRect(TRect{0, 0, 59, 39});
  f->Crop();
  EXPECT_EQ(f->Picture().Width(), 60);
  f->ShaftsEdit().setValue(4);
  // A copy, since the conversion overwrites the drafting and the undo check needs the earlier one.
  const auto before = dm.Doc().Drafting[0];
  f->ConvertButton().click();
  const auto& d = dm.Doc();
  EXPECT_EQ(d.ShaftCount, 4);
  EXPECT_EQ(d.DraftingRepeat, 6);
  // Shafts count from the bottom: end 1 is dark in row 2 of 4, which is shaft 1, and end 4 in row
  // 3, which is shaft 0 again.
  for (int e = 0; e < 6; ++e) EXPECT_EQ(d.Drafting[e], e % 4) << e;
  EXPECT_FALSE(f->UndoPending);
  // The main window's Undo takes the fabric back to before the first conversion.
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(dm.Doc().Drafting[0], before);
  f->ZoomBar().setValue(400);
  EXPECT_EQ(f->View().Image().ScaleX(), 4);
  QApplication::processEvents();
  EXPECT_GE(ShownLayerButtons(*f), 2);
  EXPECT_EQ(LayerButtonsWithoutGlyph(*f), "");
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  f->View().viewport()->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/image2data-view.png");
  f->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/image2data-form.png");
}

TEST_F(Image2DataForm_, APegPlanPictureTakesItsTopRowAsTheLastPickAndJacquardDisablesTheCommand) {
  Run("ActConvertToDrawDown");
  TImage2DataForm* f = Current();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenPicture(SquaredBmp(3, 2, {{0, 1}, {2, 0}})));
  f->PegPlanKind().setChecked(true);
  f->ShaftsEdit().setValue(3);
  f->ConvertButton().click();
  const auto& d = dm.Doc();
  ASSERT_EQ(d.PegPlanPicks, 2);
  // Pick 0 is the bottom row of the picture. Its dark cell at end 0 becomes 0 and the light ones
  // 1, hence 0, 1, 1.
  EXPECT_EQ(d.PegPlan[0], (std::vector<std::uint8_t>{0, 1, 1}));
  EXPECT_EQ(d.PegPlan[1], (std::vector<std::uint8_t>{1, 1, 0}));
  // A picture the reader refuses: a message, and the picture stays.
  ui.Messages.clear();
  EXPECT_FALSE(f->OpenPicture(dir + "missing.bmp"));
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_TRUE(f->Picture().Allocated());
  dm.Doc().JacquardMode = true;
  // The enabled state is recomputed by the action updates, so they must run after the mode
  // changes.
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActConvertToDrawDown")->isEnabled());
}

}  // namespace
