// A new designer's first steps through the whole window: the start assistant
// on top, a new fabric from it that opens its workspace, Ctrl+Z, a colour
// edited from the colour box with typed L*a*b*, and the 3D view of a
// jacquard fabric. The 3D road needs an OpenGL context (it runs again under
// Xvfb with Mesa; without a context it is skipped unless one is required).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>

#include "../support/RenderedColours.h"
#include "../support/WaitForEvents.h"
#include "RoadFixture.h"
#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardWF.h"
#include "colour/CMProfile.h"
#include "colourtools/ui/CPickerF.h"
#include "dobby/DrawDown.h"
#include "dobby/TechDobbyF.h"
#include "colourtools/ColourBoxCommands.h"
#include "colourtools/ui/ColorBox.h"
#include "view3d/Orvel3DEngine.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/Fabric3DF.h"
#include "view3d/ui/PanelRendu3D.h"
#include "../support/MissingInCI.h"

namespace {

struct NewDesignerRoad : RoadFixture {
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    if (Fabric3DForm()) Fabric3DForm()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RoadFixture::TearDown();
  }
  // The assistant's "Go", pressed as the user presses it.
  template <class Form>
  void PressGoIn() {
    RoadFixture::PressGoIn<Form>([this](QDialog&) { ++assistants; });
  }
  // A click on a cell of a technical-section view.
  static void ClickCell(TDrawDown* v, int x, int y) {
    const TCellPoint c = v->Model().CellToPixel({x, y});
    const int s = v->Scale();
    const QPointF at(c.X * s + s / 2.0, c.Y * s + s / 2.0);
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}) {
      QMouseEvent e(type, at, v->Image()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(v->Image(), &e);
    }
  }
  // A key as the keyboard gives it: the shortcut map sees it first.
  static void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent over(QEvent::ShortcutOverride, key, mods);
    QApplication::sendEvent(w, &over);
    if (over.isAccepted()) {
      QKeyEvent press(QEvent::KeyPress, key, mods);
      QApplication::sendEvent(w, &press);
      return;
    }
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
  }
  int assistants = 0;
};

}  // namespace

