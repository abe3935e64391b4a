// The picker's colour arithmetic. Components are long double as the form
// keeps them; the profiles take them in single precision.
#include "colourtools/PickerColour.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/CMProfile.h"

TLabBytes PickerLabColour{255, 128, 128};
std::string PickedColourName;

TLabBytes EncodePickerLab(const TPickerLab& c) {
  return {EncodeLabL(static_cast<float>(c.L)), EncodeLabAB(static_cast<float>(c.A)),
          EncodeLabAB(static_cast<float>(c.B))};
}

TPickerLab DecodePickerLab(const TLabBytes& bytes) {
  return {DecodeLabL(bytes[0]), DecodeLabAB(bytes[1]), DecodeLabAB(bytes[2])};
}

long double ComponentMinimum(TLabComponent c) { return c == TLabComponent::L ? 0.0L : -127.0L; }
long double ComponentMaximum(TLabComponent c) { return c == TLabComponent::L ? 100.0L : 127.0L; }

// Slider positions are tenths of a unit: 0 to 1000 for L, -1270 to 1270 for a and b. A value of
// 53.26 lands on 533, which SliderValue reads back as 53.3.
int SliderPosition(TLabComponent c, long double value) {
  const long double lo = ComponentMinimum(c) * 10, hi = ComponentMaximum(c) * 10;
  const long double v = std::nearbyint(value * 10);
  // The negated test sends NaN to the minimum. Both limits are applied before the cast, because
  // converting an out-of-range value to int is undefined.
  if (!(v >= lo)) return static_cast<int>(lo);
  if (v > hi) return static_cast<int>(hi);
  return static_cast<int>(v);
}

long double SliderValue(int position) { return position / 10.0L; }

