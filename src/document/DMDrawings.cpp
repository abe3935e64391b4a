// The two drawings the data module makes itself: the technical diagram of
// the report (drafting, colours, beams, denting, peg plan, regulator and
// weave as cells) and the colour drawdown, one pixel per end and pick.
#include "colour/CMProfile.h"
#include "document/DibDiagramCanvas.h"
#include "document/DM.h"
#include "imaging/DibImage.h"

namespace {

// The bytes run blue, green, red from high to low, so 0xFF0000 is blue and 0x0000FF is red.
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clBlue = 0xFF0000, clRed = 0x0000FF;
constexpr TColor clNavy = 0x800000, clGrey = 0x808080, clSilver = 0xC0C0C0, clLightBlue = 0xFFB3B3;

// The diagram is drawn in the colours the design shows.
TColor ScreenColour(const std::array<std::array<TColor, MaxColourSlots>, MaxColourways>& colours, int colourway, int slot) {
  // A colourway or slot out of range gives white, so callers can pass on whatever a sequence
  // yields without checking it first.
  if (colourway < 0 || colourway >= MaxColourways || slot < 0 || slot >= MaxColourSlots) return clWhite;
  return colours[std::size_t(colourway)][std::size_t(slot)];
}

void Cell(IDiagramCanvas& c, TColor colour, int x, int y, int w, int h) {
  c.SetBrushColor(colour);
  c.Rectangle(x, y, x + w, y + h);
}

}  // namespace

namespace {

// A slot's yarn colour for print: the record's Lab through the printer
// profile, or the display profile when the report asks for screen colours.
TColor YarnPrintColour(const TParamYarnImage& yarn, bool useDisplayProfile) {
  // Without a loaded profile, or with one that can't turn Lab into RGB, the colour comes from the
  // plain sRGB conversion instead.
  const TCMProfile* profile = useDisplayProfile ? DisplayProfile.get() : PrinterProfile.get();
  const TLabBytes& lab = yarn.DisplayLab;
  if (!profile || !profile->HasLabToRGB()) return LabBytesToSrgb(lab);
  std::uint8_t r = 0, g = 0, b = 0;
  profile->LabToRGB(lab[0], lab[1], lab[2], r, g, b);
  return RGBColor(r, g, b);
}

}  // namespace

TColor TDM::GetWarpYarnColor(int colourway, int slot) const {
  if (colourway < 0 || colourway >= MaxColourways || slot < 0 || slot >= MaxYarnSlots) return clWhite;
  return YarnPrintColour(Doc().WarpYarnParams[std::size_t(colourway)][std::size_t(slot)], Settings.ReportUsesDisplayProfile);
}

TColor TDM::GetWeftYarnColor(int colourway, int slot) const {
  if (colourway < 0 || colourway >= MaxColourways || slot < 0 || slot >= MaxYarnSlots) return clWhite;
  return YarnPrintColour(Doc().WeftYarnParams[std::size_t(colourway)][std::size_t(slot)], Settings.ReportUsesDisplayProfile);
}

// Joins the materials with " / ": 60 of A and 40 of B with percent "% " give "60% A / 40% B". Any
// space before the name must come from percent. The count is clamped to the array, so a negative
// one yields an empty text, and without a materialName function the stored name is used.
std::string TDM::FormatYarnComposition(const TParamYarnImage& yarn,
                                       const std::function<std::string(const std::string&)>& materialName,
                                       std::string_view percent) {
  std::string text;
  const int n = std::clamp(yarn.MaterialCount, 0, int(yarn.Materials.size()));
  for (int i = 0; i < n; ++i) {
    const auto& m = yarn.Materials[std::size_t(i)];
    if (i > 0) text += " / ";
    text += std::to_string(m.Percentage) + std::string(percent) + (materialName ? materialName(m.Name) : m.Name);
  }
  return text;
}

