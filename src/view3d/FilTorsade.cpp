// Strand centres turn round the path: a strand's angle is the running phase
// plus the middle of its share of the circle; its own frame follows the
// helix from its previous centre to its next one.
#include "view3d/FilTorsade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/DelphiMath.h"
#include "view3d/GLCallTable.h"

namespace {

// The phase keeps growing along the yarn, so angles are rounded to whole degrees and reduced by
// 360 before CosSin is asked for them.
int Nearest360(double x) { return static_cast<int>(delphi::Mod(delphi::Round(x), 360)); }

}  // namespace

TFilTorsade::TFilTorsade(const TProprieteFil& props, int pointCapacity, int subdivisions, int sides,
                         const TCosSin& cosSin, bool isWarp, int clipLow, int clipHigh)
    : TFil(props, pointCapacity, subdivisions, sides, cosSin, isWarp, clipLow, clipHigh) {
  Props = props;
  // Props.Strands has 10 entries and is indexed up to StrandCount, here and in BuildStrands, so
  // the clamp keeps the index inside it. Props is copied whole because BuildStrands reads the
  // shares there and writes the semi-axes back.
  StrandCount = std::clamp(props.StrandCount, 0, 10);
  StrandColors.resize(StrandCount);
  StrandFlags.resize(StrandCount);
  for (int i = 0; i < StrandCount; ++i) {
    StrandColors[i] = props.Strands[i].ColorIndex;
    StrandFlags[i] = props.Strands[i].Flag;
  }
  HalfThickness = props.HalfThickness;
  HalfWidth = props.HalfWidth;
  Twisted = props.Twisted;
  TwistPitch = props.TwistPitch;
}

void TFilTorsade::FreeMesh() {
  Path.clear();
  for (auto& s : Strands) s.Vertices.clear();
  PointMarks.clear();
}

// Sends nothing itself: DrawStrand then draws the strands one by one from what is built here, as
// AppendStrand does after AppendDraw.
void TFilTorsade::Draw(const std::array<float, 4>&) {
  Interpolate();
  BuildStrands();
}

void TFilTorsade::AppendDraw(const std::array<float, 4>&, TYarnMesh&) {
  Interpolate();
  BuildStrands();
}

