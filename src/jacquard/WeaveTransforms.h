// The weave editor's operations on a weave raster (8-bit, W ends by H picks,
// row 0 the top pick, 0 warp up and 255 weft up): invert, mirror, quarter
// turns, cyclic moves, clear, plain/twill/satin fills of a selection, new
// sizes, the one-cell Masse and Fond weaves and spreading. Undo snapshots,
// views and thumbnails are the caller's.
#pragma once

#include <cstdint>

class TZDataBitMap;

enum class TWeaveMove { Left, Right, Up, Down };

// Inclusive cells, rows counted from the top; may reach past the weave.
struct TWeaveSelection {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

void InvertWeave(TZDataBitMap& weave);
// Horizontal reverses the ends, vertical the picks.
void MirrorWeave(TZDataBitMap& weave, bool horizontal);
// Clockwise as drawn on screen; width and height swap.
void RotateWeave90(TZDataBitMap& weave, bool clockwise);
// Cyclic move by amount cells; amounts beyond the size wrap round.
void MoveWeave(TZDataBitMap& weave, TWeaveMove direction, int amount);
void ClearWeave(TZDataBitMap& weave);

void FillToile(TZDataBitMap& weave, const TWeaveSelection& selection);
void FillSerge(TZDataBitMap& weave, const TWeaveSelection& selection);
// False after IDS_19 when the row above the model holds no raised cell.
bool FillSatin(TZDataBitMap& weave, const TWeaveSelection& selection);

// ActNewWeave: asks IDS_22; No keeps the cells that fit, anchored at end 1
// and pick 1. Sizes outside 1..MaxWeaveSide are refused (false).
bool NewWeave(TZDataBitMap& weave, int width, int height);
void ResizeWeave(TZDataBitMap& weave, int width, int height, bool keepCells);
// A 1 x 1 weave holding value (0 Masse, 255 Fond).
void SolidWeave(TZDataBitMap& weave, std::uint8_t value);
// Each cell to end c x spreadX + 1 and pick k x spreadY + 1, weft up between.
// False after a message when the result would exceed MaxWeaveSide.
bool SpreadWeave(TZDataBitMap& weave, int spreadX, int spreadY);
