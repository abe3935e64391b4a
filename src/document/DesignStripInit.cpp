// New strips of a point paper. Strips keep the design's row order (row 0 on top).
#include "document/DesignStripInit.h"

#include <algorithm>
#include <random>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"

namespace {

// The strip codes: a lat, a warp, the end column's mark, an empty cell.
constexpr std::uint8_t StripInitLat = 200;
// These codes are also positions in the palette from BuildStripPalette, where warp colours start
// at 100, weft colours at 200 and marks at 230. Change both together.
constexpr std::uint8_t StripInitWarp = 100;
constexpr std::uint8_t StripInitMark = 230;
constexpr std::uint8_t StripInitEmpty = 255;

std::shared_ptr<TZDataBitMap> NewStripInitMap(int w, int h, const TPalArray& palette, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, palette);
  m->FillBytes(fill);
  return m;
}

// lats may be at most 10, since columns 10 and 11 carry the mark, and warps at most the 10 rows of
// the end strip. With 4 lats each row gets codes 200 to 203 and the other cells stay empty.
void InitStripsOfDesign(TDM& dm, int lats, int warps, bool recreateTowel) {
  auto& d = dm.Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  const TPalArray palette = BuildStripPalette(dm, true);
  d.DesignPickStrip = NewStripInitMap(12, h, palette, StripInitEmpty);
  for (int r = 0; r < h; ++r) {
    for (int i = 0; i < lats; ++i) d.DesignPickStrip->SetByte(i, r, std::uint8_t(StripInitLat + i));
    d.DesignPickStrip->SetByte(10, r, StripInitMark);
    d.DesignPickStrip->SetByte(11, r, StripInitMark);
  }
  d.DesignEndStrip = NewStripInitMap(w, 10, palette, StripInitEmpty);
  for (int e = 0; e < w; ++e)
    for (int i = 0; i < warps; ++i) d.DesignEndStrip->SetByte(e, i, std::uint8_t(StripInitWarp + i));
  // This comes last because the lat table is built from the pick strip made above.
  FinishNewDesignStrips(dm, recreateTowel);
}

}  // namespace

// The pick strip must be in place before the call. The value 10 matches the strips made above: 10
// lat columns before the two mark columns, and 10 end rows.
void FinishNewDesignStrips(TDM& dm, bool recreateTowel) {
  auto& d = dm.Doc();
  d.EndStripRows = 10;
  d.PickStripLats = 10;
  // With recreateTowel the layer image and its rows both go; without it only an image that holds
  // data is dropped and TowelLayerRows is kept.
  if (recreateTowel) {
    d.TowelLayerImage.reset();
    d.TowelLayerRows.clear();
  } else if (d.TowelLayerImage && RasterHoldsData(d.TowelLayerImage.get())) {
    d.TowelLayerImage.reset();
  }
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
}

// Entries are written blue, green, red. Positions that no step fills keep their default.
TPalArray BuildStripPalette(const TDM& dm, bool withRed) {
  const auto& d = dm.Doc();
  TPalArray p(256);
  const auto& sys = SystemPaletteEntries();
  for (std::size_t i = 0; i < std::min<std::size_t>(64, sys.size()); ++i) p[i] = sys[i];
  // Entries 64 to 99 differ from call to call, so strips meant to share colours must share one
  // palette, as InitStripsOfDesign does.
  std::mt19937 rng(std::random_device{}());
  for (int i = 64; i < 100; ++i)
    p[std::size_t(i)] = TPalEntry{std::uint8_t(rng() % 255), std::uint8_t(rng() % 255), std::uint8_t(rng() % 255), 0};
  for (int k = 0; k < 16; ++k) {
    const TColor w = d.WarpColours[std::size_t(k)], f = d.WeftColours[std::size_t(k)];
    p[std::size_t(100 + k)] = TPalEntry{BlueOf(w), GreenOf(w), RedOf(w), 0};
    p[std::size_t(200 + k)] = TPalEntry{BlueOf(f), GreenOf(f), RedOf(f), 0};
    p[std::size_t(230 + k)] = StripMarkColour(k);
  }
  if (withRed) p[253] = TPalEntry{0, 0, 255, 0};
  p[254] = TPalEntry{255, 0, 0, 0};
  p[255] = TPalEntry{255, 255, 255, 0};
  return p;
}

// Uses lat code 200 and warp code 100 alone, and clears the towel rows.
void InitDesignStripsSingleColour(TDM& dm) { InitStripsOfDesign(dm, 1, 1, true); }

// Uses lat codes 200 to 203 and warp codes 100 and 101, and keeps the towel rows.
void InitDesignStripsMultiColour(TDM& dm) { InitStripsOfDesign(dm, 4, 2, false); }