void TFilTorsade::BuildStrands() {
  const int pc = PathCount;
  const int sides = Sides;
  const int sc = StrandCount;
  VertexCount = 0;
  for (auto& s : Strands) s.Vertices.clear();
  if (pc < 3 || sides < 1 || sc < 1 || ControlPoints.empty() || Subdivisions < 1) return;
  const auto& p = Path;
  const double ht = HalfThickness, hw = HalfWidth;
  auto& brin = Props.Strands;

  // The core: the single largest strand, none on a tie or when shown apart.
  int core = -1;
  // base is the share left to the strands that turn round the core. Shares 40, 30, 30 make strand
  // 0 the core and base 60; 50, 50 tie, so there is no core and base stays 100. largest survives a
  // tie, so a bigger strand further on still becomes the core.
  double base = 100;
  if (!ShowStrands) {
    core = 0;
    int largest = brin[0].Share;
    base = 100 - brin[0].Share;
    for (int i = 1; i < sc; ++i) {
      if (brin[i].Share > largest) {
        largest = brin[i].Share;
        core = i;
        base = 100 - brin[i].Share;
      } else if (brin[i].Share == largest) {
        core = -1;
        base = 100;
      }
    }
  }
  if (base <= 0) base = 100;  // a core of 100 % leaves nothing to share
  CoreStrand = core;
  const int twistStep = TwistPitch * 10 / Subdivisions;

  double phase = View3DRandom(360);
  const double area = 2 * std::numbers::pi * ht * hw;
  for (int i = 0; i < sc; ++i) {
    if (brin[i].Ratio == 0) brin[i].Ratio = 1.0;
    // The 2 pi cancels out, leaving A * B = Share / 100 * ht * hw, so the sections divide the
    // yarn's area by share. Share 25 with ht, hw and Ratio at 1 gives A = B = 0.5. The max keeps
    // the root from a negative number.
    brin[i].B = std::sqrt(std::max(0.0, brin[i].Share / 100.0 * area / (2 * std::numbers::pi) / brin[i].Ratio));
    brin[i].A = brin[i].Ratio * brin[i].B;
  }
  // Half a strand's arc in degrees, added to g0 before and after the strand is placed, so that it
  // sits at the middle of its arc. With base 60, two strands of 30 have half = 90 and sit at 90
  // and 270. The core is skipped and takes no arc.
  auto half = [&](int i) { return brin[i].Share / base * 180; };

  double g0 = 0;
  for (int i = 0; i < sc; ++i) {
    if (i == core) continue;
    g0 += half(i);
    const int g = Nearest360(phase + g0);
    const double c = CosSin->Cos(g) * (hw - brin[i].B);
    const double s = CosSin->Sin(g) * (ht - brin[i].A);
    // Slots[4] carries the strand's previous centre from ring to ring; ring 0 needs one too, so it
    // is seeded here.
    Strands[i].Slots[4] = ModelPointAdd(p[0], {c + s, c + s, c + s});
    g0 += half(i);
  }
  phase += twistStep;
  g0 = 0;
  for (int i = 0; i < sc; ++i) {
    if (i == core) {
      Strands[i].Slots[0] = p[0];
      Strands[i].Slots[1] = p[1];
      Strands[i].Slots[2] = p[pc - 2];
      Strands[i].Slots[3] = p[pc - 1];
      continue;
    }
    g0 += half(i);
    const int g = Nearest360(phase + g0);
    const double c = CosSin->Cos(g) * (hw - brin[i].B);
    const double s = CosSin->Sin(g) * (hw - brin[i].A);
    Strands[i].Slots[0] = ModelPointAdd(p[0], {c + s, c + s, c + s});
    g0 += half(i);
  }

  for (int i = 0; i < sc; ++i) Strands[i].Vertices.assign(static_cast<std::size_t>(pc - 2) * (sides + 1) + 2, TSommet{});
  double v = View3DRandom(1000) / 100.0;
  const double ref = IsWarp ? ControlPoints[0].x : ControlPoints[0].z;
  bool first = true;
  // Declared outside the loop because the last ring's frame also places the strands' end points
  // after it.
  TModelPoint u, n;
  for (int j = 0; j <= pc - 3; ++j) {
    u = SideVector(j, ref, first);
    const TModelPoint t = ModelPointNormalize(ModelPointAdd(ModelPointNormalize(ModelPointSub(p[j + 2], p[j + 1])),
                                                            ModelPointNormalize(ModelPointSub(p[j + 1], p[j]))));
    u = ModelPointNormalize(u);
    n = ModelPointCross(u, t);
    g0 = 0;
    for (int i = 0; i < sc; ++i) {
      TTabSommet& strand = Strands[i];
      const TBrin& b = brin[i];
      TModelPoint centre, us, ns, q;
      if (i != core) {
        g0 += half(i);
        const int g = Nearest360(phase + g0);
        q = ModelPointAdd(p[j + 1], ModelPointAdd(ModelPointScale(n, CosSin->Cos(g) * (hw - b.B)),
                                                  ModelPointScale(u, CosSin->Sin(g) * (ht - b.A))));
        // r estimates the next centre by turning twistStep further round the same path point. The
        // steps from r to q and from q to the previous centre give the direction ts, which points
        // back along the helix, and us is square to both steps.
        const int gn = Nearest360(twistStep + phase + g0);
        const TModelPoint r = ModelPointAdd(p[j + 1], ModelPointAdd(ModelPointScale(n, CosSin->Cos(gn) * (hw - b.B)),
                                                                    ModelPointScale(u, CosSin->Sin(gn) * (ht - b.A))));
        strand.Slots[5] = r;
        if (j == 0) strand.Slots[1] = q;
        if (j == pc - 3) strand.Slots[2] = q;
        const TModelPoint ts = ModelPointNormalize(ModelPointAdd(ModelPointNormalize(ModelPointSub(q, r)),
                                                                 ModelPointNormalize(ModelPointSub(strand.Slots[4], q))));
        us = ModelPointNormalize(ModelPointCross(ModelPointSub(strand.Slots[4], q), ModelPointSub(q, r)));
        ns = ModelPointCross(us, ts);
        v += 0.01 * ModelPointLength(ModelPointSub(q, strand.Slots[4]));
        centre = q;
      } else {
        v += 0.01 * ModelPointLength(ModelPointSub(p[j + 1], p[j]));
        us = u;
        ns = n;
        centre = p[j + 1];
      }
      // The section turns with its strand: kk and ll are (B cos a, A sin a) rotated by -f, that is
      // by phase + g0. With f = -90 the point (B, 0) at a = 0 moves to (0, B).
      const int f = static_cast<int>(delphi::Mod(-delphi::Round(phase + g0), 360));
      for (int k = 0; k <= sides; ++k) {
        const int a = (k * 360 / sides) % 360;
        const double kk = b.B * CosSin->Cos(a) * CosSin->Cos(f) + b.A * CosSin->Sin(a) * CosSin->Sin(f);
        const double ll = -b.B * CosSin->Cos(a) * CosSin->Sin(f) + b.A * CosSin->Sin(a) * CosSin->Cos(f);
        const TModelPoint offset = ModelPointAdd(ModelPointScale(us, kk), ModelPointScale(ns, ll));
        const TModelPoint normal = ModelPointNormalize(offset);
        TSommet& vx = strand.Vertices[static_cast<std::size_t>(j) * (sides + 1) + k];
        vx.x = static_cast<float>(centre.x + offset.x);
        vx.y = static_cast<float>(centre.y + offset.y);
        vx.z = static_cast<float>(centre.z + offset.z);
        vx.nx = normal.x;
        vx.ny = normal.y;
        vx.nz = normal.z;
        vx.u = static_cast<float>(k) / sides;
        vx.v = static_cast<float>(v);
      }
      if (i != core) {
        strand.Slots[4] = q;
        g0 += half(i);
      }
    }
    // TwistPitch acts as degrees per unit of path length: pitch 5 over a step of 2 adds 10
    // degrees, however densely the path is divided.
    phase += ModelPointLength(ModelPointSub(p[j + 1], p[j])) * TwistPitch;
  }
  g0 = 0;
  for (int i = 0; i < sc; ++i) {
    if (i == core) continue;
    g0 += half(i);
    const int g = Nearest360(phase - twistStep + g0);
    Strands[i].Slots[3] = ModelPointAdd(p[pc - 1], ModelPointAdd(ModelPointScale(n, CosSin->Cos(g) * brin[i].B),
                                                                 ModelPointScale(u, CosSin->Sin(g) * brin[i].A)));
    g0 += half(i);
  }
  VertexCount = (pc - 2) * (sides + 1);
  // From here PathCount counts rings, as DrawStrand and AppendStrand expect; building again needs
  // Interpolate first.
  PathCount = pc - 2;
}

