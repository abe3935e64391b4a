// Every drawing routine touches only the visible cells: a redraw costs one
// pass over the view, whatever the size of the fabric.
#include "dobby/TechSection.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>

#include "document/DM.h"
#include "imaging/PictureIO.h"

namespace {

// Turns the document into grids of 16-bit palette entries, one cell per shaft, end or pick in
// view, and into the lines drawn over them. InitColours fills the 32-bit palette that gives the
// entries their colours. BuildColumnMap must have run for the present ends and miss-dents before
// the drafting or the weave is drawn, because both find the end behind a display column through
// it. Grid rows count from the top and picks from the bottom, so the views with picks turn the row
// number over. The weave can also be given as a grey picture or saved to a file.
constexpr std::uint32_t Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
std::uint32_t OpaqueOf(TColor c) { return Opaque(RedOf(c), GreenOf(c), BlueOf(c)); }

// i mod repeat for the stored sequences; a repeat below 1 reads entry 0.
std::size_t Mod(std::int64_t i, std::int32_t repeat) {
  // Reads entry 0 for a negative index too, and caps the repeat at 50000 so that the result stays
  // inside the sequence arrays whatever repeat the document holds.
  if (repeat < 1 || i < 0) return 0;
  return std::size_t(i % std::min(repeat, MaxSequenceEntries));
}

// Clamps before narrowing to 16 bits, so a value out of range shows as the nearest entry instead
// of wrapping.
std::uint16_t Clamped(int v, int lo, int hi) { return std::uint16_t(std::clamp(v, lo, hi)); }

}  // namespace

// When false, DrawWeave paints cell by cell throughout. Both ways must give the same cells, so a
// change to one path has to be made in the other.
bool TechWeaveInRuns = true;

void TCellGrid::Clear() {
  // Eight cells a store: the compiler fills 16-bit cells one by one, which
  // was most of a redraw at one pixel a cell.
  std::uint16_t* cells = Cells.data();
  const std::size_t n = Cells.size();
  // 255 is the blank cell; InitColours makes that palette entry white.
  const __m128i blank = _mm_set1_epi16(255);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), blank);
  // The last cells, fewer than eight, are set singly so that no store passes the end of the
  // vector.
  for (; i < n; ++i) cells[i] = 255;
}

TTechSection::TTechSection(TDM& dm) : dm_(dm) { InitColours(); }

// A jacquard fabric answers -1, which removes the shaft area and its spacer: the weft columns at s
// + 1 and s + 2 then become 0 and 1. Loops up to s simply do not run.
int TTechSection::S() const {
  const auto& d = dm_.Doc();
  return d.JacquardMode ? -1 : std::clamp(d.ShaftCount, 0, 256);
}

int TTechSection::B() const {
  const auto& d = dm_.Doc();
  // The document holds one entry per end in arrays of 50000: no wider body exists.
  return std::clamp(d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds, 0, MaxSequenceEntries);
}

bool TTechSection::FirstEndAtRight() const { return dm_.Settings.FirstEndAtRight; }

int TTechSection::PegPlanColumns() const {
  const auto& d = dm_.Doc();
  int s = S();
  // Each count is one more than the last column DrawPegPlan writes: s + 6, s + 8 on a jacquard, s
  // + 14 on a towel. The towel is tested first because its columns reach furthest on a jacquard as
  // well. With 8 shafts a plain plan is 15 columns wide, a towel 23.
  if (d.TowelMode) return s + 15;
  if (d.JacquardMode) return s + 9;
  return s + 7;
}

// --- Column map ------------------------------------------------------------------

void TTechSection::BuildColumnMap() {
  const auto& d = dm_.Doc();
  const int b = B();
  hasMissDents_ = std::any_of(d.MissDents.begin(), d.MissDents.end(), [](std::int32_t v) { return v > 0; });
  endStart_.clear();
  // Without empty dents display columns and ends are the same, so no table is kept and the lookups
  // return the column itself.
  if (!hasMissDents_) {
    displayColumns_ = b;
    return;
  }
  // Start column of every end; the last end's empty dents add no column.
  endStart_.resize(std::size_t(b) + 1);
  std::int64_t c = 0;
  for (int e = 0; e < b; ++e) {
    endStart_[std::size_t(e)] = c;
    c += 1;
    // An end takes one column plus its empty dents. With 3 ends and miss-dents 0, 2, 0 the starts
    // are 0, 1 and 4, columns 2 and 3 are gaps, and the total is 5.
    if (e < b - 1) c += std::max(d.MissDents[std::size_t(e)], 0);
  }
  // The extra last entry holds the total column count; the searches leave it out so that it is
  // never taken for an end.
  endStart_[std::size_t(b)] = c;
  // Half the int range leaves room to add a position and a column offset to it without overflow.
  displayColumns_ = int(std::min<std::int64_t>(c, INT_MAX / 2));
}

