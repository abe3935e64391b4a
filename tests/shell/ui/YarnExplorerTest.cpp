/*
 * Drives the yarn explorer panel inside a whole main window, over a small tree of yarn files
 * written for each test. Two lists are compared throughout: the items the panel shows for one
 * folder, and dm.YarnFileList, which also holds the yarns of sub-folders. Thumbnails arrive
 * through the event loop, so a test waits for them before it looks at an icon. Albums of
 * thumbnails, filters, criteria, drags and rescans are all checked through these same lists and
 * icons.
 */
#include "frame/ui/YarnExplorer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStringListModel>

#include "../../document/YarnFileBytes.h"
#include "../../support/MainWindowFixture.h"
#include "../../support/WaitForEvents.h"

namespace {

// A yarn file of version 14 whose 32 x 32 preview is one colour (BGR bytes).
fixture::TBytes YarnExplorerYarn(std::uint8_t b, std::uint8_t g, std::uint8_t r, int version = 14) {
  fixture::TYarn y;
  y.Version = version;
  fixture::TOut o = y.Head();
  // Files below version 11 are left without a colour patch; old.fil uses version 2 to stand for a
  // yarn with no preview.
  if (version >= 11) {
    // The sum is 87, where the pixels begin. They take 32 * 32 * 4 = 4096 bytes, so the last pixel
    // starts at 87 + 1023 * 4 = 4179.
    const std::size_t pixels = 24 + 2 + 4 + 3 + 54;
    for (std::size_t i = 0; i < 32 * 32; ++i) {
      o.b[pixels + i * 4] = b;
      o.b[pixels + i * 4 + 1] = g;
      o.b[pixels + i * 4 + 2] = r;
      o.b[pixels + i * 4 + 3] = 255;
    }
  }
  fixture::PutCompressedPicture(o, 4, 3, 7);
  return o.b;
}

struct YarnExplorerFixture : WindowFixture {
  std::string yarns;
  TYarnExplorer* explorer = nullptr;

  void SetUp() override {
    // Has to come first: dir, dm and form are used right below.
    WindowFixture::SetUp();
    yarns = dir + "fabrics/Yarns/";
    Put("Yarns/red.fil", YarnExplorerYarn(0, 0, 220));
    // The capitals check that the extension is matched whatever its case, while readme.txt must
    // stay out of the list.
    Put("Yarns/blue.FIL", YarnExplorerYarn(200, 60, 0));
    Put("Yarns/old.fil", YarnExplorerYarn(0, 0, 0, 2));
    Put("Yarns/readme.txt", {'x'});
    Put("Yarns/Silk/green.fil", YarnExplorerYarn(40, 180, 40));
    dm.Doc().YarnFolder = dir + "fabrics/";
    dm.Doc().YarnSubFolder = "Yarns";
    explorer = form->findChild<TYarnExplorer*>("YarnExplorer");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use explorer
    // without checking it again.
    ASSERT_NE(explorer, nullptr);
  }
  void Put(const std::string& relative, const fixture::TBytes& bytes) {
    const std::string path = dir + "fabrics/" + relative;
    ForceDirectories(ExtractFileDir(path));
    // ASSERT leaves only this function; the calling test goes on after a failed write, with the
    // failure recorded.
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
  }
  void ShowPanel() {
    Run("ActShowYarnLibrary");
    ASSERT_TRUE(Act("ActShowYarnLibrary")->isChecked());
    // The reset scans the folder set in SetUp, so each test that calls ShowPanel starts from Yarns
    // with its icons ready.
    Run("ActResetYarnFolder");
    WaitForThumbnails();
  }
  void WaitForThumbnails() {
    EXPECT_TRUE(WaitForEvents([this] { return explorer->PendingThumbnails() == 0; })) << explorer->PendingThumbnails();
  }
  QListWidgetItem* Item(const QString& text) {
    for (int i = 0; i < explorer->List()->count(); ++i)
      if (explorer->List()->item(i)->text() == text) return explorer->List()->item(i);
    // Texts carry no extension, so "red" finds red.fil. A text that is not listed gives null,
    // which the watcher test uses as its sign to go on waiting.
    return nullptr;
  }
  QStringList Texts() {
    QStringList t;
    for (int i = 0; i < explorer->List()->count(); ++i) t << explorer->List()->item(i)->text();
    return t;
  }
  std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (const auto& f : dm.YarnFileList) names.push_back(f.Name);
    return names;
  }
  // The colour at the middle of an item's icon.
  QColor IconColour(QListWidgetItem* item) {
    // For a plain 32 x 32 preview the middle pixel stands for the whole, away from whatever an
    // icon may have at its edge.
    return item->icon().pixmap(32, 32).toImage().pixelColor(16, 16);
  }
};

