// Where the main window opens on the desktop's monitors: with one monitor
// it is maximised there; with two or more it spans the first two, as high
// as the first one.
#pragma once

#include <optional>
#include <vector>

struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// monitors[0] is the primary monitor, monitors[1] the second. Empty (the
// window is maximised) with fewer than two. The window starts at the left
// edge of whichever of the two lies further left, so that it covers both
// whether the second one is left or right of the first.
std::optional<TScreenRect> MainWindowPlacement(const std::vector<TScreenRect>& monitors);
