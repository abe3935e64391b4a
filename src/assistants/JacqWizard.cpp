// The jacquard assistant's generation of the warp and weft patterns.
#include "assistants/JacqWizard.h"

#include <algorithm>
#include <span>

#include "assistants/SequenceParsers.h"
#include "document/DM.h"
#include "document/DesignStripInit.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

namespace {

// In a weft list this value stands for no weft instead of a layer number, so it is left out when
// the highest lat is sought.
constexpr std::uint8_t NoWeft = 255;
constexpr int Slots = MaxJacquardLayers;  // lat slots of a pick, warp slots of an end

int DesignColours(const TFabricDocument& d) { return std::clamp(d.DesignColourCount, 0, MaxDesignColours); }

// Kind 4 is the colour shade design, whose colours come from the separation data instead of the
// design image.
bool Shade(const TFabricDocument& d) { return d.JacquardFabricKind == 4; }

// The colour of a design cell (x, map row y): the low byte of the separated layer for a colour shade design.
int CellColour(const TFabricDocument& d, int x, int y) {
  if (!Shade(d)) return d.DesignImage->GetByte(x, y);
  // The separation pixels are indexed by column first, then row; a cell outside them counts as
  // colour 0.
  if (std::size_t(x) < d.SeparationPixels.size() && std::size_t(y) < d.SeparationPixels[std::size_t(x)].size())
    return d.SeparationPixels[std::size_t(x)][std::size_t(y)] & 0xFF;
  return 0;
}

// The priority colour first, then every other design colour ascending.
std::vector<int> ProcessingOrder(int priority, int colours) {
  // With priority 2 of 4 colours the order is 2, 0, 1, 3. A priority outside the design's colours
  // is ignored and the order is simply ascending.
  std::vector<int> order;
  if (priority >= 0 && priority < colours) order.push_back(priority);
  for (int c = 0; c < colours; ++c)
    if (c != priority) order.push_back(c);
  return order;
}

// The slots of one pick or end: the first present colour's list in typed
// order, then for each later colour only the layers it needs more of, lowest
// first and the no-weft mark last. At most ten slots.
std::vector<std::uint8_t> PlaceLayers(const std::vector<int>& order, const std::array<bool, 256>& present,
                                      const std::array<std::array<std::int32_t, MaxJacquardLayers>, MaxDesignColours>& lists,
                                      const std::array<std::int32_t, MaxDesignColours>& lengths) {
  // If the first present colour lists 0, 1 and the next 1, 1, 2, the first two slots are 0 and 1;
  // the second colour then needs one more 1 and a 2, giving 0, 1, 1, 2. Colours share a layer
  // where they can instead of each adding its whole list.
  std::vector<std::uint8_t> slots;
  std::array<int, 256> placed{};
  bool first = true;
  for (int c : order) {
    if (!present[std::size_t(c)]) continue;
    const int n = std::clamp(lengths[std::size_t(c)], 0, MaxJacquardLayers);
    const auto list = std::span(lists[std::size_t(c)]).first(std::size_t(n));
    auto place = [&](std::int32_t layer) {
      if (int(slots.size()) >= Slots) return;
      slots.push_back(std::uint8_t(layer));
      ++placed[std::size_t(layer)];
    };
    if (first) {
      for (auto layer : list) place(layer);
      // Cleared even when the list was empty, so the next colour is then placed in ascending layer
      // order, not in typed order.
      first = false;
      continue;
    }
    std::array<int, 256> need{};
    for (auto layer : list) ++need[std::size_t(layer & 0xFF)];
    // A later colour adds only layers 0 to 15 and the no-weft mark; other values in its list take
    // no slot.
    for (int layer = 0; layer < 16; ++layer)
      while (placed[std::size_t(layer)] < need[std::size_t(layer)] && int(slots.size()) < Slots) place(layer);
    while (placed[NoWeft] < need[NoWeft] && int(slots.size()) < Slots) place(NoWeft);
  }
  return slots;
}

// Reads the typed lists into the document. Entries beyond a new, shorter list stay in the array,
// so the stored length decides how much of it is valid.
void ReadColourLists(TFabricDocument& d, const TJacqWizardValues& v) {
  const int n = std::min<int>(int(v.Rows.size()), MaxDesignColours);
  for (int c = 0; c < n; ++c) {
    const auto warp = ReadSequenceVariant(v.Rows[std::size_t(c)].Warp, SequenceVariants::JacquardWarp);
    const auto weft = ReadSequenceVariant(v.Rows[std::size_t(c)].Weft, SequenceVariants::JacquardWeft);
    auto& wl = d.DesignColourWarpPatterns[std::size_t(c)];
    auto& fl = d.DesignColourWeftPatterns[std::size_t(c)];
    for (std::size_t k = 0; k < warp.Values.size(); ++k) wl[k] = warp.Values[k];
    for (std::size_t k = 0; k < weft.Values.size(); ++k) fl[k] = weft.Values[k];
    d.DesignColourWarpPatternLengths[std::size_t(c)] = std::int32_t(warp.Values.size());
    d.DesignColourWeftPatternLengths[std::size_t(c)] = std::int32_t(weft.Values.size());
  }
}

void StorePriorities(TFabricDocument& d, const TJacqWizardValues& v) {
  // The assistant counts priorities from 1, the document from 0.
  d.WarpPriority = std::clamp(v.WarpPriority, 1, JacqWizardMaxPriority) - 1;
  d.WeftPriority = std::clamp(v.WeftPriority, 1, JacqWizardMaxPriority) - 1;
}

void GeneratePatterns(TDM& dm, const TJacqWizardValues& v) {
  auto& d = dm.Doc();
  // The strips are set up first, since the loops below fill their slots and give up when a strip
  // holds no data.
  InitDesignStripsSingleColour(dm);
  ReadColourLists(d, v);
  StorePriorities(d, v);
  const int colours = DesignColours(d);
  // Starting at -1 makes empty lists end as one layer: max(1, -1 + 1) is 1, while a highest lat of
  // 2 gives 3 layers.
  int topLat = -1, topWarp = -1;
  for (int c = 0; c < colours; ++c) {
    for (int k = 0; k < std::clamp(d.DesignColourWeftPatternLengths[std::size_t(c)], 0, MaxJacquardLayers); ++k)
      if (d.DesignColourWeftPatterns[std::size_t(c)][std::size_t(k)] != NoWeft)
        topLat = std::max(topLat, d.DesignColourWeftPatterns[std::size_t(c)][std::size_t(k)]);
    for (int k = 0; k < std::clamp(d.DesignColourWarpPatternLengths[std::size_t(c)], 0, MaxJacquardLayers); ++k)
      topWarp = std::max(topWarp, d.DesignColourWarpPatterns[std::size_t(c)][std::size_t(k)]);
  }
  // The layer counts are stored before the check for raster data, so they follow the typed lists
  // even when no strip can be filled.
  d.JacquardWeftLayers = std::max(1, topLat + 1);
  d.JacquardWarpLayers = std::max(1, topWarp + 1);
  if (!RasterHoldsData(d.DesignImage.get()) || !RasterHoldsData(d.DesignPickStrip.get()) ||
      !RasterHoldsData(d.DesignEndStrip.get()))
    return;
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  const auto weftOrder = ProcessingOrder(d.WeftPriority, colours);
  const auto warpOrder = ProcessingOrder(d.WarpPriority, colours);
  TZDataBitMap& picks = *d.DesignPickStrip;
  for (int y = 0; y < h; ++y) {
    // Colours present anywhere in this row: a pick crosses the whole width, so its slots have to
    // serve all of them. The loop over the ends does the same for each column.
    std::array<bool, 256> present{};
    for (int x = 0; x < w; ++x) present[std::size_t(CellColour(d, x, y))] = true;
    const auto slots = PlaceLayers(weftOrder, present, d.DesignColourWeftPatterns, d.DesignColourWeftPatternLengths);
    // One no-weft mark among the slots empties the whole pick: slot 0 gets the empty pick code,
    // the others the end code, and lats placed beside the mark are dropped.
    const bool noWeft = std::find(slots.begin(), slots.end(), NoWeft) != slots.end();
    // All ten slots are written, so no code from before remains after the last used one.
    for (int i = 0; i < Slots; ++i) {
      std::uint8_t code = StripCodeEnd;
      if (noWeft) code = i == 0 ? EmptyPickCode : StripCodeEnd;
      else if (i < int(slots.size())) code = std::uint8_t(LatCodeBase + slots[std::size_t(i)]);
      picks.SetByte(i, y, code);
    }
  }
  TZDataBitMap& ends = *d.DesignEndStrip;
  for (int x = 0; x < w; ++x) {
    std::array<bool, 256> present{};
    for (int y = 0; y < h; ++y) present[std::size_t(CellColour(d, x, y))] = true;
    const auto slots = PlaceLayers(warpOrder, present, d.DesignColourWarpPatterns, d.DesignColourWarpPatternLengths);
    for (int i = 0; i < Slots; ++i)
      ends.SetByte(x, i, i < int(slots.size()) ? std::uint8_t(WarpCodeBase + slots[std::size_t(i)]) : StripCodeEnd);
  }
}

// Step that follows the generation whatever became of it.
void ApplyDensities(TDM& dm, TJacqWizardValues& v) {
  auto& d = dm.Doc();
  if (RasterHoldsData(d.DesignPickStrip.get())) {
    TZDataBitMap& picks = *d.DesignPickStrip;
    const auto runs = ReadSequenceVariant(v.Density, SequenceVariants::JacquardDensity);
    const int h = picks.Height();
    // A density text longer than the design is cut off; a shorter one leaves the density of the
    // upper picks as it was.
    const int n = std::min<int>(int(runs.Values.size()), h);
    // The first pick is the bottom row.
    for (int k = 0; k < n; ++k)
      picks.SetByte(PickStripDensityColumn, h - 1 - k, std::uint8_t(StripMarkBase + runs.Values[std::size_t(k)]));
  }
  // The shown counts are raised to what the patterns use but not lowered to it: 2 typed with 3 in
  // use gives 3, while 4 typed stays 4, within the assistant's limit.
  v.Warps = std::clamp(std::max(v.Warps, d.JacquardWarpLayers), 1, JacqWizardMaxLayers);
  v.Lats = std::clamp(std::max(v.Lats, d.JacquardWeftLayers), 1, JacqWizardMaxLayers);
  // Built last, when the lat codes and densities are both in the strip.
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
}

}  // namespace

