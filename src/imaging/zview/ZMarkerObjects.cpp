/*
 * Holds the geometry, style, drawing and hit testing of marker objects, the collection that owns
 * them, and the state that animates marching ants. Nodes are stored unrotated: GetMarker turns a
 * node about the anchor on the way out, SetMarker turns it back on the way in, and GetPoint builds
 * the outline from the nodes by type and smoothing. Drawing, bounds and hit tests work from that
 * outline. Style reads fall back to the layer behind the collection until a setter gives the
 * object a record of its own. The ants share one list, timer and phase, so objects must leave the
 * list before they die.
 */
#include "imaging/zview/ZMarkerObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/ZBitmap.h"
#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZViewHelpers.h"

namespace {

constexpr double MarkerPi = 3.14159265358979323846;

// Traits of one object type. Required is the fixed node count, or -1 where the user may set as
// many nodes as wanted; HitTest looks for segment hits only where it is below 1.
struct TMarkerTypeRow {
  int Required;
  bool Filled, Centre, Arrows, Closed;
};

// Indexed by the value of TObjectType, so the rows must keep the order of that enum, with otNone
// last.
constexpr TMarkerTypeRow MarkerTypeTable[] = {
    {1, false, false, false, false},   // otPoint
    {-1, false, false, true, false},   // otLine
    {-1, true, false, false, true},    // otPolygon
    {2, true, false, false, false},    // otRect
    {2, false, false, true, false},    // otVector
    {2, true, true, false, false},     // otCircle
    {2, true, false, false, false},    // otEllipse
    {2, true, false, false, false},    // otRatioEllipse
    {0, false, false, false, false}};  // otNone

// A value past otNone reads the otNone row instead of running off the table.
const TMarkerTypeRow& MarkerRow(TObjectType t) { return MarkerTypeTable[t <= otNone ? t : otNone]; }

// Rounding half to even, as the drawing code's Round.
int MarkerRound(double v) { return static_cast<int>(std::nearbyint(v)); }

// Numbers the groups of objects that have no layer; objects in a layer take theirs from the owner,
// so the two series may hold equal numbers.
std::uint32_t MarkerGroupCounter = 0;

// The marching ants: one list, one timer, one phase.
struct TMarchingAntsState {
  // Bare pointers that own nothing; the destructor of TZMarkerObject takes its entry out.
  std::vector<TZMarkerObject*> Objects;
  IZTimerService* Timer = nullptr;
  bool TimerOn = false;
  // The dash bit from which an outline starts; a tick moves it from 128 to 16, then 2, then back
  // to 128.
  std::uint8_t Phase = 128;
  // The bit of the pixel being drawn; it moves left by one for each pixel and wraps from 128 to 1.
  std::uint8_t DashBit = 0;
};

// A local static is built at first use, so it is ready even for objects made while other files
// still initialise their globals.
TMarchingAntsState& MarkerAntsState() {
  static TMarchingAntsState state;
  return state;
}

TZMarkerLayerStyle LayerlessMarkerStyle() {
  TZMarkerLayerStyle s;
  s.BrushColor = 0;
  return s;
}

}  // namespace

int RequiredNodeCount(TObjectType type) { return MarkerRow(type).Required; }
bool HasFilledOutline(TObjectType type) { return MarkerRow(type).Filled; }
bool DrawsCentreNode(TObjectType type) { return MarkerRow(type).Centre; }
bool AllowsArrows(TObjectType type) { return MarkerRow(type).Arrows; }
bool HasClosedSmoothing(TObjectType type) { return MarkerRow(type).Closed; }

// Six pixels per character and 13 high, so "12" measures 12 by 13. NumberExtent repeats these
// figures for objects without a layer, and the two should stay equal.
void IZMarkerObjectOwner::NumberTextExtent(const std::string& text, int& width, int& height) {
  // The kit's 8-point face, when the layer does not measure.
  width = 6 * static_cast<int>(text.size());
  height = 13;
}

// ---- TZMarkerObject ----

TZMarkerObject::TZMarkerObject(TZMarkerObjectCollection* collection) : collection_(collection) {
  // An object in a layer starts without a style record and so follows the layer's settings. One
  // without a layer has nothing to follow and gets a record at once.
  if (IZMarkerObjectOwner* owner = Layer()) {
    Group = owner->TakeNextGroup();
  } else {
    Group = MarkerGroupCounter++;
    EnsureStyle();
  }
}

// The tick calls through the listed pointers, so an entry left behind would dangle.
TZMarkerObject::~TZMarkerObject() { RegisterMarchingAnts(this, false); }

// Null both for an object outside a collection and for a collection without an owner; callers must
// handle it.
IZMarkerObjectOwner* TZMarkerObject::Layer() const { return collection_ ? collection_->Owner() : nullptr; }

int TZMarkerObject::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TZMarkerLayerStyle TZMarkerObject::Defaults() const {
  if (IZMarkerObjectOwner* owner = Layer()) return owner->MarkerLayerStyle();
  return LayerlessMarkerStyle();
}

// Copies the whole set of current defaults, so from here on the object no longer follows the layer
// in any setting; ApplyLayerStyle must push changes to it. The initialiser is positional and has
// to match the field order of TStyle. The angle starts at 0 with cosine 1.
void TZMarkerObject::EnsureStyle() {
  if (style_) return;
  TZMarkerLayerStyle d = Defaults();
  style_ = std::make_unique<TStyle>(TStyle{d.PenColor, d.PenWidth, d.PenStyle, d.BrushColor, d.BrushStyle, d.Smooth,
                                           d.MarkerStyle, d.Size, d.MarchingAnts, d.ArrowStyle, 0.0f, 1.0f, 0.0f,
                                           0.0f, 0.0f, d.ShowNodes, d.ShowNumbers});
}

