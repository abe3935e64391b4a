/*
 * Runs the warp tools from the main window's actions and checks both what their windows show and
 * what they write into the fabric. Each test makes a dobby fabric, fills in the warp data it needs
 * and refreshes the actions before running one. Centring and warping grids are ordinary windows
 * found among the form's children, while the beam and Picanol dialogs are modal and are worked
 * from a queued timer. Screenshots and a PDF are left behind as artifacts.
 */
#include "production/ui/WarpCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "../../support/MainWindowFixture.h"
#include "platform/Files.h"
#include "production/WarpCentring.h"
#include "production/ui/CentrageF.h"
#include "production/ui/ClassicF.h"
#include "production/ui/DisposeF.h"
#include "production/ui/GridPrinter.h"
#include "production/ui/PicanolContF.h"
#include "production/ui/ProductionCommands.h"
#include "reports/PrintService.h"
#include "frame/ui/Ribbon.h"

namespace {

struct TWarpWindow : WindowFixture {
  TWarpWindow() : WindowFixture({"warptools"}) {}
  void Attach() override {
    AttachProductionCommands(*form, dm);
    AttachWarpCommands(*form, dm);
  }
  void TearDown() override {
    // The hook is shared by the whole program, so it is reset to keep the next test from printing
    // without its dialog.
    GridPrintDialogHook = nullptr;
    WindowFixture::TearDown();
  }
  // 105 ends of a 10-end repeat of colours 0..9, straight on 4 shafts.
  void CentringFabric() {
    commands->Files().NewDobby();
    TFabricDocument& d = dm.Doc();
    d.TotalEnds = 105;
    d.WarpRepeat = 10;
    for (int i = 0; i < 10; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i);
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[std::size_t(i)] = i;
    // Only one repeat of colours and shafts is written above; these two calls carry it along the
    // warp, which the centring test needs when it reads entry 15.
    dm.RepeatWarpSequence();
    dm.RepeatDrafting();
  }
  // Runs the action whose modal dialog `inside` works on and closes.
  template <class Dialog, class F>
  void WithModal(const char* action, F inside) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
        seen = true;
        inside(*d);
        if (d->isVisible()) d->reject();
      }
    });
    Run(action);
    EXPECT_TRUE(seen) << action;
  }
  static void Shot(QWidget& w, const char* name) {
    QDir().mkpath(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name));
  }
  // Prints to a PDF under the artifacts; the size of the file.
  template <class Form>
  std::uint64_t PrintToPdf(Form& f, const char* name) {
    QDir().mkpath(WEAVE_ARTIFACT_DIR);
    const std::string pdf = std::string(WEAVE_ARTIFACT_DIR) + "/" + name;
    // A file left by an earlier run would otherwise pass for this print.
    std::filesystem::remove(pdf);
    // Stands in for the print dialog and accepts it, so nothing waits for a user.
    GridPrintDialogHook = [](QPrinter&) { return true; };
    TPrintService::Instance().PrintToFileName = pdf;
    EXPECT_EQ(f.Print(), 1);
    // The file name serves one print and must be cleared by it, or the next print would go to the
    // same file.
    EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty());
    auto bytes = ReadFileBytes(pdf);
    return bytes && bytes->size() > 4 && std::string(bytes->begin(), bytes->begin() + 4) == "%PDF" ? bytes->size() : 0;
  }
};

