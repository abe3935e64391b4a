/*
 * Opens the fabric explorer on a scratch data folder and checks what its thumbnail view lists as
 * the folder changes. Thumbnails are made on a thread of their own, so the tests wait for it after
 * a change of folder and lock the entries before reading the finished pictures. A double click
 * hands the fabric to the document and closes the window. The last test starts from a folder that
 * does not exist.
 */
#include "catalogue/ui/ThumbF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QTreeView>

#include "../../support/MainWindowFixture.h"
#include "../../support/WaitForEvents.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/XPThumbsView.h"


struct ExplorerInMainWindow : WindowFixture {
  ExplorerInMainWindow() : WindowFixture(TMainWindowOptions{"fabexplorer"}) {}
  void Attach() override { AttachCatalogueCommands(*form, dm); }
  void TearDown() override {
    if (Thumbform) Thumbform->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // A window that has already closed also counts as idle, so the wait cannot reach through a null
  // pointer.
  void WaitIdle() {
    EXPECT_TRUE(WaitForEvents([] { return !Thumbform || !Thumbform->ImageEnMView1->IsThumbThreadRunning(); }))
        << "the thumbnails are still being made";
  }
  // Names in the order the view holds them, so the comparisons check the sorting as well.
  std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (const auto& e : Thumbform->ImageEnMView1->Entries()) names.push_back(e->Name);
    return names;
  }
};


TEST_F(ExplorerInMainWindow, ShowsTheDataFolderChoosesAnotherAndOpensAFabric) {
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("rayure.zqf")));
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("CARREAU.ZQF")));
  ForceDirectories(Fabric("Hiver"));
  // Lies one level down and must not appear in the list of the data folder, which shows its own
  // two fabrics only.
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("Hiver/flanelle.zqf")));
  Run("ActBrowse");
  ASSERT_TRUE(Thumbform);
  TThumbform* first = Thumbform;
  Run("ActBrowse");
  EXPECT_EQ(Thumbform, first);
  WaitIdle();
  // Capital extensions are fabrics too.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"CARREAU.ZQF", "rayure.zqf"}));
  {
    // Held over the whole loop, because the entries are shared with the thread that fills in their
    // pictures.
    auto lock = Thumbform->ImageEnMView1->LockEntries();
    for (const auto& e : Thumbform->ImageEnMView1->Entries()) {
      EXPECT_TRUE(e->HasThumb) << e->Name;
      EXPECT_LE(e->ThumbWidth, 123);
    }
  }
  form->resize(1100, 700);
  QApplication::processEvents();
  Thumbform->ImageEnMView1->repaint();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  form->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/fabric-explorer-main-window.png");

  // A chosen folder becomes the tree's root.
  Thumbform->AskFolder = [this](const std::string&) -> std::optional<std::string> { return Fabric("Hiver"); };
  // This action takes its folder from AskFolder, which answers "Hiver" here without a dialog.
  Thumbform->ActGoUp->trigger();
  WaitIdle();
  EXPECT_EQ(Thumbform->RootFolder(), Fabric("Hiver"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"flanelle.zqf"}));
  // Returns to the data folder, where the two fabrics are listed again.
  Thumbform->ActReset->trigger();
  WaitIdle();
  EXPECT_EQ(Shown().size(), 2u);

  // A double click opens the fabric and closes the explorer.
  TXPThumbsView* view = Thumbform->ImageEnMView1;
  view->repaint();
  // Falls on the first entry, which the list above showed to be "CARREAU.ZQF".
  const QPoint at(4 + 40, 4 + 40);
  // Qt delivers a double click as a press, a release and then the double-click event; the view
  // gets the same sequence here.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(view, &e);
  }
  QApplication::processEvents();
  EXPECT_FALSE(Thumbform);
  EXPECT_EQ(dm.Doc().FabricFileName, "CARREAU.ZQF");
}

TEST_F(ExplorerInMainWindow, AMissingDataFolderIsReported) {
  // Changed before the command runs, since the explorer reads its start folder when it opens.
  dm.Settings.DefaultYarnFolder = dir + "nowhere/";
  Run("ActBrowse");
  QApplication::processEvents();
  // The missing folder does not keep the window from opening: it stays up with an empty view,
  // after the message.
  ASSERT_TRUE(Thumbform);
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_EQ(ui.Messages.back(), "Dossier " + dir + "nowhere/ non trouvé");
  EXPECT_TRUE(Thumbform->ImageEnMView1->Entries().empty());
}