TEST_F(YarnExplorerFixture, PanelShowsThumbnailsOfTheYarnsAndKeepsThemInTheFoldersAlbum) {
  ShowPanel();
  EXPECT_TRUE(form->Panel("YarnToolbar")->isVisible());
  // Folders come before yarns, and the yarns are in order of name without regard to the
  // extension's case.
  EXPECT_EQ(Texts(), (QStringList{"Silk", "blue", "old", "red"}));
  // The file holds blue, green, red as 0, 0, 220, so the icon must read 220, 0, 0; swapped
  // channels would show here.
  EXPECT_EQ(IconColour(Item("red")), QColor(220, 0, 0));
  EXPECT_EQ(IconColour(Item("blue")), QColor(0, 60, 200));
  EXPECT_FALSE(Item("red")->flags() & Qt::ItemIsEditable);
  // The yarns of the folder itself come first and those of Silk after them, hence green behind
  // red.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"blue", "old", "red", "green"}));
  // QPixmap::save does not create folders, so the target has to exist before the two pictures are
  // written.
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form->Panel("YarnToolbar")->grab().save(WEAVE_SCREENSHOT_DIR "/yarn-explorer.png"));
  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/yarn-explorer-window.png"));

  Run("ActCloseYarnFolder");
  EXPECT_FALSE(Act("ActShowYarnLibrary")->isChecked());
  const QString album = TYarnAlbum::FileFor(QString::fromStdString(folders.AppDataProductFolder), QString::fromStdString(yarns));
  ASSERT_TRUE(QFileInfo::exists(album));
  TYarnAlbum read;
  ASSERT_TRUE(read.Load(album));
  // The three are blue, old and red; green belongs to the album of its own folder.
  EXPECT_EQ(read.Entries.size(), 3);  // old.fil has no preview: kept as such
  EXPECT_TRUE(read.Entries.value("old.fil").Png.isEmpty());

  // Shown again, the thumbnails come from the album at once.
  Run("ActShowYarnLibrary");
  explorer->Enumerate();
  // Checked without waiting for events: a thumbnail that had to be read from its yarn file again
  // would still be pending here.
  EXPECT_EQ(explorer->PendingThumbnails(), 0);
  EXPECT_EQ(IconColour(Item("red")), QColor(220, 0, 0));

  // Double click enters a folder.
  emit explorer->List()->itemDoubleClicked(Item("Silk"));
  WaitForThumbnails();
  EXPECT_EQ(Texts(), (QStringList{"..", "green"}));
  EXPECT_EQ(IconColour(Item("green")), QColor(40, 180, 40));
}

TEST_F(YarnExplorerFixture, AYarnAddedToTheShownFolderAppears) {
  ShowPanel();
  Put("Yarns/added.fil", YarnExplorerYarn(0, 200, 200));
  ASSERT_TRUE(WaitForEvents([this] { return Item("added") != nullptr; })) << "the folder's watcher shows the new yarn";
  // The item can appear before its picture is ready, so the name and the thumbnail need a wait
  // each.
  WaitForThumbnails();
  EXPECT_EQ(IconColour(Item("added")), QColor(200, 200, 0));
}

TEST_F(YarnExplorerFixture, AlbumRefusesADamagedFileAndRoundTrips) {
  const QString file = QString::fromStdString(dir + "a/yarn.album");
  TYarnAlbum album;
  album.Entries.insert("x.fil", {12, 345, QByteArray("png")});
  ASSERT_TRUE(album.Save(file));
  TYarnAlbum back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.Entries.value("x.fil").ModifiedMs, 345);
  EXPECT_EQ(back.Entries.value("x.fil").Png, QByteArray("png"));
  auto bytes = *ReadFileBytes(file.toStdString());
  bytes.resize(bytes.size() - 1);
  ASSERT_TRUE(WriteFileAtomic(file.toStdString(), bytes));
  EXPECT_FALSE(back.Load(file));
  // back held x.fil from the load before, so this shows that a failed load also drops the old
  // entries.
  EXPECT_TRUE(back.Entries.isEmpty());
  bytes[8] = 2;  // a newer version
  ASSERT_TRUE(WriteFileAtomic(file.toStdString(), bytes));
  EXPECT_FALSE(back.Load(file));
}