TEST_F(TWarpWindow, CentringWindowShiftsTheWarpAndValidWritesItBack) {
  CentringFabric();
  form->Actions().RunUpdates();
  Run("ActMoveOurdissage");
  Run("ActMoveOurdissage");
  auto windows = form->findChildren<Tcentrageform*>();
  ASSERT_EQ(windows.size(), 2);  // a new window each time
  windows[0]->close();
  // A closed window is deleted later, through the event queue; without this flush findChildren
  // could still return it.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Tcentrageform* f = form->findChildren<Tcentrageform*>().at(0);
  EXPECT_TRUE(f->isVisible());
  f->ActautoCenterExecute();
  // 105 ends are ten repeats of 10 and 5 ends over; half of 5, rounded down, is 2.
  EXPECT_EQ(Tcentrageform::State().Offset, 2);
  QApplication::processEvents();
  Shot(*f, "warp-centring.png");
  // Cancel leaves the fabric alone.
  f->ActCancelExecute();
  EXPECT_EQ(dm.Doc().WarpSequence[0], 0);
  Run("ActMoveOurdissage");
  f = form->findChildren<Tcentrageform*>().back();
  // The state is static and shared by the windows, so opening a new one has to clear the offset 2
  // left by the cancelled one.
  EXPECT_EQ(Tcentrageform::State().Offset, 0);
  f->ActLeftExecute();
  // One step left of 0 wraps round to the last end, 105 - 1 = 104. The step right that follows
  // gives 105 and not 0, which is why the warp written back is shifted.
  EXPECT_EQ(Tcentrageform::State().Offset, 104);
  f->ActRightExecute();
  f->ActValidExecute();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Offset 105: the 105 ends are 5 past a whole number of repeats.
  EXPECT_EQ(dm.Doc().WarpSequence[0], 5);
  EXPECT_EQ(dm.Doc().WarpSequence[15], 0);
  // The draft moves with the colours but by its own repeat: 105 % 4 = 1, so the first end is now
  // on shaft 1.
  EXPECT_EQ(dm.Doc().Drafting[0], 1);
  EXPECT_TRUE(form->findChildren<Tcentrageform*>().isEmpty());
  // Valid must have taken an undo snapshot before writing, since this brings the first colour back
  // to 0.
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(dm.Doc().WarpSequence[0], 0);
}

TEST_F(TWarpWindow, BeamDialogShowsAndStoresTheBeamOfEachColour) {
  commands->Files().NewDobby();
  // Set before the dialog opens, because its captions are compared with English text.
  TTranslationStore::Instance().SetLanguage(2);
  dm.Doc().WarpBeams.fill(0);
  dm.Doc().WarpBeams[1] = 2;
  dm.Doc().ColourLetters[1] = "B";
  form->Actions().RunUpdates();
  WithModal<TDisposeForm>("ActDoublechaine", [&](TDisposeForm& d) {
    QTableWidget* g = d.EditGrid();
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "Beam");
    EXPECT_EQ(g->item(1, 0)->text(), "Thread 2  (B)");
    // Beams are stored from 0 and shown from 1: the stored 2 reads as 3, and the 16 typed below is
    // stored as 15.
    EXPECT_EQ(g->item(1, 1)->text(), "3");
    EXPECT_EQ(d.windowTitle(), "Beam assignment");
    EXPECT_EQ(d.findChild<QPushButton*>("AucunBtn")->text(), "Reset") << "the buttons speak the window's language";
    EXPECT_EQ(d.findChild<QPushButton*>("cANCELbTN")->text(), "Cancel");
    Shot(d, "beam-assignment.png");
    g->item(0, 1)->setText("16");
    g->item(5, 1)->setText("x");
    // The rows are checked before any is stored: row 0 holds a valid 16, yet the x in row 5 keeps
    // it out of the fabric too.
    EXPECT_FALSE(d.OkBtnClick());  // no number: the beams stay
    EXPECT_EQ(dm.Doc().WarpBeams[0], 0);
    g->item(5, 1)->setText("4");
    d.findChild<QPushButton*>("okbTN")->click();
  });
  EXPECT_EQ(dm.Doc().WarpBeams[0], 15);
  EXPECT_EQ(dm.Doc().WarpBeams[1], 2);
  EXPECT_EQ(dm.Doc().WarpBeams[5], 3);
  WithModal<TDisposeForm>("ActDoublechaine", [&](TDisposeForm& d) {
    // Reset only changes the grid's rows to the first beam; the OK that follows stores them as 0.
    d.findChild<QPushButton*>("AucunBtn")->click();
    d.findChild<QPushButton*>("okbTN")->click();
  });
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dm.Doc().WarpBeams[std::size_t(i)], 0) << i;
  // Cancel changes nothing.
  WithModal<TDisposeForm>("ActDoublechaine", [&](TDisposeForm& d) {
    d.EditGrid()->item(0, 1)->setText("9");
    d.findChild<QPushButton*>("cANCELbTN")->click();
  });
  EXPECT_EQ(dm.Doc().WarpBeams[0], 0);
}

