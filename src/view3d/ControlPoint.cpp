// Placement, paths over and under the weave, and stacking of crowded yarns.
// Yarn positions decrease with the index: the first end lies at the largest
// x, the first pick at the largest z, and every path runs from high to low.
#include "view3d/ControlPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/DelphiMath.h"

namespace {

// Reads v as an endless repeat. v must not be empty, which PlaceYarns checks before its first
// call.
template <typename T>
const T& Cyclic(const std::vector<T>& v, long long i) {
  return v[static_cast<std::size_t>(delphi::WrapIndex(i, static_cast<long long>(v.size())))];
}

bool CyclicBool(const std::vector<bool>& v, long long i) {
  return v[static_cast<std::size_t>(delphi::WrapIndex(i, static_cast<long long>(v.size())))];
}

// Centres n yarns from f in a room that starts at pos[f]; leaves the next
// room's start in pos[f + n]. Returns the spare room of each yarn.
double FitGroup(TFilList& yarns, std::vector<float>& pos, int f, int n, double room) {
  double sum = 0;
  for (int g = f; g < f + n; ++g) sum += 2 * yarns[g]->HalfWidth;
  // Negative when the yarns are wider than their room, so they overlap evenly instead of spilling
  // into the next group. Room 2.5 and two yarns of half width 0.5 give (2.5 - 2) / 2 = 0.25 each:
  // from start 0 the centres are 0.625 and 1.875, and the next start is 2.5.
  const double spare = (room - sum) / n;
  const int count = static_cast<int>(yarns.size());
  for (int g = f; g < f + n; ++g) {
    // An exact fit counts as crowded too. Stack moves only yarns with this flag.
    if (spare <= 0) yarns[g]->Crowded = true;
    pos[g] = static_cast<float>(pos[g] + spare / 2 + yarns[g]->HalfWidth);
    if (g + 1 < count) pos[g + 1] = static_cast<float>(pos[g] + yarns[g]->HalfWidth + spare / 2);
  }
  return spare;
}

// r is half the total width. Subtracting from it both centres the cloth on 0 and reverses the
// order: 0.625 and 1.875 with r = 1.25 become 0.625 and -0.625.
void Centre(TFilList& yarns, std::vector<float>& pos, double spare) {
  if (pos.empty()) return;
  const double r = (pos.back() + yarns.back()->HalfWidth + spare / 2) / 2;
  for (auto& p : pos) p = static_cast<float>(r - p);
}

// Wipes points, tensions and marks, so stacking and layer work on the yarn must be repeated after
// its path is rebuilt.
void SetLength(TFil& yarn, int n) {
  yarn.ControlPoints.assign(n, TModelPoint{});
  yarn.Tensions.assign(n, 0.0f);
  yarn.PointMarks.assign(n, TPointMarks{});
  yarn.ControlPointCount = n;
}

}  // namespace

// Sample indices are shifted by the sample's start and wrapped into the repeat: with StartPick 3
// and a height of 4, pick 2 reads row 1. A cell the matrix does not hold reads as 0, warp under
// weft.
std::uint8_t TControlPoint::Cell(const TWeaveMatrix& weave, int end, int pick) const {
  const auto row = static_cast<std::size_t>(delphi::WrapIndex(static_cast<long long>(StartPick) + pick, WeaveHeight));
  const auto col = static_cast<std::size_t>(delphi::WrapIndex(static_cast<long long>(StartEnd) + end, WeaveWidth));
  if (row >= weave.size() || col >= weave[row].size()) return 0;
  return weave[row][col];
}

