/*
 * Turns mouse, keyboard and alignment input into new values for the rectangles in Controls, with
 * Selection holding indices into that vector. HitTest or HandleAt finds what lies under a point,
 * and Click or SelectNext changes Selection. A mouse gesture needs BeginDrag first: it copies
 * Controls into start_, and DragBy and ResizeBy then compute from that copy, taking the whole
 * offset since the start. KeyMove and Align instead change the current rectangles directly.
 * Selection is used as an index without a range check in most places, so it must be kept in step
 * when Controls shrinks.
 */
#include "catalogue/LayoutDesigner.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds towards minus infinity, where plain integer division rounds towards zero: -5 / 8 gives
// -1, not 0. Snap needs this so that grid cells are equally wide on both sides of zero.
int FloorDiv(int a, int b) { return int(std::floor(double(a) / double(b))); }

}  // namespace

bool TLayoutDesigner::Selected(int index) const {
  return std::find(Selection.begin(), Selection.end(), index) != Selection.end();
}

int TLayoutDesigner::HitTest(int x, int y) const {
  // Runs from the last index down because later controls lie on top of earlier ones.
  for (int i = int(Controls.size()) - 1; i >= 0; --i) {
    // An index beyond the end of Visible counts as shown, so Visible may be shorter than Controls.
    const bool shown = std::size_t(i) >= Visible.size() || Visible[std::size_t(i)];
    if (shown && Controls[std::size_t(i)].Contains(x, y)) return i;
  }
  return -1;
}

TDesignRect TLayoutDesigner::HandleRect(const TDesignRect& r, TGrabHandle h) const {
  // Each handle is a square centred on a corner or an edge's middle. With GrabSize 5 and Left 100,
  // the left handles cover x 98 to 102, so they reach outside the control.
  const int g = GrabSize, half = GrabSize / 2;
  const int xs[] = {r.Left - half, r.Left + r.Width / 2 - half, r.Right() - half};
  const int ys[] = {r.Top - half, r.Top + r.Height / 2 - half, r.Bottom() - half};
  switch (h) {
    case TGrabHandle::TopLeft: return {xs[0], ys[0], g, g};
    case TGrabHandle::Top: return {xs[1], ys[0], g, g};
    case TGrabHandle::TopRight: return {xs[2], ys[0], g, g};
    case TGrabHandle::Right: return {xs[2], ys[1], g, g};
    case TGrabHandle::BottomRight: return {xs[2], ys[2], g, g};
    case TGrabHandle::Bottom: return {xs[1], ys[2], g, g};
    case TGrabHandle::BottomLeft: return {xs[0], ys[2], g, g};
    case TGrabHandle::Left: return {xs[0], ys[1], g, g};
    default: return {};
  }
}

TGrabHandle TLayoutDesigner::HandleAt(int x, int y) const {
  if (Selection.size() != 1) return TGrabHandle::None;
  const TDesignRect& r = Controls[std::size_t(Selection[0])];
  // Depends on the enum running from TopLeft to Left without a gap. On a control so small that
  // handles overlap, the earlier one in that order wins.
  for (int h = int(TGrabHandle::TopLeft); h <= int(TGrabHandle::Left); ++h)
    if (HandleRect(r, TGrabHandle(h)).Contains(x, y)) return TGrabHandle(h);
  return TGrabHandle::None;
}

void TLayoutDesigner::Click(int index, bool shift) {
  if (index < 0 || index >= int(Controls.size())) {
    if (!shift) Selection.clear();
    return;
  }
  if (!shift) {
    // A click on a control of a group keeps the group, to drag it.
    if (!Selected(index)) Selection = {index};
    return;
  }
  // A control added with shift goes to the end, so the alignment lead at Selection[0] stays;
  // removing the lead passes the role to the next in order.
  auto it = std::find(Selection.begin(), Selection.end(), index);
  if (it == Selection.end()) Selection.push_back(index);
  else if (Selection.size() > 1) Selection.erase(it);
}

