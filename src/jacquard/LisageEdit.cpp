/*
 * Edits the document's weaves and weave names, both indexed [colour][warp][lat], together with the
 * check marks and compound flags beside them. The editing functions check ranges first, because
 * the CellWeave and CellWeaveName accessors index without a check. A link between lats or warps is
 * no alias: each cell holds its own weave, and the linked ones are refreshed by copying.
 * ApplyLisageLinkEdit copies when a link is typed and DropLisageWeave when a weave lands on a
 * linked lat, while SetSolidLisageWeave and PutResultingWeave write one cell and leave its
 * followers alone.
 */
#include "jacquard/LisageEdit.h"

#include <algorithm>
#include <charconv>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveCells.h"
#include "platform/Translation.h"

namespace {

// The JacquardFabricKind value whose cells have shade flags to toggle and whose colours come from
// SeparationPalette instead of the design image's palette.
constexpr int LeColourShadeKind = 4;
// LatAllWarps answers false from this colour on, before it indexes LisageWeftChecks; the other
// checks here use MaxDesignColours.
constexpr int LeLatAllWarpsColours = 32;

bool LeInRange(const TLisageCellRef& c) {
  return c.Colour >= 0 && c.Colour < MaxDesignColours && c.Warp >= 0 && c.Warp < LisageLayers && c.Lat >= 0 &&
         c.Lat < LisageLayers;
}

// An integer and nothing else (blanks around it allowed).
bool LeInteger(const std::string& text, int& v) {
  // Either both searches find a character or neither does, so testing one of them is enough to
  // refuse empty and blank text.
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  const char* first = text.data() + a;
  const char* last = text.data() + b + 1;
  // from_chars takes a minus sign but no plus, so the plus is stepped over: "+3" reads as 3, and a
  // lone "+" leaves nothing to parse and fails.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, v);
  // The number must use up the trimmed text: "3a" stops at the a and is refused, as is a value too
  // large for an int.
  return ec == std::errc() && end == last;
}

// Gives null for a weave that is not in use, so copying from an empty cell empties the target
// instead of leaving its old weave there.
std::shared_ptr<TDibImage> LeCopy(const std::shared_ptr<TDibImage>& w) {
  return WeaveInUse(w) ? CopyOfWeave(*w) : nullptr;
}

}  // namespace

// Looks a text up in the translation store first, then in the French table below, and returns the
// key itself when neither has it.
std::string LisageText(const std::string& key) {
  static const std::pair<const char*, const char*> texts[] = {
      {"IDS_0", " X "},
      {"IDS_6", "Ch "},
      {"IDS_9", "Col "},
      {"IDS_10", "Toutes les armures n'ont pas été assignées"},
      {"IDS_12", "Lat "},
      {"IDS_13", "DT"},
      {"IDS_14", "Propriété de l'armure"},
      {"IDS_15", "Nom : "},
      {"IDS_16", "Taille : "},
      {"IDS_17", "Masse"},
      {"IDS_20", "Fond"},
      {"IDS_34", " Modifiée"},
      {"IDS_35", "Armure resultante "},
      {"IDS_41", "Effacer toute les armures et les remplacer par une armure de fond ?"},
  };
  // The point-paper window's table, where it has the text in the active language.
  auto& store = TTranslationStore::Instance();
  // A key that exists with an empty translation also falls through to the French table.
  if (store.HasKey("JacquardForm", key))
    if (std::string t = store.Text("JacquardForm", key); !t.empty()) return t;
  for (const auto& [k, t] : texts)
    if (key == k) return t;
  return key;
}

bool WarpRowCheck(const TFabricDocument& doc, int colour, int warp) {
  if (colour < 0 || colour >= MaxDesignColours || warp < 0 || warp >= LisageLayers) return false;
  return doc.LisageWarpChecks[std::size_t(colour)][std::size_t(warp)] != 0;
}

void SetWarpRowCheck(TFabricDocument& doc, int colour, int warp, bool on) {
  if (colour < 0 || colour >= MaxDesignColours || warp < 0 || warp >= LisageLayers) return;
  doc.LisageWarpChecks[std::size_t(colour)][std::size_t(warp)] = on ? 1 : 0;
}

