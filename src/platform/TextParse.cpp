/*
 * Trims white space and reads whole decimal integers from text.
 */
#include "platform/TextParse.h"

#include <cctype>
#include <charconv>

std::string TrimSpace(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::optional<long long> ParseInteger(std::string_view s) {
  const std::string t = TrimSpace(s);
  if (t.empty()) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use, so p must have reached the end: "12a"
  // stops after the 2 and is refused.
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}
