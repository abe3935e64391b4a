// The logic of a drawdown grid view without its window: the scroll bar's
// values, the offsets, the mapping between view cells (one bitmap pixel per
// cell) and design cells with inverted axes, and the rubber-band selection
// with its clamping and its auto-scroll past the edges. TDrawDown wraps it.
#pragma once

#include <cstdint>
#include <functional>

// Where the scroll bar sits: no bar, a vertical bar (left, right) or a
// horizontal one (top, bottom).
enum class TScrollPlacement { None, Left, Right, Top, Bottom };

enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, Position, Track, Top, Bottom, EndScroll };

// What a drag of the shown band moves.
enum class TBandDragState { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

struct TCellPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TCellPoint&, const TCellPoint&) = default;
};

// Left, top, right, bottom; in view cells for the band, design cells otherwise.
struct TBandRect {
  float Left = -1;
  float Top = -1;
  float Right = -1;
  float Bottom = -1;
  friend bool operator==(const TBandRect&, const TBandRect&) = default;
};

struct TCellRect {
  int X1 = 0;
  int Y1 = 0;
  int X2 = 0;
  int Y2 = 0;
  friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

class TDrawDownModel {
public:
  TDrawDownModel();

  // Owner's events. OnScroll gets the bar's own position; owners read Position.
  std::function<void(TScrollCode code, int& scrollPos)> OnScroll;
  std::function<void(int x1, int y1, int x2, int y2)> OnSelectionChange;
  std::function<void(int& offsetX, int& offsetY)> OnOffsetChange;
  // For the window: the bar's range or value moved, the band moved.
  std::function<void()> OnBarChanged;
  std::function<void()> OnBandChanged;

  TScrollPlacement ScrollPosition() const { return placement_; }
  void SetScrollPosition(TScrollPlacement p) { placement_ = p; }
  bool HasBar() const { return placement_ != TScrollPlacement::None; }
  bool VerticalBar() const { return placement_ == TScrollPlacement::Left || placement_ == TScrollPlacement::Right; }
  bool HorizontalBar() const { return HasBar() && !VerticalBar(); }

  int Scale = 10;
  int Column = 0;  // W
  int Row = 0;     // H
  bool InvertedScrollbarPosition = false;
  bool InvertedX = false;
  bool InvertedY = false;
  bool WaitForSelection = false;

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetMin(int v);
  void SetMax(int v);
  // The logical position: the first design cell along the bar's axis.
  int Position();
  void SetPosition(int v);
  // The bar's own value, as the window shows it.
  int BarValue() const { return bar_; }
  // The user moved the bar to value.
  void BarScrolled(int value, TScrollCode code);
  // The bar's own notification: fires OnScroll when the position changed.
  void ScrollBarScroll(TScrollCode code);

  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }
  int MaxOffsetX() const { return maxOffsetX_; }
  int MaxOffsetY() const { return maxOffsetY_; }
  void SetOffsetX(int v);
  void SetOffsetY(int v);
  void SetMaxOffsetX(int v);
  void SetMaxOffsetY(int v);
  void DoOffsetChange();

  // View cell to design cell and back; an empty bitmap leaves them unchanged.
  TCellPoint PixelToCell(TCellPoint p) const;
  TCellPoint CellToPixel(TCellPoint p) const;
  bool IsInsideBitmap(TCellPoint view) const;

  // Selection.
  bool SelectionVisible() const { return selectionVisible_; }
  bool Dragging() const { return dragging_; }
  bool SelectionMode() const { return dragging_ || selectionVisible_; }
  TBandRect BandLocation() const { return band_; }
  TBandRect CurrentSelection() const { return selection_; }
  int BandMaxWidth() const { return bandMaxWidth_; }
  int BandMaxHeight() const { return bandMaxHeight_; }
  void SetSelectionRect(TBandRect r);
  void ShowSelection();
  void ClearSelection();
  void RefreshSelection();
  void SetSelectionLimits(int maxHeight, int maxWidth);

  // Mouse in view cells. MouseDown returns false when the press belongs to
  // the band (bandHit in selection mode): the owner is not told then.
  bool MouseDown(TCellPoint view, bool bandHit);
  void MouseMove(TCellPoint view, bool leftButton);
  void MouseUp();

  // A drag of the shown band by its body or a handle: the press stores the
  // band as the drag origin; each step hands the proposed location and the
  // band's own drag origin (shifted when the view scrolls) and gets the
  // location to take.
  void BandDragBegin();
  TBandRect BandDragStep(TBandRect proposal, TBandDragState state, TBandRect& layerOrigin);

private:
  void ApplyBarValue(int v);
  int LogicalPosition() const;
  void BeginSelectionAt(TCellPoint v);
  void ClampSelection();
  void PlaceBand(float l, float t, float r, float b);
  void FireSelection(TBandRect viewRect, bool keepSelection);
  TBandRect OrderedDesignRect(TBandRect viewRect) const;
  // Scrolls n cells toward the far (+) or near (-) edge of one axis; returns
  // the change actually made (bar value or offset).
  int ScrollAxis(bool vertical, int n);
  // Moves a view coordinate so that it stays on its design cell after the
  // position or offset of the axis changed from before.
  float FollowScroll(bool vertical, float viewValue, int sumBefore) const;
  int AxisSum(bool vertical) const;

  TScrollPlacement placement_ = TScrollPlacement::Left;
  int min_ = 0;
  int max_ = 100;
  int bar_ = 0;
  int current_ = 0;
  int lastNotified_ = -1000;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int maxOffsetX_ = 0;
  int maxOffsetY_ = 0;
  bool selectionVisible_ = false;
  bool dragging_ = false;
  // Anchor x, y and pointer x, y of a new band.
  int anchorX_ = 0, anchorY_ = 0, pointerX_ = 0, pointerY_ = 0;
  TBandRect band_;
  TBandRect dragOrigin_;
  TBandRect selection_;
  int bandMaxWidth_ = 10000;
  int bandMaxHeight_ = 10000;
  int limitWidth_ = 10000;
  int limitHeight_ = 10000;
};