TEST_F(TWarpWindow, WarpingGridEvaluatesCalculatesPrintsExportsAndReopens) {
  commands->Files().NewDobby();
  TTranslationStore::Instance().SetLanguage(2);
  TFabricDocument& d = dm.Doc();
  d.TotalEnds = 2080;
  d.WarpRepeat = 200;
  // Each repeat of 200 has 80 ends of colour 1 and then 120 of colour 0. The 2080 ends are ten
  // repeats and 80 more, all of colour 1, so A gets 10 x 120 = 1200 and B 800 + 80 = 880. The last
  // end is B because 2079 % 200 = 79.
  for (std::size_t i = 0; i < MaxSequenceEntries; ++i) d.WarpSequence[i] = std::uint8_t(i % 200 < 80 ? 1 : 0);
  d.WarpColourCount = 2;
  d.ColourLetters[0] = "A", d.ColourLetters[1] = "B";
  // Red is in the low byte: 0x000080 must come back from the grid as QColor(0x80, 0, 0).
  d.ColourwayWarpColours[0][0] = 0x000080;
  d.ColourwayWarpColours[0][1] = 0xF0F0F0;
  d.CurrentColourway = 0;
  form->Actions().RunUpdates();
  Run("ActClassique");
  Run("ActClassique");
  ASSERT_EQ(form->findChildren<Tclassicform*>().size(), 2);
  Tclassicform* f = form->findChildren<Tclassicform*>().back();
  f->ActEvaluerExecute();
  const QStringList lines = f->Memo()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 4);
  // With 4 beams a repeat gives each 200 / 4 = 50 yarns, and the 80 ends left over add 80 / 4 =
  // 20.
  EXPECT_EQ(lines[0], "You can use 4 beams with 50 yarns * 10 = 500 yarns + 20 yarns = 520 yarns * 4 beams = 2080 yarns");
  f->findChild<QSpinBox*>("roul")->setValue(8);
  EXPECT_EQ(f->findChild<QAction*>("ActCalculer")->toolTip(), "Calculate with 8 beams");
  ASSERT_TRUE(f->ActCalculerExecute());
  QTableWidget* g = f->RouleauGrid();
  // With 8 beams a repeat gives each 25 yarns, which sets the column count; the other rows and
  // columns hold headings and sums.
  ASSERT_EQ(g->rowCount(), 8 + 2 + 2);
  ASSERT_EQ(g->columnCount(), 25 + 2 + 2);
  EXPECT_EQ(f->TitleText(), "25 yarns * 10 = 250 yarns + 10 yarns = 260 yarns * 8 = 2080 yarns");
  EXPECT_EQ(g->item(0, 10)->text(), "R");
  EXPECT_EQ(g->item(0, 10)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(g->item(1, 0)->text(), "Beam 1");
  // The last end (2079, colour B) on beam 1, column 1, underlined as the start of a beam repeat.
  EXPECT_EQ(g->item(1, 1)->text(), "B");
  EXPECT_EQ(g->item(1, 1)->background().color(), QColor(0xF0, 0xF0, 0xF0));
  // Text is drawn in the inverse of its background, 0xFF - 0xF0 = 0x0F, to stay readable on any
  // yarn colour.
  EXPECT_EQ(g->item(1, 1)->foreground().color(), QColor(0x0F, 0x0F, 0x0F));
  EXPECT_TRUE(g->item(1, 1)->font().underline());
  EXPECT_FALSE(g->item(2, 1)->font().underline());
  EXPECT_EQ(g->item(10, 1)->background().color(), QColor(0x80, 0, 0));
  // Each beam's ends by colour add up to the warp's: 1200 of A.
  int a = 0, b = 0;
  // Rows 1 to 8 are the beams, and columns 27 and 28 hold each beam's count of A and of B.
  for (int r = 1; r <= 8; ++r) a += g->item(r, 27)->text().toInt(), b += g->item(r, 28)->text().toInt();
  EXPECT_EQ(a + b, 2080);
  EXPECT_EQ(a, 1200);
  QApplication::processEvents();
  Shot(*f, "warping-grid.png");
  EXPECT_GT(PrintToPdf(*f, "warping-grid.pdf"), 1000u);

  const std::string sheet = dir + "grid.xlsx";
  ASSERT_TRUE(f->ExportTo(sheet));
  // An xlsx file is a ZIP archive, which begins with the letters PK.
  EXPECT_EQ(ReadFileBytes(sheet).value_or(std::vector<std::uint8_t>{}).at(0), std::uint8_t('P'));
  const std::string layout = dir + "grid.bms";
  ASSERT_TRUE(f->SaveTo(layout));
  // The first window has calculated nothing, so what its grid shows after OpenFrom can only come
  // from the file.
  Tclassicform* other = form->findChildren<Tclassicform*>().front();
  ASSERT_TRUE(other->OpenFrom(layout));
  EXPECT_EQ(other->RouleauGrid()->rowCount(), 12);
  EXPECT_EQ(other->RouleauGrid()->item(1, 1)->text(), "B");
  EXPECT_TRUE(other->RouleauGrid()->item(1, 1)->font().underline());
  EXPECT_EQ(other->TitleText(), f->TitleText());
  // A header with nothing after it: the file has to be refused and the 12 rows already shown kept.
  WriteFileAtomic(dir + "bad.bms", std::string_view("BMS1"));
  EXPECT_FALSE(other->OpenFrom(dir + "bad.bms"));
  EXPECT_EQ(other->RouleauGrid()->rowCount(), 12);
  // No beam repeat: a message, and the grid stays empty.
  f->findChild<QSpinBox*>("roul")->setValue(300);
  ui.Messages.clear();
  EXPECT_FALSE(f->ActCalculerExecute());
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(g->rowCount(), 0);
}

