// The matrix starts at the run's start end and pick; anything outside it is
// worked out from the weave, so no lookup reads past the built range.
#include "simulation/CrossingMatrix.h"

#include "platform/DelphiMath.h"

namespace {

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
    if (k < L) return MatrixPoint(s.WeaveMatrix, p, k % s.DraftingRepeat);
    return MatrixPoint(s.WeaveMatrix, p, delphi::WrapIndex(k - L, s.DraftingRepeat));
  }
  if (k < L) return SelvedgePegPoint(s, p, s.LeftSelvedgeDrafting, k);
  if (k < R) return MatrixPoint(s.WeaveMatrix, p, delphi::WrapIndex(k - L, s.DraftingRepeat));
  return SelvedgePegPoint(s, p, s.RightSelvedgeDrafting, k - R);
}

void TCrossingMatrix::Build(const TCrossingSource& source, std::int32_t startEnd, std::int32_t startPick,
                            std::int32_t ends, std::int32_t picks) {
  source_ = source;
  startEnd_ = std::max(startEnd, 0);
  startPick_ = std::max(startPick, 0);
  ends_ = std::max(ends, 0);
  picks_ = std::max(picks, 0);
  cells_.assign(std::size_t(ends_) * std::size_t(picks_), 0);
  for (std::int32_t i = 0; i < picks_; ++i) {
    std::uint8_t* row = cells_.data() + std::size_t(i) * std::size_t(ends_);
    for (std::int32_t j = 0; j < ends_; ++j) row[j] = Compute(startPick_ + std::int64_t(i), startEnd_ + std::int64_t(j));
  }
}

void TCrossingMatrix::Clear() {
  cells_.clear();
  cells_.shrink_to_fit();
  ends_ = picks_ = 0;
}