void TFilTorsade::DrawStrand(int index) {
  TGLCallTable* gl = GLCalls();
  if (!gl || index < 0 || index >= StrandCount) return;
  const auto& vs = Strands[index].Vertices;
  const int r = PathCount, s = Sides;
  // After FreeMesh the vertices are gone while PathCount still counts the rings; this test then
  // stops the drawing.
  if (vs.size() < static_cast<std::size_t>(r) * (s + 1)) return;
  auto emit = [&](int ring, int k) {
    const TSommet& v = vs[static_cast<std::size_t>(ring) * (s + 1) + k];
    gl->TexCoord2f(v.u, v.v);
    const double l = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    if (l > 0)
      gl->Normal3f(v.nx / l, v.ny / l, -v.nz / l);
    else
      gl->Normal3f(0, 0, 0);
    gl->Vertex3f(v.x, v.y, -v.z);
  };
  gl->Begin(gl::TriangleStrip);
  for (int j = std::max(0, FirstDrawn); j <= LastDrawn - 3 && j + 1 < r; ++j)
    for (int k = 0; k < s; ++k) {
      emit(j, k);
      emit(j + 1, k);
      emit(j, k + 1);
      emit(j + 1, k + 1);
    }
  gl->End();
}

void TFilTorsade::AppendStrand(int index, TYarnMesh& mesh) {
  if (index < 0 || index >= StrandCount) return;
  const auto& vs = Strands[index].Vertices;
  if (vs.size() < static_cast<std::size_t>(PathCount) * (Sides + 1)) return;
  AppendStrip(mesh, vs, PathCount);
}
