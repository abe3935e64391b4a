// Pulling the layers of a double or triple cloth apart, and pile loops.
// Marks of a control point: 0 contact with the crossing yarn, 1 above (1) or
// below (3) it, 2 the layer (0 unassigned, 1 top, 2 middle, 3 bottom).
#include <algorithm>
#include <cmath>

#include "platform/DelphiMath.h"
#include "view3d/ControlPoint.h"

namespace {
// Stack keeps its own marks at 3 to 6 of the same array, so these indices must stay below 3.
constexpr int Contact = 0, Side = 1, Layer = 2;
}

// One yarn and its crossing family, seen from the yarn's crossing points
// 2 .. C + 1 (the crossing yarn of point i is i - 2 of the other family,
// whose own point for this crossing is the yarn's index + 2).
struct TControlPoint::TLayerView {
  TFil& Y;
  TFilList& Cross;
  int Index;
  int C;
  std::vector<bool> Over;  // per point: the yarn lies on top of the crossing yarn

  std::uint8_t& Mark(int i, int m) { return Y.PointMarks[i][m]; }
  double& H(int i) { return Y.ControlPoints[i].y; }
  TFil& X(int i) { return *Cross[i - 2]; }
  // The crossing yarn's live layer mark at this crossing, so what a pass does to one yarn is seen
  // by the yarns handled after it.
  std::uint8_t& L(int i) { return X(i).PointMarks[Index + 2][Layer]; }
  double& CrossH(int i) { return X(i).ControlPoints[Index + 2].y; }
  bool IsOver(int i) const { return i >= 2 && i <= C + 1 && Over[i]; }
  void Raise(int i, float sep) {
    H(i) += sep;
    Mark(i, Layer) = 1;
  }
  void Lower(int i, float sep) {
    H(i) -= sep;
    Mark(i, Layer) = 3;
  }
};

namespace {

// Lead points follow the layer of the first and last crossing points.
void SetLeadLayers(TFil& y, int c, float sep) {
  // Sets the leads to sep or -sep outright, so a repeated call changes nothing. An end crossing
  // without layer 1 or 3 leaves its leads alone.
  auto set = [&](int from, int a, int b) {
    const std::uint8_t l = y.PointMarks[from][Layer];
    if (l != 1 && l != 3) return;
    for (int p : {a, b}) {
      y.ControlPoints[p].y = l == 1 ? sep : -sep;
      y.PointMarks[p][Layer] = l;
    }
  };
  set(2, 0, 1);
  set(c + 1, c + 2, c + 3);
}

bool Ready(const TFilList& yarns, int count, int points) {
  if (static_cast<int>(yarns.size()) < count) return false;
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(yarns[i]->ControlPoints.size()) < points ||
        static_cast<int>(yarns[i]->PointMarks.size()) < points ||
        static_cast<int>(yarns[i]->Tensions.size()) < points)
      return false;
  return true;
}

}  // namespace

// Gives floats of three or more crossings a layer, top when over and bottom when under. A crossing
// followed by two more of its kind sets the countdown to 2, which carries the last two along: five
// over at points 2 to 6 give c = 2, 2, 2, 1, 0, all raised. Shorter floats stay unassigned.
void TControlPoint::LiftFloats(TLayerView& v) {
  int c = 0;
  const float sep = Separation;
  for (int k = 0; k < v.C; ++k) {
    const int i = k + 2;
    if (v.IsOver(i)) {
      if (k < v.C - 2 && v.IsOver(i + 1) && v.IsOver(i + 2))
        c = 2;
      else if (c >= 1)
        --c;
      else
        continue;
      v.Raise(i, sep);
    } else {
      if (k < v.C - 2 && !v.IsOver(i + 1) && !v.IsOver(i + 2))
        c = -2;
      else if (c <= -1)
        ++c;
      else
        continue;
      v.Lower(i, sep);
    }
  }
}