// Gives the end drawn in a display column, or -1 for a gap and for columns outside the map.
int TTechSection::ColumnMapEntry(int c) const {
  if (c < 0 || c >= displayColumns_) return -1;
  if (!hasMissDents_) return c;
  // Finds the first start beyond c; the end before it is the one c belongs to. With starts 0, 1
  // and 4, column 4 is end 2, while column 2 falls to end 1, whose start is 1, and so counts as a
  // gap.
  auto it = std::upper_bound(endStart_.begin(), endStart_.end() - 1, std::int64_t(c));
  int e = int(it - endStart_.begin()) - 1;
  return endStart_[std::size_t(e)] == c ? e : -1;
}

// Unlike ColumnMapEntry it always gives an end number, as a selection needs: a gap goes to the end
// before it, a column before the map to end 0 and one past it to the last end. In the example of
// starts 0, 1 and 4, columns 2 and 3 give end 1.
int TTechSection::ColumnToEnd(int c) const {
  if (c <= 0 || displayColumns_ <= 0) return 0;
  if (!hasMissDents_) return std::min(c, displayColumns_ - 1);
  auto it = std::upper_bound(endStart_.begin(), endStart_.end() - 1, std::int64_t(c));
  return std::max(int(it - endStart_.begin()) - 1, 0);
}

// --- Colours -----------------------------------------------------------------------

void TTechSection::InitColours() {
  const auto& d = dm_.Doc();
  auto& p = DrawingPalette32;
  // Entries not set below stay white, so an unused number looks blank.
  p.fill(Opaque(255, 255, 255));
  // Warp slots are entries 0 to 15 and weft slots 16 to 31. The drawing routines rely on this when
  // they write the warp colour as it is and the weft colour as 16 + w.
  for (int i = 0; i < 16; ++i) {
    p[std::size_t(i)] = OpaqueOf(d.WarpColours[std::size_t(i)]);
    p[std::size_t(16 + i)] = OpaqueOf(d.WeftColours[std::size_t(i)]);
  }
  p[40] = Opaque(0, 255, 255);
  p[41] = Opaque(0, 255, 0);
  p[42] = Opaque(255, 255, 0);
  p[43] = Opaque(0, 0, 255);
  // Entry 64 marks raised points in black. 65 and 66 are the two tones of the denting and the
  // regulator inside the repeat, 67 and 68 the greys for the same marks beyond it.
  p[64] = Opaque(0, 0, 0);
  p[65] = Opaque(0, 0, 128);
  p[66] = Opaque(179, 179, 255);
  p[67] = Opaque(128, 128, 128);
  p[68] = Opaque(192, 192, 192);
  const std::uint32_t values[16] = {Opaque(255, 255, 255), Opaque(0, 255, 255),   Opaque(0, 0, 0),
                                    Opaque(0, 0, 255),     Opaque(192, 220, 192), Opaque(255, 0, 255),
                                    Opaque(128, 128, 128), Opaque(0, 128, 0),     Opaque(0, 255, 0),
                                    Opaque(128, 0, 0),     Opaque(0, 0, 128),     Opaque(128, 128, 0),
                                    Opaque(128, 0, 128),   Opaque(255, 0, 0),     Opaque(166, 202, 240),
                                    Opaque(255, 255, 0)};
  // Entries 100 to 115 show small numbers as colours: the density, selvedge weave and pile height
  // columns write 100 plus the value, held within this range.
  for (int i = 0; i < 16; ++i) p[std::size_t(100 + i)] = values[i];
  // 120 is the ground of the repeat in the peg plan and the drafting. 121 and 122 are the raised
  // and lowered tones of the weave outside the repeat.
  p[120] = Opaque(210, 210, 210);
  p[121] = Opaque(75, 75, 75);
  p[122] = Opaque(230, 230, 230);
  std::vector<TRGBQuad> beams = dm_.BasePalette16.size() >= 16 ? dm_.BasePalette16 : BuildBasePalette16();
  for (int i = 0; i < 16; ++i) {
    const TRGBQuad& q = beams[std::size_t(i)];
    // Entries 200 to 215 stand for the beams. Beam 0 is drawn with another entry, so in the
    // drafting only 201 to 215 are used.
    p[std::size_t(200 + i)] = Opaque(q.Red, q.Green, q.Blue);
  }
  p[251] = Opaque(255, 0, 0);
  p[252] = Opaque(64, 0, 128);
  p[253] = Opaque(255, 255, 0);
  p[254] = Opaque(0, 0, 255);
  p[255] = Opaque(255, 255, 255);
}