TColor TZMarkerObject::Color() const { return style_ ? style_->Color : Defaults().PenColor; }
int TZMarkerObject::PenWidth() const { return style_ ? style_->PenWidth : Defaults().PenWidth; }
TPenStyle TZMarkerObject::PenStyle() const { return style_ ? style_->PenStyle : Defaults().PenStyle; }
TColor TZMarkerObject::BrushColor() const { return style_ ? style_->BrushColor : Defaults().BrushColor; }
TBrushStyle TZMarkerObject::BrushStyle() const { return style_ ? style_->BrushStyle : Defaults().BrushStyle; }
int TZMarkerObject::Smooth() const { return style_ ? style_->Smooth : Defaults().Smooth; }
TMarkerStyle TZMarkerObject::MarkerStyle() const { return style_ ? style_->MarkerStyle : Defaults().MarkerStyle; }
int TZMarkerObject::MarkerSize() const { return style_ ? style_->MarkerSize : Defaults().Size; }
bool TZMarkerObject::MarchingAnts() const { return style_ ? style_->MarchingAnts : Defaults().MarchingAnts; }
TArrowStyle TZMarkerObject::ArrowStyle() const { return style_ ? style_->ArrowStyle : Defaults().ArrowStyle; }
// The layer has no angle to fall back on, so an object without a record counts as unrotated.
float TZMarkerObject::Angle() const { return style_ ? style_->Angle : 0.0f; }
float TZMarkerObject::AnchorX() const { return style_ ? style_->AnchorX : 0.0f; }
float TZMarkerObject::AnchorY() const { return style_ ? style_->AnchorY : 0.0f; }
bool TZMarkerObject::ShowNodes() const { return style_ ? style_->ShowNodes : Defaults().ShowNodes; }
bool TZMarkerObject::ShowNumber() const { return style_ ? style_->ShowNumber : Defaults().ShowNumbers; }

// The test compares with the effective value, whether own or inherited. With a layer pen width of
// 1, setting 1 leaves the object following the layer, while setting 2 creates a record and thereby
// freezes the colour, smoothing and other settings at their present values too.
#define MARKER_STYLE_SETTER(Name, Type, Field)  \
  void TZMarkerObject::Set##Name(Type v) {      \
    if (v == Name()) return;                    \
    EnsureStyle();                              \
    style_->Field = v;                          \
  }
MARKER_STYLE_SETTER(Color, TColor, Color)
MARKER_STYLE_SETTER(PenWidth, int, PenWidth)
MARKER_STYLE_SETTER(PenStyle, TPenStyle, PenStyle)
MARKER_STYLE_SETTER(BrushColor, TColor, BrushColor)
MARKER_STYLE_SETTER(BrushStyle, TBrushStyle, BrushStyle)
MARKER_STYLE_SETTER(Smooth, int, Smooth)
MARKER_STYLE_SETTER(MarkerStyle, TMarkerStyle, MarkerStyle)
MARKER_STYLE_SETTER(MarkerSize, int, MarkerSize)
MARKER_STYLE_SETTER(ArrowStyle, TArrowStyle, ArrowStyle)
MARKER_STYLE_SETTER(ShowNodes, bool, ShowNodes)
MARKER_STYLE_SETTER(ShowNumber, bool, ShowNumber)
#undef MARKER_STYLE_SETTER

void TZMarkerObject::SetMarchingAnts(bool v) {
  // Unlike the plain setters, this one must also enter or remove the object in the ants list,
  // because the tick repaints only what is listed.
  if (v == MarchingAnts()) return;
  RegisterMarchingAnts(this, v);
  EnsureStyle();
  style_->MarchingAnts = v;
}

void TZMarkerObject::SetAngle(float v) {
  if (v == Angle()) return;
  EnsureStyle();
  style_->Angle = v;
  // The stored constant, not pi at full precision; the product is a Single first.
  float radians = static_cast<float>(static_cast<double>(v) * 3.1415926 / 180.0);
  // Kept with the angle so that Rotate, which runs for each node and outline point, needs no
  // trigonometry. They must change together with Angle.
  style_->Cos = static_cast<float>(std::cos(static_cast<double>(radians)));
  style_->Sin = static_cast<float>(std::sin(static_cast<double>(radians)));
  // The turn goes about the centre of the whole group, so the anchor is renewed with the angle.
  // Without nodes there is nothing to average and the anchor stays.
  if (!nodes_.empty()) UpdateAnchor();
}

// Dropped when there is no style record: the angle is then 0 and Rotate never reads the anchor. An
// anchor that is to last must therefore be set after the angle.
void TZMarkerObject::SetAnchorX(float v) {
  if (style_) style_->AnchorX = v;
}

void TZMarkerObject::SetAnchorY(float v) {
  if (style_) style_->AnchorY = v;
}

// A negative index appends and is reported as maAdd. An index at or past the end also appends, but
// is reported as maInsert with the index as given: index 5 on three nodes makes node 3. The
// coordinates are stored as they come, without the turn back that SetMarker applies.
void TZMarkerObject::AddMarker(int index, double x, double y) {
  TMarkerAction action = index < 0 ? maAdd : maInsert;
  int own = Index();
  if (collection_) collection_->NotifyMarker(true, action, index, own);
  if (index < 0 || index >= GetMarkerCount())
    nodes_.push_back(TZMarker{x, y});
  else
    nodes_.insert(nodes_.begin() + index, TZMarker{x, y});
  if (collection_) collection_->NotifyMarker(false, action, index, own);
}

// Direction +1 goes from stored to shown coordinates and -1 goes back. At 90 degrees a node 10 to
// the right of the anchor is shown with the anchor's X and a Y smaller by 10; with -1 that point
// returns to 10 on the right.
void TZMarkerObject::Rotate(TZDoublePoint& p, int direction) const {
  if (Angle() == 0.0f) return;
  double ax = AnchorX(), ay = AnchorY(), c = AngleCos(), s = AngleSin();
  double dx = p.X - ax, dy = p.Y - ay;
  p.X = ax + dx * c + direction * dy * s;
  p.Y = ay - direction * dx * s + dy * c;
}