// Extends the layers found by LiftFloats to unassigned points. Marks are written on the way, so a
// filled point can serve as prev for later ones.
void TControlPoint::FillLayers(TLayerView& v) {
  const float sep = Separation;
  for (int i = 2; i <= v.C + 1; ++i) {
    if (v.Mark(i, Layer) != 0) continue;
    int next = 0;
    for (int j = i; j <= v.C + 1; ++j) {
      const std::uint8_t l = v.Mark(j, Layer);
      if (l == 1 || l == 3) {
        next = l == 1 ? 1 : -1;
        break;
      }
    }
    int prev = 0;
    for (int j = i - 1; j >= 3; --j) {
      const std::uint8_t l = v.Mark(j, Layer);
      if (l == 1 || l == 3) {
        prev = l;
        break;
      }
    }
    // Layers that agree, or a layer on one side only, decide the point. Opposite ones cancel: next
    // -1 with prev 1 gives 0, and the point is left to FollowCrossingLayer.
    int e = next;
    if (prev == 1 && e != 1) ++e;
    if (prev == 3 && e != -1) --e;
    if (e != 0) {
      v.H(i) += e * sep;
      v.Mark(i, Layer) = e == 1 ? 1 : 3;
    }
  }
  SetLeadLayers(v.Y, v.C, sep);
}

// Settles the points still without a layer from those of the crossing yarns. Afterwards every
// crossing point of the yarn is in layer 1 or 3, which LayerChanges relies on.
void TControlPoint::FollowCrossingLayer(TLayerView& v) {
  const float sep = Separation;
  for (int i = 2; i <= v.C + 1; ++i) {
    if (v.Mark(i, Layer) != 0) continue;
    // s is the layer the yarn is heading for: the first crossing from here on where it lies over a
    // top yarn or under a bottom one decides. Without one, it keeps the layer of the point before,
    // where anything but top counts as bottom.
    int s = v.Mark(i - 1, Layer) == 1 ? 1 : 3;
    for (int j = i; j <= v.C + 1; ++j) {
      if (v.L(j) == 1 && v.IsOver(j)) {
        s = 1;
        break;
      }
      if (v.L(j) == 3 && !v.IsOver(j)) {
        s = 3;
        break;
      }
      s = v.Mark(i - 1, Layer) == 1 ? 1 : 3;
    }
    // Over a top yarn it must itself be on top, and under a yarn that is not on top it goes to the
    // bottom; in the mixed cases s decides.
    bool raise;
    if (v.L(i) == 1)
      raise = v.IsOver(i) || s == 1;
    else
      raise = v.IsOver(i) && s == 1;
    if (raise)
      v.Raise(i, sep);
    else
      v.Lower(i, sep);
  }
}

// Looks for a crossing where the yarn shares its crossing yarn's layer, followed by one where both
// are in the opposite layer, with no other shared crossing between. The points between them join
// the layers of their crossing yarns.
void TControlPoint::LayerChanges(TLayerView& v) {
  const float sep = Separation;
  int i = 2;
  while (i <= v.C + 1) {
    const std::uint8_t from = v.Mark(i, Layer);
    int found = -1;
    if ((from == 1 || from == 3) && v.L(i) == from) {
      const std::uint8_t to = from == 1 ? 3 : 1;
      for (int f = i + 1; f <= v.C + 1; ++f) {
        if (v.Mark(f, Layer) == from && v.L(f) == from) break;
        if (v.Mark(f, Layer) == to && v.L(f) == to) {
          found = f;
          break;
        }
      }
    }
    if (found < 0) {
      ++i;
      continue;
    }
    // Between two binding states the yarn goes with its crossing yarns.
    for (int j = i + 1; j < found; ++j) {
      // Here the yarn's layer is the opposite of its crossing yarn's, since an equal one would
      // have ended the search. Going from -sep to sep takes 2 * sep.
      if (v.L(j) == 1)
        v.Raise(j, 2 * sep);
      else if (v.L(j) == 3)
        v.Lower(j, 2 * sep);
    }
    // The crossing found may itself begin the next change, so the walk resumes on it and not after
    // it.
    i = found;
  }
}

void TControlPoint::MarkContacts(TLayerView& v) {
  for (int p : {0, 1, v.C + 2, v.C + 3}) v.Mark(p, Contact) = 1;
  for (int i = 2; i <= v.C + 1; ++i) {
    const double h = v.CrossH(i);
    v.Mark(i, Side) = v.H(i) > h ? 1 : 3;
    // Contact reaches to twice the distance at which the yarns touch: half thicknesses of 0.25
    // each allow 1.
    v.Mark(i, Contact) = 2 * (v.Y.HalfThickness + v.X(i).HalfThickness) >= std::abs(v.H(i) - h) ? 1 : 0;
  }
  // A top-layer point under its crossing yarn and next to a bottom-layer point is on its way
  // between the layers, so it is released for smoothing; the reverse case likewise.
  for (int i = 2; i <= v.C + 1; ++i) {
    const std::uint8_t l = v.Mark(i, Layer), side = v.Mark(i, Side);
    if (l == 1 && side == 3 && (v.Mark(i + 1, Layer) == 3 || v.Mark(i - 1, Layer) == 3)) v.Mark(i, Contact) = 0;
    if (l == 3 && side == 1 && (v.Mark(i + 1, Layer) == 1 || v.Mark(i - 1, Layer) == 1)) v.Mark(i, Contact) = 0;
  }
}

