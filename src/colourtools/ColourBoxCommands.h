// The colour box under the ribbon and the colour atlas without their widgets:
// where the 32 cells lie, what a click, a hover, a drop or a picker edit does
// to the fabric document, and the atlas's opening and name search. The
// current slots, locks and drag state live in TDM, where the editors read them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/ParamYarnImage.h"
#include "settings/SettingsFolders.h"

class TCMProfile;
class TDM;
struct TFabricDocument;

// One cell: column 0..15 of the warp row (above) or of the weft row.
struct TColourBoxCell {
  int Column = 0;
  bool Weft = false;
  // 0..15 warp slot, 16..31 weft slot + 16: the numbering of DraggedColourSlot.
  int Slot() const { return Column + (Weft ? 16 : 0); }
  static TColourBoxCell FromSlot(int slot) { return {slot & 15, slot >= 16}; }
  friend bool operator==(const TColourBoxCell&, const TColourBoxCell&) = default;
};

// Corners inclusive, as the cell drawing uses them.
struct TColourCellRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TColourCellRect&, const TColourCellRect&) = default;
};

class TColourBoxGeometry {
public:
  TColourBoxGeometry(int width, int height) : width_(width), height_(height) {}
  int CellWidth() const { return width_ / 16; }
  int RowHeight() const { return height_ / 2; }
  // Nothing right of the sixteenth cell (the width need not be a multiple of 16).
  std::optional<TColourBoxCell> CellAt(int x, int y) const;
  TColourCellRect CellRect(TColourBoxCell cell) const;
  // The selected-colours box of that size: its warp (upper) or weft half.
  static TColourCellRect SelectedRect(int width, int height, bool weft);

private:
  int width_, height_;
};

// What one cell shows.
struct TColourCellLook {
  TColor Colour = 0;
  bool Current = false, Used = false, Virtual = false, Locked = false;
  std::string Letter;
};
TColourCellLook ColourCellLook(const TDM& dm, TColourBoxCell cell);
// Cells are painted only once the fabric has a colourway.
bool ColourBoxShowsCells(const TFabricDocument& doc);
// "Variante " (in the active language) + the colourway's name + " (" + its
// number + ")".
std::string ColourwayToolbarCaption(const TFabricDocument& doc);
// The colour with its 24 colour bits inverted: the marks and the letter.
constexpr TColor InvertedColour(TColor c) { return (c & 0xFF000000u) | (~c & 0x00FFFFFFu); }

// Conversions through a colour profile, the standard sRGB ones without one.
TColor ProfileLabToColour(const TCMProfile* profile, const TLabBytes& lab);
TLabBytes ProfileColourToLab(const TCMProfile* profile, TColor colour);

// The first item whose text holds text, both in lower case; -1 when none
// does and for an empty text.
int FindListItemContaining(const std::vector<std::string>& items, const std::string& text);

class TColourBoxCommands {
public:
  explicit TColourBoxCommands(TDM& dm);

  // The modal colour picker on byte-encoded Lab; false after Cancel and
  // while a picker is open already. Empty: no picker, nothing is edited.
  std::function<bool(TLabBytes&)> Picker;
  // [Yarns] "Ignore for 2D": the picker converts through the printer profile.
  std::function<bool()> IgnoreYarnsFor2D;

  // A left press remembers the slot for a drag; true when a drag may start (not with Ctrl).
  bool Press(TColourBoxCell cell, bool leftButton, bool ctrl);
  // A left click chooses the slot the editors draw with; with Ctrl it flips the slot's lock.
  void Click(TColourBoxCell cell, bool ctrl);
  // Status panel 1: IDS_50 and the slot's yarn name, cleared without a yarn.
  void Hover(TColourBoxCell cell);
  void Leave() { hovered_.reset(); }

  // Drops; false when nothing changed (refused, no such colour).
  bool DropLibraryColour(TColourBoxCell target, int libraryIndex);
  bool DropSlot(TColourBoxCell target, int sourceSlot);
  // The colour the picker starts from, and the edit itself (any other button).
  TLabBytes PickerStartLab(TColourBoxCell cell) const;
  bool EditInPicker(TColourBoxCell cell);

  // The active colour of a slot (0..31 numbering).
  TColor SlotColour(int slot) const;
  // A drag from the atlas list: remembers the index and the colour's name;
  // the drag picture's colour, nothing when the index names no colour.
  std::optional<TColor> StartLibraryDrag(int itemIndex);
  TColor LibraryColour(int index) const;

  // The atlas's file: loaded into the library, its name remembered under
  // [Color Lib] "Name" only then. False, library kept, after the message.
  bool OpenColourAtlas(const std::string& fileName, const TSettingsFolders& folders);

private:
  enum class TRecolour { Refused, Yarn, Colour };
  // Yarn branch: the plain yarn rebuilt; colour branch: the display colour
  // (colourBranchColour, or the Lab through toColour) replaced.
  TRecolour Recolour(TColourBoxCell cell, const TLabBytes& lab, const std::function<TColor()>& colourBranchColour);
  void RedrawAfterEdit();
  bool Editable(TColourBoxCell cell) const;

  TDM& dm_;
  std::optional<TColourBoxCell> hovered_;
};
