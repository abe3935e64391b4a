/*
 * Turns presses, clicks, hovers, drops and picker edits on the colour cells into changes of the
 * fabric document, and works out what a cell shows. Drops and picker edits go through Recolour,
 * which either rebuilds the slot's yarn or replaces its display colour and reports which of the
 * two it did. The caller then completes the yarn case, marks the document modified and has the
 * views redrawn. Yarns and colours are stored per colourway beside a set of active colours that
 * the cells show, so an edit has to keep both in step.
 */
#include "colourtools/ColourBoxCommands.h"

#include <algorithm>
#include <cstddef>

#include "colour/CMProfile.h"
#include "colourtools/ColourwayCommands.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/MainWindowHooks.h"
#include "document/formats/VirtualYarnPicture.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"
#include "frame/FormTranslator.h"

namespace {

std::string ColourBoxText(const char* key, const char* formText) { return FormText("MainForm", key, formText); }

// A colourway number outside the range is moved to the nearest valid one, so callers can use the
// result as an index even while CurrentColourway is negative.
std::size_t ColourBoxColourway(const TFabricDocument& d) {
  return std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
}

// Lower case of ASCII and of the accented Latin-1 capitals (two UTF-8 bytes, C3 80..9E but not the sign x).
std::string ColourBoxLowerCase(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') out[i] = char(c + 32);
    else if (c == 0xC3 && i + 1 < out.size()) {
      // É is C3 89 and é is C3 A9: adding 0x20 to the second byte is enough and the text keeps its
      // length.
      auto n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = char(n + 0x20);
      // The second byte belongs to the pair just handled, so the loop must not look at it again.
      ++i;
    }
  }
  return out;
}

std::string ColourBoxTrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

}  // namespace

// With a width of 330 the cells are 20 wide: x = 45 gives column 2, while x = 325 gives 16 and
// therefore no cell. A y of one row height or more means the weft row, including the spare line of
// an odd height.
std::optional<TColourBoxCell> TColourBoxGeometry::CellAt(int x, int y) const {
  const int cw = CellWidth(), rh = RowHeight();
  // A box narrower than 16 or lower than 2 pixels has cells of size zero, which would be divided
  // by below.
  if (cw < 1 || rh < 1) return std::nullopt;
  const int column = std::max(0, x / cw);
  // Right of the sixteenth cell no cell is shown: such a press must not name slot 16.
  if (column > 15) return std::nullopt;
  return TColourBoxCell{column, y / rh != 0};
}

TColourCellRect TColourBoxGeometry::CellRect(TColourBoxCell cell) const {
  const int cw = CellWidth(), rh = RowHeight();
  const int left = cell.Column * cw;
  const int top = cell.Weft ? rh : 0;
  // The corners are inclusive, so taking off 2 leaves one free pixel between neighbours: at a
  // width of 20 the first cell covers 0 to 18 and the second starts at 20.
  return {left, top, left + cw - 2, top + rh - 2};
}

TColourCellRect TColourBoxGeometry::SelectedRect(int width, int height, bool weft) {
  const int half = height / 2;
  // Using 2 * half instead of the height keeps both halves equal: a height of 41 gives 0 to 18 and
  // 20 to 38.
  return weft ? TColourCellRect{0, half, width - 2, 2 * half - 2} : TColourCellRect{0, 0, width - 2, half - 2};
}

bool ColourBoxShowsCells(const TFabricDocument& doc) { return doc.ColourwayCount >= 1; }

std::string ColourwayToolbarCaption(const TFabricDocument& doc) {
  return TColourwayCommands::Caption(doc, std::int32_t(ColourBoxColourway(doc)));
}

// Combines three sources: the active colours and counts of the document, the yarn of the current
// colourway, and the current slot and locks held in TDM.
TColourCellLook ColourCellLook(const TDM& dm, TColourBoxCell cell) {
  const auto& d = dm.Doc();
  const std::size_t k = ColourBoxColourway(d);
  const auto i = std::size_t(std::clamp(cell.Column, 0, 15));
  TColourCellLook look;
  look.Colour = cell.Weft ? d.WeftColours[i] : d.WarpColours[i];
  look.Current = int(i) == (cell.Weft ? dm.CurrentWeftColour : dm.CurrentWarpColour);
  // Slots in use are counted from the left: a count of 3 marks columns 0 to 2.
  look.Used = int(i) < (cell.Weft ? d.WeftColourCount : d.WarpColourCount);
  look.Virtual = (cell.Weft ? d.WeftYarnParams[k][i] : d.WarpYarnParams[k][i]).IsVirtual;
  look.Locked = cell.Weft ? dm.LockedWeftColours[i] : dm.LockedWarpColours[i];
  look.Letter = d.ColourLetters[i];
  return look;
}

