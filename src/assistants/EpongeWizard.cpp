/*
 * Generates a terry fabric from a jacquard design by filling its strips, towel marks and cell
 * weaves from a small table of base weaves. GenerateTerry runs the steps in a fixed order: layer
 * counts, colour usage maps and strips first, then towel mode, the layout, the cell weaves and at
 * last the lat table. The layout step reads the warp count and usage map left in the document by
 * the earlier steps. Layout and cell weaves use the same base weave, so loop marks and pile weaves
 * belong together.
 */
#include "assistants/EpongeWizard.h"

#include <algorithm>
#include <memory>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/DesignStrips.h"
#include "jacquard/JacquardDesign.h"

namespace {

using TTerryRow = std::array<std::uint8_t, TerryBaseWeaveWidth>;
constexpr std::uint8_t TerryM = TerryLoopMark;

// Each row is one pick. WriteTerryCellWeaves takes columns 0 and 2 for the ground warp, 1 for a
// front pile and 3 for a back pile; column 4 is read only for the loop marks. TerryPatternLats
// limits those marks to the first four rows, even for the weave of eight picks.
const std::array<TTerryBaseWeave, TerryBaseWeaveCount> TerryBaseWeaves = {{
    {3, {TTerryRow{255, 0, 0, 255, TerryM}, TTerryRow{0, 255, 255, 0, 255}, TTerryRow{0, 0, 255, 255, 255}}},
    {4, {TTerryRow{255, 255, 0, 0, TerryM}, TTerryRow{255, 255, 0, 0, TerryM}, TTerryRow{0, 0, 255, 255, 255}, TTerryRow{0, 255, 255, 0, 255}}},
    {8,
     {TTerryRow{0, 0, 255, 255, TerryM}, TTerryRow{255, 0, 0, 255, TerryM}, TTerryRow{0, 255, 255, 0, 255}, TTerryRow{0, 0, 255, 255, 255},
      TTerryRow{255, 0, 0, 255, TerryM}, TTerryRow{0, 0, 255, 255, TerryM}, TTerryRow{255, 255, 0, 0, 255}, TTerryRow{255, 0, 0, 255, 255}}},
}};

// Warp codes of the end strip: the ground warp and the pile warps after it.
constexpr std::uint8_t TerryGroundWarp = WarpCodeBase;
constexpr std::uint8_t TerryLoopZone = 254;
constexpr std::uint8_t TerryFlatZone = 255;

// A w x h grey cell weave whose cell (x, row j) is cell(x, j).
template <class Cell>
std::shared_ptr<TDibImage> TerryGreyWeave(int w, int h, Cell cell) {
  auto dib = std::make_shared<TDibImage>();
  if (!dib->CreateDib(w, h, 8)) return nullptr;
  dib->SetGreyPalette();
  for (int j = 0; j < h; ++j)
    for (int x = 0; x < w; ++x) dib->SetByte(x, j, cell(x, j));
  return dib;
}

// Without design data the count is 0, so the cell weave loop does nothing.
int TerryDesignColours(const TFabricDocument& d) {
  return RasterHoldsData(d.DesignImage.get()) ? std::clamp(d.DesignImage->ColorCount(), 0, MaxDesignColours) : 0;
}

}  // namespace

const TTerryBaseWeave& TerryBaseWeave(int index) {
  return TerryBaseWeaves[std::size_t(index >= 0 && index < TerryBaseWeaveCount ? index : 0)];
}

int TerryPatternLats(int baseWeave) { return baseWeave == 0 ? 3 : 4; }