TJacqWizardValues LoadJacqWizard(const TDM& dm) {
  const auto& d = dm.Doc();
  TJacqWizardValues v;
  const int colours = DesignColours(d);
  // Without an allocated image the palette is empty, and the rows keep their default colour.
  const TPalArray palette = d.DesignImage && d.DesignImage->Allocated() ? d.DesignImage->GetPalette() : TPalArray{};
  for (int c = 0; c < colours; ++c) {
    TJacqWizardRow row;
    if (Shade(d)) {
      if (std::size_t(c) < d.SeparationPalette.size()) {
        const auto& q = d.SeparationPalette[std::size_t(c)];
        row.Colour = RGBColor(q.Red, q.Green, q.Blue);
      } else {
        // A colour beyond the separation palette repeats the row before it; only the first row has
        // none before it and becomes black.
        row.Colour = c > 0 ? v.Rows.back().Colour : RGBColor(0, 0, 0);
      }
    } else if (std::size_t(c) < palette.size()) {
      const auto& p = palette[std::size_t(c)];
      row.Colour = RGBColor(p.Red, p.Green, p.Blue);
    }
    auto list = [&](const auto& values, std::int32_t length) {
      // The stored length is limited to the array, so a damaged count cannot reach past the list.
      const auto n = std::size_t(std::clamp(length, 0, MaxJacquardLayers));
      return FoldStoredList(std::span(values).first(n), d.ColourLetters, values[0]);
    };
    row.Warp = list(d.DesignColourWarpPatterns[std::size_t(c)], d.DesignColourWarpPatternLengths[std::size_t(c)]);
    row.Weft = list(d.DesignColourWeftPatterns[std::size_t(c)], d.DesignColourWeftPatternLengths[std::size_t(c)]);
    v.Rows.push_back(std::move(row));
  }
  if (RasterHoldsData(d.DesignPickStrip.get()) && d.DesignPickStrip->Width() > PickStripDensityColumn) {
    const TZDataBitMap& picks = *d.DesignPickStrip;
    std::vector<std::uint8_t> densities;
    // Read from the bottom row up, the order in which ApplyDensities writes them back; the mark
    // base is taken off and the rest kept within 0 to 15.
    for (int y = picks.Height() - 1; y >= 0; --y)
      densities.push_back(std::uint8_t(std::clamp(int(picks.GetByte(PickStripDensityColumn, y)) - StripMarkBase, 0, 15)));
    v.Density = FoldSequenceRuns(densities, d.ColourLetters, SingleRunText(densities.empty() ? 0 : densities[0], d.ColourLetters));
  } else {
    // Without a density column the text is a single run over the design's height: 300 rows give
    // 300A.
    const int picks = d.DesignImage && d.DesignImage->Allocated() ? d.DesignImage->Height() : 0;
    v.Density = std::to_string(picks) + "A";
  }
  for (int n = 0; n < 16; ++n) v.Regulators[std::size_t(n)] = d.LatRegulatorFlags[std::size_t(n)] != 0;
  v.Warps = std::clamp(d.JacquardWarpLayers, 1, JacqWizardMaxLayers);
  v.Lats = std::clamp(d.JacquardWeftLayers, 1, JacqWizardMaxLayers);
  v.WarpPriority = std::clamp(d.WarpPriority + 1, 1, JacqWizardMaxPriority);
  v.WeftPriority = std::clamp(d.WeftPriority + 1, 1, JacqWizardMaxPriority);
  return v;
}

