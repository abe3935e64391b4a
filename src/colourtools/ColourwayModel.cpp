/*
 * Edits the colourway tables of the open document: yarn texts, yarn records, display colours,
 * names and blanket cells, held in parallel arrays indexed by colourway and slot. Methods check
 * their indices against the clamped counts and then write straight into those arrays; of the edits
 * themselves the object remembers only the copied rectangle. Yarn files are loaded into local
 * copies that are stored after success, so a failed load costs at most the slot's text. Copying,
 * inserting, deleting and moving build a list of source rows and hand it to Reorder, which moves
 * the tables together.
 */
#include "colourtools/ColourwayModel.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/MainWindowHooks.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

using enum TColourwaySide;

// Leading blanks stay, and a text of blanks alone comes back empty.
std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string YarnNotReadText(const std::string& path) {
  return ColourwayEditorText("IDS_11", "Fil ") + path + ColourwayEditorText("IDS_2", " non trouvé !");
}

}  // namespace

// The French text stands in both for a missing key and for a key whose translation is empty, so a
// message is not blank through a gap in the table.
std::string ColourwayEditorText(const char* key, const char* frenchText) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("VarianteForm", key)) return frenchText;
  std::string text = store.Text("VarianteForm", key);
  return text.empty() ? std::string(frenchText) : text;
}

// The whole text between the outer blanks has to be a number: " 7 " gives 7, while "3x", a blank
// text and a value too large for 32 bits give 1. Zero and negative numbers come back as they are,
// so the caller checks the range, as ExchangeSlots does.
std::int32_t ColourNumberOrOne(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return 1;
  std::string_view s(text.data() + a, b - a + 1);
  // from_chars takes a minus sign but no plus sign, so "+5" would otherwise count as unreadable.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Without the test on end, "3x" would pass as 3, because from_chars stops at the first character
  // it can't use and reports success.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 1;
  return value;
}

std::string SlotDisplayName(const std::string& yarnText, bool isVirtual) {
  if (isVirtual) return yarnText;
  std::string name = ExtractFileName(yarnText);
  // Only the extension goes: a colour's name given to a slot stays whole.
  if (name.size() >= 4) {
    // The comparison ignores case: "Red.FIL" shows as "Red", while "Red 2.5" keeps its ending.
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (ext == ".fil") name.resize(name.size() - 4);
  }
  return name;
}

// ---- access ----

int TColourwayModel::Count() const { return std::clamp(dm_.Doc().ColourwayCount, 0, MaxColourways); }

// The count is clamped because it bounds loops over fixed arrays of MaxColourSlots; a document
// count outside that range can't lead them past the end.
int TColourwayModel::SlotCount(TColourwaySide side) const {
  const auto& d = dm_.Doc();
  return std::clamp(side == Warp ? d.WarpColourCount : d.WeftColourCount, 0, MaxColourSlots);
}

// No index is checked here or in the accessors below, so callers go through ValidSlot or
// ValidColourway first, or clamp as CloseEditor does. The reference points into the document and
// what is written through it is not marked as a change.
std::string& TColourwayModel::YarnText(TColourwaySide side, int c, int s) {
  auto& d = dm_.Doc();
  return (side == Warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(c)][std::size_t(s)];
}
const std::string& TColourwayModel::YarnText(TColourwaySide side, int c, int s) const {
  const auto& d = dm_.Doc();
  return (side == Warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(c)][std::size_t(s)];
}
TParamYarnImage& TColourwayModel::Record(TColourwaySide side, int c, int s) {
  auto& d = dm_.Doc();
  return (side == Warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(c)][std::size_t(s)];
}
const TParamYarnImage& TColourwayModel::Record(TColourwaySide side, int c, int s) const {
  const auto& d = dm_.Doc();
  return (side == Warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(c)][std::size_t(s)];
}
TColor& TColourwayModel::DisplayColour(TColourwaySide side, int c, int s) {
  auto& d = dm_.Doc();
  return (side == Warp ? d.ColourwayWarpColours : d.ColourwayWeftColours)[std::size_t(c)][std::size_t(s)];
}
TColor TColourwayModel::DisplayColour(TColourwaySide side, int c, int s) const {
  const auto& d = dm_.Doc();
  return (side == Warp ? d.ColourwayWarpColours : d.ColourwayWeftColours)[std::size_t(c)][std::size_t(s)];
}
std::string& TColourwayModel::Name(TColourwaySide side, int c) {
  auto& d = dm_.Doc();
  return (side == Warp ? d.ColourwayWarpNames : d.ColourwayWeftNames)[std::size_t(c)];
}
const std::string& TColourwayModel::Name(TColourwaySide side, int c) const {
  const auto& d = dm_.Doc();
  return (side == Warp ? d.ColourwayWarpNames : d.ColourwayWeftNames)[std::size_t(c)];
}