void TControlPoint::PullBindingPoints(TFilList& warps, TFilList& wefts, int w, const TWeaveMatrix& weave) {
  const float sep = Separation;
  TFil& weft = *wefts[w];
  const int c = WarpCount;
  for (int i = 2; i <= c + 1; ++i) {
    TFil& warp = *warps[i - 2];
    const int p = w + 2;
    const bool warpOver = Cell(weave, i - 2, w) != 0;
    std::uint8_t& weftLayer = weft.PointMarks[i][Layer];
    std::uint8_t& warpLayer = warp.PointMarks[p][Layer];
    // A binding point: the two yarns of different layers meet half way.
    const bool down = warpOver && weftLayer == 1 && warpLayer == 3;
    const bool up = !warpOver && weftLayer == 3 && warpLayer == 1;
    // With sep 2, a weft at about 2 and a warp at about -2 each move by 2 and meet round 0. The
    // contact marks keep SmoothFreeStretches from undoing this.
    if (down || up) {
      weft.ControlPoints[i].y += down ? -sep : sep;
      warp.ControlPoints[p].y += down ? sep : -sep;
      weft.Tensions[i] = 1.5f;
      warp.Tensions[p] = 1.5f;
      weft.PointMarks[i][Contact] = 1;
      warp.PointMarks[p][Contact] = 1;
    }
    if (weftLayer == 0) {
      weft.ControlPoints[i].y += warpLayer == 1 ? sep : -sep;
      weftLayer = warpLayer == 1 ? 1 : 3;
    }
    if (warpLayer == 0) {
      warp.ControlPoints[p].y += weftLayer == 1 ? sep : -sep;
      warpLayer = weftLayer == 1 ? 1 : 3;
    }
  }
  // FollowCrossingLayer may have given an end crossing its layer after FillLayers had set the
  // leads, so they are set again.
  SetLeadLayers(weft, c, sep);
  for (int k = 0; k < c; ++k) SetLeadLayers(*warps[k], WeftCount, sep);
}

// Puts each point without contact on the straight line from the point before it to the next held
// one. With heights 0 and 3 around two free points, the first gets 0 + 3 / 3 = 1 and the second 1
// + 2 / 2 = 2.
void TControlPoint::SmoothFreeStretches(TFil& yarn) {
  const int c = yarn.ControlPointCount - 4;
  for (int i = 2; i <= c + 1; ++i) {
    int j = i;
    while (j < c + 2 && yarn.PointMarks[j][Contact] == 0) ++j;
    if (j > i) {
      const float d = static_cast<float>(yarn.ControlPoints[j].y - yarn.ControlPoints[i - 1].y);
      yarn.ControlPoints[i].y = yarn.ControlPoints[i - 1].y + d / (j - i + 1);
      yarn.Tensions[i] = 0;
    }
  }
}

// Needs the final contact marks. A yarn without contact at any crossing is laid flat at height 0,
// leads included.
void TControlPoint::FlattenFreeYarns(TFilList& warps, TFilList& wefts) {
  auto free = [](const TFil& y, int c) {
    for (int i = 2; i <= c + 1; ++i)
      if (y.PointMarks[i][Contact] != 0) return false;
    return true;
  };
  for (int k = 0; k < WarpCount; ++k)
    if (free(*warps[k], WeftCount))
      for (auto& p : warps[k]->ControlPoints) p.y = 0;
  for (int w = 0; w < WeftCount; ++w) {
    TFil& weft = *wefts[w];
    if (!free(weft, WarpCount)) continue;
    // A free pick also moves half way along the run of its layer.
    const std::uint8_t m = weft.PointMarks[2][Layer];
    const int last = WeftCount + 3;
    TFil* warp = nullptr;
    // The pick itself is point w + 2 of a warp. One of the first two warps serves as guide if it
    // is in the pick's layer two picks further on; without a guide the pick keeps its z.
    for (int k = 0; k < std::min(2, WarpCount) && !warp; ++k)
      if (w + 4 <= last && warps[k]->PointMarks[w + 4][Layer] == m) warp = warps[k].get();
    double l = 0;
    if (warp) {
      auto z = [&](int p) { return warp->ControlPoints[std::clamp(p, 0, last)].z; };
      int e = w + 3;
      while (!(e + 1 > last || warp->PointMarks[e + 1][Layer] != m || e >= WeftCount - 1)) ++e;
      // z falls along the warp, so the pick moves towards later ones. In a cloth of 10 picks 2.5
      // apart, pick 2 with its layer ending at point 7 gets l = z(8) - z(4) = -10 and moves by -5.
      l = z(e + 1) - z(w + 2);
      if (e >= WeftCount - 1) l += z(e + 3) - z(e);
    }
    for (auto& p : weft.ControlPoints) {
      p.y = 0;
      p.z += l / 2;
    }
  }
}

