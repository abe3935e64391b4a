// The 3D weave view in the weave library window, reached through the main
// window's weave library command. Drawing needs an OpenGL context: the
// Render tests skip without one, and run again under Xvfb with Mesa.
#include "view3d/ui/Weave3DView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <utility>

#include "../../support/MainWindowFixture.h"
#include "../../support/RenderedColours.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/WeaveLibraryCommands.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"
#include "view3d/ui/View3DCommands.h"
#include "../../support/MissingInCI.h"

namespace {

class Weave3DView : public WindowFixture {
protected:
  Weave3DView() : WindowFixture({"weave3d", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "db");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db"));
  }
  void Attach() override {
    AttachWeaveLibraryCommands(*form, dm);
    AttachView3DCommands(*form, dm);
  }
  void TearDown() override {
    SetWeave3DHostMaker(nullptr);
    WindowFixture::TearDown();
  }
  // Runs check on the library window with a 4 x 4 twill in it and its 3D
  // view open; the window then closes by Cancel.
  void RunEditor(const std::function<void(TFlipWeaveForm&, TWeave3DView&)>& check) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* editor = qobject_cast<TFlipWeaveForm*>(QApplication::activeModalWidget());
      ASSERT_NE(editor, nullptr);
      seen = true;
      editor->resize(1300, 700);
      AllocateWeave(editor->Weave(), 4, 4);
      // Raster rows from the top; pick 1 is the bottom row.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          editor->Weave().Rows()[std::size_t(y)][x] = ((x + (3 - y)) % 4 < 2) ? WeaveWarpUp : WeaveWeftUp;
      editor->ShowWeave();
      auto* host = dynamic_cast<TWeave3DView*>(editor->Host3D());
      ASSERT_NE(host, nullptr);
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      editor->UpdateActions();
      QAction* show = editor->findChild<QAction*>("Act3DView");
      ASSERT_TRUE(show->isEnabled());
      show->trigger();
      editor->UpdateActions();
      check(*editor, *host);
      editor->reject();
    });
    QAction* a = form->Actions().Find("ActWeaveLibrary");
    form->Actions().RunUpdates();
    a->trigger();
    EXPECT_TRUE(seen);
  }
};

void SendMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, mods);
  QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST_F(Weave3DView, TheLibraryWindowShowsItsWeaveWithPickOneAtTheBottom) {
  RunEditor([](TFlipWeaveForm& editor, TWeave3DView& host) {
    ASSERT_TRUE(host.ViewExists());
    TFabric3DPanel& view = *host.View();
    EXPECT_EQ(view.WeaveEnds, 4);
    EXPECT_EQ(view.WeavePicks, 4);
    // Pick 1 (row 0) has the warp up on ends 1 and 2.
    EXPECT_EQ(view.Weave[0], (std::vector<std::uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(view.Weave[1], (std::vector<std::uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ(view.WarpShown, 4);
    EXPECT_EQ(static_cast<int>(view.Tissu->WarpYarns.size()), 4);
    for (auto name : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
      EXPECT_TRUE(editor.findChild<QAction*>(name)->isEnabled()) << name;
    // The repeat factor multiplies the yarns shown.
    editor.findChild<QSpinBox*>("FactorEdit")->setValue(2);
    editor.findChild<QAction*>("Act3DView")->trigger();
    EXPECT_EQ(view.WarpShown, 8);
    EXPECT_EQ(view.WeftShown, 8);
    // Painting a cell shows at once in 3D.
    editor.EditMouseDown(1, 3.5, 0.5);  // top row, end 4: pick 4 raised
    EXPECT_EQ(view.Weave[3][3], 1);
  });
}

TEST_F(Weave3DView, LayerActionsSeparationAndSidesDriveTheView) {
  RunEditor([](TFlipWeaveForm& editor, TWeave3DView& host) {
    TFabric3DPanel& view = *host.View();
    editor.findChild<QAction*>("ActTripleLayer")->trigger();
    EXPECT_EQ(view.LayerMode, 2);
    EXPECT_TRUE(editor.findChild<QAction*>("ActTripleLayer")->isChecked());
    EXPECT_FALSE(editor.findChild<QAction*>("ActOneLayer")->isChecked());
    editor.findChild<QSlider*>("SeparationTB")->setValue(25);
    EXPECT_FLOAT_EQ(view.Separation, 2.5f);
    editor.findChild<QAction*>("ActBackSide")->trigger();
    EXPECT_EQ(view.AngleZ, 180);
    editor.findChild<QAction*>("ActRotateFabric")->trigger();
    EXPECT_EQ(view.AngleZ, 360);
    editor.findChild<QAction*>("ActFrontSide")->trigger();
    EXPECT_EQ(view.AngleZ, 0);
  });
}

TEST_F(Weave3DView, AltAndCtrlClicksZoomAndADragTurnsTheSample) {
  RunEditor([](TFlipWeaveForm&, TWeave3DView& host) {
    TFabric3DPanel& view = *host.View();
    QWidget& panel = *host.Panel();
    const double d = view.Distance;
    const int xMin = view.ViewXMin;
    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 50});
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {60, 50}, Qt::AltModifier);
    EXPECT_EQ(view.Distance, d * 2);
    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 50});
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {60, 50}, Qt::ControlModifier);
    EXPECT_EQ(view.Distance, d);
    EXPECT_EQ(view.ViewXMin, xMin);  // neither moves the window
    SendMouse(panel, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {50, 50});  // hovering
    EXPECT_FALSE(view.Moving);
    SendMouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 50});
    SendMouse(panel, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {58, 54});
    EXPECT_TRUE(view.Moving);
    EXPECT_EQ(view.AngleY, -8);
    EXPECT_EQ(view.AngleX, -94);
    SendMouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {58, 54});
    EXPECT_FALSE(view.Moving);
    EXPECT_EQ(view.ViewXMin, xMin + 8);
  });
}

