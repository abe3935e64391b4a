/*
 * Supplies the zoom menu's fixed items and turns typed zoom text into a percentage.
 */
#include "shell/DesignZoom.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr TZoomItem Items[] = {{"5%", 5},     {"10%", 10},   {"15%", 15},   {"20%", 20},   {"25%", 25},
                               {"30%", 30},   {"50%", 50},   {"100%", 100}, {"200%", 200}, {"300%", 300},
                               {"400%", 400}, {"600%", 600}, {"800%", 800}};
}  // namespace

std::span<const TZoomItem> DesignZoomItems() { return Items; }

// Typing " 250 " gives 250, "1000" is held at 800 and "-5" at 5. "12.5" gives 100, because parsing
// stops at the point.
int CustomZoomPercent(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return DefaultDesignZoomPercent;
  std::string_view s(text.data() + a, b - a + 1);
  if (s.front() == '+') s.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A lone "+" leaves an empty text; a number too long for 64 bits also gives 100 rather than the
  // maximum.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return DefaultDesignZoomPercent;
  return int(std::clamp<long long>(value, MinDesignZoomPercent, MaxDesignZoomPercent));
}
