/*
 * Runs the thumbnail view on a temporary folder of generated pictures and checks listing,
 * thumbnails, selection, scrolling and the cache file. Naming a folder or adding a file starts a
 * builder thread, which calls OnGetImage for the pictures it needs. The test then handles events
 * until that thread has ended and the view has taken note of it. Only after that are the entries
 * compared, since the builder shares them. Clicks and keys are sent straight to the widget, at
 * points worked out from the view's current grid.
 */
#include "catalogue/ui/XPThumbsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../support/WaitForEvents.h"

#include "catalogue/ThumbCacheFile.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;


// Writes one test picture, creating the folders above it; the image format follows from the file's
// extension. Unless stripes is false, a darker band 5 pixels wide is drawn every 12 pixels.
static void SavePicture(const std::string& path, int w, int h, QColor colour, bool stripes = true) {
  fs::create_directories(fs::path(path).parent_path());
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  if (stripes)
    for (int x = 0; x < w; x += 12) p.fillRect(x, 0, 5, h, colour.darker(180));
  // The painter must finish with the image before it is saved.
  p.end();
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
}


// Input as the window system would send it.
static void ThumbMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {},
           Qt::MouseButtons held = Qt::NoButton) {
  // A move is caused by no button, so Qt expects NoButton there, and a drag shows only in the held
  // buttons passed by the caller. A press or double click counts its own button as held; a release
  // does not.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held |= Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
  QApplication::sendEvent(w, &e);
}
static void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
  ThumbMouse(w, QEvent::MouseButtonPress, at, mods);
  ThumbMouse(w, QEvent::MouseButtonRelease, at, mods);
}
// Qt delivers a double click as press, release, double click, release. The view therefore handles
// a plain click on the entry first, and the test has to include it.
static void DoubleClick(QWidget* w, QPoint at) {
  Click(w, at);
  ThumbMouse(w, QEvent::MouseButtonDblClick, at);
  ThumbMouse(w, QEvent::MouseButtonRelease, at);
}
static void ThumbKey(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Gives each test its own folder, named with a new GUID, holding three pictures, a text file and a
// subfolder with one more picture. The view is shown but empty until the test names a folder or
// adds a file. Messages the view shows end up in ui.
struct ThumbsViewTest : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "thumbsview-" + NewGuidText() + "/";
  std::unique_ptr<TXPThumbsView> view;
  // Counts the pictures loaded. It is atomic because the builder thread raises it while the test's
  // thread reads and resets it.
  std::atomic<int> reads{0};

  void SetUp() override {
    SavePicture(dir + "Chaine rouge.png", 300, 200, QColor(200, 40, 40));
    SavePicture(dir + "trame bleue.png", 120, 240, QColor(40, 60, 200));
    SavePicture(dir + "ecru.bmp", 64, 48, QColor(230, 220, 190), false);
    SavePicture(dir + "Motifs/carreau.png", 200, 200, QColor(40, 160, 60));
    std::ofstream(dir + "notes.txt") << "not a picture";
    view = std::make_unique<TXPThumbsView>();
    view->resize(640, 420);
    // Stands in for the program's picture loader. It must be set before the first folder is
    // opened, since building starts there. The w and h it returns are the full picture's size and
    // end up in the entry as ImageWidth and ImageHeight.
    view->OnGetImage = [this](ThumbThread&, TThumbPicture& image, const std::string& name, std::string& comment,
                              TDateTime&, int& w, int& h) {
      ++reads;
      if (!LoadThumbPictureFile(name, image)) throw std::runtime_error("unreadable");
      comment = "read";
      w = image.Width;
      h = image.Height;
    };
    view->show();
  }
  void TearDown() override {
    // The view goes before its folder, so that it is not still working with files while they are
    // being deleted.
    view.reset();
    fs::remove_all(dir);
  }
  void WaitForThumbs() {
    // Both conditions count: the thread can have ended before the view has handled that end, which
    // happens only while events are processed. That is why this waits with an event loop and not
    // by joining the thread.
    ASSERT_TRUE(WaitForEvents([this] { return !view->IsThumbThreadRunning() && view->ThumbsDone(); }))
        << "the thumbnails are still being made";
  }
  void Shot(const char* name) {
    fs::create_directories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(view->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const auto& e : view->Entries()) n.push_back(e->Name);
    return n;
  }
  // The centre of entry i's picture box, in the thumbnail layout.
  QPoint CellPoint(int i, QPoint inCell = {40, 40}) {
    // Cells start 15 pixels in and fill row by row, and scrolling moves them up. With 4 columns,
    // entry 5 is in column 1 of row 1, so its point is (15 + CellW + 40, 15 + CellH - scroll +
    // 40). The grid is read anew on each call because size and options change it.
    const TThumbGrid g = view->Grid();
    return QPoint(15 + (i % g.Columns) * g.CellW, 15 + (i / g.Columns) * g.CellH - view->ScrollPosition()) + inCell;
  }
};