TEST_F(Weave3DView, WithoutAMakerTheWindowHasNo3DView) {
  SetWeave3DHostMaker(nullptr);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<TFlipWeaveForm*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    seen = true;
    EXPECT_EQ(editor->Host3D(), nullptr);
    editor->UpdateActions();
    EXPECT_FALSE(editor->findChild<QAction*>("Act3DView")->isEnabled());
    editor->reject();
  });
  form->Actions().RunUpdates();
  form->Actions().Find("ActWeaveLibrary")->trigger();
  EXPECT_TRUE(seen);
}

namespace {

// Share of sampled pixels that are not black, and of those clearly coloured.
double LitShare(const QImage& frame) {
  int lit = 0, samples = 0;
  for (int y = 0; y < frame.height(); y += 3)
    for (int x = 0; x < frame.width(); x += 3, ++samples) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() > 60) ++lit;
    }
  return samples ? double(lit) / samples : 0;
}

}  // namespace

class Weave3DViewRender : public Weave3DView {};

TEST_F(Weave3DViewRender, DrawsTheTwillAsLitTubesAndKeepsScreenshots) {
  bool drew = false;
  RunEditor([&](TFlipWeaveForm& editor, TWeave3DView& host) {
    if (!host.CanDraw()) return;
    drew = true;
    TFabric3DPanel& view = *host.View();
    editor.findChild<QSpinBox*>("FactorEdit")->setValue(2);
    editor.findChild<QAction*>("Act3DView")->trigger();
    view.SetWarpYarnColor(0x0000C0E0, 0);  // warps orange
    view.SetWeftYarnColor(0x00E08020, 0);  // wefts blue
    // Far enough back to see the whole 8 x 8 sample.
    view.Distance = -36;
    view.AngleX = -60;
    view.AngleY = 20;
    view.BuildFabric();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    auto* panel = static_cast<TPanelRendu3D*>(host.Panel());
    const QImage frame = panel->Frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), panel->size());
    // Both yarns' colours in every region of the picture's middle.
    EXPECT_EQ(RegionsMissingYarnColours(frame, QColor(0xE0, 0xC0, 0x00), QColor(0x20, 0x80, 0xE0)), std::vector<std::string>{});
    QDir().mkpath(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(frame.save(WEAVE_SCREENSHOT_DIR "/weave-3d-view.png"));
    EXPECT_TRUE(editor.grab().save(WEAVE_SCREENSHOT_DIR "/weave-library-3d.png"));
    // The sketch while dragging: lines only, fewer lit pixels.
    view.SetMoving(true);
    view.Render();
    EXPECT_LT(LitShare(panel->Frame()), LitShare(frame));
    EXPECT_TRUE(panel->Frame().save(WEAVE_SCREENSHOT_DIR "/weave-3d-sketch.png"));
    view.SetMoving(false);
    editor.findChild<QAction*>("ActDoubleLayer")->trigger();
    editor.findChild<QSlider*>("SeparationTB")->setValue(40);
    EXPECT_TRUE(panel->Frame().save(WEAVE_SCREENSHOT_DIR "/weave-3d-double.png"));
  });
  if (!drew) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
}

