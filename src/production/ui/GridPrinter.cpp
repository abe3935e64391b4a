// The table is drawn from its items, not grabbed from the screen, so that
// it prints at the printer's resolution and beyond what the window shows.
#include "production/ui/GridPrinter.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "platform/UserInterface.h"
#include "production/GridSpreadsheet.h"
#include "reports/PrintService.h"

namespace {

struct TGridPrintLayout {
  std::vector<double> X, Y;  // left and top edges, one more than columns and rows
};

// Edges are running sums in screen pixels, and a hidden column or row adds 0 so that indexes still
// match the table. Widths of 50, hidden and 30 give X = 0, 50, 50, 80; the size of columns c0 to
// c1 is then X[c1] - X[c0].
TGridPrintLayout GridPrintLayoutOf(const QTableWidget& grid) {
  TGridPrintLayout l;
  l.X.push_back(0);
  for (int c = 0; c < grid.columnCount(); ++c) l.X.push_back(l.X.back() + (grid.isColumnHidden(c) ? 0 : grid.columnWidth(c)));
  l.Y.push_back(0);
  for (int r = 0; r < grid.rowCount(); ++r) l.Y.push_back(l.Y.back() + (grid.isRowHidden(r) ? 0 : grid.rowHeight(r)));
  return l;
}

// Page breaks along one direction: the first index of each page.
std::vector<int> GridPrintBreaks(const std::vector<double>& edges, double room) {
  std::vector<int> starts{0};
  const int count = int(edges.size()) - 1;
  // A new page starts at the first index whose far edge no longer fits. With edges 0, 40, 80, 120,
  // 160 and room for 100, index 2 ends at 120 and opens page two, giving 0, 2 and the end mark 4.
  // The test i > starts.back() keeps a single row or column larger than the page from opening an
  // empty page before itself.
  for (int i = 0; i < count; ++i)
    if (edges[std::size_t(i + 1)] - edges[std::size_t(starts.back())] > room && i > starts.back()) starts.push_back(i);
  // The end mark makes page k run from starts[k] to starts[k + 1], so there is one entry more than
  // pages. An empty table gives 0, 0: one page without cells.
  starts.push_back(count);
  return starts;
}

// Background and borders come before the test for text, so an empty cell, or one without an item,
// still gets its box.
void GridPrintCell(QPainter& p, const QTableWidget& grid, const TGridPrintOptions& o, int r, int c, const QRectF& rect) {
  const QTableWidgetItem* item = grid.item(r, c);
  QColor background = Qt::white;
  // The brush style must be tested first: an item without a background returns a default brush,
  // whose colour is black.
  if (item && item->background().style() != Qt::NoBrush) background = item->background().color();
  if (background == o.ScreenColour) background = Qt::white;
  p.fillRect(rect, background);
  // A pen of width 0 is cosmetic in Qt: one device pixel wide whatever the painter's scale.
  p.setPen(QPen(Qt::black, 0));
  if (o.Borders == TGridPrintOptions::Vertical || o.Borders == TGridPrintOptions::AllBorders) {
    p.drawLine(rect.topLeft(), rect.bottomLeft());
    p.drawLine(rect.topRight(), rect.bottomRight());
  }
  if (o.Borders == TGridPrintOptions::Horizontal || o.Borders == TGridPrintOptions::AllBorders) {
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
  }
  if (!item || item->text().isEmpty()) return;
  // Only underline and bold come from the item; family and size come from the options, where
  // PrintGrid has put the size adjusted to the page.
  QFont font = o.Font;
  font.setUnderline(item->font().underline());
  font.setBold(item->font().bold());
  p.setFont(font);
  p.setPen(item->foreground().style() != Qt::NoBrush ? item->foreground().color() : QColor(Qt::black));
  if (item->data(GridVerticalTextRole).toBool()) {
    p.save();
    // The origin moves to the cell's centre and the axes turn by 270 degrees, so the text box
    // needs width and height swapped. A cell 20 wide and 100 high gets a box 100 by 20 around the
    // origin. The save and restore keep the rotation from the next cells.
    p.translate(rect.center());
    p.rotate(270);
    p.drawText(QRectF(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width()), Qt::AlignCenter, item->text());
    p.restore();
  } else {
    p.drawText(rect, Qt::AlignCenter, item->text());
  }
}

}  // namespace

