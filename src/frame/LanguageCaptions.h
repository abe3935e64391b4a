// The groups and pages of the ribbon that take their caption from a message
// key of the main window when "unicode.txt" lies in the settings folder.
#pragma once

#include <span>
#include <string_view>

struct TUnicodeCaption {
  std::string_view Control;
  std::string_view Key;
};

std::span<const TUnicodeCaption> UnicodeRibbonCaptions();