bool LatAllWarps(const TFabricDocument& doc, int colour, int lat) {
  if (colour < 0 || colour >= LeLatAllWarpsColours || lat < 0 || lat >= LisageLayers) return false;
  return doc.LisageWeftChecks[std::size_t(colour)][std::size_t(lat)] != 0;
}

bool CellShadeFlag(const TFabricDocument& doc, const TLisageCellRef& c) {
  return LeInRange(c) && doc.LisageShadeMarks[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)] != 0;
}

bool ToggleCellShadeFlag(TFabricDocument& doc, const TLisageCellRef& c) {
  // The range test has to come before CellWeave, which would index outside the table for a bad
  // reference.
  if (doc.JacquardFabricKind != LeColourShadeKind || !LeInRange(c) || !WeaveInUse(CellWeave(doc, c))) return false;
  auto& mark = doc.LisageShadeMarks[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)];
  mark = mark ? 0 : 1;
  // The extra value is cleared in both directions, so switching a flag on never brings back a
  // value from an earlier use.
  doc.LisageShadeValues[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)] = 0;
  return true;
}

// Indexes without a range check: a reference holding -1 would become a huge index, so callers test
// it first. The result refers to the document's own slot, and assigning to it replaces the cell's
// weave.
std::shared_ptr<TDibImage>& CellWeave(TFabricDocument& doc, const TLisageCellRef& c) {
  return doc.JacquardCellWeaves[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)];
}

const std::shared_ptr<TDibImage>& CellWeave(const TFabricDocument& doc, const TLisageCellRef& c) {
  return doc.JacquardCellWeaves[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)];
}

std::string& CellWeaveName(TFabricDocument& doc, const TLisageCellRef& c) {
  return doc.JacquardCellWeaveNames[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)];
}

// Sets the link in the design and then copies the linked lat or warp cell by cell. Refused text
// returns before the first write, so a false result leaves the design as it was.
bool ApplyLisageLinkEdit(TJacquardDesign& design, const TLisageGridLayout& grid, int column, int row,
                         const std::string& text, std::vector<TLisageCellRef>* changed) {
  const TLisageCell kind = grid.Kind(column, row);
  if (kind != TLisageCell::LatLink && kind != TLisageCell::WarpLink) return false;
  int v = 0;
  if (!LeInteger(text, v)) return false;
  TFabricDocument& doc = design.Doc();
  const int b = grid.BlockOfRow(row);
  const auto cb = std::size_t(b);
  // Callers that do not need the list pass null, and the cells are then simply not recorded.
  auto note = [&](TLisageCellRef c) {
    if (changed) changed->push_back(c);
  };
  if (kind == TLisageCell::LatLink) {
    // Only the fabric's lats can be linked: a link past them reaches weaves
    // no generator checks, and one past 16 indexes nothing.
    if (v < 1 || v > grid.Lats()) return false;
    // The grid shows links from 1 while the tables count from 0: "2" typed in the row of lat 3
    // stores index 1 for it and copies lat 1 into lat 3.
    const int l = grid.LatOfRow(row), s = v - 1;
    design.SetLatCellIndex(b, l, s);
    for (int w = 0; w < grid.Warps(); ++w) {
      // The source is copied first, so a lat linked to itself keeps its weaves.
      auto copy = LeCopy(doc.JacquardCellWeaves[cb][std::size_t(w)][std::size_t(s)]);
      doc.JacquardCellWeaves[cb][std::size_t(w)][std::size_t(l)] = std::move(copy);
      note({b, w, l});
    }
  } else {
    if (v < 1 || v > grid.Warps()) return false;
    const int w = grid.WarpOfColumn(column), s = v - 1;
    design.SetWarpCellIndex(b, w, s);
    // The mirror of the lat case: the warp index is now fixed and the copy runs over the lats.
    // Names are left alone in both cases.
    for (int l = 0; l < grid.Lats(); ++l) {
      auto copy = LeCopy(doc.JacquardCellWeaves[cb][std::size_t(s)][std::size_t(l)]);
      doc.JacquardCellWeaves[cb][std::size_t(w)][std::size_t(l)] = std::move(copy);
      note({b, w, l});
    }
  }
  return true;
}

