/*
 * Lays the pictures of a list of files out on sheet pages and draws them as display items, in
 * tenths of a millimetre. Print works out rows and columns; for each file DrawCell gets a picture
 * from GetThumbnail, which has ShrinkSharpen reduce it, and places it with its text lines.
 * DrawPageFrame adds header, footer and grid once the cells of a page are drawn. Cells and frame
 * rely on the layout, SheetRows and thumbCellSize_ that Print sets first. TSheetPreview collects
 * the items and opens a page only when its canvas is asked for.
 */
#include "catalogue/IndexPrinter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "reports/ReportTemplate.h"

// ----- the preview's pages -----

void TSheetPreview::BeginDoc() {
  // The pages of an earlier run are dropped here; there is no new one until Canvas() is called.
  document_ = {};
  document_.Name = Title;
  printing_ = true;
  pageOpen_ = false;
}

// Only closes the page. The next Canvas() appends the new one, so a call with nothing drawn after
// it leaves no blank page.
void TSheetPreview::NewPage() { pageOpen_ = false; }

void TSheetPreview::EndDoc() { printing_ = false; }

// The reference points into the vector of pages and goes stale when another page is appended, so
// it must be fetched again after NewPage().
TDisplayPage& TSheetPreview::Canvas() {
  if (!pageOpen_) {
    TDisplayPage page;
    page.Width = PageWidth();
    page.Height = PageHeight();
    document_.Pages.push_back(std::move(page));
    pageOpen_ = true;
  }
  return document_.Pages.back();
}

namespace {

// Delphi's Round: half to even.
int SheetRound(double v) { return int(std::nearbyint(v)); }

// Tenths of a millimetre of a text in a font (the measure works in pixels at 96 dpi).
double SheetTextWidth(const std::string& text, const TDisplayFont& font) {
  return MeasureReportText(text, font) * 254.0 / 96.0;
}

// The drop of one line of the font, from the top of its ascent to the foot of its descent.
int SheetTextHeight(const TDisplayFont& font) { return int(std::lround(font.Size / 10.0 * 254.0 / 72.0 * 1.15)); }

// Cuts whole characters (not bytes of one) until text and "..." fit.
std::string SheetEndEllipsis(const std::string& text, const TDisplayFont& font, double width) {
  if (SheetTextWidth(text, font) <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    do cut.pop_back();
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
    if (SheetTextWidth(cut + "...", font) <= width) return cut + "...";
  }
  // Reached when not even the dots alone fit; they are returned all the same and may be wider than
  // the room.
  return "...";
}

// A path loses its folders first, then the end of its last part.
std::string SheetPathEllipsis(const std::string& text, const TDisplayFont& font, double width) {
  if (SheetTextWidth(text, font) <= width) return text;
  const auto slash = text.find_last_of("/\\");
  if (slash == std::string::npos) return SheetEndEllipsis(text, font, width);
  // The slash stays, so "C:\cloth\summer.zqf" is first tried as "...\summer.zqf".
  return SheetEndEllipsis("..." + text.substr(slash), font, width);
}

// One line centred both ways in the rectangle.
void SheetCentredLine(TDisplayPage& page, int left, int top, int right, int bottom, const std::string& text,
                 const TDisplayFont& font, bool path = false) {
  const int w = right - left;
  if (w <= 0 || text.empty()) return;
  const int h = SheetTextHeight(font);
  page.Items.push_back(DisplayText(left, top + (bottom - top - h) / 2, w, h,
                                   path ? SheetPathEllipsis(text, font, w) : SheetEndEllipsis(text, font, w), font,
                                   TTextAlign::Centre));
}

std::shared_ptr<const TDisplayPixels> SheetPicturePixels(const TThumbPicture& picture) {
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = picture.Width;
  px->Height = picture.Height;
  px->Rgba.resize(std::size_t(picture.Width) * std::size_t(picture.Height) * 4);
  std::uint8_t* out = px->Rgba.data();
  for (int y = 0; y < picture.Height; ++y) {
    const std::uint8_t* in = picture.Row(y);
    for (int x = 0; x < picture.Width; ++x, in += 3, out += 4) {
      // The picture holds three bytes a pixel, blue first; the display takes red first and an
      // alpha, set to opaque here.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 255;
    }
  }
  return px;
}

std::string SheetFixedText(double v, int decimals) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the end must come from r.ptr.
  return std::string(buffer, r.ptr);
}

}  // namespace

