// The status text that the main window refreshes while idle: the count of
// document windows when asked for, else the weft colourway's name and number.
#pragma once

#include <string>
#include <string_view>

// windowsVisibleText is the translated " fenêtres visibles"; weftColourway
// below 0 means none.
std::string MainStatusText(int documentWindows, bool showWindowCount, std::string_view windowsVisibleText,
                           int weftColourway, std::string_view weftColourwayName);