// Drafting is at the top, with warp colours and denting below it; peg plan, weft colours and
// regulator stand to the left of the weave. Compact mode draws just one repeat of the weave, at
// the origin.
void TDM::DrawTechnicalDiagram(IDiagramCanvas& canvas, int percent, bool compact, bool coloured) {
  auto& d = Doc();
  // A jacquard card is the weave itself: composing it from the (unused) peg plan would wipe it.
  if (!d.JacquardMode) ComposeWeaveMatrix();
  // Multiplying before dividing keeps small sizes: 100 percent gives 20 and the minimum of 5 gives
  // 1, so a cell never shrinks to nothing.
  const int h = std::max(percent, 5) * 20 / 100;
  DiagramCellSize = h;
  const int shafts = std::max(d.ShaftCount, 0);
  // Serves both as the height of the drafting block and as the width of the peg plan, since both
  // are one cell per shaft. Outside jacquard mode it includes one empty cell: 4 shafts at h = 20
  // give 100.
  const int y0 = (d.JacquardMode ? shafts : shafts + 1) * h;
  // The longer of drafting and denting is shown, but denting can't stretch the diagram past the
  // other lengths: drafting 8, denting 12, warp repeat 10 and 6 total ends give 10.
  const int ends = std::min({std::max(d.DraftingRepeat, d.DentingRepeat), std::max({d.DraftingRepeat, d.WarpRepeat, d.TotalEnds}), 49999});
  const int picks = std::min(std::max(d.PegPlanPicks, d.RegulatorRepeat), std::max({d.PegPlanPicks, d.WeftRepeat, 1000}));
  // At least 1, because it is the divisor when picks are wrapped into the peg plan.
  const int pegPicks = std::max(d.PegPlanPicks, 1);

  auto weavePoint = [&](int p, int e) -> std::uint8_t {
    if (d.JacquardMode) return d.WeavePoint(e, p);
    std::int32_t shaft = SequenceAt(d.Drafting, e % std::max(d.DraftingRepeat, 1), d.DraftingRepeat);
    // An end with a negative shaft counts as 1, so it shows the weft on each pick.
    return shaft < 0 ? 1 : d.PegPoint(p % pegPicks, shaft);
  };
  auto warpColour = [&](int e) {
    return ScreenColour(d.ColourwayWarpColours, d.WarpColourway, SequenceAt(d.WarpSequence, e % std::max(d.WarpRepeat, 1), d.WarpRepeat));
  };
  auto weftColour = [&](int p) {
    return ScreenColour(d.ColourwayWeftColours, d.WeftColourway, SequenceAt(d.WeftSequence, p % std::max(d.WeftRepeat, 1), d.WeftRepeat));
  };
  auto weaveColour = [&](int p, int e) {
    if (weavePoint(p, e) != 0) return coloured ? weftColour(p) : clWhite;
    return coloured ? warpColour(e) : clBlack;
  };

  if (compact) {
    for (int e = 0; e < d.DraftingRepeat; ++e) {
      int column = Settings.FirstEndAtRight ? ends - 1 - e : e;
      for (int p = 0; p < d.PegPlanPicks; ++p) Cell(canvas, weaveColour(p, e), column * h, (d.PegPlanPicks - 1 - p) * h, h, h);
    }
    return;
  }

  // The lower edge of pick 0; picks stack upwards from here. With y0 = 100, h = 20 and 8 picks it
  // is 360, so pick 0 starts at 340 and pick 7 at 200, which is five cells below y0.
  const int top = h * (std::max(d.PegPlanPicks, d.RegulatorRepeat) + 5) + y0;
  for (int i = 0; i < ends; ++i) {
    const int x = Settings.FirstEndAtRight ? y0 + (ends - 1 - i + 4) * h : y0 + (i + 5) * h;
    for (int j = 0; j < shafts; ++j) {
      int row = Settings.FirstShaftAtTop ? j : shafts - 1 - j;
      // Drafting is read unwrapped here, unlike in weavePoint: ends past the repeat show their own
      // stored entry, in black instead of blue.
      TColor colour = d.Drafting[i] == j ? (i < d.DraftingRepeat ? clBlue : clBlack) : clWhite;
      Cell(canvas, colour, x, row * h, h, h);
    }
    std::uint8_t slot = SequenceAt(d.WarpSequence, i % std::max(d.WarpRepeat, 1), d.WarpRepeat);
    Cell(canvas, warpColour(i), x, y0, h, 2 * h);
    // The beam mark must follow the colour cell, which would otherwise paint over it. It fills the
    // upper of that cell's two squares.
    if (slot < MaxColourSlots && d.WarpBeams[slot] != 0) {
      canvas.SetBrushColor(clRed);
      canvas.Ellipse(x, y0, x + h, y0 + h);
    }
    bool inDenting = i < d.DentingRepeat;
    // Lightness tells zero from non-zero denting, and blue tones against greys tell the repeat
    // from what lies past it.
    TColor dent = d.Denting[i] != 0 ? (inDenting ? clLightBlue : clSilver) : (inDenting ? clNavy : clGrey);
    Cell(canvas, dent, x, y0 + 3 * h, h, h);
    for (int k = 0; k < picks; ++k) Cell(canvas, weaveColour(k, i), x, top - (k + 1) * h, h, h);
  }
  for (int j = 0; j < picks; ++j) {
    const int y = top - (j + 1) * h;
    for (int k = 0; k < shafts; ++k) {
      int column = Settings.FirstShaftAtRight ? shafts - 1 - k : k;
      Cell(canvas, d.PegPoint(j % pegPicks, k) != 0 ? clWhite : clBlack, column * h, y, h, h);
    }
    Cell(canvas, weftColour(j), y0, y, 2 * h, h);
    bool inRepeat = j < d.RegulatorRepeat;
    // Just the value 1 counts as set and is drawn dark; any other entry gets the light colour.
    bool regulator = SequenceAt(d.RegulatorSequence, j % std::max(d.RegulatorRepeat, 1), d.RegulatorRepeat) == 1;
    TColor colour = regulator ? (inRepeat ? clNavy : clGrey) : (inRepeat ? clWhite : clSilver);
    Cell(canvas, colour, y0 + 3 * h, y, h, h);
  }
}