namespace {

// Pixels of two frames that differ by more than tolerance in a channel.
int DifferentPixels(const QImage& a, const QImage& b, int tolerance = 2) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      n += std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
           std::abs(p.blue() - q.blue()) > tolerance;
    }
  return n;
}

int LitPixels(const QImage& frame) {
  QImage black(frame.size(), frame.format());
  black.fill(Qt::black);
  return DifferentPixels(frame, black);
}

}  // namespace

// The frames drawn from the vertex buffers against those the yarns sent
// vertex by vertex draw: the tubes, and the line sketch lit after them.
TEST_F(Weave3DViewRender, TheBuffersDrawWhatTheImmediateDrawingDrewAndTurningKeepsThem) {
  bool drew = false;
  RunEditor([&](TFlipWeaveForm& editor, TWeave3DView& host) {
    if (!host.CanDraw()) return;
    drew = true;
    TFabric3DPanel& view = *host.View();
    auto* panel = static_cast<TPanelRendu3D*>(host.Panel());
    editor.findChild<QSpinBox*>("FactorEdit")->setValue(3);
    editor.findChild<QAction*>("Act3DView")->trigger();
    view.SetWarpYarnColor(0x0000C0E0, 0);
    view.SetWeftYarnColor(0x00E08020, 0);
    view.Distance = -40;
    view.AngleX = -60;
    view.AngleY = 20;
    auto frames = [&](const char* name) {
      std::array<QImage, 4> f;
      for (int plain = 0; plain < 2; ++plain) {
        view.Tissu->UseVertexBuffers = plain == 0;
        view.Render();
        f[std::size_t(plain)] = panel->Frame();
        view.SetMoving(true);
        view.Render();
        f[std::size_t(2 + plain)] = panel->Frame();
        view.SetMoving(false);
      }
      view.Tissu->UseVertexBuffers = true;
      QDir().mkpath(WEAVE_SCREENSHOT_DIR);
      EXPECT_TRUE(f[0].save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-%1-buffers.png").arg(name)));
      EXPECT_TRUE(f[1].save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-%1-immediate.png").arg(name)));
      EXPECT_TRUE(f[2].save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-%1-sketch-buffers.png").arg(name)));
      EXPECT_TRUE(f[3].save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-%1-sketch-immediate.png").arg(name)));
      EXPECT_EQ(RegionsMissingYarnColours(f[0], QColor(0xE0, 0xC0, 0x00), QColor(0x20, 0x80, 0xE0)),
                std::vector<std::string>{});
      // A thousandth of the lit pixels may round another way.
      EXPECT_LE(DifferentPixels(f[0], f[1]), LitPixels(f[1]) / 1000) << name;
      const int sketchLit = LitPixels(f[3]);
      EXPECT_GT(sketchLit, 1000) << name;
      EXPECT_LE(DifferentPixels(f[2], f[3]), sketchLit / 1000) << name << " sketch";
    };
    view.BuildFabric();
    frames("single");
    const int builds = view.Tissu->MeshBuilds;
    view.RotateFabric(false);
    view.ShowBackSide();
    view.ZoomOut();
    EXPECT_EQ(view.Tissu->MeshBuilds, builds);
    view.ShowFrontSide();
    view.ZoomIn();
    editor.findChild<QAction*>("ActDoubleLayer")->trigger();
    editor.findChild<QSlider*>("SeparationTB")->setValue(40);
    EXPECT_GT(view.Tissu->MeshBuilds, builds);
    frames("double");
  });
  if (!drew) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
}

// Closed yarns are drawn without their back faces wherever the eye is clear
// of the cloth: from above, below and aslant, their ends in sight, the frame
// is the one drawn with every face. With the eye inside the cloth, edge on,
// every face is drawn. Flushed after every yarn, the frame is the same.
TEST_F(Weave3DViewRender, YarnsDrawnWithoutTheirBackFacesGiveTheFrameOfEveryFace) {
  bool drew = false;
  RunEditor([&](TFlipWeaveForm& editor, TWeave3DView& host) {
    if (!host.CanDraw()) return;
    drew = true;
    TFabric3DPanel& view = *host.View();
    auto* panel = static_cast<TPanelRendu3D*>(host.Panel());
    editor.findChild<QSpinBox*>("FactorEdit")->setValue(2);
    editor.findChild<QAction*>("Act3DView")->trigger();
    view.SetWarpYarnColor(0x0000C0E0, 0);
    view.SetWeftYarnColor(0x00E08020, 0);
    view.BuildFabric();
    struct TEye {
      const char* Name;
      double Distance, AngleX, AngleY, AngleZ;
      bool Culled;
    } eyes[] = {{"above", -36, -60, 20, 0, true},     {"aslant", -30, -35, 70, 37, true},
                {"below", -36, 60, 200, 15, true},    {"ends", -28, -10, 90, 0, true},
                {"inside", -0.2, 0, 0, 0, false}};
    for (const TEye& e : eyes) {
      view.Distance = e.Distance;
      view.AngleX = e.AngleX;
      view.AngleY = e.AngleY;
      view.AngleZ = e.AngleZ;
      view.Tissu->UseVertexBuffers = true;
      view.Render();
      EXPECT_EQ(view.Tissu->Mesh.NearWindowOutside(view.EyeFrame()), e.Culled) << e.Name;
      const QImage culled = panel->Frame().copy();
      view.Tissu->UseVertexBuffers = false;
      view.Render();
      const QImage every = panel->Frame().copy();
      view.Tissu->UseVertexBuffers = true;
      QDir().mkpath(WEAVE_SCREENSHOT_DIR);
      EXPECT_TRUE(culled.save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-eye-%1.png").arg(e.Name)));
      const int lit = LitPixels(every);
      EXPECT_GT(lit, every.width() * every.height() / 10) << e.Name;
      EXPECT_LE(DifferentPixels(culled, every), lit / 1000) << e.Name;
      // Handed to the rasteriser yarn by yarn, the same frame.
      const std::size_t flush = std::exchange(view.Tissu->Mesh.FlushIndices, 1);
      view.Render();
      view.Tissu->Mesh.FlushIndices = flush;
      EXPECT_EQ(DifferentPixels(panel->Frame(), culled), 0) << e.Name;
    }
  });
  if (!drew) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
}

namespace {

// Pixels of frame that differ from the current frame buffer, read back
// through the call table into a bitmap of its own.
int PixelsUnlikeTheFrameBuffer(const QImage& frame) {
  TGLBitmap read;
  GLCalls()->ReadPixelsToBitmap(0, 0, frame.width(), frame.height(), gl::Rgba, gl::UnsignedByte, read);
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const std::uint8_t* p = read.Row(y) + 4 * x;
      n += frame.pixel(x, y) != qRgba(p[2], p[1], p[0], p[3]);
    }
  return n;
}

}  // namespace

// Frames are read back into the panel's kept picture: the same view gives
// the same picture, a copy taken keeps its pixels while later frames are
// drawn, and after a resize the frame has the new size and, back at the old
// size, the old picture again.
TEST_F(Weave3DViewRender, SuccessiveFramesAreTheSameAndAResizeGivesTheNewSize) {
  bool drew = false;
  RunEditor([&](TFlipWeaveForm&, TWeave3DView& host) {
    if (!host.CanDraw()) return;
    drew = true;
    TFabric3DPanel& view = *host.View();
    auto* panel = static_cast<TPanelRendu3D*>(host.Panel());
    view.SetWarpYarnColor(0x0000C0E0, 0);
    view.SetWeftYarnColor(0x00E08020, 0);
    view.Distance = -30;
    view.AngleX = -60;
    view.AngleY = 20;
    view.BuildFabric();
    const QSize size = panel->size();
    const QImage first = panel->Frame();
    ASSERT_EQ(first.size(), size);
    view.Render();
    EXPECT_EQ(panel->Frame(), first);
    // Unshared, the picture is filled where it is.
    const uchar* kept = panel->Frame().constBits();
    view.AngleZ += 30;
    view.Render();
    EXPECT_EQ(panel->Frame().constBits(), kept);
    EXPECT_GT(DifferentPixels(panel->Frame(), first), 1000);
    const QImage turned = panel->Frame();
    view.AngleZ -= 30;
    view.Render();
    EXPECT_EQ(panel->Frame(), first);
    EXPECT_GT(DifferentPixels(turned, first), 1000);  // the copy kept the turned frame
    for (const QSize other : {QSize(333, 211), size + QSize(41, 17)}) {
      panel->resize(other);
      view.Render();
      const QImage resized = panel->Frame();
      ASSERT_EQ(resized.size(), other);
      QDir().mkpath(WEAVE_SCREENSHOT_DIR);
      EXPECT_TRUE(resized.save(QString(WEAVE_SCREENSHOT_DIR "/weave-3d-resized-%1.png").arg(other.width())));
      EXPECT_GT(LitPixels(resized), 1000) << other.width();
      EXPECT_EQ(PixelsUnlikeTheFrameBuffer(resized), 0) << other.width();
      view.Render();
      EXPECT_EQ(panel->Frame(), resized) << other.width();
      panel->resize(size);
      view.Render();
      EXPECT_EQ(panel->Frame(), first) << other.width();
    }
  });
  if (!drew) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
}

// The off-screen context: frames land in a 32-bit or 24-bit bitmap the
// right way up; any other bitmap is only resized.
TEST(ContextsOpenGLRender, OffScreenFramesFillTheBitmapTheRightWayUp) {
  InitGLCallTable();
  for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_BGR888, QImage::Format_Indexed8}) {
    QImage bitmap(40, 30, format);
    if (format == QImage::Format_Indexed8) {
      bitmap.setColorCount(2);
      bitmap.fill(1);
    }
    auto context = CreateRenderingContext(false, nullptr, &bitmap);
    ASSERT_NE(context, nullptr);
    if (!static_cast<TQtGLContext&>(*context).Valid()) {
      WEAVE_SKIP_WITHOUT_OPENGL();
    }
    TGLCallTable& gl = *GLCalls();
    gl.Viewport(40, 30);
    gl.ClearColor(0, 0, 1, 1);
    gl.Clear(gl::ColorBufferBit);
    gl.MatrixMode(gl::Projection);
    gl.LoadIdentity();
    gl.MatrixMode(gl::ModelView);
    gl.LoadIdentity();
    // A red quad over the top half (GL's y runs up).
    gl.Color3f(255, 0, 0);
    gl.Begin(0x0007);  // GL_QUADS
    gl.Vertex3f(-1, 0, 0);
    gl.Vertex3f(1, 0, 0);
    gl.Vertex3f(1, 1, 0);
    gl.Vertex3f(-1, 1, 0);
    gl.End();
    EXPECT_TRUE(PresentCurrentContext());
    EXPECT_EQ(bitmap.size(), QSize(40, 30));
    EXPECT_EQ(bitmap.format(), format);
    if (format == QImage::Format_Indexed8) {
      EXPECT_EQ(bitmap.pixelIndex(5, 5), 0);  // a new picture, no pixels copied
      continue;
    }
    EXPECT_EQ(bitmap.pixelColor(20, 5), QColor(255, 0, 0)) << format;
    EXPECT_EQ(bitmap.pixelColor(20, 25), QColor(0, 0, 255)) << format;
    // The read-back entry of the table does the same.
    TGLBitmap read;
    gl.ReadPixelsToBitmap(7, 7, 40, 30, gl::Rgb, gl::UnsignedByte, read);
    ASSERT_EQ(read.BytesPerPixel, 3);
    EXPECT_EQ(read.Row(5)[2], 255);  // R of (0, 5), stored B, G, R
    EXPECT_EQ(read.Row(25)[0], 255);
  }
}