TEST_F(ThumbsViewTest, ShowsTheFolderFilteredSortedAndBuildsEveryThumbnail) {
  int updates = 0, done = 0;
  std::vector<std::string> progress;
  view->OnUpdate = [&](TXPThumbsView&, int, std::int64_t) { ++updates; };
  view->OnThumbsDone = [&](TXPThumbsView&) { ++done; };
  view->OnProgress = [&](TXPThumbsView*, const std::string& name, int, int) { progress.push_back(name); };
  view->SetOptions(TThumbViewOptions{toCanFocused, toDoSharpen, toViewButtons, toFolders, toCheckBoxes,
                                     toMultiSelect, toPopupBoxes});
  view->SetViewNormal(TViewNormalOpt{noFileName, noExtension, noFileSize, noImageSize, noFileDate});
  view->SetDirectory(dir);
  WaitForThumbs();
  // By name alone "Motifs" would come after "Chaine rouge.png"; it is first because folders go
  // before files. notes.txt is filtered out.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Motifs", "Chaine rouge.png", "ecru.bmp", "trame bleue.png"}));
  EXPECT_EQ(done, 1);
  EXPECT_GE(updates, 1);
  EXPECT_EQ(progress.front(), "Adding files...");
  {
    // The entries are shared with the builder thread, so they are read under the lock. The braces
    // release it before the view is used again.
    auto lock = view->LockEntries();
    const TFileEntry& red = *view->Entries()[1];
    EXPECT_TRUE(red.HasThumb);
    // The thumbnail box is 112 pixels. 300 x 200 is scaled by its longer side, so the height is
    // 112 * 200 / 300 = 74.67, cut to 74.
    EXPECT_EQ(red.ThumbWidth, 112);
    EXPECT_EQ(red.ThumbHeight, 74);
    EXPECT_EQ(red.ImageWidth, 300);
    EXPECT_EQ(view->Entries()[2]->ThumbWidth, 64);  // smaller than the box: its own size
    EXPECT_TRUE(view->Entries()[0]->HasThumb);      // the folder shows its first picture
  }
  // Three pictures of the folder itself and the one in Motifs, read for the folder's own
  // thumbnail.
  EXPECT_EQ(reads, 4);
  // Setting the flags on the entries does not tell the view, so it needs update() to draw them.
  view->Entries()[1]->Selected = true;
  view->Entries()[3]->Checked = true;
  view->update();
  Shot("thumbs-view-thumbnails.png");
  // The folder icon is drawn: the tab's colour is in the first cell.
  const QImage shot = view->Buffer();
  bool folderColour = false;
  // The search stays inside the first cell, where the only folder is.
  for (int y = 15; y < 110 && !folderColour; ++y)
    for (int x = 15; x < 130; ++x)
      if (shot.pixelColor(x, y) == view->FolderColor2) folderColour = true;
  EXPECT_TRUE(folderColour);

  view->SetThumbsStyle(vsDetail);
  view->SetViewDetail(TViewDetailOpt{doFileName, doExtension, doImageSize, doFileSize, doMegaPixel, doFileDate});
  QApplication::processEvents();
  Shot("thumbs-view-details.png");
  view->SetThumbsStyle(vsThumbs);
  for (TRenderStyle s : {rsDropShadow, rsTBXFrame, rsModern, rsBS}) {
    view->RenderStyle = s;
    view->update();
    QApplication::processEvents();
    Shot(("thumbs-view-style-" + std::to_string(int(s)) + ".png").c_str());
  }
  // Horizontal: entries run down the rows of a column; the view buttons go.
  view->RenderStyle = rsFrame;
  view->resize(640, 260);
  view->SetThumbLayout(tlHorizontal);
  QApplication::processEvents();
  EXPECT_FALSE(view->Options().Has(toViewButtons));
  const TThumbGrid h = view->Grid();
  EXPECT_EQ(h.Rows, 1);
  // With a single row the next cell to the right is entry 1. If two rows fitted, entry 1 would be
  // below and this point would hit entry 2.
  EXPECT_EQ(view->ItemAtPos(15 + h.CellW + 40, 40), 1);
  Shot("thumbs-view-horizontal.png");
}