// --- Drawing -------------------------------------------------------------------------

int TTechSection::WarpColourOfEnd(std::int64_t e) const {
  const auto& d = dm_.Doc();
  // e counts from the first body end. When the selvedges share the warp sequence, that sequence
  // starts at the left selvedge: with 20 selvedge ends and a repeat of 6, body end 0 takes entry
  // 20 modulo 6, which is 2.
  std::int64_t l = dm_.Settings.IndependentSelvedges ? 0 : std::max(d.LeftSelvedgeEnds, 0);
  return d.WarpSequence[Mod(e + l, d.WarpRepeat)];
}

int TTechSection::SelvedgeEnds(bool right) const {
  const auto& d = dm_.Doc();
  return std::clamp(right ? d.RightSelvedgeEnds : d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
}

// j counts from the selvedge's own first end and must lie below SelvedgeEnds, since the
// independent colour arrays are indexed without a test.
int TTechSection::SelvedgeColour(bool right, int j) const {
  const auto& d = dm_.Doc();
  if (dm_.Settings.IndependentSelvedges) return right ? d.RightSelvedgeColours[std::size_t(j)] : d.LeftSelvedgeColours[std::size_t(j)];
  if (!right) return d.WarpSequence[Mod(j, d.WarpRepeat)];
  // The right selvedge carries on the sequence at its place in the full width: of 1000 ends with
  // 20 in the selvedge, j = 0 reads position 980.
  return d.WarpSequence[Mod(std::int64_t(d.TotalEnds) - d.RightSelvedgeEnds + j, d.WarpRepeat)];
}

void TTechSection::DrawPegPlan(TCellGrid& grid, int pickPosition) {
  const auto& d = dm_.Doc();
  grid.Clear();
  const int s = S(), h = grid.Height;
  const bool atRight = dm_.Settings.FirstShaftAtRight;
  for (int r = 0; r < h; ++r) {
    // The bottom row shows pickPosition and each row above it the next pick: with 10 rows at
    // position 0, row 9 is pick 0 and row 0 is pick 9. Rows before the first pick stay blank.
    const std::int64_t p = std::int64_t(pickPosition) + (h - 1 - r);
    if (p < 0) continue;
    // The pick count is tested because it divides below. Without picks the shaft columns stay
    // blank, while the sequence columns are still drawn.
    if (!d.JacquardMode && d.PegPlanPicks > 0) {
      const bool inside = p < d.PegPlanPicks;
      const std::int64_t pp = p % d.PegPlanPicks;
      for (int shaft = 0; shaft < s; ++shaft) {
        int col = atRight ? s - 1 - shaft : shaft;
        bool raised = d.PegPoint(pp, shaft) == 0;
        // Beyond the repeat the plan shows again, raised points in black.
        if (inside) grid.Set(col, r, raised ? 254 : 120);
        else if (raised) grid.Set(col, r, 64);
      }
    }
    const int w = d.WeftSequence[Mod(p, d.WeftRepeat)];
    // 255 means that no weft is thrown; it gets a red and a yellow cell, so it cannot be taken for
    // a colour slot.
    if (w == 255) {
      grid.Set(s + 1, r, 113);
      grid.Set(s + 2, r, 42);
    } else {
      grid.Set(s + 1, r, Clamped(16 + w, 16, 255));
      grid.Set(s + 2, r, Clamped(16 + w, 16, 255));
    }
    const int reg = std::clamp<int>(d.RegulatorSequence[Mod(p, d.RegulatorRepeat)], 0, 1);
    // Subtracting reg picks between two neighbouring tones: 66 or 65 inside the regulator's
    // repeat, 68 or 67 beyond it.
    grid.Set(s + 4, r, std::uint16_t(p < d.RegulatorRepeat ? 66 - reg : 68 - reg));
    grid.Set(s + 6, r, Clamped(100 + d.DensitySequence[Mod(p, d.DensityRepeat)], 100, 115));
    if (d.JacquardMode)
      grid.Set(s + 8, r, Clamped(100 + d.SelvedgeWeaveSequence[Mod(p, d.SelvedgeWeaveRepeat)], 100, 115));
    if (d.TowelMode) {
      // The towel columns stay blank when their repeat is 0; Mod would otherwise read entry 0 and
      // show a mark that is not part of the design.
      if (d.TowelPickFlagsRepeat > 0 && d.TowelPickFlags[Mod(p, d.TowelPickFlagsRepeat)]) grid.Set(s + 10, r, 68);
      if (d.PileHeightRepeat > 0)
        grid.Set(s + 12, r, Clamped(100 + d.PileHeightSequence[Mod(p, d.PileHeightRepeat)], 100, 115));
      if (d.TowelPickEndsRepeat > 0 && d.TowelPickEnds[Mod(p, d.TowelPickEndsRepeat)]) grid.Set(s + 14, r, 68);
    }
  }
}

void TTechSection::DrawDrafting(TCellGrid& grid, int columnPosition) {
  auto& d = dm_.Doc();
  // A card has no shafts: clamping there would put every end on no shaft.
  if (!d.JacquardMode) dm_.ClampDraftingToShafts();
  grid.Clear();
  const int s = S();
  const int last = std::min(grid.Width, B()) - 1;
  const bool atRight = FirstEndAtRight(), shaftsAtTop = dm_.Settings.FirstShaftAtTop;
  for (int i = 0; i <= last; ++i) {
    // With the first end at the right the columns are mirrored about the last one drawn, not about
    // the grid's width.
    const int col = atRight ? last - i : i;
    const int e = ColumnMapEntry(columnPosition + i);
    if (e < 0) {
      // An empty dent marks only the denting row. Columns past the end of the map stay blank
      // altogether.
      if (columnPosition + i < displayColumns_) grid.Set(col, s + 4, GapCell);
      continue;
    }
    const bool inRepeat = e < d.DraftingRepeat;
    const int c = WarpColourOfEnd(e);
    if (!d.JacquardMode) {
      const int shaftOfEnd = d.Drafting[Mod(e, d.DraftingRepeat)];
      // The colour number is tested against the number of slots before it indexes the beams; a
      // number beyond them counts as beam 0.
      const int beam = c < MaxColourSlots ? std::clamp<int>(d.WarpBeams[std::size_t(c)], 0, 15) : 0;
      for (int shaft = 0; shaft < s; ++shaft) {
        int row = shaftsAtTop ? shaft : s - 1 - shaft;
        // The point takes its beam's colour, or black for beam 0. The grey ground is laid only
        // within the drafting repeat, so repeats beyond it show their points on white.
        if (shaftOfEnd == shaft) grid.Set(col, row, std::uint16_t(beam == 0 ? 64 : 200 + beam));
        else if (inRepeat) grid.Set(col, row, 120);
      }
    }
    grid.Set(col, s + 1, std::uint16_t(c));
    grid.Set(col, s + 2, std::uint16_t(c));
    const int dent = std::clamp<int>(DentingAt(d, e), 0, 1);
    grid.Set(col, s + 4, std::uint16_t(inRepeat ? 65 + dent : 67 + dent));
  }
}

void TTechSection::DrawWeave(TCellGrid& grid, int pickPosition, int columnPosition, bool colourMode) {
  auto& d = dm_.Doc();
  // On a dobby fabric the weave follows from the drafting and the peg plan, so it is composed
  // before the rows are read. On a jacquard WeaveMatrix is itself the edited weave and must not be
  // rebuilt.
  if (!d.JacquardMode) dm_.ComposeWeaveMatrix();
  const int h = grid.Height;
  const int last = std::min(grid.Width, B()) - 1;
  if (last < 0) {
    grid.Clear();
    return;
  }
  const bool atRight = FirstEndAtRight();
  // The ends of the visible columns, once for all rows.
  // Kept between redraws: a redraw allocates nothing.
  std::vector<int>& ends = weave_.Ends;
  std::vector<int>& colours = weave_.Colours;
  std::vector<int>& columns = weave_.Columns;
  ends.resize(std::size_t(last) + 1);
  colours.resize(std::size_t(last) + 1);
  columns.resize(std::size_t(last) + 1);
  for (int i = 0; i <= last; ++i) {
    columns[std::size_t(i)] = atRight ? last - i : i;
    int k = columnPosition + i;
    int e = ColumnMapEntry(k);
    // Columns past the map stay white; -1 marks a gap, -2 nothing.
    ends[std::size_t(i)] = (k >= displayColumns_ || k < 0) ? -2 : e;
    colours[std::size_t(i)] = e >= 0 ? WarpColourOfEnd(e) : 0;
  }
  // In two tones a raised point is red on a jacquard fabric and black on a dobby one.
  const std::uint16_t raisedTwoTone = d.JacquardMode ? 251 : 64;
  const bool shade = dm_.Settings.ShowWeaveRepeat;
  // Each column's place in a weave row, once for all rows: a division a
  // cell was most of the cost of a small-cell repaint. -1: no place.
  std::vector<std::int64_t>& inRow = weave_.InRow;
  inRow.assign(std::size_t(last) + 1, -1);
  if (d.DraftingRepeat > 0)
    for (int i = 0; i <= last; ++i)
      if (ends[std::size_t(i)] >= 0) inRow[std::size_t(i)] = ends[std::size_t(i)] % d.DraftingRepeat;
  // Runs of columns whose places in a weave row follow one another (a
  // straight column map, up to the drafting's repeat): there a colour row
  // reads the weave row as it lies, sixteen cells at a time.
  using TRun = TWeaveRun;
  std::vector<TRun>& runs = weave_.Runs;
  runs.clear();
  // Splits the visible columns into stretches drawn alike. With a repeat of 4, ends 2 to 7 have
  // the places 2 3 0 1 2 3, giving one run of two columns from place 2 and one of four from place
  // 0. Stretches that cannot use the fast path get -1.
  for (int i = 0; i <= last;) {
    int j = i + 1;
    if (inRow[std::size_t(i)] >= 0 && TechWeaveInRuns && colourMode && !atRight) {
      while (j <= last && inRow[std::size_t(j)] == inRow[std::size_t(j - 1)] + 1) ++j;
      runs.push_back({i, j, inRow[std::size_t(i)]});
    } else {
      while (j <= last && !(inRow[std::size_t(j)] >= 0 && TechWeaveInRuns && colourMode && !atRight)) ++j;
      runs.push_back({i, j, -1});
    }
    i = j;
  }
  // Where every column is an end in a run, every cell of a woven row is
  // written below: only the others are cleared first.
  bool rowsWhole = last == grid.Width - 1;
  for (const TRun& run : runs) rowsWhole = rowsWhole && run.At >= 0;
  if (!rowsWhole) grid.Clear();
  std::vector<std::uint16_t>& colours16 = weave_.Colours16;
  colours16.resize(std::size_t(last) + 1);
  for (int i = 0; i <= last; ++i) colours16[std::size_t(i)] = std::uint16_t(colours[std::size_t(i)]);
  for (int r = 0; r < h; ++r) {
    const std::int64_t p = std::int64_t(pickPosition) + (h - 1 - r);
    // Every column lies within the grid's width and r within its height.
    std::uint16_t* out = grid.Cells.data() + std::size_t(r) * std::size_t(grid.Width);
    if (p < 0) {
      // When the grid was not cleared, rows below the first pick have to be blanked here, because
      // nothing else writes them.
      if (rowsWhole) std::fill_n(out, grid.Width, std::uint16_t(255));
      continue;
    }
    const int w = d.WeftSequence[Mod(p, d.WeftRepeat)];
    const bool noWeft = w == 255;
    const std::uint16_t weftEntry = Clamped(16 + w, 16, 255);
    const std::vector<std::uint8_t>* row = nullptr;
    if (d.PegPlanPicks > 0) {
      std::size_t pp = std::size_t(p % d.PegPlanPicks);
      // A matrix with fewer rows than the fabric has picks leaves row null, and that pick is drawn
      // with no end raised.
      if (pp < d.WeaveMatrix.size()) row = &d.WeaveMatrix[pp];
    }
    // On a pick without weft the points are not consulted: in colour each end shows its warp, in
    // two tones no point is marked.
    const std::uint8_t* raisedAt = !noWeft && row ? row->data() : nullptr;
    const std::int64_t rowSize = row ? std::int64_t(row->size()) : 0;
    const bool pickOutside = p >= d.PegPlanPicks;
    auto cellByCell = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        const int e = ends[std::size_t(i)];
        const int col = columns[std::size_t(i)];
        if (e == -2) continue;
        if (e < 0) {
          // A gap has no warp to cover the weft, so the weft colour shows through, unless the pick
          // has none.
          if (colourMode && !noWeft) out[col] = weftEntry;
          continue;
        }
        const std::int64_t at = inRow[std::size_t(i)];
        bool raised = false;
        if (raisedAt && at >= 0 && at < rowSize) raised = raisedAt[at] == 0;
        if (colourMode) {
          // A select, not a branch: the weave's cells follow no pattern a predictor learns.
          const auto take = std::uint16_t(-std::uint16_t(raised | noWeft));
          // take is either all ones or all zeros. With weft entry 17 and warp colour 3, all ones
          // gives 17 ^ (17 ^ 3) = 3 and zeros leave 17.
          out[col] = std::uint16_t(weftEntry ^ ((weftEntry ^ std::uint16_t(colours[std::size_t(i)])) & take));
        } else {
          // Shading applies only when the setting asks for it, past the last pick or past the
          // drafting repeat. Lowered points inside the repeat are not written and keep the blank
          // cell.
          bool outside = shade && (pickOutside || e >= d.DraftingRepeat);
          if (raised) out[col] = outside ? 121 : raisedTwoTone;
          else if (outside) out[col] = 122;
        }
      }
    };
    for (const TRun& run : runs) {
      const int n = run.To - run.From;
      // A run reads the weave row without testing each place, so a row too short for the whole run
      // goes through cellByCell, where places beyond its end count as not raised.
      if (run.At < 0 || (raisedAt && run.At + n > rowSize)) {
        cellByCell(run.From, run.To);
        continue;
      }
      // Columns in order (not mirrored), each an end: the warp's colour where
      // the warp is raised or no weft is thrown, the weft's elsewhere.
      const std::uint16_t* warp = colours16.data() + run.From;
      std::uint16_t* to = out + run.From;
      if (!raisedAt) {
        if (noWeft) std::copy_n(warp, n, to);
        else std::fill_n(to, n, weftEntry);
        continue;
      }
      const std::uint8_t* points = raisedAt + run.At;
      int i = 0;
      const __m128i zero = _mm_setzero_si128(), weft = _mm_set1_epi16(short(weftEntry));
      for (; i + 16 <= n; i += 16) {
        // Comparing with zero gives a byte of all ones for each raised point. Unpacking that byte
        // with itself widens it to a 16-bit mask, so sixteen points make two masks of eight cells
        // each.
        const __m128i up = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points + i)), zero);
        const __m128i masks[2] = {_mm_unpacklo_epi8(up, up), _mm_unpackhi_epi8(up, up)};
        for (int q = 0; q < 2; ++q) {
          const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(warp + i + 8 * q));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8 * q),
                           _mm_or_si128(_mm_and_si128(masks[q], c), _mm_andnot_si128(masks[q], weft)));
        }
      }
      // The columns left over, fewer than sixteen, follow the same rule singly, so no load or
      // store reaches past the run.
      for (; i < n; ++i) to[i] = points[i] == 0 ? warp[i] : weftEntry;
    }
  }
}