void TLayoutDesigner::SelectNext(bool backwards) {
  const int n = int(Controls.size());
  if (n == 0) return;
  // With no selection, the start value is one step before the wanted end: -1 leads forwards to 0,
  // and 0 leads backwards to n - 1.
  int i = Selection.empty() ? (backwards ? 0 : -1) : Selection.back();
  for (int step = 0; step < n; ++step) {
    // Adding n before the second remainder keeps the index from going negative: from 0 backwards,
    // -1 % n is -1, which becomes n - 1.
    i = ((backwards ? i - 1 : i + 1) % n + n) % n;
    if (std::size_t(i) >= Visible.size() || Visible[std::size_t(i)]) break;
  }
  Selection = {i};
}

int TLayoutDesigner::Snap(int v, bool noSnap) const {
  if (!SnapToGrid || noSnap || GridStep <= 1) return v;
  // Adding half a step rounds to the nearest grid line. With a step of 8, 11 gives 8, 12 gives 16
  // and -5 gives -8.
  return FloorDiv(v + GridStep / 2, GridStep) * GridStep;
}

void TLayoutDesigner::BeginDrag(int grabbed) {
  start_ = Controls;
  grabbed_ = grabbed;
}

void TLayoutDesigner::DragBy(int dx, int dy, bool noSnap) {
  // Does nothing without a valid grabbed control, or when the number of controls has changed since
  // BeginDrag, as the copied positions would no longer match.
  if (start_.size() != Controls.size() || grabbed_ < 0 || grabbed_ >= int(start_.size())) return;
  const TDesignRect& g = start_[std::size_t(grabbed_)];
  // The snapped distance comes from the grabbed control alone: Left 10 moved by 5 snaps from 15 to
  // 16, so the whole selection moves by 6 and keeps its arrangement.
  const int mx = Snap(g.Left + dx, noSnap) - g.Left;
  const int my = Snap(g.Top + dy, noSnap) - g.Top;
  for (int i : Selection) {
    // Starting from start_ keeps repeated calls during one drag from adding up their offsets or
    // rounding.
    Controls[std::size_t(i)].Left = start_[std::size_t(i)].Left + mx;
    Controls[std::size_t(i)].Top = start_[std::size_t(i)].Top + my;
  }
}

void TLayoutDesigner::ResizeBy(TGrabHandle h, int dx, int dy, bool noSnap) {
  if (start_.size() != Controls.size() || grabbed_ < 0 || grabbed_ >= int(start_.size())) return;
  const TDesignRect& s = start_[std::size_t(grabbed_)];
  int left = s.Left, top = s.Top, right = s.Right(), bottom = s.Bottom();
  const bool l = h == TGrabHandle::TopLeft || h == TGrabHandle::Left || h == TGrabHandle::BottomLeft;
  const bool r = h == TGrabHandle::TopRight || h == TGrabHandle::Right || h == TGrabHandle::BottomRight;
  const bool t = h == TGrabHandle::TopLeft || h == TGrabHandle::Top || h == TGrabHandle::TopRight;
  const bool b = h == TGrabHandle::BottomLeft || h == TGrabHandle::Bottom || h == TGrabHandle::BottomRight;
  // The dragged edge stops one pixel before the opposite one, which stays fixed, so the control
  // never flips. With Left 10, Width 20 and dx 50, the edge snaps to 64 but is held at 29, leaving
  // width 1.
  if (l) left = std::min(Snap(s.Left + dx, noSnap), right - 1);
  if (r) right = std::max(Snap(s.Right() + dx, noSnap), left + 1);
  if (t) top = std::min(Snap(s.Top + dy, noSnap), bottom - 1);
  if (b) bottom = std::max(Snap(s.Bottom() + dy, noSnap), top + 1);
  Controls[std::size_t(grabbed_)] = {left, top, right - left, bottom - top};
}