// For layer modes 1 and 2 the paths must be freshly built: the passes add to the heights and take
// layer mark 0 as unassigned, so a second run would shift the yarns again.
void TControlPoint::SeparateLayers(TFilList& warps, TFilList& wefts, float separation, int layerMode,
                                   const TPileSettings& pile, const TWeaveMatrix& weave, int startEnd,
                                   int startPick) {
  Separation = separation;
  if (layerMode == 0) {
    if (!pile.PileEnds.empty()) AddPileLoops(warps, wefts, pile, weave, startEnd, startPick);
    return;
  }
  if (WarpCount == 0 || WeftCount == 0 || !Ready(warps, WarpCount, WeftCount + 4) ||
      !Ready(wefts, WeftCount, WarpCount + 4))
    return;
  std::vector<TLayerView> warpViews, weftViews;
  for (int k = 0; k < WarpCount; ++k) {
    TLayerView v{*warps[k], wefts, k, WeftCount, std::vector<bool>(WeftCount + 4, false)};
    for (int i = 2; i <= WeftCount + 1; ++i) v.Over[i] = Cell(weave, k, i - 2) != 0;
    warpViews.push_back(std::move(v));
  }
  for (int w = 0; w < WeftCount; ++w) {
    TLayerView v{*wefts[w], warps, w, WarpCount, std::vector<bool>(WarpCount + 4, false)};
    // A non-zero cell means warp over weft, so the test is reversed for wefts and the passes can
    // treat both families alike.
    for (int i = 2; i <= WarpCount + 1; ++i) v.Over[i] = Cell(weave, i - 2, w) == 0;
    weftViews.push_back(std::move(v));
  }
  // Each pass finishes on all yarns before the next begins, because the later passes read the
  // layers or heights of the crossing yarns.
  auto both = [&](void (TControlPoint::*pass)(TLayerView&)) {
    for (auto& v : warpViews) (this->*pass)(v);
    for (auto& v : weftViews) (this->*pass)(v);
  };
  both(&TControlPoint::LiftFloats);
  both(&TControlPoint::FillLayers);
  both(&TControlPoint::FollowCrossingLayer);
  both(&TControlPoint::LayerChanges);
  both(&TControlPoint::MarkContacts);
  for (int w = 0; w < WeftCount; ++w) PullBindingPoints(warps, wefts, w, weave);
  // Comes after the binding points, whose heights it tests, and before the smoothing, which acts
  // on the contacts it clears.
  if (layerMode == 2) SeparateMiddleLayer(warps, wefts, separation, weave, startEnd, startPick);
  for (int k = 0; k < WarpCount; ++k) SmoothFreeStretches(*warps[k]);
  for (int w = 0; w < WeftCount; ++w) SmoothFreeStretches(*wefts[w]);
  FlattenFreeYarns(warps, wefts);
}

