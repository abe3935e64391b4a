// The weave analyser in the main window, offscreen: opened by its command,
// the selection rectangle drawn, moved and resized with the mouse on the
// weave view's region layer, painting, the clipboard, fills, the drafting
// view and the analysis validated into the fabric.
#include "assistants/ui/AnalyseF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QSpinBox>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "../../support/LayerButtonGlyphs.h"
#include "assistants/AnalyseGridEdits.h"
#include "assistants/ui/AnalysisCommands.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/WeavePicture.h"

namespace {

using TFormRows = std::vector<std::string>;

void DrawFormGrid(TZDataBitMap& g, const TFormRows& rows) {
  AllocateGrid(g, int(rows[0].size()), int(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) g.Rows()[y][x] = rows[y][x] == '0' ? GridSet : GridEmpty;
}

TFormRows FormRows(const TZDataBitMap& g) {
  TFormRows rows;
  for (int y = 0; y < g.Height(); ++y) {
    std::string s;
    for (int x = 0; x < g.Width(); ++x) s += g.Rows()[std::size_t(y)][x] == GridSet ? '0' : '.';
    rows.push_back(s);
  }
  return rows;
}

}  // namespace

namespace {

struct AnalyseForm_ : WindowFixture {
  AnalyseForm_() : WindowFixture(TMainWindowOptions{"analyse"}) {}
  void Attach() override { AttachAnalysisCommands(*form, dm); }
  void TearDown() override {
    if (AnalyseForm) {
      delete AnalyseForm->parentWidget();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WindowFixture::TearDown();
  }
  TAnalyseForm& OpenAnalyser() {
    Run("ActWeaveWizard");
    QApplication::processEvents();
    EXPECT_NE(AnalyseForm, nullptr);
    return *AnalyseForm;
  }
  // A mouse event on a view at bitmap point (bx, by).
  void Mouse(TZImageBox& box, QEvent::Type type, double bx, double by, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* port = box.viewport();
    const QPoint p(int(std::lround(box.Image().Izc().BitmapToParentX(bx))),
                   int(std::lround(box.Image().Izc().BitmapToParentY(by))));
    QMouseEvent e(type, QPointF(p), QPointF(port->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  }
  void Click(TZImageBox& box, double x, double y) {
    Mouse(box, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    Mouse(box, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  }
  void Hover(TZImageBox& box, double x, double y) { Mouse(box, QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
  void Drag(TZImageBox& box, double fromX, double fromY, double toX, double toY) {
    Hover(box, fromX, fromY);
    Mouse(box, QEvent::MouseButtonPress, fromX, fromY, Qt::LeftButton, Qt::LeftButton);
    Mouse(box, QEvent::MouseMove, (fromX + toX) / 2, (fromY + toY) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(box, QEvent::MouseMove, toX, toY, Qt::NoButton, Qt::LeftButton);
    Mouse(box, QEvent::MouseButtonRelease, toX, toY, Qt::LeftButton, Qt::NoButton);
  }
  std::string Status(int panel) { return form->StatusPanel(panel)->text().toStdString(); }
  // A small weave on the analyser, shown as the commands leave it.
  void SetWeave(TAnalyseForm& f, const TFormRows& rows) {
    f.WeaveView().SetBitmap(nullptr);
    DrawFormGrid(f.WeaveGrid(), rows);
    f.WeaveView().SetBitmap(&f.WeaveGrid());
    f.WeaveView().Image().SetScaleXY(false, f.CellSize, f.CellSize);
    QApplication::processEvents();
  }
  void Trigger(TAnalyseForm& f, const char* name) {
    f.UpdateActions();
    QAction* a = f.Action(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  // The window's grab leaves the views' cells out; ViewShot grabs a view alone.
  void Shot(QWidget& w, const char* name) {
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    QApplication::processEvents();
    w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name);
  }
  QImage ViewShot(TZImageBox& box, const char* name) {
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    const QImage shot = box.viewport()->grab().toImage();
    shot.save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name);
    return shot;
  }
};

TEST_F(AnalyseForm_, TheCommandOpensOneMaximisedAnalyserAndMinimisingHidesIt) {
  TAnalyseForm& f = OpenAnalyser();
  auto* sub = qobject_cast<QMdiSubWindow*>(f.parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isMaximized());
  EXPECT_EQ(form->DocumentArea()->activeSubWindow(), sub);
  EXPECT_EQ(f.WeaveGrid().Width(), 300);
  EXPECT_EQ(f.MaxShaftsEdit().value(), 24);
  EXPECT_FALSE(f.Action("ActUndo")->isEnabled());
  EXPECT_FALSE(f.DraftingPanel().isVisible());
  sub->showMinimized();
  QApplication::processEvents();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(&OpenAnalyser(), &f);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_TRUE(sub->isMaximized());
  EXPECT_EQ(form->DocumentArea()->subWindowList().size(), 1);
  Shot(*form, "analyse-form.png");
}

TEST_F(AnalyseForm_, TheSelectionRectangleIsDrawnMovedAndResizedWithTheMouseAndSnapsToCells) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {"........", "........", "........", "........", "........", "........"});
  TZImageBox& box = f.WeaveView();
  // The region layer takes the mouse once the selection command is on.
  Trigger(f, "ActSelect");
  ASSERT_TRUE(f.SelectionLayer().Active());
  EXPECT_FALSE(f.RectangleLayer().Active());
  // Drawn from inside cell (1, 1) to inside cell (3, 2): corners snap outward to whole cells.
  Click(box, 1.4, 1.3);
  Hover(box, 3.2, 2.6);
  Click(box, 3.2, 2.6);
  ASSERT_TRUE(f.SelectionLayer().HasRect());
  EXPECT_EQ(f.SelectionRect, (TRect{1, 1, 3, 2}));
  TZDoublePoint a, b;
  f.SelectionLayer().Objects().GetItem(0)->GetMarker(0, a);
  f.SelectionLayer().Objects().GetItem(0)->GetMarker(1, b);
  EXPECT_EQ(a.X, 1);
  EXPECT_EQ(a.Y, 1);
  EXPECT_EQ(b.X, 4);
  EXPECT_EQ(b.Y, 3);
  EXPECT_EQ(Status(1), "Selection : Fil 2-4 | Duite 2-3");
  // No cell was painted while the layer had the mouse.
  EXPECT_EQ(FormRows(f.WeaveGrid())[1], "........");

  // A click on the rectangle selects it; dragging its body moves it, and the
  // moved corners snap again (the far one outward).
  Hover(box, 2.5, 2.0);
  Click(box, 2.5, 2.0);
  ASSERT_NE(f.SelectionLayer().Frames(), nullptr);
  Drag(box, 2.5, 2.0, 4.7, 3.1);
  EXPECT_EQ(f.SelectionRect, (TRect{3, 2, 6, 4}));
  // Its bottom-right handle resizes it.
  Hover(box, 7.0, 5.0);
  EXPECT_EQ(f.SelectionLayer().HoverHandle(), 4);
  Drag(box, 7.0, 5.0, 8.0, 6.0);
  EXPECT_EQ(f.SelectionRect, (TRect{3, 2, 7, 5}));
  EXPECT_EQ(Status(1), "Selection : Fil 4-8 | Duite 3-6");

  // The selection drives the transforms: invert only the selected cells.
  Trigger(f, "ActInvert");
  EXPECT_EQ(FormRows(f.WeaveGrid())[1], "........");
  EXPECT_EQ(FormRows(f.WeaveGrid())[2], "...00000");
  EXPECT_EQ(FormRows(f.WeaveGrid())[5], "...00000");
  // A click beside it lets it go; a new one reaching past the last end is
  // cut at the grid's width and replaces it.
  Click(box, 6.2, 0.5);
  EXPECT_EQ(f.SelectionLayer().Frames(), nullptr);
  Click(box, 6.2, 0.5);
  Hover(box, 11.5, 1.5);
  Click(box, 11.5, 1.5);
  EXPECT_EQ(f.SelectionRect, (TRect{6, 0, 7, 1}));
  // Off: the objects go and the transforms work on the whole weave again.
  Trigger(f, "ActSelect");
  EXPECT_FALSE(f.SelectionLayer().Active());
  EXPECT_FALSE(f.SelectionLayer().HasRect());
  f.UpdateActions();
  EXPECT_FALSE(f.Action("ActCopy")->isEnabled());

  // On a larger weave, as a person sees it: a plain weave with a selection inside.
  SetWeave(f, TFormRows(30, std::string(60, '.')));
  Trigger(f, "ActFillToile");
  Trigger(f, "ActSelect");
  Click(box, 20.5, 12.5);
  Hover(box, 34.5, 22.5);
  Click(box, 34.5, 22.5);
  EXPECT_EQ(f.SelectionRect, (TRect{20, 12, 34, 22}));
  // Both layers and the active one's commands show their pictures on the view's tool bar.
  EXPECT_GE(ShownLayerButtons(box), 3);
  EXPECT_EQ(LayerButtonsWithoutGlyph(box), "");
  ViewShot(box, "analyse-selection.png");
}

TEST_F(AnalyseForm_, TheSecondRegionLayerSelectsTheSameWayWhenItsToolBarButtonActivatesIt) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {"....", "....", "...."});
  // No command activates it; the view's layer tool bar does.
  f.RectangleLayer().SetActive(true);
  TZImageBox& box = f.WeaveView();
  Click(box, 0.5, 0.5);
  Hover(box, 1.5, 2.5);
  Click(box, 1.5, 2.5);
  ASSERT_TRUE(f.RectangleLayer().HasRect());
  EXPECT_EQ(f.SelectionRect, (TRect{0, 0, 1, 2}));
  EXPECT_FALSE(f.SelectionLayer().HasRect());
  f.RectangleLayer().SetActive(false);
}

TEST_F(AnalyseForm_, ADragPaintsAStrokeThatOneUndoRemovesAndTheStatusNamesEndAndPick) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {"......", "......"});
  TZImageBox& box = f.WeaveView();
  Mouse(box, QEvent::MouseButtonPress, 1.5, 0.5, Qt::LeftButton, Qt::LeftButton);
  for (double x : {2.5, 3.5, 4.5}) Mouse(box, QEvent::MouseMove, x, 0.5, Qt::NoButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, 4.5, 0.5, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".0000.", "......"}));
  // End 5 of warp colour A, pick 2 (counted from the bottom) of weft colour A.
  EXPECT_EQ(Status(2), "Fil : 5 (A) | Duite : 2 (A)");
  EXPECT_EQ(f.WarpSwatch().text().toStdString(), "A");
  // The right button empties.
  Mouse(box, QEvent::MouseButtonPress, 2.5, 0.5, Qt::RightButton, Qt::RightButton);
  Mouse(box, QEvent::MouseButtonRelease, 2.5, 0.5, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".0.00.", "......"}));
  Trigger(f, "ActUndo");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".0000.", "......"}));
  f.UpdateActions();
  EXPECT_FALSE(f.Action("ActUndo")->isEnabled());
}