// Takes the point in shown coordinates. An index out of range is ignored, and the anchor is not
// recomputed.
void TZMarkerObject::SetMarker(int index, TZDoublePoint p) {
  if (index < 0 || index >= GetMarkerCount()) return;
  Rotate(p, -1);
  nodes_[static_cast<std::size_t>(index)] = TZMarker{p.X, p.Y};
}

// An index out of range leaves p untouched, so the caller's earlier value remains.
void TZMarkerObject::GetMarker(int index, TZDoublePoint& p) const {
  if (index < 0 || index >= GetMarkerCount()) return;
  const TZMarker& m = nodes_[static_cast<std::size_t>(index)];
  p = {m.X, m.Y};
  Rotate(p, +1);
}

// Combines the coordinates of the unrotated nodes first and turns the corner afterwards. Turning
// the two nodes first would give an upright box instead of a tilted one. Anything but two nodes
// yields (-1, -1).
void TZMarkerObject::GetRectCorner(int corner, TZDoublePoint& p) const {
  if (GetMarkerCount() != 2) {
    p = {-1, -1};
    return;
  }
  const TZMarker &a = nodes_[0], &b = nodes_[1];
  switch (corner) {
    case 1: p = {b.X, a.Y}; break;
    case 2: p = {b.X, b.Y}; break;
    case 3: p = {a.X, b.Y}; break;
    // Corner 4 lands here as well and repeats corner 0, which closes the five-point outline of a
    // rectangle.
    default: p = {a.X, a.Y}; break;
  }
  Rotate(p, +1);
}

// Averages the stored nodes of the whole group, so that grouped objects turn about one common
// centre. Nodes (0,0), (10,0), (10,10) and (0,10) give (5,5). Members without a style record
// ignore the result.
void TZMarkerObject::UpdateAnchor() {
  std::vector<TZMarkerObject*> group;
  if (collection_) {
    for (int i = 0; i < collection_->Count(); ++i)
      if (collection_->GetItem(i)->Group == Group) group.push_back(collection_->GetItem(i));
  } else {
    group.push_back(this);
  }
  float sx = 0, sy = 0;
  int n = 0;
  for (TZMarkerObject* o : group)
    for (const TZMarker& m : o->nodes_) {
      sx += static_cast<float>(m.X);
      sy += static_cast<float>(m.Y);
      ++n;
    }
  // Prevents a division by zero when no object of the group has a node yet.
  if (n == 0) return;
  for (TZMarkerObject* o : group) {
    o->SetAnchorX(sx / static_cast<float>(n));
    o->SetAnchorY(sy / static_cast<float>(n));
  }
}

// GetPoint must agree with these counts. A circle of radius 10 has 20 points, and an ellipse has
// as many as the rounded distance between its nodes. With smoothing 5, four nodes make 16 points
// on an open line (3 * 5 + 1) and 20 on a polygon.
int TZMarkerObject::GetPointCount() const {
  int n = GetMarkerCount();
  if (n == 0) return 0;
  if (n == 2) {
    if (OType == otRect) return 5;
    if (OType == otCircle || OType == otEllipse || OType == otRatioEllipse) {
      TZDoublePoint p, q;
      if (OType == otCircle) {
        GetMarker(0, p);
        GetMarker(1, q);
      } else {
        p = {nodes_[0].X, nodes_[0].Y};
        q = {nodes_[1].X, nodes_[1].Y};
      }
      // GetPoint rounds the same distance and divides by it, so both places must compute it alike.
      int m = MarkerRound(std::hypot(q.X - p.X, q.Y - p.Y));
      return OType == otCircle ? 2 * m : m;
    }
  }
  int s = Smooth();
  if (s < 2 || n < 3) return n;
  return HasClosedSmoothing(OType) ? n * s : (n - 1) * s + 1;
}

void TZMarkerObject::GetPoint(int index, TZDoublePoint& p) const {
  int count = GetPointCount();
  // A zero count also covers a circle or ellipse whose nodes coincide, which would otherwise
  // divide by m = 0 below.
  if (count == 0 || index < 0 || index >= count) {
    p = {-1, -1};
    return;
  }
  int n = GetMarkerCount();
  if (n == 2 && OType == otRect) {
    GetRectCorner(index, p);
    return;
  }
  if (n == 2 && OType == otCircle) {
    TZDoublePoint c, e;
    GetMarker(0, c);
    GetMarker(1, e);
    double r = std::hypot(e.X - c.X, e.Y - c.Y);
    int m = MarkerRound(r);
    // Here m is half the point count, so the index runs once round the circle. With radius 10,
    // index 5 gives a quarter turn and the point 10 below the centre's Y value, that is at c.Y +
    // 10.
    double a = static_cast<double>(index) / m * MarkerPi;
    p = {c.X + r * std::cos(a), c.Y + r * std::sin(a)};
    return;
  }
  if (n == 2 && (OType == otEllipse || OType == otRatioEllipse)) {
    const TZMarker &a = nodes_[0], &b = nodes_[1];
    int m = MarkerRound(std::hypot(b.X - a.X, b.Y - a.Y));
    // Here m is the full point count. Nodes (0,0) and (30,40) give m = 50, centre (15,20) and half
    // axes 15 and 20, so index 0 is (30,20) before the turn.
    double angle = static_cast<double>(index) / m * 2 * MarkerPi;
    p = {(a.X + b.X) / 2 + std::cos(angle) * std::fabs(a.X - b.X) / 2,
         (a.Y + b.Y) / 2 + std::sin(angle) * std::fabs(a.Y - b.Y) / 2};
    Rotate(p, +1);
    return;
  }
  // Without smoothing the outline is the nodes themselves.
  if (count == n) {
    GetMarker(index, p);
    return;
  }
  int s = Smooth();
  // k is the span and t the way along it: with smoothing 5, index 7 means span 1 at t = 0.4.
  int k = index / s;
  double t = static_cast<double>(index % s) / s;
  int idx[4];
  // The curve runs between the middle two of the four chosen nodes. A closed outline takes k to k
  // + 3, so index 0 lies on node 1, not node 0; HitTest allows for that. One subtraction of n is
  // enough to wrap because smoothing needs at least three nodes.
  if (HasClosedSmoothing(OType)) {
    for (int j = 0; j < 4; ++j) {
      idx[j] = k + j;
      if (idx[j] >= n) idx[j] -= n;
    }
  } else {
    // An open line takes k - 1 to k + 2 and repeats its end nodes where a neighbour is lacking, so
    // the curve starts on the first node and ends on the last.
    for (int j = 0; j < 4; ++j) {
      idx[j] = k - 1 + j;
      if (idx[j] >= n) idx[j] = n - 1;
      if (idx[j] < 0) idx[j] = 0;
    }
  }
  // Catmull-Rom weights times two, hence the halving at the end. At t = 0 they are 0, 2, 0, 0, so
  // the curve passes through the nodes; at t = 0.5 they are -0.125, 1.125, 1.125, -0.125.
  double w[4] = {-t * (1 - t) * (1 - t), 2 - 5 * t * t + 3 * t * t * t, t * (1 + 4 * t - 3 * t * t),
                 -t * t * (1 - t)};
  double x = 0, y = 0;
  for (int j = 0; j < 4; ++j) {
    TZDoublePoint q;
    GetMarker(idx[j], q);
    x += w[j] * q.X;
    y += w[j] * q.Y;
  }
  p = {x / 2, y / 2};
}

