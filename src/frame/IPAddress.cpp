/*
 * Turns address texts into four field strings and one number, and back. Stored text goes through
 * SetIPAddressText, which reads leniently but writes either the whole result or nothing.
 * IPAddressValue and IsValidControllerAddress both rest on the strict IPFieldValue, so a field
 * counts as a number by one rule.
 */
#include "frame/IPAddress.h"

#include <cctype>
#include <charconv>

namespace {

std::string_view IPTrim(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

// The platform's lenient integer reading; saturates far outside a byte.
long long IPLenientNumber(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && (t.front() == '$' || t.front() == 'x' || t.front() == 'X')) {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  long long v = 0;
  for (char c : t) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    v = v * base + d;
    // Stopping here keeps v from overflowing on long digit runs; anything this large is refused by
    // the caller's 0..255 check anyway.
    if (v > 1'000'000) break;
  }
  return negative ? -v : v;
}

}  // namespace

std::optional<int> IPFieldValue(std::string_view text) {
  text = IPTrim(text);
  // The length counts after trimming: "007" passes and gives 7, "0255" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 255) return std::nullopt;
  return v;
}

std::string IPAddressText(const TIPFields& f) { return f[0] + "." + f[1] + "." + f[2] + "." + f[3]; }

bool SetIPAddressText(TIPFields& fields, std::string_view text) {
  std::string rest(IPTrim(text));
  // The added dot ends the last part like the others, so the loop needs no special case. "10.1"
  // becomes "10.1." and sets two fields; an empty text becomes "." and sets the first field to 0.
  rest += '.';
  // Work on a copy, so that a bad later part leaves the caller's fields untouched.
  TIPFields next = fields;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto dot = rest.find('.');
    if (dot == std::string::npos) break;
    const long long v = IPLenientNumber(std::string_view(rest).substr(0, dot));
    if (v < 0 || v > 255) return false;
    next[i] = std::to_string(v);
    rest.erase(0, dot + 1);
  }
  fields = next;
  return true;
}

std::optional<std::uint32_t> IPAddressValue(const TIPFields& fields) {
  std::uint32_t v = 0;
  for (const auto& f : fields) {
    const auto b = IPFieldValue(f);
    if (!b) return std::nullopt;
    // Fields 1, 2, 3, 4 give 0x01020304.
    v = v << 8 | std::uint32_t(*b);
  }
  return v;
}

void SetIPAddressValue(TIPFields& fields, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    fields[std::size_t(i)] = std::to_string(value & 255u);
    value >>= 8;
  }
}

std::optional<int> ControllerPortValue(std::string_view port) {
  int p = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
  // The empty test must come before port[0] is read. Leading zeros pass: "0080" is 80.
  if (port.empty() || port[0] == '-' || port[0] == '+' || ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
    return std::nullopt;
  return p;
}

bool IsValidControllerAddress(std::string_view text) {
  std::string_view host = text;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    if (!ControllerPortValue(text.substr(colon + 1))) return false;
  }
  TIPFields fields;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto dot = host.find('.');
    // Just the fourth part may lack a dot: "1.2.3" fails at i = 2, "1.2.3.4.5" at i = 3.
    if ((dot == std::string_view::npos) != (i == 3)) return false;
    const std::string_view part = host.substr(0, dot);
    // Digits only: no blanks, signs or hexadecimal in an address that leaves the program.
    for (char c : part)
      if (c < '0' || c > '9') return false;
    fields[i] = std::string(part);
    if (dot != std::string_view::npos) host.remove_prefix(dot + 1);
  }
  // An empty part gets through the digit loop and is refused here, as are 256 and four-digit
  // parts.
  return IPAddressValue(fields).has_value();
}
