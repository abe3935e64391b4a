// The zoom of the 2D design: the items of the zoom menu with their Tags
// (the percentage each one draws at) and the custom zoom typed in its box.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct TZoomItem {
  std::string_view Text;
  int Tag;  // percent
};

inline constexpr int MinDesignZoomPercent = 5;
inline constexpr int MaxDesignZoomPercent = 800;
inline constexpr int DefaultDesignZoomPercent = 100;

// "5%" to "800%"; "100%" is checked at start.
std::span<const TZoomItem> DesignZoomItems();
// The custom zoom: a text that is no integer gives 100; the rest is kept
// within the menu's range, so 0 or a negative value can't reach the drawing.
int CustomZoomPercent(const std::string& text);
