#include "catalogue/IndexPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestFolder.h"

namespace {

TThumbPicture Solid(int w, int h, std::uint8_t v) {
  TThumbPicture p;
  p.SetSize(w, h);
  p.Fill(v, v, v);
  return p;
}

// A printer whose pictures are grey squares of the given side.
struct SheetFixture {
  TSheetPreview preview;
  TIndexPrinter printer;
  std::vector<int> progress;
  explicit SheetFixture(int files, int side = 40) {
    printer.PrintPreview = &preview;
    for (int i = 0; i < files; ++i) printer.Files.push_back("/nowhere/file" + std::to_string(i) + ".zqf");
    printer.OnGetImage = [side](TIndexPrinter&, TThumbPicture& image, const std::string&, std::string&, std::string&,
                                int&, int&) { image = Solid(side, side, 128); };
    printer.OnProgress = [this](TIndexPrinter&, const std::string&, int value, bool&) { progress.push_back(value); };
  }
  std::vector<const TDisplayItem*> Items(TDisplayKind kind, int page = 0) const {
    std::vector<const TDisplayItem*> out;
    for (const auto& i : preview.Document().Pages.at(std::size_t(page)).Items)
      if (i.Kind == kind) out.push_back(&i);
    return out;
  }
};

}  // namespace

TEST(IndexPrinter, FileSizesAreWrittenInTheLargestUnitThatFits) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 Byte(s)"},          {1023, "1023 Byte(s)"},   {1024, "1 KB"},
      {1536000, "1.5 MB"},       {std::int64_t(1) << 31, "2.00 GB"},
      {-1, "-1 Byte(s)"},        {(std::int64_t(1) << 20) - 1, "1024 KB"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(TIndexPrinter::FormatFileSize(size), text) << size;
  TTestFolder dir("idxsize");
  const std::string file = dir.Write("five.bin", {1, 2, 3, 4, 5});
  EXPECT_EQ(TIndexPrinter::GetFileSize64(file), 5);
  EXPECT_EQ(TIndexPrinter::GetFileSize64(dir.Path + "missing.bin"), -1);
}

TEST(IndexPrinter, ASinglePageOfFiveColumnsAndThreeRowsCountsFourteenCellsAndStopsAfterTheFifteenth) {
  SheetFixture f(20);
  // Landscape A4 with the default margins holds three rows of five.
  f.preview.Landscape = true;
  f.printer.SinglePage = true;
  f.printer.Print();
  EXPECT_EQ(f.printer.SheetRows, 3);
  ASSERT_EQ(f.progress.size(), 15u);
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(f.progress[std::size_t(n - 1)], int(std::nearbyint(100.0 / 14 * n))) << n;
  EXPECT_EQ(f.progress[13], 100);
  EXPECT_EQ(f.progress[14], 107);
  EXPECT_EQ(f.preview.PageCount(), 1);
  EXPECT_EQ(f.Items(TDisplayKind::Image).size(), 15u);
  EXPECT_FALSE(f.preview.Printing());
}

TEST(IndexPrinter, WithoutSinglePageEveryFileIsLaidOutPageAfterPage) {
  SheetFixture f(20);
  f.preview.Landscape = true;
  f.printer.UseFooter = true;
  f.printer.Print();
  ASSERT_EQ(f.progress.size(), 20u);
  EXPECT_EQ(f.progress[9], 50);
  EXPECT_EQ(f.progress.back(), 100);
  // Footer on: the rows are fewer, and so the pages more.
  const int perPage = 5 * f.printer.SheetRows;
  EXPECT_EQ(f.preview.PageCount(), (20 + perPage - 1) / perPage);
  int images = 0;
  for (int p = 0; p < f.preview.PageCount(); ++p) {
    images += int(f.Items(TDisplayKind::Image, p).size());
    bool numbered = false;
    for (const auto* t : f.Items(TDisplayKind::Text, p)) numbered |= t->Text == "Page " + std::to_string(p + 1);
    EXPECT_TRUE(numbered) << p;
  }
  EXPECT_EQ(images, 20);
}

TEST(IndexPrinter, NoFileGivesNoPageAndNoPreviewDoesNothing) {
  SheetFixture f(0);
  f.printer.UseHeader = f.printer.UseFooter = true;
  f.printer.Print();
  EXPECT_EQ(f.preview.PageCount(), 0);
  TIndexPrinter alone;
  alone.Files = {"/nowhere/a.zqf"};
  alone.Print();
}

