// The colour-shade card (kind 4): each card cell takes its colour and shade
// from the separated layer, read through the card to design maps so a card
// larger than the design stays inside the layer.
#include <algorithm>
#include <array>
#include <map>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardLayout.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

bool TJacquardDesign::HoldsColourShadeLayer() const {
  const auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || d.SeparationPalette.empty()) return false;
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  if (int(d.SeparationPixels.size()) != w) return false;
  return std::all_of(d.SeparationPixels.begin(), d.SeparationPixels.end(),
                     [h](const std::vector<std::uint16_t>& column) { return int(column.size()) == h; });
}

void TJacquardDesign::GenerateColourShade(bool refresh, bool quiet) {
  if (!HoldsColourShadeLayer()) {
    if (!quiet) UI().ShowMessage("This is not a color shaded picture !", TMsgKind::Error);
    return;
  }
  if (AllColoursCompound()) {
    GenerateColourShadeCompound(refresh, quiet);
    return;
  }
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || !ValidateLattage()) return;
  const int n = std::clamp(d.DesignColourCount, 0, MaxDesignColours);
  TCardLayout card;
  if (!LayOutComplexCard(card, true)) return;
  if (!ComplexCellWeavesReady(card, n, quiet)) return;
  ShadedMethodSmooth = dm_.Settings.ShadedWeaveMethod;
  // One shaded weave per shaded cell weave: [colour][warp][lat], the compound
  // colours at [0][0] only.
  const int warps = std::clamp(d.JacquardWarpLayers, 1, 16), lats = std::clamp(d.JacquardWeftLayers, 1, 16);
  std::vector<std::unique_ptr<TShadedWeave>> shaded(std::size_t(n) * 256);
  auto shadedOf = [&](int c, int m, int s) -> TShadedWeave* {
    return shaded[std::size_t(c) * 256 + std::size_t(m) * 16 + std::size_t(s)].get();
  };
  for (int c = 0; c < n; ++c) {
    const bool compound = d.CompoundWeaveColours[std::size_t(c)];
    for (int m = 0; m < (compound ? 1 : warps); ++m)
      for (int s = 0; s < (compound ? 1 : lats); ++s) {
        if (!d.LisageShadeMarks[std::size_t(c)][std::size_t(m)][std::size_t(s)]) continue;
        const auto& weave = d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(s)];
        if (!WeaveInUse(weave)) continue;
        auto w = std::make_unique<TShadedWeave>();
        w->Build(*weave);
        shaded[std::size_t(c) * 256 + std::size_t(m) * 16 + std::size_t(s)] = std::move(w);
      }
  }
  AllocateComplexCard(card);
  GenerationCancelled = false;
  const TCardOptions& opt = CardOptions;
  const int amplitude = (100 - std::clamp(opt.Moirrage, 0, 100)) * 255 / 100;
  const TZDataBitMap& design = *d.DesignImage;
  const int W = card.W, H = card.H, dh = design.Height();
  const TCellIndexTable latCell = LatCellTable(), warpCell = WarpCellTable();
  auto warpIndex = [&](int k, int r, int q) {
    return WarpCellIndexUsed[std::size_t(k)][std::size_t(r)] ? warpCell[std::size_t(k)][std::size_t(q)] : q;
  };
  auto separated = [&](int x, int p) {
    return d.SeparationPixels[std::size_t(card.EndDesign[std::size_t(x)])][std::size_t(dh - 1 - card.PickLine[std::size_t(p)])];
  };
  auto greyOf = [&](int shade) {
    int grey = 255 - shade;
    if (opt.Irregular) grey = std::clamp(grey + DrawRandom(2 * amplitude + 1) - amplitude, 0, 255);
    return std::uint8_t(grey);
  };
  // The layer cell of colour k at card end x of pick p, given the colour's
  // horizontal and vertical counters there.
  auto layerCell = [&](int k, int x, int p, std::int64_t hc, std::int64_t vc, int shade) -> std::uint8_t {
    const auto& cw = d.JacquardCellWeaves[std::size_t(k)];
    if (d.CompoundWeaveColours[std::size_t(k)]) {
      if (TShadedWeave* sw = shadedOf(k, 0, 0)) return sw->GetPoint(x, sw->Height - 1 - (p % sw->Height), greyOf(shade));
      return WeaveCellFromBottom(*cw[0][0], x, p);
    }
    const int r = card.PickCode[std::size_t(p)];
    const int s = latCell[std::size_t(k)][std::size_t(r)];
    const int m = warpIndex(k, r, card.EndWarpCode[std::size_t(x)]);
    if (TShadedWeave* sw = shadedOf(k, m, s)) return sw->GetPoint(hc, sw->Height - 1 - (vc % sw->Height), greyOf(shade));
    return WeaveCellFromBottom(*cw[std::size_t(m)][std::size_t(s)], hc, vc);
  };
  auto markCell = [&](int x, int p, std::uint8_t layer) {
    const int e = card.EndDesign[std::size_t(x)];
    card.Preview->Rows()[std::size_t(H - 1 - p)][x] = design.Rows()[std::size_t(dh - 1 - card.PickLine[std::size_t(p)])][e];
    if (layer != 255) card.Card->Rows()[std::size_t(H - 1 - p)][x] = CardWarpUp;
  };

  if (UseLiteralComplexPath) {
    // Colour by colour over the whole card, the reference for the one-pass loop.
    TProgressScope progress("Génération d'armures", n);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
    for (int k = 0; k < n && !GenerationCancelled; ++k) {
      std::array<std::int64_t, 16> vertical;
      vertical.fill(-1);
      for (int p = 0; p < H; ++p) {
        if (card.PickEmpty[std::size_t(p)]) continue;
        const int r = card.PickCode[std::size_t(p)];
        const std::int64_t vc = ++vertical[std::size_t(latCell[std::size_t(k)][std::size_t(r)])];
        std::array<std::int64_t, 16> horizontal;
        horizontal.fill(-1);
        for (int x = 0; x < W; ++x) {
          const std::int64_t hc = ++horizontal[std::size_t(warpIndex(k, r, card.EndWarpCode[std::size_t(x)]))];
          row[std::size_t(x)] = layerCell(k, x, p, hc, vc, separated(x, p) >> 8);
        }
        for (int x = 0; x < W; ++x)
          if ((separated(x, p) & 0xFF) == k) markCell(x, p, row[std::size_t(x)]);
      }
      if (!progress.Step(k + 1)) GenerationCancelled = true;
      UI().ProcessEvents();
    }
  } else {
    // One pass: each cell asks only its own colour. The counters of a colour
    // depend only on its index tables, so they are counted once per table.
    TCardCellCounters counters(card);
    std::vector<const std::vector<std::int32_t>*> verticalOf(std::size_t(n), nullptr);
    for (int k = 0; k < n; ++k)
      if (!d.CompoundWeaveColours[std::size_t(k)]) verticalOf[std::size_t(k)] = &counters.Vertical(latCell[std::size_t(k)]);
    std::vector<const std::int32_t*> horizontalOf(std::size_t(n) * 16, nullptr);
    auto horizontal = [&](int k, int r) {
      const std::int32_t*& h = horizontalOf[std::size_t(k) * 16 + std::size_t(r)];
      if (!h) {
        std::array<std::int32_t, 16> f;
        for (int q = 0; q < 16; ++q) f[std::size_t(q)] = warpIndex(k, r, q);
        h = counters.Horizontal(f);
      }
      return h;
    };
    TProgressScope progress("Génération d'armures", H);
    for (int p = 0; p < H; ++p) {
      if (p % 64 == 0) {
        Progress(p, H);
        if (!progress.Step(p) || GenerationCancelled) {
          GenerationCancelled = true;
          break;
        }
      }
      if (card.PickEmpty[std::size_t(p)]) continue;
      const int r = card.PickCode[std::size_t(p)];
      for (int x = 0; x < W; ++x) {
        const std::uint16_t cell = separated(x, p);
        const int k = cell & 0xFF;
        if (k >= n) continue;
        const bool compound = d.CompoundWeaveColours[std::size_t(k)];
        const std::int64_t hc = compound ? x : horizontal(k, r)[x];
        const std::int64_t vc = compound ? p : (*verticalOf[std::size_t(k)])[std::size_t(p)];
        markCell(x, p, layerCell(k, x, p, hc, vc, cell >> 8));
      }
    }
  }
  if (GenerationCancelled) return;
  InstallCard(card, refresh);
}

