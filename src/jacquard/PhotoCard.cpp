// The photo-realistic card (kind 3): two warps (white, black) and three lats
// (cyan, magenta, yellow). Each of C, M, Y is shaded with the weave of colour
// 0, shifted one column per lat so the three do not stack; K is shaded
// vertically on three rows a line and raises the black warp.
#include "jacquard/PhotoCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardLayout.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

// The palette maps each index to the grey of the same value, so a pixel byte is directly its level
// from 0 to 255.
std::shared_ptr<TZDataBitMap> PhotoGreyMap(int w, int h, std::uint8_t fill) {
  TPalArray grey(256);
  for (int i = 0; i < 256; ++i) grey[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  auto map = std::make_shared<TZDataBitMap>();
  map->Allocate(mmDisk, std::string(), w, h, pf8bit, false, grey);
  map->FillBytes(fill);
  return map;
}

// AdjustRgb passes a hue in [0, 1) moved by at most a third, so one wrap is enough to bring t into
// range. With p = 0, q = 1 and t = 1/12 the rising branch gives 0.5.
double PhotoHueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

std::uint8_t ClampByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

void AddRgbNoise(TZDataBitMap& picture, int range, const std::function<int(int)>& random) {
  if (range <= 0 || picture.PixelFormat() != pf24bit) return;
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.Rows()[std::size_t(y)];
    for (int x = 0; x < picture.Width(); ++x) {
      // One offset serves all three channels, which changes the brightness rather than the tint
      // until a channel reaches 0 or 255.
      const int c = (random ? random(range) : 0) - range / 2;
      for (int k = 0; k < 3; ++k) row[3 * x + k] = ClampByte(row[3 * x + k] + c);
    }
  }
}

// The part common to all three inks moves to K, scaled by blackPercent. RGB 200, 100, 50 starts as
// C 55, M 155, Y 205; at 100 percent it becomes 0, 100, 150 with K 55, at 50 percent 28, 128, 178
// with K 27.
TCmyk RgbToCmyk(int r, int g, int b, int blackPercent) {
  TCmyk out{255 - r, 255 - g, 255 - b, 0};
  out.K = std::min({out.C, out.M, out.Y}) * blackPercent / 100;
  out.C -= out.K;
  out.M -= out.K;
  out.Y -= out.K;
  return out;
}

void AdjustRgb(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, int hue, int saturation, int lightness, int contrast) {
  if (hue != 0 || saturation != 0 || lightness != 0) {
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double hi = std::max({rf, gf, bf}), lo = std::min({rf, gf, bf});
    double h = 0, s = 0, l = (hi + lo) / 2;
    // Greys have hi equal to lo; they keep hue and saturation 0, which also avoids dividing by
    // zero.
    if (hi > lo) {
      const double dd = hi - lo;
      s = l > 0.5 ? dd / (2 - hi - lo) : dd / (hi + lo);
      if (hi == rf) h = (gf - bf) / dd + (gf < bf ? 6 : 0);
      else if (hi == gf) h = (bf - rf) / dd + 2;
      else h = (rf - gf) / dd + 4;
      h /= 6;
    }
    // The added 1.0 keeps the fmod result from going negative for hues down to -360: h = 0.1 with
    // hue -90 gives 0.85.
    h = std::fmod(h + hue / 360.0 + 1.0, 1.0);
    // Saturation and lightness are subtracted, so positive settings make the colour greyer and
    // darker: 20 takes s from 0.5 to 0.3.
    s = std::clamp(s - saturation / 100.0, 0.0, 1.0);
    l = std::clamp(l - lightness / 100.0, 0.0, 1.0);
    double rr = l, gg = l, bb = l;
    if (s > 0) {
      const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
      rr = PhotoHueToRgb(p, q, h + 1.0 / 3);
      gg = PhotoHueToRgb(p, q, h);
      bb = PhotoHueToRgb(p, q, h - 1.0 / 3);
    }
    r = ClampByte(int(std::lround(rr * 255)));
    g = ClampByte(int(std::lround(gg * 255)));
    b = ClampByte(int(std::lround(bb * 255)));
  }
  // Runs after the hue step and scales the distance from mid-grey 128: with contrast 50, a value
  // of 148 becomes 128 + 20 * 150 / 100 = 158. At -100 all values become 128.
  if (contrast != 0)
    for (std::uint8_t* v : {&r, &g, &b}) *v = ClampByte(128 + (int(*v) - 128) * (100 + contrast) / 100);
}

void ShiftWeaveColumns(const TDibImage& source, TDibImage& target, int shift) {
  const int w = source.GetWidth(), h = source.GetHeight();
  target.CreateDib(w, h, 8, BI_RGB, 256);
  target.SetGreyPalette();
  if (w <= 0) return;
  // The second modulo makes negative shifts positive: -1 on a width of 8 gives 7. Columns pushed
  // off the right edge return on the left, so the weave still repeats.
  const int s = ((shift % w) + w) % w;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) target.SetByte((x + s) % w, y, source.GetByte(x, y));
}

