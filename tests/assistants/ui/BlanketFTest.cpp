/*
 * Drives the windows that deal with crossings of warp and weft colourways: one simulates checked
 * crossings, one edits their names, and a dialog picks a print template and the crossings to
 * print. The fixture prepares three colourways with some names left empty, and the tests open the
 * first two windows through the main window's actions. Grids put weft colourways in rows and warp
 * colourways in columns, after a header row and column. Expected results are read from the widgets
 * and from the document, or from the variables handed to the dialog.
 */
#include "assistants/ui/BlanketF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/ChoixImpFBlanket.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"

namespace {

// Three colourways; the second warp one is named.
struct BlanketWindow : WindowFixture {
  void Attach() override { AttachTowelWizardCommands(*form, dm); }
  void SetUp() override {
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.ColourwayCount = 3;
    d.ColourwayWarpNames[1] = "Ecru";
    d.ColourwayWeftNames[0] = "Noir";
    d.WarpColourway = 2;
    d.WeftColourway = 1;
    // The first index is the weft colourway and the second the warp one, so this name belongs to
    // grid row 3, column 1.
    d.BlanketCellNames[2][0] = "Nuit";
    Act("ActBlanket")->setEnabled(true);  // as with colourways shown
    form->Actions().RunUpdates();
  }
  // Closes the windows while the main window and the document still exist, because closing the
  // name window writes its cells back to the document.
  void TearDown() override {
    if (BlanketForm) BlanketForm->close();
    if (BlanketNameForm) BlanketNameForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
};

TEST_F(BlanketWindow, ChecksAndSimulatesTheCheckedCrossingsOnly) {
  Run("ActBlanket");
  ASSERT_TRUE(BlanketForm);
  TBlanketForm& f = *BlanketForm;
  // One header row plus two rows for each of the three weft colourways. Weft w has its captions in
  // row 1 + 2w and its pictures in row 2 + 2w, so weft 2 uses rows 5 and 6.
  EXPECT_EQ(f.BlanketGrid->rowCount(), 7);
  EXPECT_EQ(f.BlanketGrid->columnCount(), 4);
  EXPECT_EQ(f.BlanketGrid->item(0, 2)->text(), "Ecru");
  EXPECT_EQ(f.BlanketGrid->item(1, 0)->text(), "Noir");
  EXPECT_EQ(f.BlanketGrid->item(5, 0)->text(), "[Col 3]");
  EXPECT_EQ(f.BlanketGrid->item(3, 2)->text(), "Ecru / [Col 2] ") << "the column's warp, the row's weft";
  // The arguments are warp, then weft. Inverting twice must give back the same checks.
  f.SetChecked(1, 2, true);
  f.ActInvert->trigger();
  f.ActInvert->trigger();
  EXPECT_TRUE(f.Checked(1, 2));
  EXPECT_FALSE(f.Checked(2, 1));
  f.SetChecked(0, 0, true);
  std::vector<std::pair<int, int>> rendered;
  // Stands in for the real rendering and records the colourways of the document it is given. The
  // first call throws, to show that one failed crossing does not stop the others.
  f.Render = [&](TDM& d, double w, double h) {
    EXPECT_EQ(w, 50);
    rendered.emplace_back(d.Doc().WarpColourway, d.Doc().WeftColourway);
    auto dib = std::make_shared<TDibImage>();
    dib->CreateDib(30, 20, 24);
    if (rendered.size() == 1) throw std::runtime_error("refused");  // the run goes on
    return dib;
  };
  f.ActSimulate->trigger();
  EXPECT_EQ(rendered, (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}}));
  // Warp 1 with weft 2 has its picture in row 6, column 2. Crossing (0, 0), whose rendering threw,
  // stays without one in row 2, column 1.
  EXPECT_TRUE(f.BlanketGrid->item(6, 2)->data(Qt::DecorationRole).isValid());
  EXPECT_FALSE(f.BlanketGrid->item(2, 1)->data(Qt::DecorationRole).isValid());
  EXPECT_GE(f.BlanketGrid->rowHeight(6), 24);
  EXPECT_EQ(dm.Doc().WarpColourway, 2) << "the fabric keeps its colourways";
  EXPECT_EQ(dm.Doc().WeftColourway, 1);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/blanket.png"));
  f.ActCheckAll->trigger();
  EXPECT_TRUE(f.Checked(2, 1));
  f.ActUncheckAll->trigger();
  EXPECT_FALSE(f.Checked(1, 2));
  TBlanketForm* first = BlanketForm;
  Run("ActBlanket");
  EXPECT_EQ(BlanketForm, first) << "one instance, brought to the front";
}