void TJacquardDesign::GenerateColourShadeCompound(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || !ValidateLattage()) return;
  const int n = std::clamp(d.DesignColourCount, 0, MaxDesignColours);
  for (int c = 0; c < n; ++c)
    if (!WeaveInUse(d.JacquardCellWeaves[std::size_t(c)][0][0])) {
      if (!quiet) ShowLangMessage("IDS_1750", " (" + std::to_string(c + 1) + ")");
      return;
    }
  ShadedMethodSmooth = dm_.Settings.ShadedWeaveMethod;
  std::vector<std::unique_ptr<TShadedWeave>> shaded(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c)
    if (d.LisageShadeMarks[std::size_t(c)][0][0]) {
      shaded[std::size_t(c)] = std::make_unique<TShadedWeave>();
      shaded[std::size_t(c)]->Build(*d.JacquardCellWeaves[std::size_t(c)][0][0]);
    }
  const TCardOptions& opt = CardOptions;
  const int amplitude = (100 - std::clamp(opt.Moirrage, 0, 100)) * 255 / 100;
  TCardLayout card;
  if (!LayOutComplexCard(card, true)) return;
  TBusyCursor busy;
  AllocateComplexCard(card);
  const TZDataBitMap& design = *d.DesignImage;
  const int dh = design.Height();
  for (int p = 0; p < card.H; ++p) {
    Progress(p, card.H);
    const int r = dh - 1 - card.PickLine[std::size_t(p)];
    const std::uint8_t* cells = design.Rows()[std::size_t(r)];
    std::uint8_t* out = card.Card->Rows()[std::size_t(card.H - 1 - p)];
    std::uint8_t* preview = card.Preview->Rows()[std::size_t(card.H - 1 - p)];
    const bool empty = card.PickEmpty[std::size_t(p)] != 0;
    for (int x = 0; x < card.W; ++x) {
      const int e = card.EndDesign[std::size_t(x)];
      preview[x] = cells[e];
      if (empty) continue;
      const std::uint16_t cell = d.SeparationPixels[std::size_t(e)][std::size_t(r)];
      const int c = cell & 0xFF, shade = cell >> 8;
      if (c >= n) continue;
      const TDibImage& weave = *d.JacquardCellWeaves[std::size_t(c)][0][0];
      if (const auto& s = shaded[std::size_t(c)]) {
        int grey = 255 - shade;
        if (opt.Irregular) grey = std::clamp(grey + DrawRandom(2 * amplitude + 1) - amplitude, 0, 255);
        const int h = s->Height;
        out[x] = s->GetPoint(x, h - 1 - (p % h), std::uint8_t(grey)) == 0 ? CardWarpUp : CardWeftUp;
      } else {
        out[x] = WeaveCellFromBottom(weave, x, p) != 0 ? CardWeftUp : CardWarpUp;
      }
    }
  }
  InstallCard(card, refresh);
}
