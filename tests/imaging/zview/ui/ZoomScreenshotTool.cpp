// Draws an image box with a 4000 x 3000 test picture at 25 % and, for the
// cell grid, a corner of it at 800 %, into PNG files of the given folder
// (scripts/screenshot.sh runs it under Xvfb).
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZMarkerObjects.h"
#include "imaging/zview/ui/ZImageBox.h"

namespace {

// A colour ramp with dark lines every 100 pixels and heavier ones every 500.
void FillTestPicture(TZDataBitMap& m) {
  for (int y = 0; y < m.DataHeight(); ++y) {
    std::uint8_t* row = m.Rows()[static_cast<std::size_t>(y)];
    for (int x = 0; x < m.DataWidth(); ++x) {
      std::uint8_t* p = row + 3 * x;
      bool heavy = x % 500 < 8 || y % 500 < 8, line = x % 100 < 3 || y % 100 < 3;
      p[0] = heavy ? 90 : line ? 60 : static_cast<std::uint8_t>(160 + (x + y) % 7);
      p[1] = heavy || line ? 30 : static_cast<std::uint8_t>(255 * y / m.DataHeight());
      p[2] = heavy || line ? 30 : static_cast<std::uint8_t>(255 * x / m.DataWidth());
    }
  }
}

bool Shoot(TZImageBox& box, const std::string& file) {
  box.viewport()->update();
  QApplication::processEvents();
  QPixmap shot = box.grab();
  if (!shot.save(QString::fromStdString(file))) {
    std::fprintf(stderr, "zoom screenshot: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string out = argc > 1 ? argv[1] : ".";
  TZDataBitMap picture;
  picture.AllocateDataInMemory(4000, 3000, 3, dt24bit, true);
  FillTestPicture(picture);

  TZImageBox box;
  box.resize(1100, 820);
  box.Background().SetStyle(gsVerticalCenter);
  box.Background().SetEndColor(0x505050);
  box.Window().Color = 0xC0C0C0;
  box.show();
  QApplication::processEvents();
  box.SetBitmap(&picture);
  // The cell grid shows from 8 screen pixels a cell on.
  box.Image().SetGridScale(8);
  box.Image().SetBorderColor(0x00FFFF);
  box.Image().SetZoom(-2);
  bool ok = Shoot(box, out + "/zoom-25-percent.png");

  box.Image().SetZoom(3);
  box.ScrollTo(0, 0);
  ok = Shoot(box, out + "/zoom-800-percent-grid.png") && ok;

  // Marker objects over the picture at 200 %, drawn by a layer of the view.
  TZMarkerObjectCollection objects;
  auto add = [&objects](TObjectType type, std::vector<TZDoublePoint> nodes, TColor colour) -> TZMarkerObject& {
    TZMarkerObject& o = objects.Add();
    o.OType = type;
    for (auto& p : nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
    o.SetColor(colour);
    return o;
  };
  add(otPoint, {{30, 30}}, 0x00FFFF);
  add(otRect, {{60, 40}, {160, 110}}, 0x00FF00).SetAngle(15);
  add(otPolygon, {{200, 40}, {300, 60}, {280, 150}, {210, 130}}, 0xFF00FF).SetSmooth(6);
  add(otLine, {{40, 160}, {120, 220}, {180, 170}, {240, 230}}, 0x0000FF).SetSmooth(4);
  add(otVector, {{260, 200}, {360, 250}}, 0xFFFF00).SetArrowStyle(aEndArrow | aStartSide);
  add(otCircle, {{400, 80}, {440, 80}}, 0xFFFFFF);
  add(otEllipse, {{330, 130}, {460, 190}}, 0x00A0FF).SetMarchingAnts(true);
  TZGraphLayer layer;
  layer.OnPaint = [&objects](TZComponent*, IZCanvasSupport& izc) {
    for (int i = 0; i < objects.Count(); ++i) objects.GetItem(i)->Draw(izc, i);
  };
  layer.AttachToControl(&box.Image(), true);
  layer.SetVisible(true);
  box.Image().SetZoom(1);
  box.ScrollTo(0, 0);
  ok = Shoot(box, out + "/marker-objects-200-percent.png") && ok;
  layer.AttachToControl(&box.Image(), false);
  return ok ? 0 : 1;
}
