/*
 * Turns colour sequences into yarn objects, lets the control-point engine place and bend them, and
 * draws the ones inside the view window. BuildYarns must come first and ComputePaths after it,
 * because the paths and visible ranges rest on the positions the engine gave the yarns. Both mark
 * the vertex buffers stale, and the next Draw rebuilds them. AddYarn and DrawImmediate send a yarn
 * in the same sequence, body first and then strands, so a change to one has to be made in the
 * other.
 */
#include "view3d/Tissu.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/BandRunner.h"
#include "platform/DelphiMath.h"
#include "view3d/FilNormal.h"
#include "view3d/FilTorsade.h"
#include "view3d/GLCallTable.h"

// The tables are filled here because BuildYarns hands CosSin to each yarn it constructs.
TTissu::TTissu() {
  CosSin.InitCos();
  CosSin.InitSin();
}

// The old yarns go before the colour lists are checked, so a false return leaves no yarns and zero
// counts, but already the new window, start and colours.
bool TTissu::BuildYarns(const TYarnRecords& warpProps, const TYarnRecords& weftProps, const TYarnBuild& build) {
  meshStale_ = true;
  ++Generation;
  WarpYarns.clear();
  WeftYarns.clear();
  WarpCount = WeftCount = 0;
  StartEnd = build.StartEnd;
  StartPick = build.StartPick;
  ViewXMin = build.ViewXMin;
  ViewXMax = build.ViewXMax;
  ViewYMin = build.ViewYMin;
  ViewYMax = build.ViewYMax;
  for (int i = 0; i < 16; ++i) {
    WarpColors[i] = warpProps[i].Colour;
    WeftColors[i] = weftProps[i].Colour;
  }
  const auto& wi = build.WarpColorIdx;
  const auto& fi = build.WeftColorIdx;
  // At least one weft entry must differ from 255, or the searches for a real pick below would
  // never end. The warp list may not hold 255 at all, as its entries index the records directly.
  const bool usable = !wi.empty() && !fi.empty() && std::all_of(wi.begin(), wi.end(), [](auto c) { return c < 16; }) &&
                      std::all_of(fi.begin(), fi.end(), [](auto c) { return c < 16 || c == 255; }) &&
                      std::any_of(fi.begin(), fi.end(), [](auto c) { return c != 255; }) && build.WarpCount >= 0 &&
                      build.WeftCount >= 0;
  if (!usable) return false;
  WarpCount = build.WarpCount;
  WeftCount = build.WeftCount;
  auto make = [&](const TProprieteFil& props, int capacity, bool isWarp) -> std::unique_ptr<TFil> {
    // A warp runs along Y and a weft along X, so each takes its limits from the window side it
    // runs along.
    const int low = isWarp ? ViewYMin : ViewXMin, high = isWarp ? ViewYMax : ViewXMax;
    if (build.AllowTwisted && props.Twisted)
      return std::make_unique<TFilTorsade>(props, capacity, build.Subdivisions, build.Sides, CosSin, isWarp, low, high);
    return std::make_unique<TFilNormal>(props, capacity, build.Subdivisions, build.Sides, CosSin, isWarp, low, high);
  };
  for (int i = 0; i < WarpCount; ++i) {
    const std::uint8_t c = wi[delphi::WrapIndex(static_cast<long long>(StartEnd) + i, wi.size())];
    WarpYarns.push_back(make(warpProps[c], WeftCount + 4, true));
  }
  // The first pick: StartPick real picks passed, counting forwards.
  long long j = 0;
  // Stops one entry past the last real pick counted. With the list 0, 255, 1 and StartPick 1,
  // entry 0 is counted and j ends at 1; the loop below then skips the 255 and makes the first weft
  // from entry 2. A StartPick of 0 leaves j at 0.
  for (int counted = 0; counted < StartPick; ++j)
    if (fi[delphi::WrapIndex(j, fi.size())] != 255) ++counted;
  for (int i = 0; i < WeftCount; ++i) {
    while (fi[delphi::WrapIndex(j, fi.size())] == 255) ++j;
    const std::uint8_t c = fi[delphi::WrapIndex(j, fi.size())];
    WeftYarns.push_back(make(weftProps[c], WarpCount + 4, false));
    ++j;
  }
  TYarnLayout layout = build.Layout;
  layout.PickSequence = fi;
  Engine.PlaceYarns(WarpYarns, WeftYarns, WarpCount, WeftCount, layout, StartEnd, StartPick);
  return true;
}

