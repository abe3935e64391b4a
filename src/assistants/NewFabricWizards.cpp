// The two assistants share the contexture, the yarns and most of the reset;
// the jacquard one also drops the card, the selvedge weaves and sets its layers.
#include "assistants/NewFabricWizards.h"

#include <algorithm>
#include <random>
#include <cmath>

#include "document/DM.h"
#include "document/DesignStripInit.h"
#include "document/FabricDocument.h"
#include "document/formats/PegPlanCardFile.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"
#include "platform/IniFile.h"

// A unit number read from the ini file is checked against the size of this array, so the list and
// CountUnitChoices must change together.
const char* const CountUnitNames[CountUnitChoices] = {"Nm", "Tex", "DTex", "Den", "Ne"};


namespace {

constexpr TColor WhiteColour = 0xFFFFFF, BlackColour = 0;
// TColor keeps blue in the high byte and red in the low one, so cyan is 0xFFFF00 and yellow
// 0x00FFFF.
constexpr TColor CyanColour = 0xFFFF00, MagentaColour = 0xFF00FF, YellowColour = 0x00FFFF;

std::int32_t ReadContextureUnit(const TIniFile& ini, const char* section, const char* key) {
  const long long unit = ini.ReadInteger(section, key, 0);
  // Compared while still 64 bits wide; narrowing first could turn a huge number into a valid unit.
  // Anything out of range becomes 0, "Nm".
  return unit >= 0 && unit < CountUnitChoices ? std::int32_t(unit) : 0;
}

long double ReadContextureNumber(const TIniFile& ini, const char* section, const char* key, long double def) {
  const double v = ini.ReadFloat(section, key, double(def));
  // Replaces only infinities and NaN; zero and negative numbers pass through.
  return std::isfinite(v) ? v : def;
}

// Reads the keys both assistants have in common and leaves the plies at the struct's defaults;
// ReadDobbyContexture adds those itself.
TNewFabricContexture ReadContexture(const TIniFile& ini, const char* section) {
  TNewFabricContexture c;
  c.WarpDensity = ReadContextureNumber(ini, section, "Warp Density", 28);
  c.WeftDensity = ReadContextureNumber(ini, section, "Weft Density", 20);
  c.WarpTitle = ReadContextureNumber(ini, section, "Warp Title", 24);
  c.WeftTitle = ReadContextureNumber(ini, section, "Weft Title", 24);
  c.WarpUnit = ReadContextureUnit(ini, section, "Warp Unit count");
  c.WeftUnit = ReadContextureUnit(ini, section, "Weft Unit count");
  c.WarpMaterial = ini.ReadString(section, "Warp Material", "Coton");
  c.WeftMaterial = ini.ReadString(section, "Weft Material", "Coton");
  return c;
}

std::int32_t ReadContexturePlies(const TIniFile& ini, const char* key) {
  // Pulls a wrong number to the nearest limit instead of a default: 0 gives 1 ply, a too large one
  // MaxYarnPlies.
  return std::int32_t(std::clamp<long long>(ini.ReadInteger(DobbyContextureSection, key, 1), 1, MaxYarnPlies));
}

// One yarn slot of colourway 1 made a plain virtual yarn; its display colour
// goes to the colourway, and is returned.
TColor NewYarn(TDM& dm, TParamYarnImage& record, std::string& file, TColor& colourwayColour, std::int32_t unit,
               std::int32_t plies, TColor colour, const std::string& material, long double count,
               const std::string& name) {
  // Reset first, so that no setting of the slot's former yarn outlives the new one.
  record = TParamYarnImage();
  InitVirtualYarn(record, unit, plies, colour, material, float(count), dm.ColourToLab);
  TColor shown = colour;
  BuildVirtualYarnImages(record, shown, dm.YarnContext());
  // Taken after the images are built, because the build is given shown and not the requested
  // colour.
  colourwayColour = shown;
  file = name;
  return shown;
}

// Index 0 is colourway 1. The slot is not checked here; the builders below pass 0..15.
TColor NewWarpYarn(TDM& dm, int slot, const TNewFabricContexture& c, TColor colour, const std::string& name) {
  auto& d = dm.Doc();
  const auto s = std::size_t(slot);
  return NewYarn(dm, d.WarpYarnParams[0][s], d.WarpYarnFiles[0][s], d.ColourwayWarpColours[0][s], c.WarpUnit,
                 c.WarpPlies, colour, c.WarpMaterial, c.WarpTitle, name);
}

TColor NewWeftYarn(TDM& dm, int slot, const TNewFabricContexture& c, TColor colour, const std::string& name) {
  auto& d = dm.Doc();
  const auto s = std::size_t(slot);
  return NewYarn(dm, d.WeftYarnParams[0][s], d.WeftYarnFiles[0][s], d.ColourwayWeftColours[0][s], c.WeftUnit,
                 c.WeftPlies, colour, c.WeftMaterial, c.WeftTitle, name);
}

// What both assistants drop of the old fabric: care and bar codes, every
// yarn, the weave, the blanket names and the empty dents.
void ClearOldFabric(TDM& dm) {
  auto& d = dm.Doc();
  for (int w = 0; w < MaxColourways; ++w) {
    d.ColourwayCareCodes[std::size_t(w)].fill(0);
    d.ColourwayBarcodes[std::size_t(w)] = "0";
  }
  // The seed is drawn anew on each call, so it is not tied to the old fabric.
  dm.StartNewPalette(std::random_device{}());
  d.WeaveMatrix.clear();
  // The dobby builder fills the peg plan again, so it has to do so after this function; the
  // jacquard one leaves it empty.
  d.PegPlan.clear();
  d.BlanketCellNames = {};
  d.MissDents.fill(0);
}

// Widths, ends, densities and reed of the contexture, on 150 cm.
void SetContexture(TFabricDocument& d, const TNewFabricContexture& c) {
  d.FinishedWidth = d.RawWidth = 150;
  // Rounded half to even; a density beyond the integers is clamped, not undefined.
  d.TotalEnds = delphi::RoundInt(double(c.WarpDensity * d.FinishedWidth));
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  // Without selvedges the body takes every end; the two lines above must change together with this
  // one.
  d.BodyEnds = d.TotalEnds;
  d.WeftDensities.fill(c.WeftDensity);
  // The cast keeps the division from being done in integers: 4200 ends give about 12.14, not 12.
  d.ReedNumber = (long double)d.TotalEnds / 173 / 2;
  d.WarpFinishedDensity = d.WarpDensity = c.WarpDensity;
}

}  // namespace

