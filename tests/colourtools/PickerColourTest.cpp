/*
 * Checks the calculations behind the colour picker: the conversion between stored bytes and Lab,
 * the clamping of typed values, slider positions, number formatting and the colours of the
 * difference labels. ComputePickerView brings these together, taking a Lab colour with a printer
 * and a display profile and returning the screen colours, gamut flags, bars and texts to show. The
 * profile tests share one small standard profile, and the differences are compared with those
 * Little CMS computes.
 */
#include "colourtools/PickerColour.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"

namespace {

// The standard profile in its small grid form: quick to make, same gamut shape.
const TCMProfile& PickerTestProfile() {
  // Built at the first call and kept for the rest of the run, so the tests can hold plain
  // references and pointers to it.
  static const std::unique_ptr<TCMProfile> p = [] {
    auto profile = std::make_unique<TCMProfile>();
    profile->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
    return profile;
  }();
  return *p;
}

}  // namespace

TEST(PickerColour, WhiteBytesOpenOnLightness100WithTheSliderAtItsTop) {
  const TPickerLab c = DecodePickerLab({255, 128, 128});
  EXPECT_EQ(c.L, 100.0L);
  EXPECT_EQ(c.A, 0.0L);
  EXPECT_EQ(c.B, 0.0L);
  // Sliders work in tenths of a unit, so lightness 100 is position 1000.
  EXPECT_EQ(SliderPosition(TLabComponent::L, c.L), 1000);
  EXPECT_EQ(EncodePickerLab(c), (TLabBytes{255, 128, 128}));
}

TEST(PickerColour, DeltaELabelsTurnPurpleAbove2AndRedAbove5) {
  struct {
    double value;
    TDeltaELabelColour expected;
  } cases[] = {{0, TDeltaELabelColour::Black},      {2, TDeltaELabelColour::Black},
               {2.01, TDeltaELabelColour::Purple},  {5, TDeltaELabelColour::Purple},
               {5.01, TDeltaELabelColour::Red},     {2.001, TDeltaELabelColour::Black},
               {123.4, TDeltaELabelColour::Red}};
  for (const auto& c : cases) {
    const std::string label = "dE 2000 : " + FormatGeneral3(c.value);
    EXPECT_EQ(DeltaELabelColour(label, TDeltaELabelColour::Red), c.expected) << label;
  }
  // A label that shows no number keeps its colour.
  EXPECT_EQ(DeltaELabelColour("dE 94 : NAN", TDeltaELabelColour::Purple), TDeltaELabelColour::Purple);
}

