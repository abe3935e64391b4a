// The unit spin edit's number rules: base value against shown text, bounds,
// typing, leaving the edit, steps and the characters it takes.
#include "frame/UnitSpinValue.h"

#include <gtest/gtest.h>

namespace {

// Typing replaces the text as the user would, a key at a time.
void TypeText(TUnitSpinValue& v, const std::string& text) {
  v.Text.clear();
  for (char c : text) {
    ASSERT_TRUE(v.IsValidChar(char32_t(c))) << c;
    v.Typing = true;
    v.Text += c;
    v.KeyUp(false);
    v.Typing = true;  // still in the edit
  }
  v.Typing = true;
  v.KeyUp(false);
}

TEST(UnitSpinValue, ShowsTheValueInTheUsersUnitAndTakesTypedNumbersBack) {
  TUnitSpinValue v;
  v.SetFactorUnit(2.54L);
  v.SetValue(254);
  EXPECT_EQ(v.Text, "100.00");
  TypeText(v, "10");
  v.Exit();
  EXPECT_NEAR(double(v.Value()), 25.4, 1e-12);
  EXPECT_EQ(v.Text, "10.00");
}

TEST(UnitSpinValue, NumberIsTypedThroughItsSeparator) {
  TUnitSpinValue v;
  v.SetValue(7);
  v.Text = "1";
  v.Typing = true;
  EXPECT_TRUE(v.KeyUp(false));
  EXPECT_EQ(v.Value(), 1);
  // The separator's key release changes nothing yet, nor clears the typing.
  v.Text = "1.";
  v.Typing = true;
  EXPECT_FALSE(v.KeyUp(true));
  EXPECT_EQ(v.Value(), 1);
  EXPECT_TRUE(v.Typing);
  v.Text = "1.5";
  EXPECT_TRUE(v.KeyUp(false));
  EXPECT_EQ(v.Value(), 1.5L);
  EXPECT_FALSE(v.Typing);
  // A key released without typing (a shift key) runs nothing.
  EXPECT_FALSE(v.KeyUp(false));
}

TEST(UnitSpinValue, EqualBoundsClampNothing) {
  TUnitSpinValue v;
  for (long double x : {-1e6L, -3.5L, 0.0L, 12345.678L}) {
    v.SetValue(x);
    EXPECT_EQ(v.Value(), x);
    EXPECT_EQ(v.Clamp(x), x);
  }
  v.SetValue(-3.5L);
  EXPECT_EQ(v.Text, "-3.50");
}

TEST(UnitSpinValue, TypedNumberOutsideTheBoundsIsKeptUntilTheEditIsLeft) {
  TUnitSpinValue v;
  v.MinValue = 1;
  v.MaxValue = 16;
  v.SetFactorUnit(2.54L);
  v.SetValue(2.54L * 4);
  TypeText(v, "20");
  EXPECT_EQ(v.Text, "20");
  EXPECT_NEAR(double(v.Value()), 16 * 2.54, 1e-12);
  v.Exit();
  EXPECT_EQ(v.Text, "16.00");
  EXPECT_NEAR(double(v.Value()), 16 * 2.54, 1e-12);
}

TEST(UnitSpinValue, ValueSetOutsideTheBoundsIsStoredButShownClamped) {
  TUnitSpinValue v;
  v.MinValue = 1;
  v.MaxValue = 16;
  v.SetValue(40);
  EXPECT_EQ(v.Value(), 40);
  EXPECT_EQ(v.Text, "16.00");
  v.SetValue(-2);
  EXPECT_EQ(v.Value(), -2);
  EXPECT_EQ(v.Text, "1.00");
  // Leaving without typing keeps the stored value.
  v.Exit();
  EXPECT_EQ(v.Value(), -2);
}

TEST(UnitSpinValue, SecondSeparatorOrExponentIsRefused) {
  TUnitSpinValue v;
  v.Text = "1.5";
  EXPECT_FALSE(v.IsValidChar('.'));
  EXPECT_TRUE(v.IsValidChar('e'));
  v.Text = "1.5e3";
  EXPECT_FALSE(v.IsValidChar('E'));
  EXPECT_FALSE(v.IsValidChar('e'));
  v.Text = "15";
  EXPECT_TRUE(v.IsValidChar('.'));
  // The locale's separator, not the full stop, in a French locale.
  v.DecimalSeparator = ",";
  EXPECT_TRUE(v.IsValidChar(','));
  EXPECT_FALSE(v.IsValidChar('.'));
  v.Text = "1,5";
  EXPECT_FALSE(v.IsValidChar(','));
  // Letters never; control characters always, unless the editor is off.
  EXPECT_FALSE(v.IsValidChar('a'));
  EXPECT_TRUE(v.IsValidChar(8));
  EXPECT_TRUE(v.IsValidChar('-'));
  v.EditorEnabled = false;
  EXPECT_FALSE(v.IsValidChar(8));
  EXPECT_FALSE(v.IsValidChar('5'));
  EXPECT_TRUE(v.IsValidChar(13));
}

TEST(UnitSpinValue, FactorSetWhileFactorsLoadLeavesTheTextUntilTheValueIsSet) {
  TUnitSpinValue v;
  v.SetValue(10);
  UnitFactorsLoading = true;
  v.SetFactorUnit(2.5L);
  EXPECT_EQ(v.Text, "10.00");
  UnitFactorsLoading = false;
  v.SetValue(10);
  EXPECT_EQ(v.Text, "4.00");
  // Outside the loading, a new factor shows at once.
  v.SetFactorUnit(0.1L);
  EXPECT_EQ(v.Text, "100.00");
  // A factor of nothing would show no number.
  v.SetFactorUnit(0);
  EXPECT_EQ(v.FactorUnit(), 0.1L);
}

TEST(UnitSpinValue, StepsMoveByTheIncrementInDisplayUnitsWithinTheBounds) {
  TUnitSpinValue v;
  v.SetFactorUnit(0.1L);
  v.SetValue(1);  // 10.00 shown
  v.Increment = 2.5L;
  EXPECT_TRUE(v.Step(true));
  EXPECT_EQ(v.Text, "12.50");
  EXPECT_NEAR(double(v.Value()), 1.25, 1e-12);
  v.MinValue = 0;
  v.MaxValue = 13;
  EXPECT_TRUE(v.Step(true));
  EXPECT_EQ(v.Text, "13.00");
  EXPECT_FALSE(v.Step(true));  // held at the bound: no change to report
  EXPECT_TRUE(v.Step(false));
  EXPECT_EQ(v.Text, "10.50");
}

TEST(UnitSpinValue, TextThatIsNoNumberReadsAsTheMinimumAndIsRewrittenOnExit) {
  TUnitSpinValue v;
  v.MinValue = 2;
  v.MaxValue = 9;
  v.SetValue(5);
  v.Text = "-";
  EXPECT_EQ(v.DisplayValue(), 2);
  v.Exit();
  EXPECT_EQ(v.Text, "2.00");
  EXPECT_EQ(v.Value(), 2);
  struct {
    const char* text;
    bool number;
  } cases[] = {{"1e3", true}, {"+4.", true}, {".5", true}, {"1.2.3", false}, {"e5", false}, {"1e", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(v.Parse(c.text).has_value(), c.number) << c.text;
}

TEST(UnitSpinValue, FormatsFifteenSignificantDigitsWithTheDecimalsAsked) {
  TUnitSpinValue v;
  EXPECT_EQ(v.Format(1.0L / 3), "0.33");
  struct {
    long double value;
    int decimals;
    const char* text;
  } cases[] = {{2.5L, 0, "3"},        {0.125L, 2, "0.13"},  {-0.125L, 2, "-0.13"}, {9.999L, 2, "10.00"},
               {99.5L, 0, "100"},     {0, 2, "0.00"},       {1234567.891L, 1, "1234567.9"},
               {0.0005L, 3, "0.001"}, {1e-20L, 2, "0.00"},  {123456789012345.0L, 2, "123456789012345.00"}};
  for (const auto& c : cases) {
    v.Decimal = c.decimals;
    EXPECT_EQ(v.Format(c.value), c.text) << double(c.value);
  }
  v.Decimal = 17;
  // Digits past the fifteenth are zeros.
  EXPECT_EQ(v.Format(1.0L / 3), "0.33333333333333300");
  v.Decimal = 2;
  v.DecimalSeparator = ",";
  EXPECT_EQ(v.Format(-0.001L), "0,00");
}

}  // namespace