TColor ProfileLabToColour(const TCMProfile* profile, const TLabBytes& lab) {
  // A profile can lack one direction of conversion, so each of the two functions tests for the one
  // it needs before falling back to sRGB.
  if (!profile || !profile->HasLabToRGB()) return LabBytesToSrgb(lab);
  std::uint8_t r = 0, g = 0, b = 0;
  profile->LabToRGB(lab[0], lab[1], lab[2], r, g, b);
  return RGBColor(r, g, b);
}

TLabBytes ProfileColourToLab(const TCMProfile* profile, TColor colour) {
  if (!profile || !profile->HasRGBToLab()) return SrgbToLabBytes(colour);
  TLabBytes lab{};
  profile->RGBToLab(RedOf(colour), GreenOf(colour), BlueOf(colour), lab[0], lab[1], lab[2]);
  return lab;
}

int FindListItemContaining(const std::vector<std::string>& items, const std::string& text) {
  // An empty text is contained in every string and would otherwise match the first item.
  if (text.empty()) return -1;
  const std::string wanted = ColourBoxLowerCase(text);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ColourBoxLowerCase(items[i]).find(wanted) != std::string::npos) return int(i);
  return -1;
}

TColourBoxCommands::TColourBoxCommands(TDM& dm) : dm_(dm) {
  // The setting is read at each call, so a change takes effect at once. The lambda captures this,
  // so the object must stay in place while the function is in use.
  IgnoreYarnsFor2D = [this] { return dm_.Settings.IgnoreYarnColour2D; };
}

bool TColourBoxCommands::Press(TColourBoxCell cell, bool leftButton, bool ctrl) {
  if (!leftButton) return false;
  // The slot is stored before Ctrl is considered, so a Ctrl press that starts no drag changes it
  // too.
  dm_.DraggedColourSlot = cell.Slot();
  return !ctrl;
}

void TColourBoxCommands::Click(TColourBoxCell cell, bool ctrl) {
  const auto i = std::size_t(std::clamp(cell.Column, 0, 15));
  if (ctrl) {
    // The Ctrl branch leaves the current slot as it was; locking a colour does not select it.
    auto& locks = cell.Weft ? dm_.LockedWeftColours : dm_.LockedWarpColours;
    locks[i] = !locks[i];
  } else {
    (cell.Weft ? dm_.CurrentWeftColour : dm_.CurrentWarpColour) = int(i);
  }
  MainWindowHooks().RepaintColourBox();
}

void TColourBoxCommands::Hover(TColourBoxCell cell) {
  const auto& d = dm_.Doc();
  // Repeated moves inside one cell stop here and do not rewrite the status text. Leave clears
  // hovered_, so coming back to the same cell writes it again.
  if (d.CurrentColourway < 0 || hovered_ == cell) return;
  hovered_ = cell;
  const std::size_t k = ColourBoxColourway(d);
  const auto i = std::size_t(std::clamp(cell.Column, 0, 15));
  std::string name = cell.Weft ? d.WeftYarnFiles[k][i] : d.WarpYarnFiles[k][i];
  // The extension is the last four characters; the folder may be written either way.
  name.resize(name.size() > 4 ? name.size() - 4 : 0);
  name = ExtractFileName(name);
  if (const auto slash = name.find_last_of('\\'); slash != std::string::npos) name.erase(0, slash + 1);
  // A stored name of four characters or fewer was cut to nothing above, and that clears the panel.
  MainWindowHooks().SetStatusText(1, name.empty() ? std::string() : ColourBoxText("IDS_50", "Fil ") + name);
}

// Recolour indexes its arrays with the column unclamped, so both drops and the picker edit must
// pass this test first.
bool TColourBoxCommands::Editable(TColourBoxCell cell) const {
  return ColourBoxShowsCells(dm_.Doc()) && cell.Column >= 0 && cell.Column < 16;
}

TColor TColourBoxCommands::SlotColour(int slot) const {
  const auto& d = dm_.Doc();
  // Slot 20, for example, is column 4 of the weft row.
  const TColourBoxCell cell = TColourBoxCell::FromSlot(std::clamp(slot, 0, 31));
  return cell.Weft ? d.WeftColours[std::size_t(cell.Column)] : d.WarpColours[std::size_t(cell.Column)];
}

TColor TColourBoxCommands::LibraryColour(int index) const {
  const auto& lib = dm_.ColourLibraries;
  if (index < 0 || std::size_t(index) >= lib.size() || !lib[std::size_t(index)]) return 0;
  const TColorLib& c = *lib[std::size_t(index)];
  // The library's Lab values are reduced to bytes first, as in DropLibraryColour, so the drag
  // picture has the colour that the drop's colour branch writes.
  const TLabBytes lab{std::uint8_t(LabLToByte(c.L)), std::uint8_t(LabABToByte(c.A)), std::uint8_t(LabABToByte(c.B))};
  return ProfileLabToColour(DisplayProfile.get(), lab);
}

