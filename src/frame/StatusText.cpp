#include "frame/StatusText.h"

std::string MainStatusText(int documentWindows, bool showWindowCount, std::string_view windowsVisibleText,
                           int weftColourway, std::string_view weftColourwayName) {
  if (documentWindows > 0 && showWindowCount) return std::to_string(documentWindows) + std::string(windowsVisibleText);
  if (weftColourway < 0) return {};
  return std::string(weftColourwayName) + " (" + std::to_string(weftColourway + 1) + ")";
}
