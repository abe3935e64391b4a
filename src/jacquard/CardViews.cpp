// Card maps are stored top-down with pick 0 at the bottom, like the design;
// the strips carry codes into the card palette (0-15 warp colours, 16-31 weft
// colours, marks above).
#include "jacquard/CardViews.h"

#include <algorithm>
#include <array>
#include <vector>

#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/HoldsPicture.h"
#include "jacquard/JacquardDesign.h"

namespace {

// Turns the card, its pick and end strips and the selvedge map into ARGB pixels, writes presses
// back into those maps, and builds the status texts and separation-line tests. Painting clips the
// asked window to the map, looks palette entries up in a 256-colour table and leaves white where
// no cell lies. PaintCardCells does for a window what CardCellArgb does for one cell, and both
// blend through TBlend once CvBlends agrees. The maps in TFabricDocument are the shared state: a
// press changes their bytes and the next paint reads them. Pick numbers count from the bottom, so
// access to a pick flips the row.
std::array<std::uint32_t, 256> CvTable(const TPalArray& palette) {
  std::array<std::uint32_t, 256> t;
  for (int i = 0; i < 256; ++i) t[std::size_t(i)] = PaletteArgb(palette, i);
  return t;
}

void CvFill(const TArgbRows& out) {
  for (int y = 0; y < out.Height; ++y) std::fill_n(out.Row(y), out.Width, ArgbWhite);
}

// A map of a few columns a pick (the pick strip, the selvedges) through its
// palette, picks p0 upwards from the bottom row of out.
void CvPaintPickColumns(const std::shared_ptr<TZDataBitMap>& map, int p0, const TArgbRows& out) {
  // White goes down first, so a missing map, picks outside it and columns beyond its width need no
  // handling of their own afterwards.
  CvFill(out);
  if (!HoldsPicture(map)) return;
  const TZDataBitMap& s = *map;
  const auto lut = CvTable(s.Palette());
  const int cols = std::min(out.Width, s.Width());
  for (int r = 0; r < out.Height; ++r) {
    // The last row of out shows p0. With p0 = 5 and 10 rows, row 9 is pick 5 and row 0 is pick 14.
    const int pick = p0 + (out.Height - 1 - r);
    if (pick < 0 || pick >= s.Height()) continue;
    for (int c = 0; c < cols; ++c) out.Row(r)[c] = lut[s.GetByte(c, s.Height() - 1 - pick)];
  }
}

// Maps the opacity so that both ends are exact: 0 gives 255 / 256 = 0, 128 gives 32895 / 256 = 128
// and 255 gives 255. The clamp keeps the weight within 0..255, which the field bound of TBlend
// depends on.
int CvWeight(int m) { return ((std::clamp(m, 0, 255) + 1) * 255) / 256; }

// The design colour under a card cell, from the preview (8-bit through its
// palette, 24-bit as blue, green, red bytes).
std::uint32_t CvPreviewArgb(const TZDataBitMap& m, int x, int row, const std::array<std::uint32_t, 256>& lut) {
  // A 24-bit preview has no use for the table, so lut is read only for the other formats.
  if (m.PixelFormat() == pf24bit) {
    const std::uint8_t* p = m.Row0() + std::ptrdiff_t(row) * m.Stride() + std::ptrdiff_t(x) * 3;
    return 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }
  return lut[m.GetByte(x, row)];
}

// The blend of a card colour over a design colour, red and blue in one word
// and green in another: each field holds c * w + d * (255 - w) <= 65025, and
// (x + 1 + (x >> 8)) >> 8 is x / 255 for every such x, so no field carries
// into the next and the result equals the per-channel division.
struct TBlend {
  // W and V add up to 255. V is initialised from W, so W must stay declared before V.
  explicit TBlend(int m) : W(std::uint32_t(CvWeight(m))), V(255 - W) {}
  std::uint32_t operator()(std::uint32_t c, std::uint32_t d) const {
    std::uint32_t rb = (c & 0x00FF00FFu) * W + (d & 0x00FF00FFu) * V;
    std::uint32_t g = (c & 0x0000FF00u) * W + (d & 0x0000FF00u) * V;
    // The mask on rb >> 8 keeps red's low byte from being added into the blue field. For channels
    // 200 over 100 at opacity 128 the sum is 200 * 128 + 100 * 127 = 38300, and (38300 + 1 + 149)
    // >> 8 = 150, where a plain shift would give 149.
    rb = ((rb + 0x00010001u + (rb >> 8 & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = ((g + 0x00000100u + (g >> 8 & 0x00FFFF00u)) >> 8) & 0x0000FF00u;
    return 0xFF000000u | rb | g;
  }
  std::uint32_t W, V;
};

// Blending reads the preview at the card's own column and row, without scaling or range checks of
// its own. Equal sizes are therefore a condition, and a preview of another size shows the card
// unblended.
bool CvBlends(const TFabricDocument& doc, const TCardLook& look) {
  return look.Blend && HoldsPicture(doc.FinalDesignPreview) && HoldsPicture(doc.FinalWeaveMap) &&
         doc.FinalDesignPreview->Width() == doc.FinalWeaveMap->Width() &&
         doc.FinalDesignPreview->Height() == doc.FinalWeaveMap->Height();
}

}  // namespace

std::uint32_t BlendOverDesign(std::uint32_t c, std::uint32_t d, int m) { return TBlend(m)(c, d); }

// Finds one cell's colour in two steps: the palette entry, either the card's byte or the yarn
// entry from a strip, then the optional blend. Outside the card it is white, as in PaintCardCells.
std::uint32_t CardCellArgb(const TFabricDocument& doc, const TCardLook& look, int end, int pick) {
  if (!HoldsPicture(doc.FinalWeaveMap)) return ArgbWhite;
  const TZDataBitMap& card = *doc.FinalWeaveMap;
  if (end < 0 || pick < 0 || end >= card.Width() || pick >= card.Height()) return ArgbWhite;
  const int row = card.Height() - 1 - pick;
  const std::uint8_t v = card.GetByte(end, row);
  int entry = v;
  // With yarn colours a warp-up point shows its end's yarn from row 0 of the end strip, and
  // another value shows its pick's yarn from column 0 of the pick strip. An end or pick beyond its
  // strip keeps the card's own byte. The result is still an entry of the card's palette, not of
  // the strip's.
  if (look.YarnColours) {
    if (v == CardWarpUp) entry = HoldsPicture(doc.FinalWeaveEndStrip) && end < doc.FinalWeaveEndStrip->Width()
                                     ? doc.FinalWeaveEndStrip->GetByte(end, 0)
                                     : v;
    else {
      const auto& ps = doc.FinalWeavePickStrip;
      entry = HoldsPicture(ps) && pick < ps->Height() ? ps->GetByte(0, ps->Height() - 1 - pick) : v;
    }
  }
  const std::uint32_t c = PaletteArgb(card.Palette(), entry);
  if (!CvBlends(doc, look)) return c;
  const TZDataBitMap& preview = *doc.FinalDesignPreview;
  return BlendOverDesign(c, CvPreviewArgb(preview, end, row, CvTable(preview.Palette())), look.Opacity);
}

// Paints in three ways: through a table of blended pairs over an 8-bit preview, by blending each
// pixel over a 24-bit one, or from the palette alone. The tables are prepared before the rows, so
// the inner loops hold little more than lookups.
void PaintCardCells(const TFabricDocument& doc, const TCardLook& look, int e0, int p0, const TArgbRows& out) {
  if (!HoldsPicture(doc.FinalWeaveMap)) return CvFill(out);
  const TZDataBitMap& card = *doc.FinalWeaveMap;
  // Clips the window to the card. With e0 = -2, a width of 10 and a card of 5 ends, first is 0 and
  // last is 5: two white pixels on the left, five cells, then three white pixels on the right.
  const int first = std::max(0, e0), last = std::min(card.Width(), e0 + out.Width);
  if (first >= last) return CvFill(out);
  const auto lut = CvTable(card.Palette());
  const int n = last - first;
  // The card palette entries of the shown ends' yarns, looked up once.
  std::vector<std::uint8_t> warpEntry(std::size_t(n), CardWarpUp);
  const bool yarn = look.YarnColours;
  if (yarn && HoldsPicture(doc.FinalWeaveEndStrip)) {
    const TZDataBitMap& es = *doc.FinalWeaveEndStrip;
    for (int j = 0; j < n; ++j)
      if (first + j < es.Width()) warpEntry[std::size_t(j)] = es.GetByte(first + j, 0);
  }
  std::vector<std::uint32_t> warp(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) warp[std::size_t(j)] = lut[warpEntry[std::size_t(j)]];
  const bool blend = CvBlends(doc, look);
  const TBlend mix(look.Opacity);
  const TZDataBitMap* preview = blend ? doc.FinalDesignPreview.get() : nullptr;
  const bool indexed = preview && preview->PixelFormat() != pf24bit;
  // Over an 8-bit design, a cell's colour is one of (card entry, design entry)
  // pairs; each card entry's 256 blends are worked out when it first comes up.
  std::array<std::uint32_t, 256> plut{};
  std::array<bool, 256> built{};
  // The buffer is kept between calls to save allocating 65536 entries at each paint. Its old
  // contents may belong to another palette or opacity, but built starts false at each call, so a
  // row is refilled before it is read.
  static thread_local std::vector<std::uint32_t> pairs;
  if (indexed) {
    plut = CvTable(preview->Palette());
    pairs.resize(65536);
  }
  auto pairRow = [&](std::uint8_t e) {
    // Card entry e owns the 256 slots from e * 256. The pointer stays good because pairs is not
    // resized after this point.
    std::uint32_t* t = pairs.data() + (std::size_t(e) << 8);
    if (!built[e]) {
      for (int i = 0; i < 256; ++i) t[i] = mix(lut[e], plut[std::size_t(i)]);
      built[e] = true;
    }
    return t;
  };
  // The yarn loop below reads pairs without testing built, so the rows of the warp entries must be
  // filled here. The weft entry's row is added at each pick.
  if (indexed && yarn)
    for (std::uint8_t e : warpEntry) pairRow(e);
  std::vector<std::uint16_t> keys(indexed && yarn ? std::size_t(n) : 0);
  const auto& ps = doc.FinalWeavePickStrip;
  for (int r = 0; r < out.Height; ++r) {
    const int pick = p0 + (out.Height - 1 - r);
    // Each pixel is written once: white only where no card cell lies.
    if (pick < 0 || pick >= card.Height()) {
      std::fill_n(out.Row(r), out.Width, ArgbWhite);
      continue;
    }
    std::fill_n(out.Row(r), first - e0, ArgbWhite);
    std::fill_n(out.Row(r) + (last - e0), out.Width - (last - e0), ArgbWhite);
    const int row = card.Height() - 1 - pick;
    const std::uint8_t* src = card.Row0() + std::ptrdiff_t(row) * card.Stride() + first;
    std::uint32_t* dst = out.Row(r) + (first - e0);
    // One weft yarn serves the whole pick. Without yarn colours, or for a pick above the strip,
    // the entry is the plain weft mark.
    const std::uint8_t weftEntry = yarn && HoldsPicture(ps) && pick < ps->Height() ? ps->GetByte(0, ps->Height() - 1 - pick)
                                                                              : std::uint8_t(CardWeftUp);
    if (indexed) {
      const std::uint8_t* d = preview->Row0() + std::ptrdiff_t(row) * preview->Stride() + first;
      if (yarn) {
        pairRow(weftEntry);
        const std::uint32_t* base = pairs.data();
        const std::uint8_t* up = warpEntry.data();
        // The pair of each cell first (a pass the compiler vectorises), then the lookups.
        std::uint16_t* key = keys.data();
        for (int j = 0; j < n; ++j) {
          // The mask is 0xFF at a warp-up point and 0 elsewhere, so exactly one of the two entries
          // survives. Warp entry 3 over design entry 5 gives the key 3 * 256 + 5 = 773, the slot
          // pairRow filled for that pair.
          const std::uint8_t mask = std::uint8_t(0u - unsigned(src[j] == CardWarpUp));
          key[j] = std::uint16_t(((up[j] & mask) | (weftEntry & ~mask)) << 8 | d[j]);
        }
        for (int j = 0; j < n; ++j) dst[j] = base[key[j]];
      } else {
        // Here the card byte itself is the entry and can be any value, so each cell goes through
        // pairRow, which builds a missing row.
        for (int j = 0; j < n; ++j) dst[j] = pairRow(src[j])[d[j]];
      }
      continue;
    }
    if (yarn) {
      const std::uint32_t weft = lut[weftEntry];
      // Selected by mask, not by branch: warp-up points fall anywhere.
      const std::uint32_t* up = warp.data();
      for (int j = 0; j < n; ++j) {
        const std::uint32_t mask = 0u - std::uint32_t(src[j] == CardWarpUp);
        dst[j] = (up[j] & mask) | (weft & ~mask);
      }
    } else {
      for (int j = 0; j < n; ++j) dst[j] = lut[src[j]];
    }
    // Only a 24-bit preview gets past this line, since the indexed case has already gone on to the
    // next row. The card colours just written to dst are then blended in place.
    if (!preview) continue;
    const std::uint8_t* p = preview->Row0() + std::ptrdiff_t(row) * preview->Stride() + std::ptrdiff_t(first) * 3;
    for (int j = 0; j < n; ++j, p += 3)
      dst[j] = mix(dst[j], 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  }
}

void PaintPickStripCells(const TFabricDocument& doc, int p0, const TArgbRows& out) {
  CvPaintPickColumns(doc.FinalWeavePickStrip, p0, out);
}

void PaintEndStripCells(const TFabricDocument& doc, int e0, const TArgbRows& out) {
  CvFill(out);
  if (!HoldsPicture(doc.FinalWeaveEndStrip)) return;
  const TZDataBitMap& s = *doc.FinalWeaveEndStrip;
  const auto lut = CvTable(s.Palette());
  // A window starting beyond the strip's last end makes n zero or negative, so nothing is drawn
  // over the white.
  const int n = std::min(out.Width, s.Width() - e0);
  // The end strip is read from its top row without a flip, and at most four rows are shown.
  for (int r = 0; r < std::min({4, s.Height(), out.Height}); ++r)
    for (int j = 0; j < n; ++j) out.Row(r)[j] = lut[s.GetByte(e0 + j, r)];
}

void PaintSelvedgeCells(const TFabricDocument& doc, int p0, const TArgbRows& out) {
  CvPaintPickColumns(doc.FinalSelvedgeMap, p0, out);
}

bool PressCard(TFabricDocument& doc, int end, int pick, bool left) {
  if (!HoldsPicture(doc.FinalWeaveMap)) return false;
  TZDataBitMap& card = *doc.FinalWeaveMap;
  if (end < 0 || pick < 0 || end >= card.Width() || pick >= card.Height()) return false;
  card.SetByte(end, card.Height() - 1 - pick, left ? CardWarpUp : CardWeftUp);
  return true;
}

// Returns None when nothing was written because the press was refused. Column x selects the kind
// of code: 0 and 1 the weft colour, 3 the regulator, 5 density, 7 selvedge, and 9, 11 and 13 the
// towel codes.
TStripPress PressPickStrip(TFabricDocument& doc, const TCardStripInput& in, int x, int y, bool ctrl) {
  if (!HoldsPicture(doc.FinalWeavePickStrip)) return TStripPress::None;
  TZDataBitMap& s = *doc.FinalWeavePickStrip;
  const int h = s.Height();
  const int columns = std::min(s.Width(), doc.TowelMode ? 14 : 8);
  if (x < 0 || y < 0 || x >= columns || y >= h) return TStripPress::None;
  const int row = h - 1 - y;
  // Copies picks 0..y upwards in the given columns. With y = 2, picks 3, 4 and 5 read picks 0, 1
  // and 2, and pick 6 starts again at 0. The sources are never overwritten, so the order of the
  // loop does not matter.
  auto repeat = [&](int from, int to) {
    for (int j = y + 1; j < h; ++j)
      for (int c = from; c <= std::min(to, s.Width() - 1); ++c) s.SetByte(c, h - 1 - j, s.GetByte(c, h - 1 - (j % (y + 1))));
  };
  auto code = [&](int c, int item) {
    if (ctrl) repeat(c, c);
    else s.SetByte(c, row, std::uint8_t(StripMarkBase + std::clamp(item, 0, 15)));
  };
  auto toggle = [&](int c) {
    // A toggle has two written states, 32 and 255. A byte that is neither becomes 32.
    if (ctrl) repeat(c, c);
    else s.SetByte(c, row, s.GetByte(c, row) == 32 ? 255 : 32);
  };
  switch (x) {
    case 0:
    case 1: {
      // The repeat copies columns 0 and 1 together and consults neither the locks nor the colour
      // box.
      if (ctrl) {
        repeat(0, 1);
        return TStripPress::Changed;
      }
      // Weft codes are 16-31, so 16 is lat 0. The range test comes before the array access,
      // because other bytes fall outside the 16 locks.
      const int lat = s.GetByte(0, row) - 16;
      // An empty pick (253) names no weft and is never locked.
      if (lat >= 0 && lat < 16 && in.WeftLocks[std::size_t(lat)]) return TStripPress::None;
      if (in.WeftColour < 0 || in.WeftColour > 15) return TStripPress::None;
      s.SetByte(0, row, std::uint8_t(in.WeftColour + 16));
      s.SetByte(1, row, std::uint8_t(in.WeftColour + 16));
      return TStripPress::Changed;
    }
    case 3:
      toggle(3);
      // The regulator has a result of its own, so the caller can tell this change from the others.
      return TStripPress::RegulatorChanged;
    case 5: code(5, in.DensityItem); return TStripPress::Changed;
    case 7: code(7, in.SelvedgeItem); return TStripPress::Changed;
    case 9:
    case 13:
      if (!doc.TowelMode) return TStripPress::None;
      toggle(x);
      return TStripPress::Changed;
    case 11:
      if (!doc.TowelMode) return TStripPress::None;
      code(11, in.HeightItem);
      return TStripPress::Changed;
    default: return TStripPress::None;
  }
}

// A press on either row has the same effect, since the colour is kept in rows 0 and 1 alike. A
// strip with fewer than two rows is refused for that reason.
bool PressEndStrip(TFabricDocument& doc, const TCardStripInput& in, int x, int y, bool ctrl) {
  if (!HoldsPicture(doc.FinalWeaveEndStrip)) return false;
  TZDataBitMap& s = *doc.FinalWeaveEndStrip;
  if (x < 0 || x >= s.Width() || y < 0 || y > 1 || s.Height() < 2) return false;
  if (ctrl) {
    // With x = 1, ends 2, 3 and 4 take the colours of ends 0, 1 and 0.
    for (int j = x + 1; j < s.Width(); ++j)
      for (int r = 0; r < 2; ++r) s.SetByte(j, r, s.GetByte(j % (x + 1), r));
    return true;
  }
  const int colour = s.GetByte(x, 0);
  // The lock tested is that of the colour already there, not of the new one. A code of 16 or more
  // has no lock and can be painted over.
  if (colour < 16 && in.WarpLocks[std::size_t(colour)]) return false;
  if (in.WarpColour < 0 || in.WarpColour > 15) return false;
  s.SetByte(x, 0, std::uint8_t(in.WarpColour));
  s.SetByte(x, 1, std::uint8_t(in.WarpColour));
  return true;
}

std::string CardStatusText(int x, int y) { return "Fil : " + std::to_string(x + 1) + "  Duite : " + std::to_string(y + 1); }

std::string PickStripStatusText(const TFabricDocument& doc, int x, int y) {
  std::string text = "Duite : " + std::to_string(y + 1);
  if (!HoldsPicture(doc.FinalWeavePickStrip) || y < 0 || y >= doc.FinalWeavePickStrip->Height() || x < 0 ||
      x >= doc.FinalWeavePickStrip->Width())
    return text;
  const TZDataBitMap& s = *doc.FinalWeavePickStrip;
  const int b = s.GetByte(x, s.Height() - 1 - y);
  switch (x) {
    case 0:
    // Takes 15 off so that the count starts at one: weft code 16 reads as lat 1.
    case 1: return text + " lat " + std::to_string(b - 15);
    case 3: return text + (b == 255 ? " regulateur inactif" : " regulateur actif");
    case 5: return text + " densite " + std::to_string(b - 229);
    case 7: return text + " lisiere " + std::to_string(b - 229);
    case 9: return text + (b == 32 ? " zone boucle" : " zone galon");
    case 11: return text + " Hauteur boucle " + std::to_string(b - 229);
    case 13: return b == 32 ? text + " frappe longue" : text;
    default: return text;
  }
}

std::string EndStripStatusText(const TFabricDocument& doc, int x) {
  std::string text = "Fil : " + std::to_string(x + 1);
  if (!HoldsPicture(doc.FinalWeaveEndStrip) || x < 0 || x >= doc.FinalWeaveEndStrip->Width()) return text;
  const int colour = doc.FinalWeaveEndStrip->GetByte(x, 0);
  return text + " (" + (colour < 256 ? doc.ColourLetters[std::size_t(colour)] : std::string()) + ")";
}

bool PickStripLineIsRed(int rows, int position, int line, int separation) {
  return separation > 0 && (rows + position - line) % separation == 0;
}

bool EndStripLineIsRed(int position, int column, int separation, bool firstEndAtRight, int columns) {
  if (separation <= 0) return false;
  // When the first end is at the right the columns are counted from the other side, so the red
  // lines mirror with the view.
  const int c = firstEndAtRight ? columns - column : column;
  return (position + c) % separation == 0;
}
