// A band edge uses the numbers of cells: edge k is the boundary before cell
// k, so the same affine map serves cells and edges on both axes.
#include "dobby/DrawDownModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Turns bar, offset and mouse input into a view of design cells and a selection band. The bar
// value and the offsets form a per-axis shift that both coordinate mappings use, and the band is
// held twice: in view cells for drawing and in design cells so it can be placed again after a
// scroll. A new band runs through press, move and release, while a drag of the shown band starts
// by storing its origin and then passes through one step per proposal. Both kinds of drag scroll
// the view at its edges and shift their fixed edges to match. Changes reach the window and the
// owner through optional callbacks.
bool MovesLeft(TBandDragState s) {
  return s == TBandDragState::Move || s == TBandDragState::Left || s == TBandDragState::TopLeft ||
         s == TBandDragState::BottomLeft;
}
bool MovesRight(TBandDragState s) {
  return s == TBandDragState::Move || s == TBandDragState::Right || s == TBandDragState::TopRight ||
         s == TBandDragState::BottomRight;
}
bool MovesTop(TBandDragState s) {
  return s == TBandDragState::Move || s == TBandDragState::Top || s == TBandDragState::TopLeft ||
         s == TBandDragState::TopRight;
}
bool MovesBottom(TBandDragState s) {
  return s == TBandDragState::Move || s == TBandDragState::Bottom || s == TBandDragState::BottomLeft ||
         s == TBandDragState::BottomRight;
}

// Drops fractions toward zero, so -0.5 becomes 0 and does not count as past the near edge.
TBandRect Truncated(TBandRect r) {
  return {std::trunc(r.Left), std::trunc(r.Top), std::trunc(r.Right), std::trunc(r.Bottom)};
}

}  // namespace

TDrawDownModel::TDrawDownModel() = default;

// --- Bar and position ------------------------------------------------------

void TDrawDownModel::ApplyBarValue(int v) {
  // SetMin can leave min_ above max_, and std::clamp needs ordered bounds, so the upper one is
  // raised to min_ here.
  int lo = min_, hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (v != bar_) {
    bar_ = v;
    if (OnBarChanged) OnBarChanged();
  }
}

void TDrawDownModel::SetMin(int v) {
  min_ = v;
  // The bar is left alone while the range is upside down; the next SetMax restores the order and
  // clamps it.
  if (max_ >= min_) bar_ = std::clamp(bar_, min_, max_);
  if (OnBarChanged) OnBarChanged();
}

void TDrawDownModel::SetMax(int v) {
  max_ = std::max(v, min_);
  bar_ = std::clamp(bar_, min_, max_);
  if (OnBarChanged) OnBarChanged();
}

// With the bar inverted, a maximum of 100 and a bar value of 70 give position 30; SetPosition
// applies the same subtraction the other way.
int TDrawDownModel::LogicalPosition() const { return InvertedScrollbarPosition ? max_ - bar_ : bar_; }

int TDrawDownModel::Position() {
  // Also reloads current_, which the cell mappings read. SetMin and SetMax may move bar_ without
  // touching it.
  current_ = LogicalPosition();
  return current_;
}

void TDrawDownModel::SetPosition(int v) {
  int barValue = InvertedScrollbarPosition ? max_ - v : v;
  if (barValue < 0) barValue = 0;
  ApplyBarValue(barValue);
  current_ = LogicalPosition();
  // The handler hears only of a position that differs from the last one recorded. The position is
  // read back after clamping, so a request beyond the range that ends at the same place stays
  // silent.
  if (current_ != lastNotified_ && OnScroll) {
    int pos = bar_;
    OnScroll(TScrollCode::Position, pos);
  }
  lastNotified_ = current_;
}

void TDrawDownModel::BarScrolled(int value, TScrollCode code) {
  // The value must be in place first, because ScrollBarScroll derives the new position from bar_.
  ApplyBarValue(value);
  ScrollBarScroll(code);
}

void TDrawDownModel::ScrollBarScroll(TScrollCode code) {
  current_ = LogicalPosition();
  if (current_ != lastNotified_) {
    if (OnScroll) {
      int pos = bar_;
      OnScroll(code, pos);
    }
    // The band is stored in design cells, so a new position means new view cells for it.
    if (selectionVisible_) RefreshSelection();
  }
  lastNotified_ = current_;
}

// --- Offsets -----------------------------------------------------------------

void TDrawDownModel::SetOffsetX(int v) {
  if (v == offsetX_) return;
  offsetX_ = v < 0 ? 0 : (v > maxOffsetX_ ? maxOffsetX_ : v);
  if (selectionVisible_) RefreshSelection();
}

void TDrawDownModel::SetOffsetY(int v) {
  if (v == offsetY_) return;
  offsetY_ = v < 0 ? 0 : (v > maxOffsetY_ ? maxOffsetY_ : v);
  if (selectionVisible_) RefreshSelection();
}

