// The point-paper window's 3D object: the engine on the window's render panel.
#include "view3d/ui/Jacquard3DObject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QWidget>
#include <cstdlib>

#include "../../jacquard/JacquardFixture.h"
#include "../../support/MainWindowFixture.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ui/JacquardF.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"
#include "view3d/ui/View3DCommands.h"
#include "../../support/MissingInCI.h"

// Checks the 3D weave preview at two levels: the object alone on a bare widget, fed with flat
// arrays and mouse calls, then the object as the point-paper window makes it. In the window tests,
// data runs from the document's cell weaves through the compound preview into the engine's View,
// where the expectations read it back. Their shared fixture attaches the 3D commands and, at the
// end, resets the process-wide maker and loaded flag. The last test counts lit pixels, so it needs
// a valid OpenGL context.
TEST(Jacquard3DObject, DrawsOverTheRenderPanelAndFeedsTheEngine) {
  QWidget host;
  host.resize(300, 200);
  host.show();
  {
    TJacquard3DObject object;
    // Init gets only a native handle and a size, yet the panel must end up as a child of the
    // QWidget behind that handle.
    object.Init(std::uintptr_t(host.winId()), host.width(), host.height());
    TPanelRendu3D* frame = object.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &host);
    EXPECT_EQ(frame->geometry(), host.rect());
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    host.resize(320, 240);
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(320, 240));
    // Rows from pick 1, 1 where a warp is up.
    object.SetWeave({1, 0, 0, 1, 1, 1}, 3, 2);
    const auto& view = object.Engine().View;
    // The flat list is cut into picks of 3 ends: entries 0 to 2 are pick 1, entries 3 to 5 pick 2.
    EXPECT_EQ(view.Weave, (TWeaveMatrix{{1, 0, 0}, {1, 1, 1}}));
    object.SetWarpColorIndices({1, 2, 3, 4}, 3);
    // Four indices with a count of 3: the count rules and the fourth is dropped.
    EXPECT_EQ(view.WarpColorIdx, (std::vector<std::uint8_t>{1, 2, 3}));
    object.SetWeftColorIndices({255, 17}, 2);
    // 17 comes back as 1 but 255 stays whole, so this is no plain mask: 255 & 15 would give 15.
    EXPECT_EQ(view.WeftColorIdx, (std::vector<std::uint8_t>{255, 1}));
    // A left drag turns the sample: the pressed button is held until its release.
    const double angle = view.AngleY;
    object.MouseDown(1, 0, 10, 10);
    object.MouseMove(0, 40, 10);
    object.MouseUp(1, 0, 40, 10);
    EXPECT_NE(view.AngleY, angle);
    const double after = view.AngleY;
    object.MouseMove(0, 80, 10);
    EXPECT_EQ(view.AngleY, after);
  }
  // The host is still alive here, so Qt's parent ownership has not deleted the panel; the object
  // must take it away itself.
  EXPECT_TRUE(host.findChildren<TPanelRendu3D*>().isEmpty());
}

namespace {

class PointPaper3D : public WindowFixture {
protected:
  PointPaper3D() : WindowFixture({"pp3d", 3, false}) {}
  void Attach() override { AttachView3DCommands(*form, dm); }
  void TearDown() override {
    Jacquard3DObjectMaker() = nullptr;
    // A test below sets this flag to false; left so, later tests in the process would get no 3D
    // object.
    Orvel3DLoaded() = true;
    WindowFixture::TearDown();
  }
};

}  // namespace