TEST_F(BlanketWindow, CellNamesGoBackWhenTheWindowCloses) {
  Run("ActReferences");
  ASSERT_TRUE(BlanketNameForm);
  TBlanketNameForm& f = *BlanketNameForm;
  ASSERT_EQ(f.BlanketGrid->rowCount(), 4);
  EXPECT_EQ(f.BlanketGrid->item(3, 1)->text(), "Nuit") << "row: weft colourway, column: warp colourway";
  EXPECT_EQ(f.BlanketGrid->item(2, 2)->background().color(), QColor(192, 192, 192));
  f.ActDefaultName->trigger();
  // Cell (2, 2) crosses warp 1 with weft 1, and takes the name of warp colourway 1.
  EXPECT_EQ(f.BlanketGrid->item(2, 2)->text(), "Ecru");
  f.BlanketGrid->item(1, 3)->setText("Sable");
  EXPECT_TRUE(dm.Doc().BlanketCellNames[1][1].empty()) << "nothing written while open";
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/blanket-names.png"));
  f.close();
  QApplication::processEvents();
  // Grid cell (row, column) is stored at [row - 1][column - 1]: "Sable", typed at (1, 3), lands in
  // [0][2].
  EXPECT_EQ(dm.Doc().BlanketCellNames[1][1], "Ecru");
  EXPECT_EQ(dm.Doc().BlanketCellNames[0][2], "Sable");
  EXPECT_EQ(dm.Doc().BlanketCellNames[2][0], "Nuit");
  // processEvents() does not deliver deferred deletions, so they are sent explicitly before
  // checking that the global pointer is cleared.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(BlanketNameForm);
}

TEST_F(BlanketWindow, PrintChoiceKeepsTheOrderAndStoresOnCancelToo) {
  const std::string templates = dir + "templates/";
  ForceDirectories(templates);
  for (const char* name : {"Blanket.vrt", "Fiche.VRT", "notes.txt"}) ASSERT_TRUE(WriteFileAtomic(templates + name, std::string_view("x")));
  dm.Settings.PrinterFolder = templates;
  // Differs from the file in the folder by directory as well as by case, yet "Fiche.VRT" is
  // preselected: the match is on the file name.
  std::string chosen = "/elsewhere/fiche.vrt";
  TBlanketPrintChoice choice;
  {
    TChoixImpFormBlanket f(dm, chosen, choice, form.get());
    ASSERT_EQ(f.FileListBox1->count(), 2);
    EXPECT_EQ(f.FileListBox1->currentItem()->text(), "Fiche.VRT") << "found without regard to case";
    EXPECT_TRUE(f.OkBtn->isEnabled());
    EXPECT_EQ(f.ListeChaine->item(1)->text(), "Col : Ecru");
    f.TousBtnClick();
    // Three warp by three weft colourways. The weft changes fastest, so item 1 pairs warp 0 with
    // weft 1.
    ASSERT_EQ(f.Selectedlist->count(), 9);
    EXPECT_EQ(f.Selectedlist->item(1)->text(), "[Col 1] | [Col 2]");
    f.AucunBtnClick();
    f.ListeChaine->setCurrentRow(0);
    f.ListeTrame->setCurrentRow(0);
    f.ActSelectExecute();
    // The weft list keeps its row 0, so this adds warp 1 with weft 0, the pair that is removed
    // below.
    f.ListeChaine->setCurrentRow(1);
    f.ActSelectExecute();
    f.ListeChaine->setCurrentRow(2);
    f.ListeTrame->setCurrentRow(2);
    f.ActSelectExecute();
    f.Selectedlist->setCurrentRow(1);
    f.ActRemoveExecute();
    EXPECT_EQ(f.Selectedlist->count(), 2);
    EXPECT_EQ(f.Selectedlist->item(1)->text(), "[Col 3] | [Col 3]");
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/blanket-print-choice.png"));
    // Selects another template just before cancelling, so the checks after the dialog can tell
    // that the choice was stored although it was rejected.
    f.FileListBox1->setCurrentRow(0);
    f.CancelBtn->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
  }
  EXPECT_EQ(ExtractFileName(chosen), "Blanket.vrt");
  EXPECT_EQ(choice.Pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {2, 2}}));
  // A template no longer in the folder is forgotten, and OK waits for a choice.
  chosen = templates + "gone.vrt";
  TChoixImpFormBlanket again(dm, chosen, choice, form.get());
  // Building the dialog is enough to clear both the outdated path and the earlier pairs; it is not
  // run here.
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(again.OkBtn->isEnabled());
  EXPECT_EQ(again.Selectedlist->count(), 0);
  EXPECT_TRUE(choice.Pairs.empty()) << "each print starts from an empty list";
}

}  // namespace
