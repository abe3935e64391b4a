// Which yarn lies on top at each crossing of a simulated pick and end:
// non-zero when the weft is over the warp, 0 when the warp is. Picks and
// ends count from the run's start pick and start end, so the matrix covers
// exactly the picks and ends placed, whatever the start.
#pragma once

#include <cstdint>
#include <vector>

#include "document/FabricTypes.h"

// The parts of the weave the matrix is made from, copied from the document
// (or from the run's needle-loom or back-side copy).
struct TCrossingSource {
  TMatrix WeaveMatrix;  // [PegPlanPicks][DraftingRepeat], 0 = warp raised
  TMatrix PegPlan;      // [PegPlanPicks][ShaftCount]
  std::vector<std::uint8_t> WeftRepeatColours;  // the weft repeat, 255 = no weft
  std::int32_t PegPlanPicks = 0;
  std::int32_t DraftingRepeat = 0;
  std::int32_t ShaftCount = 0;
  bool JacquardMode = false;
  bool FullWidthSimulation = false;
  std::int32_t TotalEnds = 0;
  std::int32_t LeftSelvedgeEnds = 0;
  std::int32_t RightSelvedgeEnds = 0;
  std::vector<std::int32_t> LeftSelvedgeDrafting;
  std::vector<std::int32_t> RightSelvedgeDrafting;
};

// The weave repeats, so the matrix keeps one row per peg-plan pick (with
// the selvedge columns of a full-width dobby run beside the body's) and maps
// each placed pick to its row and each placed end to its column.
class TCrossingMatrix {
public:
  // Covers picks picks from startPick and ends ends from startEnd.
  void Build(const TCrossingSource& source, std::int32_t startEnd, std::int32_t startPick, std::int32_t ends,
             std::int32_t picks);
  void Clear();

  std::int32_t Ends() const { return ends_; }
  std::int32_t Picks() const { return picks_; }
  std::int32_t StartEnd() const { return startEnd_; }
  std::int32_t StartPick() const { return startPick_; }
  // Bytes held, for the memory budget.
  std::int64_t Bytes() const;

  // By run index (pick - start pick, end - start end); a crossing outside
  // the built range is worked out from the weave, never read past the end.
  std::uint8_t At(std::int32_t pickIndex, std::int32_t endIndex) const {
    if (std::uint32_t(pickIndex) < std::uint32_t(picks_) && std::uint32_t(endIndex) < std::uint32_t(ends_))
      return rows_[std::size_t(pickIndex)][columns_[std::size_t(endIndex)]];
    return Compute(startPick_ + std::int64_t(pickIndex), startEnd_ + std::int64_t(endIndex));
  }
  // For a pixel loop: the pick's row (all 0 for a pick without weft) read at
  // Column(endIndex). Both indexes must lie in the built range.
  const std::uint8_t* Row(std::int32_t pickIndex) const { return rows_[std::size_t(pickIndex)]; }
  std::int32_t Column(std::int32_t endIndex) const { return columns_[std::size_t(endIndex)]; }

  // The crossing of an absolute pick and end.
  std::uint8_t Compute(std::int64_t pick, std::int64_t end) const;

private:
  TCrossingSource source_;
  std::int32_t width_ = 0;              // columns of a stored row
  std::vector<std::uint8_t> cells_;     // PegPlanPicks rows of width_, then one zero row
  std::vector<const std::uint8_t*> rows_;
  std::vector<std::int32_t> columns_;
  std::int32_t ends_ = 0, picks_ = 0, startEnd_ = 0, startPick_ = 0;
};
