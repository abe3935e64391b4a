/*
 * Runs the colourway wizard on a small woven fabric, from counting the possible rearrangements to
 * adding the ticked ones to the document as new colourways. A run goes on in the background of the
 * event loop: starting it returns at once, thumbnails arrive while events are processed, and a
 * helper waits for the end. The document, the wizard and the open colourway editor share the same
 * data module, so accepted proposals must show up in the editor as well.
 */
#include "colourtools/ui/ColorwayWizardF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include "../../support/MainWindowFixture.h"
#include "colourtools/ui/CheckThumbList.h"
#include "colourtools/ui/ColourwayGrid.h"
#include "colourtools/ui/VarianteF.h"
#include "document/formats/VirtualYarnPicture.h"

namespace {

// A woven fabric of one colourway: warp A B C over a 3 x 2 weave card, weft
// A B, virtual yarns of three colours in the warp and two in the weft.
struct ColorwayWizardFixture : WindowFixture {
  void SetUp() override {
    // Comes first, because the main window and the data module used below belong to the base
    // fixture.
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.ColourwayCount = 1;
    d.CurrentColourway = 0;
    d.JacquardMode = true;
    d.WarpRepeat = 3;
    // Gives each end of the repeat its own slot, 0, 1, 2 for A B C. The sequence is then repeated,
    // which needs WarpRepeat to be set already.
    for (int e = 0; e < 3; ++e) d.WarpSequence[e] = std::uint8_t(e);
    dm.RepeatWarpSequence();
    d.WeftRepeat = 2;
    d.WeftSequence[0] = 0;
    d.WeftSequence[1] = 1;
    dm.RepeatWeftSequence();
    d.WeaveMatrix = {{0, 1, 1}, {1, 0, 0}};
    d.WarpFinishedDensity = 20;
    d.WeftFinishedDensity = 20;
    d.WarpColourCount = 3;
    d.WeftColourCount = 2;
    const TColor warp[] = {RGBColor(200, 30, 30), RGBColor(30, 160, 60), RGBColor(40, 60, 200)};
    const TColor weft[] = {RGBColor(240, 220, 80), RGBColor(30, 30, 30)};
    for (int s = 0; s < 3; ++s) {
      InitVirtualYarn(d.WarpYarnParams[0][s], cuNm, 1, warp[s], "Coton", 30);
      d.WarpYarnFiles[0][s] = "Chaine " + std::to_string(s + 1);
      // The stored colour of colourway 0 and the colour in use are set alike, so the source
      // colourway is consistent.
      d.ColourwayWarpColours[0][s] = d.WarpColours[std::size_t(s)] = warp[s];
    }
    for (int s = 0; s < 2; ++s) {
      InitVirtualYarn(d.WeftYarnParams[0][s], cuNm, 1, weft[s], "Coton", 30);
      d.WeftYarnFiles[0][s] = "Trame " + std::to_string(s + 1);
      d.ColourwayWeftColours[0][s] = d.WeftColours[std::size_t(s)] = weft[s];
    }
    dm.Settings.ThreadCount = 2;
    Act("ActVar")->setEnabled(true);  // as with a fabric open
    // Lets the actions work out again whether they are enabled, now that the document holds a
    // colourway.
    form->Actions().RunUpdates();
  }
  void TearDown() override {
    // The tool windows are closed, and their pending events handled, while the main window and its
    // data still exist.
    if (ColorwayWizardForm) ColorwayWizardForm->close();
    if (VarianteForm) VarianteForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // Processes events while waiting, since the run cannot finish without them, and gives up after
  // 20 seconds. The ASSERT leaves this helper only; the calling test is marked as failed but
  // continues.
  static void WaitForTheRun(TColorwayWizardForm* wizard) {
    QElapsedTimer t;
    t.start();
    while (wizard->Running() && t.elapsed() < 20000) QApplication::processEvents();
    ASSERT_FALSE(wizard->Running());
  }
};

TEST_F(ColorwayWizardFixture, TheRunDrawsEveryProposalAndTheTickedOnesBecomeColourways) {
  Run("ActVar");
  ASSERT_TRUE(VarianteForm);
  Run("ActColorwayWizard");
  QApplication::processEvents();
  TColorwayWizardForm* wizard = ColorwayWizardForm;
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->ChaineListbox()->count(), 3);
  EXPECT_EQ(wizard->TrameListBox()->count(), 2);
  // At first the warp alone is rearranged: three free slots give 3! = 6.
  EXPECT_EQ(wizard->NBPropLabel()->text(), "6 possibiltés possible");

  // Slot A blocked: two warp proposals.
  wizard->ChaineListbox()->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(wizard->NBPropLabel()->text(), "2 possibiltés possible");
  wizard->ChaineListbox()->item(0)->setCheckState(Qt::Unchecked);
  // This choice combines warp and weft: 3! x 2! = 12.
  wizard->ChoixRG()->button(2)->click();
  EXPECT_EQ(wizard->NBPropLabel()->text(), "12 possibiltés possible");