TEST_F(TWarpWindow, PicanolTableBelongsToThePicanolLoomAndShowsDensitiesAndPiles) {
  commands->Files().NewDobby();
  TTranslationStore::Instance().SetLanguage(2);
  dm.Doc().WeftDensities[0] = 22.5L;
  dm.Doc().WeftDensities[15] = 40;
  dm.Doc().PileHeights[0] = 3.25L;
  auto* loom = qobject_cast<QComboBox*>(form->Ribbon()->Control("MetierCB"));
  ASSERT_TRUE(loom);
  for (int i = 0; i < loom->count(); ++i) {
    loom->setCurrentIndex(i);
    form->Actions().RunUpdates();
    // The command depends on the loom chosen in the ribbon, and index 3 alone enables it.
    EXPECT_EQ(Act("ActControler")->isEnabled(), i == 3) << i;
  }
  loom->setCurrentIndex(3);
  form->Actions().RunUpdates();
  WithModal<TPicanolControlerForm>("ActControler", [&](TPicanolControlerForm& t) {
    EXPECT_EQ(t.WPSGrid()->horizontalHeaderItem(1)->text(), "Picks/cm");
    EXPECT_EQ(t.WPSGrid()->rowCount(), 16);
    EXPECT_EQ(t.WPSGrid()->item(0, 0)->text(), "1");
    // Formatted through the locale, as the grid does, because the decimal sign differs between
    // systems.
    EXPECT_EQ(t.WPSGrid()->item(0, 1)->text(), QLocale().toString(22.5));
    EXPECT_EQ(t.WPSGrid()->item(15, 1)->text(), "40");
    EXPECT_EQ(t.PileGrid()->rowCount(), 17);
    // The pile grid has one row more than the 16 heights: its first row shows 0 and PileHeights[0]
    // comes in the second, so each height sits one row below its index.
    EXPECT_EQ(t.PileGrid()->item(0, 1)->text(), "0");
    EXPECT_EQ(t.PileGrid()->item(1, 1)->text(), QLocale().toString(3.25));
    EXPECT_EQ(t.PileGrid()->item(16, 0)->text(), "17");
    EXPECT_EQ(t.findChild<QPushButton*>("CancelBtn")->text(), "Cancel");
    Shot(t, "picanol-controller.png");
  });
}

}  // namespace
