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
#include <QProgressBar>
#include <QSpinBox>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "assistants/AnalyseGridEdits.h"
#include "assistants/ui/AnalysisCommands.h"
#include "imaging/zview/ui/ZImageBox.h"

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
  void Shot(QWidget& w, const char* name) {
    QApplication::processEvents();
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name);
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
  Shot(box, "analyse-selection.png");
}
