// The colour-shade card (kind 4): each card cell takes its colour and shade
// from the separated layer, read through the card to design maps so a card
// larger than the design stays inside the layer.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardLayout.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

// The separated layer's cells of one design line, in the order of the design's
// ends. The layer is kept a column an end, so a line read across it takes a
// cache line a cell: read once a line here, the line's picks read a row.
class TSeparatedLine {
public:
  // Keeps a reference to the layer, which must outlive this object and keep its number of ends,
  // since cells_ is sized only here.
  explicit TSeparatedLine(const std::vector<std::vector<std::uint16_t>>& layer) : layer_(layer), cells_(layer.size()) {}
  // Gathers the line on a change of line and otherwise returns the copy at hand, so picks that
  // share a design line cost one read. The pointer leads to the single buffer, and a call for
  // another line overwrites what it shows. The line must lie within the columns, as it is not
  // checked.
  const std::uint16_t* Of(int line) {
    if (line != line_) {
      for (std::size_t e = 0; e < layer_.size(); ++e) cells_[e] = layer_[e][std::size_t(line)];
      line_ = line;
    }
    return cells_.data();
  }

private:
  const std::vector<std::vector<std::uint16_t>>& layer_;
  std::vector<std::uint16_t> cells_;
  // No design line is -1, so the first call always fills the buffer.
  int line_ = -1;
};

}  // namespace

// Requires one column per design end and one cell per design line in each of them. The generators
// index the layer without further checks and rely on this.
bool TJacquardDesign::HoldsColourShadeLayer() const {
  const auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || d.SeparationPalette.empty()) return false;
  const int w = d.DesignImage->Width(), h = d.DesignImage->Height();
  if (int(d.SeparationPixels.size()) != w) return false;
  return std::all_of(d.SeparationPixels.begin(), d.SeparationPixels.end(),
                     [h](const std::vector<std::uint16_t>& column) { return int(column.size()) == h; });
}

