// The 3D simulation viewer, opened by the main window's face and back 3D
// command after the two texture runs of the 2D simulation. Without an
// OpenGL context (offscreen) the Render test skips; it runs under Xvfb.
#include "view3d/ui/Sim3DF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>

#include "../../simulation/ui/TwillFixture.h"
#include "../../support/MainWindowFixture.h"
#include "document/FabricDocument.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"
#include "view3d/ui/Sim3DCommands.h"
#include "../../support/MissingInCI.h"

namespace {

// Drives the 3D simulation viewer from the main window's command down to the pixels on its panel.
// The face and back pictures sit in two shared holders; the viewer takes them as the textures of
// its scene, and closing it empties both. Tests that need no real fabric put small pictures in the
// holders and open the viewer directly, then work its controls by name and read the cloth and
// camera back. The open viewer is reached through one global, so teardown closes it and carries
// out its deferred deletion before the main window goes.
class Sim3DF : public WindowFixture {
protected:
  Sim3DF() : WindowFixture({"sim3d", 3, false}) {}
  void Prepare() override {
    simfixture::MakeTwill(dm);
    // Set before any viewer exists, and cleared in TearDown so that it does not carry over into
    // other tests.
    TSim3DForm::SeedForTests() = 5;
  }
  void Attach() override { AttachSim3DCommands(*form, dm); }
  void TearDown() override {
    if (Sim3DForm()) Sim3DForm()->CloseViewer();
    // No event loop runs here, and processEvents alone would leave deferred deletions waiting, so
    // they are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TSim3DForm::SeedForTests().reset();
    WindowFixture::TearDown();
  }
  void Open3D() {
    // Refreshes the enabled states first, because trigger() does nothing on a disabled action.
    form->Actions().RunUpdates();
    QAction* a = Act("act3D");
    // A failed ASSERT leaves only this helper; the calling test goes on and has to check the
    // viewer itself.
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
  }
  // The viewer on two small pictures, without the simulation runs.
  void OpenOnSmallPictures() {
    // Walks the addresses of the holders, so that the shared pictures themselves are replaced and
    // not copies of the pointers.
    for (auto* picture : {&Sim3DFrontPicture(), &Sim3DBackPicture()}) {
      *picture = std::make_shared<TDibImage>();
      ASSERT_TRUE(CreateDib32(**picture, 16, 16));
    }
    OpenSim3DViewer(*form);
    ASSERT_NE(Sim3DForm(), nullptr);
  }
  // Valid only between a successful opening and the deletion of the viewer, as the pointer is used
  // without a check.
  TSim3DForm& Viewer() { return *Sim3DForm(); }
  // Both the object name and the type T must match the form's control, since callers use the
  // result at once.
  template <class T>
  T* Control(const char* name) { return Sim3DForm()->findChild<T*>(name); }
  void Click(const char* name) { Control<QPushButton>(name)->click(); }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* v = Viewer().Viewer();
    // In Qt a move event names no button of its own; the buttons held down travel separately in
    // held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), v->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
  }
};

}  // namespace

