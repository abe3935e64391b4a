/*
 * Keeps a selection as marker objects and derives from them a bounding rectangle, an 8-bit mask
 * and a pixel outline. The rectangle layer replaces its objects with one rectangle, cut to the
 * picture while clipping is on. The region layer rasterises other shapes in BuildMask, which keeps
 * a copy of the objects to tell whether the last mask still fits, and TraceOutline follows the
 * edges of that mask. Object and marker changes reach OutlineUpkeep once before and once after the
 * edit, so that the outline is hidden during the edit and traced again when it is done.
 */
#include "imaging/zview/ZRegionLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "imaging/OutlineTracing.h"
#include "imaging/PictureCodecs.h"
#include "imaging/zview/ZPolygonFill.h"

namespace {

// Rectangles that do not meet give all zeros, while ones that only touch keep a zero width or
// height: 0..10 and 10..20 give 10..10.
TRect RegionIntersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left || r.Bottom < r.Top) r = TRect{0, 0, 0, 0};
  return r;
}

// Outline points of one object without making them: a huge circle or ellipse
// would ask for billions.
double RegionOutlinePointCount(const TZMarkerObject& o) {
  const int n = o.GetMarkerCount();
  if (n == 2 && (o.OType == otCircle || o.OType == otEllipse || o.OType == otRatioEllipse)) {
    const TZMarker &a = o.Marker()[0], &b = o.Marker()[1];
    // An estimate from the distance between the two markers: 1000 apart counts as 2000 points for
    // a circle and 1000 for an ellipse.
    double d = std::hypot(b.X - a.X, b.Y - a.Y);
    return o.OType == otCircle ? 2 * d : d;
  }
  const int s = o.Smooth();
  // With smoothing s each marker counts s times, so 50 markers at 4 count as 200; fewer than three
  // markers are not multiplied.
  return s < 2 || n < 3 ? n : double(n) * s;
}

// Far more than any outline over a picture within the limits needs.
constexpr double RegionMaxOutlinePoints = 1 << 24;

}  // namespace

// ---- image-rect layer ----

TZImageRectLayer::TZImageRectLayer() {
  SetMarchingAnts(true);
  SelRectOffset = 0;
  SetObjectType(OTBit(otRect));
  StoreMLState(MLBit(mlsDragFull) | MLBit(mlsOnly) | MLBit(mlsFixObjectButtons));
  SetStandardCommand(630060);
  SetSmooth(1);
  SetCaption("Rectangle");
}

TCustomMarkerLayer::TPublishedDefaults TZImageRectLayer::PublishedDefaults() const {
  TPublishedDefaults d;
  d.MLState = MLBit(mlsOnly);
  d.MarchingAnts = true;
  d.StandardCommand = 105772;
  return d;
}

void TZImageRectLayer::SetClip(bool value) {
  if (value == clip_) return;
  clip_ = value;
  // Storing the rectangle again applies the new setting at once. What clipping cut off is gone
  // from the objects, so switching it off later does not bring it back.
  if (HasRect()) {
    TRect r;
    GetSelectionRect(r);
    SetSelectionRect(r);
  }
}

bool TZImageRectLayer::HasRect() {
  if (Objects().Count() == 0) return false;
  const TZMarkerObject* o = Objects().GetItem(0);
  if (o->OType != otRect || o->GetMarkerCount() != 2) return false;
  TZDoublePoint a, b;
  o->GetMarker(0, a);
  o->GetMarker(1, b);
  // The markers must differ on both axes: (5, 5) and (5, 20) enclose no area and are no rectangle.
  return a.X != b.X && a.Y != b.Y;
}

void TZImageRectLayer::GetSelectionRect(TRect& r) {
  r = TRect{0, 0, 0, 0};
  if (Objects().Count() == 0) return;
  for (int i = 0; i < Objects().Count(); ++i) {
    TRect b = Objects().GetItem(i)->GetBoundsRect();
    if (i == 0) {
      r = b;
    } else {
      r = TRect{std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
                std::max(r.Bottom, b.Bottom)};
    }
  }
  TRect picture;
  if (clip_ && GetImageRect(picture)) r = RegionIntersect(r, picture);
}

void TZImageRectLayer::SetSelectionRect(TRect r) {
  TRect picture;
  if (clip_ && GetImageRect(picture)) r = RegionIntersect(r, picture);
  ClearObjects(this);
  // The two notifications bracket the change, true before and false after; the second comes once
  // the rectangle is added and finished, so listeners see the final state.
  Objects().NotifyObject(true, oaAdd, Objects().Count() - 1);
  AddRects({r});
  SetFinished(true);
  EnforceOnly();
  Objects().NotifyObject(false, oaAdd, Objects().Count() - 1);
  BuildPopupMenu(nullptr);
}

// ---- region layer ----

