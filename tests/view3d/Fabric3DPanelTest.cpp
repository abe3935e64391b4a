/*
 * Drives TFabric3DPanel through its public calls and checks its fields, the recorded GL output and
 * the number of frames presented. The panel gets its rendering context from a factory passed to
 * Init, so the tests can supply one that counts presents or one that fails. A recorder lives as
 * long as its test and its primitives add up over frames, so a test clears them before counting
 * the next step.
 */
#include "view3d/Fabric3DPanel.h"

#include <gtest/gtest.h>

#include "GLRecorder.h"

namespace {

// Members are destroyed in reverse order, so the panel and its context go before the counter that
// the context points to.
struct TPanelFixture {
  TGLRecorder gl;
  int presents = 0;
  TFabric3DPanel view;
  explicit TPanelFixture(int w = 800, int h = 600) {
    view.Init([this] { return std::make_unique<TCountingContext>(&presents); }, w, h);
  }
};

int Count(const std::vector<TRecordedPrimitive>& p, unsigned mode) {
  int n = 0;
  for (const auto& x : p) n += x.Mode == mode;
  return n;
}

}  // namespace

TEST(Fabric3DPanel, InitSetsTheDefaultsAndFitsTheZoomToTheYarnsShown) {
  TPanelFixture f;
  EXPECT_TRUE(f.view.Initialised);
  EXPECT_NEAR(f.view.Distance, -847 / (600 / 9.6), 1e-9);  // -13.552
  EXPECT_EQ(f.view.ViewXMin, -400);
  EXPECT_EQ(f.view.ViewYMax, 300);
  EXPECT_EQ(f.view.Weave, (TWeaveMatrix{{0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}}));
  EXPECT_EQ(f.view.WarpProps[7].ColorIndex, 7);
  EXPECT_EQ(f.view.WarpProps[7].Colour, f.view.WeftProps[7].Colour);
  EXPECT_EQ(f.view.Separation, 3.0f);
  EXPECT_EQ(f.view.Pile.PileHeights, std::vector<std::uint8_t>{3});
}

TEST(Fabric3DPanel, BuildFabricDrawsTubesAndADragDrawsTheLineSketch) {
  TPanelFixture f;
  f.view.BuildFabric();
  // The count starts at 0 before Init, so Init and BuildFabric together present a single frame.
  EXPECT_EQ(f.presents, 1);
  EXPECT_EQ(Count(f.gl.Primitives, gl::TriangleStrip), 16);
  EXPECT_EQ(Count(f.gl.Primitives, gl::Lines), 0);
  f.gl.Primitives.clear();
  f.view.MouseDown(mbLeft, ssLeft, 10, 10);
  f.view.MouseMove(ssLeft, 15, 30);
  EXPECT_TRUE(f.view.Moving);
  EXPECT_EQ(f.view.AngleX, -90 - 30);
  EXPECT_EQ(f.view.AngleY, -15);
  EXPECT_EQ(Count(f.gl.Primitives, gl::TriangleStrip), 0);
  // The recorder counts vertices, two a line, so this asks for more than one segment per yarn on
  // average.
  EXPECT_GT(f.gl.Count(gl::Lines), 2 * 16);  // a line a segment
  // Release: the window follows the drag and the tubes come back.
  f.gl.Primitives.clear();
  f.view.MouseUp(mbLeft, 0, 25, 40);
  EXPECT_FALSE(f.view.Moving);
  // The shift is the whole way from press to release: x 10 to 25 adds 15, y 10 to 40 subtracts 30.
  EXPECT_EQ(f.view.ViewXMin, -400 + 15);
  EXPECT_EQ(f.view.ViewYMin, -300 - 30);
  EXPECT_EQ(Count(f.gl.Primitives, gl::TriangleStrip), 16);
  // A right-button release recentres it, even after a zoom drag.
  f.view.MouseMove(ssRight, 25, 50);
  EXPECT_EQ(f.view.Distance, -847 / 62.5 - 20);  // dy from the last position seen
  f.view.MouseUp(mbRight, 0, 0, 0);
  EXPECT_EQ(f.view.ViewXMin, -400);
  EXPECT_EQ(f.view.ViewYMin, -300);
}

