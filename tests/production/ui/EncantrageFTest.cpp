/*
 * Exercises the creel table from the main window, over a warp whose repeat and colours are known.
 * The spindle count comes from a scripted prompt, so an answer has to be queued before the window
 * opens or Validate runs. The count then decides which cells carry a colour letter, and the tests
 * read those cells back from the screen, from a saved creel file and from a spreadsheet. Printing,
 * the error for a repeat that is too long and a change of language are checked on the same window.
 */
#include "production/ui/EncantrageF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "../../support/MainWindowFixture.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "production/ui/CreelCommands.h"
#include "production/ui/GridPrinter.h"
#include "reports/PrintService.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Attaches just the creel commands to the shared main window; each test creates its own fabric
// before it opens the creel.
struct TCreelWindow : WindowFixture {
  TCreelWindow() : WindowFixture({"creel"}) {}
  void Attach() override { AttachCreelCommands(*form, dm); }

  // A warp of 150 ends: colours 0, 1 and 2 in runs of 50, letters A, B and C.
  void WarpOf150() {
    TFabricDocument& d = dm.Doc();
    d.WarpRepeat = 150;
    // Integer division makes the runs: ends 0 to 49 give 0, 50 to 99 give 1 and 100 to 149 give 2.
    for (int i = 0; i < 150; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i / 50);
    d.CurrentColourway = 0;
    // Colours hold red in the lowest byte, so 0xC00000 for letter C is the blue that the table
    // tests expect as QColor(0, 0, 0xC0).
    d.ColourwayWarpColours[0][0] = 0x0000C0;
    d.ColourwayWarpColours[0][1] = 0x00C000;
    d.ColourwayWarpColours[0][2] = 0xC00000;
    d.ColourLetters[0] = "A", d.ColourLetters[1] = "B", d.ColourLetters[2] = "C";
  }
  // Gives null unless exactly one creel window exists under the main form, so a duplicate fails
  // the caller's check as surely as a missing window does.
  TEncantrageForm* OpenCreel() {
    Act("ActEncantrage")->trigger();
    QApplication::processEvents();
    auto windows = form->findChildren<TEncantrageForm*>();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  static QString Text(TEncantrageForm* f, int r, int c) { return f->Grid()->item(r, c)->text(); }
};

TEST_F(TCreelWindow, TableShowsTheSuggestedCountOnBothSidesOfTheCreel) {
  commands->Files().NewDobby();
  WarpOf150();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActEncantrage")->isEnabled());
  ui.InputAnswers.push_back(std::string("not a number"));
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(f->Grid()->columnCount(), 41);
  // Four whole repeats of 150 make 600; a fifth would need 750, more than the 640 spindles at
  // which the table stops.
  EXPECT_EQ(Text(f, 10, 0), "600");  // a text that is no number gives the suggestion
  EXPECT_EQ(f->findChild<QLabel*>("ErrorLabel")->text(), "");
  // Second side: spindle 0 carries end 299 (colour C) at the bottom of column 1.
  EXPECT_EQ(Text(f, 20, 1), "C");
  EXPECT_EQ(f->Grid()->item(20, 1)->background().color(), QColor(0, 0, 0xC0));
  // First side: end 300 (colour A) at the top of column 39; the columns beyond the 600 spindles stay empty.
  EXPECT_EQ(Text(f, 0, 39), "A");
  // Each side takes 300 ends at eight to a column, which is 37 and a half columns. Counting down
  // from column 39, the half column is number 2, so its top cell is filled and column 1 stays
  // empty.
  EXPECT_EQ(Text(f, 0, 2), "C");
  EXPECT_EQ(Text(f, 0, 1), "");
  EXPECT_EQ(Text(f, 8, 0), "8");
  EXPECT_EQ(Text(f, 21, 1), "1");
  f->findChild<QLineEdit*>("NameEdit")->setText("Chaine 1");
  EXPECT_EQ(Text(f, 11, 0), "Chaine 1");
  // The one window comes to the front again.
  OpenCreel();
  EXPECT_EQ(form->findChildren<TEncantrageForm*>().size(), 1);
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/creel-table.png"));

  // Saved and opened again, the table is the same.
  const std::string path = dir + "creel.crl";
  ASSERT_TRUE(f->SaveTo(path));
  // The count is changed between saving and opening, so the 41 columns and the letters checked
  // afterwards must come from the file and not from what was still on screen.
  ui.InputAnswers.push_back(std::string("32"));
  f->Validate();
  EXPECT_EQ(Text(f, 10, 0), "32");
  ASSERT_TRUE(f->OpenFrom(path));
  EXPECT_EQ(f->Grid()->columnCount(), 41);
  EXPECT_EQ(Text(f, 20, 1), "C");
  EXPECT_EQ(Text(f, 11, 0), "Chaine 1");
  EXPECT_EQ(f->Grid()->item(20, 1)->background().color(), QColor(0, 0, 0xC0));
  // A file that is no creel file is refused and the table stays.
  WriteFileAtomic(dir + "bad.crl", std::string_view("CRL1garbage"));
  EXPECT_FALSE(f->OpenFrom(dir + "bad.crl"));
  EXPECT_EQ(Text(f, 20, 1), "C");
}

TEST_F(TCreelWindow, RepeatTooBigForTheCreelIsShown) {
  commands->Files().NewDobby();
  WarpOf150();
  // A single repeat of 700 already exceeds the 640 spindles, so no whole repeat fits and the
  // suggested count is 0.
  dm.Doc().WarpRepeat = 700;
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->findChild<QLabel*>("ErrorLabel")->text(), "Rapport trop grand !!");
  EXPECT_EQ(Text(f, 10, 0), "0");
  // A count beyond the creel fills it and no more.
  ui.InputAnswers.push_back(std::string("5000"));
  f->Validate();
  EXPECT_EQ(Text(f, 10, 0), "640");
  // At 640 each side has 320 spindles, or 40 full columns of eight, so the first side now reaches
  // column 0 and the second side column 40.
  EXPECT_EQ(Text(f, 0, 0), "A");
  EXPECT_NE(Text(f, 13, 40), "");
}