void TControlPoint::SeparateMiddleLayer(TFilList& warps, TFilList& wefts, float separation,
                                        const TWeaveMatrix& weave, int, int) {
  const float sep = separation;
  auto rawCell = [&](int n, long long col) -> std::uint8_t {
    const auto row = static_cast<std::size_t>(delphi::WrapIndex(static_cast<long long>(StartPick) + n, WeaveHeight));
    const auto c = static_cast<std::size_t>(delphi::WrapIndex(col, WeaveWidth));
    return row < weave.size() && c < weave[row].size() ? weave[row][c] : 0;
  };
  auto counts = [&](int n, int& zeros, int& ones) {
    zeros = ones = 0;
    for (int c = 0; c < WeaveWidth; ++c) (rawCell(n, c) ? ones : zeros)++;
  };
  for (int w = 0; w < WeftCount; ++w) {
    int z0, n0, zp, np, zn, nn;
    counts(w, z0, n0);
    counts(w == 0 ? WeftCount - 1 : w - 1, zp, np);
    counts(w + 1, zn, nn);
    // Balanced alternations: runs of raised and lowered ends of equal length.
    int a = 0, b = 0, c = 0, d = 0, count = 0;
    // a and b are the lengths of the current raised and lowered runs, c and d those of the runs
    // last finished. A row 1 0 1 0 over eight ends counts at each end from the third on, 6 in all.
    for (int k = 0; k < WarpCount; ++k) {
      if (rawCell(w, static_cast<long long>(StartEnd) + k)) {
        if (a == 0) d = b;
        ++a;
        b = 0;
      } else {
        if (b == 0) c = a;
        ++b;
        a = 0;
      }
      if (c > 0 && c == d) {
        ++count;
        if (rawCell(w, static_cast<long long>(StartEnd) + k + 1))
          d = 0;
        else
          c = 0;
      }
    }
    // A middle pick raises half the ends of the repeat, while the picks around it are unbalanced
    // and mirror each other: with 8 ends, for example, 6 raised before it and 2 after.
    const bool middle = count >= WeaveWidth / 4.0 && z0 == n0 && zp == nn && zn == np && zp != np && zn != nn;
    if (!middle) continue;
    TFil& weft = *wefts[w];
    for (int i = 0; i <= WarpCount + 3; ++i) {
      const bool crossing = i >= 2 && i < WarpCount + 2;
      weft.PointMarks[i][Contact] = 0;
      TFil* x = crossing ? warps[i - 2].get() : nullptr;
      if (x) x->PointMarks[w + 2][Contact] = 0;
      const std::uint8_t layer = weft.PointMarks[i][Layer];
      if (layer == 1 || layer == 3) {
        // A weft that PullBindingPoints has already drawn to the middle is not moved a second
        // time.
        const bool near = sep / 2 >= std::abs(weft.ControlPoints[i].y);
        if (!near) weft.ControlPoints[i].y += layer == 1 ? -sep : sep;
        if (x) {
          const bool xOver = Cell(weave, i - 2, w) != 0;
          const std::uint8_t former = x->PointMarks[w + 2][Layer];
          // A top-layer warp under this pick, or a bottom-layer warp over it, reaches across the
          // pick, so its point joins the middle layer.
          if ((former == 1 && !xOver) || (former == 3 && xOver)) {
            if (!near) x->ControlPoints[w + 2].y += former == 1 ? -sep : sep;
            x->PointMarks[w + 2][Layer] = 2;
            const int after = (w + 3) % (WeftCount + 4);
            if (x->PointMarks[w + 1][Layer] == former && x->PointMarks[after][Layer] == former) {
              x->PointMarks[w + 2][Contact] = 1;
              weft.PointMarks[i][Contact] = 1;
            }
          }
        }
      }
      if (x) {
        const int end = i - 2;
        // Tells in which layer the warp is held at a point: 1 when on top and over the pick, 3
        // when at the bottom and under it, 0 otherwise or without contact.
        auto bound = [&](int point, int pick) -> int {
          if (!x->PointMarks[point][Contact]) return 0;
          const bool over = Cell(weave, end, pick) != 0;
          const std::uint8_t l = x->PointMarks[point][Layer];
          if (l == 1 && over) return 1;
          if (l == 3 && !over) return 3;
          return 0;
        };
        int back = 0, ahead = 0;
        for (int j = w; j >= 1 && !back; --j) back = bound(j + 1, j - 1);
        for (int k = w; k <= WeftCount - 2 && !ahead; ++k) ahead = bound(k + 3, k + 1);
        // The warp is held in different layers on either side, or bound at this pick. Neighbouring
        // points where it lies on the inner side of its layer then lose contact, so the smoothing
        // can draw the warp straight through them.
        if (w > 0 && (ahead != back || x->PointMarks[w + 2][Contact])) {
          auto clear = [&](int point, int pick) {
            const bool over = Cell(weave, end, pick) != 0;
            const std::uint8_t l = x->PointMarks[point][Layer];
            if ((l == 1 && !over) || (l == 3 && over)) x->PointMarks[point][Contact] = 0;
          };
          clear(w + 1, w - 1);
          if (w < WeftCount - 3) clear(w + 3, w + 1);
        }
      }
      weft.PointMarks[i][Layer] = 2;
    }
  }
}