std::vector<TZDoublePoint> TZMarkerObject::OutlinePoints() const {
  std::vector<TZDoublePoint> pts(static_cast<std::size_t>(GetPointCount()));
  for (std::size_t i = 0; i < pts.size(); ++i) GetPoint(static_cast<int>(i), pts[i]);
  return pts;
}

// Covers the whole group, not just this object. If no point is found, the start values remain and
// the minimum exceeds the maximum, which tells the caller that the bounds are empty.
void TZMarkerObject::GetGroupBounds(bool includeNodes, double& minX, double& minY, double& maxX,
                                    double& maxY) const {
  minX = minY = 1e10;
  maxX = maxY = -1e10;
  auto widen = [&](double x0, double y0, double x1, double y1) {
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
  };
  auto one = [&](const TZMarkerObject& o) {
    for (const TZDoublePoint& p : o.OutlinePoints()) widen(p.X, p.Y, p.X, p.Y);
    if (includeNodes && o.ShowNodes()) {
      // Half the marker size is added in bitmap units here, regardless of the zoom.
      int h = o.MarkerSize() / 2;
      for (int i = 0; i < o.GetMarkerCount(); ++i) {
        TZDoublePoint p;
        o.GetMarker(i, p);
        widen(p.X - h, p.Y - h, p.X + h, p.Y + h);
      }
    }
  };
  if (!collection_) {
    one(*this);
    return;
  }
  for (int i = 0; i < collection_->Count(); ++i)
    if (collection_->GetItem(i)->Group == Group) one(*collection_->GetItem(i));
}

