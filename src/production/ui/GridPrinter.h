// Prints a table of the production windows as the warping room wants it:
// title lines centred at the top, time, date and page numbers if asked,
// cell borders by direction, the whole table fitted to one page or cut
// into pages at its own size. A document goes to a PDF file instead when
// the print service holds a name.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <functional>
#include <string>

class QPrinter;
class QTableWidget;
class QWidget;

// Cells whose text reads from bottom to top (a bool in this role).
inline constexpr int GridVerticalTextRole = 0x0100 + 1;  // Qt::UserRole + 1

struct TGridPrintOptions {
  enum TBorders { NoBorders, Vertical, Horizontal, AllBorders };
  QStringList Title;
  bool Time = false, Date = false, PageNumbers = false;
  TBorders Borders = AllBorders;
  bool FitToPage = true, Centre = true;
  QFont Font{"Arial", 8};
  // The grid's own colour on screen; it prints white.
  QColor ScreenColour{0xE9, 0xE9, 0xE9};
};

// The print dialog of these tables (true: OK); tests answer it here.
inline std::function<bool(QPrinter&)> GridPrintDialogHook;

// The dialog, then the table; the pages printed (0: cancelled or failed).
int PrintGridWithDialog(const QTableWidget& grid, const TGridPrintOptions& options, QWidget* parent, const std::string& docName);
// The table on an open printer; the pages printed.
int PrintGrid(const QTableWidget& grid, const TGridPrintOptions& options, QPrinter& printer);

struct TSpreadsheetGrid;
// The table as a spreadsheet: texts, colours but the screen colour, underlines and merged cells.
TSpreadsheetGrid SpreadsheetOfTable(const QTableWidget& grid, const QColor& screenColour);