TEST_F(Sim3DF, TheFaceAndBackCommandOpensTheViewerOnBothTexturesAndLeavesTheWeave) {
  // A copy taken before the command: the back texture comes from the inverted weave, and the
  // document must have its own weave again afterwards.
  const TMatrix weave = dm.Doc().WeaveMatrix;
  Open3D();
  ASSERT_NE(Sim3DForm(), nullptr);
  TSim3DForm& v = Viewer();
  EXPECT_EQ(v.windowTitle(), "3D Simulation");
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(v.parentWidget()), nullptr);
  EXPECT_EQ(dm.Doc().WeaveMatrix, weave);
  ASSERT_TRUE(Sim3DFrontPicture() && Sim3DBackPicture());
  EXPECT_EQ(v.Scene().Front.Width, Sim3DFrontPicture()->GetWidth());
  EXPECT_EQ(v.Scene().Back.Height, Sim3DBackPicture()->GetHeight());
  EXPECT_NE(v.Scene().Front.Rgba, v.Scene().Back.Rgba);  // the back is the inverted weave
  // The form as it is created.
  EXPECT_EQ(v.Scene().Cloth.RestVertices.size(), 1024u);
  EXPECT_EQ(v.Scene().Camera.SceneScale, 1);
  // The bar counts tenths of the scale: 10 is scale 1 or 100 %, and 20 further down is scale 2 or
  // 200 %.
  EXPECT_EQ(Control<QSlider>("zoomTb")->value(), 10);
  EXPECT_EQ(Control<QSlider>("zoomTb")->toolTip(), "100 %");
  EXPECT_FALSE(Control<QSlider>("SpeedTB")->isEnabled());
  EXPECT_FALSE(Control<QSlider>("AmpTB")->isEnabled());
  EXPECT_TRUE(Control<QSlider>("FreqTB")->isEnabled());
  EXPECT_TRUE(Control<QRadioButton>("AnimRG0")->isChecked());
  EXPECT_EQ(v.Timer()->interval(), 30);
  EXPECT_TRUE(v.Timer()->isActive());
  EXPECT_EQ(v.Scene().Cloth.WaveFrequency, 3);
  // About 0.833, of the form 1 - 1/n with n = 6; AmpTB at 10 later gives 1 - 1/10 = 0.9.
  EXPECT_NEAR(v.Scene().Cloth.WaveAmplitude, 1 - 1.0 / 6, 1e-12);
  // New pictures: the open viewer stays and takes them as its textures.
  OpenOnSmallPictures();
  // The same address as before, so the viewer was reused and not replaced by a second one.
  EXPECT_EQ(Sim3DForm(), &v);
  EXPECT_EQ(v.Scene().Front.Width, 16);
  EXPECT_EQ(v.Scene().Back.Width, 16);
  EXPECT_EQ(form->DocumentArea()->subWindowList().size(), 1);
}

TEST_F(Sim3DF, AJacquardFabricHasNoShaftsAndKeepsItsCardAndAStoppedRunOpensNothing) {
  TFabricDocument& d = dm.Doc();
  d.JacquardMode = true;
  // A card that the peg plan would not give.
  d.WeaveMatrix[0][0] ^= 1;
  const TMatrix card = d.WeaveMatrix;
  Open3D();
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.WeaveMatrix, card);
  ASSERT_NE(Sim3DForm(), nullptr);
  Viewer().CloseViewer();
  // The first viewer must be gone before the next run, or the null check below would find the old
  // one.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A yarn without picture: the renderer says so and no viewer opens.
  d.WarpYarnParams[std::size_t(d.WarpColourway)][0].Picture.reset();
  const auto messages = ui.Messages.size();
  Open3D();
  EXPECT_EQ(Sim3DForm(), nullptr);
  EXPECT_GT(ui.Messages.size(), messages);
  EXPECT_EQ(d.WeaveMatrix, card);
  // A run that stops leaves neither picture behind, so no later opening can pick up half a pair.
  EXPECT_FALSE(Sim3DFrontPicture() || Sim3DBackPicture());
}

