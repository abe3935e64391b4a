// Mouse and keyboard of the thumbnail view: clicks with Shift and Ctrl, the
// check and popup boxes, the rubber band with its automatic scrolling, the
// arrange drag of the custom order, double clicks and the key table.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "catalogue/ui/XPThumbsView.h"

// Widget coordinates are resolved with the current grid and scroll position; callers take a
// negative result as a hit on empty space.
int TXPThumbsView::ItemAtPos(int x, int y) const { return ThumbItemAtPos(Grid(), x, y, ScrollPosition()); }

namespace {

// Both points are relative to the cell, and both ends count: an offset x of 97 accepts 97 to 110.
// The initial offset of -100 accepts -100 to -87, so points inside a cell miss until a paint has
// recorded the real place.
bool InBox(QPoint offset, int x, int y) {
  return x >= offset.x() && x <= offset.x() + 13 && y >= offset.y() && y <= offset.y() + 13;
}

}  // namespace

// The cases are tried in order: arrange drag, check box, popup box, then selection or rubber band.
// The first three return early, so OnMouseDown and the selection update are skipped for them.
void TXPThumbsView::mousePressEvent(QMouseEvent* e) {
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  const auto mods = e->modifiers();
  const int x = int(e->position().x()), y = int(e->position().y());
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
    // Windows may set Selected directly, so the count is renewed before the arrange test below
    // relies on it.
    list_.RecountSelection();
    if (list_.Options.Has(toItemsArrange) && (mods & Qt::AltModifier) && list_.SelectedCount > 0 &&
        e->button() == Qt::LeftButton) {
      arranging_ = true;
      // With -1 a release that follows no tracked move drops nothing.
      dropTarget_ = -1;
      return;
    }
    int cx = 0, cy = 0;
    const int index = ThumbItemAtPos(Grid(), x, y, ScrollPosition(), &cx, &cy);
    if (index >= 0 && list_.Options.Has(toCheckBoxes) && InBox(checkOffset_, cx, cy)) {
      const bool value = list_.ToggleCheck(index);
      if (OnCheckChange) OnCheckChange(*this, index, value);
      update();
      return;
    }
    if (index >= 0 && list_.Options.Has(toPopupBoxes) && InBox(popupOffset_, cx, cy)) {
      popupEntry_ = index;
      // Paints at once, so the box is highlighted by the time the menu opens; exec returns when
      // the menu closes, and popupEntry_ is then reset.
      repaint();
      if (PopupThumbs) {
        // Subtracting the position inside the cell gives the cell's corner. A press at (250, 195)
        // that is (100, 95) into its cell gives (150, 100); with a box offset of (97, 92) the menu
        // opens at (261, 206).
        const QPoint corner = e->position().toPoint() - QPoint(cx, cy) + popupOffset_ + QPoint(14, 14);
        PopupThumbs->exec(mapToGlobal(corner));
      }
      popupEntry_ = -1;
      update();
      return;
    }
    if (index >= 0) {
      list_.ClickSelect(index, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
      ScrollIntoView(index);
      update();
    } else {
      list_.ClearSelection();
      const TThumbGrid g = Grid();
      // The scroll position is added along the scrolling axis, so the anchor stays with the
      // content while the view scrolls: y 40 at scroll position 300 is stored as 340.
      bandAnchor_ = bandCorner_ = g.Horizontal ? QPoint(x + ScrollPosition(), y) : QPoint(x, y + ScrollPosition());
      bandAnchored_ = e->button() == Qt::LeftButton;
      bandLive_ = bandAnchored_ && list_.Options.Has(toMultiSelect);
      autoScroll_ = 0;
      if (bandLive_) bandTimer_.start();
      update();
    }
    list_.RecountSelection();
    RaiseUpdate();
  }
  if (OnMouseDown) OnMouseDown(*this, e);
}