// Builds the card in stages: check the layer, lay out the card, build the shaded weaves, allocate,
// fill the cells, install. A failure or a cancel returns before InstallCard. When all colours are
// compound the work goes to GenerateColourShadeCompound, which needs no thread counters.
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
  // A flat table of 16 warps by 16 lats per colour: colour 2, warp 3, lat 5 lies at 2 * 256 + 3 *
  // 16 + 5 = 565. A null entry means the cell has no shaded weave and its plain weave is read
  // instead.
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
        // A weave that cannot be built ends the generation before the card is allocated. The
        // message counts colours from one.
        if (!w->Build(*weave)) {
          if (!quiet) ShowLangMessage("JacShadedWeaveTooLarge", " (" + std::to_string(c + 1) + ")");
          return;
        }
        shaded[std::size_t(c) * 256 + std::size_t(m) * 16 + std::size_t(s)] = std::move(w);
      }
  }
  AllocateComplexCard(card);
  GenerationCancelled = false;
  const TCardOptions& opt = CardOptions;
  // The swing of the irregular shade falls as Moirrage rises: 100 gives 0, 60 gives 40 * 255 / 100
  // = 102, and 0 gives 255.
  const int amplitude = (100 - std::clamp(opt.Moirrage, 0, 100)) * 255 / 100;
  const TZDataBitMap& design = *d.DesignImage;
  const int W = card.W, H = card.H, dh = design.Height();
  const TCellIndexTable latCell = LatCellTable(), warpCell = WarpCellTable();
  // Where the colour has no warp cell index in use for this lat code, the warp code itself is the
  // index.
  auto warpIndex = [&](int k, int r, int q) {
    return WarpCellIndexUsed[std::size_t(k)][std::size_t(r)] ? warpCell[std::size_t(k)][std::size_t(q)] : q;
  };
  // PickLine counts design lines from the bottom and the layer from the top, hence the flip. The
  // low byte of the result is the colour and the high byte the shade.
  auto separated = [&](int x, int p) {
    return d.SeparationPixels[std::size_t(card.EndDesign[std::size_t(x)])][std::size_t(dh - 1 - card.PickLine[std::size_t(p)])];
  };
  auto greyOf = [&](int shade) {
    int grey = 255 - shade;
    // Each call makes a new draw, so two cells of the same shade can get different greys. The
    // clamp is needed because the swing can carry the grey past 0 or 255.
    if (opt.Irregular) grey = std::clamp(grey + DrawRandom(2 * amplitude + 1) - amplitude, 0, 255);
    return std::uint8_t(grey);
  };
  // The layer cell of colour k at card end x of pick p, given the colour's
  // horizontal and vertical counters there.
  auto layerCell = [&](int k, int x, int p, std::int64_t hc, std::int64_t vc, int shade) -> std::uint8_t {
    const auto& cw = d.JacquardCellWeaves[std::size_t(k)];
    if (d.CompoundWeaveColours[std::size_t(k)]) {
      // A compound weave covers the card as a whole, so it is read at the card's own end and pick
      // and not at the counters. Rows are taken from the bottom: at height 8, pick 10 gives 10 % 8
      // = 2 and so row 5.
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
    // A layer value of 255 leaves the card cell as it was allocated. Another value marks the warp
    // up.
    if (layer != 255) card.Card->Rows()[std::size_t(H - 1 - p)][x] = CardWarpUp;
  };

  if (UseLiteralComplexPath) {
    // Colour by colour over the whole card, the reference for the one-pass loop.
    TProgressScope progress("Génération d'armures", n);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
    for (int k = 0; k < n && !GenerationCancelled; ++k) {
      std::array<std::int64_t, 16> vertical;
      // Counters start at -1 and are raised before use, so the first thread of a cell reads
      // position 0 of its weave.
      vertical.fill(-1);
      for (int p = 0; p < H; ++p) {
        if (card.PickEmpty[std::size_t(p)]) continue;
        const int r = card.PickCode[std::size_t(p)];
        // Picks whose lat codes lead to the same lat cell share a counter. Empty picks are skipped
        // above and do not advance it.
        const std::int64_t vc = ++vertical[std::size_t(latCell[std::size_t(k)][std::size_t(r)])];
        std::array<std::int64_t, 16> horizontal;
        horizontal.fill(-1);
        for (int x = 0; x < W; ++x) {
          // The counter advances at each end, even where the cell belongs to another colour, so a
          // weave stays in step across the areas between. This is why the whole row is worked out
          // before the cells of colour k are picked from it.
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
    // Compound colours keep a null entry. Their row comes from the pick number, so the pointer
    // must not be followed for them.
    std::vector<const std::vector<std::int32_t>*> verticalOf(std::size_t(n), nullptr);
    for (int k = 0; k < n; ++k)
      if (!d.CompoundWeaveColours[std::size_t(k)]) verticalOf[std::size_t(k)] = &counters.Vertical(latCell[std::size_t(k)]);
    std::vector<const std::int32_t*> horizontalOf(std::size_t(n) * 16, nullptr);
    auto horizontal = [&](int k, int r) {
      // A null slot means this colour and lat code have not been counted yet. The reference writes
      // the result back into the cache.
      const std::int32_t*& h = horizontalOf[std::size_t(k) * 16 + std::size_t(r)];
      if (!h) {
        // Lists the cell index for each of the 16 warp codes. This table is what the counters
        // depend on, so colours with equal tables have equal counts.
        std::array<std::int32_t, 16> f;
        for (int q = 0; q < 16; ++q) f[std::size_t(q)] = warpIndex(k, r, q);
        h = counters.Horizontal(f);
      }
      return h;
    };
    // Per colour, lat code and warp code: the weave or shaded weave a cell
    // reads and each end's column in it, made before the picks; per pick,
    // each colour's rows on first use. No cell divides.
    const std::array<bool, 16> warpCodes = card.WarpCodesUsed(), latCodes = card.LatCodesUsed();
    struct TCellRead {
      const TDibImage* Weave = nullptr;
      const TShadedWeave* Shaded = nullptr;
      const std::int32_t* Columns = nullptr;
    };
    struct TRowRead {
      const std::uint8_t* Row = nullptr;  // of the weave
      int ShadedRow = 0;                  // of the shaded weave, as its GetPoint takes it
    };
    TWeaveColumns weaveColumns(W);
    std::vector<TCellRead> reads(std::size_t(n) * 256);
    for (int k = 0; k < n; ++k) {
      const bool compound = d.CompoundWeaveColours[std::size_t(k)];
      for (int r = 0; r < 16; ++r) {
        if (!latCodes[std::size_t(r)]) continue;
        for (int q = 0; q < 16; ++q) {
          // Codes that do not occur on the card are left with null pointers. The loop that fills
          // the rows below skips the same codes and must go on doing so.
          if (!warpCodes[std::size_t(q)]) continue;
          const int m = compound ? 0 : warpIndex(k, r, q), s = compound ? 0 : latCell[std::size_t(k)][std::size_t(r)];
          TCellRead& read = reads[std::size_t(k) * 256 + std::size_t(r) * 16 + std::size_t(q)];
          // Borrowed pointers: the document keeps the weaves and shaded keeps the built ones, so
          // both must stay unchanged until the last pick is done.
          read.Weave = d.JacquardCellWeaves[std::size_t(k)][std::size_t(m)][std::size_t(s)].get();
          read.Shaded = shadedOf(k, m, s);
          read.Columns = weaveColumns.Of(compound ? nullptr : horizontal(k, r), read.Shaded ? read.Shaded->Width : read.Weave->GetWidth());
        }
      }
    }
    TSeparatedLine separatedLine(d.SeparationPixels);
    std::vector<TRowRead> rowsOf(std::size_t(n) * 16);
    // Holds, for each colour, the pick whose rows are in rowsOf. It starts at -1, which matches no
    // pick.
    std::vector<std::int32_t> stamp(std::size_t(n), -1);
    TProgressScope progress("Génération d'armures", H);
    for (int p = 0; p < H; ++p) {
      // Progress and cancelling are handled every 64 picks, so a cancel can take up to 64 picks to
      // show. The flag is set here whichever side asked, since the code after the loop tests only
      // the flag.
      if (p % 64 == 0) {
        Progress(p, H);
        if (!progress.Step(p) || GenerationCancelled) {
          GenerationCancelled = true;
          break;
        }
      }
      if (card.PickEmpty[std::size_t(p)]) continue;
      const int r = card.PickCode[std::size_t(p)];
      const int line = dh - 1 - card.PickLine[std::size_t(p)];
      const std::uint8_t* cells = design.Rows()[std::size_t(line)];
      std::uint8_t* out = card.Card->Rows()[std::size_t(H - 1 - p)];
      std::uint8_t* preview = card.Preview->Rows()[std::size_t(H - 1 - p)];
      const std::uint16_t* separated = separatedLine.Of(line);
      for (int x = 0; x < W; ++x) {
        const int e = card.EndDesign[std::size_t(x)];
        const std::uint16_t cell = separated[e];
        const int k = cell & 0xFF;
        // A colour beyond the design's count has no weave to read. Both its card cell and its
        // preview cell are left as allocated, as in the colour-by-colour path, where no k matches
        // it.
        if (k >= n) continue;
        TRowRead* rowOf = &rowsOf[std::size_t(k) * 16];
        const TCellRead* readOf = &reads[std::size_t(k) * 256 + std::size_t(r) * 16];
        // The first cell of a colour on this pick works out that colour's rows for the warp codes
        // in use, and later cells reuse them. Colours absent from the pick cost nothing.
        if (stamp[std::size_t(k)] != p) {
          stamp[std::size_t(k)] = p;
          const std::int64_t v = d.CompoundWeaveColours[std::size_t(k)] ? p : (*verticalOf[std::size_t(k)])[std::size_t(p)];
          for (int q = 0; q < 16; ++q) {
            if (!warpCodes[std::size_t(q)]) continue;
            const TCellRead& read = readOf[q];
            if (read.Shaded) rowOf[q] = {nullptr, int(read.Shaded->Height - 1 - v % read.Shaded->Height)};
            else rowOf[q] = {WeaveRowFromBottom(*read.Weave, v), 0};
          }
        }
        const int q = card.EndWarpCode[std::size_t(x)];
        const TCellRead& read = readOf[q];
        const std::int32_t column = read.Columns[x];
        // The cell 0x4002 is colour 2 with shade 64, so a regular shaded weave is asked for grey
        // 255 - 64 = 191. A plain weave ignores the shade.
        const std::uint8_t layer =
            read.Shaded ? read.Shaded->PointAt(column, rowOf[q].ShadedRow, greyOf(cell >> 8)) : rowOf[q].Row[column];
        preview[x] = cells[e];
        if (layer != 255) out[x] = CardWarpUp;
      }
    }
  }
  // A cancelled card is only partly filled, so it is dropped here with the local layout and never
  // installed.
  if (GenerationCancelled) return;
  InstallCard(card, refresh);
}

// The simpler case, where each colour has a single weave at [0][0] laid over the whole card. Ends
// and picks index the weaves directly, without lat or warp codes, and no cancel is looked for on
// the way.
void TJacquardDesign::GenerateColourShadeCompound(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || !ValidateLattage()) return;
  const int n = std::clamp(d.DesignColourCount, 0, MaxDesignColours);
  // Each design colour needs its weave here, as the loops below follow these pointers without
  // testing them. The check comes before anything is built or allocated.
  for (int c = 0; c < n; ++c)
    if (!WeaveInUse(d.JacquardCellWeaves[std::size_t(c)][0][0])) {
      if (!quiet) ShowLangMessage("IDS_1750", " (" + std::to_string(c + 1) + ")");
      return;
    }
  ShadedMethodSmooth = dm_.Settings.ShadedWeaveMethod;
  std::vector<std::unique_ptr<TShadedWeave>> shaded(static_cast<std::size_t>(n));
  // Only marked colours get a shaded weave. The others stay null, and that null later selects the
  // plain weave.
  for (int c = 0; c < n; ++c)
    if (d.LisageShadeMarks[std::size_t(c)][0][0]) {
      shaded[std::size_t(c)] = std::make_unique<TShadedWeave>();
      if (!shaded[std::size_t(c)]->Build(*d.JacquardCellWeaves[std::size_t(c)][0][0])) {
        if (!quiet) ShowLangMessage("JacShadedWeaveTooLarge", " (" + std::to_string(c + 1) + ")");
        return;
      }
    }
  const TCardOptions& opt = CardOptions;
  const int amplitude = (100 - std::clamp(opt.Moirrage, 0, 100)) * 255 / 100;
  TCardLayout card;
  if (!LayOutComplexCard(card, true)) return;
  TBusyCursor busy;
  AllocateComplexCard(card);
  const TZDataBitMap& design = *d.DesignImage;
  const int dh = design.Height();
  // Each colour's column of every end, and per pick its row on first use: no cell divides.
  TWeaveColumns weaveColumns(card.W);
  std::vector<const std::int32_t*> columnsOf(static_cast<std::size_t>(n));
  // The width must be that of the weave the cell will read, shaded or plain, because the column
  // found here is used on its row without a further check.
  for (int c = 0; c < n; ++c)
    columnsOf[std::size_t(c)] = weaveColumns.Of(nullptr, shaded[std::size_t(c)] ? shaded[std::size_t(c)]->Width
                                                                                 : d.JacquardCellWeaves[std::size_t(c)][0][0]->GetWidth());
  std::vector<const std::uint8_t*> rowOf(static_cast<std::size_t>(n));
  std::vector<int> shadedRowOf(static_cast<std::size_t>(n)), stamp(static_cast<std::size_t>(n), -1);
  TSeparatedLine separatedLine(d.SeparationPixels);
  for (int p = 0; p < card.H; ++p) {
    Progress(p, card.H);
    const int r = dh - 1 - card.PickLine[std::size_t(p)];
    const std::uint8_t* cells = design.Rows()[std::size_t(r)];
    std::uint8_t* out = card.Card->Rows()[std::size_t(card.H - 1 - p)];
    std::uint8_t* preview = card.Preview->Rows()[std::size_t(card.H - 1 - p)];
    // An empty pick still gets its preview row, but its card cells keep their allocated value and
    // the separated layer is not read for it.
    const bool empty = card.PickEmpty[std::size_t(p)] != 0;
    const std::uint16_t* separated = empty ? nullptr : separatedLine.Of(r);
    for (int x = 0; x < card.W; ++x) {
      const int e = card.EndDesign[std::size_t(x)];
      preview[x] = cells[e];
      if (empty) continue;
      const std::uint16_t cell = separated[e];
      const int c = cell & 0xFF, shade = cell >> 8;
      if (c >= n) continue;
      const auto& s = shaded[std::size_t(c)];
      if (stamp[std::size_t(c)] != p) {
        stamp[std::size_t(c)] = p;
        // The pick number itself gives the row, so empty picks count in the weave here, unlike the
        // counters of the general path. At height 8, pick 10 reads row 5.
        if (s) shadedRowOf[std::size_t(c)] = s->Height - 1 - p % s->Height;
        else rowOf[std::size_t(c)] = WeaveRowFromBottom(*d.JacquardCellWeaves[std::size_t(c)][0][0], p);
      }
      const std::int32_t column = columnsOf[std::size_t(c)][x];
      if (s) {
        int grey = 255 - shade;
        if (opt.Irregular) grey = std::clamp(grey + DrawRandom(2 * amplitude + 1) - amplitude, 0, 255);
        // A point of 0 is warp up and any other value weft up. For bytes of 0 and 255 this agrees
        // with the general path, but here both outcomes are written to the card.
        out[x] = s->PointAt(column, shadedRowOf[std::size_t(c)], std::uint8_t(grey)) == 0 ? CardWarpUp : CardWeftUp;
      } else {
        out[x] = rowOf[std::size_t(c)][column] != 0 ? CardWeftUp : CardWarpUp;
      }
    }
  }
  InstallCard(card, refresh);
}