// The bounds of the whole group, with fractions cut off toward zero: 12.9 becomes 12.
TRect TZMarkerObject::GetBoundsRect() const {
  double x0, y0, x1, y1;
  GetGroupBounds(false, x0, y0, x1, y1);
  return TRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// Gives the marker's edges relative to its node: size 7 gives -3 to 3. These values are set before
// the owner is asked, so an owner-drawn marker starts from the ordinary square.
void TZMarkerObject::MeasureMarker(int& sx1, int& sy1, int& sx2, int& sy2) const {
  int h = MarkerSize() / 2;
  sx1 = sy1 = -h;
  sx2 = sy2 = h;
  if (MarkerStyle() == msOwnerDraw)
    if (IZMarkerObjectOwner* owner = Layer()) owner->MeasureMarker(Index(), sx1, sy1, sx2, sy2);
}

void TZMarkerObject::NumberExtent(int& w, int& h) const {
  std::string text = std::to_string(Index() + 1);
  w = h = 0;
  if (IZMarkerObjectOwner* owner = Layer())
    owner->NumberTextExtent(text, w, h);
  else {
    w = 6 * static_cast<int>(text.size());
    h = 13;
  }
}

// The far edges lie one beyond the marker box, and the polygon steps back by one. Size 7 at x = 10
// gives x1 = 7 and x2 = 14, with rectangle corners at 7 and 13.
void TZMarkerObject::DrawMarker(TZCanvas& c, int x, int y) {
  int h = MarkerSize() / 2;
  int x1 = x - h, y1 = y - h, x2 = x + h + 1, y2 = y + h + 1;
  auto line = [&c](int a, int b, int d, int e) {
    c.MoveTo(a, b);
    c.LineTo(d, e);
  };
  auto cross = [&] {
    line(x1, y, x2, y);
    line(x, y1, x, y2);
  };
  auto diagCross = [&] {
    line(x1, y1, x2, y2);
    line(x2 - 1, y1, x1 - 1, y2);
  };
  auto rect = [&] { c.Polygon({{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}}); };
  switch (MarkerStyle()) {
    case msCross: cross(); break;
    case msDiagCross: diagCross(); break;
    case msCircle:
      c.Ellipse(x1, y1, x2, y2);
      c.Pixel(x, y, c.Pen.Color);
      break;
    case msCircleCross:
      cross();
      c.Ellipse(x1, y1, x2, y2);
      break;
    case msCircleDiagCross:
      diagCross();
      c.Ellipse(x1, y1, x2, y2);
      break;
    case msRect:
      rect();
      c.Pixel(x, y, c.Pen.Color);
      break;
    case msRectCross:
      cross();
      rect();
      break;
    case msRectDiagCross:
      diagCross();
      rect();
      break;
    case msOwnerDraw:
      if (IZMarkerObjectOwner* owner = Layer()) owner->DrawOwnerMarker(*this, x, y, c);
      break;
  }
}

// Needs at least two points, which Draw checks. The direction comes from the first and last
// outline segments, so on a smoothed line the arrow follows the curve. The size is applied after
// conversion to parent coordinates and does not grow with the zoom.
void TZMarkerObject::DrawArrows(IZCanvasSupport& izc, TZCanvas& c, const std::vector<TZDoublePoint>& pts) {
  int h = MarkerSize() / 2;
  TArrowStyle style = ArrowStyle();
  std::size_t n = pts.size();
  auto px = [&](const TZDoublePoint& p) {
    return TPoint{MarkerRound(izc.BitmapToParentX(p.X)), MarkerRound(izc.BitmapToParentY(p.Y))};
  };
  auto fillTriangle = [&c](TPoint a, TPoint b, TPoint d) {
    // The arrow head is filled with the pen colour; the brush is then put back so the canvas keeps
    // the object's own fill.
    TZBrush keep = c.Brush;
    c.Brush.Color = c.Pen.Color;
    c.Brush.Style = bsSolid;
    c.Polygon({a, b, d});
    c.Brush = keep;
  };
  auto line = [&c](TPoint a, TPoint b) {
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
  };
  // ax, ay: the segment cut to half the marker size; false when it is shorter.
  auto step = [h](TPoint a, TPoint b, int& ax, int& ay) {
    double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
    // A segment no longer than half the marker size gets no arrow. This also keeps a zero length
    // out of the divisions.
    if (!(h < len)) return false;
    ax = MarkerRound(h * dx / len);
    ay = MarkerRound(h * dy / len);
    return true;
  };
  int ax, ay;
  TPoint a = px(pts[0]), b = px(pts[1]);
  if ((style & (aStartArrow | aStartSide)) && step(a, b, ax, ay)) {
    // The tip sits on the node. For a segment going right with h = 3, ax is 3 and ay is 0, so the
    // base corners are 3 to the right and 3 above and below.
    if (style & aStartArrow) fillTriangle(a, {a.X + ax + ay, a.Y + ay - ax}, {a.X + ax - ay, a.Y + ay + ax});
    if (style & aStartSide) line({a.X - ay, a.Y + ax}, {a.X + ay, a.Y - ax});
  }
  a = px(pts[n - 2]);
  b = px(pts[n - 1]);
  if ((style & (aEndArrow | aEndSide)) && step(a, b, ax, ay)) {
    if (style & aEndArrow) fillTriangle(b, {b.X - (ax - ay), b.Y - (ay + ax)}, {b.X - (ax + ay), b.Y - (ay - ax)});
    if (style & aEndSide) line({b.X - ay, b.Y + ax}, {b.X + ay, b.Y - ax});
  }
}

// The index comes from the caller and decides both the active colour and the number that is
// written.
void TZMarkerObject::Draw(IZCanvasSupport& izc, int index) {
  TZCanvas* canvas = izc.GetCanvas();
  if (!canvas) return;
  TZCanvas& c = *canvas;
  IZMarkerObjectOwner* owner = Layer();
  // The shadow colour goes before the active colour, and the active colour before the object's
  // own, so a current object still casts a plain shadow.
  TColor pen = Color();
  if (owner && owner->InShadowPass())
    pen = owner->ShadowColor();
  else if (owner && index == owner->CurrentObjectIndex())
    pen = owner->ActiveColor();
  c.Pen.Color = pen;
  c.Pen.Width = PenWidth();
  c.Pen.Style = PenStyle();
  c.Brush.Color = BrushColor();
  c.Brush.Style = BrushStyle();

  std::vector<TZDoublePoint> pts = OutlinePoints();
  bool filled = HasFilledOutline(OType);
  if (OType != otPoint && !pts.empty()) {
    if (MarchingAnts()) {
      // The back buffer keeps 0x00RRGGBB.
      std::uint32_t color = ((pen & 0xFF) << 16) | (pen & 0xFF00) | ((pen >> 16) & 0xFF);
      // Set once per object, not per segment, so the dashes run on through the corners.
      MarkerAntsState().DashBit = MarkerAntsState().Phase;
      auto pixel = [&izc, color](int x, int y, void*) { return MarchingAntsPixel(x, y, izc, color); };
      for (std::size_t j = 1; j < pts.size(); ++j)
        izc.BitmapLineDDA(pixel, nullptr, pts[j - 1].X, pts[j - 1].Y, pts[j].X, pts[j].Y);
      // The loop joins only neighbouring points, so the edge from last to first is added here;
      // Polygon in the other branch closes itself.
      if (filled && pts.size() > 2)
        izc.BitmapLineDDA(pixel, nullptr, pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
    } else {
      std::vector<TPoint> q;
      q.reserve(pts.size());
      for (const TZDoublePoint& p : pts)
        q.push_back({MarkerRound(izc.BitmapToParentX(p.X)), MarkerRound(izc.BitmapToParentY(p.Y))});
      if (filled)
        c.Polygon(q);
      else
        c.Polyline(q);
    }
  }
  // Markers, arrows and the number use a thin solid pen whatever the outline's width and style;
  // the pen colour stays.
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;

  auto nodeAt = [&izc, this](int i) {
    TZDoublePoint p;
    GetMarker(i, p);
    return TPoint{MarkerRound(izc.BitmapToParentX(p.X)), MarkerRound(izc.BitmapToParentY(p.Y))};
  };
  int nodes = GetMarkerCount();
  // A circle shows its centre even with nodes hidden. With nodes shown the loop below draws it, so
  // it is not drawn twice.
  if (OType == otCircle && nodes == 2 && !ShowNodes()) {
    TPoint p = nodeAt(0);
    DrawMarker(c, p.X, p.Y);
  }
  bool arrows = AllowsArrows(OType) && ArrowStyle() != 0 && pts.size() > 1;
  // A single node is drawn regardless of ShowNodes, since an object of one node would otherwise be
  // invisible.
  if (nodes == 1 || ShowNodes()) {
    for (int i = 0; i < nodes; ++i) {
      // Any arrow bit takes the marker from both end nodes, even when only one end carries an
      // arrow.
      if (arrows && (i == 0 || i == nodes - 1)) continue;
      TPoint p = nodeAt(i);
      DrawMarker(c, p.X, p.Y);
    }
  }
  if (arrows) DrawArrows(izc, c, pts);
  if (nodes > 0 && ShowNumber()) {
    // The number goes at the lower right corner of the first node's marker; HitTest and
    // GetRepaintRect enlarge their boxes on those sides to match.
    int sx1, sy1, sx2, sy2;
    MeasureMarker(sx1, sy1, sx2, sy2);
    TPoint p = nodeAt(0);
    TColor keep = c.Font.Color;
    c.Font.Color = c.Pen.Color;
    c.TextOut(p.X + sx2, p.Y + sy2, std::to_string(index + 1));
    c.Font.Color = keep;
  }
}

// Adds up the signed angles under which the point sees the outline's edges, including the one from
// last to first. Round an inner point they come to about one full turn in either direction, round
// an outer one they cancel out; the small threshold leaves room for rounding.
bool TZMarkerObject::ContainsPoint(double x, double y) const {
  std::vector<TZDoublePoint> pts = OutlinePoints();
  if (pts.empty()) return false;
  double sum = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const TZDoublePoint& prev = pts[i == 0 ? pts.size() - 1 : i - 1];
    double ux = pts[i].X - x, uy = pts[i].Y - y, vx = prev.X - x, vy = prev.Y - y;
    double norm = std::hypot(ux, uy) * std::hypot(vx, vy);
    // The point lies on a corner, which counts as inside; going on would divide by almost zero.
    if (norm < 1e-5) return true;
    double cross = (ux * vy - vx * uy) / norm;
    double dot = (ux * vx + vy * uy) / norm;
    double angle = dot == 0 ? MarkerPi / 2 : std::atan(cross / dot);
    // The arctangent covers only half a circle. With cross 0.5 and dot -0.87 it gives about -30
    // degrees, and the added half turn makes that 150.
    if (dot < 0) angle += cross >= 0 ? MarkerPi : -MarkerPi;
    sum += angle;
  }
  return std::fabs(sum) >= MarkerPi / 100;
}

// Takes bitmap coordinates but compares in control pixels, so the reach of the mouse is the same
// at any zoom. The first match wins in the order inside, nodes, segments; with insideTest set, a
// node under a point within a filled shape is therefore not reported.
void TZMarkerObject::HitTest(IZCanvasSupport& izc, bool insideTest, TZHitResult& result, double x, double y) const {
  result = TZHitResult{};
  if (insideTest && HasFilledOutline(OType) && ContainsPoint(x, y)) {
    result.Inside = true;
    return;
  }
  double X = izc.BitmapToControlX(x), Y = izc.BitmapToControlY(y);
  // The pen width is halved in whole numbers: width 1 gives 3 pixels, width 5 gives 5.
  double tolerance = PenWidth() / 2 + 3;
  int sx1, sy1, sx2, sy2;
  MeasureMarker(sx1, sy1, sx2, sy2);
  int n = GetMarkerCount();
  auto control = [&izc](const TZDoublePoint& p) {
    return TZDoublePoint{static_cast<double>(MarkerRound(izc.BitmapToControlX(p.X))),
                         static_cast<double>(MarkerRound(izc.BitmapToControlY(p.Y)))};
  };
  for (int i = 0; i < n; ++i) {
    TZDoublePoint m;
    GetMarker(i, m);
    TZDoublePoint c = control(m);
    double right = c.X + sx2 + 1, bottom = c.Y + sy2 + 1;
    // The number beside the first node belongs to its clickable area.
    if (i == 0 && ShowNumber()) {
      int w, h;
      NumberExtent(w, h);
      right += w + 1;
      bottom += h + 1;
    }
    if (c.X + sx1 <= X && X <= right && c.Y + sy1 <= Y && Y <= bottom) {
      result.Node = i;
      return;
    }
  }
  // Types with a fixed node count are hit only by node or inside; the segment search serves those
  // with an open count.
  if (RequiredNodeCount(OType) >= 1 || n < 2) return;
  // A segment P-Q in control pixels: T when the point lies within the tolerance.
  auto segment = [&](const TZDoublePoint& p, const TZDoublePoint& q, double& t) {
    double dx = q.X - p.X, dy = q.Y - p.Y, len2 = dx * dx + dy * dy;
    if (len2 <= 0) return false;
    // Distance from the line and position along it: for P (0,0), Q (10,0) and the point (4,2) the
    // distance is 2 and t is 0.4. The range check on t excludes points beyond the ends.
    double dist = std::fabs((X - p.X) * dy - (Y - p.Y) * dx) / std::sqrt(len2);
    t = ((X - p.X) * dx + (Y - p.Y) * dy) / len2;
    return dist < tolerance && t >= 0 && t <= 1;
  };
  bool closed = OType == otPolygon;
  int s = Smooth();
  double t;
  if (s > 1 && n > 2) {
    std::vector<TZDoublePoint> pts = OutlinePoints();
    for (auto& p : pts) p = control(p);
    int count = static_cast<int>(pts.size());
    int spans = closed ? n : n - 1;
    for (int span = 0; span < spans; ++span)
      for (int j = span * s; j < (span + 1) * s; ++j) {
        int a = j % count, b = (j + 1) % count;
        if (!closed && j + 1 >= count) break;
        if (segment(pts[static_cast<std::size_t>(a)], pts[static_cast<std::size_t>(b)], t)) {
          result.T = t;
          // Reports the node at which the span starts. A closed curve starts on node 1, so with
          // four nodes span 3 runs from node 0 to node 1 and gives (3 + 1) % 4 = 0.
          result.Node = closed ? (span + 1) % n : span;
          result.Point = j;
          return;
        }
      }
    return;
  }
  int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    TZDoublePoint p, q;
    GetMarker(i, p);
    GetMarker((i + 1) % n, q);
    if (segment(control(p), control(q), t)) {
      result.T = t;
      result.Node = i;
      return;
    }
  }
}

