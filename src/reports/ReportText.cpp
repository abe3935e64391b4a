/*
 * Turns a number into text with the C library's general format, then puts in the locale's decimal
 * separator.
 */
#include "reports/ReportText.h"

#include <cmath>
#include <cstdio>

std::string FormatGeneralFloat(long double value, int significantDigits, const std::locale& locale) {
  // Infinity and NaN give an empty text instead of inf or nan.
  if (!std::isfinite(value)) return {};
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Lg", std::clamp(significantDigits, 1, 18), value);
  std::string text = buffer;
  const char separator = std::use_facet<std::numpunct<char>>(locale).decimal_point();
  for (char& c : text)
    if (c == '.' || c == ',') c = separator;  // whatever LC_NUMERIC says
  return text;
}