TEST_F(TCreelWindow, TablePrintsWithItsTitleAndExportsAsANamedSheet) {
  commands->Files().NewDobby();
  WarpOf150();
  TTranslationStore::Instance().SetLanguage(2);
  TFabricDocument& d = dm.Doc();
  d.FabricFileName = "shirt.zqf";
  // The title takes the name of the warp's colourway, so index 1 must be the one that is named.
  d.WarpColourway = 1;
  d.ColourwayWarpNames[1] = "navy";
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  f->findChild<QLineEdit*>("NameEdit")->setText("12/4");
  const TGridPrintOptions o = f->PrintOptions();
  ASSERT_EQ(o.Title.size(), 2);
  EXPECT_EQ(o.Title[0], "Creeling Shett of fabric shirt Colorway navy");
  EXPECT_EQ(o.Title[1], "Warp 12/4");
  QDir().mkpath(WEAVE_ARTIFACT_DIR);
  const std::string pdf = WEAVE_ARTIFACT_DIR "/creel-table.pdf";
  // The hook stands in for the print dialog: true goes on to print and false cancels. It is
  // global, hence the reset to null once both cases have run.
  GridPrintDialogHook = [](QPrinter&) { return true; };
  TPrintService::Instance().PrintToFileName = pdf;
  EXPECT_EQ(f->Print(), 1);
  GridPrintDialogHook = [](QPrinter&) { return false; };
  EXPECT_EQ(f->Print(), 0);  // cancelled
  GridPrintDialogHook = nullptr;
  // Read after the cancelled run as well, so the file must still be the one from the first print.
  auto bytes = ReadFileBytes(pdf);
  ASSERT_TRUE(bytes && bytes->size() > 1000);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");

  // The sheet, read back by another reader: its name, a spindle with its colour, the merged side caption.
  const std::string sheet = dir + "creel.xlsx";
  ASSERT_TRUE(f->ExportTo(sheet));
  const std::string script = dir + "read.py";
  // The reader counts rows and columns from 1 where the grid counts from 0: cell (21, 2) is grid
  // cell (20, 1), (11, 1) is the count at (10, 0) and (1, 41) is the caption at (0, 40).
  std::ofstream(script) << "import sys, openpyxl\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "print(ws.title, ws.cell(21, 2).value, ws.cell(21, 2).fill.fgColor.rgb, ws.cell(11, 1).value,\n"
                           "      'A1' in [str(r).split(':')[0] for r in ws.merged_cells.ranges], ws.cell(1, 41).value)\n";
  const std::string out = dir + "out.txt";
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // Error output goes into the same file, so a failing script shows its own message in the
  // assertion.
  ASSERT_EQ(std::system((python + " '" + script + "' '" + sheet + "' > '" + out + "' 2>&1").c_str()), 0) << *ReadFileText(out);
  EXPECT_EQ(*ReadFileText(out), "shirt Colorway navy C FF0000C0 600 False Machine Side\n");
  // The export does not create a missing folder; it reports failure.
  EXPECT_FALSE(f->ExportTo(dir + "missing/creel.xlsx"));
}

TEST_F(TCreelWindow, FollowsTheLanguageWhileOpen) {
  // The translation store is shared by the whole process. The destructor puts language 1 back even
  // when an ASSERT leaves the test early.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  commands->Files().NewDobby();
  WarpOf150();
  // A repeat that does not fit keeps the error label filled, so its text has to be translated too.
  dm.Doc().WarpRepeat = 700;
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  // The caption of the first side sits in the column after the spindles, while that of the second
  // side sits in column 0.
  const int c = f->Columns();
  // Reads the widgets afresh at each call, so one list serves for both languages.
  auto texts = [&] {
    return std::vector<QString>{f->windowTitle(), f->findChild<QLabel*>("SpindlesLabel")->text(),
                                f->findChild<QAction*>("ActPrint")->text(), f->findChild<QLabel*>("ErrorLabel")->text(),
                                Text(f, 0, c), Text(f, 13, 0)};
  };
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(texts(), (std::vector<QString>{"Gatterbelegung", "Anzahl der Spindeln: ", "Tabelle drucken",
                                           "Rapport zu groß!", "Maschinenseite", "Maschinenseite"}));
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(texts(), (std::vector<QString>{"纱架排列", "锭子数： ", "打印表格", "循环过大！", "机器侧", "机器侧"}));
  // The table itself is kept: the counts do not change with the language.
  EXPECT_EQ(Text(f, 10, 0), "0");
}

}  // namespace