// Returns bitmap coordinates, but adds markers and number in control pixels, since their size does
// not follow the zoom. Hence the conversion to control pixels and back.
void TZMarkerObject::GetRepaintRect(IZCanvasSupport& izc, TRect& r) const {
  double x0 = 1e10, y0 = 1e10, x1 = -1e10, y1 = -1e10;
  auto widen = [&](const TZDoublePoint& p) {
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  };
  int n = GetMarkerCount();
  bool ellipse = n == 2 && (OType == otEllipse || OType == otRatioEllipse);
  if (n == 2 && OType == otCircle) {
    TZDoublePoint c, e;
    GetMarker(0, c);
    GetMarker(1, e);
    double rad = std::hypot(e.X - c.X, e.Y - c.Y);
    widen({c.X - rad, c.Y - rad});
    widen({c.X + rad, c.Y + rad});
  } else if (ellipse && Angle() == 0.0f) {
    // The nodes of an unrotated ellipse are opposite corners of its box, so no outline is needed.
    widen({nodes_[0].X, nodes_[0].Y});
    widen({nodes_[1].X, nodes_[1].Y});
  } else {
    for (const TZDoublePoint& p : OutlinePoints()) widen(p);
    // The nodes of a rotated ellipse lie outside its curve, and their markers must be covered too.
    if (ellipse)
      for (int i = 0; i < 2; ++i) {
        TZDoublePoint p;
        GetMarker(i, p);
        widen(p);
      }
    if (x0 > x1)  // no outline: the nodes
      for (int i = 0; i < n; ++i) {
        TZDoublePoint p;
        GetMarker(i, p);
        widen(p);
      }
  }
  if (x0 > x1) {
    r = TRect{0, 0, 0, 0};
    return;
  }
  int sx1, sy1, sx2, sy2;
  MeasureMarker(sx1, sy1, sx2, sy2);
  int left = MarkerRound(izc.BitmapToControlX(x0)) + sx1 - 1;
  int top = MarkerRound(izc.BitmapToControlY(y0)) + sy1 - 1;
  int right = MarkerRound(izc.BitmapToControlX(x1)) + sx2 + 2;
  int bottom = MarkerRound(izc.BitmapToControlY(y1)) + sy2 + 2;
  if (ShowNumber()) {
    int w, h;
    NumberExtent(w, h);
    right += w + 1;
    bottom += h + 1;
  }
  int bl = MarkerRound(izc.ControlToBitmapX(left)), bt = MarkerRound(izc.ControlToBitmapY(top));
  int br = MarkerRound(izc.ControlToBitmapX(right)), bb = MarkerRound(izc.ControlToBitmapY(bottom));
  // Minimum and maximum keep the rectangle in order should the conversion reverse an axis; two
  // more bitmap pixels on each side absorb the rounding.
  r = TRect{std::min(bl, br) - 2, std::min(bt, bb) - 2, std::max(bl, br) + 2, std::max(bt, bb) + 2};
}