TEST(IndexPrinter, WithTheHeaderOffTheGridAndTheCellsStartAHundredUnitsHigher) {
  auto firstRow = [](bool header) {
    SheetFixture f(3);
    f.printer.UseHeader = header;
    f.printer.UseGrid = true;
    f.printer.Print();
    int gridTop = 1 << 30, cellTop = 1 << 30;
    bool title = false;
    for (const auto* l : f.Items(TDisplayKind::Line))
      if (l->H == 0 && l->Pen == f.printer.GridColor) gridTop = std::min(gridTop, l->Y);
    for (const auto* i : f.Items(TDisplayKind::Image)) cellTop = std::min(cellTop, i->Y);
    for (const auto* t : f.Items(TDisplayKind::Text)) title |= t->Text == "Contact Sheet";
    EXPECT_EQ(title, header);
    // The first row sits half its share of the spare height below the grid's top.
    EXPECT_GE(cellTop, gridTop);
    return std::pair(gridTop, cellTop);
  };
  const auto [gridOn, cellOn] = firstRow(true);
  const auto [gridOff, cellOff] = firstRow(false);
  EXPECT_EQ(gridOn, 150 + 50);
  EXPECT_EQ(gridOn - gridOff, 100);
  EXPECT_GT(cellOn, cellOff);
}

TEST(IndexPrinter, TheCellTextsAreTheNameTheCommentTheSizesAndTheDate) {
  TTestFolder dir("idxtext");
  SheetFixture f(0);
  f.printer.Files = {dir.Write("Rayure bleue.zqf", std::vector<std::uint8_t>(1536, 0))};
  f.printer.SheetCols = 3;
  f.printer.ThumbText = TThumbCaption{tcCaption, tcImageType, tcImageSize, tcFileSize, tcFileDate};
  f.printer.OnGetImage = [](TIndexPrinter&, TThumbPicture& image, const std::string&, std::string& comment,
                            std::string& date, int& iw, int&) {
    image = Solid(60, 30, 10);
    comment = "Dobby - Version 32 | Exported";
    date = "3 mars, 2026";
    iw = 600;  // the handler's size wins over the picture's
  };
  f.printer.Print();
  std::vector<std::string> texts;
  std::vector<int> tops;
  for (const auto* t : f.Items(TDisplayKind::Text)) {
    texts.push_back(t->Text);
    tops.push_back(t->Y);
  }
  ASSERT_EQ(texts, (std::vector<std::string>{"Rayure bleue", "Dobby - Version 32 | Exported", "600 x 30 2 KB",
                                             "3 mars, 2026"}));
  EXPECT_TRUE(f.Items(TDisplayKind::Text)[0]->Font.Bold);
  EXPECT_EQ(f.Items(TDisplayKind::Text)[0]->Font.Size, 80);  // fewer than five columns
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  // Four columns or fewer: lines 40 apart.
  EXPECT_EQ(tops[2] - tops[1], 40);
  EXPECT_EQ(tops[3] - tops[2], 40);
  // A picture smaller than the cell keeps its pixels and is drawn at the
  // screen's 96 pixels an inch, on the cell's foot.
  const auto* image = f.Items(TDisplayKind::Image)[0];
  EXPECT_EQ(image->Image->Width, 60);
  EXPECT_EQ(image->Image->Height, 30);
  EXPECT_EQ(image->W, 159);
  EXPECT_EQ(image->H, 79);
  EXPECT_LT(image->Y + image->H, tops[0]);
  EXPECT_GE(image->Y + image->H, tops[0] - 10);
}

TEST(IndexPrinter, WithoutACaptionTheFirstLineStartsAtTheCellsFoot) {
  SheetFixture f(1);
  f.printer.ThumbText = TThumbCaption{tcFileSize};
  f.printer.Print();
  const auto texts = f.Items(TDisplayKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Text, "-1 Byte(s)");  // a missing file
  const auto* image = f.Items(TDisplayKind::Image)[0];
  // Not centred: drawn on the cell's foot, and the line's box of 30 starts there.
  const int foot = image->Y + image->H;
  EXPECT_GE(texts[0]->Y, foot);
  EXPECT_LT(texts[0]->Y, foot + 30);
}

TEST(IndexPrinter, AFileWithoutAPictureGivesAWhiteCellAndOneColumnStaysOnThePage) {
  SheetFixture f(2);
  f.printer.OnGetImage = nullptr;
  f.printer.SheetCols = 0;  // taken as one column
  f.printer.Print();
  // A cell as wide as the page is as high as one row of it.
  ASSERT_EQ(f.preview.PageCount(), 2);
  auto images = f.Items(TDisplayKind::Image);
  const auto second = f.Items(TDisplayKind::Image, 1);
  images.insert(images.end(), second.begin(), second.end());
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]->Image->Rgba[0], 255);
  for (const auto* i : images) {
    EXPECT_LE(i->Y + i->H, f.preview.PageHeight());
    EXPECT_GE(i->X, 0);
    EXPECT_LE(i->X + i->W, f.preview.PageWidth());
  }
}