// Works in two units: the layout and page breaks are in screen pixels, the drawing in printer
// pixels, with scale between them. It measures the space left by titles and page numbers, cuts the
// table into row and column ranges, then draws each combination as a page. It returns the pages
// drawn, or 0 when the painter cannot start.
int PrintGrid(const QTableWidget& grid, const TGridPrintOptions& o, QPrinter& printer) {
  QPainter p;
  if (!p.begin(&printer)) return 0;
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // Screen sizes are taken at 96 dots per inch, so at 1200 dots per inch one screen pixel becomes
  // 12.5 printer pixels.
  const double toPrinter = printer.resolution() / 96.0;
  QFont font = o.Font;
  p.setFont(font);
  const double line = p.fontMetrics().height();
  // Time and date share the first title line, so they need a line even without a title, and one
  // blank line follows. Two title lines reserve three; only a date reserves two; nothing at all
  // still reserves one.
  const double top = line * (std::max<qsizetype>(o.Title.size(), (o.Time || o.Date) ? 1 : 0) + 1);
  const double bottom = o.PageNumbers ? 2 * line : 0;
  const QRectF room(0, top, page.width(), std::max(1.0, page.height() - top - bottom));
  const TGridPrintLayout l = GridPrintLayoutOf(grid);
  // An empty table has a size of 0; the minimum of 1 keeps the divisions for the page fit defined.
  const double width = std::max(l.X.back(), 1.0), height = std::max(l.Y.back(), 1.0);
  // Screen pixels to printer pixels: the table's own size, or one page.
  double scale = toPrinter;
  // The smaller ratio lets both directions fit. It can also enlarge a small table beyond its own
  // size.
  if (o.FitToPage) scale = std::min(room.width() / width, room.height() / height);
  // The breaks are found on screen edges, so the printer room is divided by scale first: 9000
  // printer pixels at 12.5 leave 720 screen pixels.
  const std::vector<int> rowPages = o.FitToPage ? std::vector<int>{0, grid.rowCount()} : GridPrintBreaks(l.Y, room.height() / scale);
  const std::vector<int> columnPages =
      o.FitToPage ? std::vector<int>{0, grid.columnCount()} : GridPrintBreaks(l.X, room.width() / scale);
  const int pages = int(rowPages.size() - 1) * int(columnPages.size() - 1);
  const QString now = QLocale().toString(QDateTime::currentDateTime().time(), QLocale::ShortFormat);
  const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  // For each cell inside a merged range, the range's first cell.
  const int columns = grid.columnCount();
  // A value of -1 marks a cell outside any merge or the first cell of one; the others hold that
  // first cell as row * columns + column. In a table of 10 columns, a 2 by 2 range starting at row
  // 2, column 3 stores 23 in its three other cells, and 23 / 10 and 23 % 10 give the place back.
  std::vector<int> origins(std::size_t(grid.rowCount()) * std::size_t(columns), -1);
  for (int r = 0; r < grid.rowCount(); ++r)
    for (int c = 0; c < columns; ++c) {
      // Qt reports the range's span on every cell inside it: the first one met is its origin.
      if (origins[std::size_t(r * columns + c)] >= 0) continue;
      const int rs = grid.rowSpan(r, c), cs = grid.columnSpan(r, c);
      if (rs <= 1 && cs <= 1) continue;
      for (int rr = r; rr < std::min(r + rs, grid.rowCount()); ++rr)
        for (int cc = c; cc < std::min(c + cs, columns); ++cc)
          if (rr != r || cc != c) origins[std::size_t(rr * columns + cc)] = r * columns + c;
    }
  int number = 0;
  QFont cellFont = o.Font;
  TGridPrintOptions cellOptions = o;
  for (std::size_t rp = 0; rp + 1 < rowPages.size(); ++rp)
    for (std::size_t cp = 0; cp + 1 < columnPages.size(); ++cp) {
      // The painter already stands on the first page after begin, so a new page is asked for only
      // from the second on.
      if (number++ > 0) printer.newPage();
      p.setFont(font);
      p.setPen(Qt::black);
      for (qsizetype i = 0; i < o.Title.size(); ++i)
        p.drawText(QRectF(0, i * line, page.width(), line), Qt::AlignHCenter | Qt::AlignTop, o.Title[i]);
      if (o.Time) p.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignTop, now);
      if (o.Date) p.drawText(QRectF(0, 0, page.width(), line), Qt::AlignRight | Qt::AlignTop, today);
      if (o.PageNumbers)
        p.drawText(QRectF(0, page.height() - line, page.width(), line), Qt::AlignHCenter | Qt::AlignBottom,
                   QString("%1 / %2").arg(number).arg(pages));
      const int r0 = rowPages[rp], r1 = rowPages[rp + 1], c0 = columnPages[cp], c1 = columnPages[cp + 1];
      const double w = (l.X[std::size_t(c1)] - l.X[std::size_t(c0)]) * scale, h = (l.Y[std::size_t(r1)] - l.Y[std::size_t(r0)]) * scale;
      const double left = o.Centre ? (room.width() - w) / 2 : 0;
      const double upper = room.top() + (o.Centre ? (room.height() - h) / 2 : 0);
      // Clip and shift apply to the cells of this page only; without the restore below, the next
      // page's titles would be moved and cut.
      p.save();
      // The extra pixel keeps the right and bottom border lines, which lie exactly on the far
      // edges, inside the clip.
      p.setClipRect(QRectF(left, upper, w + 1, h + 1));
      // Cells are placed by their position in the whole table, so the page's first column and row
      // are shifted back to its corner. A page starting at X = 720 with scale 12.5 is moved left
      // by 9000.
      p.translate(left - l.X[std::size_t(c0)] * scale, upper - l.Y[std::size_t(r0)] * scale);
      // Cell texts keep their point size whatever the scale of the grid.
      cellFont.setPointSizeF(std::max(1.0, o.Font.pointSizeF() * std::min(1.0, scale / toPrinter)));
      // cellFont now shrinks with the table but does not grow with it: 8 points become 4 when the
      // table is fitted at half its size and stay 8 when it is enlarged, with 1 point as the
      // floor.
      cellOptions.Font = cellFont;
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
          if (grid.isRowHidden(r) || grid.isColumnHidden(c)) continue;
          // A merged cell is drawn once a page, from its first cell on that page.
          int originRow = r, originColumn = c;
          if (const int o2 = origins[std::size_t(r * columns + c)]; o2 >= 0) {
            originRow = o2 / columns, originColumn = o2 % columns;
            // The first cell on this page is the later of the range's start and the page's start.
            // A range from row 2 to row 5 cut at row 4 is drawn at row 2 on one page and at row 4
            // on the next.
            if (r != std::max(originRow, r0) || c != std::max(originColumn, c0)) continue;
          }
          const int rs = grid.rowSpan(originRow, originColumn), cs = grid.columnSpan(originRow, originColumn);
          // The rectangle covers the whole range even when part of it belongs to another page; the
          // clip cuts off what does not belong here.
          const QRectF rect(l.X[std::size_t(originColumn)] * scale, l.Y[std::size_t(originRow)] * scale,
                            (l.X[std::size_t(std::min(originColumn + cs, grid.columnCount()))] - l.X[std::size_t(originColumn)]) * scale,
                            (l.Y[std::size_t(std::min(originRow + rs, grid.rowCount()))] - l.Y[std::size_t(originRow)]) * scale);
          GridPrintCell(p, grid, cellOptions, originRow, originColumn, rect);
        }
      p.restore();
    }
  p.end();
  return number;
}