std::string TColourwayModel::DisplayText(TColourwaySide side, int c, int s) const {
  return SlotDisplayName(YarnText(side, c, s), IsVirtual(side, c, s));
}

std::vector<std::string> TColourwayModel::YarnNames() const {
  std::vector<std::string> names;
  names.reserve(dm_.YarnFileList.size());
  for (const auto& f : dm_.YarnFileList) names.push_back(f.Name);
  return names;
}

void TColourwayModel::Changed() { dm_.SetModified(true); }

// ---- opening and closing ----

void TColourwayModel::OpenEditor() {
  // The counts are set before the loom limit is tested, so the warning judges the wefts really
  // used and not a count left from earlier.
  dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
  if (dm_.Doc().WeftColourCount > dm_.Settings.MaxWeftColours)
    UI().ShowMessage(ColourwayEditorText("IDS_0", "Attention vous avez un nombre de trames supérieur à ce que vos métiers "
                                                  "peuvent accepter !"),
                     TMsgKind::Warning);
}

void TColourwayModel::CloseEditor() {
  auto& d = dm_.Doc();
  // Clamped to the arrays and not to Count(), which is enough for the accessors.
  const int c = std::clamp(d.CurrentColourway, 0, MaxColourways - 1);
  // A slot without yarn text is passed over, so the active colour at that place keeps its value
  // instead of taking the display colour of an empty slot.
  for (int s = 0; s < SlotCount(Warp); ++s)
    if (!YarnText(Warp, c, s).empty()) d.WarpColours[std::size_t(s)] = DisplayColour(Warp, c, s);
  for (int s = 0; s < SlotCount(Weft); ++s)
    if (!YarnText(Weft, c, s).empty()) d.WeftColours[std::size_t(s)] = DisplayColour(Weft, c, s);
  MainWindowHooks().RepaintColourBox();
  // The technical section takes its colours again on the colour box's repaint.
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.RepaintColourBox();
    o.DrawTissu();
  });
}

// ---- yarn library and typed texts ----

std::optional<std::string> TColourwayModel::FindYarnFilePath(const std::string& name) const {
  const auto& list = dm_.YarnFileList;
  // Walked from the end so that of several yarns with the same name the last one in the list wins.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->Name == name) return it->Path;
  return std::nullopt;
}

void TColourwayModel::SetName(TColourwaySide side, int c, const std::string& text) {
  if (!ValidColourway(c)) return;
  Name(side, c) = text;
  // This comes before the comparison below, so with the setting on both names agree and the
  // diagonal cell follows too.
  if (dm_.Settings.BlanketSameName) Name(OtherSide(side), c) = text;
  // When the two names differ, the diagonal cell keeps the text it had.
  if (Name(Warp, c) == Name(Weft, c)) dm_.Doc().BlanketCellNames[std::size_t(c)][std::size_t(c)] = text;
  Changed();
}

// Stores record, colour and path together, and only once the file has loaded. It neither marks the
// document modified nor shows a message; both are left to the callers, which also decide what
// happens to the text after a failure.
bool TColourwayModel::LoadFileInto(TColourwaySide side, int c, int s, const std::string& path) {
  // Read aside: a file that does not load leaves the record as it was.
  TParamYarnImage record = Record(side, c, s);
  TColor colour = DisplayColour(side, c, s);
  if (!LoadYarnFile(path, record, colour, dm_.YarnContext())) return false;
  Record(side, c, s) = std::move(record);
  DisplayColour(side, c, s) = colour;
  YarnText(side, c, s) = path;
  return true;
}