// Darkening applies to the warp alone, which sets it off from the weft. The call also changes the
// document: it may overwrite the working colours, and it zeroes the shaft count in jacquard mode
// or recomposes the weave otherwise, even when no bitmap can be made.
void TDM::DrawColourDrawdown(TDibImage& bitmap, int width, int darkening, int height) {
  auto& d = Doc();
  if (!Settings.ProfiledColours2D) {
    int warpCount = std::clamp(d.WarpColourCount, 0, MaxColourSlots), weftCount = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
    int warpWay = std::clamp(d.WarpColourway, 0, MaxColourways - 1), weftWay = std::clamp(d.WeftColourway, 0, MaxColourways - 1);
    // This copy has to precede the building of the pixel tables below, which read the working
    // colours. Slots past the count keep their earlier colour.
    for (int k = 0; k < warpCount; ++k) d.WarpColours[k] = d.ColourwayWarpColours[warpWay][k];
    for (int k = 0; k < weftCount; ++k) d.WeftColours[k] = d.ColourwayWeftColours[weftWay][k];
  }
  darkening = std::clamp(darkening, 0, 255);
  if (d.JacquardMode) d.ShaftCount = 0;
  else ComposeWeaveMatrix();

  // Slots past 15 draw black.
  std::array<std::uint32_t, 256> warp{}, weft{};
  warp.fill(ColorToDib32(clBlack));
  weft.fill(ColorToDib32(clBlack));
  for (int i = 0; i < 16; ++i) {
    TColor c = d.WarpColours[i];
    // Computed as int so that it stops at 0 instead of wrapping: with darkening 40, 200 becomes
    // 160 and 30 becomes 0.
    auto darker = [&](std::uint8_t v) { return std::uint8_t(std::max(int(v) - darkening, 0)); };
    warp[i] = ColorToDib32(RGBColor(darker(RedOf(c)), darker(GreenOf(c)), darker(BlueOf(c))));
    weft[i] = ColorToDib32(d.WeftColours[i]);
  }
  if (width <= 0 || height <= 0 || !CreateDib32(bitmap, width, height)) return;
  // Shifts the colour sequence but not the weave: with 20 left selvedge ends, end 0 takes the
  // colour at position 20 while its weave point is still that of end 0.
  const std::int64_t selvedgeShift = Settings.IndependentSelvedges ? 0 : std::max(d.LeftSelvedgeEnds, 0);
  // A column's warp colour is the same on every pick, so it is looked up once here instead of for
  // each pixel.
  std::vector<std::uint32_t> warpRow(static_cast<std::size_t>(width));
  for (int c = 0; c < width; ++c) {
    std::int64_t e = Settings.FirstEndAtRight ? width - 1 - c : c;
    warpRow[c] = warp[SequenceAt(d.WarpSequence, e + selvedgeShift, d.WarpRepeat)];
  }
  for (int r = 0; r < height; ++r) {
    const std::int64_t p = height - 1 - r;  // pick 0 on the bottom row
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.GetScanLine(r));
    std::uint8_t weftSlot = SequenceAt(d.WeftSequence, p, d.WeftRepeat);
    for (int c = 0; c < width; ++c) {
      std::int64_t e = Settings.FirstEndAtRight ? width - 1 - c : c;
      // Weft slot 255 means no weft colour, so the warp shows across the whole row; slots 16 to
      // 254 still cover the warp, in black.
      row[c] = weftSlot != 255 && d.WeavePoint(e, p) != 0 ? weft[weftSlot] : warpRow[c];
    }
  }
  bitmap.DoChange();
}
