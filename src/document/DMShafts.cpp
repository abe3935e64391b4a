// Merging of identical shafts. Each column of the peg plan is hashed once
// and looked up among the columns kept so far, so the reduction costs one
// pass over the plan instead of a pairwise scan restarted after each merge;
// the result is the same: the first of each kind survives, order is kept.
#include <unordered_map>

#include "document/DM.h"

namespace {

bool ColumnsEqual(const TMatrix& peg, std::int32_t picks, std::int32_t a, std::int32_t b) {
  for (std::int32_t p = 0; p < picks; ++p) {
    if (peg[p][a] != peg[p][b]) return false;
  }
  return true;
}

}  // namespace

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

  // FNV-1a over each column, row by row so the plan is read in memory order.
  std::vector<std::uint64_t> hash(std::size_t(shafts), 14695981039346656037ull);
  for (std::int32_t p = 0; p < picks; ++p) {
    const std::uint8_t* row = d.PegPlan[p].data();
    for (std::int32_t j = 0; j < shafts; ++j) hash[j] = (hash[j] ^ row[j]) * 1099511628211ull;
  }

  // A column whose hash was met before is checked against the first column
  // of that hash, all pairs together in one more pass over the rows.
  std::unordered_map<std::uint64_t, std::int32_t> firstOfHash;
  firstOfHash.reserve(std::size_t(shafts));
  std::vector<std::int32_t> candidate(static_cast<std::size_t>(shafts));
  std::vector<std::int32_t> repeated;
  for (std::int32_t j = 0; j < shafts; ++j) {
    auto [it, isNew] = firstOfHash.try_emplace(hash[j], j);
    candidate[j] = it->second;
    if (!isNew) repeated.push_back(j);
  }
  std::vector<std::uint8_t> same(repeated.size(), 1);
  for (std::int32_t p = 0; p < picks && !repeated.empty(); ++p) {
    const std::uint8_t* row = d.PegPlan[p].data();
    for (std::size_t k = 0; k < repeated.size(); ++k) same[k] &= row[repeated[k]] == row[candidate[repeated[k]]];
    if (p % 4096 == 0) SetProgress(int(std::int64_t(p) * 100 / picks));
  }

  // survivorOf[j]: the first column equal to column j. A hash shared by
  // different columns is rare: those are compared one by one with the
  // other survivors of their hash.
  std::vector<std::int32_t> survivorOf(static_cast<std::size_t>(shafts));
  std::vector<std::int32_t> newIndex(static_cast<std::size_t>(shafts), -1);
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> collided;
  std::int32_t survivors = 0;
  std::size_t next = 0;
  for (std::int32_t j = 0; j < shafts; ++j) {
    std::int32_t found = j;
    if (next < repeated.size() && repeated[next] == j) {
      if (same[next]) {
        found = candidate[j];
      } else {
        auto& others = collided[hash[j]];
        for (std::int32_t s : others) {
          if (ColumnsEqual(d.PegPlan, picks, s, j)) {
            found = s;
            break;
          }
        }
        if (found == j) others.push_back(j);
      }
      ++next;
    }
    if (found == j) newIndex[j] = survivors++;
    survivorOf[j] = found;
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