TEST_F(PointPaper3D, ThePointPaperPreviewIsDrawnByTheEngineWhileItIsLoaded) {
  TFabricDocument& d = dm.Doc();
  jacfix::Design(d, 16, 12, 3, {0, 1}, {0, 1});
  d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
  // The weave depends on the warp w alone, so both picks come out alike. "0" is the warp up, as
  // the expected rows show.
  for (int w = 0; w < 2; ++w)
    for (int l = 0; l < 2; ++l) d.JacquardCellWeaves[0][std::size_t(w)][std::size_t(l)] = jacfix::Weave({w == 0 ? "0" : "1"});
  TJacquardDesign design(dm);
  {
    TJacquardFrom window(dm, &design);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.CompoundTab()->isTabEnabled(1));
    ASSERT_TRUE(window.OpenCompoundPreview(0));
    auto* object = dynamic_cast<TJacquard3DObject*>(window.Fabric3D());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Frame()->parentWidget(), window.PanelRendu3D1());
    // The 2 x 2 compound weave: ends of warp 0 up, of warp 1 down.
    EXPECT_EQ(object->Engine().View.Weave, (TWeaveMatrix{{1, 0}, {1, 0}}));
    EXPECT_EQ(object->Engine().View.WarpShown, 2);
    // A wider order: the next preview shows its own width.
    window.WarpEdit()->setText("AAB");
    window.CreateResultLayer();
    EXPECT_EQ(object->Engine().View.WarpShown, 3);
    // The order A, A, B takes ends of warp 0, 0 and 1, so each pick reads 1, 1, 0; the two picks
    // stay.
    EXPECT_EQ(object->Engine().View.Weave, (TWeaveMatrix{{1, 1, 0}, {1, 1, 0}}));
  }
  // Unloaded, a new window makes no object and its preview shows nothing in 3D.
  Orvel3DLoaded() = false;
  TJacquardFrom window(dm, &design);
  window.show();
  ASSERT_TRUE(window.OpenCompoundPreview(0));
  EXPECT_EQ(window.Fabric3D(), nullptr);
}

// Adds only a suite name, by which a gtest filter can pick out the test that needs OpenGL.
class PointPaper3DRender : public PointPaper3D {};

TEST_F(PointPaper3DRender, ThePreviewTabShowsTheCompoundWeaveInTubes) {
  TFabricDocument& d = dm.Doc();
  jacfix::Design(d, 16, 12, 3, {0, 1}, {0, 1});
  d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
  // A plain weave for each warp and lat: a four-by-four compound.
  for (int w = 0; w < 2; ++w)
    for (int l = 0; l < 2; ++l) d.JacquardCellWeaves[0][std::size_t(w)][std::size_t(l)] = jacfix::Weave({"01", "10"});
  d.WarpColours[0] = 0x002060C0;
  d.WarpColours[1] = 0x00C06020;
  d.WeftColours[0] = 0x00E0D0B0;
  d.WeftColours[1] = 0x0030A030;
  TJacquardDesign design(dm);
  TJacquardFrom window(dm, &design);
  window.resize(1200, 800);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(window.OpenCompoundPreview(0));
  window.CompoundTab()->setCurrentIndex(1);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  auto* object = dynamic_cast<TJacquard3DObject*>(window.Fabric3D());
  ASSERT_NE(object, nullptr);
  auto* context = dynamic_cast<TQtGLContext*>(object->Engine().View.Context.get());
  // A context object can exist without being usable, so both the cast and Valid() are checked
  // before anything is drawn.
  if (!context || !context->Valid()) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
  object->Engine().View.AngleX = -55;
  object->Engine().View.AngleY = 15;
  object->Render();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QImage frame = object->Frame()->Frame();
  ASSERT_FALSE(frame.isNull());
  int lit = 0, samples = 0;
  for (int y = 0; y < frame.height(); y += 3)
    for (int x = 0; x < frame.width(); x += 3, ++samples)
      if (frame.pixelColor(x, y).lightness() > 20) ++lit;
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(WEAVE_SCREENSHOT_DIR "/point-paper-3d.png"));
  // One sample in twenty must be lit: a 300 x 200 frame gives 100 x 67 = 6700 samples and needs
  // more than 335.
  EXPECT_GT(lit, samples / 20) << frame.width() << " x " << frame.height();
}