int PrintGridWithDialog(const QTableWidget& grid, const TGridPrintOptions& options, QWidget* parent, const std::string& docName) {
  QPrinter printer(QPrinter::HighResolution);
  // A hook, when set, replaces the dialog entirely, and its false counts as a cancel.
  if (GridPrintDialogHook) {
    if (!GridPrintDialogHook(printer)) return 0;
  } else {
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return 0;
  }
  // The output name is taken only after the dialog is accepted, so a cancelled print does not take
  // it. An empty name leaves the output chosen in the dialog.
  const std::string file = TPrintService::Instance().TakeOutputFile();
  if (!file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
  }
  printer.setDocName(QString::fromStdString(docName));
  const int pages = PrintGrid(grid, options, printer);
  if (pages == 0) UI().ShowMessage("Printer corrupt or not installed!", TMsgKind::Error);
  return pages;
}

// Copies texts and formats cell by cell in row order, and records each merged range once, at its
// first cell.
TSpreadsheetGrid SpreadsheetOfTable(const QTableWidget& grid, const QColor& screenColour) {
  TSpreadsheetGrid s;
  s.Rows = grid.rowCount();
  s.Columns = grid.columnCount();
  s.Cells.resize(std::size_t(s.Rows) * std::size_t(s.Columns));
  // Red goes into the lowest byte and blue into the third: red 0x10, green 0x20, blue 0x30 gives
  // 0x302010.
  const auto toColor = [](const QColor& c) { return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16; };
  std::vector<bool> inRange(s.Cells.size());
  for (int r = 0; r < s.Rows; ++r)
    for (int c = 0; c < s.Columns; ++c) {
      const std::size_t i = std::size_t(r * s.Columns + c);
      if (const QTableWidgetItem* item = grid.item(r, c)) {
        TSpreadsheetCell& cell = s.Cells[i];
        cell.Text = item->text().toStdString();
        if (item->background().style() != Qt::NoBrush && item->background().color() != screenColour)
          cell.Background = toColor(item->background().color());
        if (item->foreground().style() != Qt::NoBrush) cell.Foreground = toColor(item->foreground().color());
        cell.Underline = item->font().underline();
      }
      // Cells of a range already recorded are skipped, since Qt reports the span on them too and
      // each would add another merge.
      if (inRange[i]) continue;
      const int rs = grid.rowSpan(r, c), cs = grid.columnSpan(r, c);
      if (rs <= 1 && cs <= 1) continue;
      TSpreadsheetMerge m;
      m.Row = r;
      m.Column = c;
      // Last row and column are inclusive and held within the table: a range at row 2 spanning 3
      // rows ends at row 4.
      m.LastRow = std::min(r + rs, s.Rows) - 1;
      m.LastColumn = std::min(c + cs, s.Columns) - 1;
      s.Merges.push_back(m);
      for (int rr = r; rr <= m.LastRow; ++rr)
        for (int cc = c; cc <= m.LastColumn; ++cc) inRange[std::size_t(rr * s.Columns + cc)] = true;
    }
  return s;
}