// ----- texts -----

std::string TIndexPrinter::FormatFileSize(std::int64_t size) {
  // The unit is picked by whole division before rounding: 1572864 bytes give "1.5 MB", while
  // 1048575 bytes are still below a megabyte and give "1024 KB".
  constexpr std::int64_t kb = 1024, mb = kb * 1024, gb = mb * 1024;
  // Fixed decimals with a point whatever the locale, as the sheet always showed them.
  if (size / gb > 0) return SheetFixedText(double(size) / double(gb), 2) + " GB";
  if (size / mb > 0) return SheetFixedText(double(size) / double(mb), 1) + " MB";
  if (size / kb > 0) return SheetFixedText(double(size) / double(kb), 0) + " KB";
  return std::to_string(size) + " Byte(s)";
}

std::int64_t TIndexPrinter::GetFileSize64(const std::string& path) {
  // Gives -1 for a path that is missing or cannot be examined and 0 for one that exists but is no
  // regular file, such as a folder. The error_code forms keep a vanished file from throwing in the
  // middle of a sheet.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return -1;
  if (!std::filesystem::is_regular_file(status)) return 0;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : std::int64_t(size);
}

// ----- pictures -----

void TIndexPrinter::ShrinkSharpen(const TThumbPicture& s, TThumbPicture& d) const {
  // A source that already fits is copied unscaled and unsharpened, and d takes over its size.
  // Otherwise the size d has on entry is the target, so the caller must set it beforehand.
  if (s.Width <= thumbCellSize_ && s.Height <= thumbCellSize_) {
    d = s;
    return;
  }
  if (s.Empty()) {
    d = s;
    return;
  }
  if (d.Width < 1 || d.Height < 1) d.SetSize(std::max(d.Width, 1), std::max(d.Height, 1));
  // The source span of each destination column and row.
  auto spans = [](int source, int target) {
    // Entry c is where column or row c begins and entry c + 1 where it ends. For 10 source pixels
    // on 4 the step is 2.5 and the edges are 0, 2, 5, 8 and 10: neighbouring spans share an edge,
    // so no pixel is skipped or counted twice.
    std::vector<int> edge(std::size_t(target) + 1);
    const double step = double(source) / double(target);
    for (int c = 1; c <= target; ++c) edge[std::size_t(c)] = std::clamp(SheetRound(step * c), 0, source);
    edge[std::size_t(target)] = source;
    // A span never comes out empty, even where the target is larger than the source.
    for (int c = 0; c < target; ++c) {
      // Capping the start at source - 1 leaves room for the + 1 on the next line, so no edge
      // passes the end of the source.
      edge[std::size_t(c)] = std::min(edge[std::size_t(c)], source - 1);
      edge[std::size_t(c) + 1] = std::max(edge[std::size_t(c) + 1], edge[std::size_t(c)] + 1);
    }
    return edge;
  };
  const auto cols = spans(s.Width, d.Width), rows = spans(s.Height, d.Height);
  for (int y = 0; y < d.Height; ++y) {
    std::uint8_t* out = d.Row(y);
    const int y0 = rows[std::size_t(y)], y1 = rows[std::size_t(y) + 1];
    for (int x = 0; x < d.Width; ++x, out += 3) {
      const int x0 = cols[std::size_t(x)], x1 = cols[std::size_t(x) + 1];
      std::uint64_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* in = s.Row(sy) + std::size_t(x0) * 3;
        for (int sx = x0; sx < x1; ++sx, in += 3) {
          sum[0] += in[0];
          sum[1] += in[1];
          sum[2] += in[2];
        }
      }
      const std::uint64_t scale = 65535u / std::uint64_t((x1 - x0) * (y1 - y0));
      for (int k = 0; k < 3; ++k) out[k] = std::uint8_t(std::min<std::uint64_t>((sum[k] * scale) >> 16, 255));
    }
  }
  // In place: the row above and the left neighbour are already sharpened.
  for (int y = 1; y + 1 < d.Height; ++y) {
    std::uint8_t* up = d.Row(y - 1);
    std::uint8_t* mid = d.Row(y);
    std::uint8_t* low = d.Row(y + 1);
    for (int x = 1; x + 1 < d.Width; ++x)
      for (int k = 0; k < 3; ++k) {
        const int l = (x - 1) * 3 + k, c = x * 3 + k, r = (x + 1) * 3 + k;
        // The weights add up to 28 - 12 = 16, so the division by 16 leaves an even area as it was:
        // nine samples of 100 give 2800 - 1200 = 1600, thus 100. Differences are enlarged and can
        // leave the byte range, hence the clamp. The outermost rows and columns lack neighbours
        // and stay unsharpened.
        const int v = 28 * mid[c] - (up[l] + 2 * up[c] + up[r]) - (2 * mid[l] + 2 * mid[r]) -
                      (low[l] + 2 * low[c] + low[r]);
        mid[c] = std::uint8_t(v < 0 ? 0 : v >= 4096 ? 255 : v / 16);
      }
  }
}