TEST(Fabric3DPanel, SidesTurnsAndZoom) {
  TPanelFixture f;
  f.view.ShowBackSide();
  EXPECT_EQ(f.view.AngleZ, 180);
  f.view.ShowFrontSide();
  EXPECT_EQ(f.view.AngleZ, 0);
  const int before = f.presents;
  f.view.RotateFabric(true);
  f.view.RotateFabric(false);
  EXPECT_EQ(f.view.AngleZ, 360);
  EXPECT_FALSE(f.view.Moving);
  // Each full turn presents 37 frames.
  EXPECT_EQ(f.presents - before, 2 * 37);
  const double d = f.view.Distance;
  f.view.ZoomIn();
  EXPECT_EQ(f.view.Distance, d / 2);
  f.view.ZoomOut();
  f.view.ZoomOut();
  EXPECT_EQ(f.view.Distance, d * 2);
  // FitZoom sets the distance afresh, whatever the zoom before: 10 * 1.2 = 12, 600 / 12 = 50, and
  // -847 / 50 = -16.94.
  f.view.FitZoom(10, 10);
  EXPECT_NEAR(f.view.Distance, -847 / (600 / 12.0), 1e-9);
}

TEST(Fabric3DPanel, SettersTakeLowBytesColoursAndLayerModes) {
  TPanelFixture f;
  // 258 is 256 + 2, so its low byte is 2.
  f.view.SetWarpColorIndices({258, 3}, 2);
  EXPECT_EQ(f.view.WarpColorIdx, (std::vector<std::uint8_t>{2, 3}));
  f.view.SetWarpYarnColor(0x00FF8000, 2);  // blue 255, green 128, red 0
  EXPECT_EQ(f.view.WarpProps[2].Colour, (std::array<float, 4>{0, 128 / 255.0f, 1, 1}));
  f.view.SetWeave({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, 3);
  // These are yarn counts, not repeats of the 3 x 3 weave: 6 warps result, and each has 6
  // crossings plus 4 lead points, 10 in all.
  f.view.SetRepeatCount(6, 6);
  f.view.SetLayerMode(2);
  f.view.BuildFabric();
  EXPECT_EQ(f.view.LayerMode, 2);
  EXPECT_EQ(static_cast<int>(f.view.Tissu->WarpYarns.size()), 6);
  EXPECT_EQ(f.view.Tissu->WarpYarns[0]->ControlPointCount, 10);
}

TEST(Fabric3DPanel, ResizeIsIgnoredUntilInitAndThenSetsTheViewport) {
  TGLRecorder gl;
  TFabric3DPanel view;
  view.Resize(300, 200);
  EXPECT_EQ(view.Width, 0);
  int presents = 0;
  view.Init([&] { return std::make_unique<TCountingContext>(&presents); }, 800, 600);
  view.Resize(301, 201);
  // Halves of odd sizes are cut to whole numbers: 301 / 2 gives 150 and 201 / 2 gives 100.
  EXPECT_EQ(view.ViewXMin, -150);
  EXPECT_EQ(view.ViewYMax, 100);
  EXPECT_EQ(gl.Calls.back(), "Enable");
  EXPECT_NE(std::find(gl.Calls.begin(), gl.Calls.end(), "Viewport 301 201"), gl.Calls.end());
}

// A context that cannot be made current: the frame would go to another
// window's context, so none is drawn.
TEST(Fabric3DPanel, AContextThatCannotBeMadeCurrentGetsNoFrame) {
  class TLostContext : public T3DRenderingContext {
  public:
    explicit TLostContext(int* presents) : presents_(presents) {}
    ~TLostContext() override { ForgetIfCurrent(); }
    // It calls BecomeCurrent and still returns false, so the panel has to heed the return value.
    bool MakeCurrent() override {
      BecomeCurrent();
      return false;
    }
    void Present() override { ++*presents_; }

  private:
    int* presents_;
  };
  TGLRecorder gl;
  int presents = 0;
  TFabric3DPanel view;
  view.Init([&] { return std::make_unique<TLostContext>(&presents); }, 800, 600);
  view.BuildFabric();
  view.SetMoving(true);
  view.Render();
  EXPECT_EQ(presents, 0);
  EXPECT_TRUE(gl.Primitives.empty());
  EXPECT_TRUE(gl.Meshes.empty());
}