bool TColourwayModel::EditSlot(TColourwaySide side, int c, int s, const std::string& text, bool throughCombo) {
  if (!ValidSlot(side, c, s)) return false;
  // Typing over a virtual yarn only renames it, since its record and not a file defines it. A
  // choice from the combo goes on to the library lookup instead and replaces the yarn, even when
  // the chosen name equals the virtual one.
  if (IsVirtual(side, c, s) && !throughCombo) {
    if (YarnText(side, c, s) == text) return false;
    YarnText(side, c, s) = text;
    Changed();
    return true;
  }
  // An editor closed on the yarn it showed changes nothing.
  if (!IsVirtual(side, c, s) && text == DisplayText(side, c, s)) return false;
  const auto path = FindYarnFilePath(text);
  if (!path) {
    UI().ShowMessage(ColourwayEditorText("IDS_12", "Fil non trouvé !"));
    return false;
  }
  // Marked before the load because a failure changes the document as well: it empties the slot's
  // text, while the record and the colour stay.
  Changed();
  if (!LoadFileInto(side, c, s, *path)) {
    YarnText(side, c, s).clear();
    UI().ShowMessage(YarnNotReadText(*path));
    return false;
  }
  return true;
}

// ---- copy and paste ----

void TColourwayModel::Copy(TColourwaySide side, const TGridRect& rect) { copied_ = std::make_pair(side, rect); }

// The row starts at column 0, the colourway number, which Paste skips; with 6 slots the width is
// 8.
TGridRect TColourwayModel::RowRect(TColourwaySide side, int c) const {
  return {0, c, SlotCount(side) + FirstSlotColumn, 1};
}

// Shows no message, so that pasting a large rectangle is not interrupted for each refused cell.
// Changing a cell onto itself is refused before anything is touched.
bool TColourwayModel::PasteSlot(TColourwaySide side, int c, int s, TColourwaySide sourceSide, int sc, int ss) {
  if (!ValidSlot(side, c, s) || !ValidSlot(sourceSide, sc, ss)) return false;
  if (side == sourceSide && c == sc && s == ss) return false;
  const std::string text = YarnText(sourceSide, sc, ss);
  // A plain yarn is its file: the source's own path, not a library yarn
  // that happens to share its name.
  if (text.empty()) return false;
  // The work is done on a copy of the target's record, which receives the source's definition and
  // then the loaded images. The target's record and colour are replaced only if that load
  // succeeds.
  TParamYarnImage record = Record(side, c, s);
  CopyVirtualYarnDefinition(Record(sourceSide, sc, ss), record);
  TColor colour = DisplayColour(side, c, s);
  Changed();
  if (!LoadYarnImage(text, record, colour, dm_.YarnContext())) {
    YarnText(side, c, s).clear();
    return false;
  }
  Record(side, c, s) = std::move(record);
  DisplayColour(side, c, s) = colour;
  YarnText(side, c, s) = text;
  return true;
}

// Each target cell takes the copied cell at the same offset. With a copied area starting at column
// 2 and a paste at column 4, the second cell goes from column 3 to column 5, that is from slot 1
// to slot 3. Cells that fall outside the grid or are refused are skipped and the result is still
// true.
bool TColourwayModel::Paste(TColourwaySide side, int column, int colourway) {
  if (!copied_) return false;
  const auto [sourceSide, from] = *copied_;
  const int columns = SlotCount(side) + FirstSlotColumn;
  for (int dy = 0; dy < from.Height; ++dy) {
    const int c = colourway + dy, sc = from.Top + dy;
    if (!ValidColourway(c) || !ValidColourway(sc)) continue;
    for (int dx = 0; dx < from.Width; ++dx) {
      const int k = column + dx, sk = from.Left + dx;
      // Column 0 holds no data on either side. The right edge is tested here for the target only;
      // a source column past its last slot is refused by ValidSlot in PasteSlot.
      if (k < 1 || k >= columns || sk < 1) continue;
      if (k == 1 || sk == 1) {
        // Names go to names only; a name cell and a slot cell don't mix.
        if (k == 1 && sk == 1) SetName(side, c, Name(sourceSide, sc));
        continue;
      }
      PasteSlot(side, c, k - FirstSlotColumn, sourceSide, sc, sk - FirstSlotColumn);
    }
  }
  return true;
}