TThumbPicture TIndexPrinter::GetThumbnail(int index, int& imageWidth, int& imageHeight, std::int64_t& fileSize,
                                          std::string& comment, std::string& date) {
  TThumbPicture picture;
  // -1 marks a size the handler has not given; the size of the picture itself is then reported.
  int iw = -1, ih = -1;
  comment.clear();
  date.clear();
  const std::string& file = Files.at(std::size_t(index));
  if (OnGetImage) OnGetImage(*this, picture, file, comment, date, iw, ih);
  // A picture the handler could not read stays a white one.
  if (picture.Empty()) {
    picture.SetSize(1, 1);
    picture.Fill(255, 255, 255);
  }
  imageWidth = iw != -1 ? iw : picture.Width;
  imageHeight = ih != -1 ? ih : picture.Height;
  // The longer side takes the whole cell and the other keeps the proportion: 400 x 300 in a cell
  // of 200 becomes 200 x 150. The short side of a very narrow picture can round to 0, hence the
  // floor of 1 in SetSize.
  const int cell = std::max(thumbCellSize_, 1);
  int w, h;
  if (picture.Width > picture.Height) {
    w = cell;
    h = SheetRound(double(cell) * picture.Height / picture.Width);
  } else {
    h = cell;
    w = SheetRound(double(cell) * picture.Width / picture.Height);
  }
  TThumbPicture thumb;
  thumb.SetSize(std::max(w, 1), std::max(h, 1));
  ShrinkSharpen(picture, thumb);
  fileSize = GetFileSize64(file);
  return thumb;
}

// ----- layout -----

void TIndexPrinter::DrawPageFrame(const TLayout& l, int pageCount) {
  // Print calls this after the cells and before NewPage(), so Canvas() still gives the page they
  // are on. pageCount starts at 0.
  TDisplayPage& page = PrintPreview->Canvas();
  if (UseHeader) {
    const int size = TitleFont.Size / 10;
    // The strip for the title ends at the header line and grows with the font: 16 points get 16 *
    // 3 + 50 = 98.
    SheetCentredLine(page, MargLeft, l.Top - size * 3 - 50, l.W - MargRight, l.Top, SheetTitle, TitleFont, true);
    page.Items.push_back(DisplayLine(MargLeft, l.Top, l.W - MargRight, l.Top, 1));
  }
  if (UseFooter) {
    const int y = l.H - l.Bottom;
    page.Items.push_back(DisplayLine(MargLeft, y, l.W - MargRight, y, 1));
    const TDisplayFont font{"Arial", 80};
    const int h = SheetTextHeight(font);
    const std::string number = "Page " + std::to_string(pageCount + 1);
    const int numberW = int(std::ceil(SheetTextWidth(number, font)));
    page.Items.push_back(DisplayText(l.W - MargRight - numberW, y, numberW, h, number, font, TTextAlign::Right));
    if (!SheetText.empty()) {
      // The free text stops short of the page number.
      const int room = l.W - MargRight - numberW - 40 - MargLeft;
      if (room > 0)
        page.Items.push_back(DisplayText(MargLeft, y, room, h, SheetEndEllipsis(SheetText, font, room), font));
    }
  }
  if (UseGrid) {
    for (int r = 0; r <= SheetRows; ++r) {
      const int y = l.Top + 50 + r * l.RowH;
      page.Items.push_back(DisplayLine(MargLeft, y, l.W - MargRight, y, 1, GridColor));
    }
    const int cols = std::max(SheetCols, 1);
    for (int c = 0; c <= cols; ++c) {
      // The 20 is the gap Print uses, and cells start 10 further right, so a line runs midway
      // between two cells. On a page 2100 wide with margins of 100 and 4 columns, CellW is 455 and
      // the lines stand at 100, 575, 1050, 1525 and 2000, the last on the right margin. A change
      // of the gap must be made in both places.
      const int x = MargLeft + c * (l.CellW + 20);
      page.Items.push_back(DisplayLine(x, l.Top + 50, x, l.H - l.Bottom - 50, 1, GridColor));
    }
  }
}

