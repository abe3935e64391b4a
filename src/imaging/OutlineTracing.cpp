// Every horizontal run of inside cells starts as its own ring of unit edges;
// shared edges between a run and the runs of the next row are cut out and
// their rings spliced, straight runs of edges are folded together, and what
// is left are the boundaries.
#include "imaging/OutlineTracing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/ZDataBitMap.h"

namespace {

struct TEdge {
  int Prev = 0, Next = 0;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int State = 0;  // 0 live, -1 removed, then the ring length or 1
  bool Bottom = false;
};

struct TRun {
  int Left = 0, Count = 0, First = 0;  // First: record of its first top edge
};

}  // namespace

void TraceOutlines(const TZDataBitMap& map, TPoint offset, TPoint2DArray& outlines) {
  outlines.clear();
  if (!map.Allocated() || map.Rows().empty() || map.DataWidth() <= 0) return;
  int width = map.DataWidth(), height = map.DataHeight();
  // Runs per row, so that a bottom edge finds the top edge below it at once.
  std::vector<std::vector<TRun>> runs(static_cast<std::size_t>(height));
  std::size_t total = 1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = map.Rows()[y];
    for (int x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int k = x;
      while (x < width && row[x]) ++x;
      runs[y].push_back({k, x - k, 0});
      total += 2 * static_cast<std::size_t>(x - k) + 2;
    }
  }
  std::vector<TEdge> e(total);
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (TRun& run : runs[y]) {
      int k = run.Left, g = run.Count, first = n + 1;
      run.First = first;
      for (int l = 0; l < g; ++l) e[++n] = {0, 0, k + l, y, k + l + 1, y, 0, false};
      e[++n] = {0, 0, k + g, y, k + g, y + 1, 0, false};
      for (int l = 0; l < g; ++l) e[++n] = {0, 0, k + g - l, y + 1, k + g - l - 1, y + 1, 0, true};
      e[++n] = {0, 0, k, y + 1, k, y, 0, false};
      for (int i = first; i <= n; ++i) {
        e[i].Next = i == n ? first : i + 1;
        e[i].Prev = i == first ? n : i - 1;
      }
    }
  }
  // A bottom edge and the top edge of the cell below it bound no outline.
  for (int y = 0; y + 1 < height; ++y) {
    const auto& below = runs[y + 1];
    for (const TRun& run : runs[y]) {
      for (int l = 0; l < run.Count; ++l) {
        int bottom = run.First + run.Count + 1 + l;  // from right to left
        int x = e[bottom].X2;
        auto it = std::upper_bound(below.begin(), below.end(), x, [](int v, const TRun& r) { return v < r.Left; });
        if (it == below.begin()) continue;
        --it;
        if (x >= it->Left + it->Count) continue;
        int top = it->First + (x - it->Left);
        if (e[bottom].State != 0 || e[top].State != 0) continue;
        int pb = e[bottom].Prev, nb = e[bottom].Next, pt = e[top].Prev, nt = e[top].Next;
        e[pb].Next = nt;
        e[nt].Prev = pb;
        e[pt].Next = nb;
        e[nb].Prev = pt;
        e[bottom].State = e[top].State = -1;
      }
    }
  }
  // Fold straight runs of edges into one.
  for (int i = 1; i <= n; ++i) {
    if (e[i].State != 0 || e[i].Prev == 0) continue;
    TEdge& p = e[e[i].Prev];
    if (e[i].Prev == i) continue;
    if (e[i].X2 == p.X1 || p.Y1 == e[i].Y2) {
      p.X2 = e[i].X2;
      p.Y2 = e[i].Y2;
      p.Next = e[i].Next;
      e[e[i].Next].Prev = e[i].Prev;
      e[i].State = -1;
    }
  }
  std::vector<int> starts;
  for (int i = 1; i <= n; ++i) {
    if (e[i].State != 0) continue;
    int length = 0;
    int j = i;
    do {
      e[j].State = 1;
      ++length;
      j = e[j].Next;
    } while (j != i);
    e[i].State = length;
    starts.push_back(i);
  }
  outlines.reserve(starts.size());
  for (int s : starts) {
    TPointArray polygon;
    polygon.reserve(static_cast<std::size_t>(e[s].State));
    int j = s;
    do {
      polygon.push_back({e[j].X1 + offset.X, e[j].Y1 + offset.Y});
      j = e[j].Next;
    } while (j != s);
    e[s].State = 0;
    outlines.push_back(std::move(polygon));
  }
}
