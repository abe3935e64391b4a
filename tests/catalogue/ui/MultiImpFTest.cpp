/*
 * Follows batch print tasks from the window to the spool folder. Prepare builds a database and an
 * empty spool table, the test adds a task of two colourways for one sheet, saves and reopens the
 * list, then prints it. The result is checked at both ends: the record in SpoolList and the
 * compressed PDF that the record names. The printer dialog is replaced by a counter, which shows
 * that spooling bypasses it.
 */
#include "catalogue/ui/MultiImpF.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "catalogue/ui/MultiPrintCommands.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/Database.h"
#include "reports/PrintService.h"
#include "reports/ui/ReportCommands.h"

struct MultiImpInMainWindow : WindowFixture {
  MultiImpInMainWindow() : WindowFixture(TMainWindowOptions{"multiimpui"}) {}
  std::string spool;
  // Everything here must exist before the window opens, because the window opens the spool table
  // itself and the settings tell it where to look.
  void Prepare() override {
    ForceDirectories(dir + "db/");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db/"));
    spool = dir + "spool/";
    ForceDirectories(spool);
    // The spooler program's table.
    TDatabase db;
    db.Open(spool + "SpoolList.DAT", "M");
    db.Exec("CREATE TABLE SpoolList (Title TEXT, Printer TEXT, Date REAL, Size INTEGER, SpoolName TEXT, "
            "KeepInTask INTEGER, Suspend INTEGER)");
    dm.Settings.UseSpool = true;
    dm.Settings.SpoolFolder = spool;
  }
  void Attach() override {
    AttachReportCommands(*form, dm);
    AttachMultiPrintCommands(*form, dm);
    // Counts the calls and declines them. A print that wrongly asked for a printer would show in
    // the count and would not open a real dialog.
    FindReportCommands(form.get())->FrontEnd.PrinterSetup = [this](QPrinter&) {
      ++printerDialogs;
      return false;
    };
  }
  int printerDialogs = 0;
  // The database is closed last, after the print window and the main window have been dealt with.
  void TearDown() override {
    if (MultiImpForm) MultiImpForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
    dm.CloseDatabase();
  }
  // One string for a row, "fabric|colourway|sheet"; the empty first row reads "||".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < MultiImpForm->Recap->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* it = MultiImpForm->Recap->topLevelItem(i);
      rows.push_back((it->text(0) + "|" + it->text(1) + "|" + it->text(2)).toStdString());
    }
    return rows;
  }
  // The assertion leaves only this helper, not the test that called it, so the failure carries the
  // sheet's name to be recognisable.
  void PickSheet(TMultiImpForm& f, const char* name) {
    const auto items = f.FileListBox1->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << name;
    f.FileListBox1->setCurrentItem(items[0]);
  }
};

