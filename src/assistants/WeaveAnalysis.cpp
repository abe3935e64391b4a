// The analysis compares each end's column of the weave with the peg plan
// columns of the shafts already opened, byte for byte; a new lifting opens
// the next shaft. Columns are copied out once so that the comparison is a
// memcmp over contiguous bytes.
#include "assistants/WeaveAnalysis.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/Translation.h"

namespace {

TPalArray GreyPalette() {
  TPalArray palette(256);
  for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return palette;
}

std::uint8_t& Cell(TZDataBitMap& g, int x, int y) { return g.Rows()[std::size_t(y)][x]; }
std::uint8_t CellOf(const TZDataBitMap& g, int x, int y) { return g.Rows()[std::size_t(y)][x]; }

std::vector<std::uint8_t> Column(const TZDataBitMap& g, int x) {
  std::vector<std::uint8_t> c(std::size_t(g.Height()));
  for (int y = 0; y < g.Height(); ++y) c[std::size_t(y)] = CellOf(g, x, y);
  return c;
}

}  // namespace

// Closing first means that a size below 1 leaves the grid unallocated; callers test this with
// GridHoldsCells before touching cells.
void AllocateGrid(TZDataBitMap& grid, int width, int height, std::uint8_t fill) {
  grid.Close();
  if (width < 1 || height < 1) return;
  grid.AllocateInMemory(width, height, pf8bit, false, GreyPalette());
  grid.FillBytes(fill);
}

void CopyGrid(const TZDataBitMap& from, TZDataBitMap& to) {
  // Closing the target would destroy the source if both were the same grid.
  if (&from == &to) return;
  to.Close();
  if (!GridHoldsCells(from)) return;
  TPalArray palette = from.Palette();
  if (palette.size() != 256) palette = GreyPalette();
  to.AllocateInMemory(from.Width(), from.Height(), pf8bit, false, palette);
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to.Rows()[std::size_t(y)], from.Rows()[std::size_t(y)], std::size_t(from.Width()));
}

bool GridHoldsCells(const TZDataBitMap& grid) { return grid.Allocated() && grid.Width() > 0 && grid.Height() > 0; }

// Shaft 0 is the bottom row. With 8 shafts, ends 0 to 7 climb from row 7 to row 0 and end 8 starts
// again at row 7. The check on the grid also keeps i % shafts from dividing by zero.
void StraightDraftingGrid(TZDataBitMap& grid, int width, int shafts) {
  AllocateGrid(grid, width, shafts);
  if (!GridHoldsCells(grid)) return;
  for (int i = 0; i < width; ++i) Cell(grid, i, shafts - 1 - i % shafts) = GridSet;
}

std::string AnalyseText(std::string_view key) { return TTranslationStore::Instance().Text("AnalyseForm", key); }

TWeaveAnalysis::TWeaveAnalysis() {
  AllocateGrid(WeaveGrid, 300, 300);
  StraightDraftingGrid(DraftingGrid, 300, MaxShafts);
  AllocateGrid(PegPlanGrid, MaxShafts, 300);
}

// One level of undo: each copy replaces the former one. While Painting is set nothing is copied,
// so the grids from before it stay available to Undo.
void TWeaveAnalysis::TakeLocalUndo() {
  if (Painting) return;
  CopyGrid(WeaveGrid, UndoWeaveGrid);
  CopyGrid(DraftingGrid, UndoDraftingGrid);
  CopyGrid(PegPlanGrid, UndoPegPlanGrid);
  UndoAvailable = true;
}

void TWeaveAnalysis::Undo() {
  if (!UndoAvailable) return;
  CopyGrid(UndoWeaveGrid, WeaveGrid);
  CopyGrid(UndoDraftingGrid, DraftingGrid);
  CopyGrid(UndoPegPlanGrid, PegPlanGrid);
  UndoAvailable = false;
}

