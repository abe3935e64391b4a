// The colour picker's colour without its widgets: the current colour, its
// byte encoding handed to and from the callers, the values typed into the
// selector page and everything one refresh of the picker shows (gamut
// flags, the reproduced colour, the colour differences and their label
// colours, the three colour bars).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "document/ParamYarnImage.h"

class TCMProfile;


// The picker's current colour.
struct TPickerLab {
  long double L = 0, A = 0, B = 0;
  friend bool operator==(const TPickerLab&, const TPickerLab&) = default;
};

struct TRGBBytes {
  std::uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const TRGBBytes&, const TRGBBytes&) = default;
  // Packed with R in the low byte.
  std::uint32_t Packed() const { return R | (std::uint32_t{G} << 8) | (std::uint32_t{B} << 16); }
};

// Encoded through the profiles' encoder: rounded half to even and held to 0..255.
TLabBytes EncodePickerLab(const TPickerLab& colour);
TPickerLab DecodePickerLab(const TLabBytes& bytes);

// What the callers put in before opening the picker and read after OK.
extern TLabBytes PickerLabColour;
// The colour-name field's text after OK.
extern std::string PickedColourName;

inline constexpr long double PickerGradientStepDefault = 2.0L;
inline constexpr std::array<char, 16> ChartCodeLetters = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                                          'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};

enum class TLabComponent { L, A, B };
long double ComponentMinimum(TLabComponent c);
long double ComponentMaximum(TLabComponent c);
// Slider positions are tenths: Round(value x 10), held to the slider's range.
int SliderPosition(TLabComponent c, long double value);
// A component's value from its slider.
long double SliderValue(int position);
// The text of a spin box as a number (a point or a comma as separator,
// spaces around allowed); nothing when it does not read whole.
std::optional<long double> ReadTypedNumber(const std::string& text);
// A typed value held to the component's range, so that it fits the byte
// encoding the callers get back.
long double ClampTypedValue(TLabComponent c, long double value);

// Number in general format with 3 significant digits ("2", "2.01", "12.3",
// "1.23E3"), a point as separator.
std::string FormatGeneral3(double value);
// A value in a spin box: up to 4 decimals, no trailing zeros.
std::string FormatComponent(long double value);

enum class TDeltaELabelColour { Black, Purple, Red };
// Above 5 red, above 2 purple, else black; the number is the one the label
// shows after its prefix. A text that does not read keeps previous.
TDeltaELabelColour DeltaELabelColour(const std::string& text, TDeltaELabelColour previous);

// One refresh of the picker.
struct TPickerView {
  TLabBytes Bytes;                 // the new PickerLabColour
  float L2 = 0, A2 = 0, B2 = 0;    // the printer's reproduction
  bool PrinterInGamut = true;
  bool DisplayInGamut = true;
  std::string NearestValues;       // "x | a : y | b : z", after the message text that ends in "L : "
  TRGBBytes Selected;              // screen colour of the current colour
  TRGBBytes Printable;             // the same, or of the reproduction outside the printer gamut
  float PrinterDE2000 = 0, PrinterDE94 = 0, DisplayDE2000 = 0, DisplayDE94 = 0;
  // "dE 2000 : x", "dE 94 : x" of the printer, then of the screen.
  std::array<std::string, 4> DeltaETexts;
  std::string RGBText;
  std::array<TRGBBytes, 256> BarL{}, BarA{}, BarB{};
};
// A missing profile answers as if it reproduced every colour as it is.
TPickerView ComputePickerView(const TPickerLab& colour, const TCMProfile* printer, const TCMProfile* display);
// Screen colour of byte-encoded Lab; black without a profile.
TRGBBytes ScreenColour(const TCMProfile* display, const TLabBytes& bytes);
TRGBBytes ScreenColourOf(const TCMProfile* display, float L, float a, float b);
