/*
 * Decides which jacquard commands the open fabric allows, and carries out the automatic lattage,
 * the repeat synchronisation and the two conversions. The rules just read the document, while the
 * commands change it and then notify the observers so that the views redraw. The lattage and the
 * conversions test their condition, ask the user and only then touch the fabric; the
 * synchronisation asks nothing. The weft pattern is stored top-down and the lat table bottom-up,
 * so code that fills both must flip the line number.
 */
#include "jacquard/JacquardDesignRules.h"

#include <algorithm>
#include <string>

#include "document/DM.h"
#include "document/DesignStripInit.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

constexpr int MaxAutomaticLats = 10;
// Codes of the weft pattern: a lat, no lat.
constexpr std::uint8_t AutoLatBase = 200;
// These two values equal LatCodeBase and StripCodeEnd in JacquardDesign.h, which reads the same
// strip; the two places must stay in step.
constexpr std::uint8_t AutoNoLat = 255;
// The weft pattern's lat columns; the density column and the selvedge
// column after them keep their codes.
constexpr int PickStripLatColumns = 10;

// A matrix grown to rows x columns whose new cells repeat the old ones.
void RepeatMatrix(TMatrix& m, int oldRows, int oldColumns, int rows, int columns) {
  if (oldRows < 1 || oldColumns < 1) return;
  // Growing to the larger of both sizes keeps each old cell readable during the copy; a side that
  // has to shrink is cut afterwards. With 2 old rows, row 5 is filled from row 1.
  ResizeMatrix(m, std::max(rows, oldRows), std::max(columns, oldColumns), 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (r >= oldRows || c >= oldColumns) m[std::size_t(r)][std::size_t(c)] = m[std::size_t(r % oldRows)][std::size_t(c % oldColumns)];
  m.resize(std::size_t(rows));
  for (auto& row : m) row.resize(std::size_t(columns));
}

void RedrawConvertedFabric(TDM& dm) {
  dm.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

}  // namespace

// A missing design is refused for kind 3 just like one that is not 24-bit. Kinds other than 3 and
// 4 are never refused here.
const char* JacquardKindRefusal(const TFabricDocument& d, int kind) {
  if (kind == 3 && !(d.DesignImage && d.DesignImage->PixelFormat() == pf24bit)) return "This is not a True-colors picture !";
  if (kind == 4 && d.SeparationPalette.empty()) return "This is not a color shaded picture !";
  return nullptr;
}

bool TJacquardDesignRules::DesignAllocated(const TFabricDocument& d) { return RasterHoldsData(d.DesignImage.get()); }
bool TJacquardDesignRules::CardAllocated(const TFabricDocument& d) { return RasterHoldsData(d.FinalWeaveMap.get()); }

bool TJacquardDesignRules::AutomaticLattageEnabled(const TFabricDocument& d) {
  return d.DesignColourCount <= MaxAutomaticLats && d.WarpColourUsageMap && d.WeftColourUsageMap;
}

bool TJacquardDesignRules::CustomLattageEnabled(const TFabricDocument& d) { return RasterHoldsData(d.DesignPickStrip.get()); }

// Three answers: no value without a design, otherwise true or false. A caller must test for the
// empty case before reading the bool.
std::optional<bool> TJacquardDesignRules::LattageStatisticsEnabled(const TFabricDocument& d) {
  if (!d.DesignImage) return std::nullopt;
  return d.DesignImage->Allocated() && d.DesignImage->ColorCount() < 254 && d.DesignPickStrip && d.DesignEndStrip;
}

bool TJacquardDesignRules::JacquardOnly(const TFabricDocument& d) { return d.JacquardMode; }
bool TJacquardDesignRules::DobbyOnly(const TFabricDocument& d) { return !d.JacquardMode; }

bool RunAutomaticLattage(TDM& dm) {
  if (!TJacquardDesignRules::AutomaticLattageEnabled(dm.Doc())) return false;
  if (UI().Ask(LangText("IDS_192"), TMsgButtons::YesNo) != TAnswer::Yes) return false;
  InitDesignStripsSingleColour(dm);
  auto& d = dm.Doc();
  // Fetched after the strips are initialised, since a pointer taken earlier could refer to a strip
  // that has been replaced.
  TZDataBitMap* strip = d.DesignPickStrip.get();
  const TZDataBitMap* usage = d.WeftColourUsageMap.get();
  if (!RasterHoldsData(strip)) return false;
  const int h = strip->Height();
  // Leaves at least the strip's last column out of the lats: a strip 12 wide gives 10 lat columns,
  // one 8 wide gives 7.
  const int latColumns = std::min(PickStripLatColumns, strip->Width() - 1);
  // With no usage data the count is 0, so the colour loop below ends before it reads the map and
  // each line stays without lats.
  const int colours = RasterHoldsData(usage) ? usage->Width() : 0;
  d.LatTable.assign(std::size_t(h), {});
  for (int i = 0; i < h; ++i) {
    std::uint8_t* row = strip->Rows()[std::size_t(i)];
    std::fill(row, row + std::max(latColumns, 0), AutoNoLat);
    // Strip row 0 is the top line, lat table entry 0 the bottom one: with 100 lines, row 0 fills
    // entry 99.
    auto& lats = d.LatTable[std::size_t(h - 1 - i)];
    // Line i uses colour j when its usage row holds j in column (count - 1 - j).
    for (int j = 0; j < colours && i < usage->Height(); ++j) {
      // The usage columns run backwards: with 5 colours, colour 0 is looked up in column 4 and
      // colour 4 in column 0.
      const int column = d.DesignColourCount - 1 - j;
      if (column < 0 || column >= usage->Width() || usage->GetByte(column, i) != j) continue;
      // A line that has filled its lat columns drops its remaining, higher colours, so no code
      // runs into the columns after them.
      if (int(lats.size()) >= std::min(latColumns, MaxAutomaticLats)) break;
      // The list's size is the next free column, so the code must be written before the push. A
      // line using colours 1 and 3 gets codes 201, 203, then 255, and the lats 1, 3.
      row[lats.size()] = std::uint8_t(AutoLatBase + j);
      lats.push_back(j);
    }
  }
  const int n = std::clamp(d.DesignColourCount, 0, MaxDesignColours);
  for (int c = 0; c < n; ++c) {
    d.DesignColourWeftPatterns[std::size_t(c)][0] = c;
    d.DesignColourWeftPatternLengths[std::size_t(c)] = 1;
  }
  d.JacquardWeftLayers = d.DesignColourCount;
  dm.SetModified(true);
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawWeftPatternView(); });
  return true;
}