std::optional<TColor> TColourBoxCommands::StartLibraryDrag(int itemIndex) {
  const auto& lib = dm_.ColourLibraries;
  if (lib.empty()) return std::nullopt;
  // The index is stored even when it names no entry, whereas DraggedColourName changes for a valid
  // one alone. An empty library leaves both as they were.
  dm_.DraggedLibraryIndex = itemIndex;
  if (itemIndex < 0 || std::size_t(itemIndex) >= lib.size() || !lib[std::size_t(itemIndex)]) return std::nullopt;
  dm_.DraggedColourName = lib[std::size_t(itemIndex)]->Name;
  return LibraryColour(itemIndex);
}

TColourBoxCommands::TRecolour TColourBoxCommands::Recolour(TColourBoxCell cell, const TLabBytes& lab,
                                                            const std::function<TColor()>& colourBranchColour) {
  auto& d = dm_.Doc();
  const std::size_t k = ColourBoxColourway(d);
  const auto i = std::size_t(cell.Column);
  TParamYarnImage& yarn = cell.Weft ? d.WeftYarnParams[k][i] : d.WarpYarnParams[k][i];
  auto& colourway = cell.Weft ? d.ColourwayWeftColours[k] : d.ColourwayWarpColours[k];
  // The question comes before the first write, so a refusal leaves the document untouched.
  if (!IsPlainColourYarn(yarn) &&
      UI().Ask(ColourBoxText("IDS_190", "Le fil de déstination n'est pas un fil uni, seul le changement de couleur des "
                                        "fils unis est possible, le transformer en fil uni ?"),
               TMsgButtons::YesNo) != TAnswer::Yes)
    return TRecolour::Refused;
  // A yes to the question does not guarantee this branch: a yarn that cannot become plain goes on
  // to the colour branch below.
  if (CanBecomePlainColourYarn(yarn)) {
    yarn.ColourCount = 1;
    // The new colour has to be in the yarn before the images are built from it. Callers afterwards
    // copy colourway[i] into the active colours.
    yarn.Colours[0] = {lab[0], lab[1], lab[2], 255};
    BuildVirtualYarnImages(yarn, colourway[i], dm_.YarnContext());
    return TRecolour::Yarn;
  }
  // Called in this branch alone, so the conversion through a profile is not made when a yarn is
  // rebuilt.
  const TColor colour = colourBranchColour();
  (cell.Weft ? d.WeftColours : d.WarpColours)[i] = colour;
  // The colourway keeps it too: the next SelectColourway copies the colourway over the active colours.
  colourway[i] = colour;
  // After the yarn branch the callers run SelectColourway instead.
  dm_.ApplyColourwayToDesignPalettes();
  return TRecolour::Colour;
}

void TColourBoxCommands::RedrawAfterEdit() {
  MainWindowHooks().RepaintColourBox();
  // The technical section reloads its colours on the colour box's repaint.
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
    o.RepaintColourBox();
  });
}

bool TColourBoxCommands::DropLibraryColour(TColourBoxCell target, int libraryIndex) {
  const auto& lib = dm_.ColourLibraries;
  // StartLibraryDrag can leave an index behind that names no entry, so range and pointer are
  // checked before use.
  if (!Editable(target) || libraryIndex < 0 || std::size_t(libraryIndex) >= lib.size() ||
      !lib[std::size_t(libraryIndex)])
    return false;
  const TColorLib& colour = *lib[std::size_t(libraryIndex)];
  const TLabBytes lab{std::uint8_t(LabLToByte(colour.L)), std::uint8_t(LabABToByte(colour.A)),
                      std::uint8_t(LabABToByte(colour.B))};
  const std::string name = ColourBoxTrimRight(colour.Name);
  const TRecolour done = Recolour(target, lab, [&] { return ProfileLabToColour(DisplayProfile.get(), lab); });
  if (done == TRecolour::Refused) return false;
  if (done == TRecolour::Yarn) {
    auto& d = dm_.Doc();
    const std::size_t k = ColourBoxColourway(d);
    const auto i = std::size_t(target.Column);
    (target.Weft ? d.WeftYarnFiles[k] : d.WarpYarnFiles[k])[i] = name;
    // SelectColourway copies only the colours in use; the cell shows the rebuilt yarn's colour in any slot.
    (target.Weft ? d.WeftColours : d.WarpColours)[i] = (target.Weft ? d.ColourwayWeftColours : d.ColourwayWarpColours)[k][i];
    // The grid cell is addressed with an offset: colourway 0, column 0 is passed as 2 and 1.
    dm_.NotifyObservers([&](IFabricObserver& o) { o.SetColourwayGridCell(target.Weft, int(k) + 2, target.Column + 1, name); });
    dm_.SelectColourway();
  }
  dm_.SetModified(true);
  RedrawAfterEdit();
  return true;
}

