// The card side of the point-paper window: what each cell of the card, its
// pick strip, its end strip and the selvedge map shows, and what a press on
// each of them writes. The window hands in its bitmaps' rows and the presses;
// the rules are checked here without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "jacquard/PointPaperViews.h"

struct TFabricDocument;

// How the card is shown: its own palette, the yarn colours of its strips, or
// either of them laid over the design preview with the opacity of BlendTB.
struct TCardLook {
  bool YarnColours = false;
  bool Blend = false;
  int Opacity = 128;  // 0 the design only, 255 the card only
};

// The blend of card colour c over design colour d with master alpha m: the
// weight is ((m + 1) * 255) div 256, each channel (c * w + d * (255 - w)) div 255.
std::uint32_t BlendOverDesign(std::uint32_t c, std::uint32_t d, int m);

// The display colour of card end e, pick p (from the bottom).
std::uint32_t CardCellArgb(const TFabricDocument& doc, const TCardLook& look, int end, int pick);

// The visible cells: ends from e0, picks from p0 (the bottom row) up.
void PaintCardCells(const TFabricDocument& doc, const TCardLook& look, int e0, int p0, const TArgbRows& out);
void PaintPickStripCells(const TFabricDocument& doc, int p0, const TArgbRows& out);
void PaintEndStripCells(const TFabricDocument& doc, int e0, const TArgbRows& out);
void PaintSelvedgeCells(const TFabricDocument& doc, int p0, const TArgbRows& out);

// A correction of the card: left makes the point warp up (34), right weft up
// (255). False outside the card.
bool PressCard(TFabricDocument& doc, int end, int pick, bool left);

// What the strips' presses paint with: the colour box and its locks, the
// ribbon's code combo boxes.
struct TCardStripInput {
  int WarpColour = 0, WeftColour = 0;
  std::array<bool, 16> WarpLocks{}, WeftLocks{};
  int DensityItem = 0, SelvedgeItem = 0, HeightItem = 0;
};

enum class TStripPress { None, Changed, RegulatorChanged };

// A press on column x of card pick y of the pick strip; with ctrl the codes
// of picks 0..y repeat upwards.
TStripPress PressPickStrip(TFabricDocument& doc, const TCardStripInput& in, int x, int y, bool ctrl);
// A press on row y (0 or 1) of card end x of the end strip; with ctrl ends
// 0..x repeat across the card.
bool PressEndStrip(TFabricDocument& doc, const TCardStripInput& in, int x, int y, bool ctrl);

std::string CardStatusText(int x, int y);
std::string PickStripStatusText(const TFabricDocument& doc, int x, int y);
std::string EndStripStatusText(const TFabricDocument& doc, int x);

// Whether a grid line of the strips is a separation line (red): pick-strip
// boundary i of a view of rows cells at position; end-strip column boundary.
bool PickStripLineIsRed(int rows, int position, int line, int separation);
bool EndStripLineIsRed(int position, int column, int separation, bool firstEndAtRight, int columns);
