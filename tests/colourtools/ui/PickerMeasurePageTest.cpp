/*
 * Runs the picker's measure page against scripted instruments, typed readings and a peer process
 * that speaks spotread's dialogue. A reading enters the page's series, the series gives a running
 * mean for the panel, and the form's colour changes only when the validate button is pressed.
 * Scripted readings and button presses are used up in the order they are queued, so each test's
 * numbers follow its sequence of clicks. Drivers are found through a registry, and messages are
 * collected in ui_.
 */
#include "colourtools/ui/PickerMeasurePage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "colour/Colorimetry.h"
#include "colourtools/ArgyllSpectro.h"
#include "colourtools/ui/CPickerF.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "CmiFixture.h"
#include "PickerUiFixture.h"

namespace {

// The grid has 36 samples from 380 to 730 in steps of 10. Samples 0 to 17 (380 to 550) take low
// and the rest, from 560, take high; equal arguments give a flat grey.
TSpectralCurveSingle MeasurePageSpectrum(float low, float high) {
  TSpectralCurveSingle c;
  c.SetGrid(380, 730, 10);
  c.SetCount(36);
  for (int i = 0; i < 36; ++i) c.SetSample(i, i < 18 ? low : high);
  return c;
}

// Fills the typed-reading dialog once it is open and presses OK.
void MeasurePageTypeReadings(double L, double a, double b) {
  QTimer::singleShot(0, [=] {
    auto* d = qobject_cast<TDataColorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->EditL()->setValue(L);
    d->EditA()->setValue(a);
    d->EditB()->setValue(b);
    d->OkButton()->click();
  });
}

}  // namespace

// The picker in English, so that the texts read as the tests quote them.
class PickerMeasurePageTest : public TPickerUiFixture {
protected:
  void SetUp() override {
    TPickerUiFixture::SetUp();
    // The translation store is a single shared instance, so TearDown sets language 1 again;
    // otherwise English would carry over into later tests.
    TTranslationStore::Instance().SetLanguage(2);
  }
  void TearDown() override {
    TTranslationStore::Instance().SetLanguage(1);
    TPickerUiFixture::TearDown();
  }
  static std::string Label(QLabel* l) { return l->text().toStdString(); }
};

TEST_F(PickerMeasurePageTest, SeriesOfThreeReadingsAveragesAndValidateMakesItTheColour) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  d->Readings = {TScriptedSpectro::Lab(40, 10, -20), TScriptedSpectro::Lab(50, 10, -20),
                 TScriptedSpectro::Lab(60, 10, -20)};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.MultipleCheck()->setChecked(true);
  // The mean of L is (40 + 50 + 60) / 3 = 50. The reading label shows the last reading, 60, while
  // the panel shows the mean, so the two differ on purpose.
  for (int i = 0; i < 3; ++i) page.MeasureButton()->click();
  EXPECT_EQ(Label(page.CounterLabel()), "3 measures");
  EXPECT_EQ(Label(page.ReadingLabel()), "L=60.00   a=10.00   b=-20.00   ");
  const TRGBBytes expected = ScreenColourOf(DisplayProfile.get(), 50, 10, -20);
  EXPECT_EQ(PanelColour(page.MeasuredPanel()), QColor(expected.R, expected.G, expected.B));
  // Nothing changes the picker's colour before "Valider".
  EXPECT_EQ(form.CurrentColour(), DecodePickerLab({128, 128, 128}));

  page.ValidateButton()->click();
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{50, 10, -20}));
  // The slider counts in tenths, so L = 50 stands at 500.
  EXPECT_EQ(form.SliderL()->value(), 500);
  EXPECT_EQ(Label(page.CounterLabel()), "");
  // Validating empties the series, which is why a second press finds nothing to take.
  EXPECT_EQ(page.Series().Count(), 0);
  // "Valider" again without a reading leaves the colour alone.
  form.SetCurrentColour({20, 0, 0});
  page.ValidateButton()->click();
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{20, 0, 0}));
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(PickerMeasurePageTest, YarnReadingsAreLightenedAndSingleReadingsStartNewSeries) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  // With yarn ticked, 97 + 5 = 102 is capped at 100. Without it, 40 and 60 join that reading in a
  // series of three. Once "multiple" is unticked, 30 replaces them all.
  d->Readings = {TScriptedSpectro::Lab(97, 0, 0), TScriptedSpectro::Lab(40, 0, 0), TScriptedSpectro::Lab(60, 0, 0),
                 TScriptedSpectro::Lab(30, 0, 0)};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.YarnCheck()->setChecked(true);
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Reading(0).X, 100);
  // A single reading is held as a series of one, but the counter stays blank outside multiple
  // mode.
  EXPECT_EQ(Label(page.CounterLabel()), "");
  page.YarnCheck()->setChecked(false);
  page.MultipleCheck()->setChecked(true);
  // A series grows from the reading on show.
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Count(), 2);
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Count(), 3);
  EXPECT_EQ(Label(page.CounterLabel()), "3 measures");
  page.MultipleCheck()->setChecked(false);
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Count(), 1);
  EXPECT_EQ(page.Series().Average().X, 30);
}

