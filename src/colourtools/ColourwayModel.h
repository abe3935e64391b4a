// The colourways of the open fabric as the colourway editor and the main
// window's colourway commands change them: colourways added, copied,
// inserted, deleted and moved with all their yarns, one side's yarns put on
// the other, two slots exchanged in every colourway, cells copied and pasted
// between the warp and weft grids, slot texts typed, names edited, and the
// drops of library colours, yarn files and other slots. The document is the
// only store: the grids show what it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/ParamYarnImage.h"

class TDM;
struct TFabricDocument;

enum class TColourwaySide { Warp, Weft };

constexpr TColourwaySide OtherSide(TColourwaySide side) {
  return side == TColourwaySide::Warp ? TColourwaySide::Weft : TColourwaySide::Warp;
}

// A rectangle of grid cells. Columns as the grids number them (0 the
// colourway number, 1 its name, 2 and up the slots: column k is slot k - 2),
// rows by colourway (0-based, the header row not counted).
struct TGridRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};
inline constexpr int FirstSlotColumn = 2;

// The editor's texts ("VarianteForm"), with the rule of the form tables.
std::string ColourwayEditorText(const char* key, const char* frenchText);

// Delphi's StrToIntDef(text, 1) for the colour-number boxes.
std::int32_t ColourNumberOrOne(const std::string& text);

// What a slot shows: a virtual yarn's name as it is, else the file name of
// the yarn text without its ".fil".
std::string SlotDisplayName(const std::string& yarnText, bool isVirtual);

class TColourwayModel {
public:
  explicit TColourwayModel(TDM& dm) : dm_(dm) {}
  TDM& Dm() { return dm_; }

  // Colourways and slots in use, held to the document's arrays.
  int Count() const;
  int SlotCount(TColourwaySide side) const;
  bool ValidColourway(int c) const { return c >= 0 && c < Count(); }
  bool ValidSlot(TColourwaySide side, int c, int s) const { return ValidColourway(c) && s >= 0 && s < SlotCount(side); }

  // The slot's yarn text, record and display colour (any c below 100, s below 32).
  std::string& YarnText(TColourwaySide side, int c, int s);
  const std::string& YarnText(TColourwaySide side, int c, int s) const;
  TParamYarnImage& Record(TColourwaySide side, int c, int s);
  const TParamYarnImage& Record(TColourwaySide side, int c, int s) const;
  TColor& DisplayColour(TColourwaySide side, int c, int s);
  TColor DisplayColour(TColourwaySide side, int c, int s) const;
  std::string& Name(TColourwaySide side, int c);
  const std::string& Name(TColourwaySide side, int c) const;
  bool IsVirtual(TColourwaySide side, int c, int s) const { return Record(side, c, s).IsVirtual; }
  std::string DisplayText(TColourwaySide side, int c, int s) const;

  // The editor's opening: the slot counts become those the sequences use;
  // IDS_0 (a warning) with more weft slots than the looms take.
  void OpenEditor();
  // The editor's closing: the active colours take the current colourway's
  // slots that hold a yarn, and the windows redraw.
  void CloseEditor();

  // The path of the last yarn of the yarn library with that name (exact case).
  std::optional<std::string> FindYarnFilePath(const std::string& name) const;

  // The end of an edit of a name cell: the side's name, with [Blanket]
  // "Same Name" the other side's too, and the blanket's diagonal cell when
  // both names agree.
  void SetName(TColourwaySide side, int c, const std::string& text);
  // The end of an edit of a slot cell. A virtual yarn edited as text is
  // renamed; otherwise the text names a yarn of the library, which is
  // loaded (IDS_12 when there is none: nothing changes; IDS_11 path IDS_2
  // when it can't be read: the slot's text is emptied). True when the slot changed.
  bool EditSlot(TColourwaySide side, int c, int s, const std::string& text, bool throughCombo);

  // Copy remembers the rectangle and its side; paste maps every cell of the
  // target rectangle (the copied size from column, colourway) onto the
  // copied cells, so rows go from one grid to the other.
  void Copy(TColourwaySide side, const TGridRect& rect);
  std::optional<std::pair<TColourwaySide, TGridRect>> CopiedCells() const { return copied_; }
  // The cells pasted; false when nothing was copied.
  bool Paste(TColourwaySide side, int column, int colourway);
  // One slot from another: the yarn text, the definition and the reload. A
  // source without yarn, or one that does not load, refuses the cell (the
  // failed load empties the target's text).
  bool PasteSlot(TColourwaySide side, int c, int s, TColourwaySide sourceSide, int sc, int ss);
  // The whole row of a colourway, as the Copy and Paste actions take it.
  TGridRect RowRect(TColourwaySide side, int c) const;

  // Rows. False when refused: IDS_13 at 100 colourways, IDS_1 without a
  // valid source, IDS_9 for the last colourway left.
  bool NewColourway();
  // A new last colourway with every yarn, name and colour of source.
  bool CopyColourway(int source);
  // Colourway position is followed by a copy of itself; it becomes the active one.
  bool InsertColourway(int position);
  bool DeleteColourway(int index);
  // The colourways between move one place to make room.
  void MoveColourway(int from, int to);
  // The yarns of one side of colourway c onto the other side's slots, up
  // to the smaller of the two slot counts.
  void CopySide(TColourwaySide from, int c);

  // Asks IDS_16 or IDS_21, then the two 1-based slot numbers, and exchanges
  // them; false on No, Cancel or a refused number.
  bool AskAndExchangeSlots(TColourwaySide side);
  // The two slots swap yarns in every colourway, then in the sequence (and
  // their beams for the warp); IDS_1279 or IDS_1280 for a slot beyond the side.
  bool ExchangeSlots(TColourwaySide side, int a, int b);

  // Drops. preview: the main window's "Aperçu temps reel"; the dropped
  // colourway becomes the active one. False when nothing changed.
  bool DropLibraryColour(TColourwaySide side, int c, int s, int libraryIndex, bool preview);
  bool DropYarnFile(TColourwaySide side, int c, int s, const std::string& path, bool preview);
  bool DropSlot(TColourwaySide side, int c, int s, TColourwaySide sourceSide, int sc, int ss, bool preview);

  // Every yarn read from the yarn library by its text: the editor's yarn
  // list (the names of the library in its order).
  std::vector<std::string> YarnNames() const;

private:
  void Reorder(const std::vector<int>& order);
  void ResetColourway(int index);
  void DeleteUnsharedPictureFiles(int index);
  bool LoadFileInto(TColourwaySide side, int c, int s, const std::string& path);
  void Preview(int c, bool preview);
  void Changed();

  TDM& dm_;
  std::optional<std::pair<TColourwaySide, TGridRect>> copied_;
};
