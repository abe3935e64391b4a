/*
 * Drives the colour picker dialog through its own widgets and compares the colour it shows with
 * PickerLabColour, the shared byte triple that gives the form its opening colour and receives the
 * changes. Settings, chart table and opening colour are put in place before a form is built,
 * because the form takes them up at that moment. Colours exist in two forms, Lab numbers inside
 * the form and encoded bytes outside it, so many checks look at both. Where a call runs a modal
 * dialog, a zero-delay timer queued beforehand does the clicking from inside that dialog's event
 * loop.
 */
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/PickerMeasurePage.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "colour/ui/VisuGamutF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "PickerUiFixture.h"

namespace {

// Gives the bytes expected for one cell of a standard hue chart with n rows, computed by the chart
// code itself, so the tests hold no copied colour values.
TLabBytes PickerCellBytes(int n, int hue, int row, int column) { return StandardHueCell(n, hue, row, column).Bytes(); }

}  // namespace

using CPickerFTest = TPickerUiFixture;

TEST_F(CPickerFTest, OpensOnTheCallersColourWithWhiteAlarmCodes) {
  // Must come before the form is built, since the constructor reads it. Byte 255 decodes to L* 100
  // and byte 128 to a neutral a* or b* of 0.
  PickerLabColour = {255, 128, 128};
  TCPickerForm form;
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{100, 0, 0}));
  // Sliders hold whole tenths of a unit: L* 100 stands at 1000, and the a* and b* limits of 127
  // stand at 1270.
  EXPECT_EQ(form.SliderL()->value(), 1000);
  EXPECT_EQ(form.SliderA()->value(), 0);
  EXPECT_EQ(form.GradientStep(), 2.0L);
  EXPECT_EQ(form.SpinA()->Text(), "0");
  EXPECT_EQ(form.SliderA()->minimum(), -1270);
  EXPECT_EQ(form.SliderB()->maximum(), 1270);
  // Little CMS fills in cmsMAXCHANNELS values, so the array needs that full size although three
  // channels are checked. 0xFFFF in each of the three is white.
  cmsUInt16Number alarm[cmsMAXCHANNELS] = {};
  cmsGetAlarmCodes(alarm);
  EXPECT_EQ(alarm[0], 0xFFFF);
  EXPECT_EQ(alarm[1], 0xFFFF);
  EXPECT_EQ(alarm[2], 0xFFFF);
  EXPECT_EQ(form.Pages()->count(), 5);
  EXPECT_EQ(form.Pages()->widget(4), form.MeasurePage());
}

TEST_F(CPickerFTest, SlidersAndTypedValuesSetTheColourHandedBack) {
  TCPickerForm form;
  // Moving a slider is enough to change the colour: 750 tenths become L* 75, and the text and the
  // shared bytes follow without an OK.
  form.SliderL()->setValue(750);
  EXPECT_EQ(form.CurrentColour().L, 75.0L);
  EXPECT_EQ(form.SpinL()->Text(), "75");
  EXPECT_EQ(PickerLabColour[0], EncodeLabL(75));

  // A typed a* of 130 is held to 127, so the colour handed back is the one shown.
  form.SpinA()->SetValueText("130");
  form.OkA()->click();
  EXPECT_EQ(form.CurrentColour().A, 127.0L);
  EXPECT_EQ(form.SliderA()->value(), 1270);
  EXPECT_EQ(form.SpinA()->Text(), "127");
  // The held value 127 encodes as 127 + 128 = 255, the top of the byte. An unheld 130 would have
  // needed 258.
  EXPECT_EQ(PickerLabColour[1], 255);

  // A typed value keeps its own precision.
  form.SpinB()->SetValueText("-12.34");
  form.OkB()->click();
  EXPECT_EQ(form.CurrentColour().B, -12.34L);
  // The slider can show tenths only, so -12.34 stands at -123. The colour must not be read back
  // from the slider here, or it would become -12.3.
  EXPECT_EQ(form.SliderB()->value(), -123);

  // Letters: a* shows them and changes nothing; L* and b* do nothing.
  const TPickerLab before = form.CurrentColour();
  form.SpinA()->SetValueText("abc");
  form.OkA()->click();
  form.SpinL()->SetValueText("xyz");
  form.OkL()->click();
  EXPECT_EQ(form.CurrentColour(), before);
  // The exact list matters: one message from the a* box, and none from the L* box although it was
  // confirmed with letters too.
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{"abc"});
}