TEST_F(PickerMeasurePageTest, FailedReadingLeavesTheSeriesAndSaysError) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  // The second press gets the failure. It must add nothing to the series, so the count and its
  // label stay at 1, and the user sees one message.
  d->Readings = {TScriptedSpectro::Lab(40, 0, 0), TScriptedSpectro::Failure()};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.MultipleCheck()->setChecked(true);
  page.MeasureButton()->click();
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Count(), 1);
  EXPECT_EQ(Label(page.CounterLabel()), "1 measures");
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"Error"});
}

TEST_F(PickerMeasurePageTest, EyeOneReadingsCarryTheirSpectrumIntoThePicker) {
  // No instrument button is pressed, because the page starts on EyeOne. The true argument makes
  // the scripted device one that delivers spectra.
  TScriptedSpectro* d = InstallScripted(TSpectroKind::EyeOne, true);
  const auto first = MeasurePageSpectrum(0.2f, 0.6f), second = MeasurePageSpectrum(0.4f, 0.4f);
  d->Readings = {TScriptedSpectro::OfSpectrum(first), TScriptedSpectro::OfSpectrum(second)};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.MultipleCheck()->setChecked(true);
  page.MeasureButton()->click();
  page.MeasureButton()->click();
  float L1, a1, b1, L2, a2, b2;
  ASSERT_TRUE(SpectrumToLab(first, L1, a1, b1));
  ASSERT_TRUE(SpectrumToLab(second, L2, a2, b2));
  // Lab values and spectra are averaged separately. L* is not linear in reflectance, so the Lab of
  // the mean spectrum would not in general equal this mean of two Labs.
  EXPECT_NEAR(page.Series().Average().X, (L1 + L2) / 2, 1e-4);
  // The mean spectrum reaches the form as readings come in, before validation. Sample 0 is (0.2 +
  // 0.4) / 2 = 0.3, and sample 30, in the upper half, is (0.6 + 0.4) / 2 = 0.5.
  ASSERT_NE(form.CurrentSpectrum(), nullptr);
  EXPECT_FLOAT_EQ(form.CurrentSpectrum()->Sample(0), 0.3f);
  EXPECT_FLOAT_EQ(form.CurrentSpectrum()->Sample(30), 0.5f);
  page.ValidateButton()->click();
  EXPECT_NEAR(double(form.CurrentColour().L), (double(L1) + double(L2)) / 2, 1e-6);
  EXPECT_FLOAT_EQ(form.CurrentSpectrum()->Sample(0), 0.3f);
}

TEST_F(PickerMeasurePageTest, AutomaticMeasurementPollsUntilStoppedAndOkStopsIt) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::EyeOne, true);
  d->Readings = {TScriptedSpectro::OfSpectrum(MeasurePageSpectrum(0.5f, 0.5f)), TScriptedSpectro::Failure(),
                 TScriptedSpectro::OfSpectrum(MeasurePageSpectrum(0.5f, 0.5f))};
  // One entry per poll: the first finds no press and takes nothing, the second takes a reading,
  // the third meets the failure, and the fourth takes the last reading. That makes two readings,
  // and it shows that a failure does not end the loop.
  d->Presses = {false, true, true, true};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  // Enabled only once connected.
  EXPECT_FALSE(page.AutoButton()->isEnabled());
  // Calibrating connects the instrument as well, and that is what enables the automatic button.
  page.CalibrateButton()->click();
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"Place Spectro on the White Tile"});
  ASSERT_TRUE(page.AutoButton()->isEnabled());
  page.MultipleCheck()->setChecked(true);
  page.AutoButton()->click();
  ASSERT_TRUE(page.Automatic());
  ASSERT_TRUE(d->Looping());
  // Polling by direct call gives exactly four polls, without waiting on the event loop.
  for (int i = 0; i < 4; ++i) page.PollAutomatic();
  EXPECT_EQ(page.Series().Count(), 2);
  EXPECT_EQ(Label(page.CounterLabel()), "2 measures");
  // Automatic readings leave the reading label alone.
  EXPECT_EQ(Label(page.ReadingLabel()), "");
  EXPECT_EQ(ui_.Messages.back(), "Error");
  // Closing with OK has to end the loop on both sides, the page's own state and the device.
  form.OkButton()->click();
  EXPECT_FALSE(page.Automatic());
  EXPECT_FALSE(d->Looping());
}

