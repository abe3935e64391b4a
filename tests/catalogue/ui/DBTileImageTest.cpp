/*
 * Checks the control that fills its area with repeats of the weave picture stored in the current
 * record. TileRects is tested alone for the geometry, then the control is tied to a table to show
 * when it loads, repaints and writes. Loading follows the table at once, or waits for a key when
 * AutoDisplay is off. Pasting goes the other way, from the clipboard into the field, and leaves
 * the record in edit for the caller to post.
 */
#include "catalogue/ui/DBTileImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "CatalogueDataFixture.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"

namespace {

// Writes a diagonal pattern into the current record and posts it. For size 8, row 0 has zeros in
// columns 0 to 3 and row 1 in columns 0 to 2 and 7, so the pattern moves one column left per row.
void StoreTwill(TDataSet& t, int size) {
  TZDataBitMap weave;
  AllocateWeave(weave, size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) weave.Rows()[std::size_t(y)][x] = (x + y) % size < size / 2 ? 0 : 255;
  t.Edit();
  t.SetValue("Data", WeavePictureBytes(weave));
  ASSERT_TRUE(t.Post());
}

}  // namespace

TEST(DBTileImage, TilesRepeatThePictureByTheZoomAndTheLastAreCut) {
  // A tile is 8 x 3 = 24 wide and 105 / 24 is a little over 4, so five columns and five rows are
  // needed. They run row by row: index 4 ends the first row, and the last tile starts at 96 and
  // reaches past the edge at 105.
  auto rects = TileRects({105, 105}, {8, 8}, 3);
  ASSERT_EQ(rects.size(), 25u);
  EXPECT_EQ(rects[0], QRect(0, 0, 24, 24));
  EXPECT_EQ(rects[4], QRect(96, 0, 24, 24));
  EXPECT_EQ(rects[24], QRect(96, 96, 24, 24));
  // An exact fit has no empty column after it; zoom 0 counts as 1.
  EXPECT_EQ(TileRects({96, 96}, {8, 8}, 3).size(), 16u);
  EXPECT_EQ(TileRects({16, 8}, {8, 8}, 0).size(), 2u);
  // A picture without width gives no tiles, where dividing by it would have no result.
  EXPECT_TRUE(TileRects({105, 105}, {0, 8}, 3).empty());
}

TEST(DBTileImage, ShowsTheRecordsPictureOrItsLabelUntilLoaded) {
  TWeaveRecords w({"Serge", "Toile"});
  StoreTwill(*w.Table, 8);
  TDBTileImage tile;
  tile.DataField = "Data";
  tile.SetDataSet(w.Table.get());
  tile.SetZoom(3);
  tile.show();
  EXPECT_TRUE(tile.PictureLoaded());
  EXPECT_EQ(tile.Picture().size(), QSize(8, 8));
  tile.grab().save(QString::fromStdString(ScreenshotPath("DBTileImage.png")));
  // Lets pending paints finish before the count is taken; otherwise a late one would look like a
  // repaint caused by setting the same zoom.
  QApplication::processEvents();
  const int paints = tile.PaintCount();
  tile.SetZoom(3);
  QApplication::processEvents();
  EXPECT_EQ(tile.PaintCount(), paints);

  // From here a move of the table only drops the picture, and Return loads the new one.
  tile.AutoDisplay = false;
  w.Table->Next();
  EXPECT_FALSE(tile.PictureLoaded());
  tile.grab().save(QString::fromStdString(ScreenshotPath("DBTileImage-label.png")));
  TypeKey(&tile, Qt::Key_Return);
  // Loaded means that the field has been read, even when it held nothing; the null picture on the
  // next line is a valid outcome.
  EXPECT_TRUE(tile.PictureLoaded());
  EXPECT_TRUE(tile.Picture().isNull());  // Toile has no picture
}

TEST(DBTileImage, PasteWritesABitmapIntoTheFieldAndOtherClipboardsDoNothing) {
  TWeaveRecords w({"Toile"});
  TDBTileImage tile;
  tile.DataField = "Data";
  tile.SetDataSet(w.Table.get());
  QApplication::clipboard()->setText("not a picture");
  tile.PasteFromClipboard();
  // Still in Browse: text on the clipboard must not even open the record for editing.
  EXPECT_EQ(w.Table->State(), TDataSetState::Browse);
  QImage img(2, 2, QImage::Format_Grayscale8);
  img.fill(255);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  QApplication::clipboard()->setImage(img);
  tile.PasteFromClipboard();
  // Pasting opens the record but does not post it, so Post is left to the caller.
  ASSERT_EQ(w.Table->State(), TDataSetState::Edit);
  ASSERT_TRUE(w.Table->Post());
  TZDataBitMap back;
  // The bytes are read back at the expected 2 x 2 size; the black corner and a white point show
  // that the values and their places survived.
  ASSERT_TRUE(LoadWeavePicture(w.Table->AsBytes("Data"), 2, 2, back));
  EXPECT_EQ(back.Rows()[0][0], 0);
  EXPECT_EQ(back.Rows()[1][1], 255);
  EXPECT_EQ(tile.Picture().size(), QSize(2, 2));
}
