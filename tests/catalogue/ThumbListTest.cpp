/*
 * Exercises the thumbnail list and the grid geometry without any window. The scan and refresh
 * tests work on real files in a temporary folder, while the sort, arrange and selection tests fill
 * the list through Add, so sizes, kinds and order are known exactly. Scanning, sorting and
 * dropping rearrange one shared vector of entries, so an index holds only for the order reached
 * last. The grid test computes a layout from plain numbers and hands it to the hit-testing and
 * scrolling functions.
 */
#include "catalogue/ThumbList.h"

#include <gtest/gtest.h>

#include "TestFolder.h"

namespace {

std::vector<std::string> Names(const TThumbList& l) {
  std::vector<std::string> n;
  for (const auto& e : l.Entries) n.push_back(e->Name);
  return n;
}

// The entry lives on the heap, so the returned reference stays valid when later calls make the
// vector grow.
TFileEntry& Add(TThumbList& l, const std::string& name, int size = 0, int kind = 1, int listIndex = 0) {
  auto e = std::make_unique<TFileEntry>();
  e->Name = name;
  e->FileSize = size;
  e->Kind = std::uint8_t(kind);
  e->ListIndex = listIndex;
  l.Entries.push_back(std::move(e));
  return *l.Entries.back();
}

}  // namespace

TEST(ThumbListFilter, SplitsExtensionsAndMatchesWithoutCase) {
  TThumbList l;
  l.SetFilter("bmp;jpg");
  EXPECT_EQ(l.FilterExtensions, (std::vector<std::string>{".BMP", ".JPG"}));
  EXPECT_TRUE(l.Matches("a.Bmp"));
  EXPECT_TRUE(l.Matches("B.JPG"));
  EXPECT_FALSE(l.Matches("c.jpeg"));
  EXPECT_FALSE(l.Matches("noext"));
  l.SetFilter("");
  EXPECT_EQ(l.FilterExtensions, (std::vector<std::string>{"."}));
  EXPECT_TRUE(l.Matches("odd."));
  EXPECT_FALSE(l.Matches("a.bmp"));
}

TEST(ThumbListScan, NumbersMatchesAmongAllFilesAndCountsSubFolders) {
  TTestFolder dir("thumbscan");
  // f0, f3 and f6 become .png and the rest .txt; the i < 9 test keeps f9 a .txt, so the folder
  // ends with a file that is not listed.
  for (int i = 0; i < 10; ++i) dir.Write("f" + std::to_string(i) + (i % 3 == 0 && i < 9 ? ".png" : ".txt"), {1, 2, 3});
  dir.Write("Sub/a.png", {1});
  dir.Write("Sub/b.txt", {1});
  std::filesystem::create_directories(dir.Path + "Sub/deeper");
  TThumbList l;
  l.Options.Include(toFolders);
  l.Directory = dir.Path;
  l.ScanFolder();
  l.SortEntries();
  ASSERT_EQ(Names(l), (std::vector<std::string>{"Sub", "f0.png", "f3.png", "f6.png"}));
  // ListIndex counts the .txt files too: f3.png is the fourth file of the folder, hence 3 and not
  // 1.
  EXPECT_EQ(l.Entries[1]->ListIndex, 0);
  EXPECT_EQ(l.Entries[2]->ListIndex, 3);
  EXPECT_EQ(l.Entries[3]->ListIndex, 6);
  EXPECT_EQ(l.Entries[3]->FileSize, 3);
  const TFileEntry& sub = *l.Entries[0];
  EXPECT_TRUE(sub.IsFolder());
  // The count takes in b.txt, although a .txt file gets no entry of its own in the list.
  EXPECT_EQ(l.Comment(sub.CommentIndex), "2 files, 1 directories");
  ASSERT_EQ(sub.PictureIndex, 0);
  EXPECT_EQ(l.FolderPictures[0], "a.png");
  EXPECT_FALSE(sub.ThumbDone);
  EXPECT_EQ(l.Folders[0], dir.Path);
  EXPECT_EQ(l.GetFileList(1).front(), dir.Path + "f0.png");
}

