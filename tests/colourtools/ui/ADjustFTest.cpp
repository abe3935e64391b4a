/*
 * Checks the colour adjustment dialog by working its real widgets: values are typed or measured
 * for an origin and a found colour, and OK stores their weighted difference in
 * AdjustLabCorrection. The typed values outlive the dialog in AdjustRememberedValues, so a dialog
 * opened later starts from them. Instruments come from the driver registry, either scripted ones
 * or a peer that speaks spotread's dialogue. Messages shown to the user are collected in the
 * fixture's ui_ and compared there.
 */
#include "colourtools/ui/ADjustF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "PickerUiFixture.h"
#include "colourtools/ArgyllSpectro.h"

namespace {

// Fills the six fields through the widgets, so the dialog sees the same changes as when a user
// types.
void AdjustSetValues(TADjustForm& f, const TAdjustValues& v) {
  f.LOrigin->setValue(v.LOrigin);
  f.AOrigin->setValue(v.AOrigin);
  f.BOrigin->setValue(v.BOrigin);
  f.LFound->setValue(v.LFound);
  f.AFound->setValue(v.AFound);
  f.BFound->setValue(v.BFound);
}

}  // namespace

class ADjustFTest : public TPickerUiFixture {
protected:
  void SetUp() override {
    TPickerUiFixture::SetUp();
    // Both values are global and survive a dialog. Without this reset, each test would start from
    // what the one before left behind.
    AdjustRememberedValues = {};
    AdjustLabCorrection = {};
  }
};

TEST_F(ADjustFTest, OkStoresTheWeightedOffsetAndReopeningShowsTheLastValues) {
  {
    TADjustForm f;
    EXPECT_EQ(f.AOrigin->minimum(), -128);
    EXPECT_TRUE(f.PropCB->isChecked());
    AdjustSetValues(f, {50, 10, -5, 52, 7, -5});
    f.okbtn->click();
    // Found minus origin with weights of 1: 52 - 50 = 2, 7 - 10 = -3, -5 + 5 = 0.
    EXPECT_EQ(AdjustLabCorrection, (TSingleTriplet{2, -3, 0}));
  }
  {
    TADjustForm f;
    EXPECT_EQ(f.Values(), (TAdjustValues{50, 10, -5, 52, 7, -5}));
    // Unlinks the coefficients first. With the box still checked, changing L would set the other
    // two as well and a would not stay at 1.
    f.PropCB->setChecked(false);
    f.CoeffL->setValue(0.5);
    EXPECT_EQ(f.Coeffa->value(), 1.0);
    f.okbtn->click();
    // Only L is halved: 0.5 x 2 = 1.
    EXPECT_EQ(AdjustLabCorrection, (TSingleTriplet{1, -3, 0}));
  }
  // Cancel keeps the offset but remembers what was typed.
  TADjustForm f;
  // OK would give L a new offset here, 60 - 50 = 10 before weighting, so an unchanged correction
  // shows that Cancel stored nothing.
  f.LFound->setValue(60);
  f.CancelButton->click();
  EXPECT_EQ(AdjustLabCorrection, (TSingleTriplet{1, -3, 0}));
  EXPECT_EQ(AdjustRememberedValues.LFound, 60);
}

TEST_F(ADjustFTest, ProportionalCoefficientSetsAllThree) {
  TADjustForm f;
  // The linking works from any of the three fields, not just the first one.
  f.Coeffb->setValue(2.5);
  EXPECT_EQ(f.CoeffL->value(), 2.5);
  EXPECT_EQ(f.Coeffa->value(), 2.5);
  AdjustSetValues(f, {50, 10, -5, 52, 7, -5});
  f.okbtn->click();
  // 2.5 x 2 = 5 and 2.5 x -3 = -7.5.
  EXPECT_EQ(AdjustLabCorrection, (TSingleTriplet{5, -7.5f, 0}));
}

TEST_F(ADjustFTest, DeltaEButtonShowsTheDifference) {
  TADjustForm f;
  AdjustSetValues(f, {50, 10, -5, 52, 7, -5});
  f.DeltaEBtn->click();
  EXPECT_EQ(f.DeltaELabel->text().toStdString(), AdjustDeltaEText({50, 10, -5, 52, 7, -5}));
  EXPECT_TRUE(f.DeltaELabel->text().startsWith("DelatE 2000 : "));
}