TEST(IndexPrinter, APictureThatFitsTheCellIsCopiedUnsharpened) {
  TIndexPrinter printer;
  TSheetPreview preview;
  printer.PrintPreview = &preview;
  printer.Files = {"/nowhere/x.bmp"};
  TThumbPicture small;
  small.SetSize(3, 3);
  for (std::size_t i = 0; i < small.Bits.size(); ++i) small.Bits[i] = std::uint8_t(i * 9);
  printer.OnGetImage = [&](TIndexPrinter&, TThumbPicture& image, const std::string&, std::string&, std::string&, int&,
                           int&) { image = small; };
  printer.Print();
  int w = 0, h = 0;
  std::int64_t size = 0;
  std::string comment, date;
  const TThumbPicture thumb = printer.GetThumbnail(0, w, h, size, comment, date);
  EXPECT_EQ(thumb.Bits, small.Bits);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 3);
}

TEST(IndexPrinter, AFourByFourPictureReducedToTwoByTwoAveragesItsBlocksWithoutSharpening) {
  TIndexPrinter printer;
  TSheetPreview preview;
  printer.PrintPreview = &preview;
  printer.Print();  // no file: the cell size of a portrait page
  ASSERT_GT(printer.ThumbCellSize(), 4);
  // Shrinking is the printer's only when the source is larger than the cell:
  // a cell of 2 is had with 23 columns on a narrow page.
  TIndexPrinter tiny;
  TSheetPreview narrow;
  narrow.PaperWidth = 23 * 2 + 22 * 20 + 120;
  tiny.PrintPreview = &narrow;
  tiny.SheetCols = 23;
  tiny.Print();
  ASSERT_EQ(tiny.ThumbCellSize(), 2);
  TThumbPicture s;
  s.SetSize(4, 4);
  // Blocks: top-left 0,10,20,30 -> 15; top-right 100 each -> 99 (65535 div 4 scaling).
  const std::uint8_t values[4][4] = {{0, 10, 100, 100}, {20, 30, 100, 100}, {255, 255, 1, 2}, {255, 255, 3, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int k = 0; k < 3; ++k) s.Row(y)[x * 3 + k] = values[y][x];
  TThumbPicture d;
  d.SetSize(2, 2);
  tiny.ShrinkSharpen(s, d);
  ASSERT_EQ(d.Width, 2);
  const auto px = [&](int x, int y) { return d.Row(y)[x * 3]; };
  EXPECT_EQ(px(0, 0), (60u * (65535u / 4)) >> 16);
  EXPECT_EQ(px(1, 0), (400u * (65535u / 4)) >> 16);
  EXPECT_EQ(px(0, 1), (1020u * (65535u / 4)) >> 16);
  EXPECT_EQ(px(1, 1), (10u * (65535u / 4)) >> 16);
  EXPECT_EQ(px(0, 0), 14);
  EXPECT_EQ(px(1, 0), 99);
}

TEST(IndexPrinter, ALargerReductionSharpensTheInteriorInPlace) {
  TIndexPrinter tiny;
  TSheetPreview narrow;
  narrow.PaperWidth = 3 * 3 + 2 * 20 + 120;
  tiny.PrintPreview = &narrow;
  tiny.SheetCols = 3;
  tiny.Print();
  ASSERT_EQ(tiny.ThumbCellSize(), 3);
  // 6 x 6 to 3 x 3: 2 x 2 blocks, a bright centre block on a grey ground.
  TThumbPicture s = Solid(6, 6, 100);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      for (int k = 0; k < 3; ++k) s.Row(y)[x * 3 + k] = 200;
  TThumbPicture d;
  d.SetSize(3, 3);
  tiny.ShrinkSharpen(s, d);
  // Block means scaled by 65535 div 4: 100 -> 99, 200 -> 199.
  EXPECT_EQ(d.Row(0)[0], 99);
  // The one interior pixel: 28 x 199 - 12 x 99 = 4384, at least 4096: white.
  EXPECT_EQ(d.Row(1)[3], 255);
  EXPECT_EQ(d.Row(2)[6], 99);
  // A darker centre: 28 x 49 - 12 x 99 = 184 -> 11.
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      for (int k = 0; k < 3; ++k) s.Row(y)[x * 3 + k] = 50;
  tiny.ShrinkSharpen(s, d);
  EXPECT_EQ(d.Row(1)[3], 184 / 16);
}