TEST_F(AnalyseForm_, PasteTilesTheClipboardByTheAnswers) {
  struct {
    TAnswer answer;
    TFormRows rows;
  } cases[] = {{TAnswer::Yes, {"0.0.0.", "......"}}, {TAnswer::No, {"0.....", "......"}}};
  for (const auto& c : cases) {
    TAnalyseForm& f = OpenAnalyser();
    SetWeave(f, {"0.....", "......"});
    TZImageBox& box = f.WeaveView();
    if (!f.SelectionLayer().Active()) Trigger(f, "ActSelect");
    Click(box, 0.5, 0.5);
    Hover(box, 1.5, 0.5);
    Click(box, 1.5, 0.5);
    Trigger(f, "ActCopy");
    Click(box, 0.5, 0.5);
    Hover(box, 5.5, 0.5);
    Click(box, 5.5, 0.5);
    ui.Questions.clear();
    ui.Answers.assign({c.answer});
    Trigger(f, "ActPaste");
    EXPECT_EQ(FormRows(f.WeaveGrid()), c.rows);
    ASSERT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(ui.Questions[0].text, "Etendre l' armure sur toute la largeur?");
  }
}

TEST_F(AnalyseForm_, RotationNeedsASquareSelectionAndSatinAStep) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {"...", "...", "0.."});
  TZImageBox& box = f.WeaveView();
  Trigger(f, "ActSelect");
  Click(box, 0.5, 0.5);
  Hover(box, 1.5, 2.5);
  Click(box, 1.5, 2.5);
  f.UpdateActions();
  EXPECT_FALSE(f.Action("ActrRotate90")->isEnabled());
  Trigger(f, "ActSelect");
  Trigger(f, "ActFillSatin");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Decochement non spécifié !");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{"...", "...", "0.."}));
  Trigger(f, "ActFillTwill");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{"..0", ".0.", "0.."}));
}