TEST_F(CPickerFTest, ThreeTypedValuesAreAllKeptWhicheverBoxConfirmsThem) {
  // Typed one after the other, confirmed by one box's OK, or by the dialog's OK.
  for (bool dialogOk : {false, true}) {
    TCPickerForm form;
    form.SpinL()->SetValueText("40");
    form.SpinA()->SetValueText("20");
    form.SpinB()->SetValueText("-30");
    // Both routes have to read the three boxes before any of them is refreshed. Confirming b*
    // alone must not put the old L* and a* back over the typed 40 and 20.
    if (dialogOk)
      form.accept();
    else
      form.OkB()->click();
    EXPECT_EQ(form.CurrentColour(), (TPickerLab{40, 20, -30})) << dialogOk;
    EXPECT_EQ(form.SpinL()->Text(), "40");
    EXPECT_EQ(form.SpinA()->Text(), "20");
    EXPECT_EQ(PickerLabColour, (TLabBytes{EncodeLabL(40), EncodeLabAB(20), EncodeLabAB(-30)})) << dialogOk;
  }
}

TEST_F(CPickerFTest, GamutWarningsAndPanelsFollowTheColour) {
  TCPickerForm form;
  // A mid grey is printable and displayable, so the selected and the nearest printable colour
  // coincide and the two panels match.
  form.SetCurrentColour({50, 0, 0});
  EXPECT_TRUE(form.View().PrinterInGamut);
  EXPECT_TRUE(form.View().DisplayInGamut);
  EXPECT_FALSE(form.WarningBox()->PrinterWarning() || form.WarningBox()->DisplayWarning());
  EXPECT_EQ(PanelColour(form.SelectedPanel()), PanelColour(form.PrintablePanel()));
  EXPECT_EQ(form.DeltaEColours()[0], TDeltaELabelColour::Black);

  // Strong a* and b* at L* 50 fall outside both gamuts, which turns on both warnings and separates
  // the two panels.
  form.SetCurrentColour({50, 120, -120});
  EXPECT_FALSE(form.View().PrinterInGamut);
  EXPECT_FALSE(form.View().DisplayInGamut);
  EXPECT_TRUE(form.WarningBox()->PrinterWarning() && form.WarningBox()->DisplayWarning());
  EXPECT_NE(PanelColour(form.SelectedPanel()), PanelColour(form.PrintablePanel()));
  EXPECT_EQ(form.DeltaEColours()[0], TDeltaELabelColour::Red);
  // Checks the palette of the label as well as the form's own record, so a state that is computed
  // but not carried to the widget is caught.
  EXPECT_EQ(form.DeltaELabels()[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Compares the end of the text only, because a caption stands in front of the values.
  EXPECT_TRUE(form.NearestLabel()->text().endsWith(QString::fromStdString(form.View().NearestValues)));
}

TEST_F(CPickerFTest, ChartCodesSelectTheirCellOrAreRefused) {
  TCPickerForm form;
  auto enter = [&](const char* code) {
    form.CodeEdit()->setText(code);
    form.CodeButton()->click();
  };
  // A code is a page number, a column letter and a row letter. Page 61 is the grey page, whose
  // first cell is white.
  enter("61AA");
  EXPECT_EQ(PickerLabColour, (TLabBytes{255, 128, 128}));
  EXPECT_EQ(form.SliderL()->value(), 1000);
  // Lower-case letters are accepted. Page 1 is hue index 0, and AA is column 0, row 0 of the
  // 12-row chart.
  enter("1aa");
  EXPECT_EQ(PickerLabColour, PickerCellBytes(12, 0, 0, 0));
  EXPECT_EQ(form.CurrentColour(), DecodePickerLab(PickerCellBytes(12, 0, 0, 0)));
  const TPickerLab before = form.CurrentColour();
  enter("63AA");
  enter("0AA");
  enter("12");
  enter("");
  EXPECT_EQ(form.CurrentColour(), before);
  // Four unusable entries leave three messages, so one of them is refused without a word. The
  // colour must survive all four.
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{form.Text("IDS_93", ""), form.Text("IDS_93", ""),
                                                     form.Text("IDS_97", "")}));
}