TEST_F(ThumbsViewTest, ClicksChecksDoubleClicksAndKeys) {
  view->SetOptions(TThumbViewOptions{toCanFocused, toViewButtons, toFolders, toCheckBoxes, toMultiSelect});
  view->SetDirectory(dir);
  WaitForThumbs();
  view->repaint();
  QApplication::processEvents();
  int checkEvents = 0, dblClicks = 0, changes = 0;
  view->OnCheckChange = [&](TXPThumbsView&, int, bool) { ++checkEvents; };
  view->OnDblClick = [&](TXPThumbsView&) { ++dblClicks; };
  view->OnChange = [&](TXPThumbsView&) { ++changes; };
  Click(view.get(), CellPoint(1));
  Click(view.get(), CellPoint(3), Qt::ShiftModifier);
  // Shift extends from the entry clicked before: 1 to 3 makes three. SelectedFile follows the last
  // one clicked.
  EXPECT_EQ(view->SelectedCount(), 3);
  EXPECT_EQ(view->SelectedFile(), dir + "trame bleue.png");
  // A tick on a selected entry ticks the whole selection, with one event.
  const TThumbGrid g = view->Grid();
  // The tick box sits in the bottom left corner of the cell, above the gap, and the offset (7,
  // CellH - Gap - 8) falls inside it.
  Click(view.get(), CellPoint(2, QPoint(1 + 6, g.CellH - g.Gap - 14 + 6)));
  EXPECT_EQ(checkEvents, 1);
  EXPECT_EQ(view->CheckedCount(), 3);
  // Keys: Left moves the anchor; a press in the gap clears the selection.
  ThumbKey(view.get(), Qt::Key_Left);
  // The shift click left the anchor on entry 3, so Left goes to 2 and reduces the selection to
  // that entry.
  EXPECT_EQ(view->ThumbIndex(), 2);
  EXPECT_EQ(view->SelectedCount(), 1);
  // (5, 5) lies in the 15 pixel margin before the first cell.
  Click(view.get(), QPoint(5, 5));
  EXPECT_EQ(view->SelectedCount(), 0);
  EXPECT_EQ(view->ThumbIndex(), -1);
  DoubleClick(view.get(), CellPoint(1));
  EXPECT_EQ(dblClicks, 1);
  DoubleClick(view.get(), CellPoint(0));
  // OnChange was set after the first folder was opened, and the clicks and keys so far have not
  // raised it. The one event comes from entering Motifs, and a folder opened this way does not
  // raise OnDblClick.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dblClicks, 1);
  EXPECT_EQ(view->Directory(), dir + "Motifs/");
  WaitForThumbs();
  EXPECT_EQ(Names(), (std::vector<std::string>{"carreau.png"}));
}