TEST_F(Sim3DF, ButtonsBarsAndAnimationsDriveTheCloth) {
  OpenOnSmallPictures();
  TSim3DForm& v = Viewer();
  TSim3DCloth& cloth = v.Scene().Cloth;
  Click("bdBtn");
  EXPECT_NEAR(cloth.Vertices[0].Y - cloth.RestVertices[0].Y, 2, 1e-6);
  // Back to rest first, so that the next check measures the second button's lift alone.
  Click("RezetBtn");
  EXPECT_EQ(cloth.Vertices, cloth.RestVertices);
  Click("hdBtn");
  EXPECT_NEAR(cloth.Vertices[31].Y - cloth.RestVertices[31].Y, 2, 1e-6);  // row 0, column 31
  // Static: the timer does nothing.
  v.Timer1Timer();
  EXPECT_EQ(cloth.AnimPhase, 0);
  Control<QRadioButton>("AnimRG1")->click();
  EXPECT_TRUE(cloth.WaveOn);
  EXPECT_EQ(cloth.Vertices, cloth.RestVertices);  // the wave choice resets
  EXPECT_TRUE(Control<QSlider>("SpeedTB")->isEnabled());
  EXPECT_TRUE(Control<QSlider>("AmpTB")->isEnabled());
  v.Timer1Timer();
  EXPECT_NEAR(cloth.AnimPhase, 0.2, 1e-12);
  Control<QSlider>("SpeedTB")->setValue(2);
  Control<QSlider>("FreqTB")->setValue(4);
  Control<QSlider>("AmpTB")->setValue(10);
  EXPECT_EQ(cloth.AnimSpeed, 0.5);
  EXPECT_EQ(cloth.WaveFrequency, 1);
  EXPECT_NEAR(cloth.WaveAmplitude, 0.9, 1e-12);
  Control<QSlider>("RepliTB")->setValue(10);
  // This bar leaves the amplitude alone; the value is still the one AmpTB set.
  EXPECT_NEAR(cloth.WaveAmplitude, 0.9, 1e-12);
  Control<QRadioButton>("AnimRG2")->click();
  EXPECT_TRUE(cloth.FoldOn && !cloth.WaveOn);
  v.Timer1Timer();
  // The phase carries on from the wave's 0.2, and a fold step adds a third of the speed: 0.2 + 0.5
  // / 3 is about 0.367.
  EXPECT_NEAR(cloth.AnimPhase, 0.2 + 0.5 / 3, 1e-12);
  // Zoom: the bar and the wheel.
  Control<QSlider>("zoomTb")->setValue(20);
  EXPECT_EQ(v.Scene().Camera.SceneScale, 2);
  EXPECT_EQ(Control<QSlider>("zoomTb")->toolTip(), "200 %");
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v, &down);
  // A notch down raises the bar by one, 20 to 21; the two notches up then bring it to 19.
  EXPECT_EQ(Control<QSlider>("zoomTb")->value(), 21);
  EXPECT_TRUE(down.isAccepted());
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v, &up);
  QApplication::sendEvent(&v, &up);
  EXPECT_EQ(Control<QSlider>("zoomTb")->value(), 19);
}

TEST_F(Sim3DF, TheLeftButtonTurnsTheCameraAndClosingFreesBothPictures) {
  OpenOnSmallPictures();
  TSim3DForm& v = Viewer();
  const TModelPoint start = v.Scene().Camera.Position;
  Mouse(QEvent::MouseMove, {50, 50}, Qt::NoButton);
  EXPECT_EQ(v.Scene().Camera.Position, start);
  // Hovering still records the position, though it leaves the camera where it was.
  EXPECT_EQ(v.LastMouseX, 50);
  Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {70, 40}, Qt::LeftButton);
  EXPECT_NE(v.Scene().Camera.Position, start);
  // The drag changes the direction only: the camera stays 176 from the origin, so turning never
  // zooms.
  EXPECT_NEAR(ModelPointLength(v.Scene().Camera.Position), 176, 1e-9);
  EXPECT_EQ(v.LastMouseY, 40);
  v.CloseViewer();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Sim3DForm(), nullptr);
  EXPECT_FALSE(Sim3DFrontPicture() || Sim3DBackPicture());
  EXPECT_TRUE(form->DocumentArea()->subWindowList().isEmpty());
}

class Sim3DFRender : public Sim3DF {};