TPalArray TerryBaseWeavePalette() {
  TPalArray p(256);
  for (int i = 0; i < 256; ++i) p[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  p[TerryLoopMark] = TPalEntry{0, 0, 255, 0};
  return p;
}

void WriteTerryLayout(TFabricDocument& d, const TTerryChoices& c) {
  const TTerryBaseWeave& b = TerryBaseWeave(c.BaseWeave);
  // The warp order repeats after four strip rows, one fewer than the table's columns, because the
  // loop mark column is no end.
  const int p = TerryBaseWeaveWidth - 1;
  const int lats = TerryPatternLats(c.BaseWeave);
  if (TZDataBitMap* ends = d.DesignEndStrip.get(); RasterHoldsData(ends)) {
    ends->FillBytes(255);
    // The counter a runs 0 to 3: even values are the ground, 1 is the first pile and 3 the second,
    // or the first again with two warps. Three warps give ground, pile 1, ground, pile 2; starting
    // at 1 gives pile 1, ground, pile 2, ground.
    int a = c.FirstYarn == 1 ? 1 : 0;
    for (int row = 0; row < std::min(p, ends->Height()); ++row) {
      std::uint8_t code = 255;
      if (a % 2 == 0) code = TerryGroundWarp;
      else if (a == 1) code = TerryGroundWarp + 1;
      else if (d.JacquardWarpLayers == 2) code = TerryGroundWarp + 1;
      else if (d.JacquardWarpLayers == 3) code = TerryGroundWarp + 2;
      for (int e = 0; e < ends->Width(); ++e) ends->SetByte(e, row, code);
      a = a + 1 == p ? 0 : a + 1;
    }
  }
  // The last two columns of the pick strip are left as they are. In the others the first lats
  // columns all get the first lat's code and the rest 255.
  if (TZDataBitMap* picks = d.DesignPickStrip.get(); RasterHoldsData(picks)) {
    for (int y = 0; y < picks->Height(); ++y)
      for (int x = 0; x < picks->Width() - 2; ++x) picks->SetByte(x, y, x < lats ? LatCodeBase : 255);
  }
  const TZDataBitMap* usage = d.WeftColourUsageMap.get();
  if (!RasterHoldsData(usage)) return;
  const int h = usage->Height();
  // The list only grows here, so rows beyond the design's height keep their marks.
  if (int(d.TowelLayerRows.size()) < h) d.TowelLayerRows.resize(std::size_t(h));
  TZDataBitMap* towel = RasterHoldsData(d.TowelLayerImage.get()) ? d.TowelLayerImage.get() : nullptr;
  for (int k = 0; k < h; ++k) {
    bool flat = false;
    // One flat colour anywhere in the row makes the whole row flat, as a pick runs across the full
    // width.
    for (int x = 0; x < usage->Width() && !flat; ++x) flat = c.FlatColours[usage->GetByte(x, k)];
    if (towel && k < towel->Height()) towel->SetByte(0, k, flat ? TerryFlatZone : TerryLoopZone);
    // Marks are stored bottom row first while the usage map counts from the top: with h = 10, map
    // row 0 goes to entry 9. The picks are reversed likewise, so with 3 lats the mark in table row
    // 0 lands in marks[2].
    auto& marks = d.TowelLayerRows[std::size_t(h - k - 1)];
    for (int l = 0; l < lats; ++l) marks[std::size_t(l)] = !flat && b.Rows[std::size_t(lats - l - 1)][4] == TerryLoopMark;
  }
}

void WriteTerryCellWeaves(TFabricDocument& d, const TTerryChoices& c) {
  const TTerryBaseWeave& b = TerryBaseWeave(c.BaseWeave);
  const int picks = b.Picks;
  const int warps = std::clamp(c.PileWarps, 1, 2) + 1;
  const int lats = std::clamp(c.Lats, 1, MaxJacquardLayers);
  const auto cell = [&b](int j, int column) { return b.Rows[std::size_t(j)][std::size_t(column)]; };
  for (int i = 0; i < TerryDesignColours(d); ++i) {
    // A flat colour keeps the cell weaves and names it already has.
    if (c.FlatColours[std::size_t(i)]) continue;
    auto& weaves = d.JacquardCellWeaves[std::size_t(i)];
    auto& names = d.JacquardCellWeaveNames[std::size_t(i)];
    const auto put = [&](int warp, int lat, std::shared_ptr<TDibImage> weave) {
      weaves[std::size_t(warp)][std::size_t(lat)] = std::move(weave);
      // The old name would no longer describe the generated weave.
      names[std::size_t(warp)][std::size_t(lat)].clear();
    };
    // Every lat after the first gets a single 255 cell for each warp; the base weave itself goes
    // into lat 0 only.
    for (int w = 0; w < warps; ++w)
      for (int l = 1; l < lats; ++l) put(w, l, TerryGreyWeave(1, 1, [](int, int) { return std::uint8_t(255); }));
    put(0, 0, TerryGreyWeave(2, picks, [&](int x, int j) { return cell(j, x == 0 ? 0 : 2); }));
    for (int k = 1; k < warps; ++k) {
      const std::size_t slot = std::size_t(k - 1);
      // A colour without an entry in Faces has its pile on the front.
      const TPileFace face = std::size_t(i) < c.Faces.size() ? c.Faces[std::size_t(i)][slot] : TPileFace::Front;
      switch (face) {
        case TPileFace::Front: put(k, 0, TerryGreyWeave(1, picks, [&](int, int j) { return cell(j, 1); })); break;
        case TPileFace::Back: put(k, 0, TerryGreyWeave(1, picks, [&](int, int j) { return cell(j, 3); })); break;
        case TPileFace::BothSides:
          // The two piles take opposite faces: pile 1 reads columns 1 then 3, pile 2 reads 3 then
          // 1, so neighbouring ends alternate between front and back.
          put(k, 0, TerryGreyWeave(2, picks, [&](int x, int j) { return cell(j, (x == 0) == (k == 1) ? 1 : 3); }));
          break;
        case TPileFace::None: put(k, 0, TerryGreyWeave(1, picks, [](int, int) { return std::uint8_t(0); })); break;
      }
    }
  }
}

void GenerateTerry(TDM& dm, const TTerryChoices& c, const std::function<void()>& switchTowelMode) {
  TFabricDocument& d = dm.Doc();
  // The ground warp comes first: one pile makes a fabric of two warps, so that
  // the towel mode (which needs more than one warp) can be switched on.
  d.JacquardWarpLayers = std::clamp(c.PileWarps, 1, 2) + 1;
  d.JacquardWeftLayers = std::clamp(c.Lats, 1, MaxJacquardLayers);
  BuildColourUsageMaps(dm);
  dm.NotifyObservers([](IFabricObserver& o) {
    o.DrawWarpPatternView();
    o.DrawWeftPatternView();
  });
  BuildDesignStrips(dm);
  // This has to run before the layout, which writes zones into the towel layer image only if that
  // image already holds data.
  if (switchTowelMode) switchTowelMode();
  WriteTerryLayout(d, c);
  dm.NotifyObservers([](IFabricObserver& o) {
    o.DrawDesignView();
    o.DrawWeftPatternView();
    o.DrawWarpPatternView();
  });
  d.JacquardFabricKind = 1;
  dm.NotifyObservers([&d](IFabricObserver& o) { o.ShowJacquardKind(d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers); });
  WriteTerryCellWeaves(d, c);
  dm.NotifyObservers([](IFabricObserver& o) {
    o.JacquardLayoutViews();
    o.BuildLisageGrid();
  });
  // The table is built from the pick strip, so it has to follow the layout that fills the lat
  // codes.
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  dm.SetModified(true);
}