void TXPThumbsView::mouseMoveEvent(QMouseEvent* e) {
  const int x = int(e->position().x()), y = int(e->position().y());
  const bool left = e->buttons() & Qt::LeftButton;
  if (arranging_) {
    // Without Alt or the custom order the target is left as it was, so in another sort order it
    // stays -1 and the release changes nothing.
    if (left && (e->modifiers() & Qt::AltModifier) && list_.SortBy == stCustom) {
      const int target = ItemAtPos(x, y);
      if (target != dropTarget_) {
        dropTarget_ = target;
        update();
      }
    }
    return;
  }
  if (bandLive_) {
    // A move without the left button means the drag is over although no release arrived here, so
    // the band is dropped.
    if (!left) {
      bandLive_ = bandAnchored_ = false;
      bandTimer_.stop();
      update();
    } else {
      const TThumbGrid g = Grid();
      const int pos = ScrollPosition();
      bandCorner_ = g.Horizontal ? QPoint(x + pos, y) : QPoint(x, y + pos);
      const int along = g.Horizontal ? x : y;
      const int client = g.Horizontal ? width() : height();
      int speed = 0;
      // The speed grows with the square of the distance outside the view: 5 pixels before the
      // start give -25, 5 past the end give 25, and Shift makes that 50. Inside the view it stays
      // 0, which stops the scrolling.
      if (along < 0) speed = -along * along;
      else if (along > client) speed = (along - client) * (along - client);
      if (e->modifiers() & Qt::ShiftModifier) speed *= 2;
      autoScroll_ = speed;
      UpdateRubberBand();
    }
  }
  if (OnMouseMove) OnMouseMove(*this, e);
}

void TXPThumbsView::mouseReleaseEvent(QMouseEvent* e) {
  if (arranging_) {
    arranging_ = false;
    if (dropTarget_ >= 0) {
      std::lock_guard lock(list_.Lock);
      list_.ArrangeDrop(dropTarget_);
    }
    dropTarget_ = -1;
    update();
  }
  if (bandLive_ || bandAnchored_) {
    bandLive_ = bandAnchored_ = false;
    bandTimer_.stop();
    update();
  }
  if (clearOnRelease_) {
    clearOnRelease_ = false;
    // DoubleClickAt sets the flag on entering a folder, so the release that ends the double click
    // clears the selection in the new folder.
    list_.ClearSelection();
    RaiseUpdate();
  }
  if (OnMouseUp) OnMouseUp(*this, e);
}

void TXPThumbsView::mouseDoubleClickEvent(QMouseEvent* e) {
  const int index = ItemAtPos(int(e->position().x()), int(e->position().y()));
  if (index >= 0) DoubleClickAt(index);
}

// The Enter key also comes here, with index -1 when the list is empty, hence the range test.
void TXPThumbsView::DoubleClickAt(int index) {
  if (index < 0 || index >= list_.Count()) return;
  if (list_.Entries[std::size_t(index)]->IsFolder()) {
    // No separator is inserted, so Directory has to end in one.
    const std::string folder = list_.Directory + list_.Entries[std::size_t(index)]->Name;
    SetDirectory(folder);
    clearOnRelease_ = true;
    if (OnChange) OnChange(*this);
  } else if (OnDblClick) {
    OnDblClick(*this);
  }
}

void TXPThumbsView::UpdateRubberBand() {
  const auto hits = ThumbBandSelection(Grid(), bandAnchor_.x(), bandAnchor_.y(), bandCorner_.x(), bandCorner_.y());
  // The hits replace the selection, so entries that the band has left are deselected again.
  for (std::size_t i = 0; i < hits.size() && i < list_.Entries.size(); ++i) list_.Entries[i]->Selected = hits[i];
  list_.RecountSelection();
  RaiseUpdate();
  update();
}