TEST_F(ThumbsViewTest, ScrollsWithPageDownToTheHighestPositionOnly) {
  // Enough pictures to make the grid taller than the window. Starting at 10 keeps the numbers at
  // two digits, so sorting by name keeps their order.
  for (int i = 0; i < 30; ++i) SavePicture(dir + "m" + std::to_string(10 + i) + ".png", 20, 20, QColor(90, 90, 90));
  view->SetDirectory(dir);
  WaitForThumbs();
  const TThumbGrid g = view->Grid();
  ASSERT_GT(g.Highest, 0);
  // More pages than the folder has, so the position must stop at the grid's highest value.
  for (int i = 0; i < 10; ++i) ThumbKey(view.get(), Qt::Key_PageDown);
  EXPECT_EQ(view->ScrollPosition(), g.Highest);
  QApplication::processEvents();
  view->repaint();
  EXPECT_GT(view->FirstVisibleIndex(), 0);
  ThumbKey(view.get(), Qt::Key_Home);
  EXPECT_EQ(view->ScrollPosition(), 0);
  // A band from the gap to the second row selects the two rows it reaches.
  ThumbMouse(view.get(), QEvent::MouseButtonPress, QPoint(5, 5));
  view->SetOptions(TThumbViewOptions{toCanFocused, toViewButtons, toMultiSelect});
  ThumbMouse(view.get(), QEvent::MouseButtonRelease, QPoint(5, 5));
  // Multiple selection was switched on while the button was down, so a fresh press is needed to
  // begin a band under the new options.
  ThumbMouse(view.get(), QEvent::MouseButtonPress, QPoint(5, 5));
  ThumbMouse(view.get(), QEvent::MouseMove, QPoint(170, 200), {}, Qt::LeftButton);
  EXPECT_EQ(view->SelectedCount(), 4);  // two columns of two rows
  Shot("thumbs-view-rubber-band.png");
  // The release comes after the screenshot so that the band is still in the picture.
  ThumbMouse(view.get(), QEvent::MouseButtonRelease, QPoint(170, 200));
}

TEST_F(ThumbsViewTest, CacheKeepsThumbnailsBetweenVisitsAndADamagedOneIsDropped) {
  view->SetOptions(TThumbViewOptions{toCanFocused, toViewButtons, toUseCache, toDoSharpen});
  view->CacheName = "FabricCache.tmb";
  view->SetDirectory(dir);
  WaitForThumbs();
  // Folders are not among the options here, so the picture in Motifs is not read.
  EXPECT_EQ(reads, 3);
  view->SetDirectory(dir + "Motifs");  // leaving the folder writes its cache
  WaitForThumbs();
  ASSERT_TRUE(FileExists(dir + "FabricCache.tmb"));
  reads = 0;
  SavePicture(dir + "nouveau.png", 40, 40, QColor(0, 0, 0));
  view->SetDirectory(dir);
  WaitForThumbs();
  EXPECT_EQ(reads, 1);  // only the new file is read
  EXPECT_EQ(view->Entries().size(), 4u);
  for (const auto& e : view->Entries()) EXPECT_TRUE(e->HasThumb) << e->Name;

  // A truncated cache: the message, the file gone, the folder scanned afresh.
  view->SetDirectory(dir + "Motifs");
  WaitForThumbs();
  // The view is now in Motifs and has written this cache on leaving. Damaging it earlier would be
  // undone by that write.
  auto bytes = *ReadFileBytes(dir + "FabricCache.tmb");
  // Only the end is cut off. The start still marks it as a cache file, so the fault shows up later
  // in reading and gives a different message from a foreign file.
  bytes.resize(bytes.size() - 10);
  ASSERT_TRUE(WriteFileAtomic(dir + "FabricCache.tmb", bytes));
  // Cleared so that the count below covers this visit alone.
  ui.Messages.clear();
  reads = 0;
  view->SetDirectory(dir);
  WaitForThumbs();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Thumb cache file may be corrupted !");
  EXPECT_EQ(view->Entries().size(), 4u);
  for (const auto& e : view->Entries()) EXPECT_TRUE(e->HasThumb) << e->Name;
  EXPECT_GE(reads, 1);
  // A foreign file in its place is refused with its message and read no further.
  ASSERT_TRUE(WriteFileAtomic(dir + "Motifs/FabricCache.tmb", std::string_view("RIFF0000garbage")));
  ui.Messages.clear();
  view->SetDirectory(dir + "Motifs");
  WaitForThumbs();
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_EQ(ui.Messages[0], "Not a Thumbnail Cache file!");
  // The refused file costs only the cached thumbnails; the folder is still listed.
  EXPECT_EQ(Names(), (std::vector<std::string>{"carreau.png"}));
}