void TDrawDownModel::SetMaxOffsetX(int v) {
  if (v == maxOffsetX_) return;
  maxOffsetX_ = v;
  if (selectionVisible_) RefreshSelection();
}

void TDrawDownModel::SetMaxOffsetY(int v) {
  if (v == maxOffsetY_) return;
  maxOffsetY_ = v;
  if (selectionVisible_) RefreshSelection();
}

void TDrawDownModel::DoOffsetChange() {
  if (!OnOffsetChange) return;
  // The handler gets the members themselves by reference and may change them, so the band is
  // placed again only afterwards.
  OnOffsetChange(offsetX_, offsetY_);
  if (selectionVisible_) RefreshSelection();
}

// --- Coordinates ---------------------------------------------------------------

TCellPoint TDrawDownModel::PixelToCell(TCellPoint p) const {
  if (Column <= 0 || Row <= 0) return p;
  // Inversion comes before the shift. With 10 columns, an offset of 3 and no bar, view cell 2
  // becomes 7 and then design cell 10.
  if (InvertedX) p.X = Column - 1 - p.X;
  if (InvertedY) p.Y = Row - 1 - p.Y;
  if (!HasBar()) {
    p.X += offsetX_;
    p.Y += offsetY_;
  } else if (VerticalBar()) {
    p.Y += current_ + offsetY_;
  } else {
    p.X += current_ + offsetX_;
  }
  return p;
}

TCellPoint TDrawDownModel::CellToPixel(TCellPoint p) const {
  if (Column <= 0 || Row <= 0) return p;
  int sx = 0, sy = 0;
  if (!HasBar()) {
    sx = offsetX_;
    sy = offsetY_;
  } else if (VerticalBar()) {
    sy = current_ + offsetY_;
  } else {
    sx = current_ + offsetX_;
  }
  // Exact inverse of PixelToCell: with 10 columns and a shift of 3, design cell 10 returns to 10 -
  // 1 - 10 + 3 = 2. A change to one mapping needs the same change in the other.
  p.X = InvertedX ? Column - 1 - p.X + sx : p.X - sx;
  p.Y = InvertedY ? Row - 1 - p.Y + sy : p.Y - sy;
  return p;
}

bool TDrawDownModel::IsInsideBitmap(TCellPoint v) const {
  return Column > 0 && Row > 0 && v.X >= 0 && v.X < Column && v.Y >= 0 && v.Y < Row;
}

// --- Selection -------------------------------------------------------------------

void TDrawDownModel::PlaceBand(float l, float t, float r, float b) {
  band_ = {l, t, r, b};
  if (OnBandChanged) OnBandChanged();
}

void TDrawDownModel::SetSelectionRect(TBandRect r) {
  TBandRect t = Truncated(r);
  TCellPoint a = CellToPixel({int(t.Left), int(t.Top)});
  TCellPoint b = CellToPixel({int(t.Right), int(t.Bottom)});
  // An inverted axis swaps the corners, so they are ordered again after mapping.
  PlaceBand(float(std::min(a.X, b.X)), float(std::min(a.Y, b.Y)), float(std::max(a.X, b.X)),
            float(std::max(a.Y, b.Y)));
  selection_ = r;
}

void TDrawDownModel::ShowSelection() {
  selectionVisible_ = true;
  WaitForSelection = true;
  if (OnBandChanged) OnBandChanged();
}

// Hides the band and ends a drag, but leaves selection_ as it was.
void TDrawDownModel::ClearSelection() {
  selectionVisible_ = false;
  WaitForSelection = false;
  dragging_ = false;
  PlaceBand(-1, -1, -1, -1);
}

void TDrawDownModel::RefreshSelection() { SetSelectionRect(selection_); }

void TDrawDownModel::SetSelectionLimits(int maxHeight, int maxWidth) {
  bandMaxWidth_ = maxWidth;
  bandMaxHeight_ = maxHeight;
  limitWidth_ = maxWidth;
  limitHeight_ = maxHeight;
}

TBandRect TDrawDownModel::OrderedDesignRect(TBandRect v) const {
  TBandRect t = Truncated(v);
  TCellPoint a = PixelToCell({int(t.Left), int(t.Top)});
  TCellPoint b = PixelToCell({int(t.Right), int(t.Bottom)});
  return {float(std::min(a.X, b.X)), float(std::min(a.Y, b.Y)), float(std::max(a.X, b.X)), float(std::max(a.Y, b.Y))};
}