std::string JacquardContextureFile(const std::string& appDataProductFolder) {
  return appDataProductFolder + "Vexa-Weave.ini";
}

std::string DobbyContextureFile(const std::string& appDataProductFolder) { return appDataProductFolder + "ZA-Zavuv.ini"; }

TNewFabricContexture ReadJacquardContexture(const std::string& appDataProductFolder) {
  return ReadContexture(TIniFile(JacquardContextureFile(appDataProductFolder)), JacquardContextureSection);
}

TNewFabricContexture ReadDobbyContexture(const std::string& appDataProductFolder) {
  TIniFile ini(DobbyContextureFile(appDataProductFolder));
  // The common keys come first; the plies are then set on the result, since only the dobby file
  // has the Filament keys.
  TNewFabricContexture c = ReadContexture(ini, DobbyContextureSection);
  c.WarpPlies = ReadContexturePlies(ini, "Warp Filament");
  c.WeftPlies = ReadContexturePlies(ini, "Weft Filament");
  return c;
}

// Writes the keys ReadContexture looks up, so a key renamed here must be renamed there, or the
// next read falls back on its default. The result is that of UpdateFile.
bool WriteJacquardContexture(const std::string& appDataProductFolder, const TNewFabricContexture& c) {
  TIniFile ini(JacquardContextureFile(appDataProductFolder));
  const char* s = JacquardContextureSection;
  ini.WriteFloat(s, "Warp Density", double(c.WarpDensity));
  ini.WriteFloat(s, "Weft Density", double(c.WeftDensity));
  ini.WriteFloat(s, "Warp Title", double(c.WarpTitle));
  ini.WriteFloat(s, "Weft Title", double(c.WeftTitle));
  ini.WriteInteger(s, "Warp Unit count", c.WarpUnit);
  ini.WriteInteger(s, "Weft Unit count", c.WeftUnit);
  ini.WriteString(s, "Warp Material", c.WarpMaterial);
  ini.WriteString(s, "Weft Material", c.WeftMaterial);
  return ini.UpdateFile();
}

