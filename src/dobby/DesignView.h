// The 2D design without its widgets: which ends and picks the fabric view
// shows at a zoom and scroll position, the thread under a pixel, and the
// off-screen pictures of the warp strip, the weft strip, the fabric and the
// overlays of a pending sequence, stretched to the zoom.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dobby/ResampleInBands.h"
#include "document/FabricTypes.h"

class TDM;

namespace design {
inline constexpr std::uint32_t StripBackground = 0xFFBFBFBF;
inline constexpr std::uint32_t SelectionTint = 0xFF00FF00;
inline constexpr std::uint32_t WarpRepeatMarker = 0xFF00FFFF;
inline constexpr std::uint32_t WeftRepeatMarker = 0xFF00FF00;
inline constexpr std::uint32_t KeyboardMarker = 0xFFFF0000;
inline constexpr std::uint32_t Separator = 0x80000000;
// A pick without weft in the weft strip: the weft table has no entry for it.
inline constexpr std::uint32_t NoWeftStrip = 0xFFFFFFFF;
inline constexpr int StripThickness = 28;
// Scrolling reaches end and pick 5000 at most.
inline constexpr int ScrollRange = 5000;
}  // namespace design

// A on b at weight/255, per channel, alpha of a kept opaque.
std::uint32_t BlendArgb(std::uint32_t over, std::uint32_t under, int weight);
// A document colour (red in the low byte) as opaque ARGB.
std::uint32_t ArgbOfColour(TColor colour);

class TDesignView {
public:
  explicit TDesignView(TDM& dm);

  // Inputs of the geometry: the zoom in percent, the fabric view's size and
  // the two scroll positions.
  int Zoom = 100;
  int BoxWidth = 0, BoxHeight = 0;
  int HorzPosition = 0, VertPosition = 0;
  int ThreadCount = 1;
  // The window's own selections (-1: none) and the entry form's.
  int SelWarpFirst = -1, SelWarpLast = -1, SelWeftFirst = -1, SelWeftLast = -1;
  int KeyboardSelWarpFirst = -1, KeyboardSelWarpStop = -1, KeyboardSelWeftFirst = -1, KeyboardSelWeftStop = -1;

  // Ends and picks in view, held so that no index passes the arrays.
  int VisibleEnds() const;
  int VisiblePicks() const;
  // The view is cut short of the arrays' end: its pictures cover this much of the box.
  int FabricPixelWidth() const;
  int FabricPixelHeight() const;
  int HorzScrollMax() const;
  int VertScrollMax() const;
  // Offset of the first shown end: the left selvedge when it belongs to the warp sequence.
  int EndOffset() const;
  int EndOfColumn(int k) const { return k + HorzPosition + EndOffset(); }
  int PickOfRow(int k) const { return k + VertPosition; }
  int ColumnX(int k) const;  // mirrored with FirstEndAtRight
  int RowY(int k) const { return VisiblePicks() - 1 - k; }

  int EndAtX(int x) const;
  int PickAtY(int y) const;
  bool PointInSelection(int x, int y) const;

  // DrawTissu's pictures: the strips sized to their zones, the fabric to the box.
  void Prepare();  // jacquard: no shafts; dobby: the weave composed
  void DrawWarpStrip(TDesignPixels& zone, int zoneWidth, int zoneHeight) const;
  void DrawWeftStrip(TDesignPixels& zone, int zoneWidth, int zoneHeight) const;
  void DrawFabric(TDesignPixels& box) const;
  // The same into rows already BoxWidth x BoxHeight.
  void DrawFabric(TDesignPixelsView box) const;
  // The overlays of a pending sequence (FillLayers); empty when there is none.
  void BuildWarpOverlay(const std::vector<std::uint8_t>& sequence, TDesignPixels& overlay) const;
  void BuildWeftOverlay(const std::vector<std::uint8_t>& sequence, TDesignPixels& overlay) const;

  // Entries 0 to 15 of the direction's colours; 255 and other values have their own.
  std::array<std::uint32_t, 256> WarpTable(std::uint32_t alpha = 0xFF000000) const;
  std::array<std::uint32_t, 256> WeftTable(std::uint32_t alpha = 0xFF000000) const;

private:
  bool Draft() const { return Zoom <= 100; }
  int ZoomOr100() const { return Zoom > 0 ? Zoom : 100; }
  TDM& dm_;
};