void TIndexPrinter::DrawCell(const TLayout& l, int index, int x, int y, int lineH) {
  int iw = 0, ih = 0;
  std::int64_t fileSize = -1;
  std::string comment, date;
  const TThumbPicture thumb = GetThumbnail(index, iw, ih, fileSize, comment, date);
  TDisplayPage& page = PrintPreview->Canvas();
  const int cell = l.CellW;
  int dw, dh, dx, dy;
  if (CenterImage) {
    // The smaller factor keeps the whole picture inside the cell; it may exceed 1, so a small
    // picture is enlarged here, unlike in the other branch.
    const double f = std::min(double(cell) / thumb.Width, double(cell) / thumb.Height);
    dw = std::max(1, int(std::lround(thumb.Width * f)));
    dh = std::max(1, int(std::lround(thumb.Height * f)));
    dx = x + (cell - dw) / 2;
    dy = y + (cell - dh) / 2;
  } else {
    // Its own size at the screen's 96 pixels an inch, made smaller only to fit.
    double w = thumb.Width * 254.0 / 96.0, h = thumb.Height * 254.0 / 96.0;
    if (w > cell || h > cell) {
      const double f = std::min(cell / w, cell / h);
      w *= f;
      h *= f;
    }
    dw = std::max(1, int(std::lround(w)));
    dh = std::max(1, int(std::lround(h)));
    dx = x + (cell - dw) / 2;
    // The picture stands on the foot of the cell, directly above its text.
    dy = y + cell - dh;
  }
  page.Items.push_back(DisplayImage(dx, dy, dw, dh, SheetPicturePixels(thumb)));

  const bool caption = ThumbText.Has(tcCaption);
  TDisplayFont font{"Arial", SheetCols >= 5 ? 60 : 80};
  // Slot 0 is the caption's, 40 high; each further slot lineH lower and lineH high.
  const int top0 = y + cell - (caption ? 0 : lineH);
  int slot = 0;
  // The font is captured by reference, so switching Bold around the caption's call takes effect in
  // here. An empty text draws nothing but still uses up its slot, which keeps the lines of
  // neighbouring cells level.
  auto line = [&](const std::string& text) {
    const int top = top0 + slot * lineH;
    SheetCentredLine(page, x, top, x + cell, top + (slot == 0 ? 40 : lineH), text, font);
    ++slot;
  };
  if (caption) {
    font.Bold = true;
    line(ChangeFileExt(ExtractFileName(Files[std::size_t(index)]), ""));
    font.Bold = false;
  } else {
    // With top0 set lineH higher, slot 1 starts at the foot of the cell, where the caption would
    // have been.
    slot = 1;
  }
  // Print counts the same choices into its lines, image size and file size sharing one. A line
  // added here alone would run into the row below.
  if (ThumbText.Has(tcImageType)) line(comment);
  if (ThumbText.Has(tcImageSize) || ThumbText.Has(tcFileSize)) {
    std::string text;
    if (ThumbText.Has(tcImageSize)) text = std::to_string(iw) + " x " + std::to_string(ih) + " ";
    if (ThumbText.Has(tcFileSize)) text += FormatFileSize(fileSize);
    line(text);
  }
  if (ThumbText.Has(tcFileDate)) line(date);
}