  wizard->SizeEdit()->setValue(30);
  // With nothing ticked there is nothing to add, so the command stays disabled until SetTicks
  // below.
  EXPECT_FALSE(wizard->Action("ActValid")->isEnabled());
  wizard->Action("ActProcess")->trigger();
  EXPECT_TRUE(wizard->Running());
  EXPECT_TRUE(wizard->Action("ActStop")->isEnabled());
  WaitForTheRun(wizard);
  TCheckThumbList* thumbs = wizard->Thumbs();
  ASSERT_EQ(thumbs->Count(), 12);
  EXPECT_EQ(thumbs->ThumbnailSize(), 90);  // 30 mm x 150 / 50
  // The warp order changes fastest. Items 0 to 5 go through the warp orders with weft AB, and item
  // 6 starts again with weft BA.
  EXPECT_EQ(thumbs->item(0)->text(), "ABC |  AB");
  EXPECT_EQ(thumbs->item(1)->text(), "ACB |  AB");
  EXPECT_EQ(thumbs->item(6)->text(), "ABC |  BA");
  EXPECT_EQ(thumbs->Picture(0).width(), 90);
  EXPECT_EQ(thumbs->TickedCount(), 0);

  wizard->Action("ActSelectAll")->trigger();
  EXPECT_EQ(thumbs->TickedCount(), 11);  // the source colourway itself never
  EXPECT_FALSE(thumbs->Ticked(0));
  // Inverting eleven ticks gives none. Item 0 was not ticked, yet the inversion must not tick it.
  wizard->Action("ActInvertSelection")->trigger();
  EXPECT_EQ(thumbs->TickedCount(), 0);
  std::vector<bool> ticks(12, false);
  // One proposal that changes the warp alone and one that changes the weft alone, so a mix-up of
  // the two would show below.
  ticks[1] = ticks[6] = true;
  thumbs->SetTicks(ticks);
  EXPECT_TRUE(wizard->Action("ActValid")->isEnabled());

  const QDir dir(WEAVE_SCREENSHOT_DIR);
  QDir().mkpath(dir.path());
  wizard->grab().save(dir.filePath("colourway-wizard.png"));

  wizard->Action("ActValid")->trigger();
  const auto& d = dm.Doc();
  // The source colourway stays at index 0, and the two ticked proposals follow as 1 and 2 in list
  // order.
  ASSERT_EQ(d.ColourwayCount, 3);
  EXPECT_EQ(d.WarpYarnFiles[1][1], "Chaine 3");  // A C B
  EXPECT_EQ(d.WarpYarnFiles[1][2], "Chaine 2");
  EXPECT_EQ(d.WeftYarnFiles[1][0], "Trame 1");
  EXPECT_EQ(d.WarpYarnFiles[2][0], "Chaine 1");  // A B C, weft B A
  EXPECT_EQ(d.WeftYarnFiles[2][0], "Trame 2");
  EXPECT_EQ(d.ColourwayWeftColours[2][1], d.ColourwayWeftColours[0][0]);
  // The open editor shows them.
  EXPECT_EQ(VarianteForm->GrilleChaine()->Table()->rowCount(), 3);
  // Row 2 is the second new colourway, and its first weft slot stands in column 1.
  EXPECT_EQ(VarianteForm->GrilleTrame()->Table()->index(2, 1).data().toString(), "Trame 2");
  EXPECT_TRUE(ui.Messages.empty());

  // One wizard at a time.
  Run("ActColorwayWizard");
  EXPECT_EQ(ColorwayWizardForm, wizard);
}

TEST_F(ColorwayWizardFixture, TooManyFreeSlotsAreRefusedAndStopEndsARun) {
  auto& d = dm.Doc();
  d.WarpRepeat = 9;
  for (int e = 0; e < 9; ++e) d.WarpSequence[e] = std::uint8_t(e);
  dm.RepeatWarpSequence();
  d.WarpColourCount = 9;
  Run("ActColorwayWizard");
  QApplication::processEvents();
  TColorwayWizardForm* wizard = ColorwayWizardForm;
  ASSERT_NE(wizard, nullptr);
  // 9! = 362880 is still counted and shown. The refusal comes when the run is started, with one
  // message and no thumbnail.
  EXPECT_EQ(wizard->NBPropLabel()->text(), "362880 possibiltés possible");
  wizard->Action("ActProcess")->trigger();
  EXPECT_FALSE(wizard->Running());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(wizard->Thumbs()->Count(), 0);

  // One slot blocked: 8! proposals; the run stops at once.
  wizard->ChaineListbox()->item(4)->setCheckState(Qt::Checked);
  EXPECT_EQ(wizard->NBPropLabel()->text(), "40320 possibiltés possible");
  wizard->Action("ActProcess")->trigger();
  ASSERT_TRUE(wizard->Running());
  // Gives the run a chance to deliver something before it is stopped, as at least one thumbnail is
  // expected.
  QApplication::processEvents();
  wizard->Action("ActStop")->trigger();
  // Stop is a request, so the end still has to be waited for. What was drawn up to then is kept.
  WaitForTheRun(wizard);
  EXPECT_LT(wizard->Thumbs()->Count(), 40320);
  EXPECT_GE(wizard->Thumbs()->Count(), 1);
  EXPECT_TRUE(wizard->Action("ActProcess")->isEnabled());
  EXPECT_EQ(ui.Messages.size(), 1u);

  // Without a colourway there is nothing to rearrange.
  d.ColourwayCount = 0;
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActColorwayWizard")->isEnabled());
  d.ColourwayCount = 1;
}

}  // namespace