// Must run before the path and stacking methods, which take the counts, the repeat, the sample
// start, Step and the positions from the members set here.
bool TControlPoint::PlaceYarns(TFilList& warps, TFilList& wefts, int warpCount, int weftCount,
                               const TYarnLayout& layout, int startEnd, int startPick) {
  WarpCount = std::min<int>(warpCount, static_cast<int>(warps.size()));
  WeftCount = std::min<int>(weftCount, static_cast<int>(wefts.size()));
  WeaveWidth = std::max(1, layout.WeaveWidth);
  WeaveHeight = std::max(1, layout.WeaveHeight);
  StartEnd = startEnd;
  StartPick = startPick;
  Separation = 0;
  WarpPositions.assign(WarpCount, 0.0f);
  WeftPositions.assign(WeftCount, 0.0f);
  Step = layout.EndDensity > 0 ? 10.0L / layout.EndDensity : 0;

  // Input the counting, gap and link loops could never get through.
  const auto& gaps = layout.GroupGaps;
  const auto& seq = layout.PickSequence;
  const auto& links = layout.PickGroupLinks;
  // Without a free gap slot or a real pick the counting loops would never end, with nothing but
  // links a group would never close, and a pick density of 1 would divide by zero in room.
  const bool usable =
      layout.EndDensity > 0 && std::isfinite(layout.EndDensity) && !layout.EndGroups.empty() &&
      !layout.PickDensityIndex.empty() && std::find(gaps.begin(), gaps.end(), false) != gaps.end() &&
      std::any_of(seq.begin(), seq.end(), [](std::uint8_t v) { return v != 255; }) &&
      std::any_of(links.begin(), links.end(), [](std::uint8_t v) { return v != 1; }) &&
      std::all_of(layout.PickDensities.begin(), layout.PickDensities.end(),
                  [](double d) { return std::isfinite(d) && d > 1; });
  if (!usable) return false;

  if (WarpCount > 0) {
    // h becomes the slot just past the first startEnd free ones; gaps on the way are not counted.
    // With gaps {false, true} and startEnd 1 it is 1, so a gap comes before the first group.
    long long h = 0;
    for (int counted = 0; counted < startEnd; ++h)
      if (!CyclicBool(gaps, h)) ++counted;
    long long s = 0;
    const double step = static_cast<double>(Step);
    std::uint8_t cur = Cyclic(layout.EndGroups, startEnd);
    int n = 1;
    double spare = 0;
    for (int i = 1; i < WarpCount; ++i) {
      const std::uint8_t id = Cyclic(layout.EndGroups, static_cast<long long>(startEnd) + i);
      // Neighbouring ends with the same id share one room. The group is fitted only when the id
      // changes, because its size n is not known earlier.
      if (id == cur) {
        ++n;
        continue;
      }
      while (CyclicBool(gaps, h + s)) {
        WarpPositions[i - n] = static_cast<float>(WarpPositions[i - n] + step);
        ++s;
      }
      cur = id;
      spare = FitGroup(warps, WarpPositions, i - n, n, step);
      n = 1;
      ++s;
    }
    while (CyclicBool(gaps, h + s)) {
      WarpPositions[WarpCount - n] = static_cast<float>(WarpPositions[WarpCount - n] + step);
      ++s;
    }
    spare = FitGroup(warps, WarpPositions, WarpCount - n, n, step);
    Centre(warps, WarpPositions, spare);
  }

  if (WeftCount > 0) {
    // The start slot counts real picks forwards, as the fabric model does.
    long long h = 0;
    for (int counted = 0; counted < startPick; ++h)
      if (Cyclic(seq, h) != 255) ++counted;
    auto room = [&](long long a) {
      // The mask keeps the index inside the 16 densities. A density of 5 gives a room of 10 / 4 =
      // 2.5.
      const std::uint8_t d = Cyclic(layout.PickDensityIndex, static_cast<long long>(startPick) + a) & 15;
      return 10.0 / (layout.PickDensities[d] - 1);
    };
    long long a = 0, c = 0;
    int w = 0;
    double spare = 0;
    while (w < WeftCount) {
      while (Cyclic(seq, h + a) == 255) {
        WeftPositions[w] = static_cast<float>(WeftPositions[w] + room(a));
        ++a;
      }
      const double r = room(a);
      ++c;
      int n = 1;
      // A link of 1 puts the next pick into the same room. c follows the links even when no weft
      // is left to add, while n stops at WeftCount.
      while (Cyclic(links, static_cast<long long>(startPick) + c) == 1) {
        if (w + n < WeftCount) ++n;
        ++c;
      }
      spare = FitGroup(wefts, WeftPositions, w, n, r);
      w += n;
      ++a;
    }
    Centre(wefts, WeftPositions, spare);
  }
  return true;
}

