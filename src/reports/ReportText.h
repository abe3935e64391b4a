// Numbers as the printed sheets write them: Delphi's general float format
// (up to 15 significant digits, trailing zeros dropped) with the decimal
// separator of the user's locale.
#pragma once

#include <locale>
#include <string>

// The locale's decimal separator in place of the point.
std::string FormatGeneralFloat(long double value, int significantDigits = 15, const std::locale& locale = std::locale());
