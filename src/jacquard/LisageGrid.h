// The lisage grid's geometry and cell addressing: per design colour a block
// of rows (a header or separator, the warp links, the colour's label with the
// warp switches, then one row per lat, the last lat first), three fixed
// columns (label, lat link, warp-link switch) and one column per warp. A
// compound colour's weave cells merge into one. No widget here: the grid
// view, its printing and the edits all address cells through this class.
#pragma once

#include <array>
#include <vector>

struct TFabricDocument;

enum class TLisageCell {
  Empty,
  Header,         // row 0 of the first block: the warp columns' headings
  Separator,      // row 0 of the other blocks, merged across the grid
  WarpLink,       // row 1, a warp column: WarpCellIndex + 1
  Label,          // row 2, column 0: "Col " + (b + 1)
  PreviewButton,  // row 2, column 1: opens the compound-weave preview
  WarpCheck,      // row 2, a warp column: the warp's check box
  LatLabel,       // a lat row, column 0: the block's and the lat's colours
  LatLink,        // a lat row, column 1: LatCellIndex + 1
  LatUseCheck,    // a lat row, column 2: WarpCellIndexUsed
  Weave,          // a lat row, a warp column: the cell weave
};

// The cell weave [Colour][Warp][Lat] a grid cell stands for.
struct TLisageCellRef {
  int Colour = -1, Warp = -1, Lat = -1;
  bool Valid() const { return Colour >= 0 && Warp >= 0 && Lat >= 0; }
  bool operator==(const TLisageCellRef&) const = default;
};

struct TLisageSpan {
  int Row = 0, Column = 0, RowSpan = 1, ColumnSpan = 1;
  bool operator==(const TLisageSpan&) const = default;
};

class TLisageGridLayout {
 public:
  static constexpr int LabelWidth = 40, LatLinkWidth = 32, SwitchWidth = 15, MinWarpWidth = 60;
  static constexpr int LinkRowHeight = 20, LatRowHeight = 60;
  // The thumbnails' target height in a lat row.
  static constexpr int ThumbnailHeight = 56;

  TLisageGridLayout() = default;
  // warps and lats are clamped to 1..16, blocks to 1..256.
  TLisageGridLayout(int warps, int lats, int blocks, const std::array<bool, 256>& compound, bool photo);
  // The document's grid: n blocks of the design's colours (1 unless its palette has 1 to 255 entries).
  static TLisageGridLayout Of(const TFabricDocument& doc);
  static int BlockCount(const TFabricDocument& doc);
  // The design is 8-bit with 1 to 255 palette entries: a block per colour,
  // and the lat labels in the colours.
  static bool HasColourBlocks(const TFabricDocument& doc);

  int Warps() const { return warps_; }
  int Lats() const { return lats_; }
  int Blocks() const { return blocks_; }
  int BlockRows() const { return lats_ + 3; }
  int ColumnCount() const { return warps_ + 3; }
  int RowCount() const { return blocks_ * BlockRows(); }
  bool Compound(int block) const { return block >= 0 && block < 256 && compound_[std::size_t(block)]; }
  bool Photo() const { return photo_; }

  int BlockOfRow(int row) const { return row / BlockRows(); }
  // The lat of a lat row, -1 for the other rows.
  int LatOfRow(int row) const;
  int RowOfLat(int block, int lat) const { return block * BlockRows() + lats_ + 2 - lat; }
  int WarpOfColumn(int column) const { return column >= 3 && column < ColumnCount() ? column - 3 : -1; }

  int RowHeight(int row) const;
  // Warp columns share clientWidth - 58, each at least 60 pixels.
  int ColumnWidth(int column, int clientWidth) const;

  TLisageCell Kind(int column, int row) const;
  // The cell weave of a weave cell: [b][0][0] in a compound block, [0][0][0]
  // for photo-realistic designs. Invalid outside weave cells.
  TLisageCellRef WeaveCell(int column, int row) const;
  // The merged cells: the separators, then the weave areas of compound colours.
  std::vector<TLisageSpan> Spans() const;
  // The span holding a cell (a 1 x 1 span when none does).
  TLisageSpan SpanAt(int column, int row) const;

 private:
  int warps_ = 1, lats_ = 1, blocks_ = 1;
  std::array<bool, 256> compound_{};
  bool photo_ = false;
};