// An instrument without spectra loops on its Lab readings.
TEST_F(PickerMeasurePageTest, AutomaticMeasurementWithoutSpectraTakesLabReadings) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  d->Readings = {TScriptedSpectro::Lab(97, 5, 6)};
  d->Presses = {true};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.YarnCheck()->setChecked(true);
  page.CalibrateButton()->click();
  page.AutoButton()->click();
  ASSERT_TRUE(page.Automatic());
  page.PollAutomatic();
  ASSERT_EQ(page.Series().Count(), 1);
  // Yarn lightening applies to automatic readings too: L goes from 97 to the cap of 100, while a
  // and b are untouched. A reading without a spectrum leaves the form with none.
  EXPECT_EQ(page.Series().Reading(0), (TSingleTriplet{100, 5, 6}));
  EXPECT_EQ(form.CurrentSpectrum(), nullptr);
  // Another instrument chosen: the loop ends with the old one.
  page.InstrumentButton(TPickerInstrument::EyeOne)->click();
  EXPECT_FALSE(page.Automatic());
  // Choosing another instrument only drops the old device; the new one is not connected until it
  // is needed.
  EXPECT_EQ(page.Device(), nullptr);
}

TEST_F(PickerMeasurePageTest, WithoutADriverTheMessageShowsAndNothingChanges) {
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  const TPickerLab before = form.CurrentColour();
  page.MeasureButton()->click();
  page.CalibrateButton()->click();
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.MeasureButton()->click();
  // Three presses give three equal messages: measure and calibrate on the starting instrument,
  // then measure on the other. Choosing the instrument reports nothing by itself.
  const std::string text = "Cannot initialize Spectrocolorimeter\nNo spectrophotometer driver is installed";
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{text, text, text}));
  EXPECT_EQ(page.Device(), nullptr);
  EXPECT_FALSE(page.AutoButton()->isEnabled());
  EXPECT_EQ(page.Series().Count(), 0);
  EXPECT_EQ(form.CurrentColour(), before);

  // A driver that finds no instrument: the plain message.
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  d->ConnectAnswer = false;
  ui_.Messages.clear();
  page.MeasureButton()->click();
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"Cannot initialize Spectrocolorimeter"});
}

TEST_F(PickerMeasurePageTest, TypedReadingsGoThroughTheConversionFileOrAreRefused) {
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.InstrumentButton(TPickerInstrument::DataColor)->click();
  EXPECT_FALSE(page.CalibrateButton()->isEnabled());
  // No typed reading is prepared here: without a conversion the page must refuse before opening
  // its dialog, which would otherwise block the test.
  page.MeasureButton()->click();
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"DataColor <-> EyeOne conversion file not found!"});
  EXPECT_EQ(page.Series().Count(), 0);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("SF600.cmi").toStdString();
  // The file is made with the same pass phrase that LoadConversion receives below; the later load
  // with another phrase relies on that difference.
  ASSERT_TRUE(WriteFileAtomic(file, CmiFile(CmiCompressedBody(CmiPointStream(0, 0, 0)), "Phrase7")));
  ui_.Messages.clear();
  page.LoadConversion(file, "Phrase7");
  ASSERT_TRUE(page.HasConversion());
  page.YarnCheck()->setChecked(true);
  page.MultipleCheck()->setChecked(true);
  // Readings at the ends of the ranges are moved in by 0.1: 100 becomes 99.9, 128 becomes 127.9
  // and -127 becomes -126.9. A value just inside, 99.95, stays as typed. Yarn is ticked, yet
  // neither L is raised by 5, so typed readings are not lightened.
  MeasurePageTypeReadings(100, 128, -127);
  page.MeasureButton()->click();
  MeasurePageTypeReadings(99.95, 0, 0);
  page.MeasureButton()->click();
  ASSERT_EQ(page.Series().Count(), 2);
  EXPECT_FLOAT_EQ(page.Series().Reading(0).X, 99.9f);
  EXPECT_FLOAT_EQ(page.Series().Reading(0).Y, 127.9f);
  EXPECT_FLOAT_EQ(page.Series().Reading(0).Z, -126.9f);
  EXPECT_FLOAT_EQ(page.Series().Reading(1).X, 99.95f);
  EXPECT_TRUE(ui_.Messages.empty());

  // Another pass phrase: the file is refused and typed readings with it.
  page.LoadConversion(file, "Wrong77");
  EXPECT_FALSE(page.HasConversion());
  EXPECT_EQ(ui_.Messages.size(), 1u);
  page.MeasureButton()->click();
  EXPECT_EQ(ui_.Messages.back(), "DataColor <-> EyeOne conversion file not found!");
  EXPECT_EQ(page.Series().Count(), 2);
}