TEST_F(AnalyseForm_, RowsInsertedAtRowOneAreEmptyPicksAtTheBottom) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {"0.", ".0"});
  ui.InputAnswers = {std::string("1"), std::string("2")};
  Trigger(f, "ActinsertHor");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{"0.", ".0", "..", ".."}));
  EXPECT_EQ(f.PicksEdit().value(), 4);
  ASSERT_EQ(ui.InputCaptions.size(), 2u);
  EXPECT_EQ(ui.InputCaptions[0], "Insertion de rangées");
  // Cancel in the second box: the undo copy is taken, nothing changes.
  ui.InputAnswers = {std::string("1"), std::nullopt};
  Trigger(f, "ActDeleteVert");
  EXPECT_EQ(f.WeaveGrid().Width(), 2);
  ui.InputAnswers = {std::string("x"), std::string("")};
  Trigger(f, "ActDeleteVert");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".", "0", ".", "."}));
}

TEST_F(AnalyseForm_, AnalysisShowsTheDraftingAndValidationWritesTheFabric) {
  TAnalyseForm& f = OpenAnalyser();
  // A 4-end broken twill drawn with the mouse over 4 picks: pick 1 is the bottom row.
  SetWeave(f, {"......", "......", "......", "......", "......"});
  f.WeaveView().SetBitmap(nullptr);
  DrawFormGrid(f.WeaveGrid(), {"...0", "..0.", ".0..", "0..."});
  f.WeaveView().SetBitmap(&f.WeaveGrid());
  f.MaxShaftsEdit().setValue(8);
  Trigger(f, "ActAnalyse");
  EXPECT_TRUE(f.DraftingPanel().isVisible());
  EXPECT_TRUE(f.Action("ActHideDrafting")->isChecked());
  EXPECT_EQ(f.DraftingGrid().Height(), 8);
  EXPECT_EQ(f.DraftingPanel().height(), 8 * f.CellSize + f.WeaveView().horizontalScrollBar()->sizeHint().height() + 4);
  EXPECT_EQ(form->StatusProgress()->value(), 0);
  // The drafting view counts rows from the top: shaft 1 is row 8.
  TZImageBox& dv = f.DraftingView();
  Mouse(dv, QEvent::MouseMove, 0.5, 7.5, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Status(2), "Fil : 1 (A) | Cadre : 8");
  Shot(f, "analyse-analysed.png");
  {
    // Set cells are black, empty ones white.
    ViewShot(f.DraftingView(), "analyse-drafting-view.png");
    const QImage shot = ViewShot(f.WeaveView(), "analyse-weave-view.png");
    TZBitmapControl& im = f.WeaveView().Image();
    auto px = [&](double bx, double by) {
      return shot.pixelColor(int(im.Izc().BitmapToParentX(bx)), int(im.Izc().BitmapToParentY(by)));
    };
    EXPECT_EQ(px(0.5, 3.5), QColor(Qt::black));
    EXPECT_EQ(px(1.5, 3.5), QColor(Qt::white));
  }

  ui.Answers.assign({TAnswer::Yes});
  Trigger(f, "ActValid");
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "Supprimer les cadres inactif ?");
  const auto& d = dm.Doc();
  EXPECT_EQ(d.ShaftCount, 4);
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ(d.PegPlanPicks, 4);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(d.Drafting[e], e);
  EXPECT_EQ(d.PegPlan[0], (std::vector<std::uint8_t>{0, 1, 1, 1}));

  // A click on the drafting view moves end 1 to shaft 2 and gives it that lifting.
  Mouse(dv, QEvent::MouseButtonPress, 0.5, 6.5, Qt::LeftButton, Qt::LeftButton);
  Mouse(dv, QEvent::MouseButtonRelease, 0.5, 6.5, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{"...0", "..0.", "00..", "...."}));

  // Import from the technical section brings the validated fabric back.
  Trigger(f, "ActImportFromSection");
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{"...0", "..0.", ".0..", "0..."}));
  EXPECT_EQ(f.MaxShaftsEdit().value(), 4);
  EXPECT_EQ(f.ThreadsEdit().value(), 4);
}