void TTechSection::DrawSelvedgeDrafting(TCellGrid& grid, bool right, int position) {
  auto& d = dm_.Doc();
  // Returns before clearing, so on a jacquard fabric the grid keeps its contents.
  if (d.JacquardMode) return;
  dm_.ClampDraftingToShafts();
  grid.Clear();
  const int s = S(), ends = SelvedgeEnds(right), w = grid.Width;
  const bool atRight = FirstEndAtRight(), shaftsAtTop = dm_.Settings.FirstShaftAtTop;
  const auto& drafting = right ? d.RightSelvedgeDrafting : d.LeftSelvedgeDrafting;
  const auto& denting = right ? d.RightSelvedgeDenting : d.LeftSelvedgeDenting;
  for (int i = 0; i < w; ++i) {
    const int j = position + i;
    if (j < 0 || j >= ends) continue;
    // Mirrored about the whole grid width, unlike the body, so a selvedge narrower than its view
    // lies against the right edge.
    const int col = atRight ? w - 1 - i : i;
    const int c = SelvedgeColour(right, j);
    const int beam = c < MaxColourSlots ? std::clamp<int>(d.WarpBeams[std::size_t(c)], 0, 15) : 0;
    const int shaftOfEnd = drafting[std::size_t(j)];
    // An end on no shaft gets no point but still shows its colour and its dent below.
    if (shaftOfEnd >= 0 && shaftOfEnd < s)
      grid.Set(col, shaftsAtTop ? shaftOfEnd : s - 1 - shaftOfEnd, std::uint16_t(beam == 0 ? 252 : 200 + beam));
    grid.Set(col, s + 1, std::uint16_t(c));
    grid.Set(col, s + 2, std::uint16_t(c));
    // The selvedge denting uses the two greys that the body keeps for ends beyond its repeat.
    grid.Set(col, s + 4, std::uint16_t(67 + std::clamp<int>(denting[std::size_t(j)], 0, 1)));
  }
}