// ---- rows ----

void TColourwayModel::ResetColourway(int index) {
  auto& d = dm_.Doc();
  const auto n = std::size_t(index);
  d.ColourwayWarpColours[n].fill(RGBColor(255, 255, 255));
  d.ColourwayWeftColours[n].fill(RGBColor(255, 255, 255));
  d.WarpYarnFiles[n].fill({});
  d.WeftYarnFiles[n].fill({});
  d.WarpYarnParams[n].Clear();
  d.WeftYarnParams[n].Clear();
  d.ColourwayWarpNames[n].clear();
  d.ColourwayWeftNames[n].clear();
  d.ColourwayCareCodes[n] = {};
  d.ColourwayBarcodes[n].clear();
  for (std::size_t k = 0; k < MaxColourways; ++k) {
    d.BlanketCellNames[n][k].clear();
    d.BlanketCellNames[k][n].clear();
  }
}

// Colourway c of the result is colourway order[c] of the document as it
// was; the count becomes the size of order. Rows and columns of the blanket
// follow. Colourways past the new count keep what they held.
void TColourwayModel::Reorder(const std::vector<int>& order) {
  auto& d = dm_.Doc();
  struct TRow {
    std::array<TColor, MaxColourSlots> WarpColours, WeftColours;
    std::array<std::string, MaxColourSlots> WarpFiles, WeftFiles;
    TSparseArray<TParamYarnImage, MaxYarnSlots> WarpParams, WeftParams;
    std::string WarpName, WeftName, Barcode;
    std::array<std::uint8_t, 5> Care{};
    std::array<std::string, MaxColourways> Blanket;
  };
  // All source rows are read before one is written. A row may be needed twice, as in the order 0,
  // 1, 1, 2, or be overwritten before its turn, so copying directly within the document would lose
  // data.
  std::vector<TRow> rows(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Entries of order must lie between 0 and MaxColourways - 1; they are not checked here.
    const auto f = std::size_t(order[i]);
    TRow& r = rows[i];
    r.WarpColours = d.ColourwayWarpColours[f];
    r.WeftColours = d.ColourwayWeftColours[f];
    r.WarpFiles = d.WarpYarnFiles[f];
    r.WeftFiles = d.WeftYarnFiles[f];
    // Pictures are never edited in place, so the copies may share them.
    r.WarpParams = d.WarpYarnParams[f];
    r.WeftParams = d.WeftYarnParams[f];
    r.WarpName = d.ColourwayWarpNames[f];
    r.WeftName = d.ColourwayWeftNames[f];
    r.Barcode = d.ColourwayBarcodes[f];
    r.Care = d.ColourwayCareCodes[f];
    r.Blanket = d.BlanketCellNames[f];
  }
  // Columns of the rows past the new count follow too.
  std::vector<std::array<std::string, MaxColourways>> tail;
  // Saved beforehand because the last loop permutes columns within these rows and would otherwise
  // read cells it has already replaced.
  for (std::size_t i = order.size(); i < MaxColourways; ++i) tail.push_back(d.BlanketCellNames[i]);
  for (std::size_t i = 0; i < order.size(); ++i) {
    TRow& r = rows[i];
    d.ColourwayWarpColours[i] = r.WarpColours;
    d.ColourwayWeftColours[i] = r.WeftColours;
    d.WarpYarnFiles[i] = std::move(r.WarpFiles);
    d.WeftYarnFiles[i] = std::move(r.WeftFiles);
    d.WarpYarnParams[i] = std::move(r.WarpParams);
    d.WeftYarnParams[i] = std::move(r.WeftParams);
    d.ColourwayWarpNames[i] = std::move(r.WarpName);
    d.ColourwayWeftNames[i] = std::move(r.WeftName);
    d.ColourwayBarcodes[i] = std::move(r.Barcode);
    d.ColourwayCareCodes[i] = r.Care;
    // A blanket cell belongs to two colourways, so its column is mapped as well as its row. With
    // the order 1, 2 after deleting the first of three, cell (0, 1) takes what cell (1, 2) held.
    // Columns past the new count keep their place.
    for (std::size_t j = 0; j < MaxColourways; ++j)
      d.BlanketCellNames[i][j] = j < order.size() ? r.Blanket[std::size_t(order[j])] : r.Blanket[j];
  }
  for (std::size_t i = order.size(); i < MaxColourways; ++i)
    for (std::size_t j = 0; j < order.size(); ++j)
      d.BlanketCellNames[i][j] = tail[i - order.size()][std::size_t(order[j])];
  d.ColourwayCount = std::int32_t(order.size());
}