void SynchroniseWeaveRepeats(TDM& dm) {
  auto& d = dm.Doc();
  dm.TakeUndoSnapshot();
  // The sizes before any change; the copying below needs them to know which block of the peg plan
  // and of the card to repeat.
  const int oldEnds = d.DraftingRepeat, oldPicks = d.PegPlanPicks;
  dm.RepeatDrafting();
  // The drafting is only lengthened here: with 8 ends and a warp repeat of 20 it becomes 20, while
  // 24 ends stay 24.
  if (d.DraftingRepeat < d.WarpRepeat) {
    dm.RepeatDrafting();
    d.DraftingRepeat = std::min(d.WarpRepeat, MaxSequenceEntries);
    dm.RepeatDrafting();
  }
  // The shorter of the two follows the longer: a peg plan of 12 picks takes a weft repeat of 8 up
  // to 12, and a weft repeat of 12 takes a peg plan of 8 up to 12.
  if (d.PegPlanPicks >= d.WeftRepeat) {
    dm.RepeatWeftSequence();
    d.WeftRepeat = std::min(d.PegPlanPicks, MaxSequenceEntries);
    dm.RepeatWeftSequence();
  } else {
    const int picks = std::min(d.WeftRepeat, MaxSequenceEntries);
    ResizeMatrix(d.PegPlan, picks, std::max(d.ShaftCount, 0), 1);
    // Going upwards lets rows already copied serve as sources: with 4 old picks, row 8 copies row
    // 4, itself a copy of row 0. The minimum of 1 stops a row from copying itself when there were
    // no picks.
    for (int p = std::max(oldPicks, 1); p < picks; ++p) d.PegPlan[std::size_t(p)] = d.PegPlan[std::size_t(p - std::max(oldPicks, 1))];
    d.PegPlanPicks = picks;
  }
  // A dobby weave follows its peg plan and drafting; a jacquard card has
  // none and is repeated over the longer repeats itself.
  if (d.JacquardMode) RepeatMatrix(d.WeaveMatrix, oldPicks, oldEnds, d.PegPlanPicks, d.DraftingRepeat);
  else dm.ComposeWeaveMatrix();
  dm.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
    o.TechnicalSectionResize();
  });
}

bool ConvertJacquardToDobby(TDM& dm) {
  if (!dm.Doc().JacquardMode) return false;
  if (UI().Ask("Voulez-vous réellement Convertir le dessin Jacquard en armuré?", TMsgButtons::YesNo) != TAnswer::Yes)
    return false;
  // Taken after the Yes, so a refusal leaves no undo step, and before the conversion, so the
  // snapshot holds the jacquard fabric.
  dm.TakeConversionUndoSnapshot();
  dm.JacquardToDobby(true);
  // The shaft count must be read after the conversion, which is what produces it.
  UI().ShowMessage(std::to_string(dm.Doc().ShaftCount) + " cadres générés ");
  RedrawConvertedFabric(dm);
  return true;
}

bool ConvertDobbyToJacquard(TDM& dm) {
  if (dm.Doc().JacquardMode) return false;
  if (UI().Ask("Voulez-vous réellement Convertir le tissu Armuré en tissu Jacquard?", TMsgButtons::YesNo) != TAnswer::Yes)
    return false;
  dm.TakeConversionUndoSnapshot();
  dm.DobbyToJacquard();
  RedrawConvertedFabric(dm);
  return true;
}