// The start arguments are ignored: Cell uses StartEnd and StartPick as PlaceYarns stored them.
void TControlPoint::BuildWarpPath(TFilList& warps, TFilList& wefts, int index, const TWeaveMatrix& weave, int,
                                  int) {
  BuildPath(warps, wefts, index, true, weave);
}

void TControlPoint::BuildWeftPath(TFilList& warps, TFilList& wefts, int index, const TWeaveMatrix& weave, int,
                                  int) {
  BuildPath(warps, wefts, index, false, weave);
}

void TControlPoint::BuildPath(TFilList& warps, TFilList& wefts, int index, bool isWarp, const TWeaveMatrix& weave) {
  TFilList& family = isWarp ? warps : wefts;
  TFilList& crossing = isWarp ? wefts : warps;
  const int crossCount = isWarp ? WeftCount : WarpCount;
  const auto& pos = isWarp ? WeftPositions : WarpPositions;
  if (index < 0 || index >= static_cast<int>(family.size()) || crossCount <= 0 ||
      static_cast<int>(pos.size()) < crossCount || static_cast<int>(crossing.size()) < crossCount)
    return;
  TFil& yarn = *family[index];
  const double own = yarn.HalfThickness;
  double minWarp = warps.empty() ? 0 : warps[0]->HalfThickness;
  for (int i = 0; i < WarpCount; ++i) minWarp = std::min(minWarp, warps[i]->HalfThickness);
  double minWeft = wefts.empty() ? 0 : wefts[0]->HalfThickness;
  for (int i = 0; i < WeftCount; ++i) minWeft = std::min(minWeft, wefts[i]->HalfThickness);
  const double minCross = isWarp ? minWeft : minWarp;
  const double fixed = isWarp ? (index < static_cast<int>(WarpPositions.size()) ? WarpPositions[index] : 0)
                              : (index < static_cast<int>(WeftPositions.size()) ? WeftPositions[index] : 0);
  // Two lead points on either side carry the yarn past the edge, so crossing k is control point k
  // + 2 throughout.
  const int cpCount = crossCount + 4;
  SetLength(yarn, cpCount);
  auto point = [&](double along, double y) {
    return isWarp ? TModelPoint{fixed, y, along} : TModelPoint{along, y, fixed};
  };
  const double step = static_cast<double>(Step);
  yarn.ControlPoints[0] = point(pos[0] + 2 * step, 0);
  yarn.ControlPoints[1] = point(pos[0] + step, 0);
  yarn.ControlPoints[crossCount + 2] = point(pos[crossCount - 1] - step, 0);
  yarn.ControlPoints[crossCount + 3] = point(pos[crossCount - 1] - 2 * step, 0);
  for (int i : {0, 1, crossCount + 2, crossCount + 3}) yarn.Tensions[i] = 1.5f;

  auto cell = [&](int k) { return (isWarp ? Cell(weave, index, k) : Cell(weave, k, index)) != 0; };
  auto w = [&](int k) { return crossing[k]->HalfThickness; };
  // span is the state of the current float: above 0 the length of a cosine slope, -2 held at the
  // crest up to the next thick crossing yarn, -1 a float that starts at a thick one, 0 search
  // again. end is the crossing up to which the state holds.
  int span = 0, end = 0, half = 0;
  double amp = 0;
  for (int k = 0; k < crossCount; ++k) {
    const bool ck = cell(k);
    const bool up = isWarp ? ck : !ck;
    auto same = [&](int c) { return cell(c) == ck; };
    if (span == 0) {
      int c = k;
      for (; c < crossCount && same(c); ++c) {
        if (w(c) >= own && w(c) > minCross) {
          // The extra distance outwards needed to clear the thick crossing yarn; zero or less when
          // this yarn lies below.
          amp = up ? w(c) - minWarp : minWeft - w(c);
          span = c - k;
          half = 0;
          if (span == 0 && k + 1 < crossCount) span = same(k + 1) ? -1 : 0;
          break;
        }
      }
      end = c;
    } else if (k > end) {
      end = k;
      // Here a warp lying under needs a crossing yarn thicker than itself.
      const bool strict = isWarp && !up;
      for (int c = k; c < crossCount && same(c); ++c) {
        const bool thick = (strict ? w(c) > own : w(c) >= own) && w(c) > minCross;
        if (thick) {
          span = -2;
          break;
        }
        ++end;
        span = -1;
      }
      if (span != -2) {
        // No thick yarn is left in this float, so the slope falls back from the crest and ends at
        // the float's last crossing.
        span = end - k;
        end = end - 1;
        half = 1;
      }
    }
    double y;
    float tension = 1.5f;
    if (span > 0) {
      // half 0 climbs, half 1 descends. With a span of 2 the climb gives 0, 0.71 and 1 times amp,
      // the last at the thick yarn, and the descent 0.71 and 0.
      const double shape = std::cos((static_cast<double>(end - k) / span - half) * std::numbers::pi / 2) * amp;
      y = up ? shape + own : shape - own;
      tension = 0;
    } else if (span == -2) {
      y = up ? own + amp : amp - own;
    } else if (own > w(k)) {
      y = up ? minWeft : -minWarp;
    } else {
      // With every half thickness at 0.5, a warp on top gets 0.5 and the weft under it 0.5 - 0.5 -
      // 0.5 = -0.5: the centres lie 1 apart and the yarns just touch.
      y = up ? w(k) + own - minWarp : minWeft - own - w(k);
    }
    if (k + 1 < crossCount && !same(k + 1)) span = 0;
    yarn.ControlPoints[k + 2] = point(pos[k], y);
    yarn.Tensions[k + 2] = tension;
  }
}