void TIndexPrinter::Print() {
  if (!PrintPreview) return;
  TSheetPreview& preview = *PrintPreview;
  // The layout needs a column at least.
  const int cols = std::max(SheetCols, 1);
  TLayout l;
  l.Top = UseHeader ? MargTop : MargTop - 100;
  l.Bottom = UseFooter ? MargBottom : MargBottom - 100;
  constexpr int gap = 20;
  abort_ = false;
  int j = 0, k = 0, pageCount = 0;
  const int lines = int(ThumbText.Has(tcCaption)) + int(ThumbText.Has(tcImageType)) +
                    int(ThumbText.Has(tcFileSize) || ThumbText.Has(tcImageSize)) + int(ThumbText.Has(tcFileDate));
  preview.BeginDoc();
  // Closes the document on every way out, including an exception thrown by an event handler.
  auto end = MakeScopeGuard([&] { preview.EndDoc(); });
  l.W = preview.PageWidth();
  l.H = preview.PageHeight();
  // Gaps lie only between columns; the extra 20 leaves 10 free outside the first cell and the
  // last.
  l.CellW = (l.W - (MargLeft + MargRight + 20) - (cols - 1) * gap) / cols;
  const int lineH = cols > 4 ? 30 : 40;
  const int avail = l.H - (l.Top + l.Bottom + 100);
  // A single column would make the cell as wide as the page. Where the page is lower than that,
  // its height decides instead, less the text lines and 100.
  if (cols == 1 && avail < l.CellW) l.CellW = avail - (lines * lineH + 100);
  l.CellW = std::max(l.CellW, 1);
  // The cell width also limits the thumbnails in pixels, so a picture reduced to the cell has one
  // pixel for each tenth of a millimetre.
  thumbCellSize_ = l.CellW;
  l.RowH = lines * lineH + l.CellW;
  // A page too low for one row still takes one, which runs past its foot.
  SheetRows = std::max(avail / l.RowH, 1);
  // Height left over is shared among the rows: 2500 with rows of 600 gives 4 rows, a rest of 100
  // and rows of 625. Half of a row's share goes above the first row.
  const int rowGap = avail > 0 ? (avail % l.RowH) / SheetRows : 0;
  l.RowH += rowGap;
  const int firstY = l.Top + rowGap / 2 + 50;
  int y = firstY;
  const int count = int(Files.size());
  bool pageFull = false;
  for (int i = 0; i < count && !abort_; ++i) {
    // A full page is finished only when another file follows, so a last page that is exactly full
    // brings no empty one after it. The frame must come before NewPage(), or it would land on the
    // next page. The column counter j is 0 already, as a page fills at the end of a row.
    if (pageFull) {
      DrawPageFrame(l, pageCount);
      preview.NewPage();
      ++pageCount;
      k = 0;
      y = firstY;
      pageFull = false;
    }
    const int x = cols == 1 ? l.W / 2 - l.CellW / 2 : MargLeft + (l.CellW + gap) * j + 10;
    DrawCell(l, i, x, y, lineH);
    if (++j == cols) {
      j = 0;
      y += l.RowH;
      if (++k == SheetRows) pageFull = true;
    }
    int percent;
    if (SinglePage) {
      const int perPage = cols * SheetRows;
      const int n = perPage == 1 ? 1 : perPage - 1;
      // A single sheet ends through the loop's own stop flag, after the cell that fills the page.
      if (pageFull) abort_ = true;
      const int of = count < perPage - 1 ? count : n;
      percent = SheetRound(100.0 / of * (i + 1));
    } else {
      percent = SheetRound(100.0 / count * (i + 1));
    }
    if (OnProgress) OnProgress(*this, ChangeFileExt(ExtractFileName(Files[std::size_t(i)]), ""), percent, abort_);
  }
  // The last page, full or not, gets its frame here, also when the loop was stopped early.
  if (preview.HasCanvas()) DrawPageFrame(l, pageCount);
}