void TTechSection::DrawSelvedgeWeave(TCellGrid& grid, bool right, int pickPosition, int position, bool colourMode) {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return;
  dm_.ClampDraftingToShafts();
  grid.Clear();
  const int ends = SelvedgeEnds(right), w = grid.Width, h = grid.Height;
  const bool atRight = FirstEndAtRight();
  const auto& drafting = right ? d.RightSelvedgeDrafting : d.LeftSelvedgeDrafting;
  for (int r = 0; r < h; ++r) {
    const std::int64_t p = std::int64_t(pickPosition) + (h - 1 - r);
    if (p < 0) continue;
    const int weft = d.WeftSequence[Mod(p, d.WeftRepeat)];
    const bool noWeft = weft == 255;
    for (int i = 0; i < w; ++i) {
      const int j = position + i;
      if (j < 0 || j >= ends) continue;
      const int col = atRight ? w - 1 - i : i;
      // The selvedges weave from the same peg plan as the body through their own drafting. The
      // pick count is tested first because it divides.
      bool raised = d.PegPlanPicks > 0 && d.PegPoint(p % d.PegPlanPicks, drafting[std::size_t(j)]) == 0;
      if (colourMode) {
        // The warp colour shows where the end is raised or where no weft covers it, the same rule
        // as in DrawWeave.
        grid.Set(col, r, raised || noWeft ? std::uint16_t(SelvedgeColour(right, j)) : Clamped(16 + weft, 16, 255));
      } else if (raised && (!noWeft || right)) {
        grid.Set(col, r, 64);
      }
    }
  }
}