// The report is half-open; on an inverted axis the ordered corners stand one
// cell before the band, hence the 1 added there.
void TDrawDownModel::FireSelection(TBandRect viewRect, bool keepSelection) {
  if (!OnSelectionChange) return;
  TBandRect d = OrderedDesignRect(viewRect);
  // Stored without the added 1, so that RefreshSelection maps it back onto the same view edges.
  if (keepSelection) selection_ = d;
  // With 10 inverted columns and no shift, band edges 2 and 5 cover view cells 2 to 4, which are
  // design cells 7 to 5. The ordered corners are 4 and 7, and the added 1 reports 5 to 8, end
  // excluded.
  int dx = InvertedX ? 1 : 0, dy = InvertedY ? 1 : 0;
  OnSelectionChange(int(d.Left) + dx, int(d.Top) + dy, int(d.Right) + dx, int(d.Bottom) + dy);
}

void TDrawDownModel::BeginSelectionAt(TCellPoint v) {
  dragging_ = true;
  anchorX_ = pointerX_ = v.X;
  anchorY_ = pointerY_ = v.Y;
  // Set directly rather than through PlaceBand, since ShowSelection raises OnBandChanged right
  // after.
  band_ = {float(v.X), float(v.Y), float(v.X), float(v.Y)};
  ShowSelection();
}

void TDrawDownModel::ClampSelection() {
  // Only the axis that does not scroll is bounded: the design's extent there.
  auto clamp = [](int& start, int& end, int limit) {
    // With a limit of 8, a start of 9 and an end of 7 become 7 and 8. A press without movement, 3
    // and 3, becomes 3 and 4, one cell wide.
    if (start > limit - 1) start = limit - 1;
    if (end <= start) end = end + 1;
    if (end > limit) end = limit;
  };
  if (HorizontalBar()) clamp(anchorY_, pointerY_, limitHeight_);
  else if (VerticalBar()) clamp(anchorX_, pointerX_, limitWidth_);
}

bool TDrawDownModel::MouseDown(TCellPoint view, bool bandHit) {
  if (!WaitForSelection) return true;
  if (bandHit && selectionVisible_) {
    // With dragging_ off, MouseMove and MouseUp leave the band alone, and the press goes to the
    // band's own drag.
    dragging_ = false;
    return false;
  }
  BeginSelectionAt(view);
  return true;
}

// The amount the mappings add on one axis. It is 0 across the bar, where they apply no offset
// either, so the cases here must match theirs.
int TDrawDownModel::AxisSum(bool vertical) const {
  if (!HasBar()) return vertical ? offsetY_ : offsetX_;
  if (VerticalBar() != vertical) return 0;
  return current_ + (vertical ? offsetY_ : offsetX_);
}

float TDrawDownModel::FollowScroll(bool vertical, float v, int sumBefore) const {
  int sumAfter = AxisSum(vertical);
  bool inverted = vertical ? InvertedY : InvertedX;
  // When the sum grows from 4 to 6, a fixed design cell moves 2 view cells toward the near edge,
  // or 2 toward the far edge on an inverted axis.
  return inverted ? v + float(sumAfter - sumBefore) : v + float(sumBefore - sumAfter);
}

int TDrawDownModel::ScrollAxis(bool vertical, int n) {
  if (n == 0) return 0;
  if (HasBar() && VerticalBar() == vertical) {
    int before = bar_;
    ApplyBarValue(bar_ + n);
    // Measured after clamping, so a bar already at its end returns 0 and callers shift nothing.
    int delta = bar_ - before;
    ScrollBarScroll(TScrollCode::Position);
    return delta;
  }
  if (HasBar()) return 0;
  // The cells beyond the crossed edge come into view: on an inverted axis
  // the far edge shows smaller design numbers.
  bool inverted = vertical ? InvertedY : InvertedX;
  int& offset = vertical ? offsetY_ : offsetX_;
  int before = offset;
  offset += inverted ? -n : n;
  DoOffsetChange();
  return offset - before;
}

void TDrawDownModel::MouseMove(TCellPoint view, bool leftButton) {
  if (!(dragging_ && selectionVisible_ && leftButton)) return;
  // A new band scrolls past the right and left edges with a horizontal bar,
  // past the bottom only with a vertical bar, right and bottom without one.
  auto scroll = [&](bool vertical, int e, int size, bool near) {
    int sumBefore = AxisSum(vertical);
    int delta = 0;
    // Scrolling starts at the last cell: with a size of 20, a pointer at 19 scrolls by 1 and one
    // at 22 by 4.
    if (e > size - 2) delta = ScrollAxis(vertical, e - size + 2);
    else if (near && e < 0) delta = ScrollAxis(vertical, e);
    if (delta != 0) {
      // The anchor must stay on its design cell while the view moves under it; the pointer end
      // needs no shift, as it is taken from the mouse.
      if (vertical) anchorY_ = int(FollowScroll(true, float(anchorY_), sumBefore));
      else anchorX_ = int(FollowScroll(false, float(anchorX_), sumBefore));
    }
  };
  if (HorizontalBar()) {
    scroll(false, view.X, Column, true);
  } else if (VerticalBar()) {
    scroll(true, view.Y, Row, false);
  } else {
    scroll(false, view.X, Column, false);
    scroll(true, view.Y, Row, false);
  }
  pointerX_ = view.X;
  pointerY_ = view.Y;
  ClampSelection();
  // Comes after the scrolling, which may have placed the band from the older selection_.
  PlaceBand(float(anchorX_), float(anchorY_), float(pointerX_), float(pointerY_));
  FireSelection(band_, false);
}