TEST_F(YarnExplorerFixture, DeletingTheCacheDeletesOnlyTheShownFoldersAlbum) {
  ShowPanel();
  // Going into Silk and out again leaves an album for Silk on disk, the one that must survive the
  // deletion below.
  emit explorer->List()->itemDoubleClicked(Item("Silk"));
  WaitForThumbnails();
  emit explorer->List()->itemDoubleClicked(Item(".."));
  WaitForThumbnails();
  const QString root = QString::fromStdString(folders.AppDataProductFolder);
  const QString mine = TYarnAlbum::FileFor(root, QString::fromStdString(yarns));
  const QString silk = TYarnAlbum::FileFor(root, QString::fromStdString(yarns + "Silk/"));
  Put("Yarns/yarn.album", {'k', 'e', 'e', 'p'});  // not ours
  ASSERT_TRUE(QFileInfo::exists(silk));
  // Writes the shown folder's album now, so that the command has a file to delete and its absence
  // afterwards means something.
  explorer->SaveAlbum();
  ASSERT_TRUE(QFileInfo::exists(mine));
  Run("ActDeleteYarnCache");
  EXPECT_FALSE(QFileInfo::exists(mine));
  EXPECT_TRUE(QFileInfo::exists(silk));
  EXPECT_TRUE(FileExists(yarns + "yarn.album"));
  WaitForThumbnails();
  EXPECT_EQ(IconColour(Item("red")), QColor(220, 0, 0)) << "extracted again";
}

TEST_F(YarnExplorerFixture, ADragStartsOnlyFromAYarnWithAPreview) {
  ShowPanel();
  int drags = 0;
  QByteArray carried;
  // Takes the drag in place of a real one, which would wait for the mouse. The path is copied out
  // during the call, so nothing of the drag is needed later.
  explorer->RunDrag = [&](QDrag& drag) {
    ++drags;
    carried = drag.mimeData()->data(YarnDragMimeType);
    EXPECT_EQ(drag.pixmap().size(), QSize(32, 32));
  };
  explorer->List()->setCurrentItem(Item("blue"));
  EXPECT_TRUE(explorer->StartYarnDrag());
  EXPECT_EQ(drags, 1);
  // The path keeps the capitals of the name on disk, although the item's text is only "blue".
  EXPECT_EQ(carried.toStdString(), yarns + "blue.FIL");
  EXPECT_EQ(dm.DraggedYarnFile, yarns + "blue.FIL");

  explorer->List()->setCurrentItem(Item("old"));  // version 2: no preview
  EXPECT_FALSE(explorer->StartYarnDrag());
  explorer->List()->setCurrentItem(Item("Silk"));
  EXPECT_FALSE(explorer->StartYarnDrag());
  explorer->List()->clearSelection();
  // Both the selection and the current item are cleared, so no yarn is left to start from by
  // either route.
  explorer->List()->setCurrentItem(nullptr);
  EXPECT_FALSE(explorer->StartYarnDrag());
  // Still one: the three refused starts returned false without reaching RunDrag.
  EXPECT_EQ(drags, 1);
}

