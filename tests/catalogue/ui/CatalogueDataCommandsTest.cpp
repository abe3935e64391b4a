// The weave library panel of the main window with its filter, navigator,
// finder combo and tiled picture.
#include "catalogue/ui/CatalogueDataCommands.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "../../support/MainWindowFixture.h"
#include "catalogue/ui/DBFinder.h"
#include "catalogue/ui/DBTileImage.h"
#include "catalogue/ui/FilterDialog.h"
#include "catalogue/ui/ZQNavigator.h"
#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/WeaveLibraryCommands.h"
#include "jacquard/ui/WeaveTileList.h"

namespace {

// Gives the test a weave table of three records on disk and a main window whose weave panel is
// wired to it. Attach registers the weave library commands and then the data commands on the same
// form and data module.
class CatalogueDataCommands : public WindowFixture {
protected:
  CatalogueDataCommands() : WindowFixture({"cataloguedata", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "db");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db"));
    // The sizes differ on purpose of the check: 4, 3 and 2 points square, so the size of the tiled
    // picture alone tells which record is shown.
    for (auto [name, size] : {std::pair{"Natte", 4}, {"Serge", 3}, {"Toile", 2}}) {
      TZDataBitMap w;
      AllocateWeave(w, size, size);
      // Puts one zero point in each row on the diagonal; the other points stay as AllocateWeave
      // left them.
      for (int y = 0; y < size; ++y) w.Rows()[std::size_t(y)][y] = 0;
      ASSERT_TRUE(TWeaveLibrary(dm.Tables().WeaveTable).Save(name, w));
    }
  }
  void Attach() override {
    AttachWeaveLibraryCommands(*form, dm);
    AttachCatalogueDataCommands(*form, dm);
    form->resize(1200, 800);
  }
};

}  // namespace

TEST_F(CatalogueDataCommands, PanelControlsFollowTheWeaveTableAndFilterIt) {
  TDataSet& table = dm.Tables().WeaveTable;
  if (!table.Active()) table.Open();
  QDockWidget* panel = form->Panel("PanelDobbyWeave");
  ASSERT_NE(panel, nullptr);
  panel->show();
  QApplication::processEvents();
  auto* nav = form->findChild<TZQNavigator*>("DBNavigator1");
  auto* combo = form->findChild<TDBFinderCombo*>("DBFinderCombo1");
  auto* tile = form->findChild<TDBTileImage*>("armurezone");
  auto* find = form->findChild<TFilterDialog*>("FindArmure");
  ASSERT_TRUE(nav && combo && tile && find);
  EXPECT_FALSE(nav->IsButtonVisible(nbInsert));
  EXPECT_TRUE(nav->IsButtonVisible(nbRefresh));
  ASSERT_EQ(combo->count(), 3);
  // From Natte, one step of the navigator lands on Serge. The combo text and the 3 x 3 picture
  // must then follow the table, as the test calls neither control itself.
  table.First();
  nav->BtnClick(nbNext);
  EXPECT_EQ(table.AsString("Name"), "Serge");
  EXPECT_EQ(combo->currentText(), "Serge");
  EXPECT_EQ(tile->Picture().size(), QSize(3, 3));
  form->findChild<QSpinBox*>("SpinEdit1")->setValue(7);
  EXPECT_EQ(tile->Zoom(), 7);
  combo->setCurrentIndex(2);
  EXPECT_TRUE(combo->FindRecord());
  EXPECT_EQ(table.AsString("Name"), "Toile");
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  panel->grab().save(WEAVE_SCREENSHOT_DIR "/WeavePanelData.png");

  // The search button runs the filter over the weave table.
  QTimer::singleShot(0, [&] {
    // These steps are queued before the click because the dialog holds the click until it closes;
    // the zero timer fires inside the dialog's own event loop.
    auto* f = find->Form();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Recherche d'Armures");
    f->ColumnNames()->setCurrentIndex(0);
    // The pattern is in lower case while the stored name is Serge, so the match has to ignore case
    // to leave one record of three.
    f->ValueEdit()->setText("s*");
    f->AddToList();
    f->ApplyFilter();
  });
  form->findChild<QToolButton*>("FindArmureBtn")->click();
  EXPECT_TRUE(table.Filtered);
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(combo->count(), 1);
  ApplyDataSetFilter(table, "", false, false, false);
}