void TDrawDownModel::MouseUp() {
  if (selectionVisible_ && dragging_) {
    ClampSelection();
    PlaceBand(float(anchorX_), float(anchorY_), float(pointerX_), float(pointerY_));
    FireSelection(band_, true);
  }
  dragging_ = false;
}

void TDrawDownModel::BandDragBegin() { dragOrigin_ = band_; }

TBandRect TDrawDownModel::BandDragStep(TBandRect proposal, TBandDragState state, TBandRect& layerOrigin) {
  TBandRect r = Truncated(proposal);
  bool scrolled = false;
  // One scroll at most per axis and pointer event, for the dragged edge.
  auto scroll = [&](bool vertical, bool nearMoved, bool farMoved, float nearEdge, float farEdge, int size) {
    bool onBar = HasBar() && VerticalBar() == vertical;
    if (HasBar() && !onBar) return;
    bool inverted = vertical ? InvertedY : InvertedX;
    int offset = vertical ? offsetY_ : offsetX_;
    int maxOffset = vertical ? maxOffsetY_ : maxOffsetX_;
    // Can the view still move toward the far (+1) or near (-1) edge?
    auto canMove = [&](int dir) {
      // On an inverted axis without a bar, moving toward the far edge lowers the offset, so the
      // room left there is the offset itself.
      if (onBar) return dir > 0 ? bar_ < max_ : bar_ > min_;
      int offsetDir = inverted ? -dir : dir;
      return offsetDir > 0 ? offset < maxOffset : offset > 0;
    };
    int n = 0;
    // The first two cases are an edge crossing its own side, the last two a single edge dragged
    // across to the opposite side. For a moved band the far side is tried first.
    if (farMoved && int(farEdge) > size - 2 && canMove(1)) n = int(farEdge) - size + 2;
    else if (nearMoved && int(nearEdge) < 0 && canMove(-1)) n = int(nearEdge);
    else if (!farMoved && nearMoved && int(nearEdge) > size - 2 && canMove(1)) n = int(nearEdge) - size + 2;
    else if (!nearMoved && farMoved && int(farEdge) < 0 && canMove(-1)) n = int(farEdge);
    if (n == 0) return;
    int sumBefore = AxisSum(vertical);
    if (ScrollAxis(vertical, n) == 0) return;
    scrolled = true;
    // A moved band has no fixed edge: it keeps following the pointer.
    if (state == TBandDragState::Move) return;
    // Both origins shift, so this step's fixed edges and the caller's later proposals refer to the
    // scrolled view.
    for (TBandRect* o : {&dragOrigin_, &layerOrigin}) {
      if (vertical) {
        o->Top = FollowScroll(true, o->Top, sumBefore);
        o->Bottom = FollowScroll(true, o->Bottom, sumBefore);
      } else {
        o->Left = FollowScroll(false, o->Left, sumBefore);
        o->Right = FollowScroll(false, o->Right, sumBefore);
      }
    }
  };
  scroll(false, MovesLeft(state), MovesRight(state), r.Left, r.Right, Column);
  scroll(true, MovesTop(state), MovesBottom(state), r.Top, r.Bottom, Row);
  if (scrolled) {
    // The proposal predates the scroll, so its fixed edges are stale. They come from the shifted
    // origin, while dragged edges stay with the pointer: after scrolling 3 cells to the right, a
    // left edge at 5 becomes 2.
    TBandRect o = Truncated(dragOrigin_);
    if (MovesLeft(state)) o.Left = r.Left;
    if (MovesRight(state)) o.Right = r.Right;
    if (MovesTop(state)) o.Top = r.Top;
    if (MovesBottom(state)) o.Bottom = r.Bottom;
    r = o;
  }
  PlaceBand(r.Left, r.Top, r.Right, r.Bottom);
  // Set only after scrolling and mapped with the new shift, so a later refresh puts the band back
  // where it is now.
  selection_ = OrderedDesignRect(r);
  if (OnSelectionChange) {
    int dx = InvertedX ? 1 : 0, dy = InvertedY ? 1 : 0;
    OnSelectionChange(int(selection_.Left) + dx, int(selection_.Top) + dy, int(selection_.Right) + dx,
                      int(selection_.Bottom) + dy);
  }
  return r;
}
