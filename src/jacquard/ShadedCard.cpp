// The shaded card (kind 2): the weave of design colour 0 shades the whole grey
// design through its levels. With the double face every line gets a back pick
// showing the face inverted, and the irregular effect jitters each grey so
// large flat areas do not show a moiré.
#include <algorithm>
#include <random>

#include "document/DM.h"
#include "document/DMPictures.h"
#include "document/DesignBitmaps.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardLayout.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"


// Gives a number from 0 to range - 1. A range of 1 or less returns 0 without drawing, and a
// generator supplied in CardOptions takes precedence, its result clamped so that a stray value
// cannot leave the range.
int TJacquardDesign::DrawRandom(int range) {
  if (range <= 1) return 0;
  if (CardOptions.Random) return std::clamp(CardOptions.Random(range), 0, range - 1);
  // State 0 means not seeded yet; the low bit set here keeps a fresh seed from being 0.
  if (randomState_ == 0) randomState_ = (std::uint64_t(std::random_device{}()) << 32) | 1u;
  // splitmix64: cheap, and good enough for a jitter of the greys
  std::uint64_t z = (randomState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return int(z % std::uint64_t(range));
}

void TJacquardDesign::GenerateShaded(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!d.DesignImage) return;
  if (d.JacquardWarpLayers > 1 || d.JacquardWeftLayers >= 2) {
    if (!quiet) ShowLangMessage("IDS_1739");
    return;
  }
  // The pixel bytes are used directly as greys, so other pixel formats end here without a message.
  if (!RasterHoldsData(d.DesignImage.get()) || d.DesignImage->PixelFormat() != pf8bit) return;
  const TCardOptions& opt = CardOptions;
  const auto& baseWeave = d.JacquardCellWeaves[0][0][0];
  if (!WeaveInUse(baseWeave)) {
    if (!quiet) ShowLangMessage("IDS_1740");
    return;
  }
  // Build copies this global into the weave, so it has to be set first.
  ShadedMethodSmooth = dm_.Settings.ShadedWeaveMethod;
  TShadedWeave shaded;
  if (!shaded.Build(*baseWeave)) {
    if (!quiet) ShowLangMessage("JacShadedWeaveTooLarge");
    return;
  }

  const TZDataBitMap& design = *d.DesignImage;
  const int w = design.Width(), h = design.Height();
  const TZDataBitMap* weft = d.DesignPickStrip.get();
  // The weft pattern is followed only when it has one row a design line; otherwise no line counts
  // as empty and PickRow stays 0.
  const bool patternRows = RasterHoldsData(weft) && weft->Height() == h;
  const int sides = opt.DoubleFace ? 2 : 1;
  const int cardH = h * sides;
  const TPalArray cardPalette = BuildCardPalette(d);

  TCardLayout card;
  card.W = w;
  card.H = cardH;
  // Each design line becomes two card picks, so the preview is doubled in height to keep its rows
  // level with the card's.
  if (opt.DoubleFace) {
    ScaleDataBitmapBlocks(design, card.Preview, 1, 2);
  } else {
    card.Preview = std::make_shared<TZDataBitMap>();
    d.DesignImage->CloneInto(*card.Preview, mmMemory, std::string(), true);
  }
  card.Card = NewCardMap(w, cardH, cardPalette, true, CardWeftUp, true, &spareCard_);
  card.PickStrip = NewCardMap(9, cardH, cardPalette, false, 255);
  card.EndStrip = NewCardMap(w, 4, cardPalette, false, 255);
  for (int e = 0; e < w; ++e) {
    card.EndStrip->SetByte(e, 0, 0);
    card.EndStrip->SetByte(e, 1, 0);
    card.EndStrip->SetByte(e, 3, DentingAt(d, e) != 0 ? 33 : 32);
  }
  d.WarpRepeat = 2;
  d.DentingRepeat = 4;

  // The effect is strongest at Moirrage 0 (255 greys either way) and gone at 100; a setting of 60
  // gives 40 * 255 / 100 = 102.
  const int amplitude = (100 - std::clamp(opt.Moirrage, 0, 100)) * 255 / 100;
  std::shared_ptr<TZDataBitMap> stretched;
  // The stretch works on a copy, which leaves the design's own greys as they are.
  if (opt.AutoContrast) {
    CopyDataBitmap(design, stretched);
    StretchImageContrast(*stretched);
  }
  const TZDataBitMap& source = stretched ? *stretched : design;

  card.PickRow.assign(std::size_t(cardH), 0);
  std::vector<int> greys(static_cast<std::size_t>(w), 0);
  // Columns once, a row once a line: no cell divides.
  TWeaveColumns weaveColumns(w);
  // Taken after Build, which may have widened the weave by tiling it square.
  const std::int32_t* columns = weaveColumns.Of(nullptr, shaded.Width);
  for (int k = 0; k < h; ++k) {
    Progress(k, h);
    // k counts lines from the bottom while raster rows run from the top, hence the reversal here
    // and for the cells.
    const int patternRow = patternRows ? weft->Height() - 1 - k : -1;
    const bool empty = patternRows && weft->GetByte(0, patternRow) == EmptyPickCode;
    const std::uint8_t* cells = source.Rows()[std::size_t(h - 1 - k)];
    for (int s = 0; s < sides; ++s) {
      const int p = opt.DoubleFace ? 2 * k + s : k;
      card.PickRow[std::size_t(p)] = std::max(patternRow, 0);
      std::uint8_t* strip = card.PickStrip->Rows()[std::size_t(cardH - 1 - p)];
      if (opt.DoubleFace) {
        strip[0] = strip[1] = std::uint8_t(16 + s);
      } else {
        const auto& lats = std::size_t(k) < d.LatTable.size() ? d.LatTable[std::size_t(k)] : std::vector<std::int32_t>{};
        strip[0] = strip[1] = std::uint8_t((lats.empty() ? 0 : std::clamp(lats[0], 0, 15)) + 16);
      }
      MarkPickStrip(strip, patternRows, patternRow, empty);
      // An empty line skips both its picks, so the back pick cannot meet greys left over from
      // another line. The card row stays as NewCardMap made it.
      if (empty) continue;
      std::uint8_t* out = card.Card->Rows()[std::size_t(cardH - 1 - p)];
      // The weave is anchored at the design's top row: with h = 10 and a weave of 4 rows, the
      // bottom line k = 0 reads row 9 % 4 = 1. Both picks of a line use the same weave row.
      const int row = (h - 1 - k) % shaded.Height;
      for (int x = 0; x < w; ++x) {
        // the back pick reuses the face pick's jittered grey, end by end
        if (s == 0) {
          int g = cells[x];
          // The draw is centred on zero: amplitude 102 asks for 205 values and shifts the grey by
          // -102 to 102. The clamp keeps the sum a valid byte.
          if (opt.Irregular) g = std::clamp(g + DrawRandom(2 * amplitude + 1) - amplitude, 0, 255);
          greys[std::size_t(x)] = g;
        }
        const bool weftUp = shaded.PointAt(columns[x], row, std::uint8_t(greys[std::size_t(x)])) != 0;
        // On the back pick the comparison flips the result, so an end that is weft up on the face
        // is warp up on the back.
        out[x] = (weftUp != (s == 1)) ? CardWeftUp : CardWarpUp;
      }
    }
  }
  InstallCard(card, refresh);
}
