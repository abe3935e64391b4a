// What the lisage grid and its popup change in the jacquard design: the link
// tables, the cell weaves and their names, compound colours, the reset to
// background, solid weaves and the names of edited and resulting weaves.
// The grid's check boxes are kept in the document's lisage tables, which the
// lisage file stores: the warps' row-2 switches in LisageWarpChecks, the
// lats' "every warp" flags in LisageWeftChecks, the colour-shade flags in
// LisageShadeMarks and LisageShadeValues.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/FabricTypes.h"
#include "jacquard/LisageGrid.h"

class TDibImage;
class TJacquardDesign;
struct TFabricDocument;

// The form's texts of the lisage (keys IDS_0 to IDS_43 of the point-paper form).
std::string LisageText(const std::string& key);

bool WarpRowCheck(const TFabricDocument& doc, int colour, int warp);
void SetWarpRowCheck(TFabricDocument& doc, int colour, int warp, bool on);
// A drop on a cell of this lat goes to every warp; colours from 32 on never.
bool LatAllWarps(const TFabricDocument& doc, int colour, int lat);
bool CellShadeFlag(const TFabricDocument& doc, const TLisageCellRef& cell);
// Ctrl on a colour-shade cell with a weave: toggles the flag, clears its extra flag.
bool ToggleCellShadeFlag(TFabricDocument& doc, const TLisageCellRef& cell);

std::shared_ptr<TDibImage>& CellWeave(TFabricDocument& doc, const TLisageCellRef& cell);
const std::shared_ptr<TDibImage>& CellWeave(const TFabricDocument& doc, const TLisageCellRef& cell);
std::string& CellWeaveName(TFabricDocument& doc, const TLisageCellRef& cell);

// A link value typed or spun into column 1 of a lat row or row 1 of a warp
// column. Accepted only as an integer of 1 to the fabric's lats (lat links)
// or warps (warp links); then every cell of that lat (warp) becomes a copy
// of the linked one's weave, or empty, keeping its name. changed gets the
// cells whose weave changed. False when nothing was accepted.
bool ApplyLisageLinkEdit(TJacquardDesign& design, const TLisageGridLayout& grid, int column, int row,
                         const std::string& text, std::vector<TLisageCellRef>* changed = nullptr);

// A weave dropped on a cell (from the library tile or another cell): the
// cell, or every warp of its lat when the lat's flag says so, gets a copy
// and the name; then every other lat linked to the target lat follows, for
// every warp. Returns the cells that changed.
std::vector<TLisageCellRef> DropLisageWeave(TJacquardDesign& design, const TLisageCellRef& target, const TDibImage& weave,
                                            const std::string& name);
// A cell dragged onto another; onto itself, or from a cell without weave, nothing.
std::vector<TLisageCellRef> CopyLisageCell(TJacquardDesign& design, const TLisageCellRef& from, const TLisageCellRef& to);

// The compound state of a colour; the cells and their weaves stay as they are.
void SetCompoundColour(TFabricDocument& doc, int colour, bool compound);
// The first `colours` colours all compound or all separate.
void SetAllCompound(TFabricDocument& doc, int colours, bool compound);

// Every cell of the design's colours, warps and lats a single background
// point (255), named "Fond".
void ResetLisage(TFabricDocument& doc);
// "Armure Masse" (0, named IDS_17) or "Armure Fond" (255, IDS_20).
void SetSolidLisageWeave(TFabricDocument& doc, const TLisageCellRef& cell, std::uint8_t value);
// The weave editor's name for an edited cell: its own name when the user
// renamed it, else the cell's with " Modifiée" once.
std::string EditedWeaveName(const std::string& cellName, const std::string& editorName);
// "Armure resultante " + (colour + 1).
std::string ResultingWeaveName(int colour);
// The resulting weave of a colour from the editor: [colour][0][0] named, the colour compound.
void PutResultingWeave(TFabricDocument& doc, int colour, const TDibImage& weave);

// The colour of each block's swatch for the compound list: the design
// palette (the colour-shade palette for colour-shade designs), grey (i, i, i)
// without a palette; empty when the design has no colours.
std::vector<TColor> CompoundSwatchPalette(const TFabricDocument& doc);
// The colour of block b's label cells: palette entry b, black when there is none.
TColor LisageBlockColour(const TFabricDocument& doc, int block);
