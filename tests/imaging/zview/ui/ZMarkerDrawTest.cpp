/*
 * Draws marker objects through the Qt canvas into a 64 by 64 memory buffer and compares single
 * pixels. The fixture sets zoom 2 without offset, so a node at (x, y) lands on buffer pixel (2x,
 * 2y), and the expected positions follow from that. The last test draws nothing: it runs the Qt
 * timer behind the marching ants and watches it start and stop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <cstring>
#include <algorithm>
#include <set>

#include "../ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/zview/ZMarkerObjects.h"
#include "imaging/zview/ui/ZQtCanvas.h"
#include "imaging/zview/ui/ZViewTimers.h"

namespace {

constexpr std::uint32_t MarkerWhite = 0x00FFFFFF;
constexpr std::uint32_t MarkerRed = 0x00FF0000;  // 0x00RRGGBB in the buffer

// The canvas writes straight into Buffer, which is declared first and so outlives it. Objects are
// added in bitmap units, drawn with Izc, and read back with Px or Red.
struct TMarkerDrawFixture {
  TZBitmap Buffer;
  std::unique_ptr<TZQtCanvas> Canvas;
  TZCanvasSupport Izc;
  TZMarkerObjectCollection Objects;
  TMarkerDrawFixture() {
    Buffer.AllocateInMemory(64, 64, pf32bit, false);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) std::memcpy(Buffer.Rows()[y] + x * 4, &MarkerWhite, 4);
    Canvas = std::make_unique<TZQtCanvas>(Buffer);
    Izc.Canvas = Canvas.get();
    Izc.BackBuffer = &Buffer;
    Izc.SetTransform(0, 0, 2, 0, 2, 0);  // zoom 2
  }
  // The colour is a TColor with red in the low byte, so 0x0000FF shows up in the buffer as
  // MarkerRed, 0x00FF0000. Nodes and numbers are off so that only the shape itself leaves pixels;
  // a test that wants them turns them on through the returned reference.
  TZMarkerObject& Add(TObjectType type, std::vector<TZDoublePoint> nodes) {
    TZMarkerObject& o = Objects.Add();
    o.OType = type;
    for (auto& p : nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
    o.SetColor(0x0000FF);
    o.SetShowNodes(false);
    o.SetShowNumber(false);
    return o;
  }
  // Masks out the fourth byte, so whatever drawing leaves there does not affect a comparison.
  std::uint32_t Px(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, Buffer.Rows()[y] + x * 4, 4);
    return v & 0xFFFFFF;
  }
  // Both corners are included, so (0, 0, 63, 63) covers the whole buffer.
  std::set<std::pair<int, int>> Red(int x0, int y0, int x1, int y1) const {
    std::set<std::pair<int, int>> s;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Px(x, y) == MarkerRed) s.insert({x, y});
    return s;
  }
  void Save(const char* name) {
    QDir().mkpath(WEAVE_SCREENSHOT_DIR);
    QImage image(64, 64, QImage::Format_RGB32);
    // Copies row by row, because the image and the buffer each keep their own row layout.
    for (int y = 0; y < 64; ++y) std::memcpy(image.scanLine(y), Buffer.Rows()[y], 64 * 4);
    image.scaled(256, 256).save(QString(WEAVE_SCREENSHOT_DIR "/") + name);
  }
};

}  // namespace

TEST(ZMarkerDraw, RectangleAtZoomTwoOutlinesItsDoubledCorners) {
  TMarkerDrawFixture f;
  f.Add(otRect, {{2, 3}, {8, 6}}).Draw(f.Izc, 0);
  // Corners (4, 6) and (16, 12) in buffer pixels; the brush is clear.
  std::set<std::pair<int, int>> expect;
  // Lists the full outline. Comparing whole sets also proves that nothing was filled inside or
  // drawn outside.
  for (int x = 4; x <= 16; ++x) expect.insert({x, 6}), expect.insert({x, 12});
  for (int y = 6; y <= 12; ++y) expect.insert({4, y}), expect.insert({16, y});
  EXPECT_EQ(f.Red(0, 0, 63, 63), expect);
}

TEST(ZMarkerDraw, CircleAtZoomTwoIsAHexagonWithItsCentreCross) {
  TMarkerDrawFixture f;
  // Radius 3: six outline points, at buffer (26,20) (23,25) (17,25) (14,20) (17,15) (23,15).
  f.Add(otCircle, {{10, 10}, {13, 10}}).Draw(f.Izc, 0);
  auto red = f.Red(0, 0, 63, 63);
  // Starts beyond the buffer's range, so the first red pixel sets all four limits.
  int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
  for (auto [x, y] : red) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  // The canvas's polygon reaches from the leftmost to the rightmost point and the top to the bottom row.
  EXPECT_EQ(x0, 14);
  EXPECT_EQ(x1, 26);
  EXPECT_EQ(y0, 15);
  EXPECT_EQ(y1, 25);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{26, 20}, {14, 20}, {17, 15}, {23, 15}, {17, 25}})
    EXPECT_EQ(f.Px(x, y), MarkerRed) << x << "," << y;
  // The centre node as a cross of size 7 at (20, 20): 17..23 both ways.
  for (int d = -3; d <= 3; ++d) {
    EXPECT_EQ(f.Px(20 + d, 20), MarkerRed) << d;
    EXPECT_EQ(f.Px(20, 20 + d), MarkerRed) << d;
  }
  // One pixel past the cross's arm, one between its arms, and one between its top (17) and the
  // hexagon's upper edge (15): all white, so neither shape is larger than it should be or filled.
  EXPECT_EQ(f.Px(24, 20), MarkerWhite);
  EXPECT_EQ(f.Px(21, 21), MarkerWhite);
  EXPECT_EQ(f.Px(20, 16), MarkerWhite);
}

TEST(ZMarkerDraw, ArrowAtZoomTwoEndsInAFilledTriangle) {
  TMarkerDrawFixture f;
  // At zoom 2 the nodes become (4, 56) and (28, 56).
  TZMarkerObject& v = f.Add(otVector, {{2, 28}, {14, 28}});
  v.SetArrowStyle(aEndArrow);
  v.SetShowNodes(true);  // the end nodes carry the arrow instead
  v.Draw(f.Izc, 0);
  f.Save("marker-objects-zoom2.png");
  // The shaft (4, 56)..(28, 56) and the triangle (28, 56) (25, 53) (25, 59).
  for (int x = 4; x < 28; ++x) EXPECT_EQ(f.Px(x, 56), MarkerRed) << x;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{25, 53}, {25, 59}, {26, 55}, {26, 57}, {27, 56}, {25, 56}})
    EXPECT_EQ(f.Px(x, y), MarkerRed) << x << "," << y;
  // These lie just outside the triangle: behind its base, above its slope (at x = 26 the edge has
  // come down to row 54) and, last, beyond its tip.
  EXPECT_EQ(f.Px(24, 53), MarkerWhite);
  EXPECT_EQ(f.Px(26, 53), MarkerWhite);
  EXPECT_EQ(f.Px(4, 53), MarkerWhite);  // no node cross at the start
  EXPECT_EQ(f.Px(29, 56), MarkerWhite);
}

TEST(ZMarkerDraw, TheQtTimerMovesTheAntsOfARegisteredObject) {
  TZQtTimerService timer;
  SetMarchingAntsTimerService(&timer);
  {
    TZMarkerObjectCollection objects;
    TZMarkerObject& o = objects.Add();
    // Turning the ants on registers the object, and that alone starts the timer.
    o.SetMarchingAnts(true);
    EXPECT_TRUE(timer.Running());
    std::uint8_t phase = MarchingAntsPhase();
    QElapsedTimer clock;
    // The timer fires only while events are processed, so the loop pumps them until the phase
    // changes, and gives up after 3 seconds instead of hanging.
    clock.start();
    while (MarchingAntsPhase() == phase && clock.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(MarchingAntsPhase(), phase);
  }
  // Destroying the collection took its object off the register, and with none left the timer
  // stops.
  EXPECT_FALSE(timer.Running());
  // The service is a local object, so it is unhooked before it goes.
  SetMarchingAntsTimerService(nullptr);
}
