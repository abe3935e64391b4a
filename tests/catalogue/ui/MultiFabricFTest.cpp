/*
 * Takes the multi-fabric print window through a whole working session inside the main window. A
 * layout is chosen, ticked colourways of a fabric become jobs, and the jobs are grouped, saved,
 * cleared, read back and removed. The Recap tree is compared with the Jobs list behind it along
 * the way. Answers to file dialogs and questions are scripted, so they must be set before the
 * action that asks for them.
 */
#include "catalogue/ui/MultiFabricF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QTreeWidget>

#include "../../support/MainWindowFixture.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/XPThumbsView.h"

struct MultiFabricInMainWindow : WindowFixture {
  MultiFabricInMainWindow() : WindowFixture(TMainWindowOptions{"multifabricui"}) {}
  void Attach() override { AttachCatalogueCommands(*form, dm); }
  // The window is closed and its pending events are run before the fixture takes down what the
  // window was attached to.
  void TearDown() override {
    if (MultiFabricForm) MultiFabricForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // Reads the top-level rows, or the children of a group when a parent is given, as
  // "fabric|colourway". An empty row therefore reads "|".
  std::vector<std::string> Rows(QTreeWidgetItem* parent = nullptr) {
    std::vector<std::string> rows;
    const int n = parent ? parent->childCount() : MultiFabricForm->Recap->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
      QTreeWidgetItem* it = parent ? parent->child(i) : MultiFabricForm->Recap->topLevelItem(i);
      rows.push_back((it->text(0) + "|" + it->text(1)).toStdString());
    }
    return rows;
  }
};

TEST_F(MultiFabricInMainWindow, TickedColourwaysBecomeRowsThatGroupSaveClearAndReopen) {
  dm.Doc().ColourwayCount = 3;
  const std::string fabric = Fabric("chemise.zqf");
  ASSERT_TRUE(dm.SaveFabricFile(fabric));
  Run("ActMultiFabric");
  ASSERT_TRUE(MultiFabricForm);
  TMultiFabricForm& f = *MultiFabricForm;
  // Running the command again must bring back the open window, not make a second one.
  Run("ActMultiFabric");
  EXPECT_EQ(MultiFabricForm, &f);
  EXPECT_EQ(f.windowTitle().toStdString(), "Impression Multi-tissus");
  EXPECT_EQ(Rows(), std::vector<std::string>{"|"});  // the empty first row
  EXPECT_FALSE(f.thumbs->isEnabled());
  EXPECT_FALSE(f.ActSave->isEnabled());
  EXPECT_FALSE(f.ActPrint->isEnabled());

  ui.FileAnswers = {dir + "four.FR3"};
  f.ActOpenMatrix->trigger();
  EXPECT_TRUE(f.thumbs->isEnabled());
  EXPECT_EQ(f.Jobs.LayoutFile, dir + "four.FR3");

  f.ChooseFabric(fabric);
  ASSERT_EQ(f.VarianteList->count(), 3);
  EXPECT_EQ(f.VarianteList->item(2)->text().toStdString(), "Colorway 3");
  // Choosing a fabric is not enough: adding stays disabled until a colourway is ticked.
  EXPECT_FALSE(f.ActAddMatrix->isEnabled());
  f.VarianteList->item(0)->setCheckState(Qt::Checked);
  f.VarianteList->item(2)->setCheckState(Qt::Checked);
  ASSERT_TRUE(f.ActAddMatrix->isEnabled());
  f.ActAddMatrix->trigger();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"chemise.zqf|Colorway 1", "chemise.zqf|Colorway 3"}));
  ASSERT_EQ(f.Jobs.Count(), 2);
  // Jobs count colourways from zero, so the row "Colorway 3" is stored as 2.
  EXPECT_EQ(f.Jobs.Jobs()[1], (TMultiFabricPrint{fabric, 2}));

  // Both rows come from one fabric, so they move under a single bold parent and the top level
  // shrinks from two rows to one.
  f.ActGroup->trigger();
  EXPECT_FALSE(f.ActGroup->isEnabled());
  EXPECT_TRUE(f.ActUngroup->isEnabled());
  ASSERT_EQ(f.Recap->topLevelItemCount(), 1);
  EXPECT_TRUE(f.Recap->topLevelItem(0)->font(0).bold());
  EXPECT_EQ(Rows(f.Recap->topLevelItem(0)).size(), 2u);
  f.show();
  QApplication::processEvents();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  f.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/multi-fabric-list.png");
  f.ActUngroup->trigger();

  const std::string list = dir + "jobs.mfc";
  ui.FileAnswers = {list};
  f.ActSave->trigger();
  ASSERT_TRUE(FileExists(list));

  // Declining the clearing question keeps both the list and the rows.
  ui.FileAnswers = {list};
  ui.Answers = {TAnswer::No};
  f.ActOpen->trigger();
  EXPECT_EQ(f.Jobs.Count(), 2);

  ui.Answers = {TAnswer::Yes};
  f.ActClear->trigger();
  EXPECT_EQ(f.Jobs.Count(), 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{"|"});

  ui.FileAnswers = {list};
  ui.Answers = {TAnswer::Yes};
  // The list was emptied above, so the two rows seen next can only come from the file.
  f.ActOpen->trigger();
  EXPECT_EQ(f.Jobs.LayoutFile, dir + "four.FR3");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"chemise.zqf|Colorway 1", "chemise.zqf|Colorway 3"}));

  // Removal works on the selected row. The job list must follow the tree: the job left at index 0
  // is colourway 2, shown as "Colorway 3".
  f.Recap->topLevelItem(0)->setSelected(true);
  f.ActRemoveMatrix->trigger();
  EXPECT_EQ(Rows(), std::vector<std::string>{"chemise.zqf|Colorway 3"});
  EXPECT_EQ(f.Jobs.Jobs()[0].Colourway, 2);
}