namespace {

std::vector<int> Identity(int n) {
  std::vector<int> order(std::size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) order[std::size_t(i)] = i;
  return order;
}

// Shows the message itself, so callers just return false. It has to run before a row is added,
// since index MaxColourways lies outside the arrays.
bool RefuseFull(int count) {
  if (count < MaxColourways) return false;
  UI().ShowMessage(ColourwayEditorText("IDS_13", "Vous ne pouvez pas utiliser plus de 100 Variantes dans un tissu"));
  return true;
}

}  // namespace

bool TColourwayModel::NewColourway() {
  if (RefuseFull(Count())) return false;
  Changed();
  const int n = Count();
  // Reorder leaves old contents in rows past the count, so the new row is emptied before the count
  // takes it in.
  ResetColourway(n);
  dm_.Doc().ColourwayCount = n + 1;
  return true;
}

bool TColourwayModel::CopyColourway(int source) {
  if (RefuseFull(Count())) return false;
  if (!ValidColourway(source)) {
    UI().ShowMessage(ColourwayEditorText("IDS_1", "Selectionnez la variante à copier dans un premier temps !"));
    return false;
  }
  Changed();
  std::vector<int> order = Identity(Count());
  // With 3 colourways and source 1 the order is 0, 1, 2, 1: the copy lands at the end and the
  // others stay in place.
  order.push_back(source);
  Reorder(order);
  return true;
}

bool TColourwayModel::InsertColourway(int position) {
  if (RefuseFull(Count())) return false;
  if (!ValidColourway(position)) return false;
  Changed();
  std::vector<int> order = Identity(Count());
  // With 3 colourways and position 1 the order becomes 0, 1, 1, 2, so those after the position
  // move down by one.
  order.insert(order.begin() + position, position);
  Reorder(order);
  auto& d = dm_.Doc();
  // The three indices are set before SelectColourway, and after Reorder, so that the selection
  // works on the rows in their new places.
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = position;
  dm_.SelectColourway();
  return true;
}

// Must run while index still names the colourway to delete, so before Reorder. Copied colourways
// carry the same picture file names as their source, which is why the names held by all other
// colourways, on both sides, are gathered first.
void TColourwayModel::DeleteUnsharedPictureFiles(int index) {
  auto& d = dm_.Doc();
  // Swap files that a copy of this colourway still uses are kept.
  std::set<std::string> kept;
  for (int c = 0; c < Count(); ++c) {
    if (c == index) continue;
    for (const auto* table : {&d.WarpYarnParams[std::size_t(c)], &d.WeftYarnParams[std::size_t(c)]})
      table->ForEachHeld([&](const TParamYarnImage& y) {
        for (const auto& f : y.PictureFiles)
          if (!f.empty()) kept.insert(f);
      });
  }
  for (auto* table : {&d.WarpYarnParams[std::size_t(index)], &d.WeftYarnParams[std::size_t(index)]})
    table->ForEachHeld([&](TParamYarnImage& y) {
      // One shared file is enough to keep all the files of that yarn.
      bool shared = std::any_of(y.PictureFiles.begin(), y.PictureFiles.end(), [&](const std::string& f) { return kept.count(f) > 0; });
      if (!shared) DeleteYarnPictureFiles(y);
    });
}