// Replaces layer with a new map of grey's size, choosing each point from the repeated weave
// position and the grey level there. GeneratePhoto tests the result only for zero or nonzero.
void BuildShadedLayer(const TZDataBitMap& grey, std::shared_ptr<TZDataBitMap>& layer, const TDibImage& weave,
                      bool vertical, int shift) {
  TShadedWeave shaded;
  shaded.Vertical = vertical;
  if (shift != 0) {
    TDibImage shifted;
    ShiftWeaveColumns(weave, shifted, shift);
    shaded.Build(shifted);
  } else {
    shaded.Build(weave);
  }
  layer = PhotoGreyMap(grey.Width(), grey.Height(), 255);
  // Columns once, a row once a line: no cell divides.
  TWeaveColumns weaveColumns(grey.Width());
  const std::int32_t* columns = weaveColumns.Of(nullptr, shaded.Width);
  for (int y = 0; y < grey.Height(); ++y) {
    const std::uint8_t* in = grey.Rows()[std::size_t(y)];
    std::uint8_t* out = layer->Rows()[std::size_t(y)];
    const int row = y % shaded.Height;
    for (int x = 0; x < grey.Width(); ++x) out[x] = shaded.PointAt(columns[x], row, in[x]);
  }
}

// Checks the design, layer counts, weave and pixel format before building; quiet silences the
// messages but not the refusals. The picture is then split into three colour layers of h rows and
// a black layer of 3 * h rows, which are merged into a local card. InstallCard takes it only at
// the end, so an early return installs nothing.
void TJacquardDesign::GeneratePhoto(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  if (d.JacquardWarpLayers > 1 || d.JacquardWeftLayers >= 2) {
    if (!quiet) ShowLangMessage("IDS_1739");
    return;
  }
  const auto& baseWeave = d.JacquardCellWeaves[0][0][0];
  if (!WeaveInUse(baseWeave)) {
    if (!quiet) ShowLangMessage("IDS_1740");
    return;
  }
  // three bytes a cell are read below: any other picture is refused
  if (d.DesignImage->PixelFormat() != pf24bit) {
    if (!quiet) UI().ShowMessage("This is not a True-colors picture !", TMsgKind::Error);
    return;
  }
  ShadedMethodSmooth = dm_.Settings.ShadedWeaveMethod;
  // The cyan, magenta and yellow layers take levels side by side, the black one stacked.
  if (!ShadedWeaveFits(*baseWeave, false) || !ShadedWeaveFits(*baseWeave, true)) {
    if (!quiet) ShowLangMessage("JacShadedWeaveTooLarge");
    return;
  }
  const TCardOptions& opt = CardOptions;
  TBusyCursor busy;
  const TZDataBitMap& design = *d.DesignImage;
  const int w = design.Width(), h = design.Height();
  auto picture = std::make_shared<TZDataBitMap>();
  // Works on a memory copy, so colour adjustment and noise leave the design itself unchanged.
  d.DesignImage->CloneInto(*picture, mmMemory, std::string(), true);
  if (opt.Hue != 0 || opt.Saturation != 0 || opt.Lightness != 0 || opt.Contrast != 0)
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = picture->Rows()[std::size_t(y)];
      // Pixels are stored blue, green, red, hence red at offset 2.
      for (int x = 0; x < w; ++x) AdjustRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x], opt.Hue, opt.Saturation, opt.Lightness, opt.Contrast);
    }
  if (opt.Irregular)
    AddRgbNoise(*picture, 100 - std::clamp(opt.Moirrage, 0, 100), [this](int range) { return DrawRandom(range); });
  Progress(1, 7);
  // The setting works in reverse: Black 0 moves the whole common ink part to K, and Black 100
  // leaves K at 0.
  const int blackPercent = 100 - std::clamp(opt.Black, 0, 100);

  std::shared_ptr<TZDataBitMap> layers[3], layerK;
  // One buffer serves all three colours, since each pass overwrites every pixel before the layer
  // is built from it.
  auto grey = PhotoGreyMap(w, h, 0);
  for (int j = 0; j < 3; ++j) {
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* in = picture->Rows()[std::size_t(y)];
      std::uint8_t* out = grey->Rows()[std::size_t(y)];
      for (int x = 0; x < w; ++x) {
        const TCmyk c = RgbToCmyk(in[3 * x + 2], in[3 * x + 1], in[3 * x], blackPercent);
        out[x] = ClampByte(j == 0 ? c.C : j == 1 ? c.M : c.Y);
      }
    }
    BuildShadedLayer(*grey, layers[j], *baseWeave, false, j);
    Progress(2 + j, 7);
  }
  std::shared_ptr<TZDataBitMap> picture3;
  // The black layer is shaded at card height, so it needs three picture rows for each design line.
  ScaleDataBitmapBlocks(*picture, picture3, 1, 3);
  grey = PhotoGreyMap(w, 3 * h, 0);
  for (int y = 0; y < 3 * h; ++y) {
    const std::uint8_t* in = picture3->Rows()[std::size_t(y)];
    std::uint8_t* out = grey->Rows()[std::size_t(y)];
    // K goes in inverted because zero points of layerK raise the black warp, whereas nonzero
    // points of the colour layers bring their lat up.
    for (int x = 0; x < w; ++x) out[x] = ClampByte(255 - RgbToCmyk(in[3 * x + 2], in[3 * x + 1], in[3 * x], blackPercent).K);
  }
  BuildShadedLayer(*grey, layerK, *baseWeave, true, 0);
  Progress(5, 7);

  const TZDataBitMap* weft = d.DesignPickStrip.get();
  // A pick strip of another height cannot be matched line by line; it is ignored, and then no pick
  // counts as empty.
  const bool patternRows = RasterHoldsData(weft) && weft->Height() == h;
  TCardLayout card;
  // Two warps per design column and three lats per line: a 100 x 50 design gives a 200 x 150 card.
  card.W = 2 * w;
  card.H = 3 * h;
  ScaleDataBitmapBlocks(*picture, card.Preview, 2, 3);
  Progress(6, 7);
  TPalArray palette = BuildCardPalette(d);
  // Palette entries are blue first, so the lambda swaps the order. Entries 0 and 1 colour the warp
  // numbers in EndStrip, and 16 to 18 the lat codes 16 + j in PickStrip.
  auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TPalEntry{b, g, r, 0}; };
  palette[0] = rgb(255, 255, 255);
  palette[1] = rgb(0, 0, 0);
  palette[16] = rgb(0, 255, 255);
  palette[17] = rgb(255, 0, 255);
  palette[18] = rgb(255, 255, 0);
  palette[19] = rgb(0, 0, 0);
  card.Card = NewCardMap(card.W, card.H, palette, true, 255, true, &spareCard_);
  card.PickStrip = NewCardMap(9, card.H, palette, false, 255);
  card.EndStrip = NewCardMap(card.W, 4, palette, false, 255);
  for (int x = 0; x < w; ++x)
    for (int s = 0; s < 2; ++s) {
      card.EndStrip->SetByte(2 * x + s, 0, std::uint8_t(s));
      card.EndStrip->SetByte(2 * x + s, 1, std::uint8_t(s));
      // Both warps of a design column get that column's denting mark; row 2 is not written here.
      card.EndStrip->SetByte(2 * x + s, 3, DentingAt(d, x) != 0 ? 33 : 32);
    }
  d.WarpRepeat = 2;
  card.PickRow.assign(std::size_t(card.H), 0);
  // Picks count from the bottom while rows are indexed from the top. With h = 50, k = 0 and j = 2
  // give pick 2, card row 147 and layer row 49.
  for (int k = 0; k < h; ++k) {
    const int patternRow = patternRows ? weft->Height() - 1 - k : 0;
    const bool empty = patternRows && weft->GetByte(0, patternRow) == EmptyPickCode;
    for (int j = 0; j < 3; ++j) {
      const int p = 3 * k + j;
      card.PickRow[std::size_t(p)] = patternRow;
      std::uint8_t* strip = card.PickStrip->Rows()[std::size_t(card.H - 1 - p)];
      strip[0] = strip[1] = std::uint8_t(16 + j);
      MarkPickStrip(strip, patternRows, patternRow, empty);
      // The strip is already marked by now; an empty pick only skips the lat's points.
      if (empty) continue;
      std::uint8_t* out = card.Card->Rows()[std::size_t(card.H - 1 - p)];
      const std::uint8_t* layer = layers[j]->Rows()[std::size_t(h - 1 - k)];
      for (int x = 0; x < w; ++x) {
        // The black warp starts lowered on the odd column, and the white warp on the even one
        // follows the colour layer. The black pass must come after this loop, which would
        // otherwise overwrite its raised points.
        out[2 * x + 1] = CardWeftUp;
        out[2 * x] = layer[x] != 0 ? CardWeftUp : CardWarpUp;
      }
    }
  }
  // the black warp is raised on every pick, empty ones included
  for (int p = 0; p < card.H; ++p) {
    // layerK has a row for each card row, so both use the same index.
    const std::uint8_t* black = layerK->Rows()[std::size_t(card.H - 1 - p)];
    std::uint8_t* out = card.Card->Rows()[std::size_t(card.H - 1 - p)];
    for (int x = 0; x < w; ++x)
      if (black[x] == 0) out[2 * x + 1] = CardWarpUp;
  }
  InstallCard(card, refresh);
}