TEST_F(ADjustFTest, MeasuresWithTheChosenInstrumentOrSaysThereIsNone) {
  TADjustForm f;
  AdjustSetValues(f, {50, 10, -5, 52, 7, -5});
  // No driver is registered yet, so measuring and calibrating each give the same message and no
  // field changes.
  f.MesureOriginBtn->click();
  f.CalibBtn->click();
  const std::string none = "Initialisation du Spectrocolorimetre impossible\nNo spectrophotometer driver is installed";
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{none, none}));
  EXPECT_EQ(f.Values(), (TAdjustValues{50, 10, -5, 52, 7, -5}));

  TScriptedSpectro* eye = InstallScripted(TSpectroKind::EyeOne);
  eye->Readings = {TScriptedSpectro::Lab(40, 20, 30), TScriptedSpectro::Failure()};
  // Makes the calibration further down fail, to reach its error message.
  eye->CalibrateAnswer = false;
  ui_.Messages.clear();
  f.MesureOriginBtn->click();
  EXPECT_EQ(f.Values(), (TAdjustValues{40, 20, 30, 52, 7, -5}));
  // The panel shows the measured colour as converted through the display profile, so the expected
  // value takes the same route.
  const TRGBBytes rgb = ScreenColourOf(DisplayProfile.get(), 40, 20, 30);
  EXPECT_EQ(PanelColour(f.PanelOrigin), QColor(rgb.R, rgb.G, rgb.B));
  f.MesureFoundBtn->click();
  f.CalibBtn->click();
  // The calibration first says where the instrument goes.
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"erreur", "Placez le spectro sur la céramique blanche",
                                                    "Impossible de calibrer le spectrocolorimetre"}));
  // The second reading failed, and the found side keeps its typed 52 instead of taking a partial
  // result.
  EXPECT_EQ(f.Values().LFound, 52);
  // Connected once for both measurements and the calibration.
  EXPECT_EQ(std::count(eye->Calls.begin(), eye->Calls.end(), "Connect"), 1);

  // Another instrument: created and connected at the next measurement.
  TScriptedSpectro* cam = InstallScripted(TSpectroKind::SpectroCam);
  cam->Readings = {TScriptedSpectro::Lab(70, -10, 5)};
  f.SpectroCamRB->click();
  // Choosing another instrument does not connect it; that waits until a measurement needs it.
  EXPECT_FALSE(f.InstrumentReady());
  f.MesureFoundBtn->click();
  EXPECT_EQ(f.Instrument(), cam);
  // Only the found side takes the new reading. The origin keeps what the first instrument
  // measured.
  EXPECT_EQ(f.Values(), (TAdjustValues{40, 20, 30, 70, -10, 5}));
}

TEST_F(ADjustFTest, AdjustmentDialogScreenshot) {
  TScriptedSpectro* eye = InstallScripted(TSpectroKind::EyeOne);
  eye->Readings = {TScriptedSpectro::Lab(50, 10, -5), TScriptedSpectro::Lab(52, 7, -5)};
  TADjustForm f;
  f.MesureOriginBtn->click();
  f.MesureFoundBtn->click();
  f.DeltaEBtn->click();
  f.show();
  // Lets the pending show and paint events run before the window is grabbed.
  QApplication::processEvents();
  const QString dir = WEAVE_SCREENSHOT_DIR;
  QDir().mkpath(dir);
  const QImage shot = f.grab().toImage();
  EXPECT_TRUE(shot.save(dir + "/colour-adjustment.png"));
  // Each side's panel shows its reading in the screen's colours, and the
  // difference is written out under them.
  const struct {
    QWidget* panel;
    float L, a, b;
  } sides[] = {{f.PanelOrigin, 50, 10, -5}, {f.PanelFound, 52, 7, -5}};
  for (const auto& side : sides) {
    const TRGBBytes rgb = ScreenColourOf(DisplayProfile.get(), side.L, side.a, side.b);
    // The grab covers the whole dialog, so the panel's centre has to be converted from panel to
    // dialog coordinates.
    const QPoint middle = side.panel->mapTo(&f, side.panel->rect().center());
    EXPECT_EQ(shot.pixelColor(middle), QColor(rgb.R, rgb.G, rgb.B)) << side.L;
  }
  EXPECT_EQ(f.DeltaELabel->text().toStdString(), AdjustDeltaEText({50, 10, -5, 52, 7, -5}));
  const QRect label(f.DeltaELabel->mapTo(&f, QPoint(0, 0)), f.DeltaELabel->size());
  // Counts dark pixels inside the label's rectangle. The text check above would pass even if the
  // label were hidden or painted blank.
  int ink = 0;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x) ink += shot.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(ink, 20) << "the difference's text is drawn";
}

// The "Eye One" item through the peer that speaks spotread's dialogue: the
// calibration is asked first, then each side is measured.
TEST_F(ADjustFTest, SpotreadReadingsFillBothSides) {
  // The peer gives flat greys of 20 and then 50 percent, so the first good reading goes to the
  // origin and the second to the found side.
  TSpectroRegistry::Instance().Register(TSpectroKind::EyeOne, [] {
    return std::make_unique<TArgyllSpectro>(FAKE_SPOTREAD, std::vector<std::string>{"--flat", "20,50"},
                                            TArgyllLimits{5000, 5000, 5000});
  });
  TADjustForm f;
  f.MesureOriginBtn->click();
  // Before the white tile the reading fails with the dialog's error.
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], "erreur");
  ui_.Messages.clear();
  f.CalibBtn->click();
  // The single message is the instruction on where to place the instrument; a failed calibration
  // would add a second.
  ASSERT_EQ(ui_.Messages.size(), 1u) << ui_.Messages.back();
  f.MesureOriginBtn->click();
  f.MesureFoundBtn->click();
  // Still the one message from the calibration, so both measurements passed without an error.
  EXPECT_EQ(ui_.Messages.size(), 1u);
  // L* of flat greys of 20 % and 50 % as spotread prints them.
  EXPECT_NEAR(f.Values().LOrigin, 116 * std::cbrt(0.2) - 16, 0.01);
  // 116 x 0.7937 - 16 is about 76.07, and the 20 percent grey above gives about 51.84.
  EXPECT_NEAR(f.Values().LFound, 116 * std::cbrt(0.5) - 16, 0.01);
  // The registry outlives the test, so the driver is taken out for those that expect none.
  TSpectroRegistry::Instance().Unregister(TSpectroKind::EyeOne);
}
