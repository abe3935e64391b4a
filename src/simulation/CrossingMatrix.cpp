// The matrix starts at the run's start end and pick; anything outside it is
// worked out from the weave, so no lookup reads past the built range.
#include "simulation/CrossingMatrix.h"

#include <algorithm>

#include "platform/DelphiMath.h"

namespace {

// Anything outside the matrix counts as weft over warp (1), so a short or empty matrix gives a
// defined answer. The column is checked against its own row, because rows may differ in length.
std::uint8_t MatrixPoint(const TMatrix& m, std::int64_t row, std::int64_t column) {
  if (row < 0 || std::size_t(row) >= m.size()) return 1;
  const auto& r = m[std::size_t(row)];
  if (column < 0 || std::size_t(column) >= r.size()) return 1;
  return r[std::size_t(column)];
}

std::uint8_t SelvedgePegPoint(const TCrossingSource& s, std::int64_t p, const std::vector<std::int32_t>& drafting,
                              std::int64_t k) {
  if (k < 0 || std::size_t(k) >= drafting.size()) return 1;
  const std::int32_t shaft = drafting[std::size_t(k)];
  if (shaft < 0) return 1;  // an end on no shaft stays down
  return MatrixPoint(s.PegPlan, p, shaft);
}

}  // namespace

// Works from source_ alone, without the built tables, so it can answer for picks and ends beyond
// them once Build has stored the source. The no-weft test comes first and gives 0. With 100 ends
// and selvedges of 10 and 10, end 95 passes both selvedge tests and reads entry 95 - 90 = 5 of the
// right drafting.
std::uint8_t TCrossingMatrix::Compute(std::int64_t pick, std::int64_t end) const {
  const TCrossingSource& s = source_;
  if (!s.WeftRepeatColours.empty() &&
      s.WeftRepeatColours[std::size_t(delphi::WrapIndex(pick, std::int64_t(s.WeftRepeatColours.size())))] == 255)
    return 0;
  if (s.PegPlanPicks < 1 || s.DraftingRepeat < 1) return 0;
  const std::int64_t p = delphi::WrapIndex(pick, s.PegPlanPicks);
  if (!s.FullWidthSimulation || s.TotalEnds < 1)
    return MatrixPoint(s.WeaveMatrix, p, delphi::WrapIndex(end, s.DraftingRepeat));
  const std::int64_t k = delphi::WrapIndex(end, s.TotalEnds);
  const std::int64_t L = s.LeftSelvedgeEnds, R = std::int64_t(s.TotalEnds) - s.RightSelvedgeEnds;
  if (s.JacquardMode) {
    // The left selvedge counts its repeat from the fabric's edge, while the body starts afresh at
    // L. With L = 10 and a repeat of 8, end 9 reads column 1 and end 10 column 0.
    if (k < L) return MatrixPoint(s.WeaveMatrix, p, k % s.DraftingRepeat);
    return MatrixPoint(s.WeaveMatrix, p, delphi::WrapIndex(k - L, s.DraftingRepeat));
  }
  if (k < L) return SelvedgePegPoint(s, p, s.LeftSelvedgeDrafting, k);
  if (k < R) return MatrixPoint(s.WeaveMatrix, p, delphi::WrapIndex(k - L, s.DraftingRepeat));
  return SelvedgePegPoint(s, p, s.RightSelvedgeDrafting, k - R);
}