TEST(ThumbListRefresh, DropsVanishedFilesAddsNewOnesAndRebuildsChangedOnes) {
  TTestFolder dir("thumbrefresh");
  dir.Write("a.png", {1});
  dir.Write("b.png", {1});
  TThumbList l;
  l.Directory = dir.Path;
  l.ScanFolder();
  // Everything is marked as built, so a ThumbDone found false later was reset by the refresh or
  // belongs to a new entry.
  for (auto& e : l.Entries) e->ThumbDone = e->HasThumb = true;
  std::filesystem::remove(dir.Path + "a.png");
  dir.Write("c.png", {1, 2});
  l.Entries[1]->Date -= 1;  // b.png's cached date is older than the file's
  bool added = false;
  EXPECT_TRUE(l.RefreshEntries(added));
  EXPECT_TRUE(added);
  l.SortEntries();
  ASSERT_EQ(Names(l), (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_FALSE(l.Entries[0]->ThumbDone);
  EXPECT_FALSE(l.Entries[1]->ThumbDone);
  // A second pass finds nothing to do, so the first one took over the new date of b.png; otherwise
  // the file would look changed at every refresh.
  EXPECT_FALSE(l.RefreshEntries(added));
}

TEST(ThumbListSort, FoldersAndTiesFollowTheDirection) {
  TThumbList l;
  Add(l, "b.png", 5);
  Add(l, "A.png", 5);
  Add(l, "Dir", 0, 2);
  Add(l, "c.png", 1);
  l.SortBy = stFileSize;
  l.SortEntries();
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Dir", "c.png", "A.png", "b.png"}));
  l.SortDir = sdDescending;
  l.SortEntries();
  // Equal sizes keep the ascending name order; the folder comes last.
  EXPECT_EQ(Names(l), (std::vector<std::string>{"A.png", "b.png", "c.png", "Dir"}));
  l.SortBy = stFileName;
  l.SortEntries();
  EXPECT_EQ(Names(l), (std::vector<std::string>{"c.png", "b.png", "A.png", "Dir"}));
}

TEST(ThumbListArrange, PutsTheSelectedEntriesJustBeforeTheTarget) {
  for (TSortDir dir : {sdAscending, sdDescending}) {
    TThumbList l;
    l.SortBy = stCustom;
    l.SortDir = dir;
    for (const char* n : {"A", "B", "C", "D", "E"}) Add(l, n);
    // Turns the present order into the custom positions that the drop works from; Add sets none.
    l.RenumberEntries();
    l.Entries[3]->Selected = l.Entries[4]->Selected = true;  // D and E onto B
    l.ArrangeDrop(1);
    EXPECT_EQ(Names(l), (std::vector<std::string>{"A", "D", "E", "B", "C"})) << int(dir);
  }
}

TEST(ThumbListArrange, KeepsTheCustomOrderOfFoldersOfMoreThan32767Files) {
  for (TSortDir dir : {sdAscending, sdDescending}) {
    TThumbList l;
    l.SortBy = stCustom;
    l.SortDir = dir;
    // 40000 positions go past 32767, the largest signed 16-bit value. Held in 16 bits, the
    // positions from 32768 on would wrap to negative numbers and sort to the front.
    const int n = 40000;
    for (int i = 0; i < n; ++i) Add(l, "f" + std::to_string(i));
    l.RenumberEntries();
    l.SortEntries();
    ASSERT_EQ(l.Entries.front()->Name, "f0") << int(dir);
    EXPECT_EQ(l.Entries[32768]->Name, "f32768") << int(dir);
    EXPECT_EQ(l.Entries.back()->Name, "f39999") << int(dir);
    // The last file dropped onto the first stands before it.
    l.Entries.back()->Selected = true;
    l.ArrangeDrop(0);
    EXPECT_EQ(l.Entries[0]->Name, "f39999") << int(dir);
    EXPECT_EQ(l.Entries[1]->Name, "f0") << int(dir);
    EXPECT_EQ(l.Entries.back()->Name, "f39998") << int(dir);
  }
}

TEST(ThumbListSelection, ClicksChecksAndKinds) {
  TThumbList l;
  l.Options.Include(toMultiSelect);
  for (const char* n : {"a", "b", "c", "d"}) Add(l, n, 10);
  l.ClickSelect(2, true, false);  // Shift with no anchor: from the first entry
  EXPECT_EQ(l.SelectedCount, 3);
  EXPECT_EQ(l.SelectedSize, 30);
  l.ClickSelect(1, false, false);  // a click on a selected entry keeps the selection
  EXPECT_EQ(l.SelectedCount, 3);
  EXPECT_EQ(l.ThumbIndex, 1);
  EXPECT_TRUE(l.ToggleCheck(0));  // a selected entry carries the selection
  EXPECT_EQ(l.CheckedCount, 3);
  l.ClickSelect(3, false, true);
  EXPECT_EQ(l.SelectedCount, 4);
  l.ChangeSelection(2);
  EXPECT_EQ(l.SelectedCount, 0);
  l.ChangeSelection(7);
  EXPECT_EQ(l.CheckedCount, 4);
  // Without toMultiSelect, Shift no longer extends a range and one entry ends up selected.
  l.Options.Exclude(toMultiSelect);
  l.ChangeSelection(0);
  l.ClickSelect(2, true, false);
  EXPECT_EQ(l.SelectedCount, 1);
  EXPECT_EQ(l.SelectedFile, "c");  // no folder index: the name alone
}

TEST(ThumbGrid, MetricsHitTestingAndScrolling) {
  TThumbGridInput in;
  in.ClientWidth = 600;
  in.ClientHeight = 400;
  in.ScrollBarSize = 16;
  in.ButtonPanel = 32;
  in.TextH = ThumbTextHeight(11, TViewNormalOpt{noFileName, noExtension, noFileSize});
  in.Count = 10;
  EXPECT_EQ(in.TextH, 29);
  const TThumbGrid g = ComputeThumbGrid(in);
  EXPECT_EQ(g.CellW, 144);
  EXPECT_EQ(g.CellH, 146);
  EXPECT_EQ(g.Columns, 4);
  // Ten entries in four columns need three rows: 3 x 146 + 15 = 453 pixels, 53 more than the
  // window shows, so 53 is the furthest scroll position.
  EXPECT_EQ(g.Extent, 3 * 146 + 15);
  EXPECT_EQ(g.Highest, g.Extent - 400);
  EXPECT_EQ(ThumbItemAtPos(g, 20, 20, 0), 0);
  EXPECT_EQ(ThumbItemAtPos(g, 140, 20, 0), -1);  // in the gap
  EXPECT_EQ(ThumbItemAtPos(g, 165, 20, 0), 1);
  EXPECT_EQ(ThumbItemAtPos(g, 20, 20, 146), 4);
  // x 200 falls in column 1 and y 310 in row 2: 2 x 4 + 1 = 9. At x 350 the same row gives 10, but
  // the entries end at 9.
  EXPECT_EQ(ThumbItemAtPos(g, 200, 310, 0), 9);
  EXPECT_EQ(ThumbItemAtPos(g, 350, 310, 0), -1);  // past the last entry
  EXPECT_EQ(ThumbScrollPosFor(g, 9), g.Highest);
  EXPECT_EQ(ThumbKeyTarget(g, 3, 7), -1);
  EXPECT_EQ(ThumbKeyTarget(g, 3, 5), 9);
  // A band from the gap before column 1 to the middle of row 1 of column 2.
  const auto band = ThumbBandSelection(g, 140, 10, 310, 200);
  std::vector<bool> expected(10, false);
  // Columns 1 and 2 in rows 0 and 1: a cell that the band covers only in part counts as well.
  for (int i : {1, 2, 5, 6}) expected[std::size_t(i)] = true;
  EXPECT_EQ(band, expected);
  in.Count = 2;
  // One row is far lower than the 400 pixels of the window; the limit stops at 0 instead of
  // turning negative.
  EXPECT_EQ(ComputeThumbGrid(in).Highest, 0);
  in.Layout = tlHorizontal;
  in.ButtonPanel = 0;
  in.Count = 10;
  const TThumbGrid h = ComputeThumbGrid(in);
  EXPECT_EQ(h.Rows, 2);
  // The horizontal layout fills column by column: column 1, row 1 gives 1 x 2 + 1 = 3.
  EXPECT_EQ(ThumbItemAtPos(h, 165, 170, 0), 3);
}