TEST_F(PickerMeasurePageTest, MeasurePageScreenshot) {
  TScriptedSpectro* d = InstallScripted(TSpectroKind::SpectroCam);
  d->Readings = {TScriptedSpectro::Lab(55, 30, 20), TScriptedSpectro::Lab(57, 32, 18)};
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  form.Pages()->setCurrentWidget(&page);
  page.InstrumentButton(TPickerInstrument::SpectroCam)->click();
  page.MultipleCheck()->setChecked(true);
  page.MeasureButton()->click();
  page.MeasureButton()->click();
  form.show();
  // Lets the pending layout and paint events run, so that the picture shows the form in its final
  // state.
  QApplication::processEvents();
  const QString dir = WEAVE_SCREENSHOT_DIR;
  QDir().mkpath(dir);
  const QImage shot = form.grab().toImage();
  EXPECT_TRUE(shot.save(dir + "/picker-measure-page.png"));
  // The page shows both readings counted, the last one, and their mean in the panel.
  EXPECT_EQ(Label(page.CounterLabel()), "2 measures");
  EXPECT_EQ(Label(page.ReadingLabel()), "L=57.00   a=32.00   b=18.00   ");
  const TRGBBytes mean = ScreenColourOf(DisplayProfile.get(), 56, 31, 19);
  // grab() draws the whole form, so the panel's centre has to be mapped into the form's
  // coordinates before the pixel is read. The colour expected there is the mean: (55 + 57) / 2 =
  // 56, then 31 and 19.
  const QPoint centre = page.MeasuredPanel()->mapTo(&form, page.MeasuredPanel()->rect().center());
  EXPECT_EQ(shot.pixelColor(centre), QColor(mean.R, mean.G, mean.B)) << "the panel as the picture shows it";
}

// The first instrument through the peer that speaks spotread's dialogue.
void RegisterSpotreadPeer(std::vector<std::string> args) {
  TSpectroRegistry::Instance().Register(TSpectroKind::EyeOne, [args] {
    return std::make_unique<TArgyllSpectro>(FAKE_SPOTREAD, args, TArgyllLimits{5000, 5000, 5000});
  });
}

TEST_F(PickerMeasurePageTest, ReadingsThroughSpotreadBecomeThePickersColour) {
  // The peer's 20, 50 and 80 are percentages; the check below rebuilds them as flat spectra at
  // 0.2, 0.5 and 0.8.
  RegisterSpotreadPeer({"--flat", "20,50,80"});
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.CalibrateButton()->click();
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"Place Spectro on the White Tile"});
  ui_.Messages.clear();
  page.MultipleCheck()->setChecked(true);
  page.YarnCheck()->setChecked(true);
  for (int i = 0; i < 3; ++i) page.MeasureButton()->click();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(ui_.Messages.empty()) << ui_.Messages.front();
  EXPECT_EQ(Label(page.CounterLabel()), "3 measures");
  // Each grey's L* from its spectrum, lightened by 5 for yarn, at most 100.
  float expected = 0;
  // Each reading is lightened and capped before it is averaged. Capping the mean instead would
  // give another result whenever one reading passed 100.
  for (float r : {0.2f, 0.5f, 0.8f}) {
    float L, a, b;
    ASSERT_TRUE(SpectrumToLab(MeasurePageSpectrum(r, r), L, a, b));
    expected += std::min(L + 5, 100.0f) / 3;
  }
  page.ValidateButton()->click();
  EXPECT_NEAR(form.CurrentColour().L, expected, 1e-3);
  EXPECT_EQ(Label(page.CounterLabel()), "");
  // Takes the driver out again, because other tests expect to find no driver installed.
  TSpectroRegistry::Instance().Unregister(TSpectroKind::EyeOne);
}

TEST_F(PickerMeasurePageTest, AnUnpluggedSpotreadSaysWhyAndKeepsTheSeries) {
  // The instrument drops out after one reading, so the first press succeeds and the second fails.
  RegisterSpotreadPeer({"--unplug", "1"});
  TCPickerForm form;
  TPickerMeasurePage& page = *form.MeasurePage();
  page.CalibrateButton()->click();
  page.MultipleCheck()->setChecked(true);
  page.MeasureButton()->click();
  // Removes the prompt left by calibration, so that the single message counted below is the
  // failure's.
  ui_.Messages.clear();
  page.MeasureButton()->click();
  EXPECT_EQ(page.Series().Count(), 1);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  // rfind with position 0 tests for a prefix, which leaves the rest of the driver's explanation
  // free to vary.
  EXPECT_EQ(ui_.Messages[0].rfind("Error\nthe instrument was disconnected", 0), 0u) << ui_.Messages[0];
  TSpectroRegistry::Instance().Unregister(TSpectroKind::EyeOne);
}