TZRegionLayer::TZRegionLayer() {
  SetSmooth(1);
  SetObjectType(OTBit(otPolygon) | OTBit(otRect) | OTBit(otCircle) | OTBit(otEllipse) | OTBit(otRatioEllipse));
  SetStandardCommand(630207);
  SetCaption("Region");
  StoreMLState(DefaultMLState);
}

TZRegionLayer::~TZRegionLayer() { FreeMask(); }

TCustomMarkerLayer::TPublishedDefaults TZRegionLayer::PublishedDefaults() const {
  TPublishedDefaults d;
  d.MarchingAnts = true;
  d.StandardCommand = 630207;
  return d;
}

// Judged by the first object alone: a polygon needs three markers, a round shape exactly two.
bool TZRegionLayer::HasRegion() {
  if (HasRect()) return true;
  if (Objects().Count() == 0) return false;
  const TZMarkerObject* o = Objects().GetItem(0);
  if (o->OType == otPolygon) return o->GetMarkerCount() > 2;
  return (o->OType == otCircle || o->OType == otEllipse || o->OType == otRatioEllipse) && o->GetMarkerCount() == 2;
}

// The mask and the copy it was built from go together, since BuildMask reuses a mask only when
// both exist.
void TZRegionLayer::FreeMask() {
  maskSource_.reset();
  mask_.reset();
}

bool TZRegionLayer::SinglePlainRect() {
  return Objects().Count() == 1 && HasRect() && Objects().GetItem(0)->Angle() == 0.0f;
}

// Needs maskSource_ to be set, which BuildMask tests first. Marker positions may differ by up to
// 1e-5 on an axis and still match.
bool TZRegionLayer::MaskSourceMatches() const {
  const TZMarkerObjectCollection& now = Objects();
  const TZMarkerObjectCollection& was = maskSource_->Objects();
  if (now.Count() != was.Count()) return false;
  for (int i = 0; i < now.Count(); ++i) {
    const TZMarkerObject* a = now.GetItem(i);
    const TZMarkerObject* b = was.GetItem(i);
    if (a->GetMarkerCount() != b->GetMarkerCount() || a->GetPointCount() != b->GetPointCount()) return false;
    for (int k = 0; k < a->GetMarkerCount(); ++k) {
      TZDoublePoint p, q;
      a->GetMarker(k, p);
      b->GetMarker(k, q);
      if (std::abs(p.X - q.X) > 1e-5 || std::abs(p.Y - q.Y) > 1e-5) return false;
    }
  }
  return true;
}