// --- Grid lines ----------------------------------------------------------------------

std::vector<TGridLine> TTechSection::GridLines(TTechView view, int w, int h, int cell, int position,
                                               int pickPosition, const TLineState& state) const {
  std::vector<TGridLine> lines;
  GridLinesInto(lines, view, w, h, cell, position, pickPosition, state);
  return lines;
}

// Refills the caller's vector, so a redraw can use its memory again. w and h count cells, while
// the lines are given in pixels.
void TTechSection::GridLinesInto(std::vector<TGridLine>& lines, TTechView view, int w, int h, int cell, int position,
                                 int pickPosition, const TLineState& state) const {
  lines.clear();
  // Cells under 4 pixels get no lines, which would hide most of the cell.
  if (cell < 4 || w <= 0 || h <= 0) return;
  const int s = S();
  const int l = dm_.Settings.SeparationLines;
  // A spacing of 0 or less means no red lines, and the test comes before the remainder that would
  // divide by it.
  auto every = [l](std::int64_t v) { return l > 0 && v % l == 0; };
  const bool atRight = FirstEndAtRight();
  auto vertical = [&](int x, int rowFrom, int rowTo, bool red) {
    // Lines are cut to the grid and dropped when nothing is left, so callers may pass columns and
    // rows the view does not have, or a negative s.
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, h);
    if (rowFrom < rowTo) lines.push_back({x, rowFrom * cell, x, rowTo * cell, red});
  };
  auto horizontal = [&](int y, int colFrom, int colTo, bool red) {
    colFrom = std::max(colFrom, 0);
    colTo = std::min(colTo, w);
    if (colFrom < colTo) lines.push_back({colFrom * cell, y, colTo * cell, y, red});
  };
  // Boundary before display column position + k, mirrored with the first end at right.
  auto endX = [&](int k) { return atRight ? (w - k) * cell : k * cell; };

  switch (view) {
    case TTechView::Carton: {
      // The line at s + 2 would fall between the two weft cells; without it they read as one wide
      // cell.
      for (int i = 0; i <= w; ++i)
        if (i != s + 2) vertical(i * cell, 0, h, i < s && every(i));
      // The pairs are the filled column groups, from the first column up to but not including the
      // second, so horizontal lines do not cross the blank columns between them. On a jacquard the
      // first pair runs from 0 to -1 and is skipped.
      const std::pair<int, int> groups[] = {{0, s},           {s + 1, s + 3},   {s + 4, s + 5},   {s + 6, s + 7},
                                            {s + 8, s + 9},   {s + 10, s + 11}, {s + 12, s + 13}, {s + 14, s + 15}};
      const int groupCount = dm_.Doc().TowelMode ? 8 : 5;
      for (int i = 0; i <= h; ++i) {
        // Counts the picks below the boundary, so the red lines scroll with the fabric. With 10
        // rows at position 0 and a spacing of 4, the boundaries at 2 and 6 have 8 and 4 picks
        // below them and are red.
        bool red = every(std::int64_t(h) + pickPosition - i);
        for (int g = 0; g < groupCount; ++g)
          if (groups[g].first < groups[g].second) horizontal(i * cell, groups[g].first, groups[g].second, red);
      }
      break;
    }
    case TTechView::Rentrage:
    case TTechView::RentrageGauche:
    case TTechView::RentrageDroite: {
      for (int i = 0; i <= s + 6 && i <= h; ++i)
        if (i != s + 2) horizontal(i * cell, 0, w, i < s && every(s - i));
      const bool body = view == TTechView::Rentrage;
      for (int k = 0; k <= w; ++k) {
        // Counting from the display position keeps the red lines on the same columns while
        // scrolling. The selvedge views get none in this direction.
        bool red = body && every(std::int64_t(position) + k);
        vertical(endX(k), 0, s, red);
        vertical(endX(k), s + 1, s + 3, red);
        vertical(endX(k), s + 4, s + 5, red);
      }
      if (body && (state.WizardOpen || state.LineTool))
        for (const TGridLine& m : DraftingMarks(w, cell, position, state)) lines.push_back(m);
      break;
    }
    case TTechView::Armure:
    case TTechView::ArmureGauche:
    case TTechView::ArmureDroite: {
      for (int i = 0; i <= h; ++i) horizontal(i * cell, 0, w, every(std::int64_t(h) + pickPosition - i));
      const bool body = view == TTechView::Armure;
      for (int k = 0; k <= w; ++k) vertical(endX(k), 0, h, body && every(std::int64_t(position) + k));
      break;
    }
  }
}