bool TColourBoxCommands::DropSlot(TColourBoxCell target, int sourceSlot) {
  if (!Editable(target) || sourceSlot < 0 || sourceSlot > 31) return false;
  auto& d = dm_.Doc();
  const std::size_t k = ColourBoxColourway(d);
  const TColourBoxCell source = TColourBoxCell::FromSlot(sourceSlot);
  const auto s = std::size_t(source.Column);
  // Colour and Lab are copied before Recolour writes, so dropping a slot on itself works with the
  // values from before the edit.
  const TColor colour = SlotColour(sourceSlot);
  // The yarn branch takes the first colour of the source yarn, even if that yarn has several; the
  // colour branch takes the active colour.
  const auto& first = (source.Weft ? d.WeftYarnParams[k][s] : d.WarpYarnParams[k][s]).Colours[0];
  const TLabBytes lab{first[0], first[1], first[2]};
  const TRecolour done = Recolour(target, lab, [colour] { return colour; });
  if (done == TRecolour::Refused) return false;
  if (done == TRecolour::Yarn) {
    const auto i = std::size_t(target.Column);
    (target.Weft ? d.WeftColours : d.WarpColours)[i] = (target.Weft ? d.ColourwayWeftColours : d.ColourwayWarpColours)[k][i];
    // Unlike a drop from the library, the target keeps its yarn name, and the grid is given that
    // same name.
    const std::string name = (target.Weft ? d.WeftYarnFiles[k] : d.WarpYarnFiles[k])[i];
    dm_.NotifyObservers([&](IFabricObserver& o) { o.SetColourwayGridCell(target.Weft, int(k) + 2, target.Column + 1, name); });
    dm_.SelectColourway();
  }
  dm_.SetModified(true);
  RedrawAfterEdit();
  return true;
}

TLabBytes TColourBoxCommands::PickerStartLab(TColourBoxCell cell) const {
  const auto& d = dm_.Doc();
  const std::size_t k = ColourBoxColourway(d);
  const auto i = std::size_t(std::clamp(cell.Column, 0, 15));
  const TParamYarnImage& yarn = cell.Weft ? d.WeftYarnParams[k][i] : d.WarpYarnParams[k][i];
  // A plain yarn hands over its stored Lab bytes directly, which avoids the rounding of a trip
  // through RGB.
  if (CanBecomePlainColourYarn(yarn) && IsPlainColourYarn(yarn)) return {yarn.Colours[0][0], yarn.Colours[0][1], yarn.Colours[0][2]};
  const TCMProfile* profile = IgnoreYarnsFor2D && IgnoreYarnsFor2D() ? PrinterProfile.get() : DisplayProfile.get();
  return ProfileColourToLab(profile, cell.Weft ? d.WeftColours[i] : d.WarpColours[i]);
}

bool TColourBoxCommands::EditInPicker(TColourBoxCell cell) {
  if (!Editable(cell) || !Picker) return false;
  TLabBytes lab = PickerStartLab(cell);
  if (!Picker(lab)) return false;
  // Must be the same choice of profile as in PickerStartLab, otherwise a colour accepted unchanged
  // could come back different.
  const TCMProfile* profile = IgnoreYarnsFor2D && IgnoreYarnsFor2D() ? PrinterProfile.get() : DisplayProfile.get();
  const TRecolour done = Recolour(cell, lab, [&] { return ProfileLabToColour(profile, lab); });
  if (done == TRecolour::Refused) return false;
  auto& d = dm_.Doc();
  if (done == TRecolour::Yarn) {
    const std::size_t k = ColourBoxColourway(d);
    const auto i = std::size_t(cell.Column);
    (cell.Weft ? d.WeftColours : d.WarpColours)[i] = (cell.Weft ? d.ColourwayWeftColours : d.ColourwayWarpColours)[k][i];
  }
  // Runs after both outcomes here. In the colour case the edit survives because Recolour has also
  // written it to the colourway.
  dm_.SelectColourway();
  dm_.SetModified(true);
  RedrawAfterEdit();
  return true;
}

bool TColourBoxCommands::OpenColourAtlas(const std::string& fileName, const TSettingsFolders& folders) {
  // Opening comes first, so a file that cannot be opened leaves the remembered name alone.
  if (!dm_.OpenColourLibrary(fileName)) return false;
  dm_.RefreshColourLibraryList();
  try {
    TSettingsFile settings(folders.SettingsFileName(), folders);
    settings.WriteText("Color Lib", "Name", fileName);
    settings.Commit();
  } catch (const EWeaveError& e) {
    // A failure to save the name is reported, but the atlas is open by now, so the result stays
    // true.
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
  return true;
}