// Returns a mask that the layer owns and that the next rebuild overwrites or FreeMask destroys, so
// callers must not keep it. Null means that there is no region, that it is a single unrotated
// rectangle, or that no mask could be made for it; each of these paths also drops the old mask.
TZDataBitMap* TZRegionLayer::BuildMask() {
  if (!HasRegion() || SinglePlainRect()) {
    FreeMask();
    return nullptr;
  }
  if (maskSource_ && mask_ && MaskSourceMatches()) return mask_.get();
  // The copy is taken before the mask exists, so every early return below has to call FreeMask, or
  // the copy would vouch for an older mask.
  maskSource_ = std::make_unique<TCustomMarkerLayer>();
  maskSource_->Assign(*this);

  // Bounds on truncated coordinates, in 64 bits: a far node must not wrap.
  std::int64_t xmin = INT_MAX, ymin = INT_MAX, xmax = -2147483646LL, ymax = -2147483646LL;
  double total = 0;
  for (int i = 0; i < Objects().Count(); ++i) total += RegionOutlinePointCount(*Objects().GetItem(i));
  // Written as a negated test so that a NaN total is refused too. It runs before OutlinePoints is
  // called, which is where the memory would go.
  if (!(total <= RegionMaxOutlinePoints)) {
    FreeMask();
    return nullptr;
  }
  std::vector<std::vector<TZDoublePoint>> outlines;
  for (int i = 0; i < Objects().Count(); ++i) {
    outlines.push_back(Objects().GetItem(i)->OutlinePoints());
    for (const TZDoublePoint& p : outlines.back()) {
      // A coordinate outside the int range makes no mask.
      if (!(std::abs(p.X) < 2147483647.0) || !(std::abs(p.Y) < 2147483647.0)) {
        FreeMask();
        return nullptr;
      }
      auto x = static_cast<std::int64_t>(std::trunc(p.X)), y = static_cast<std::int64_t>(std::trunc(p.Y));
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  }
  std::int64_t cl = -2147483646LL, ct = -2147483646LL, cr = INT_MAX, cb = INT_MAX;
  TRect picture;
  if (Clip() && GetImageRect(picture)) cl = picture.Left, ct = picture.Top, cr = picture.Right, cb = picture.Bottom;
  // Outline bounds -20..50 against a picture of 0..99 leave 0..50. A shape wholly outside ends
  // with the maximum below the minimum and makes no mask.
  xmin = std::max(xmin, cl), ymin = std::max(ymin, ct), xmax = std::min(xmax, cr), ymax = std::min(ymax, cb);
  if (xmax < xmin || ymax < ymin) {
    FreeMask();
    return nullptr;
  }
  // Both bounds are inclusive, hence the 1: 10..19 is 10 wide. The subtraction stays in 64 bits
  // because the bounds can lie almost 2^32 apart.
  const std::uint64_t w = static_cast<std::uint64_t>(xmax - xmin + 1), h = static_cast<std::uint64_t>(ymax - ymin + 1);
  try {
    picture::CheckSize(w, h, 8);
  } catch (const std::exception&) {
    // Beyond the picture limits: the region keeps its vector shapes.
    FreeMask();
    return nullptr;
  }
  // Nodes outside the clip box keep their place: pulled onto its border they
  // would bend the edges that cross the picture. The fill cuts to the mask.
  TFillPolygons polygons;
  for (const auto& points : outlines) {
    std::vector<TFillPoint> poly;
    poly.reserve(points.size());
    for (const TZDoublePoint& p : points) {
      const auto x = static_cast<std::int64_t>(std::trunc(p.X)), y = static_cast<std::int64_t>(std::trunc(p.Y));
      // Relative to the mask's corner: with xmin 10, a node at 12.9 lands on 2 and one at 3 on -7.
      poly.push_back({static_cast<double>(x - xmin), static_cast<double>(y - ymin)});
    }
    polygons.push_back(std::move(poly));
  }
  if (!mask_) mask_ = std::make_unique<TZDataBitMap>();
  mask_->AllocateDataInMemory(static_cast<int>(w), static_cast<int>(h), 1, dt8bit, false);
  mask_->SetGreyPalette();
  // The fill writes only the pixels inside, so the rest has to be zero beforehand.
  mask_->FillBytes(0);
  // An unclipped square from 10 to 19 runs from 0 to 9 here and sets columns 0 to 8, the pixels
  // whose centres it covers; column 9 stays 0.
  FillPolygonsEvenOdd(*mask_, polygons, 255);
  maskOrigin_ = TPoint{static_cast<int>(xmin), static_cast<int>(ymin)};
  return mask_.get();
}

void TZRegionLayer::TraceOutline() {
  // Cleared first, so that a region without a mask ends with an empty outline. HasRegionOutline is
  // left to the callers, which set it from the result.
  RegionOutline.clear();
  if (TZDataBitMap* mask = BuildMask()) TraceOutlines(*mask, maskOrigin_, RegionOutline);
}

void TZRegionLayer::SetPixelOutline(bool value) {
  if (value == pixelOutline_) return;
  pixelOutline_ = value;
  bool integral = false;
  if (SinglePlainRect()) {
    TZDoublePoint a, b;
    Objects().GetItem(0)->GetMarker(0, a);
    Objects().GetItem(0)->GetMarker(1, b);
    integral = a.X == std::trunc(a.X) && a.Y == std::trunc(a.Y) && b.X == std::trunc(b.X) && b.Y == std::trunc(b.Y);
  }
  if (!value || integral) RegionOutline.clear();
  else TraceOutline();
  HasRegionOutline = !RegionOutline.empty();
  RepaintHosts();
}

// Hides the outline before an edit, or after one when clearAfter is set, by dropping only the
// flag; the traced points stay in RegionOutline. Otherwise the outline is traced again, or with
// retrace false the kept points are shown as they are.
void TZRegionLayer::OutlineUpkeep(bool before, bool retrace, bool clearAfter) {
  const bool was = HasRegionOutline;
  if (before || clearAfter) {
    HasRegionOutline = false;
  } else if (pixelOutline_) {
    if (SinglePlainRect()) RegionOutline.clear();
    else if (retrace) TraceOutline();
    HasRegionOutline = !RegionOutline.empty();
  }
  // Hosts repaint only when the flag flips, so a call that hides an outline already hidden costs
  // nothing. A layer being destroyed must not ask its hosts to paint it.
  if (was != HasRegionOutline && !(ComponentState() & csDestroying)) RepaintHosts();
}

void TZRegionLayer::ObjectChanging(bool before, TObjectAction action, int) {
  switch (action) {
    case oaAdd: case oaDelete: case oaResize: case oaMove: case oaRotate: case oaClearAll: case oaSmooth:
    case oaHighlight: case oaRemHighLight:
      // Highlighting hides the outline and keeps its points; removing the highlight shows them
      // again without a new trace. The other actions listed trace afresh once they are done.
      OutlineUpkeep(before, action != oaRemHighLight, action == oaHighlight);
      break;
    default: break;
  }
}

// Of the marker actions only deleting and moving touch the outline here; the rest leave it as it
// was.
void TZRegionLayer::MarkerChanging(bool before, TMarkerAction action, int, int) {
  if (action == maDelete || action == maMove) OutlineUpkeep(before, true, false);
}