// A folder copied with its cache shows its own files, once each, not those of the folder it was copied from.
TEST_F(ThumbsViewTest, ACacheCopiedWithItsFolderShowsTheCopysOwnFiles) {
  view->SetOptions(TThumbViewOptions{toCanFocused, toViewButtons, toUseCache, toDoSharpen});
  view->CacheName = "FabricCache.tmb";
  view->SetDirectory(dir);
  WaitForThumbs();
  view->SetDirectory(dir + "Motifs");
  WaitForThumbs();
  ASSERT_TRUE(FileExists(dir + "FabricCache.tmb"));
  const std::string copy = dir + "Copie/";
  fs::create_directories(copy);
  // The cache goes along with the pictures. It was written for the original folder, so the view
  // has to tie its entries to the files beside it.
  for (const char* name : {"Chaine rouge.png", "trame bleue.png", "ecru.bmp", "FabricCache.tmb"})
    fs::copy_file(dir + name, copy + name);
  view->SetDirectory(copy);
  WaitForThumbs();
  std::vector<std::string> files = view->GetFileList(1);
  std::sort(files.begin(), files.end());
  // The list holds full paths, so an entry still pointing to the first folder would show, and so
  // would a file listed twice. The order is not tested, as the test sorts the list itself.
  EXPECT_EQ(files, (std::vector<std::string>{copy + "Chaine rouge.png", copy + "ecru.bmp", copy + "trame bleue.png"}));
}

TEST_F(ThumbsViewTest, HandMadeThumbnailsAndFileLists) {
  TThumbPicture picture;
  picture.SetSize(400, 100);
  picture.Fill(10, 200, 10);
  // vert.png is never written to disk: the entry is made from the picture passed in. 400 x 100
  // fits the 112 box as 112 x 28.
  TFileEntry* e = view->AddThumbnail(picture, dir + "vert.png", 45000, 1024, "hand made");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ThumbWidth, 112);
  EXPECT_EQ(e->ThumbHeight, 28);
  EXPECT_EQ(e->ImageWidth, 400);
  view->AddFile(dir + "ecru.bmp");
  view->AddFile(dir + "notes.txt");  // not a picture of the filter
  WaitForThumbs();
  // Entries are kept sorted, so ecru.bmp comes first although it was added later.
  EXPECT_EQ(view->GetFileList(0), (std::vector<std::string>{dir + "ecru.bmp", dir + "vert.png"}));
  view->Entries()[1]->Checked = true;
  EXPECT_EQ(view->CountCheckedItems(), 1);
  // Here 4 asks for the ticked entries and gives only the one ticked above.
  EXPECT_EQ(view->GetFileList(4), (std::vector<std::string>{dir + "vert.png"}));
  view->SetThumbIndex(0);
  EXPECT_EQ(view->SelectedFile(), dir + "ecru.bmp");
  view->SetThumbIndex(5);  // outside: nothing changes
  EXPECT_EQ(view->ThumbIndex(), 0);
  view->Clear();
  EXPECT_TRUE(view->Entries().empty());
  EXPECT_EQ(view->ThumbIndex(), -1);
}

TEST_F(ThumbsViewTest, AFileAddedAsTheBuilderEndsStillGetsItsThumbnail) {
  ThumbThread* builder = nullptr;
  // Catches the builder as it starts, so that the test can wait for the thread itself.
  view->OnThumbsStart = [&builder](ThumbThread* t) { builder = t; };
  view->AddFile(dir + "ecru.bmp");
  ASSERT_NE(builder, nullptr);
  // The builder ends while the window is busy; its end is not yet taken up.
  builder->WaitFor();
  view->AddFile(dir + "Chaine rouge.png");
  WaitForThumbs();
  auto lock = view->LockEntries();
  ASSERT_EQ(view->Entries().size(), 2u);
  for (const auto& e : view->Entries()) EXPECT_TRUE(e->HasThumb) << e->Name;
}