TEST_F(MultiImpInMainWindow, TasksAreAddedSavedReopenedAndPrintedIntoTheSpool) {
  dm.Doc().ColourwayCount = 3;
  const std::string fabric = Fabric("chemise.zqf");
  ASSERT_TRUE(dm.SaveFabricFile(fabric));
  Run("ActMultiPrint");
  ASSERT_TRUE(MultiImpForm);
  TMultiImpForm& f = *MultiImpForm;
  Run("ActMultiPrint");
  EXPECT_EQ(MultiImpForm, &f) << "one window at a time";
  EXPECT_EQ(f.windowTitle().toStdString(), "Impression multiple");
  EXPECT_TRUE(f.SpoolTableOpen());
  EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
  EXPECT_FALSE(f.thumbs->isEnabled());
  EXPECT_FALSE(f.ActPrint->isEnabled());

  PickSheet(f, "Fiche technique.vrt");
  EXPECT_TRUE(f.thumbs->isEnabled());
  f.ChooseFabric(fabric);
  ASSERT_EQ(f.VarianteList->count(), 3);
  EXPECT_EQ(f.VarianteList->item(2)->text().toStdString(), "Coloris 3");
  f.VarianteList->item(0)->setCheckState(Qt::Checked);
  f.VarianteList->item(2)->setCheckState(Qt::Checked);
  ASSERT_TRUE(f.ActAddMatrix->isEnabled());
  f.ActAddMatrix->trigger();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"chemise.zqf|Coloris 1|Fiche technique.vrt",
                                              "chemise.zqf|Coloris 3|Fiche technique.vrt"}));
  // One task holds both colourways, counted from zero, while the tree shows a row for each of
  // them: one task, two rows.
  ASSERT_EQ(f.Tasks.Count(), 1);
  EXPECT_EQ(f.Tasks.Tasks()[0].Colourways, (std::vector<std::int32_t>{0, 2}));

  f.show();
  QApplication::processEvents();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  f.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/multi-print.png");

  const std::string list = dir + "tasks.tsk";
  ui.FileAnswers = {list};
  f.ActSave->trigger();
  ASSERT_TRUE(FileExists(list));
  // Reopened without clearing: the file's task follows the one kept.
  ui.FileAnswers = {list};
  // Declining keeps the task in the window and appends the file's: 1 + 1 tasks, and 2 + 2 rows.
  ui.Answers = {TAnswer::No};
  f.ActOpen->trigger();
  EXPECT_EQ(f.Tasks.Count(), 2);
  EXPECT_EQ(Rows().size(), 4u);
  // With clearing (and its own question): the file's task alone.
  ui.FileAnswers = {list};
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  f.ActOpen->trigger();
  EXPECT_EQ(f.Tasks.Count(), 1);
  EXPECT_EQ(Rows().size(), 2u);

  // The print: the question, then each task into a spool file of its own.
  f.CopyEdit->setValue(2);
  // Two copies are asked for, yet the spool table gets a single record for the task.
  ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(f.ActPrint->isEnabled());
  f.ActPrint->trigger();
  EXPECT_EQ(printerDialogs, 0) << "a spooled print asks for no printer";
  // A name left here would send the next print to a file, so it must be empty once the spooling is
  // done.
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty());
  TDataSet& t = *f.SpoolTable().Table();
  // The print added its record after the window had opened the table, so the records are read
  // again before counting.
  t.Refresh();
  ASSERT_EQ(t.RecordCount(), 1) << (ui.Messages.empty() ? "" : ui.Messages.back());
  t.First();
  EXPECT_EQ(t.AsString("Title"), "chemise.zqf | Fiche technique.vrt");
  const std::string file = spool + t.AsString("SpoolName");
  // An unreadable file becomes an empty vector, which the size check below reports as a plain
  // failure.
  const auto packed = ReadFileBytes(file).value_or(std::vector<std::uint8_t>{});
  ASSERT_GT(packed.size(), 100u);
  // Size is kept in thousands of bytes, rounded to the nearest: 12,600 bytes are recorded as 13.
  EXPECT_EQ(t.AsInteger("Size"), std::int64_t(std::nearbyint(double(packed.size()) / 1000.0)));
  // The spool file is the print's PDF, deflated.
  std::vector<unsigned char> pdf(packed.size() * 40 + (1 << 20));
  // uncompress cannot enlarge its output, so the buffer is generous: 50,000 packed bytes get 40
  // times that plus 1,048,576, or 3,048,576. On entry n is this capacity; on return it is the real
  // length, which the copy written below relies on.
  uLongf n = uLongf(pdf.size());
  ASSERT_EQ(uncompress(pdf.data(), &n, packed.data(), uLong(packed.size())), Z_OK);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  const std::string out = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  QDir().mkpath(QString::fromStdString(out));
  WriteFileAtomic(out + "batch-print-spool.pdf", std::span<const std::uint8_t>(pdf.data(), n));

  // Closing must clear the global window pointer and also the fabric list left in the report run,
  // or a later report could still see these jobs.
  f.close();
  QApplication::processEvents();
  EXPECT_EQ(MultiImpForm, nullptr);
  EXPECT_TRUE(FindReportCommands(form.get())->Run.MultiFabricList.empty());
}
