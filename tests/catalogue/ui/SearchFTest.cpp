/*
 * Runs the fabric search window against real files in a scratch folder. A search fills the
 * thumbnail view in the background while the status bar counts folders and files, so the tests
 * wait for both the search and the thumbnails before they look at results. They cover searches
 * with one and two threads, opening a fabric by double click, choosing the start folder and
 * stopping early. Texts are in English for the whole of both tests.
 */
#include "catalogue/ui/SearchF.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>

#include "../../support/EnglishTexts.h"
#include "../../support/MainWindowFixture.h"
#include "../../support/WaitForEvents.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/XPThumbsView.h"


struct SearchInMainWindow : WindowFixture {
  SearchInMainWindow() : WindowFixture(TMainWindowOptions{"fabsearchui"}) {}
  void Attach() override { AttachCatalogueCommands(*form, dm); }
  // A test may already have closed the window by opening a fabric, hence the check on the pointer.
  void TearDown() override {
    if (SearchForm) SearchForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // Both conditions are needed: the search can be over while previews are still being made. The
  // wait runs events, without which the window could not take in its results.
  void WaitIdle() {
    EXPECT_TRUE(WaitForEvents([] { return !SearchForm->Searching() && !SearchForm->ieThumb->IsThumbThreadRunning(); }))
        << "the search or its thumbnails are still running";
  }
  std::string StatusText() { return form->StatusPanel(1)->text().toStdString(); }
};


TEST_F(SearchInMainWindow, FindsFabricsShowsTheirPreviewsAndOpensOne) {
  TEnglishTexts english;
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("grande rayure.zqf")));
  // The save may fail because the "Collection" folder is not there yet; the folder is then made
  // and the save tried again.
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("Collection/carreau.zqf")) || (ForceDirectories(Fabric("Collection")) &&
                                                                      dm.SaveFabricFile(Fabric("Collection/carreau.zqf"))));
  dm.Settings.ThreadCount = 1;
  Run("ActSearch");
  ASSERT_TRUE(SearchForm);
  TSearchForm* first = SearchForm;
  Run("ActSearch");
  EXPECT_EQ(SearchForm, first);
  EXPECT_EQ(SearchForm->Location->text().toStdString(), dm.Settings.DefaultYarnFolder);

  SearchForm->Filename->setText("RAYURE");
  SearchForm->FindButton->click();
  WaitIdle();
  // Plain text is wrapped in asterisks and given the fabric extension. It finds "grande
  // rayure.zqf", so capitals make no difference.
  EXPECT_EQ(SearchForm->Criteria().FileName, "*RAYURE*.zqf");
  ASSERT_EQ(SearchForm->ieThumb->Entries().size(), 1u);
  {
    // The entries are shared with the thumbnail thread, so the lock is held while their fields are
    // read.
    auto lock = SearchForm->ieThumb->LockEntries();
    const TFileEntry& e = *SearchForm->ieThumb->Entries()[0];
    EXPECT_TRUE(e.HasThumb);
    EXPECT_EQ(SearchForm->ieThumb->List().Comment(e.CommentIndex), "Dobby - Version 32 | Non Exported");
  }
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. What follows the dash is left out of the comparison.
  EXPECT_EQ(StatusText().rfind("2 folder(s) explored and 1 file(s)found - ", 0), 0u) << StatusText();
  EXPECT_TRUE(SearchForm->FindButton->isEnabled());
  EXPECT_FALSE(SearchForm->StopButton->isEnabled());

  // A second, threaded search adds to what the view shows.
  dm.Settings.ThreadCount = 2;
  SearchForm->Filename->clear();
  SearchForm->FindButton->click();
  WaitIdle();
  // The view keeps its one entry and gains the two fabrics now found, so "grande rayure" is listed
  // twice. The file count in the status bar is also 3, the view's total.
  EXPECT_EQ(SearchForm->ieThumb->Entries().size(), 3u);
  EXPECT_EQ(StatusText().rfind("2 folder(s) explored and 3 file(s)found - ", 0), 0u) << StatusText();
  form->resize(1100, 800);
  QApplication::processEvents();
  SearchForm->ieThumb->repaint();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  form->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/fabric-search-main-window.png");
  SearchForm->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/fabric-search.png");

  // A double click on a found fabric opens it and closes the window.
  TXPThumbsView* view = SearchForm->ieThumb;
  view->repaint();
  // A point inside the first thumbnail of the view.
  const QPoint at(15 + 40, 15 + 40);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    // A release reports no button still held, while the press and the double click report the left
    // one.
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(view, &e);
  }
  // The window goes away only when events are run, after the view has finished handling the double
  // click.
  QApplication::processEvents();
  EXPECT_FALSE(SearchForm);
  EXPECT_FALSE(dm.Doc().FabricFileName.empty());
  // The next command opens a fresh window with fresh criteria.
  Run("ActSearch");
  ASSERT_TRUE(SearchForm);
  EXPECT_TRUE(SearchForm->Filename->text().isEmpty());
}

TEST_F(SearchInMainWindow, BrowseStartsAtOneFolderOnlyAndStopEndsTheSearch) {
  TEnglishTexts english;
  Run("ActSearch");
  ASSERT_TRUE(SearchForm);
  std::vector<std::pair<std::string, std::string>> asked;
  // Stands in for the system's folder dialog and notes the caption and start folder it was given.
  SearchForm->AskFolder = [&](const std::string& caption, const std::string& start) -> std::optional<std::string> {
    asked.push_back({caption, start});
    return dir + "fabrics/";
  };
  // Two folders separated by a semicolon offer no single place to start, so the dialog is given an
  // empty start folder. The answer then replaces both.
  SearchForm->Location->setText("/a;/b");
  SearchForm->BrowseButton->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "Select folder to search:");
  EXPECT_EQ(asked[0].second, "");
  EXPECT_EQ(SearchForm->Location->text().toStdString(), dir + "fabrics/");
  // A date box enables its picker.
  EXPECT_FALSE(SearchForm->BeforeDate->isEnabled());
  SearchForm->BD->setChecked(true);
  EXPECT_TRUE(SearchForm->BeforeDate->isEnabled());
  dm.Settings.ThreadCount = 2;
  // 40 branches of three nested folders add 120 folders to explore, giving the search some work to
  // be stopped in.
  for (int i = 0; i < 40; ++i) ForceDirectories(dir + "fabrics/d" + std::to_string(i) + "/e/f");
  SearchForm->FindButton->click();
  // Called straight after the click, with no events run between them.
  SearchForm->StopButtonClick();
  // Stopping still needs a wait: the find button must be enabled again once the threads have
  // ended.
  WaitIdle();
  EXPECT_FALSE(SearchForm->Searching());
  EXPECT_TRUE(SearchForm->FindButton->isEnabled());
}