TEST_F(YarnExplorerFixture, CriteriaApplyOnActualiserAndEnleverUnchecksAndRescans) {
  ShowPanel();
  Put("Yarns/bad.fil", {'n', 'o', ' ', 'y', 'a', 'r', 'n'});
  Run("ActReloadYarn");
  const auto all = ListNames();
  // The damaged file is listed like the others while no criterion applies; its read error is
  // counted over the whole test, up to the check below.
  EXPECT_EQ(all, (std::vector<std::string>{"bad", "blue", "old", "red", "green"}));
  form->findChild<QComboBox*>("optitre")->setCurrentText("=");
  form->findChild<QLineEdit*>("TitreEdit")->setText("1");
  form->findChild<QCheckBox*>("titreCB")->setChecked(true);
  EXPECT_EQ(ListNames(), all) << "ticked without Actualiser";
  form->findChild<QPushButton*>("FindBtn")->click();
  WaitForThumbnails();
  // No yarn passes the criterion, those of the sub-folder included.
  EXPECT_TRUE(ListNames().empty());
  EXPECT_EQ(Texts(), (QStringList{"Silk"})) << "folders stay listed";
  ASSERT_EQ(ui.Messages.size(), 1u) << "the damaged yarn's read error, once";
  EXPECT_NE(ui.Messages[0].find(yarns + "bad.fil"), std::string::npos);

  form->findChild<QPushButton*>("ClearFindBtn")->click();
  WaitForThumbnails();
  EXPECT_FALSE(form->findChild<QCheckBox*>("titreCB")->isChecked());
  EXPECT_EQ(ListNames(), all);
  EXPECT_EQ(Texts(), (QStringList{"Silk", "bad", "blue", "old", "red"}));
}

TEST_F(YarnExplorerFixture, NameFilterOfTheRibbonFiltersListAndCompleter) {
  ShowPanel();
  auto* edit = form->findChild<QLineEdit*>("TriFilNameEdit");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->completer(), nullptr);
  auto* model = static_cast<QStringListModel*>(edit->completer()->model());
  // The completer offers file names with extension, sorted across folders: green.fil stands second
  // here but last in ListNames.
  EXPECT_EQ(model->stringList(), (QStringList{"blue.FIL", "green.fil", "old.fil", "red.fil"}));
  // Enabled states are brought up to date by RunUpdates, so it has to run before isEnabled is
  // read.
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActClearFilter")->isEnabled());

  edit->setText("silk");
  Run("ActValidFiltre");
  // No yarn is called silk; green passes through its folder, and the small s shows that case is
  // ignored.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"green"})) << "the sub-folder's name matches";
  EXPECT_EQ(model->stringList(), (QStringList{"green.fil"}));
  form->Actions().RunUpdates();
  Run("ActClearFilter");
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_EQ(ListNames().size(), 4u);
}

TEST_F(YarnExplorerFixture, AFilterSetWhileThePanelIsHiddenAppliesAtItsFirstShowing) {
  form->findChild<QLineEdit*>("TriFilNameEdit")->setText("silk");
  Run("ActValidFiltre");
  EXPECT_TRUE(ListNames().empty()) << "no reset while the panel is hidden";
  // Run directly and not through ShowPanel, whose reset command would scan anyway and hide a first
  // showing that does not.
  Run("ActShowYarnLibrary");
  WaitForThumbnails();
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"green"}));
  EXPECT_EQ(Texts(), (QStringList{"Silk"}));
}

TEST_F(YarnExplorerFixture, ResetWithAMissingFolderKeepsTheList) {
  ShowPanel();
  const auto before = ListNames();
  dm.Doc().YarnSubFolder = "Gone";
  Run("ActResetYarnFolder");
  EXPECT_EQ(ui.Messages.back(), "Folder " + dir + "fabrics/Gone/ not found");
  EXPECT_EQ(ListNames(), before);
  // The root has to stay as well as the list, or the next scan would look in the missing folder.
  EXPECT_EQ(explorer->Root().toStdString(), yarns);
}

TEST_F(YarnExplorerFixture, StartUpScanAndReloadCommandsRebuildTheList) {
  dm.NotifyObservers([&](IFabricObserver& o) { o.ScanYarnFolder(yarns + "Silk/"); });
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"green"}));
  // The observer call moves the root to Silk; the reload after it goes back to the document's
  // folder and finds four yarns again.
  EXPECT_EQ(explorer->Root().toStdString(), yarns + "Silk/");
  Run("ActReloadYarn");  // no colourway editor: the list alone
  EXPECT_EQ(ListNames().size(), 4u);
  int fills = 0;
  dm.FillYarnFileCombo = [&] { ++fills; };
  Run("ActReloadYarn");
  EXPECT_EQ(fills, 1);
  // The callback refers to the local fills, while dm belongs to the fixture and outlives it, so it
  // is taken out before the test ends.
  dm.FillYarnFileCombo = nullptr;
  EXPECT_TRUE(Act("ActUpdateYarns")->isEnabled());
}

}  // namespace
