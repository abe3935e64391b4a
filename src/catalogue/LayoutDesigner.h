// The rules of the run-time layout designer of a form: selecting controls
// (Shift toggles, the last one stays), moving and sizing them on a snapping
// grid, moving by keyboard and the ten alignment commands. It works on the
// controls' rectangles only; the window that draws it applies them.
#pragma once

#include <string>
#include <vector>

struct TDesignRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool Contains(int x, int y) const { return x >= Left && x < Right() && y >= Top && y < Bottom(); }
  bool operator==(const TDesignRect&) const = default;
};

// The eight grab handles, clockwise from the top left corner.
enum class TGrabHandle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

enum class TAlignCommand {
  Lefts, HorizontalCentres, CentreHorizontally, SpaceHorizontally, Rights,
  Tops, VerticalCentres, CentreVertically, SpaceVertically, Bottoms
};

class TLayoutDesigner {
public:
  int GridStep = 8;
  bool SnapToGrid = true;
  int GrabSize = 5;
  // Geometry of every control, in the form's child order (the last is on top).
  std::vector<TDesignRect> Controls;
  std::vector<bool> Visible;
  // Selected controls, in the order they were selected; the first leads alignment.
  std::vector<int> Selection;

  bool Selected(int index) const;
  // The topmost visible control under the point, -1 for none.
  int HitTest(int x, int y) const;
  // A handle of the one selected control under the point (handles show only then).
  TGrabHandle HandleAt(int x, int y) const;
  TDesignRect HandleRect(const TDesignRect& r, TGrabHandle h) const;

  // A click: selects index alone, or with shift adds or removes it; the last
  // selected control is never removed. index -1 clears (without shift).
  void Click(int index, bool shift);
  void SelectNext(bool backwards);

  int Snap(int v, bool noSnap) const;
  // Dragging: positions at the start, then the offset from there. The grabbed
  // control's corner snaps to the grid; the others move by the same amount.
  void BeginDrag(int grabbed);
  void DragBy(int dx, int dy, bool noSnap);
  // Sizing the grabbed control by one of its handles.
  void ResizeBy(TGrabHandle handle, int dx, int dy, bool noSnap);
  // Arrow keys: move the selection by a pixel, or size it (shift).
  void KeyMove(int dx, int dy, bool size);
  void Align(TAlignCommand command, int clientWidth, int clientHeight);

private:
  std::vector<TDesignRect> start_;
  int grabbed_ = -1;
};