void TLayoutDesigner::KeyMove(int dx, int dy, bool size) {
  for (int i : Selection) {
    // Works on the current rectangle, so successive keys add up, and without the grid, so single
    // pixels are possible.
    TDesignRect& c = Controls[std::size_t(i)];
    if (size) {
      c.Width = std::max(1, c.Width + dx);
      c.Height = std::max(1, c.Height + dy);
    } else {
      c.Left += dx;
      c.Top += dy;
    }
  }
}

void TLayoutDesigner::Align(TAlignCommand command, int clientWidth, int clientHeight) {
  if (Selection.empty()) return;
  // The lead keeps its place in the commands that align to it, since their formulas give back its
  // own position.
  const TDesignRect lead = Controls[std::size_t(Selection[0])];
  auto each = [this](auto f) {
    for (int i : Selection) f(Controls[std::size_t(i)]);
  };
  // The selection's bounds, for centring it as one block.
  int minX = lead.Left, minY = lead.Top, maxX = lead.Right(), maxY = lead.Bottom();
  each([&](TDesignRect& c) {
    minX = std::min(minX, c.Left), minY = std::min(minY, c.Top);
    maxX = std::max(maxX, c.Right()), maxY = std::max(maxY, c.Bottom());
  });
  // Equal gaps between the controls, the outer two staying where they are.
  auto space = [this](bool horizontal) {
    // With fewer than three controls there is no inner one to move.
    if (Selection.size() < 3) return;
    // Sorting a copy leaves Selection in its own order, which decides the lead.
    std::vector<int> order = Selection;
    auto pos = [&](int i) -> int& { return horizontal ? Controls[std::size_t(i)].Left : Controls[std::size_t(i)].Top; };
    auto len = [&](int i) { return horizontal ? Controls[std::size_t(i)].Width : Controls[std::size_t(i)].Height; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos(a) < pos(b); });
    int total = 0;
    for (int i : order) total += len(i);
    const int first = pos(order.front()), last = pos(order.back()) + len(order.back());
    // Negative when the controls together are longer than the span; they then overlap evenly.
    const double gap = double(last - first - total) / double(order.size() - 1);
    double at = first;
    for (int i : order) {
      // Rounds only the stored position, while the running sum stays exact. Three controls of
      // width 10 at 0, 15 and 41 have a gap of 10.5 and land at 0, 21 and 41.
      pos(i) = int(std::lround(at));
      at += len(i) + gap;
    }
  };
  switch (command) {
    case TAlignCommand::Lefts: each([&](TDesignRect& c) { c.Left = lead.Left; }); break;
    case TAlignCommand::HorizontalCentres:
      each([&](TDesignRect& c) { c.Left = lead.Left + lead.Width / 2 - c.Width / 2; });
      break;
    case TAlignCommand::CentreHorizontally: {
      // One common shift moves the selection as a block: bounds 10 to 50 in a client width of 200
      // give 70, so the block starts at 80.
      const int dx = (clientWidth - (maxX - minX)) / 2 - minX;
      each([&](TDesignRect& c) { c.Left += dx; });
      break;
    }
    case TAlignCommand::SpaceHorizontally: space(true); break;
    case TAlignCommand::Rights: each([&](TDesignRect& c) { c.Left = lead.Right() - c.Width; }); break;
    case TAlignCommand::Tops: each([&](TDesignRect& c) { c.Top = lead.Top; }); break;
    case TAlignCommand::VerticalCentres:
      each([&](TDesignRect& c) { c.Top = lead.Top + lead.Height / 2 - c.Height / 2; });
      break;
    case TAlignCommand::CentreVertically: {
      const int dy = (clientHeight - (maxY - minY)) / 2 - minY;
      each([&](TDesignRect& c) { c.Top += dy; });
      break;
    }
    case TAlignCommand::SpaceVertically: space(false); break;
    case TAlignCommand::Bottoms: each([&](TDesignRect& c) { c.Top = lead.Bottom() - c.Height; }); break;
  }
}