// Works in two steps: first the target cell or its whole lat is written, then the lats linked to
// it are copied from the document. The second step must come last, since it reads what the first
// one stored.
std::vector<TLisageCellRef> DropLisageWeave(TJacquardDesign& design, const TLisageCellRef& target, const TDibImage& weave,
                                            const std::string& name) {
  std::vector<TLisageCellRef> changed;
  if (!LeInRange(target)) return changed;
  TFabricDocument& doc = design.Doc();
  const int b = target.Colour, l = target.Lat;
  auto put = [&](TLisageCellRef c, const TDibImage& source, const std::string& n) {
    CellWeave(doc, c) = CopyOfWeave(source);
    CellWeaveName(doc, c) = n;
    changed.push_back(c);
  };
  // With the lat's flag set, the target's warp no longer matters: the weave goes to warps 0 up to
  // the fabric's last.
  if (LatAllWarps(doc, b, l)) {
    for (int w = 0; w < doc.JacquardWarpLayers && w < LisageLayers; ++w) put({b, w, l}, weave, name);
  } else {
    put(target, weave, name);
  }
  // The lats linked to the target lat follow it, for every warp.
  const int warps = std::clamp(doc.JacquardWarpLayers, 1, LisageLayers);
  for (int i = 0; i < std::clamp(doc.JacquardWeftLayers, 1, LisageLayers); ++i) {
    // Only direct links are followed. If lat 2 links to lat 1 and lat 3 to lat 2, a drop on lat 1
    // refreshes lat 2 but not lat 3. The target itself is skipped because it already holds the new
    // weave.
    if (i == l || design.LatCellIndex(b, i) != l) continue;
    for (int w = 0; w < warps; ++w) {
      const TLisageCellRef from{b, w, l}, to{b, w, i};
      const auto& source = CellWeave(doc, from);
      CellWeave(doc, to) = LeCopy(source);
      CellWeaveName(doc, to) = CellWeaveName(doc, from);
      changed.push_back(to);
    }
  }
  return changed;
}

std::vector<TLisageCellRef> CopyLisageCell(TJacquardDesign& design, const TLisageCellRef& from, const TLisageCellRef& to) {
  if (!LeInRange(from) || !LeInRange(to) || from == to) return {};
  TFabricDocument& doc = design.Doc();
  // Holds a shared pointer of its own, and the name below is a copy too. When the target's lat
  // takes drops for all warps and the source lies on that lat, the drop overwrites the source cell
  // while it is still being read.
  const auto source = CellWeave(doc, from);
  if (!WeaveInUse(source)) return {};
  const std::string name = CellWeaveName(doc, from);
  return DropLisageWeave(design, to, *source, name);
}

void SetCompoundColour(TFabricDocument& doc, int colour, bool compound) {
  if (colour >= 0 && colour < MaxDesignColours) doc.CompoundWeaveColours[std::size_t(colour)] = compound;
}

void SetAllCompound(TFabricDocument& doc, int colours, bool compound) {
  // A count of zero or less changes nothing, and one above the table's size stops at its end.
  for (int c = 0; c < std::min(colours, MaxDesignColours); ++c) doc.CompoundWeaveColours[std::size_t(c)] = compound;
}

void ResetLisage(TFabricDocument& doc) {
  // Counts are clamped from 0, so a design without colours, warps or lats resets nothing. Link
  // tables, check marks and compound flags stay as they are.
  const int colours = std::clamp(doc.DesignColourCount, 0, MaxDesignColours);
  const int warps = std::clamp(doc.JacquardWarpLayers, 0, LisageLayers);
  const int lats = std::clamp(doc.JacquardWeftLayers, 0, LisageLayers);
  for (int c = 0; c < colours; ++c)
    for (int w = 0; w < warps; ++w)
      for (int l = 0; l < lats; ++l) {
        CellWeave(doc, {c, w, l}) = SolidCellWeave(255);
        CellWeaveName(doc, {c, w, l}) = LisageText("IDS_20");
      }
}