TEST_F(Sim3DFRender, DrapesTheFaceAndTheFoldedBackAndKeepsScreenshots) {
  // Wide stripes of yellow and blue warp, dark red and grey weft, to be seen on the small cloth.
  TFabricDocument& d = dm.Doc();
  d.WarpRepeat = d.WeftRepeat = 48;
  // Integer division makes the stripes: yarns 0 to 23 get index 0 and yarns 24 to 47 index 1, in
  // warp and weft alike.
  for (int i = 0; i < 48; ++i) d.WarpSequence[std::size_t(i)] = d.WeftSequence[std::size_t(i)] = i / 24;
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  simfixture::SolidYarn(d.WarpYarnParams[std::size_t(d.WarpColourway)][1], 230, 128, 220);
  simfixture::SolidYarn(d.WeftYarnParams[std::size_t(d.WeftColourway)][1], 80, 200, 170);
  Open3D();
  TSim3DForm& v = Viewer();
  auto* frame = qobject_cast<QMdiSubWindow*>(v.parentWidget());
  ASSERT_TRUE(frame);
  frame->resize(900, 620);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  auto* context = dynamic_cast<TQtGLContext*>(v.Context());
  if (!context || !context->Valid()) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
  // The processEvents calls below would let the timer fire; stopped, the cloth moves only by the
  // steps made by hand.
  v.Timer()->stop();
  Control<QSlider>("zoomTb")->setValue(40);
  v.Scene().Camera.MoveAroundTarget(-40, 25);
  Click("bdBtn");
  v.Viewer()->repaint();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QImage shot = v.Viewer()->Frame();
  ASSERT_FALSE(shot.isNull());
  // The cloth covers a good part of the view, and it is the fabric's cloth:
  // its pink warp and its green weft each show in a good share of it, lit
  // and shaded, which a plain or wrongly textured surface would not give.
  struct TCloth {
    // Samples counts every pixel looked at, Cloth those unlike the background; Pink and Green are
    // shares of Cloth.
    int Samples = 0, Cloth = 0, Pink = 0, Green = 0;
  };
  auto measure = [](const QImage& image) {
    // Compared exactly, so it must equal the viewer's background colour; otherwise the empty view
    // would count as cloth.
    const QColor background(244, 244, 244);
    TCloth c;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4, ++c.Samples) {
        const QColor p = image.pixelColor(x, y);
        if (p == background) continue;
        ++c.Cloth;
        // Differences between channels are used because light and shade change the brightness:
        // (200, 150, 180) counts as pink, while a grey of any brightness counts as neither.
        if (p.red() > p.green() + 15 && p.blue() > p.green() + 10) ++c.Pink;
        if (p.green() > p.red() + 10) ++c.Green;
      }
    return c;
  };
  const TCloth face = measure(shot);
  EXPECT_GT(face.Cloth, face.Samples / 10);
  // Measured against the cloth and not the whole view, so the result does not hang on how much of
  // the view the cloth fills.
  EXPECT_GT(face.Pink, face.Cloth / 10) << "the pink warp stripes";
  EXPECT_GT(face.Green, face.Cloth / 10) << "the green weft stripes";
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(frame->grab().save(WEAVE_SCREENSHOT_DIR "/sim3d-viewer.png"));
  // From below: the back picture, the same yarns.
  v.Scene().Camera.MoveAroundTarget(180, 0);
  v.Viewer()->repaint();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QImage back = v.Viewer()->Frame();
  const TCloth below = measure(back);
  EXPECT_GT(below.Cloth, below.Samples / 10);
  EXPECT_GT(below.Pink, below.Cloth / 10);
  EXPECT_GT(below.Green, below.Cloth / 10);
  EXPECT_NE(back, shot) << "seen from below";
  EXPECT_TRUE(back.save(WEAVE_SCREENSHOT_DIR "/sim3d-back.png"));
  // The wave, a few ticks on, from above again: the cloth has moved.
  v.Scene().Camera.MoveAroundTarget(-180, 0);
  // Choosing the wave also resets the cloth, so the lifted corner is gone; four steps of 0.2 then
  // bring the phase to 0.8.
  Control<QRadioButton>("AnimRG1")->click();
  for (int i = 0; i < 4; ++i) v.Timer1Timer();
  v.Viewer()->repaint();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QImage wave = v.Viewer()->Frame();
  EXPECT_GT(measure(wave).Cloth, face.Samples / 10);
  EXPECT_NE(wave, shot) << "the wave moves the cloth";
  EXPECT_TRUE(wave.save(WEAVE_SCREENSHOT_DIR "/sim3d-wave.png"));
}