// Rebuilds every second warp, those where startEnd + l is odd. A float of two or more crossings
// that starts where a pile end meets a pile pick becomes two loop points; other crossings are
// copied.
void TControlPoint::AddPileLoops(TFilList& warps, TFilList&, const TPileSettings& pile, const TWeaveMatrix& weave,
                                 int startEnd, int startPick) {
  const int c = WeftCount;
  if (pile.PileEnds.empty() || c == 0) return;
  for (int l = (startEnd % 2 == 0) ? 1 : 0; l < WarpCount; l += 2) {
    TFil& warp = *warps[l];
    if (static_cast<int>(warp.ControlPoints.size()) < c + 4) continue;
    // Loops take points from ahead and behind while the path is being overwritten, hence the copy.
    const std::vector<TModelPoint> old(warp.ControlPoints.begin(), warp.ControlPoints.begin() + c + 4);
    const int capacity = std::max(warp.PointCapacity, c + 4);
    warp.ControlPoints.assign(capacity, TModelPoint{});
    warp.Tensions.assign(capacity, 0.0f);
    warp.ControlPoints[0] = old[0];
    warp.ControlPoints[1] = old[1];
    auto& cp = warp.ControlPoints;
    const double hw = warp.HalfWidth, ht = warp.HalfThickness;
    int m = 2, w = 0;
    // A loop replaces at least two crossings by two points, so m never passes w + 2 and the path
    // never outgrows c + 4. Ten crossings with one looped float of 3 give 7 + 2 points and 4
    // leads, 13 in all.
    while (w < c) {
      cp[m] = old[w + 2];
      warp.Tensions[m] = 1.0f;
      int run = 1;
      const bool pileEnd = pile.PileEnds[delphi::WrapIndex(static_cast<long long>(startEnd) + l, pile.PileEnds.size())];
      const bool pilePick = !pile.PilePicks.empty() &&
                            pile.PilePicks[delphi::WrapIndex(static_cast<long long>(startPick) + w, pile.PilePicks.size())];
      if (pileEnd && pilePick) {
        const std::uint8_t v = Cell(weave, l, w);
        while (w + run < c && Cell(weave, l, w + run) == v) ++run;
        const double sign = v != 0 ? 1 : -1;
        if (run > 1) {
          const double dz = View3DRandom(400) / 100.0 - 2;
          const double dx = View3DRandom(1000) / 100.0 - 5;
          const int factor =
              pile.PileHeights.empty()
                  ? 0
                  : pile.PileHeights[delphi::WrapIndex(static_cast<long long>(startPick) + w, pile.PileHeights.size())];
          const double h = sign * hw * factor;
          // Forward to the crossing after the float, back to the one before.
          cp[m] = old[w + 2 + run];
          cp[m + 1] = old[w + 1];
          for (int p : {m, m + 1}) {
            cp[p].x += dx * hw;
            cp[p].y = h;
            cp[p].z += dz * ht;
            warp.Tensions[p] = -10;
          }
          for (int a = m - 1; a >= 1; --a)
            if (cp[a].y == cp[m + 1].y) {
              if (2 * hw + cp[m + 1].z > cp[a].z) {
                // This line must come first: both values start from the old cp[a].z, which leaves
                // the two points 2 * hw apart.
                cp[m + 1].z = cp[a].z - hw;
                cp[a].z = cp[a].z + hw;
              }
              break;
            }
          // Only the nearest earlier warp with a point of exactly this height at m + 1 counts.
          // Earlier warps are placed at larger x, so the loop gives way towards smaller x.
          for (int j = l - 1; j >= 0; --j) {
            const TFil& other = *warps[j];
            if (m + 1 >= static_cast<int>(other.ControlPoints.size()) || m + 1 >= other.PointCapacity) continue;
            if (other.ControlPoints[m + 1].y != cp[m + 1].y) continue;
            if (hw + (hw * dx + cp[m + 1].x) + other.HalfWidth > other.ControlPoints[m + 1].x) {
              cp[m].x -= hw * dx + 2 * hw + 2 * other.HalfWidth;
              cp[m + 1].x -= dx * hw + 2 * hw + 2 * other.HalfWidth;
            }
            break;
          }
          ++m;
        }
      }
      w += run;
      ++m;
    }
    cp[m] = old[c + 2];
    cp[m + 1] = old[c + 3];
    warp.Tensions[m] = 1.5f;
    warp.Tensions[m + 1] = 1.5f;
    warp.ControlPointCount = m + 2;
    cp.resize(m + 2);
    warp.Tensions.resize(m + 2);
  }
}