void SetSolidLisageWeave(TFabricDocument& doc, const TLisageCellRef& cell, std::uint8_t value) {
  if (!LeInRange(cell)) return;
  CellWeave(doc, cell) = SolidCellWeave(value);
  CellWeaveName(doc, cell) = LisageText(value == 0 ? "IDS_17" : "IDS_20");
}

// A name changed in the editor wins. Otherwise the mark is added once: "Satin" becomes "Satin
// Modifiée", and a further edit finds the mark and keeps the name.
std::string EditedWeaveName(const std::string& cellName, const std::string& editorName) {
  if (editorName != cellName) return editorName;
  const std::string mark = LisageText("IDS_34");
  return cellName.find(mark) == std::string::npos ? cellName + mark : cellName;
}

std::string ResultingWeaveName(int colour) { return LisageText("IDS_35") + std::to_string(colour + 1); }

void PutResultingWeave(TFabricDocument& doc, int colour, const TDibImage& weave) {
  if (colour < 0 || colour >= MaxDesignColours) return;
  // Cell [colour][0][0] is the one TLisageGridLayout::WeaveCell returns for the whole weave area
  // of a compound block, so the flag set below makes this weave the one shown.
  CellWeave(doc, {colour, 0, 0}) = CopyOfWeave(weave);
  CellWeaveName(doc, {colour, 0, 0}) = ResultingWeaveName(colour);
  doc.CompoundWeaveColours[std::size_t(colour)] = true;
}

std::vector<TColor> CompoundSwatchPalette(const TFabricDocument& doc) {
  std::vector<TColor> swatches;
  const auto& design = doc.DesignImage;
  if (!design || !design->Allocated() || doc.DesignColourCount <= 0) return swatches;
  const bool shade = doc.JacquardFabricKind == LeColourShadeKind;
  if (shade && doc.SeparationPalette.empty()) return swatches;
  const int n = std::min(doc.DesignColourCount, MaxDesignColours);
  // A design that is not 8-bit yields an empty palette here, which leaves the grey of its index
  // for each swatch.
  const TPalArray palette = design->PixelFormat() == pf8bit ? design->Palette() : TPalArray{};
  for (int i = 0; i < n; ++i) {
    // Grey stays for an index past the end of the palette, so there is one swatch per colour and
    // position i remains colour i.
    TColor c = RGBColor(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    if (shade) {
      if (std::size_t(i) < doc.SeparationPalette.size()) {
        const TRGBQuad& q = doc.SeparationPalette[std::size_t(i)];
        c = RGBColor(q.Red, q.Green, q.Blue);
      }
    } else if (std::size_t(i) < palette.size()) {
      const TPalEntry& e = palette[std::size_t(i)];
      c = RGBColor(e.Red, e.Green, e.Blue);
    }
    swatches.push_back(c);
  }
  return swatches;
}

// Unlike CompoundSwatchPalette, a block without a palette entry gets 0 and not a grey, and
// DesignColourCount is not consulted.
TColor LisageBlockColour(const TFabricDocument& doc, int block) {
  if (block < 0) return 0;
  if (doc.JacquardFabricKind == LeColourShadeKind) {
    if (std::size_t(block) < doc.SeparationPalette.size()) {
      const TRGBQuad& q = doc.SeparationPalette[std::size_t(block)];
      return RGBColor(q.Red, q.Green, q.Blue);
    }
    return 0;
  }
  const auto& design = doc.DesignImage;
  if (!design || !design->Allocated() || design->PixelFormat() != pf8bit) return 0;
  const TPalArray& palette = design->Palette();
  if (std::size_t(block) >= palette.size()) return 0;
  const TPalEntry& e = palette[std::size_t(block)];
  return RGBColor(e.Red, e.Green, e.Blue);
}