void TXPThumbsView::AutoScrollTick() {
  if (!bandLive_ || autoScroll_ == 0) return;
  const TThumbGrid g = Grid();
  const int pos = ScrollPosition();
  const int client = g.Horizontal ? width() : height();
  // The corner is put on the edge that will be visible after the scroll: position 300, client 400
  // and speed 25 give 725, the far edge at position 325. The band thus keeps growing while the
  // mouse rests outside.
  const int edge = (autoScroll_ < 0 ? pos : pos + client) + autoScroll_;
  (g.Horizontal ? bandCorner_.rx() : bandCorner_.ry()) = edge;
  SetScrollPos(pos + autoScroll_);
  PostRepaint();
  UpdateRubberBand();
}

void TXPThumbsView::keyPressEvent(QKeyEvent* e) {
  const TThumbGrid g = Grid();
  if (list_.ThumbIndex < 0 && list_.Count() > 0) list_.ThumbIndex = 0;
  const int index = list_.ThumbIndex;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int client = g.Horizontal ? width() : height();
  const int pos = ScrollPosition();
  // Directions are 0 left, 1 right, 2 up and 3 down; a negative target leaves selection and scroll
  // position alone.
  auto select = [&](int direction) {
    const int target = ThumbKeyTarget(g, direction, index);
    if (target < 0) return;
    list_.SelectOnly(target);
    ScrollIntoView(target);
  };
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: DoubleClickAt(index); break;
    case Qt::Key_Space:
      if (OnClick) OnClick(*this);
      break;
    case Qt::Key_PageUp: SetScrollPos(std::max(0, pos - client)); break;
    case Qt::Key_PageDown: SetScrollPos(std::min(g.Highest, pos + client)); break;
    case Qt::Key_End: SetScrollPos(g.Highest); break;
    case Qt::Key_Home:
      if (ctrl && list_.Options.Has(toViewButtons)) {
        // Painting rewrites FirstVisibleIndex, so it is saved before the style changes and
        // scrolled back to afterwards.
        const int keep = list_.FirstVisibleIndex;
        SetThumbsStyle(style_ == vsThumbs ? vsDetail : vsThumbs);
        ScrollToIndex(keep);
      } else {
        SetScrollPos(0);
      }
      break;
    case Qt::Key_Left: select(0); break;
    case Qt::Key_Right: select(1); break;
    case Qt::Key_Up:
      // Ctrl scrolls by one row of cells and leaves the selection alone; in a horizontal grid the
      // key selects as usual.
      if (ctrl && !g.Horizontal) SetScrollPos(std::max(0, pos - g.CellH));
      else select(2);
      break;
    case Qt::Key_Down:
      if (ctrl && !g.Horizontal) SetScrollPos(std::min(g.Highest, pos + g.CellH));
      else select(3);
      break;
    default: break;
  }
  update();
  if (OnKeyDown) OnKeyDown(*this, e);
  // The recount comes after OnKeyDown because the handler may have changed Selected itself.
  list_.RecountSelection();
  RaiseUpdate();
}

void TXPThumbsView::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  const TThumbGrid g = Grid();
  // A turn away from the user is positive and moves towards the start: a delta of 240 with a
  // SmallChange of 40 lowers the position by 80, clamped to the grid's range.
  SetScrollPos(std::clamp(ScrollPosition() - steps * g.SmallChange, 0, g.Highest));
  e->accept();
}

void TXPThumbsView::focusInEvent(QFocusEvent* e) {
  focused_ = list_.Options.Has(toCanFocused);
  update();
  QWidget::focusInEvent(e);
}

void TXPThumbsView::focusOutEvent(QFocusEvent* e) {
  focused_ = false;
  update();
  QWidget::focusOutEvent(e);
}

void TXPThumbsView::resizeEvent(QResizeEvent*) {
  LayoutChildren();
  const int keep = list_.FirstVisibleIndex;
  UpdateLayout();
  // The new size may change the number of columns, so the position is worked out afresh to bring
  // the formerly first entry back into view.
  SetScrollPos(ThumbScrollPosFor(Grid(), keep));
  if (OnResize) OnResize(*this);
}