std::string StraightPatternText(int count) {
  std::string s;
  // One run of a single thread per layer, in letter order: a count of 3 gives 1A1B1C.
  for (int k = 0; k < std::clamp(count, 0, JacqWizardMaxLayers); ++k) s += "1" + std::string(1, char('A' + k));
  return s;
}

void ApplyJacqWizard(TDM& dm, TJacqWizardValues& values) {
  // A failure can come after some lists or strips have already changed, so the densities, the lat
  // table and the modified flag are brought up to date before the exception goes on to the caller.
  try {
    GeneratePatterns(dm, values);
  } catch (...) {
    ApplyDensities(dm, values);
    dm.SetModified(true);
    throw;
  }
  ApplyDensities(dm, values);
  dm.SetModified(true);
}

// Stores the values without generating the strips again. The result tells the caller whether the
// fabric kind changed.
bool StoreJacqWizard(TDM& dm, const TJacqWizardValues& values) {
  auto& d = dm.Doc();
  ReadColourLists(d, values);
  for (int n = 0; n < 16; ++n) d.LatRegulatorFlags[std::size_t(n)] = values.Regulators[std::size_t(n)] ? 1 : 0;
  StorePriorities(d, values);
  // The typed counts are taken as they are, within the limits, even where the lists use fewer or
  // more layers.
  d.JacquardWarpLayers = std::clamp(values.Warps, 1, JacqWizardMaxLayers);
  d.JacquardWeftLayers = std::clamp(values.Lats, 1, JacqWizardMaxLayers);
  const int before = d.JacquardFabricKind;
  const bool several = d.JacquardWarpLayers > 1 || d.JacquardWeftLayers > 1;
  // Kind 4 is kept whatever the counts. Otherwise more than one warp or lat makes kind 1, and kind
  // 1 falls back to 0 when a single warp and lat remain; other kinds with single layers stay.
  if (d.JacquardFabricKind != 4 && several) d.JacquardFabricKind = 1;
  else if (d.JacquardFabricKind == 1 && !several) d.JacquardFabricKind = 0;
  dm.SetModified(true);
  return d.JacquardFabricKind != before;
}