void TCrossingMatrix::Build(const TCrossingSource& source, std::int32_t startEnd, std::int32_t startPick,
                            std::int32_t ends, std::int32_t picks) {
  Clear();
  // The copy lets At and Compute answer later for crossings outside the built range, whatever
  // becomes of the caller's source.
  source_ = source;
  const TCrossingSource& s = source_;
  startEnd_ = std::max(startEnd, 0);
  startPick_ = std::max(startPick, 0);
  ends_ = std::max(ends, 0);
  picks_ = std::max(picks, 0);
  // At least one row and one column, so that an empty weave still has cells to point to and the
  // wraps below have a period.
  const std::int32_t P = std::max(s.PegPlanPicks, 1);
  const std::int32_t DR = std::max(s.DraftingRepeat, 1);
  const bool full = s.FullWidthSimulation && s.TotalEnds > 0;
  // Left is held first and right gets what remains, so L + R cannot exceed the ends: 10 ends with
  // 8 and 5 give 8 and 2.
  const std::int32_t L = full ? std::clamp(s.LeftSelvedgeEnds, 0, s.TotalEnds) : 0;
  const std::int32_t R = full ? std::clamp(s.RightSelvedgeEnds, 0, s.TotalEnds - L) : 0;
  // Columns: the body's repeat, then (dobby, full width) the selvedge ends.
  const bool selvedgeColumns = full && !s.JacquardMode;
  width_ = DR + (selvedgeColumns ? L + R : 0);
  // rows_ will point into cells_, so cells_ takes its full size here and must not be resized
  // afterwards.
  cells_.assign(std::size_t(P + 1) * std::size_t(width_), 0);
  const bool weave = s.PegPlanPicks >= 1 && s.DraftingRepeat >= 1;
  for (std::int32_t p = 0; p < P && weave; ++p) {
    std::uint8_t* row = cells_.data() + std::size_t(p) * std::size_t(width_);
    for (std::int32_t c = 0; c < DR; ++c) row[c] = MatrixPoint(s.WeaveMatrix, p, c);
    if (selvedgeColumns) {
      for (std::int32_t k = 0; k < L; ++k) row[DR + k] = SelvedgePegPoint(s, p, s.LeftSelvedgeDrafting, k);
      for (std::int32_t k = 0; k < R; ++k) row[DR + L + k] = SelvedgePegPoint(s, p, s.RightSelvedgeDrafting, k);
    }
  }
  const std::uint8_t* zero = cells_.data() + std::size_t(P) * std::size_t(width_);
  rows_.resize(std::size_t(picks_));
  for (std::int32_t i = 0; i < picks_; ++i) {
    const std::int64_t pick = startPick_ + std::int64_t(i);
    const bool noWeft = !s.WeftRepeatColours.empty() &&
                        s.WeftRepeatColours[std::size_t(delphi::WrapIndex(pick, std::int64_t(s.WeftRepeatColours.size())))] == 255;
    // Picks one repeat apart share a row: with P = 4, picks 3 and 7 both point to row 3.
    rows_[std::size_t(i)] = noWeft || !weave ? zero : cells_.data() + std::size_t(delphi::WrapIndex(pick, P)) * std::size_t(width_);
  }
  columns_.resize(std::size_t(ends_));
  for (std::int32_t j = 0; j < ends_; ++j) {
    const std::int64_t end = startEnd_ + std::int64_t(j);
    std::int64_t c;
    if (!full) {
      c = delphi::WrapIndex(end, DR);
    } else {
      // With DR = 8, selvedges of 10 and 10 and 100 ends, a dobby run maps end 3 to column 8 + 3 =
      // 11, end 25 to (25 - 10) wrapped = 7, and end 95 to 8 + 10 + 5 = 23.
      const std::int64_t k = delphi::WrapIndex(end, s.TotalEnds);
      if (s.JacquardMode)
        c = k < L ? k % DR : delphi::WrapIndex(k - L, DR);
      else if (k < L)
        c = DR + k;
      else if (k < std::int64_t(s.TotalEnds) - R)
        c = delphi::WrapIndex(k - L, DR);
      else
        c = DR + L + (k - (std::int64_t(s.TotalEnds) - R));
    }
    columns_[std::size_t(j)] = std::int32_t(c);
  }
}

std::int64_t TCrossingMatrix::Bytes() const {
  return std::int64_t(cells_.size()) + std::int64_t(rows_.size() * sizeof(void*)) +
         std::int64_t(columns_.size() * sizeof(std::int32_t));
}

void TCrossingMatrix::Clear() {
  cells_.clear();
  rows_.clear();
  columns_.clear();
  // clear() alone keeps the capacity. With the counts at 0 below, At no longer touches the tables
  // and goes to Compute.
  cells_.shrink_to_fit();
  rows_.shrink_to_fit();
  columns_.shrink_to_fit();
  ends_ = picks_ = width_ = 0;
}