// Keeps the block of cells in the bottom left corner, up to the first empty row from the bottom
// and the first empty column from the left. An empty bottom row or left column leaves nothing, and
// WeaveGrid ends unallocated. The undo copy is requested first, even if nothing gets cropped.
void TWeaveAnalysis::AutoCrop() {
  TakeLocalUndo();
  if (!GridHoldsCells(WeaveGrid)) return;
  const int w = WeaveGrid.Width(), h = WeaveGrid.Height();
  auto rowEmpty = [&](int y) {
    const std::uint8_t* row = WeaveGrid.Rows()[std::size_t(y)];
    return std::all_of(row, row + w, [](std::uint8_t v) { return v == GridEmpty; });
  };
  auto columnEmpty = [&](int x) {
    for (int y = 0; y < h; ++y)
      if (CellOf(WeaveGrid, x, y) != GridEmpty) return false;
    return true;
  };
  int newH = h;
  for (int y = h - 1; y >= 0; --y)
    if (rowEmpty(y)) {
      // In a grid 300 high, a first empty row at y = 291 leaves 8 rows, 292 to 299.
      newH = h - 1 - y;
      break;
    }
  int newW = w;
  for (int x = 0; x < w; ++x)
    if (columnEmpty(x)) {
      newW = x;
      break;
    }
  TZDataBitMap cropped;
  AllocateGrid(cropped, newW, newH);
  if (GridHoldsCells(cropped))
    for (int y = 0; y < newH; ++y)
      std::memcpy(cropped.Rows()[std::size_t(y)], WeaveGrid.Rows()[std::size_t(h - newH + y)], std::size_t(newW));
  WeaveGrid.Swap(cropped);
  // The drafting has one column per end and must follow the new width; its shaft rows are kept.
  if (GridHoldsCells(DraftingGrid) && DraftingGrid.Width() != newW) {
    TZDataBitMap drafting;
    const int keep = std::min(newW, DraftingGrid.Width());
    AllocateGrid(drafting, newW, DraftingGrid.Height());
    if (GridHoldsCells(drafting))
      for (int y = 0; y < drafting.Height(); ++y)
        std::memcpy(drafting.Rows()[std::size_t(y)], DraftingGrid.Rows()[std::size_t(y)], std::size_t(keep));
    DraftingGrid.Swap(drafting);
  }
}

// Gives each end the first shaft whose stored column equals its own and opens a new shaft
// otherwise. With 2 shafts and columns A B A C, the first three ends go to shafts 0, 1, 0; the
// last finds no shaft left to open and gets GridNoShaft in the top row.
void TWeaveAnalysis::Analyse(int maxShafts, const std::function<void(int)>& progress) {
  AutoCrop();
  const int s = std::max(1, maxShafts);
  MaxShafts = s;
  if (!GridHoldsCells(WeaveGrid)) {
    // Nothing drawn: no drafting or peg plan to show either.
    DraftingGrid.Close();
    PegPlanGrid.Close();
    return;
  }
  const int w = WeaveGrid.Width(), h = WeaveGrid.Height();
  AllocateGrid(DraftingGrid, w, s);
  AllocateGrid(PegPlanGrid, s, h);
  std::vector<std::vector<std::uint8_t>> shafts;
  shafts.reserve(std::size_t(s));
  // A shaft's lifting is the weave column of the end that opens it, so that column becomes peg
  // plan column k. Shaft k sits k rows above the bottom of the drafting.
  auto open = [&](int e) {
    shafts.push_back(Column(WeaveGrid, e));
    const int k = int(shafts.size()) - 1;
    for (int y = 0; y < h; ++y) Cell(PegPlanGrid, k, y) = shafts.back()[std::size_t(y)];
    Cell(DraftingGrid, e, s - 1 - k) = GridSet;
  };
  open(0);
  for (int e = 1; e < w; ++e) {
    if (progress) progress(e * 100 / w);
    const std::vector<std::uint8_t> column = Column(WeaveGrid, e);
    int found = -1;
    for (std::size_t k = 0; k < shafts.size() && found < 0; ++k)
      if (std::memcmp(shafts[k].data(), column.data(), column.size()) == 0) found = int(k);
    if (found >= 0)
      Cell(DraftingGrid, e, s - 1 - found) = GridSet;
    else if (int(shafts.size()) == s)
      Cell(DraftingGrid, e, 0) = GridNoShaft;
    else
      open(e);
  }
}

