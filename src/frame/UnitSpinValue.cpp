#include "frame/UnitSpinValue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

bool UnitFactorsLoading = false;

namespace {

std::string UnitSpinUpper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

}  // namespace

long double TUnitSpinValue::Clamp(long double display) const {
  if (MaxValue == MinValue) return display;
  if (display < MinValue) return MinValue;
  if (display > MaxValue) return MaxValue;
  return display;
}

std::string TUnitSpinValue::Format(long double display) const {
  if (!std::isfinite(display)) return "0";
  const int decimals = std::clamp(Decimal, 0, 18);
  char buf[64];
  std::string s;
  if (std::fabs(display) >= 1e15L) {
    // Beyond 15 significant digits the fixed form would invent digits.
    std::snprintf(buf, sizeof buf, "%.14LE", display);
    s = buf;
  } else {
    // The 15 significant digits, then rounded to the decimals on those decimal
    // digits, halves away from zero (0.125 shows 0.13).
    std::snprintf(buf, sizeof buf, "%.14Le", std::fabs(display));
    std::string mant;
    for (const char* c = buf; *c && *c != 'e'; ++c)
      if (*c != '.') mant += *c;
    const int exp = std::atoi(std::strchr(buf, 'e') + 1);
    // digits[k] is the digit of 10^(exp - k); pad so that the integer part and
    // one digit past the decimals are present.
    int lead = exp < 0 ? -exp : 0;
    std::string digits = std::string(std::size_t(lead), '0') + mant;
    int intDigits = exp < 0 ? 1 : exp + 1;
    const std::size_t want = std::size_t(intDigits + decimals + 1);
    if (digits.size() < want) digits.append(want - digits.size(), '0');
    const bool up = digits[std::size_t(intDigits + decimals)] >= '5';
    digits.resize(std::size_t(intDigits + decimals));
    if (up) {
      int k = int(digits.size()) - 1;
      for (; k >= 0 && digits[std::size_t(k)] == '9'; --k) digits[std::size_t(k)] = '0';
      if (k >= 0) ++digits[std::size_t(k)];
      else digits.insert(0, "1"), ++intDigits;
    }
    s = digits.substr(0, std::size_t(intDigits));
    while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
    if (decimals > 0) s += "." + digits.substr(std::size_t(intDigits));
    // A negative number that rounds to zero shows as zero.
    if (display < 0 && s.find_first_of("123456789") != std::string::npos) s.insert(0, "-");
  }
  if (DecimalSeparator != ".")
    if (auto at = s.find('.'); at != std::string::npos) s.replace(at, 1, DecimalSeparator);
  return s;
}

std::optional<long double> TUnitSpinValue::Parse(const std::string& text) const {
  std::string s = text;
  // Surrounding blanks are taken, as the locale conversion does.
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return std::nullopt;
  if (DecimalSeparator != ".") {
    if (s.find('.') != std::string::npos) return std::nullopt;
    if (auto at = s.find(DecimalSeparator); at != std::string::npos) s.replace(at, DecimalSeparator.size(), ".");
  }
  // Sign, digits, one separator, an optional exponent: nothing else.
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  long double v = 0;
  in >> v;
  if (in.fail() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool TUnitSpinValue::OutOfBounds(const std::string& text) const {
  auto v = Parse(text);
  return v && Clamp(*v) != *v;
}

void TUnitSpinValue::WriteText() {
  Text = Format(Clamp(value_ / factor_));
  LastText = Text;
}

void TUnitSpinValue::SetValue(long double value) {
  value_ = value;
  WriteText();
}

void TUnitSpinValue::SetFactorUnit(long double factor) {
  if (!(factor != 0) || !std::isfinite(factor)) return;
  factor_ = factor;
  if (!UnitFactorsLoading) WriteText();
}

void TUnitSpinValue::SetDecimal(int decimals) {
  if (decimals == Decimal) return;
  Decimal = decimals;
  WriteText();
}

long double TUnitSpinValue::DisplayValue() const { return Parse(Text).value_or(MinValue); }

void TUnitSpinValue::SetDisplayValue(long double display) {
  value_ = Clamp(display) * factor_;
  if (!Typing) WriteText();
}

bool TUnitSpinValue::Step(bool up) {
  const std::string before = Text;
  SetDisplayValue(DisplayValue() + (up ? Increment : -Increment));
  return UnitSpinUpper(before) != UnitSpinUpper(Text);
}

bool TUnitSpinValue::IsValidChar(char32_t c) const {
  if (!EditorEnabled && (c == 8 || c >= 32)) return false;
  if (c < 32 || c == 127) return true;
  if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return true;
  if (c == 'e' || c == 'E') return std::none_of(Text.begin(), Text.end(), [](char t) { return t == 'e' || t == 'E'; });
  // The separator may be a multi-byte character in UTF-8.
  std::string utf8;
  if (c < 0x80) utf8 = char(c);
  else if (c < 0x800) utf8 = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  else if (c < 0x10000) utf8 = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  if (!utf8.empty() && utf8 == DecimalSeparator) return Text.find(DecimalSeparator) == std::string::npos;
  return false;
}

bool TUnitSpinValue::KeyUp(bool decimalPointKey) {
  // A number is typed through its separator before it means anything.
  if (decimalPointKey) return false;
  if (!Typing) return false;
  if (Text != LastText || OutOfBounds(Text)) SetDisplayValue(DisplayValue());
  Typing = false;
  return true;
}

void TUnitSpinValue::Exit() {
  Typing = false;
  if (Text != LastText || OutOfBounds(Text)) SetDisplayValue(DisplayValue());
}
