// What the technical section draws, without its window: the column map that
// opens gap columns for empty dents, the drawing palette, the cells of the
// seven grid views (one palette index per visible cell), their grid lines
// and the weave exported as a picture. TTechDobbyForm shows the results.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDM;

// Palette index of each visible cell of one view, rows top-down.
// GapCell stands for the semi-transparent red of an empty dent.
inline constexpr std::uint16_t GapCell = 256;
inline constexpr std::uint32_t GapCellColour = 0x7FFF0000;

struct TCellGrid {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint16_t> Cells;

  void Resize(int w, int h) {
    Width = std::max(w, 0);
    Height = std::max(h, 0);
    Cells.assign(std::size_t(Width) * std::size_t(Height), 255);
  }
  void Clear();
  std::uint16_t At(int x, int y) const { return Cells[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  void Set(int x, int y, std::uint16_t v) {
    if (x >= 0 && x < Width && y >= 0 && y < Height) Cells[std::size_t(y) * std::size_t(Width) + std::size_t(x)] = v;
  }
};

// One grid line in screen pixels of the view's image.
struct TGridLine {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Red = false;
};
inline constexpr std::uint32_t GridGrey = 0x7F3F3F3F;
inline constexpr std::uint32_t GridRed = 0x7FFF0000;

// The drafting wizard's current end and the drafting line tool, framed and
// drawn over the drafting view.
struct TLineState {
  bool WizardOpen = false;
  int WizardEnd = 0;
  bool LineTool = false;
  int LineStartColumn = -1, LineStartRow = -1, LineColumn = -1, LineRow = -1;
};

enum class TTechView { Rentrage, RentrageGauche, RentrageDroite, Carton, ArmureGauche, Armure, ArmureDroite };

// Widest selvedge pair shown at once, in ends.
inline constexpr int SelvedgeViewEnds = 24;

class TTechSection {
public:
  explicit TTechSection(TDM& dm);

  TDM& DataModule() const { return dm_; }

  // S: shafts, or -1 for a jacquard card, so that S + k is the k-th row or
  // column after the shafts. B: the body ends.
  int S() const;
  int B() const;
  // Columns of the peg plan view: shafts, separators and per-pick columns.
  int PegPlanColumns() const;

  // Column map: each body end, then one gap column per empty dent after it.
  void BuildColumnMap();
  int DisplayColumnCount() const { return displayColumns_; }
  // The end shown in column c, -1 for a gap (and outside the map).
  int ColumnMapEntry(int c) const;
  // The end of column c, for a gap the end left of it.
  int ColumnToEnd(int c) const;

  // Drawing palette (opaque ARGB), filled from the active colourway.
  void InitColours();
  std::array<std::uint32_t, 256> DrawingPalette32{};
  std::uint32_t CellColour(std::uint16_t index) const {
    return index == GapCell ? GapCellColour : DrawingPalette32[index & 0xFF];
  }

  // Each fills grid (already sized to its view) for the view's position.
  void DrawPegPlan(TCellGrid& grid, int pickPosition);
  void DrawDrafting(TCellGrid& grid, int columnPosition);
  void DrawWeave(TCellGrid& grid, int pickPosition, int columnPosition, bool colourMode);
  void DrawSelvedgeDrafting(TCellGrid& grid, bool right, int position);
  void DrawSelvedgeWeave(TCellGrid& grid, bool right, int pickPosition, int position, bool colourMode);

  // Grid lines of a view W x H cells; none below 4 pixels a cell.
  // position: the view's own (drafting, peg plan); for weaves the drafting's,
  // with pickPosition the peg plan's.
  std::vector<TGridLine> GridLines(TTechView view, int w, int h, int cell, int position, int pickPosition,
                                   const TLineState& state = TLineState()) const;
  // The same into lines (cleared first), whose storage a repaint keeps.
  void GridLinesInto(std::vector<TGridLine>& lines, TTechView view, int w, int h, int cell, int position,
                     int pickPosition, const TLineState& state = TLineState()) const;
  // The wizard's red frame and the line tool's line on the drafting view,
  // empty when not shown.
  std::vector<TGridLine> DraftingMarks(int w, int cell, int position, const TLineState& state) const;

  // The weave repeat as grey bytes (0 raised, 255 lowered), first pick on top.
  std::vector<std::uint8_t> WeaveImage(int& width, int& height);
  // Saves it in the format of the extension through a temporary file; false
  // (the old file whole) when it could not be written.
  bool SaveWeaveImage(const std::string& fileName);

  // Settings read by the drawing.
  bool FirstEndAtRight() const;

private:
  int WarpColourOfEnd(std::int64_t e) const;
  int SelvedgeColour(bool right, int j) const;
  int SelvedgeEnds(bool right) const;

  TDM& dm_;
  // Start column of each body end (the map, held compactly: the display
  // columns may be far more than the 50000 ends).
  std::vector<std::int64_t> endStart_;
  bool hasMissDents_ = false;
  int displayColumns_ = 0;
  // A run of weave columns whose places in a weave row follow one another.
  struct TWeaveRun {
    int From, To;
    std::int64_t At;  // place of From in the weave row; -1: cell by cell
  };
  // What DrawWeave works in, kept between redraws.
  struct {
    std::vector<int> Ends, Colours, Columns;
    std::vector<std::int64_t> InRow;
    std::vector<TWeaveRun> Runs;
    std::vector<std::uint16_t> Colours16;
  } weave_;
};

// The weave's colour rows drawn a run of straight columns at a time; false
// draws them cell by cell, as tests compare.
extern bool TechWeaveInRuns;