// Accepts a comma or a point as the decimal sign, so "12,5" reads as 12.5 and "1,234" as 1.234,
// not as a thousand. Blank text gives nothing.
std::optional<long double> ReadTypedNumber(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  std::size_t last = text.find_last_not_of(" \t");
  std::string t = text.substr(first, last - first + 1);
  for (char& ch : t)
    if (ch == ',') ch = '.';
  // Only what a number is made of: strtold would also read "inf", "nan" and hex.
  if (t.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  long double v = std::strtold(t.c_str(), &end);
  // The character test lets "5-3" or "1.2.3" through; strtold stops early on them, and the end
  // check refuses them. An exponent too large for the type gives infinity and is refused as well.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

long double ClampTypedValue(TLabComponent c, long double value) {
  const long double lo = ComponentMinimum(c), hi = ComponentMaximum(c);
  // Negated so that NaN becomes the lower limit instead of passing through.
  if (!(value >= lo)) return lo;
  return value > hi ? hi : value;
}

// Gives three significant digits without trailing zeros, in plain form for exponents from -5 to 2
// and with "E" outside that range.
std::string FormatGeneral3(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  if (value == 0) return "0";
  char buf[64];
  // The exponent of the value once rounded to three digits decides the form.
  std::snprintf(buf, sizeof buf, "%.2e", value);
  // Taken after rounding because rounding can carry: 999.6 prints as 1.00e+03, so its exponent is
  // 3 and the result is "1E3".
  int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  auto trim = [](std::string s) {
    // Zeros are stripped only behind a decimal point; without this test "100" would shrink to "1".
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
  };
  if (exponent >= 3 || exponent < -5) {
    std::string s(buf);
    std::size_t e = s.find('e');
    std::string mantissa = trim(s.substr(0, e));
    return mantissa + "E" + std::to_string(exponent);
  }
  // The number of decimals keeps three digits: 12.345 has exponent 1, so one decimal and "12.3".
  // The branch above guarantees that the precision is not negative here.
  std::snprintf(buf, sizeof buf, "%.*f", 2 - exponent, value);
  return trim(buf);
}

// The four decimals guarantee a point for finite values, so stripping zeros stops there at the
// latest: 50 goes from "50.0000" to "50.", then "50".
std::string FormatComponent(long double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4Lf", value);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.00001 rounds to "-0.0000" and would otherwise show a minus
  // sign.
  if (s == "-0") s = "0";
  return s;
}

TDeltaELabelColour DeltaELabelColour(const std::string& text, TDeltaELabelColour previous) {
  // Reads what follows the last colon, as in the texts ComputePickerView builds: "dE 2000 : 3.2"
  // gives 3.2 and purple.
  std::size_t colon = text.rfind(':');
  auto v = ReadTypedNumber(colon == std::string::npos ? text : text.substr(colon + 1));
  // Text that is not a number, "INF" and "NAN" included, keeps the colour the label had.
  if (!v) return previous;
  // The limits are strict: exactly 5 is still purple and exactly 2 is still black.
  if (*v > 5) return TDeltaELabelColour::Red;
  if (*v > 2) return TDeltaELabelColour::Purple;
  return TDeltaELabelColour::Black;
}

TRGBBytes ScreenColour(const TCMProfile* display, const TLabBytes& bytes) {
  TRGBBytes c;
  // Without a usable display profile the result is a default TRGBBytes, not an error.
  if (display && display->HasLabToRGB()) display->LabToRGB(bytes[0], bytes[1], bytes[2], c.R, c.G, c.B);
  return c;
}

TRGBBytes ScreenColourOf(const TCMProfile* display, float L, float a, float b) {
  return ScreenColour(display, {EncodeLabL(L), EncodeLabAB(a), EncodeLabAB(b)});
}

namespace {

struct TPickerGamut {
  float L2, A2, B2, DE2000, DE94;
  bool InGamut;
};

TPickerGamut PickerGamutOf(const TCMProfile* profile, float L, float a, float b) {
  // Both directions are needed for the round trip. Without them the colour stands for its own
  // nearest match, in gamut and with zero differences.
  if (!profile || !profile->HasLabToRGB() || !profile->HasRGBToLab()) return {L, a, b, 0, 0, true};
  TPickerGamut g{};
  profile->RoundTripLab(L, a, b, g.L2, g.A2, g.B2);
  g.InGamut = profile->IsLabInGamut(L, a, b);
  g.DE2000 = profile->GamutDeltaE2000(L, a, b);
  g.DE94 = profile->GamutDeltaE94(L, a, b);
  return g;
}

}  // namespace

TPickerView ComputePickerView(const TPickerLab& colour, const TCMProfile* printer, const TCMProfile* display) {
  TPickerView v;
  const float L = static_cast<float>(colour.L), a = static_cast<float>(colour.A), b = static_cast<float>(colour.B);
  const TPickerGamut p = PickerGamutOf(printer, L, a, b);
  const TPickerGamut d = PickerGamutOf(display, L, a, b);
  v.L2 = p.L2;
  v.A2 = p.A2;
  v.B2 = p.B2;
  v.PrinterInGamut = p.InGamut;
  v.DisplayInGamut = d.InGamut;
  v.NearestValues = FormatGeneral3(p.L2) + " | a : " + FormatGeneral3(p.A2) + " | b : " + FormatGeneral3(p.B2);
  v.Bytes = EncodePickerLab(colour);
  v.Selected = ScreenColour(display, v.Bytes);
  // Outside the printer's gamut this shows the printer's round-trip colour, passed through the
  // display profile like the selected one, so the two can be compared on screen.
  v.Printable = p.InGamut ? v.Selected : ScreenColourOf(display, p.L2, p.A2, p.B2);
  v.PrinterDE2000 = p.DE2000;
  v.PrinterDE94 = p.DE94;
  v.DisplayDE2000 = d.DE2000;
  v.DisplayDE94 = d.DE94;
  v.DeltaETexts = {"dE 2000 : " + FormatGeneral3(p.DE2000), "dE 94 : " + FormatGeneral3(p.DE94),
                   "dE 2000 : " + FormatGeneral3(d.DE2000), "dE 94 : " + FormatGeneral3(d.DE94)};
  v.RGBText = "R: " + std::to_string(v.Selected.R) + "  G: " + std::to_string(v.Selected.G) +
              "  B: " + std::to_string(v.Selected.B);
  // Each bar varies one component over 256 steps and holds the other two at the current colour, so
  // all three have to be recomputed when any component changes.
  for (int i = 0; i < 256; ++i) {
    // Rounded to whole L values, so neighbouring steps can share a colour: 0 and 1 both give 0,
    // 128 gives 50 and 255 gives 100.
    const float barL = static_cast<float>(std::nearbyint(i / 2.55));
    const float barAB = static_cast<float>(i - 128);
    v.BarL[i] = ScreenColourOf(display, barL, a, b);
    v.BarA[i] = ScreenColourOf(display, L, barAB, b);
    v.BarB[i] = ScreenColourOf(display, L, a, barAB);
  }
  return v;
}
