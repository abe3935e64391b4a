/*
 * Spans the first two monitors by adding their widths: 1920 and 1280 give 3200, from the smaller
 * left edge.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

std::optional<TScreenRect> MainWindowPlacement(const std::vector<TScreenRect>& monitors) {
  if (monitors.size() < 2) return std::nullopt;
  const TScreenRect& first = monitors[0];
  const TScreenRect& second = monitors[1];
  return TScreenRect{std::min(first.Left, second.Left), first.Top, first.Width + second.Width, first.Height};
}
