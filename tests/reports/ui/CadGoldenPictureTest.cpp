// Two report objects painted offscreen at a fixed size, against pictures
// drawn here cell by cell with QPainter from the objects' layout: only
// anti-aliasing on the cell edges may differ. The pictures are kept under
// the build's artefacts for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../ReportsFixture.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportPainter.h"

namespace {

constexpr double GoldenPixelsPerTenth = 2;

QImage GoldenPaint(TCadPictureObject& object) {
  TDisplayPage page;
  page.Width = object.FrameWidth();
  page.Height = object.FrameHeight();
  TReportContext context;
  object.Draw(context, object.Box, page);
  QImage image(int(page.Width * GoldenPixelsPerTenth), int(page.Height * GoldenPixelsPerTenth), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, GoldenPixelsPerTenth);
  painter.end();
  return image;
}

void GoldenKeep(const QImage& actual, const QImage& expected, const std::string& name) {
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/golden/";
  std::filesystem::create_directories(folder);
  actual.save(QString::fromStdString(folder + name + ".png"));
  expected.save(QString::fromStdString(folder + name + "-expected.png"));
}

// Pixels more than one pixel away from every edge must match within a few
// levels; on the edges themselves anti-aliasing may blend.
struct TGoldenDiff {
  int Interior = 0, Mismatched = 0;
};
TGoldenDiff GoldenCompare(const QImage& actual, const QImage& expected, const std::vector<int>& edgesX,
                          const std::vector<int>& edgesY) {
  TGoldenDiff diff;
  auto nearEdge = [](const std::vector<int>& edges, int v) {
    return std::any_of(edges.begin(), edges.end(), [v](int e) { return std::abs(v - e) <= 1 || std::abs(v + 1 - e) <= 1; });
  };
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      if (nearEdge(edgesX, x) || nearEdge(edgesY, y)) continue;
      ++diff.Interior;
      const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
      if (std::abs(a.red() - e.red()) > 8 || std::abs(a.green() - e.green()) > 8 || std::abs(a.blue() - e.blue()) > 8)
        ++diff.Mismatched;
    }
  return diff;
}

}  // namespace

TEST(CadGoldenPicture, WeaveObjectMatchesItsCellsDrawnDirectly) {
  TReportsFixture f;
  auto& d = f.D();
  // A 2/2 twill over 4 shafts, 8 picks, in one column 10 tenths a cell.
  d.ShaftCount = 4;
  d.PegPlanPicks = 8;
  d.PegPlan.assign(8, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 8; ++p) d.PegPlan[std::size_t(p)][std::size_t(p % 4)] = d.PegPlan[std::size_t(p)][std::size_t((p + 1) % 4)] = 0;
  TCadWeaveObject o;
  o.Zoom = 5;
  o.Box = {0, 0, 20 * ReportUnitsPerMm, 8 * ReportUnitsPerMm};
  o.Picture = DrawWeavePicture(f.Dm, o);
  ASSERT_EQ(o.FrameWidth(), 200);
  ASSERT_EQ(o.FrameHeight(), 80);
  const QImage actual = GoldenPaint(o);
  ASSERT_EQ(actual.size(), QSize(400, 160));

  // Pick p on row 7 - p from the top, shaft s in column s, black where raised, black outlines.
  const int cell = int(10 * GoldenPixelsPerTenth);
  QImage expected(actual.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter painter(&expected);
  std::vector<int> edgesX, edgesY;
  for (int p = 0; p < 8; ++p)
    for (int s = 0; s < 4; ++s) {
      const QRect r((s)*cell, (7 - p) * cell, cell, cell);
      if (d.PegPlan[std::size_t(p)][std::size_t(s)] == 0) painter.fillRect(r, Qt::black);
    }
  for (int s = 0; s <= 4; ++s) {
    painter.fillRect(s * cell - 1, 0, 2, 8 * cell, Qt::black);
    edgesX.push_back(s * cell);
  }
  for (int r = 0; r <= 8; ++r) {
    painter.fillRect(0, r * cell - 1, 4 * cell, 2, Qt::black);
    edgesY.push_back(r * cell);
  }
  painter.end();
  GoldenKeep(actual, expected, "weave");
  const TGoldenDiff diff = GoldenCompare(actual, expected, edgesX, edgesY);
  EXPECT_GT(diff.Interior, 400 * 160 / 2);
  EXPECT_EQ(diff.Mismatched, 0);
  // The edges are drawn: the middle of every vertical edge of the grid is dark.
  for (int x : edgesX)
    for (int row = 0; row < 8; ++row) {
      const int y = row * cell + cell / 2;
      const int darkest = std::min(qGray(actual.pixel(std::max(x - 1, 0), y)), qGray(actual.pixel(std::min(x, 399), y)));
      EXPECT_LT(darkest, 128) << "edge at x " << x << ", row " << row;
    }
}

TEST(CadGoldenPicture, PalettePatchesMatchTheirColoursDrawnDirectly) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpColourCount = 4;
  // Four yarns in use, one end each.
  d.WarpRepeat = 4;
  for (int i = 0; i < 4; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i);
  f.Dm.RepeatAllSequences();
  const std::uint8_t labs[4][3] = {{128, 200, 90}, {200, 128, 128}, {60, 100, 180}, {240, 140, 60}};
  for (int i = 0; i < 4; ++i) {
    auto& yarn = d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)];
    yarn.DisplayLab = {labs[i][0], labs[i][1], labs[i][2]};
  }
  TCadPaletteObject o;
  o.ShowYarnName = false;
  o.Box = {0, 0, 100 * ReportUnitsPerMm, 4 * ReportUnitsPerMm};
  o.Picture = DrawPalettePicture(f.Dm, o);
  const QImage actual = GoldenPaint(o);
  ASSERT_EQ(actual.size(), QSize(2000, 80));

  // Four patches 250 tenths wide in the printer colours, outlined in black.
  const int w = int(250 * GoldenPixelsPerTenth);
  QImage expected(actual.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter painter(&expected);
  std::vector<int> edgesX, edgesY{0, 80};
  for (int i = 0; i < 4; ++i) {
    const TColor c = f.Dm.GetWarpYarnColor(d.WarpColourway, i);
    painter.fillRect(i * w, 0, w, 80, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    edgesX.push_back(i * w);
  }
  edgesX.push_back(4 * w);
  for (int x : edgesX) painter.fillRect(x - 1, 0, 2, 80, Qt::black);
  for (int y : edgesY) painter.fillRect(0, y - 1, 4 * w, 2, Qt::black);
  painter.end();
  GoldenKeep(actual, expected, "palette");
  const TGoldenDiff diff = GoldenCompare(actual, expected, edgesX, edgesY);
  EXPECT_GT(diff.Interior, 2000 * 80 / 2);
  EXPECT_EQ(diff.Mismatched, 0);
  // Four distinct colours: the conversion gave each patch its own.
  std::vector<QRgb> colours;
  for (int i = 0; i < 4; ++i) colours.push_back(actual.pixel(i * w + w / 2, 40));
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
}