// Copies effective values through the setters, so an object whose layer already supplies the same
// values stays without a record. Group and SelectionIndex are not copied, and no marker notices
// are sent for the new nodes.
void TZMarkerObject::Assign(const TZMarkerObject& src) {
  if (&src == this) return;
  OType = src.OType;
  nodes_ = src.nodes_;
  SetColor(src.Color());
  SetPenWidth(src.PenWidth());
  SetPenStyle(src.PenStyle());
  SetBrushColor(src.BrushColor());
  SetBrushStyle(src.BrushStyle());
  // Must come after the nodes and before the anchor: it creates the record that holds the anchor,
  // and recomputes the anchor from the nodes, which the next two calls replace with the source's.
  SetAngle(src.Angle());
  SetAnchorX(src.AnchorX());
  SetAnchorY(src.AnchorY());
  SetSmooth(src.Smooth());
  SetMarchingAnts(src.MarchingAnts());
  SetShowNodes(src.ShowNodes());
  SetShowNumber(src.ShowNumber());
  SetMarkerStyle(src.MarkerStyle());
  SetMarkerSize(src.MarkerSize());
  SetArrowStyle(src.ArrowStyle());
  Value = src.Value;
}

// ---- TZMarkerObjectCollection ----

TZMarkerObjectCollection::TZMarkerObjectCollection(IZMarkerObjectOwner* owner) : owner_(owner) {}

TZMarkerObjectCollection::~TZMarkerObjectCollection() { Clear(); }

TZMarkerObject* TZMarkerObjectCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

// Objects live on the heap, so the returned reference stays good while the list grows, until the
// object is deleted. Sends no notice; that is up to the caller.
TZMarkerObject& TZMarkerObjectCollection::Add() {
  items_.push_back(std::make_unique<TZMarkerObject>(this));
  return *items_.back();
}

// Later objects move down by one, so indexes held elsewhere must be adjusted by the caller.
void TZMarkerObjectCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

// Takes objects from the back, so those still held keep their indexes meanwhile.
void TZMarkerObjectCollection::Clear() {
  while (!items_.empty()) items_.pop_back();
}

int TZMarkerObjectCollection::IndexOf(const TZMarkerObject* object) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == object) return static_cast<int>(i);
  return -1;
}

bool TZMarkerObjectCollection::AnySelected() const {
  for (const auto& o : items_)
    if (o->SelectionIndex >= 0) return true;
  return false;
}