TEST_F(CPickerFTest, ChartCellsUnderThePointerAndClicked) {
  TCPickerForm form;
  ASSERT_FALSE(form.OptimizedMode());
  EXPECT_EQ(form.PageList()->count(), 361);
  EXPECT_EQ(form.ChartCaption()->text().toStdString(), form.Text("IDS_16", ""));
  // With 12 rows a cell is 20 pixels wide, so the point (5, 5) lies in column 0, row 0. Pointing
  // fills the labels without a click.
  form.ChartPointerMoved(5, 5);
  EXPECT_EQ(form.CodeLabel()->text(), "1AA");
  EXPECT_EQ(form.ValueLabels()[0]->text(), " L : 92");
  EXPECT_EQ(form.ValueLabels()[1]->text(), " A : 11");

  form.RowSpin()->setValue(7);
  EXPECT_EQ(form.ChartCellPixels(), 34);
  // Seven cells of 34 pixels cover x from 0 to 237. Pixel 238 is the first one past the chart and
  // gives no cell.
  EXPECT_FALSE(form.ChartCellAt(238, 5));
  EXPECT_TRUE(form.ChartCellAt(237, 5));

  // A masked cell clicked gives its real colour.
  form.RowSpin()->setValue(12);
  form.MaskCheck()->setChecked(true);
  const TLabBytes vivid = PickerCellBytes(12, 0, 0, 11);
  // Without a cell that really is out of the printer's gamut the mask would not cover it, and the
  // click below would prove nothing.
  ASSERT_FALSE(PrinterProfile->IsLabBytesInGamut(vivid[0], vivid[1], vivid[2]));
  // The middle of column 11 in row 0: 11 x 20 + 10 = 230 across and 10 down.
  const QPointF at(11 * 20 + 10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, form.ChartArea()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(form.ChartArea(), &press);
  EXPECT_EQ(PickerLabColour, vivid);
  EXPECT_EQ(form.CurrentColour(), DecodePickerLab(vivid));
  EXPECT_EQ(form.CodeLabel()->text().toStdString(), form.Text("IDS_26", "") + "12" + form.Text("IDS_27", "") + "1");

  // The grey chart hides the list; 16 rows carry the grey page's codes.
  form.GreyCheck()->setChecked(true);
  // Uses isHidden because the form is never shown here: isVisible would be false for the list
  // whether or not it had been hidden.
  EXPECT_TRUE(form.PageList()->isHidden());
  form.RowSpin()->setValue(16);
  // Sixteen rows make 15-pixel cells, so x 16 is already in column 1, letter B, while y 0 stays in
  // row A.
  form.ChartPointerMoved(16, 0);
  EXPECT_EQ(form.CodeLabel()->text(), "61BA");
  EXPECT_EQ(form.ChartCellAt(0, 0), (TLabBytes{255, 128, 128}));
}

TEST_F(CPickerFTest, OptimizedModeShowsTheChartFilePagesOrTheStandardOnesWithoutIt) {
  DM().Settings.OptimizedColourChart = true;
  {
    TCPickerForm form;  // no chart loaded: the standard charts
    EXPECT_FALSE(form.OptimizedMode());
    EXPECT_EQ(form.PageList()->count(), 361);
  }
  std::vector<std::uint8_t> chart(ChartFileBytes, 128);
  // Page 2 (code 2), column B, row C.
  chart[768 + (2 * 16 + 1) * 3] = 200;
  DM().ColourChartTable = chart;
  // Built after the table is stored, since the choice between chart file and standard charts is
  // already visible once the form exists.
  TCPickerForm form;
  EXPECT_TRUE(form.OptimizedMode());
  EXPECT_EQ(form.PageList()->count(), 60);
  EXPECT_TRUE(form.RowSpin()->isHidden());
  EXPECT_EQ(form.ChartCaption()->text().toStdString(), form.Text("IDS_19", ""));
  form.CodeEdit()->setText("2BC");
  form.CodeButton()->click();
  EXPECT_EQ(PickerLabColour, (TLabBytes{200, 128, 128}));
  form.PageList()->setCurrentRow(1);
  // Chart file cells are 15 pixels wide, so column 1 and row 2, each 3 pixels in, give the point
  // (18, 33).
  EXPECT_EQ(form.ChartCellAt(1 * 15 + 3, 2 * 15 + 3), (TLabBytes{200, 128, 128}));
  form.ChartPointerMoved(1 * 15 + 3, 2 * 15 + 3);
  EXPECT_EQ(form.CodeLabel()->text(), "2BC");
  auto nearest = form.FindNearestChartCell(DecodeLabL(200), 0, 0, true);
  ASSERT_TRUE(nearest);
  // The position counts from zero: page 1, column 1, row 2 is the cell written 2BC. It is the one
  // cell of the chart whose L* byte is 200.
  EXPECT_EQ(*nearest, (TChartPosition{1, 1, 2}));
}

TEST_F(CPickerFTest, EditLabColourHandsBackTheColourAfterOkOnly) {
  TLabBytes lab{128, 128, 128};
  bool secondRefused = false;
  // EditLabColour does not return until the dialog closes, so the steps are queued first and run
  // inside its event loop. Queued after the call, they would never run.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(CPickerForm, nullptr);
    TLabBytes other{1, 2, 3};
    // While one picker is open a second request must fail at once, without opening another dialog.
    secondRefused = !EditLabColour(other);
    CPickerForm->SliderL()->setValue(300);
    // The shared bytes change while the dialog is still open. The caller's own bytes are a
    // separate matter, checked after the call returns.
    EXPECT_EQ(PickerLabColour[0], EncodeLabL(30));
    CPickerForm->CodeEdit()->setText("61AB");
    CPickerForm->CodeButton()->click();
    CPickerForm->NameEdit()->setText("Ecru");
    const QDir dir(WEAVE_SCREENSHOT_DIR);
    QDir().mkpath(dir.path());
    CPickerForm->Pages()->setCurrentIndex(0);
    // Each chart's caption fits under its thumbnail, inside its row.
    auto* charts = CPickerForm->findChild<QListWidget*>("ChartList");
    ASSERT_NE(charts, nullptr);
    ASSERT_GT(charts->count(), 1);
    const QRect first = charts->visualItemRect(charts->item(0));
    EXPECT_GE(first.height(), 51 + charts->fontMetrics().height()) << "the caption below the thumbnail is cut";
    CPickerForm->grab().save(dir.filePath("colour-picker-charts.png"));
    CPickerForm->Pages()->setCurrentIndex(1);
    CPickerForm->SetCurrentColour({60, 70, -90});
    CPickerForm->grab().save(dir.filePath("colour-picker-selector.png"));
    // Goes back to cell 61AB by index, page 60, column 0, row 1. Otherwise OK would hand back the
    // colour set for the screenshot.
    CPickerForm->SelectChartCell(60, 0, 1);
    CPickerForm->OkButton()->click();
  });
  ASSERT_TRUE(EditLabColour(lab));
  EXPECT_TRUE(secondRefused);
  EXPECT_EQ(CPickerForm, nullptr);
  // 61AB: L* Trunc((255 - 16) x 100 / 255 + 0.5) = 94.
  EXPECT_EQ(lab, (TLabBytes{EncodeLabL(94), 128, 128}));
  EXPECT_EQ(PickedColourName, "Ecru");

  TLabBytes kept{10, 20, 30};
  QTimer::singleShot(0, [] {
    // The colour is changed before Cancel, so the unchanged bytes show that the edit was dropped
    // and not merely that nothing happened.
    CPickerForm->SliderL()->setValue(900);
    CPickerForm->CancelButton()->click();
  });
  EXPECT_FALSE(EditLabColour(kept));
  EXPECT_EQ(kept, (TLabBytes{10, 20, 30}));
  EXPECT_EQ(CPickerForm, nullptr);
}