TEST_F(NewDesignerRoad, TheStartAssistantsNewFabricOpensTheTechnicalSectionWhereCtrlZUndoesAnEdit) {
  form->resize(1600, 1000);
  // The start assistant is up, above the window and active.
  QDockWidget* start = form->Panel("WizardToolbox");
  ASSERT_TRUE(start->isVisible());
  EXPECT_TRUE(WaitForEvents([start] { return QApplication::activeWindow() == start; }));
  ASSERT_NE(start->windowHandle(), nullptr);
  EXPECT_EQ(start->windowHandle()->transientParent(), form->windowHandle());
  KeepScreenshot(*start, "start-assistant.png");

  // Its "new dobby fabric" button, then "Go" in the assistant.
  QToolButton* newDobby = nullptr;
  for (QToolButton* b : start->findChildren<QToolButton*>())
    if (b->defaultAction() && b->defaultAction()->objectName() == "ActNewDobby") newDobby = b;
  ASSERT_NE(newDobby, nullptr);
  form->Actions().RunUpdates();
  PressGoIn<TDobbyWizardFrom>();
  newDobby->click();
  EXPECT_EQ(assistants, 1);
  EXPECT_FALSE(start->isVisible());
  // The workspace is the technical section of the new fabric.
  ASSERT_FALSE(TechDobbyForm.isNull());
  EXPECT_TRUE(WaitForEvents([] { return TechDobbyForm && TechDobbyForm->isVisible(); }));
  QMdiSubWindow* active = form->DocumentArea()->activeSubWindow();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->widget(), TechDobbyForm.data());
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  KeepScreenshot(*form, "new-dobby-technical-section.png");

  // A peg-plan cell raised, then Ctrl+Z from the technical section.
  auto& d = dm.Doc();
  TDrawDown* carton = TechDobbyForm->View(TTechView::Carton);
  const std::uint8_t before = d.PegPlan[1][0];
  ClickCell(carton, 0, 1);
  ASSERT_NE(d.PegPlan[1][0], before) << "the click edits the peg plan";
  form->Actions().RunUpdates();
  form->activateWindow();
  carton->Image()->setFocus();
  PressKey(carton->Image(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(d.PegPlan[1][0], before) << "Ctrl+Z undoes the edit";
  KeepScreenshot(*form, "ctrl-z-undone.png");
}

TEST_F(NewDesignerRoad, ARightClickOnTheColourBoxOpensThePickerThatKeepsTheTypedLab) {
  form->resize(1600, 1000);
  PressGoIn<TDobbyWizardFrom>();
  Run("ActNewDobby");
  auto* box = form->findChild<TColorBox*>("ColorBox");
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // The first warp slot, right-clicked: the window system asks for a context
  // menu on the press, the box edits the colour on the release.
  const TColourBoxGeometry g(box->width(), box->height());
  const auto cell = g.CellRect({0, false});
  const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  bool picker = false;
  TLabBytes typed{};
  QTimer::singleShot(0, [&] {
    auto* p = qobject_cast<TCPickerForm*>(QApplication::activeModalWidget());
    if (!p) return;
    picker = true;
    p->Pages()->setCurrentIndex(1);
    p->SpinL()->SetValueText("62");
    p->SpinA()->SetValueText("-24");
    p->SpinB()->SetValueText("31");
    KeepScreenshot(*p, "colour-picker-typed-lab.png");
    p->accept();
    typed = PickerLabColour;
  });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(box, &press);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
  QApplication::sendEvent(box, &menu);
  // No tool bar menu: it would take the release and the picker never opens.
  QWidget* popup = QApplication::activePopupWidget();
  EXPECT_EQ(popup, nullptr) << "a menu opened on the colour box";
  if (popup) popup->close();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(box, &release);
  ASSERT_TRUE(picker) << "the colour picker opens";
  // All three typed values, not only the last one.
  EXPECT_EQ(typed, (TLabBytes{EncodeLabL(62), EncodeLabAB(-24), EncodeLabAB(31)}));
  KeepScreenshot(*form, "colour-box-after-picker.png");
}

TEST_F(NewDesignerRoad, TheJacquardFabricsThreeDViewShowsItsYarnColours) {
  form->resize(1600, 1000);
  // A four-colour picture of 240 x 240 as the design of a new jacquard fabric.
  ui.FileAnswers = {FourColourPicture("design.png")};
  PressGoIn<TNewJacForm>();
  Run("ActNewJacquard");
  ASSERT_EQ(assistants, 1);
  ASSERT_TRUE(dm.Doc().JacquardMode);
  // A red warp and a blue weft, as the colour box would set them.
  dm.Doc().WarpColours[0] = 0x002020D0;
  dm.Doc().WeftColours[0] = 0x00D05020;
  form->Actions().RunUpdates();
  Run("Act3DDetail");
  ASSERT_NE(Fabric3DForm(), nullptr);
  TFabric3DForm& view = *Fabric3DForm();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  view.findChild<QAction*>("Act3DView")->trigger();
  auto* engine = static_cast<TFabric3DEngine*>(view.Engine());
  ASSERT_NE(engine, nullptr);
  auto* context = dynamic_cast<TQtGLContext*>(engine->View.Context.get());
  if (!context || !context->Valid()) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
  // The view as the user gets it: no camera moved by the test.
  ASSERT_TRUE(WaitForEvents([&] { return !view.Host()->Frame().isNull(); }));
  const QImage frame = view.Host()->Frame();
  KeepScreenshot(view, "jacquard-3d-view.png");
  EXPECT_TRUE(frame.save(WEAVE_SCREENSHOT_DIR "/jacquard-3d-frame.png"));
  // Every region of the middle of the picture shows both yarns' colours.
  EXPECT_EQ(RegionsMissingYarnColours(frame, QColor(0xD0, 0x20, 0x20), QColor(0x20, 0x50, 0xD0)), std::vector<std::string>{});
}