// The owner's ObjectChanging is called whatever the mask says; ObjectActions filters only
// ObjectEvent.
void TZMarkerObjectCollection::NotifyObject(bool before, TObjectAction action, int num) {
  if (!owner_) return;
  owner_->ObjectChanging(before, action, num);
  if (ObjectActions & (1u << action)) owner_->ObjectEvent(before, action, num);
}

// Mind the order: this method and MarkerChanging take the marker index first, MarkerEvent the
// object index first. Both are plain integers, so the compiler will not notice a swap.
void TZMarkerObjectCollection::NotifyMarker(bool before, TMarkerAction action, int markerIndex, int objectIndex) {
  if (!owner_) return;
  owner_->MarkerChanging(before, action, markerIndex, objectIndex);
  if (MarkerActions & (1u << action)) owner_->MarkerEvent(before, action, objectIndex, markerIndex);
}

// Pushes one kind of layer setting, chosen by what, into objects with their own records. Those
// without one already read the layer's new value, so their setters return at once. The layer must
// hold the new value before the call.
void TZMarkerObjectCollection::ApplyLayerStyle(int what) {
  if (!owner_ || !owner_->ApplyToAll()) return;
  TZMarkerLayerStyle s = owner_->MarkerLayerStyle();
  for (auto& o : items_) {
    switch (what) {
      case 0: o->SetShowNumber(s.ShowNumbers); break;
      case 1: o->SetShowNodes(s.ShowNodes); break;
      case 2: o->SetMarkerSize(s.Size); break;
      case 3: o->SetSmooth(s.Smooth); break;
      case 4: o->SetMarkerStyle(s.MarkerStyle); break;
      case 5: o->SetArrowStyle(s.ArrowStyle); break;
      case 6: o->SetMarchingAnts(s.MarchingAnts); break;
      case 7:
        o->SetBrushColor(s.BrushColor);
        o->SetBrushStyle(s.BrushStyle);
        break;
      case 8:
        o->SetColor(s.PenColor);
        o->SetPenStyle(s.PenStyle);
        o->SetPenWidth(s.PenWidth);
        break;
      default: break;
    }
  }
}

// ---- Marching ants ----

void SetMarchingAntsTimerService(IZTimerService* service) {
  // The old timer is stopped before it is replaced, and the new one starts at once if objects are
  // waiting. With a null service the list is kept, and a later service picks it up.
  TMarchingAntsState& s = MarkerAntsState();
  if (s.Timer && s.TimerOn) s.Timer->Stop();
  s.TimerOn = false;
  s.Timer = service;
  if (s.Timer && !s.Objects.empty()) {
    s.Timer->Start(500, MarchingAntsTick);
    s.TimerOn = true;
  }
}

// The timer runs only while the list has entries: the first one starts it and the last one leaving
// stops it. Adding an object twice or removing an unknown one does nothing.
void RegisterMarchingAnts(TZMarkerObject* object, bool on) {
  TMarchingAntsState& s = MarkerAntsState();
  auto it = std::find(s.Objects.begin(), s.Objects.end(), object);
  if (on) {
    if (it != s.Objects.end()) return;
    s.Objects.push_back(object);
    if (s.Objects.size() == 1 && s.Timer && !s.TimerOn) {
      s.Timer->Start(500, MarchingAntsTick);
      s.TimerOn = true;
    }
  } else {
    if (it == s.Objects.end()) return;
    s.Objects.erase(it);
    if (s.Objects.empty() && s.Timer && s.TimerOn) {
      s.Timer->Stop();
      s.TimerOn = false;
    }
  }
}

bool MarchingAntsRunning() { return MarkerAntsState().TimerOn; }

void MarchingAntsTick() {
  TMarchingAntsState& s = MarkerAntsState();
  // Three steps make a cycle: 128, 16, 2, then 0, which is reset to 128.
  s.Phase = static_cast<std::uint8_t>(s.Phase >> 3);
  if (s.Phase == 0) s.Phase = 128;
  // A repaint may change the list; walk a copy.
  std::vector<TZMarkerObject*> objects = s.Objects;
  // The copy holds bare pointers, so RepaintObject may change the list but must not destroy a
  // listed object.
  for (TZMarkerObject* o : objects)
    if (IZMarkerObjectOwner* owner = o->Layer()) owner->RepaintObject(o->Index());
  FlushInvalidations();
}

std::uint8_t MarchingAntsPhase() { return MarkerAntsState().Phase; }

void SetMarchingAntsPhase(std::uint8_t phase) { MarkerAntsState().Phase = phase; }

// For outlines drawn with MarchingAntsPixel outside Draw; call it once before the first segment.
void StartMarchingAntsDash() { MarkerAntsState().DashBit = MarkerAntsState().Phase; }

// The bit advances before the bounds check, so pixels outside the buffer still count and the
// pattern does not shift where a line is clipped. Buffers that do not have four bytes per pixel
// are left alone.
bool MarchingAntsPixel(int x, int y, IZCanvasSupport& izc, std::uint32_t color) {
  TMarchingAntsState& s = MarkerAntsState();
  s.DashBit = static_cast<std::uint8_t>(s.DashBit << 1);
  if (s.DashBit == 0) s.DashBit = 1;
  TZBitmap* buffer = izc.GetBackBuffer();
  if (buffer && buffer->Allocated() && buffer->BytesPerPixel() == 4 && x >= 0 && y >= 0 && x < buffer->Width() &&
      y < buffer->Height()) {
    // Bits 1 to 16 paint black and 32 to 128 the colour: five dark pixels, then three coloured.
    // From phase 128 the first pixel has bit 1 and is black; from phase 16 it has bit 32 and is
    // coloured, so the dashes move along the line.
    std::uint32_t v = s.DashBit < 32 ? 0u : color;
    std::memcpy(buffer->Rows()[static_cast<std::size_t>(y)] + static_cast<std::ptrdiff_t>(x) * 4, &v, 4);
  }
  return true;
}
