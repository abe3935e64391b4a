// Moving the start point of a colour's weave over one connected area of the
// card: the 4-connected region of the design colour under a card cell, as a
// mask over its bounding box, and the card cells of the region rewritten
// from the colour's weave shifted by the area arrows.
#pragma once

#include <cstdint>
#include <memory>

class TZDataBitMap;
struct TFabricDocument;

// The 4-connected region of value colour around map cell (x, row y), rows as
// stored. mask becomes an 8-bit map of the region's bounding box: 0 on the
// region, 255 elsewhere; its palette is the map's first entries, black up to
// 254 and (255, 0, 127) at 255. left, top: the box's first column and row.
// The walk's queue grows as it needs, so any region is filled. False (mask
// untouched) when the cell is outside the map or not of that colour.
bool FloodSelectRegion(const TZDataBitMap& map, TZDataBitMap& mask, int x, int y, std::uint8_t colour, int& left,
                       int& top);

struct TAreaMove {
  std::shared_ptr<TZDataBitMap> Mask;
  int OriginX = 0, OriginY = 0;  // the mask's first card column and map row
  int ShiftX = 0, ShiftY = 0;
  int Colour = 0;
  bool Holds() const;
};

// A press on card cell (x, pick) with the area tool: the region of the
// design colour under it, unshifted. False without a card or an extended design.
bool SelectMovedArea(const TFabricDocument& doc, int x, int pick, TAreaMove& area);
// The area arrows, tags 0 right, 1 left, 2 up, 3 down.
void ShiftMovedArea(TAreaMove& area, int tag);
// The region's card cells from weave [Colour][0][0] at the area's shift: 255
// where the weave point is not 0, else 34 (warp up). Negative shifts wrap to
// the weave's last column or row first. False when nothing could be written.
bool FillMovedWeaveArea(TFabricDocument& doc, TAreaMove& area);
