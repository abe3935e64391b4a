/*
 * Builds and edits the towel layer, a two-column raster with one row a design line, and decides
 * which towel commands are enabled. Switching the mode on makes a layer when none exists, with its
 * palette drawn from the document's yarn colours and a seed. Column 0 carries the zone mark that
 * inversion toggles, and column 1 the start mark. Changes to the layer mark the document modified
 * and then have the observers redraw the weft pattern view.
 */
#include "jacquard/TowelModeRules.h"

#include <algorithm>
#include <random>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

// Zone marks of the towel layer: no loops yet, and the start colour column.
constexpr std::uint8_t TowelNoLoops = 255;
constexpr std::uint8_t TowelStartMark = 230;
constexpr std::uint8_t TowelOtherZone = 254;

// Palette entries store blue first, hence the reversed order.
TPalEntry EntryOf(TColor c) { return TPalEntry{BlueOf(c), GreenOf(c), RedOf(c), 0}; }

}  // namespace

TPalArray BuildTowelPalette(const TFabricDocument& d, std::uint32_t seed) {
  TPalArray p(256);
  const auto& system = SystemPaletteEntries();
  for (std::size_t i = 0; i < std::min<std::size_t>(64, system.size()); ++i) p[i] = system[i];
  // The same seed gives the same 36 colours again, so a layer's palette can be reproduced.
  std::mt19937 random(seed);
  for (int i = 64; i < 100; ++i) {
    // Red, green and blue drawn one after the other, each from 0..254.
    const auto r = std::uint8_t(random() % 255), g = std::uint8_t(random() % 255), b = std::uint8_t(random() % 255);
    p[std::size_t(i)] = TPalEntry{b, g, r, 0};
  }
  for (int k = 0; k < 16; ++k) {
    p[std::size_t(100 + k)] = EntryOf(d.WarpColours[std::size_t(k)]);
    p[std::size_t(200 + k)] = EntryOf(d.WeftColours[std::size_t(k)]);
    // The layer's bytes are indexes into this palette, so the start mark 230 shows as strip mark
    // colour 0.
    p[std::size_t(230 + k)] = StripMarkColour(k);
  }
  p[254] = TPalEntry{255, 0, 0, 0};
  p[255] = TPalEntry{255, 255, 255, 0};
  return p;
}

bool InitTowelMode(TDM& dm, std::uint32_t seed) {
  auto& d = dm.Doc();
  if (RasterHoldsData(d.TowelLayerImage.get()) && UI().Ask(LangText("IDS_191"), TMsgButtons::YesNo) != TAnswer::Yes)
    return false;
  const int lines = RasterHoldsData(d.DesignImage.get()) ? d.DesignImage->Height() : 0;
  if (lines < 1) return false;
  auto layer = std::make_shared<TZDataBitMap>();
  layer->AllocateInMemory(2, lines, pf8bit, false, BuildTowelPalette(d, seed));
  layer->FillBytes(TowelNoLoops);
  for (int y = 0; y < lines; ++y) {
    layer->SetByte(0, y, TowelNoLoops);
    layer->SetByte(1, y, TowelStartMark);
  }
  d.TowelLayerImage = std::move(layer);
  // One loop flag per lat of each line, none set.
  d.TowelLayerRows.assign(std::size_t(lines), {});
  dm.SetModified(true);
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawWeftPatternView(); });
  return true;
}

// The document counts as modified only when the switch really changes. Without a design no layer
// can be made, yet the mode stays on.
void SetTowelMode(TDM& dm, bool on, std::uint32_t seed) {
  auto& d = dm.Doc();
  if (d.TowelMode != on) dm.SetModified(true);
  d.TowelMode = on;
  if (on && !d.TowelLayerImage) InitTowelMode(dm, seed);
}

bool InvertTowelZones(TDM& dm) {
  TZDataBitMap* layer = dm.Doc().TowelLayerImage.get();
  if (!RasterHoldsData(layer) || layer->Width() < 1) return false;
  // Any mark other than 255 becomes 255, so inverting twice restores only the marks 254 and 255.
  // Column 1 is not touched.
  for (int y = 0; y < layer->Height(); ++y)
    layer->SetByte(0, y, layer->GetByte(0, y) == TowelNoLoops ? TowelOtherZone : TowelNoLoops);
  dm.SetModified(true);
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawWeftPatternView(); });
  return true;
}

bool TTowelRules::ModeEnabled(const TFabricDocument& d) { return d.JacquardWarpLayers > 1; }

// This can only switch the mode off; going back to several warps does not bring it on again.
void TTowelRules::FollowWarpLayers(TFabricDocument& d) {
  if (d.JacquardWarpLayers <= 1) d.TowelMode = false;
}

bool TTowelRules::InitEnabled(const TFabricDocument& d) { return d.TowelMode && d.DesignPickStrip; }
bool TTowelRules::InvertEnabled(const TFabricDocument& d) { return RasterHoldsData(d.TowelLayerImage.get()); }
bool TTowelRules::LoopHeightEnabled(const TFabricDocument& d) { return d.TowelMode; }
bool TTowelRules::CreelTableEnabled(const TFabricDocument& d) { return !d.JacquardMode; }
