// The pointer handling of the print area: a drag starts only inside the
// printable box and every point it takes lies inside it.
#include "reports/PrintAreaSelection.h"

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "reports/ReportText.h"
#include "platform/UserInterface.h"

namespace {

std::string PrintAreaNumber(double v) { return FormatGeneralFloat(static_cast<long double>(v)); }

}  // namespace

TPrintableBox PrintableBoxOf(double pageWidth, double pageHeight, double left, double top, double right, double bottom) {
  return {left, top, pageWidth - right, pageHeight - bottom};
}

TPrintAreaSelection::TPrintAreaSelection(TDM& dm) : dm_(dm) {
  Area = SimulationPrintArea();
  // Read once here and not changed by Accept, so RestoreColourway can still go back to it.
  saved_ = dm.Doc().CurrentColourway;
  SelectedColourway = saved_;
}

std::vector<std::string> TPrintAreaSelection::ColourwayItems(const std::string& prefix) const {
  std::vector<std::string> items;
  const TFabricDocument& d = dm_.Doc();
  // A negative count gives an empty list, and one that is too large stops at MaxColourways.
  const int count = std::clamp(d.ColourwayCount, 0, MaxColourways);
  for (int i = 0; i < count; ++i)
    items.push_back(std::to_string(i + 1) + " - " + prefix + d.ColourwayWeftNames[i]);
  return items;
}

void TPrintAreaSelection::MouseDown(double x, double y) {
  // A press during a drag is ignored, so the starting corner stays put.
  if (drawing_ || !Box.Contains(x, y)) return;
  drawing_ = true;
  Area.Left = Area.Right = x;
  Area.Top = Area.Bottom = y;
}

bool TPrintAreaSelection::MouseMove(double x, double y, bool leftButton) {
  pointerText_ = "x : " + PrintAreaNumber(x) + " mm    y : " + PrintAreaNumber(y) + " mm";
  // Outside the box the rectangle keeps its last point and the drag goes on; the pointer text is
  // updated either way.
  if (!leftButton || !drawing_ || !Box.Contains(x, y)) return false;
  okEnabled_ = true;
  // Left and Top keep the starting corner, so a drag from 120 back to 40 leaves Left 120 and Right
  // 40.
  Area.Right = x;
  Area.Bottom = y;
  return true;
}

std::string TPrintAreaSelection::RectangleText() const {
  // Width and height are taken without sign because the corners are put in order only by Accept.
  return "Left : " + PrintAreaNumber(Area.Left) + " mm " + "Top : " + PrintAreaNumber(Area.Top) + " mm " + " /  Width : " +
         PrintAreaNumber(std::fabs(Area.Right - Area.Left)) + " mm " + "Height : " + PrintAreaNumber(std::fabs(Area.Bottom - Area.Top)) +
         " mm ";
}

void TPrintAreaSelection::Accept() {
  // The drag from 120 to 40 is stored as 40 to 120.
  if (Area.Left > Area.Right) std::swap(Area.Left, Area.Right);
  if (Area.Top > Area.Bottom) std::swap(Area.Top, Area.Bottom);
  SimulationPrintArea() = Area;
  TFabricDocument& d = dm_.Doc();
  // SelectedColourway is a public field, so it is limited to a valid index before it reaches the
  // document.
  const int c = std::clamp(SelectedColourway, 0, MaxColourways - 1);
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = c;
}

void TPrintAreaSelection::RestoreColourway() {
  TFabricDocument& d = dm_.Doc();
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = saved_;
}