TEST(PickerColour, GeneralFormatKeepsThreeSignificantDigits) {
  struct {
    double value;
    const char* text;
  } cases[] = {{2, "2"},          {2.014, "2.01"}, {12.345, "12.3"},     {0.5, "0.5"},   {99.96, "100"},
               {-2.6, "-2.6"},    {1234, "1.23E3"}, {0.001234, "0.00123"}, {0, "0"},      {999.6, "1E3"},
               {0.0000012, "1.2E-6"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral3(c.value), c.text) << c.value;
}

TEST(PickerColour, TypedTextReadsOnlyWhenItIsANumberAndIsHeldToItsRange) {
  EXPECT_FALSE(ReadTypedNumber("abc"));
  EXPECT_FALSE(ReadTypedNumber(""));
  EXPECT_FALSE(ReadTypedNumber("inf"));
  EXPECT_FALSE(ReadTypedNumber("12a"));
  // Spaces around the number are accepted, and a comma is read as the decimal separator just like
  // a point.
  EXPECT_EQ(*ReadTypedNumber(" 7 "), 7.0L);
  EXPECT_EQ(*ReadTypedNumber("12,5"), 12.5L);
  EXPECT_EQ(*ReadTypedNumber("-3.25"), -3.25L);

  // A typed a* of 130 becomes 127 and so comes back as 127, not wrapped.
  TPickerLab c{50, ClampTypedValue(TLabComponent::A, 130), 0};
  EXPECT_EQ(c.A, 127.0L);
  EXPECT_EQ(DecodePickerLab(EncodePickerLab(c)).A, 127.0L);
  EXPECT_EQ(ClampTypedValue(TLabComponent::L, 120), 100.0L);
  EXPECT_EQ(ClampTypedValue(TLabComponent::L, -1), 0.0L);
  EXPECT_EQ(ClampTypedValue(TLabComponent::B, -300), -127.0L);
  EXPECT_EQ(ClampTypedValue(TLabComponent::B, 12.34L), 12.34L);
  // The slider holds the value to its range too: 130 becomes 127, then 127 x 10 = 1270.
  EXPECT_EQ(SliderPosition(TLabComponent::A, 130), 1270);
  EXPECT_EQ(SliderPosition(TLabComponent::B, -12.35L), -124);  // half to even
}

TEST(PickerColour, ColourInsideBothGamutsShowsNoWarningAndOneColour) {
  const TCMProfile& p = PickerTestProfile();
  // The same profile stands for printer and display, so a colour inside one gamut is inside both.
  const TPickerView v = ComputePickerView({50, 0, 0}, &p, &p);
  EXPECT_TRUE(v.PrinterInGamut);
  EXPECT_TRUE(v.DisplayInGamut);
  EXPECT_EQ(v.Selected, v.Printable);
  EXPECT_EQ(v.Bytes, (TLabBytes{128, 128, 128}));  // 127.5 rounds to even
  EXPECT_EQ(v.RGBText, "R: " + std::to_string(v.Selected.R) + "  G: " + std::to_string(v.Selected.G) +
                           "  B: " + std::to_string(v.Selected.B));
  // Each bar holds the current colour where its own component is current.
  EXPECT_EQ(v.BarL[128], v.Selected);  // Round(128 / 2.55) = 50
  EXPECT_EQ(v.BarA[128], v.Selected);
  EXPECT_EQ(v.BarB[128], v.Selected);
  // Along the L bar only lightness changes, so its two ends must differ. Equal ends would mean the
  // bar ignores its index.
  EXPECT_NE(v.BarL[0], v.BarL[255]);
}

TEST(PickerColour, ColourOutsideThePrinterGamutShowsItsReproductionAsPrintable) {
  const TCMProfile& p = PickerTestProfile();
  const TPickerView v = ComputePickerView({50, 120, -120}, &p, &p);
  EXPECT_FALSE(v.PrinterInGamut);
  EXPECT_FALSE(v.DisplayInGamut);
  // L2, a2 and b2 hold the colour as the printer would reproduce it. Printable must be the screen
  // colour of that result, not of the colour asked for.
  EXPECT_EQ(v.Printable, ScreenColourOf(&p, v.L2, v.A2, v.B2));
  EXPECT_EQ(v.NearestValues,
            FormatGeneral3(v.L2) + " | a : " + FormatGeneral3(v.A2) + " | b : " + FormatGeneral3(v.B2));
  EXPECT_GT(v.PrinterDE2000, 5.0f);
}

TEST(PickerColour, PrinterDeltaELabelsMatchLittleCmsOfTheColourAndItsRoundTrip) {
  const TCMProfile& p = PickerTestProfile();
  const TPickerLab colours[] = {{50, 0, 0}, {50, 120, -120}, {80, -60, 70}, {20.5L, 10.3L, -40}, {95, 5, 90}};
  for (const auto& c : colours) {
    // Without a display profile the printer's side of the view is still computed.
    const TPickerView v = ComputePickerView(c, &p, nullptr);
    // The picker's long double values pass through float first, so the reference starts from the
    // same rounded input. 10.3, for one, has no exact float form.
    cmsCIELab lab1{double(float(c.L)), double(float(c.A)), double(float(c.B))};
    cmsCIELab lab2{v.L2, v.A2, v.B2};
    const double de2000 = cmsCIE2000DeltaE(&lab1, &lab2, 1, 1, 1);
    const double de94 = cmsCIE94DeltaE(&lab1, &lab2);
    EXPECT_NEAR(v.PrinterDE2000, de2000, 1e-3) << double(c.L);
    EXPECT_NEAR(v.PrinterDE94, de94, 1e-3) << double(c.L);
    // The texts are compared exactly although the numbers above have a tolerance, so both values
    // must also round to the same three digits.
    EXPECT_EQ(v.DeltaETexts[0], "dE 2000 : " + FormatGeneral3(de2000));
    EXPECT_EQ(v.DeltaETexts[1], "dE 94 : " + FormatGeneral3(de94));
  }
}