// Besides the common keys this writes the two Filament keys, which ReadDobbyContexture reads back
// as plies.
bool WriteDobbyContexture(const std::string& appDataProductFolder, const TNewFabricContexture& c) {
  TIniFile ini(DobbyContextureFile(appDataProductFolder));
  const char* s = DobbyContextureSection;
  ini.WriteFloat(s, "Warp Density", double(c.WarpDensity));
  ini.WriteFloat(s, "Weft Density", double(c.WeftDensity));
  ini.WriteFloat(s, "Warp Title", double(c.WarpTitle));
  ini.WriteInteger(s, "Warp Filament", c.WarpPlies);
  ini.WriteFloat(s, "Weft Title", double(c.WeftTitle));
  ini.WriteInteger(s, "Weft Filament", c.WeftPlies);
  ini.WriteInteger(s, "Warp Unit count", c.WarpUnit);
  ini.WriteInteger(s, "Weft Unit count", c.WeftUnit);
  ini.WriteString(s, "Warp Material", c.WarpMaterial);
  ini.WriteString(s, "Weft Material", c.WeftMaterial);
  return ini.UpdateFile();
}

// Clears the old fabric, sets the contexture, then makes the layers, yarns and strips for the
// kind. A kind that is neither of the two handled below leaves the fabric cleared, with its
// contexture but without new yarns or strips.
void BuildBlankJacquardFabric(TDM& dm, const TNewFabricContexture& c, int kind, const TNewFabricYarnNames& names) {
  auto& d = dm.Doc();
  // The callback is optional; when set, it runs before anything in the document changes.
  if (dm.ClearFinalWeaveMaps) dm.ClearFinalWeaveMaps();
  ClearOldFabric(dm);
  SetContexture(d, c);
  d.SelvedgeWeaveRepeat = 1;
  d.SelvedgeWeaveSequence[0] = 0;
  // Weaves are emptied in place and null entries skipped, so the array keeps its objects.
  for (auto& weave : d.SelvedgeWeaves)
    if (weave) weave->Clear();

  if (kind == int(TNewJacquardKind::ReducedColours)) {
    d.JacquardWeftLayers = d.JacquardWarpLayers = 1;
    // All 16 slots get a yarn in the palette's own colour, although there is one layer each way.
    for (int i = 0; i < 16; ++i) {
      NewWarpYarn(dm, i, c, d.WarpColours[std::size_t(i)], names.White);
      NewWeftYarn(dm, i, c, d.WeftColours[std::size_t(i)], names.White);
    }
    // Called last, once the layer counts and the yarns are in place.
    InitDesignStripsSingleColour(dm);
  } else if (kind == int(TNewJacquardKind::TrueColours)) {
    d.JacquardWeftLayers = 3;
    d.JacquardWarpLayers = 2;
    d.WarpColours[0] = WhiteColour;
    NewWarpYarn(dm, 0, c, WhiteColour, names.White);
    d.WarpColours[1] = BlackColour;
    NewWarpYarn(dm, 1, c, BlackColour, names.Black);
    // Slots beyond the two warp layers still get yarns, as ClearOldFabric is meant to leave none
    // of the old ones in use.
    for (int i = 2; i < 16; ++i) NewWarpYarn(dm, i, c, d.WarpColours[std::size_t(i)], names.White);
    // The palette takes the display colour NewWeftYarn returns, whereas the two warps above store
    // the plain constant.
    d.WeftColours[0] = NewWeftYarn(dm, 0, c, CyanColour, names.Cyan);
    d.WeftColours[1] = NewWeftYarn(dm, 1, c, MagentaColour, names.Magenta);
    d.WeftColours[2] = NewWeftYarn(dm, 2, c, YellowColour, names.Yellow);
    for (int i = 3; i < 16; ++i) NewWeftYarn(dm, i, c, d.WeftColours[std::size_t(i)], names.White);
    InitDesignStripsMultiColour(dm);
  }
}

