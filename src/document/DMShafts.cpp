// Merging of identical shafts. The identical columns are found in a couple
// of passes over the plan instead of a pairwise scan restarted after each
// merge; the result is the same: the first of each kind survives and the
// others close up, so the shafts keep their order.
#include "document/DM.h"
#include "document/ShaftReduction.h"

void TDM::ReduceShafts() {
  auto& d = Doc();
  if (d.JacquardMode) return;
  const std::int32_t shafts = d.ShaftCount;
  const std::int32_t picks = std::max(d.PegPlanPicks, 0);
  if (shafts < 2) {
    ResetProgress();
    return;
  }
  ResizeMatrix(d.PegPlan, picks, shafts, 1);

  SetProgress(0);
  const std::vector<std::int32_t> survivorOf = FindFirstEqualColumns(d.PegPlan, picks, shafts);
  SetProgress(50);
  std::vector<std::int32_t> newIndex(static_cast<std::size_t>(shafts), -1);
  std::int32_t survivors = 0;
  for (std::int32_t j = 0; j < shafts; ++j) {
    if (survivorOf[j] == j) newIndex[j] = survivors++;
  }

  const std::int32_t merged = shafts - survivors;
  if (merged > 0) {
    // Ends on a merged shaft go to its survivor; shafts past the plan (stale
    // entries) close up by the number of merges, as a merge at a time would.
    for (auto& v : d.Drafting) {
      if (v < 0) continue;
      v = v < shafts ? newIndex[survivorOf[v]] : v - merged;
    }
    for (auto& row : d.PegPlan) {
      std::int32_t k = 0;
      for (std::int32_t j = 0; j < shafts; ++j) {
        if (newIndex[j] >= 0) row[k++] = row[j];
      }
      row.resize(std::size_t(survivors));
    }
    d.ShaftCount = survivors;
  }
  ResetProgress();
}