std::vector<TGridLine> TTechSection::DraftingMarks(int w, int cell, int position, const TLineState& state) const {
  std::vector<TGridLine> marks;
  // These marks belong to the shaft drafting, so a jacquard fabric has none.
  if (cell < 4 || dm_.Doc().JacquardMode) return marks;
  const int s = S();
  const bool atRight = FirstEndAtRight();
  auto bitmapColumn = [&](int k) { return atRight ? w - 1 - k : k; };
  if (state.WizardOpen) {
    int k = state.WizardEnd - position;
    if (k >= 0 && k < w) {
      // The box lies in the blank row under the shafts, set in from the grid lines. With cells of
      // 10, 8 shafts and column 3, it runs from 31 to 39 across and from 82 to 89 down.
      int x0 = bitmapColumn(k) * cell + 1, x1 = bitmapColumn(k) * cell + cell - 1;
      int y0 = s * cell + 2, y1 = s * cell + cell - 1;
      marks.push_back({x0, y0, x1, y0, true});
      marks.push_back({x1, y0, x1, y1, true});
      marks.push_back({x1, y1, x0, y1, true});
      marks.push_back({x0, y1, x0, y0, true});
    }
  }
  if (state.LineTool && state.LineStartColumn >= 0 && state.LineStartRow >= 0) {
    // Until the pointer has a cell of its own, the line ends where it starts and shows as a single
    // point.
    int endColumn = state.LineColumn >= 0 ? state.LineColumn : state.LineStartColumn;
    int endRow = state.LineRow >= 0 ? state.LineRow : state.LineStartRow;
    auto centre = [&](int column, int row) {
      return std::pair<int, int>{bitmapColumn(column - position) * cell + cell / 2, row * cell + cell / 2};
    };
    auto [x0, y0] = centre(state.LineStartColumn, state.LineStartRow);
    auto [x1, y1] = centre(endColumn, endRow);
    marks.push_back({x0, y0, x1, y1, true});
  }
  return marks;
}

