// Prepared report pages as display lists in tenths of a millimetre: lines,
// rectangles, ellipses, single text lines and pixel pictures. The preview,
// the printer and the PDF writer replay the same lists; the prepared-report
// file stores them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// 0xRRGGBB.
using TReportColor = std::uint32_t;
inline constexpr TReportColor ReportBlack = 0x000000, ReportWhite = 0xFFFFFF;

// Cells: a row of equal cells over the box, Image holding one pixel per
// cell (its fill; alpha 0 leaves the cell unfilled), each outlined with Pen
// at PenWidth. One item for a row of a grid keeps large grids small.
enum class TDisplayKind : std::uint8_t { Line = 1, Rect = 2, Ellipse = 3, Text = 4, Image = 5, Cells = 6 };
enum class TTextAlign : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

struct TDisplayFont {
  std::string Name = "Arial";
  // Tenths of a point.
  std::int32_t Size = 100;
  bool Bold = false, Italic = false, Underline = false;
  TReportColor Color = ReportBlack;
  friend bool operator==(const TDisplayFont&, const TDisplayFont&) = default;
};

// Pixels as 8-bit R, G, B, A, row 0 on top.
struct TDisplayPixels {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;
  friend bool operator==(const TDisplayPixels&, const TDisplayPixels&) = default;
};

// The high-resolution file of a simulation picture, which a print draws in
// place of the item's pixels. It lives in the private temporary folder for
// the run only, so a prepared-report file keeps the pixels without it.
struct TDisplayPrintFile {
  std::string FileName;
  bool UseBackground = false;
  TReportColor Background = ReportWhite;
};

struct TDisplayItem {
  TDisplayKind Kind = TDisplayKind::Rect;
  // The box; a line runs from (X, Y) to (X + W, Y + H).
  std::int32_t X = 0, Y = 0, W = 0, H = 0;
  // PenWidth 0: no outline.
  std::int32_t PenWidth = 0;
  TReportColor Pen = ReportBlack;
  bool Filled = false;
  TReportColor Fill = ReportWhite;
  // Text: one line, drawn from the top of its box, aligned in its width.
  std::string Text;
  TDisplayFont Font;
  TTextAlign Align = TTextAlign::Left;
  std::string Link;
  std::shared_ptr<const TDisplayPixels> Image;
  // Not part of the drawing's identity (see TDisplayPrintFile).
  std::shared_ptr<const TDisplayPrintFile> PrintFile;
  friend bool operator==(const TDisplayItem& a, const TDisplayItem& b);
};

// Kinds that a later report object needs add an item kind here and a case to
// each back end; the file keeps unknown kinds out by its version.
struct TDisplayPage {
  std::int32_t Width = 2100, Height = 2970;
  std::vector<TDisplayItem> Items;
  friend bool operator==(const TDisplayPage&, const TDisplayPage&) = default;
};

// Small builders for the report objects.
TDisplayItem DisplayLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t width,
                         TReportColor color = ReportBlack);
TDisplayItem DisplayRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t penWidth,
                         std::optional<TReportColor> fill, TReportColor pen = ReportBlack);
TDisplayItem DisplayText(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::string text,
                         const TDisplayFont& font, TTextAlign align = TTextAlign::Left);
TDisplayItem DisplayImage(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::shared_ptr<const TDisplayPixels> pixels);
// fills.size() cells of cellW x cellH from (x, y) to the right.
TDisplayItem DisplayCells(std::int32_t x, std::int32_t y, std::int32_t cellW, std::int32_t cellH,
                          const std::vector<TReportColor>& fills, std::int32_t penWidth, TReportColor pen = ReportBlack);

class TPreparedReport {
public:
  TPreparedReport() = default;
  TPreparedReport(std::string name, std::vector<TDisplayPage> pages, std::string author = {}, std::string subject = {})
      : Name(std::move(name)), Pages(std::move(pages)), Author(std::move(author)), Subject(std::move(subject)) {}

  std::string Name;
  std::vector<TDisplayPage> Pages;
  // The PDF's document information when not empty (not kept in ".vrp" files).
  std::string Author, Subject;

  // Our prepared-report file (".vrp"): signature head, version, pages.
  std::vector<std::uint8_t> Bytes() const;
  // Throws ERefusedValue for a file that is not one, is newer or is cut.
  static TPreparedReport FromBytes(const std::vector<std::uint8_t>& bytes);
  // Atomic: the old file stays whole when the save fails.
  bool Save(const std::string& fileName) const;
  // Nothing (after the message) for a missing, cut, corrupt or newer file.
  static std::optional<TPreparedReport> Load(const std::string& fileName);

  // Pages whose texts hold what (case ignored), from page `from` on; -1 when none.
  int FindText(const std::string& what, int from = 0) const;
  // Removes page index; false when there is none.
  bool DeletePage(int index);
};

inline constexpr const char* PreparedReportExtension = ".vrp";
// Version 2 added the cells kind; pages without cells are still written as version 1.
inline constexpr std::int32_t PreparedReportVersion = 2;