void TTissu::ComputePaths(int layerMode, float separation, const TPileSettings& pile, const TWeaveMatrix& weave,
                          int startEnd, int startPick) {
  meshStale_ = true;
  ++Generation;
  const auto& wp = Engine.WarpPositions;
  const auto& fp = Engine.WeftPositions;
  FirstWarp = 0;
  LastWarp = -1;
  FirstWeft = 0;
  LastWeft = -1;
  const int warps = std::min<int>(WarpCount, static_cast<int>(wp.size()));
  const int wefts = std::min<int>(WeftCount, static_cast<int>(fp.size()));
  for (int i = 0; i < warps; ++i) {
    // The tests read the positions as falling while the index grows. With warps at 40, 30, 20, 10
    // and a window of 15 to 35, FirstWarp stays 0 (40, just outside) and LastWarp becomes 2, then
    // 3 after the step below (10, just outside).
    if (ViewXMin < wp[i]) LastWarp = i;
    if (ViewXMax < wp[i]) FirstWarp = i;
    WarpYarns[i]->ControlPoints.clear();
    WarpYarns[i]->Tensions.clear();
    WarpYarns[i]->PointMarks.clear();
  }
  for (int i = 0; i < wefts; ++i) {
    if (ViewYMin < fp[i]) LastWeft = i;
    if (ViewYMax < fp[i]) FirstWeft = i;
    WeftYarns[i]->ControlPoints.clear();
    WeftYarns[i]->Tensions.clear();
    WeftYarns[i]->PointMarks.clear();
  }
  // One yarn beyond each edge of the window, within the yarns there are.
  ++LastWarp;
  ++LastWeft;
  if (warps > 0) {
    if (ViewXMax > wp[0]) FirstWarp = 0;
    if (ViewXMin < wp[warps - 1]) LastWarp = warps - 1;
  }
  if (wefts > 0) {
    if (ViewYMax > fp[0]) FirstWeft = 0;
    if (ViewYMin < fp[wefts - 1]) LastWeft = wefts - 1;
  }
  // With no warps the increment above has turned -1 into 0; this brings it back to -1, so the
  // range stays empty.
  LastWarp = std::min(LastWarp, warps - 1);
  LastWeft = std::min(LastWeft, wefts - 1);
  // The ranges are already set here, but the yarns keep the empty paths they were given above.
  if (warps == 0 || wefts == 0 || weave.empty()) return;
  // Paths are built for all yarns, not just the visible ones; the ranges limit only the drawing.
  // Both families need their paths before stacking, and the layers are pulled apart last, from the
  // stacked result.
  for (int i = 0; i < warps; ++i) Engine.BuildWarpPath(WarpYarns, WeftYarns, i, weave, startEnd, startPick);
  for (int j = 0; j < wefts; ++j) Engine.BuildWeftPath(WarpYarns, WeftYarns, j, weave, startEnd, startPick);
  Engine.StackWarps(WarpYarns, weave, startEnd, startPick);
  Engine.StackWefts(WeftYarns, weave, startEnd, startPick);
  if (separation > 1.0f) Engine.SeparateLayers(WarpYarns, WeftYarns, separation, layerMode, pile, weave, startEnd, startPick);
}

void TTissu::Draw(bool showStrands, const TEyeFrame* eye) {
  if (UseVertexBuffers && GLCalls()) {
    bool built = false;
    // Strands add vertices of their own, so buffers built for the other setting cannot be reused.
    if (meshStale_ || meshStrands_ != showStrands) {
      try {
        BuildMesh(showStrands);
        built = true;
      } catch (const std::bad_alloc&) {
        // A fabric too big to keep in memory is drawn yarn by yarn, as it fits
        // (over what its buffers drew so far: the same triangles).
        Mesh.Clear();
      }
    }
    // A build that GL refused also ends up not ready, and the whole frame is then drawn below.
    if (Mesh.Ready()) {
      // The frame that builds the buffers has drawn most of them meanwhile.
      if (built)
        Mesh.DrawRest();
      else
        Mesh.Draw(eye);
      return;
    }
  }
  DrawImmediate(showStrands);
}

// Plain yarns come through here on several threads at once, so it may change only the yarn and the
// mesh it is given.
void TTissu::AddYarn(TFil& y, const std::array<std::array<float, 4>, 16>& colours, bool showStrands,
                     TYarnMesh& mesh) {
  // What DrawImmediate sends for the yarn.
  auto colour = [&](int k) {
    // A strand without an entry takes record 0, and an index out of range takes the nearest end:
    // 20 becomes 15.
    const int c = k < static_cast<int>(y.StrandColors.size()) ? y.StrandColors[k] : 0;
    return colours[static_cast<std::size_t>(std::clamp(c, 0, 15))];
  };
  if (y.Twisted) y.ShowStrands = showStrands;
  y.AppendDraw(colour(0), mesh);
  if (y.Twisted && showStrands)
    for (int k = 0; k < y.StrandCount; ++k) {
      mesh.BeginYarn(colour(k));
      y.AppendStrand(k, mesh);
    }
  y.FreeMesh();
}