// Writes the drafting and peg plan grids into the fabric, turning them round: the grids have shaft
// 0 and the first pick at the bottom and mark with a non-empty cell, while the document's peg plan
// marks a raised shaft with 0. False means that the fabric was left alone.
bool TWeaveAnalysis::Validate(TDM& dm, const std::function<bool()>& askRemoveInactive) {
  auto& d = dm.Doc();
  // A jacquard fabric keeps its weave matrix sized by these counts.
  if (d.JacquardMode) return false;
  AutoCrop();
  if (!GridHoldsCells(DraftingGrid) || !GridHoldsCells(PegPlanGrid)) return false;
  // Taken after the checks, so that a refusal leaves no undo step behind.
  dm.TakeUndoSnapshot();
  const int shafts = DraftingGrid.Height(), ends = std::min(DraftingGrid.Width(), MaxSequenceEntries);
  const int picks = std::min(PegPlanGrid.Height(), MaxSequenceEntries);
  d.ShaftCount = shafts;
  d.DraftingRepeat = ends;
  d.PegPlanPicks = picks;
  ResizeMatrix(d.PegPlan, picks, shafts, 1);
  for (int e = 0; e < ends; ++e) {
    int shaft = -1;
    // The lowest marked shaft wins if an end has several; an end with none gets -1.
    for (int k = 0; k < shafts && shaft < 0; ++k)
      if (CellOf(DraftingGrid, e, shafts - 1 - k) != GridEmpty) shaft = k;
    d.Drafting[e] = shaft;
  }
  for (int j = 0; j < picks; ++j)
    for (int k = 0; k < shafts; ++k) {
      // The drafting may have more shafts than the peg plan has columns; the surplus shafts are
      // stored as not raised.
      const bool set = k < PegPlanGrid.Width() && CellOf(PegPlanGrid, k, picks - 1 - j) != GridEmpty;
      d.PegPlan[std::size_t(j)][std::size_t(k)] = set ? 0 : 1;
    }
  dm.ReduceShafts();

  // One shaft a validation; the last shaft stays so that the fabric keeps one.
  int inactive = -1;
  // From here the counts are read from the document again, not from the locals above, since
  // ReduceShafts has run on it.
  for (int k = 0; k < d.ShaftCount && inactive < 0; ++k) {
    bool raised = false;
    for (int j = 0; j < d.PegPlanPicks && !raised; ++j) raised = d.PegPlan[std::size_t(j)][std::size_t(k)] == 0;
    if (!raised) inactive = k;
  }
  if (inactive >= 0 && d.ShaftCount > 1 && askRemoveInactive && askRemoveInactive()) {
    for (auto& row : d.PegPlan) row.erase(row.begin() + inactive);
    // Removing shaft 2 turns drafting entry 2 into -1 and entry 3 into 2. The peg plan rows have
    // just lost the same column, so the two steps must stay together.
    for (int e = 0; e < d.DraftingRepeat; ++e) {
      // Ends of the removed shaft were never raised: on no shaft they weave the same.
      if (d.Drafting[e] == inactive)
        d.Drafting[e] = -1;
      else if (d.Drafting[e] > inactive)
        --d.Drafting[e];
    }
    --d.ShaftCount;
    ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  }
  dm.RepeatDrafting();
  dm.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
  });
  return true;
}

// Call this before ImportFromDocument, which takes the document as const and reads WeaveMatrix as
// it finds it. In jacquard mode the matrix is not composed here.
void TWeaveAnalysis::PrepareImport(TDM& dm, int& ends, int& picks, int& shafts) {
  if (!dm.Doc().JacquardMode) dm.ComposeWeaveMatrix();
  ends = dm.Doc().DraftingRepeat;
  picks = dm.Doc().PegPlanPicks;
  shafts = dm.Doc().ShaftCount;
}

// The grids get the requested size and just the part shared with the fabric is marked, so a
// smaller request cuts off the later ends and picks. The document's pick 0 goes to the bottom row.
// No local undo copy is taken here.
void TWeaveAnalysis::ImportFromDocument(const TDM& dm, int ends, int picks, int shafts) {
  const auto& d = dm.Doc();
  MaxShafts = shafts;
  AllocateGrid(WeaveGrid, ends, picks);
  AllocateGrid(DraftingGrid, ends, shafts);
  AllocateGrid(PegPlanGrid, shafts, picks);
  const int w = WeaveGrid.Width(), h = WeaveGrid.Height(), s = DraftingGrid.Height();
  if (GridHoldsCells(WeaveGrid))
    for (int i = 0; i < std::min(d.PegPlanPicks, h) && i < int(d.WeaveMatrix.size()); ++i) {
      const auto& row = d.WeaveMatrix[std::size_t(i)];
      for (int j = 0; j < std::min(d.DraftingRepeat, w) && j < int(row.size()); ++j)
        if (row[std::size_t(j)] == 0) Cell(WeaveGrid, j, h - 1 - i) = GridSet;
    }
  if (GridHoldsCells(DraftingGrid))
    for (int j = 0; j < std::min(d.DraftingRepeat, w); ++j) {
      // Entries of -1 (no shaft) and shafts beyond the requested number leave the end's column
      // unmarked.
      const int shaft = d.Drafting[j];
      if (shaft >= 0 && shaft < s) Cell(DraftingGrid, j, s - 1 - shaft) = GridSet;
    }
  if (GridHoldsCells(PegPlanGrid))
    for (int k = 0; k < std::min(d.PegPlanPicks, h) && k < int(d.PegPlan.size()); ++k) {
      const auto& row = d.PegPlan[std::size_t(k)];
      for (int l = 0; l < std::min(d.ShaftCount, s) && l < int(row.size()); ++l)
        if (row[std::size_t(l)] == 0) Cell(PegPlanGrid, l, h - 1 - k) = GridSet;
    }
}