TEST_F(CPickerFTest, ProfileShowsThePrinterGamutWithTheColourOrNothingWithoutAPrinter) {
  TCPickerForm form;
  form.SetCurrentColour({50, 120, -120});
  TCMProfile* shown = nullptr;
  QTimer::singleShot(0, [&] {
    ASSERT_NE(VisuGamutForm, nullptr);
    // The profile is noted while the window is open, because VisuGamutForm is of no use once it
    // has closed. Only the pointer is compared afterwards.
    shown = VisuGamutForm->CurrentProfile();
    VisuGamutForm->close();
  });
  form.ProfileButton()->click();
  EXPECT_EQ(shown, PrinterProfile.get());

  PrinterProfile.reset();
  // No timer is queued this time, so a modal window opened here would have nothing to close it and
  // the test would hang.
  form.ProfileButton()->click();  // returns at once: nothing to show
  EXPECT_EQ(VisuGamutForm, nullptr);
}

TEST_F(CPickerFTest, ShippedChartShowsItsPagesInOptimizedMode) {
  const std::string file = TDM::FindColourChartFile("LABChart.crt", BuildResourcesFolder());
  ASSERT_FALSE(file.empty());
  // The second argument caps the read at 1 MiB (1 << 20).
  auto bytes = ReadFileBytes(file, 1 << 20);
  ASSERT_TRUE(bytes);
  DM().Settings.OptimizedColourChart = true;
  DM().ColourChartTable = *bytes;
  TCPickerForm form;
  ASSERT_TRUE(form.OptimizedMode());
  form.Pages()->setCurrentIndex(0);
  form.PageList()->setCurrentRow(20);
  // Column 7 is H and row 3 is D. List row 20 is page code 21, as codes start at 1.
  form.ChartPointerMoved(7 * 15 + 2, 3 * 15 + 2);
  EXPECT_EQ(form.CodeLabel()->text(), "21HD");
  const QDir dir(WEAVE_SCREENSHOT_DIR);
  QDir().mkpath(dir.path());
  form.grab().save(dir.filePath("colour-picker-optimized-chart.png"));
  EXPECT_EQ(form.PageList()->count(), 60);
  EXPECT_EQ(form.PageList()->item(59)->text().toStdString(), form.Text("IDS_13", "") + "60");
}

TEST_F(CPickerFTest, EnterInTheCodeFieldOrASpinBoxAppliesItAndKeepsThePickerOpen) {
  TCPickerForm form;
  // The form has to be visible here: the checks tell an applied value from an accepted dialog by
  // whether the window is still open.
  form.show();
  auto pressEnter = [](QWidget* w) {
    w->setFocus();
    // A key press that a field does not accept travels up to the dialog, where Enter triggers the
    // default button. The code field and the spin boxes must therefore consume it themselves.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  };
  form.Pages()->setCurrentIndex(0);
  form.CodeEdit()->setText("61AA");
  pressEnter(form.CodeEdit());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(PickerLabColour, (TLabBytes{255, 128, 128}));

  form.Pages()->setCurrentIndex(1);
  form.SpinL()->SetValueText("40");
  pressEnter(form.SpinL());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.CurrentColour().L, 40.0L);

  pressEnter(form.NameEdit());  // elsewhere Enter is OK
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}