// --- Weave picture --------------------------------------------------------------------

std::vector<std::uint8_t> TTechSection::WeaveImage(int& width, int& height) {
  auto& d = dm_.Doc();
  if (!d.JacquardMode) dm_.ComposeWeaveMatrix();
  // The picture covers one drafting repeat across and all picks down, and row i holds pick i. A
  // byte is 0 where the end is raised and 255 elsewhere. width and height are set to 0 together
  // with an empty result.
  width = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  height = std::max(d.PegPlanPicks, 0);
  if (width == 0 || height == 0) {
    width = height = 0;
    return {};
  }
  // The sizes are widened before they are multiplied: 50000 by 50000 would pass the range of an
  // int.
  std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height), 255);
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j)
      if (d.WeavePoint(j, i) == 0) grey[std::size_t(i) * std::size_t(width) + std::size_t(j)] = 0;
  return grey;
}

bool TTechSection::SaveWeaveImage(const std::string& fileName) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> grey = WeaveImage(w, h);
  // With no ends or no picks there is nothing to encode, so no file is written and the caller gets
  // false.
  if (grey.empty()) return false;
  std::vector<std::uint8_t> bgra(grey.size() * 4);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // Equal blue, green and red give the grey, and the fourth byte makes the pixel opaque. The
    // encoder takes 32-bit pixels, hence four bytes for each point.
    bgra[i * 4] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = grey[i];
    bgra[i * 4 + 3] = 255;
  }
  TPixels32 pixels{w, h, bgra.data(), std::ptrdiff_t(w) * 4, false};
  // The encoder writes a temporary file beside the target and renames it.
  return SavePicture32(fileName, pixels, 0, 0) == TPictureStatus::Ok;
}
