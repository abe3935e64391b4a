// The number rules of the unit spin edit: a value kept in base units
// (centimetres, ends or picks a centimetre) shown as value / factor in the
// user's unit, its bounds, steps and the characters typing may add. The
// widget mirrors Text into its line edit; tests drive this without one.
#pragma once

#include <optional>
#include <string>

// Set by a form while it assigns the factors of all its fields in a row; the
// values set afterwards show the texts.
extern bool UnitFactorsLoading;

class TUnitSpinValue {
public:
  int Decimal = 2;
  long double Increment = 1.0L;
  long double MinValue = 0;  // display units; equal bounds mean none
  long double MaxValue = 0;
  bool EditorEnabled = true;
  std::string DecimalSeparator = ".";  // the user's locale

  // What the edit shows, and what the control itself wrote last.
  std::string Text = "0.00";
  std::string LastText = "0.00";
  // Characters were typed since the last key release.
  bool Typing = false;

  long double Value() const { return value_; }
  // Stores the value unchanged and shows it, clamped.
  void SetValue(long double value);
  long double FactorUnit() const { return factor_; }
  // A factor of 0 or not finite would show no number: it is refused.
  void SetFactorUnit(long double factor);
  void SetDecimal(int decimals);

  // The text as a number in the locale; MinValue when it is none.
  long double DisplayValue() const;
  // Clamps, stores clamped x factor, and rewrites the text unless typing.
  void SetDisplayValue(long double display);

  long double Clamp(long double display) const;
  std::string Format(long double display) const;
  std::optional<long double> Parse(const std::string& text) const;
  bool OutOfBounds(const std::string& text) const;

  // A step of one button click or arrow key; true when the text changed.
  bool Step(bool up);
  // A character the edit may take, by the rules of the typed text so far.
  bool IsValidChar(char32_t c) const;
  // A key released after typing: the value follows the typed number.
  // Returns true when the change event should run.
  bool KeyUp(bool decimalPointKey);
  // The edit loses the focus: a typed text becomes the value, reformatted.
  void Exit();

private:
  void WriteText();
  long double value_ = 0;
  long double factor_ = 1.0L;
};