void TControlPoint::StackWarps(TFilList& warps, const TWeaveMatrix& weave, int, int) { Stack(warps, true, weave); }

void TControlPoint::StackWefts(TFilList& wefts, const TWeaveMatrix& weave, int, int) { Stack(wefts, false, weave); }

void TControlPoint::Stack(TFilList& yarns, bool isWarp, const TWeaveMatrix& weave) {
  const int count = std::min<int>(isWarp ? WarpCount : WeftCount, static_cast<int>(yarns.size()));
  const int crossCount = isWarp ? WeftCount : WarpCount;
  const int repeat = isWarp ? WeaveHeight : WeaveWidth;
  if (count == 0 || crossCount == 0) return;
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(yarns[i]->ControlPoints.size()) < crossCount + 4 ||
        static_cast<int>(yarns[i]->PointMarks.size()) < crossCount + 4)
      return;
  // Floats are followed past the cloth's edge to the end of a repeat, so the edge does not shorten
  // them: 10 crossings and a repeat of 4 give 11.
  const int fwdLimit = crossCount + repeat - (crossCount % repeat) - 1;
  auto cell = [&](int x, int k) { return isWarp ? Cell(weave, x, k) : Cell(weave, k, x); };
  auto fwd = [&](int x, int k, std::uint8_t ch) {
    int n = 0;
    for (int c = k; c <= fwdLimit && cell(x, c) == ch; ++c) ++n;
    return n;
  };
  auto back = [&](int x, int k, std::uint8_t ch) {
    int n = 0;
    for (int c = k - 1; c >= -repeat && cell(x, c) == ch; --c) ++n;
    return n;
  };
  // The stretch of existing crossings round k where x's cell equals ch.
  auto run = [&](int x, int k, std::uint8_t ch, auto&& apply) {
    if (cell(x, k) != ch) return;
    int lo = k, hi = k;
    while (lo - 1 >= 0 && cell(x, lo - 1) == ch) --lo;
    while (hi + 1 < crossCount && cell(x, hi + 1) == ch) ++hi;
    for (int c = lo; c <= hi; ++c) apply(c);
  };
  auto y = [&](int x, int k) -> double& { return yarns[x]->ControlPoints[k + 2].y; };
  auto mark = [&](int x, int k, int m) -> std::uint8_t& { return yarns[x]->PointMarks[k + 2][m]; };

  for (int sweep = 1; sweep <= 2; ++sweep) {
    const int dir = sweep == 1 ? -1 : 1;  // from the yarn towards its neighbour
    // Marks 3 to 6 record the sweep and the side of a shift. The block mark is the other sweep's
    // mark for the same side, so a float stacked towards one neighbour is not stacked again
    // towards the other.
    const int downMark = sweep == 1 ? 6 : 5, downBlock = sweep == 1 ? 5 : 6;
    const int upMark = sweep == 1 ? 4 : 3, upBlock = sweep == 1 ? 3 : 4;
    for (int n = 0; n < count; ++n) {
      const int i = sweep == 1 ? count - 1 - n : n;
      if (!yarns[i]->Crowded) continue;
      const int nb = i + dir;
      const bool hasNb = nb >= 0 && nb < count && yarns[nb]->Crowded;
      bool downLatch = false, upLatch = false;
      for (int k = 0; k < crossCount; ++k) {
        const std::uint8_t ch = cell(i, k);
        const bool down = isWarp ? ch == 0 : ch != 0;
        const int own = fwd(i, k, ch), ownBack = back(i, k, ch);
        const int nbFwd = hasNb ? fwd(nb, k, ch) : 0, nbBack = hasNb ? back(nb, k, ch) : 0;
        // The neighbour must lie on the same side here, reach no further back, end sooner and have
        // changed sides by the end of this float. A float of 5 beside one of 2 can pass; equal
        // floats do not.
        const bool triggered = hasNb && ownBack >= nbBack && nbFwd > 0 && nbFwd < own && cell(nb, k + own - 1) != ch;
        auto act = [&](int m, double sign) {
          const double ht = yarns[nb]->HalfThickness;
          // The longer float moves outwards by half the neighbour's half thickness, and the
          // neighbour is then set one half thickness further in: from y = 1 with 0.4, they end at
          // 1.2 and 0.8.
          const double j = y(i, k) + sign * ht / 2;
          run(i, k, ch, [&](int c) {
            y(i, c) = j;
            mark(i, c, m) = 1;
          });
          run(nb, k, ch, [&](int c) {
            y(nb, c) = y(i, c) - sign * ht;
            mark(nb, c, m) = 1;
          });
          // Yarns already stacked beyond i move with it.
          for (int s = 1;; ++s) {
            const int x = i - dir * s;
            if (x < 0 || x >= count || !yarns[x]->Crowded || !mark(x, k, m)) break;
            const double step = yarns[x + dir]->HalfThickness / 2;
            run(x, k, ch, [&](int c) { y(x, c) += sign * step; });
          }
        };
        if (triggered && down) {
          // The latch lets a float act only once; a crossing on the other side releases it.
          if (!downLatch) {
            downLatch = true;
            if (!mark(i, k, downBlock)) act(downMark, -1);
          }
        } else if (triggered && !down) {
          if (!mark(i, k, upBlock) && !upLatch) {
            upLatch = true;
            act(upMark, +1);
          }
        }
        if (down)
          upLatch = false;
        else
          downLatch = false;
      }
    }
  }
}