void TTissu::BuildMesh(bool showStrands) {
  Mesh.Clear();
  // Finished buffers are drawn during the build, which is why Draw then calls DrawRest and not
  // Mesh.Draw, which would send them twice.
  Mesh.DrawAsBuilt = true;
  ++MeshBuilds;
  // Cleared before the work starts, so a failed build is not tried again each frame, only after
  // the yarns, their paths or the strand setting change.
  meshStale_ = false;
  meshStrands_ = showStrands;
  auto shown = [](TFilList& yarns, int first, int last) {
    std::vector<TFil*> out;
    for (int i = std::max(0, first); i <= last && i < static_cast<int>(yarns.size()); ++i) out.push_back(yarns[i].get());
    return out;
  };
  // Twisted yarns draw random phases in turn: those are built in order.
  auto plain = [](const std::vector<TFil*>& yarns) {
    // The casts to TFilNormal in sideBySide rely on this test. An empty family passes it and so
    // does not keep the other from the shared call.
    return std::all_of(yarns.begin(), yarns.end(), [](TFil* y) { return dynamic_cast<TFilNormal*>(y) != nullptr; });
  };
  const std::vector<TFil*> warps = shown(WarpYarns, FirstWarp, LastWarp), wefts = shown(WeftYarns, FirstWeft, LastWeft);
  const bool plainWarps = plain(warps), plainWefts = plain(wefts);
  auto inTurn = [&](const std::vector<TFil*>& yarns, const std::array<std::array<float, 4>, 16>& colours) {
    for (TFil* y : yarns) AddYarn(*y, colours, showStrands, Mesh);
  };
  // Plain yarns side by side: each yarn's share of the buffers first, then
  // every yarn written into its own stretch of them. Both families go in one
  // call where they can, so that all the buffers are made before the frame
  // draws any (the drawing's memory then never lies between them).
  auto sideBySide = [&](const std::vector<TFil*>& first, const std::vector<TFil*>& second, std::size_t warpsEnd) {
    std::vector<TFil*> yarns = first;
    yarns.insert(yarns.end(), second.begin(), second.end());
    const int workers = EffectiveWorkerCount(Workers);
    // Sizes come first because a yarn's place is the sum of those before it: after yarns of 100
    // and 150 vertices the third starts at 250. A yarn that fills its stretch inexactly makes the
    // whole mesh fail.
    std::vector<TYarnMesh::TYarnSize> sizes(yarns.size());
    RunBands(static_cast<int>(yarns.size()), workers, [&](int a, int b) {
      for (int i = a; i < b; ++i)
        static_cast<TFilNormal*>(yarns[std::size_t(i)])->MeshSize(sizes[std::size_t(i)].Vertices,
                                                                sizes[std::size_t(i)].Indices);
    });
    Mesh.AddYarns(
        sizes, workers,
        [&](std::size_t i, TYarnMesh& slot) {
          AddYarn(*yarns[i], yarns[i]->IsWarp ? WarpColors : WeftColors, showStrands, slot);
        },
        warpsEnd);
  };
  if (plainWarps && plainWefts) {
    // The count of warps is also the index of the first weft: with 8 warps, yarn 8 opens the
    // second family.
    sideBySide(warps, wefts, warps.size());
  } else {
    if (plainWarps)
      sideBySide(warps, {}, TYarnMesh::NoWarpsEnd);
    else
      inTurn(warps, WarpColors);
    // Must fall between the last warp and the first weft, as it decides which texture each draw
    // gets.
    Mesh.EndWarps();
    if (plainWefts)
      sideBySide(wefts, {}, TYarnMesh::NoWarpsEnd);
    else
      inTurn(wefts, WeftColors);
  }
  Mesh.Finish();
}

void TTissu::DrawImmediate(bool showStrands) {
  TGLCallTable* gl = GLCalls();
  auto drawFamily = [&](TFilList& yarns, int first, int last, const std::array<std::array<float, 4>, 16>& colours) {
    for (int i = std::max(0, first); i <= last && i < static_cast<int>(yarns.size()); ++i) {
      TFil& y = *yarns[i];
      auto colour = [&](int k) {
        const int c = k < static_cast<int>(y.StrandColors.size()) ? y.StrandColors[k] : 0;
        return colours[static_cast<std::size_t>(std::clamp(c, 0, 15))];
      };
      if (!y.Twisted) {
        y.Draw(colour(0));
        y.FreeMesh();
        continue;
      }
      y.ShowStrands = showStrands;
      y.Draw(colour(0));
      if (showStrands && gl)
        for (int k = 0; k < y.StrandCount; ++k) {
          // GL keeps a material until it is set again, so each strand sets its colour before its
          // vertices.
          gl->Materialfv(gl::Front, gl::Ambient, colour(k).data());
          gl->Materialfv(gl::Front, gl::Diffuse, colour(k).data());
          y.DrawStrand(k);
        }
      y.FreeMesh();
    }
  };
  // The buffered drawing binds the same names, 0 for warps and 1 for wefts; both ways must agree
  // to give the same picture.
  if (gl) gl->BindTexture(gl::Texture2D, 0);
  drawFamily(WarpYarns, FirstWarp, LastWarp, WarpColors);
  if (gl) gl->BindTexture(gl::Texture2D, 1);
  drawFamily(WeftYarns, FirstWeft, LastWeft, WeftColors);
}