// An unknown index gives an empty matrix, which both the preview and the dobby builder accept.
TMatrix DobbyPresetWeave(int index) {
  TMatrix m;
  switch (index) {
    case 0:
      m.assign(4, std::vector<std::uint8_t>(4));
      // Alternates along rows and columns, a plain weave: row 0 is 0 1 0 1 and row 1 is 1 0 1 0.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[std::size_t(i)][std::size_t(j)] = std::uint8_t((i + j) % 2);
      break;
    case 1:
    case 2: {
      // The 2/2 twill, and the double twill that doubles each of its cells.
      static constexpr std::uint8_t twill[4][4] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}};
      const int scale = index == 1 ? 1 : 2;
      m.assign(std::size_t(4 * scale), std::vector<std::uint8_t>(std::size_t(4 * scale)));
      // Dividing by the scale repeats each twill cell scale times both ways: at scale 2, cell (5,
      // 2) reads twill[2][1], which is 0.
      for (int i = 0; i < 4 * scale; ++i)
        for (int j = 0; j < 4 * scale; ++j) m[std::size_t(i)][std::size_t(j)] = twill[i / scale][j / scale];
      break;
    }
    default:
      break;
  }
  return m;
}

bool DobbyPreviewCellWhite(const TMatrix& weave, int row, int column) {
  if (weave.empty() || weave[0].empty()) return false;
  // The weave repeats endlessly: row 5 of a four-row weave reads row 1. Row and column are
  // expected to be non-negative.
  const auto& line = weave[std::size_t(row) % weave.size()];
  // Rows may differ in length, so each is checked before the modulo, which would otherwise divide
  // by zero.
  if (line.empty()) return false;
  return line[std::size_t(column) % line.size()] != 0;
}

// The weave must not be the document's own WeaveMatrix or PegPlan, since ClearOldFabric empties
// both before the weave is read.
void BuildBlankDobbyFabric(TDM& dm, const TNewFabricContexture& c, const TMatrix& weave, const std::string& yarnName) {
  auto& d = dm.Doc();
  ClearOldFabric(dm);
  const auto picks = std::int32_t(std::min<std::size_t>(weave.size(), MaxSequenceEntries));
  // The first row decides the width. Sizes above the limits are cut, and an empty weave gives 0
  // picks and 0 shafts.
  const auto shafts = std::int32_t(std::min<std::size_t>(weave.empty() ? 0 : weave[0].size(), MaxCardShafts));
  d.ShaftCount = shafts;
  d.PegPlanPicks = picks;
  d.DraftingRepeat = shafts;
  // The plan gets its full size first; where a weave row is shorter than the first, the remaining
  // cells stay as ResizeMatrix made them.
  ResizeMatrix(d.PegPlan, picks, shafts);
  for (std::int32_t p = 0; p < picks; ++p)
    for (std::int32_t s = 0; s < shafts && std::size_t(s) < weave[std::size_t(p)].size(); ++s)
      d.PegPlan[std::size_t(p)][std::size_t(s)] = weave[std::size_t(p)][std::size_t(s)];
  SetContexture(d, c);
  // Every slot gets a yarn under the same name, each in its own palette colour.
  for (int i = 0; i < 16; ++i) {
    NewWarpYarn(dm, i, c, d.WarpColours[std::size_t(i)], yarnName);
    NewWeftYarn(dm, i, c, d.WeftColours[std::size_t(i)], yarnName);
  }
}