bool TColourwayModel::DeleteColourway(int index) {
  auto& d = dm_.Doc();
  // This test comes first, so the last colourway left brings the message even when index is
  // invalid.
  if (Count() <= 1) {
    UI().ShowMessage(ColourwayEditorText("IDS_9", "Il faut au moins une variante de présente dans le tissu"));
    return false;
  }
  if (!ValidColourway(index)) return false;
  Changed();
  DeleteUnsharedPictureFiles(index);
  std::vector<int> order = Identity(Count());
  // Of 3 colourways, deleting index 0 gives the order 1, 2.
  order.erase(order.begin() + index);
  Reorder(order);
  // The count has already dropped, so it is now the index of the freed last row. That row still
  // holds its old yarns, and clearing it also clears its blanket row and column.
  ResetColourway(d.ColourwayCount);
  // An index past the new end falls back to the last colourway: after going from 3 to 2, index 2
  // becomes 1. The warp and weft indices below are held to the same limit.
  if (d.CurrentColourway >= d.ColourwayCount) d.CurrentColourway = d.ColourwayCount - 1;
  d.WarpColourway = std::min(d.WarpColourway, d.ColourwayCount - 1);
  d.WeftColourway = std::min(d.WeftColourway, d.ColourwayCount - 1);
  return true;
}

// The moved colourway ends at index to in either direction, because to is applied after the
// removal. Of 4 colourways, moving 0 to 2 gives 1, 2, 0, 3 and moving 3 to 1 gives 0, 3, 1, 2.
void TColourwayModel::MoveColourway(int from, int to) {
  if (from == to || !ValidColourway(from) || !ValidColourway(to)) return;
  Changed();
  std::vector<int> order = Identity(Count());
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, from);
  Reorder(order);
}

void TColourwayModel::CopySide(TColourwaySide from, int c) {
  if (!ValidColourway(c)) return;
  const TColourwaySide to = OtherSide(from);
  // With 6 warp and 4 weft slots the first 4 are copied; slots beyond that keep their yarns. Empty
  // slots are copied too and empty their counterparts, and the names are not touched.
  const int n = std::min(SlotCount(Warp), SlotCount(Weft));
  Changed();
  for (int s = 0; s < n; ++s) {
    YarnText(to, c, s) = YarnText(from, c, s);
    Record(to, c, s) = Record(from, c, s);
    DisplayColour(to, c, s) = DisplayColour(from, c, s);
  }
}

// ---- exchange ----

bool TColourwayModel::AskAndExchangeSlots(TColourwaySide side) {
  const std::string question =
      side == Warp ? ColourwayEditorText("IDS_16", "Voulez-vous réellement échanger 2 couleurs de fil ?")
                   : ColourwayEditorText("IDS_21", "Voulez-vous réellement échanger 2 couleurs de trame ?");
  // Any answer but Yes stops here, before the numbers are asked for.
  if (UI().Ask(question, TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes) return false;
  const std::string prompt = ColourwayEditorText("IDS_18", "Echanger 2 couleurs");
  std::string first, second;
  if (!UI().InputQuery(ColourwayEditorText("IDS_17", "Première couleur "), prompt, first)) return false;
  if (!UI().InputQuery(ColourwayEditorText("IDS_19", "2ème couleur "), prompt, second)) return false;
  // A number left blank or unreadable counts as slot 1.
  return ExchangeSlots(side, ColourNumberOrOne(first), ColourNumberOrOne(second));
}

// Both numbers are 1-based and are checked before they serve as indices. Every colourway is
// swapped, not just the active one, because they share one sequence: renumbering it for one alone
// would give the others the wrong yarns.
bool TColourwayModel::ExchangeSlots(TColourwaySide side, int a, int b) {
  const int n = SlotCount(side);
  if (a < 1 || b < 1 || a > n || b > n) {
    ShowLangMessage(side == Warp ? "IDS_1279" : "IDS_1280");
    return false;
  }
  auto& d = dm_.Doc();
  const int i = a - 1, j = b - 1;
  if (i != j) {
    for (int c = 0; c < Count(); ++c) {
      std::swap(YarnText(side, c, i), YarnText(side, c, j));
      std::swap(Record(side, c, i), Record(side, c, j));
      std::swap(DisplayColour(side, c, i), DisplayColour(side, c, j));
    }
    // The sequence swaps too, so the active colours follow the yarns at once.
    auto& active = side == Warp ? d.WarpColours : d.WeftColours;
    std::swap(active[std::size_t(i)], active[std::size_t(j)]);
  }
  const bool done = side == Warp ? dm_.ExchangeWarpColours(a, b) : dm_.ExchangeWeftColours(a, b);
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.RepaintColourBox();
  });
  return done;
}