TEST_F(AnalyseForm_, ALibraryWeaveDroppedInTheSelectionIsTiledIntoIt) {
  TAnalyseForm& f = OpenAnalyser();
  SetWeave(f, {".....", ".....", "....."});
  TZImageBox& box = f.WeaveView();
  // Without an active selection nothing is accepted.
  EXPECT_FALSE(f.AcceptsWeaveDrop(1.5, 0.5));
  Trigger(f, "ActSelect");
  Click(box, 1.5, 0.5);
  Hover(box, 4.5, 1.5);
  Click(box, 4.5, 1.5);
  ASSERT_EQ(f.SelectionRect, (TRect{1, 0, 4, 1}));
  EXPECT_TRUE(f.AcceptsWeaveDrop(2.5, 1.2));
  EXPECT_FALSE(f.AcceptsWeaveDrop(0.5, 0.5));
  TZDataBitMap library;
  DrawFormGrid(library, {"0..", ".0."});
  f.DropWeave(WeavePictureBytes(library));
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".0..0", "..0..", "....."}));
  // A picture that does not read leaves the selection as it was.
  f.DropWeave(TBytes{1, 2, 3});
  EXPECT_EQ(FormRows(f.WeaveGrid()), (TFormRows{".0..0", "..0..", "....."}));
  dm.Doc().JacquardMode = true;
  EXPECT_FALSE(f.AcceptsWeaveDrop(2.5, 1.2));
}

}  // namespace
