// The colour-shade card (kind 4) when every colour is compound: each card cell
// takes its colour and shade from the separated layer, read through the card
// to design maps so a card larger than the design stays inside the layer.
#include <algorithm>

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
  // The per-warp and per-lat layers are not built yet: say so rather than
  // leave the old card looking like the result.
  if (!quiet)
    UI().ShowMessage("A color shaded card needs every design colour to be compound for now.", TMsgKind::Error);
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
