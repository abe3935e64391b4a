/*
 * Maps grid rows and columns to what they show and to the cell weave behind them. Of reads the
 * counts and flags from the document once, and the other methods then work by arithmetic on those
 * values, so a layout must be built anew after the document changes. A row divided by BlockRows
 * gives the block, and the remainder its role: 0 to 2 are the heading rows, 3 and up the lats.
 */
#include "jacquard/LisageGrid.h"

#include <algorithm>

#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"

namespace {

constexpr int LgPhotoKind = 3;

}  // namespace

// Clamping to at least 1 also keeps the divisions by warps_ and BlockRows from ever dividing by
// zero.
TLisageGridLayout::TLisageGridLayout(int warps, int lats, int blocks, const std::array<bool, 256>& compound, bool photo)
    : warps_(std::clamp(warps, 1, 16)),
      lats_(std::clamp(lats, 1, 16)),
      blocks_(std::clamp(blocks, 1, 256)),
      compound_(compound),
      photo_(photo) {}

bool TLisageGridLayout::HasColourBlocks(const TFabricDocument& doc) {
  const auto& design = doc.DesignImage;
  if (!design || !design->Allocated() || design->PixelFormat() != pf8bit) return false;
  const std::size_t entries = design->GetPalette().size();
  return entries >= 1 && entries <= 255;
}

int TLisageGridLayout::BlockCount(const TFabricDocument& doc) {
  return HasColourBlocks(doc) ? std::clamp(doc.DesignColourCount, 1, 256) : 1;
}

TLisageGridLayout TLisageGridLayout::Of(const TFabricDocument& doc) {
  return TLisageGridLayout(doc.JacquardWarpLayers, doc.JacquardWeftLayers, BlockCount(doc), doc.CompoundWeaveColours,
                           doc.JacquardFabricKind == LgPhotoKind);
}

int TLisageGridLayout::LatOfRow(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  const int r = row % BlockRows();
  // Lats run downwards from the last: with 4 lats, remainder 3 is lat 3 and remainder 6 is lat 0.
  return r >= 3 ? lats_ + 2 - r : -1;
}

int TLisageGridLayout::RowHeight(int row) const {
  const int r = row % BlockRows();
  return r >= 3 ? LatRowHeight : LinkRowHeight;
}

int TLisageGridLayout::ColumnWidth(int column, int clientWidth) const {
  switch (column) {
    case 0: return LabelWidth;
    case 1: return LatLinkWidth;
    case 2: return SwitchWidth;
    // With 5 warps a client width of 458 gives (458 - 58) / 5 = 80 pixels; with 16 warps it gives
    // 25, raised to 60.
    default: return std::max(MinWarpWidth, (clientWidth - 58) / warps_);
  }
}

TLisageCell TLisageGridLayout::Kind(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount()) return TLisageCell::Empty;
  const int r = row % BlockRows();
  const bool warp = column >= 3;
  switch (r) {
    case 0:
      if (BlockOfRow(row) > 0) return TLisageCell::Separator;
      return warp ? TLisageCell::Header : TLisageCell::Empty;
    case 1: return warp ? TLisageCell::WarpLink : TLisageCell::Empty;
    case 2:
      if (warp) return TLisageCell::WarpCheck;
      return column == 0 ? TLisageCell::Label : column == 1 ? TLisageCell::PreviewButton : TLisageCell::Empty;
    default:
      if (warp) return TLisageCell::Weave;
      return column == 0 ? TLisageCell::LatLabel : column == 1 ? TLisageCell::LatLink : TLisageCell::LatUseCheck;
  }
}

TLisageCellRef TLisageGridLayout::WeaveCell(int column, int row) const {
  if (Kind(column, row) != TLisageCell::Weave) return {};
  // Tested before the compound flag, so a photo design leads to [0][0][0] from whichever block was
  // hit.
  if (photo_) return {0, 0, 0};
  const int b = BlockOfRow(row);
  if (Compound(b)) return {b, 0, 0};
  return {b, column - 3, LatOfRow(row)};
}

std::vector<TLisageSpan> TLisageGridLayout::Spans() const {
  std::vector<TLisageSpan> spans;
  for (int b = 1; b < blocks_; ++b) spans.push_back({b * BlockRows(), 0, 1, ColumnCount()});
  for (int b = 0; b < blocks_; ++b)
    if (Compound(b) && (warps_ > 1 || lats_ > 1)) spans.push_back({b * BlockRows() + 3, 3, lats_, warps_});
  return spans;
}

// Must agree with Spans. With 2 warps and 2 lats, compound block 1 starts at row 5, so its weave
// cells all answer row 8, column 3, 2 by 2.
TLisageSpan TLisageGridLayout::SpanAt(int column, int row) const {
  const int b = BlockOfRow(row), r = row % BlockRows();
  if (r == 0 && b > 0) return {row, 0, 1, ColumnCount()};
  if (r >= 3 && column >= 3 && Compound(b)) return {b * BlockRows() + 3, 3, lats_, warps_};
  return {row, column, 1, 1};
}