// ---- drops ----

void TColourwayModel::Preview(int c, bool preview) {
  if (!preview) return;
  auto& d = dm_.Doc();
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = c;
  dm_.SelectColourway();
}

bool TColourwayModel::DropLibraryColour(TColourwaySide side, int c, int s, int libraryIndex, bool preview) {
  const auto& lib = dm_.ColourLibraries;
  // The sign is tested before the cast to size_t, and an entry of the library list may be null.
  if (!ValidSlot(side, c, s) || libraryIndex < 0 || std::size_t(libraryIndex) >= lib.size() ||
      !lib[std::size_t(libraryIndex)])
    return false;
  const TColorLib& colour = *lib[std::size_t(libraryIndex)];
  TParamYarnImage& yarn = Record(side, c, s);
  // A yarn that is not a plain colour is converted only on Yes; any other answer leaves the slot
  // untouched.
  if (!IsPlainColourYarn(yarn) &&
      UI().Ask(ColourwayEditorText("IDS_6", "Le fil de destination n'est pas un fil uni, seule la couleur des fils unis "
                                            "peut être changée, le transformer en fil uni ?"),
               TMsgButtons::YesNo) != TAnswer::Yes)
    return false;
  if (CanBecomePlainColourYarn(yarn)) {
    yarn.ColourCount = 1;
    // The library colour is stored as bytes, through one conversion for L and another shared by A
    // and B.
    yarn.Colours[0] = {std::uint8_t(LabLToByte(colour.L)), std::uint8_t(LabABToByte(colour.A)),
                       std::uint8_t(LabABToByte(colour.B)), 255};
    // Named after the colour, the record alone defines the yarn now.
    yarn.IsVirtual = true;
    BuildVirtualYarnImages(yarn, DisplayColour(side, c, s), dm_.YarnContext());
  }
  YarnText(side, c, s) = TrimRightBlanks(colour.Name);
  Changed();
  Preview(c, preview);
  return true;
}

bool TColourwayModel::DropYarnFile(TColourwaySide side, int c, int s, const std::string& path, bool preview) {
  // The drag ends whatever comes of the drop. This empties the string before path is read, so path
  // must be a string of its own and not a reference to DraggedYarnFile.
  dm_.DraggedYarnFile.clear();
  if (!ValidSlot(side, c, s) || path.empty()) return false;
  // On failure the slot keeps its yarn and its text, unlike EditSlot and DropSlot, which empty the
  // text.
  if (!LoadFileInto(side, c, s, path)) {
    UI().ShowMessage(YarnNotReadText(path));
    return false;
  }
  Changed();
  Preview(c, preview);
  return true;
}

bool TColourwayModel::DropSlot(TColourwaySide side, int c, int s, TColourwaySide sourceSide, int sc, int ss,
                               bool preview) {
  if (!ValidSlot(side, c, s) || !ValidSlot(sourceSide, sc, ss)) return false;
  if (side == sourceSide && c == sc && s == ss) return false;
  const std::string text = YarnText(sourceSide, sc, ss);
  // A virtual yarn has no file to read, so its definition is copied and the images are built from
  // it. The target's record and colour are replaced after that, and the text may be empty here, as
  // it is only a name.
  if (IsVirtual(sourceSide, sc, ss)) {
    TParamYarnImage record = Record(side, c, s);
    CopyVirtualYarnDefinition(Record(sourceSide, sc, ss), record);
    TColor colour = DisplayColour(side, c, s);
    BuildVirtualYarnImages(record, colour, dm_.YarnContext());
    Record(side, c, s) = std::move(record);
    DisplayColour(side, c, s) = colour;
    YarnText(side, c, s) = text;
  } else {
    // A plain yarn is its file: the source's own path.
    if (text.empty()) return false;
    if (!LoadFileInto(side, c, s, text)) {
      YarnText(side, c, s).clear();
      // Marked here as well, since the emptied text is a change although the drop returns false.
      Changed();
      UI().ShowMessage(YarnNotReadText(text));
      return false;
    }
  }
  Changed();
  Preview(c, preview);
  return true;
}
