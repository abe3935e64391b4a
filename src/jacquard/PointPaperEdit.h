// The numbers behind the point-paper window: how its views are laid out and
// zoomed, how the overviews scroll them, and what a press on the warp and weft
// patterns writes. The window only shows what these compute, so the rules are
// checked without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TFabricDocument;

// Grid views of one side of the window, in cells; Max is the scroll range.
struct TPointPaperLayoutIn {
  int Zoom = 8;
  int WarpViewWidth = 0;     // pixels, with the 4-pixel frame
  int ViewHeight = 0;        // pixels of the weft view / point paper, with the frame
  int BarHeight = 16;
  int Panel1Height = 0;      // the middle panel
  int Panel3Height = 0;      // the panel of the weft view and point paper
  int DesignEnds = 0, DesignLines = 0;
  int EndStripRows = 10, PickStripColumns = 12;
  bool TowelMode = false;
  bool ShowWarpUse = false, ShowWeftUse = false;
  int EndUseRows = 0, PickUseColumns = 0;
};

struct TPointPaperLayout {
  int WarpRows = 0, WeftColumns = 0;
  int MaxWidth = 0;          // of the warp view and the point paper
  int RentrageHeight = 0, WeftViewWidth = 0, GapHeight = 0;
  int WeftRow = 0, WeftMax = 0;
  int WarpColumn = 0, WarpMax = 0;
  int MecColumn = 0, MecRow = 0;
};

TPointPaperLayout LayOutPointPaper(const TPointPaperLayoutIn& in);

struct TCartonLayoutIn {
  int Zoom = 10;
  int EndStripWidth = 0, ViewHeight = 0, BarHeight = 16;
  int PanelHeight = 0, Panel2Height = 0;
  int CardEnds = 0, CardPicks = 0;
  bool TowelMode = false;
  int SelvedgeWidth = 0;     // 0: no selvedge weaves
};

struct TCartonLayout {
  int Zoom = 10;
  int MaxWidth = 0, RentrageHeight = 0, PickStripWidth = 0, SelvedgeViewWidth = 0, GapHeight = 0;
  int PickColumns = 8, PickRow = 0, PickMax = 0;
  int EndRow = 4, EndColumn = 0, EndMax = 0;
  int CardColumn = 0, CardRow = 0;
};

TCartonLayout LayOutCarton(const TCartonLayoutIn& in);

// The zoom after a release with Ctrl (doubles) or Alt (halves); unchanged at
// the limits, so the caller knows not to recentre.
int PointPaperZoomOnRelease(int zoom, bool ctrl, bool alt, int maxZoom);

// Positions after an overview drag of (dx, dy) image cells: image rows grow
// downwards, design lines upwards. Both clamped to 0..max.
void PointPaperOverviewDrag(int& warpPos, int& weftPos, int dx, int dy, int warpMax, int weftMax);

// What the editors paint with and the switches of the main window.
struct TLattageInput {
  int WarpColour = 0, WeftColour = 0;
  bool NoWeftMode = false, ReplicationMode = false;
  int DensityItem = 0, SelvedgeItem = 0, HeightItem = 0;
  std::vector<std::int32_t> PickClasses, EndClasses;  // per map row / per end
};

enum class TLattageButton { Left, Right };

// A press on the warp pattern at end x, strip row y. Returns the message key
// that refused it ("" when applied).
std::string PressWarpPattern(TFabricDocument& doc, const TLattageInput& in, int x, int y, TLattageButton button,
                             bool ctrl);

// Which column a weft drag is held in; cleared on release.
struct TWeftDrag {
  bool Density = false, Selvedge = false, PileHeight = false, PileZone = false;
};

// A press on the weft pattern at column x of line y (from the bottom).
std::string PressWeftPattern(TFabricDocument& doc, const TLattageInput& in, int x, int y, TLattageButton button,
                             bool ctrl, bool keyC, bool alt, TWeftDrag& drag);

// Copies a Rows x Cols block of src at (srcCol, srcRow) to dst at (dstCol,
// dstRow), skipping cells outside either map.
class TZDataBitMap;
void CopyMapRows(const TZDataBitMap& src, TZDataBitMap& dst, int srcRow, int srcCol, int rows, int cols, int dstRow,
                 int dstCol);

// Lines and ends past this are refused: the card cannot carry them.
inline constexpr int MaxPointPaperSide = 50000;

// Inserts count lines (weft) or columns after `after` ones, in design colour
// fill; the weft pattern, lat table, towel layer and a colour-shade design's
// separated layer move with their lines and ends. Returns the refusing message key ("" when done): "IDS_44" a fill
// colour outside the design's colours, "IDS_45" a design past MaxPointPaperSide.
std::string InsertPointPaperBand(TFabricDocument& doc, bool lines, int after, int count, int fill);

// The window's text of a message key returned above.
std::string PointPaperMessage(const std::string& key);

// The status text over column x of line y (from the bottom) of the weft pattern.
std::string WeftStatusText(const TFabricDocument& doc, int x, int y);
