// The tube is rebuilt for every drawing and freed right after, so only the
// yarn being drawn holds a mesh; the fabric's vertex buffers get its rings
// written straight into them, with no tube in between.
#include "view3d/FilNormal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "view3d/GLCallTable.h"
#include "view3d/YarnMesh.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The vertices of one ring around c, in the frame (n, u), as the mesh holds
// them: the offset, ModelPointNormalize and StoreVertex step for step.
// A box (min x, y, z, then max) widened to vertices as stored, in locals
// that the vertices written cannot alias.
struct TBoxGrowth {
  float Low[3], High[3];
  explicit TBoxGrowth(const std::array<float, 6>& box) : Low{box[0], box[1], box[2]}, High{box[3], box[4], box[5]} {}
  // The running bound is the first argument of min and max, so a NaN coordinate compares false and
  // leaves the box as it was; with the arguments swapped it would replace the bound.
  void Add(float x, float y, float z) {
    Low[0] = std::min(Low[0], x), Low[1] = std::min(Low[1], y), Low[2] = std::min(Low[2], z);
    High[0] = std::max(High[0], x), High[1] = std::max(High[1], y), High[2] = std::max(High[2], z);
  }
  void Store(std::array<float, 6>& box) const { box = {Low[0], Low[1], Low[2], High[0], High[1], High[2]}; }
};

// The ring's vertices go to GL's storage, which may be slow to read back:
// box is widened as they are written.
void StoreRing(float* out, std::size_t count, const TModelPoint& c, const TModelPoint& n, const TModelPoint& u,
               const double* across, const double* up, std::array<float, 6>& box) {
  TBoxGrowth grown(box);
  std::size_t k = 0;
#if defined(__SSE2__)
  // Two vertices a time: the same double operations in each lane, so the
  // same bits, at half the divisions and square roots.
  const __m128d zero = _mm_setzero_pd(), infinity = _mm_set1_pd(HUGE_VAL), one = _mm_set1_pd(1.0);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d nx = _mm_set1_pd(n.x), ny = _mm_set1_pd(n.y), nz = _mm_set1_pd(n.z);
  const __m128d ux = _mm_set1_pd(u.x), uy = _mm_set1_pd(u.y), uz = _mm_set1_pd(u.z);
  const __m128d cx = _mm_set1_pd(c.x), cy = _mm_set1_pd(c.y), cz = _mm_set1_pd(c.z);
  // Each turn writes two vertices of six floats. A ring has Sides + 1 vertices, so with 8 sides
  // four turns write 8 of the 9 and the scalar loop below writes the last.
  for (; k + 2 <= count; k += 2, out += 12) {
    const __m128d a = _mm_loadu_pd(across + k), b = _mm_loadu_pd(up + k);
    const __m128d ox = _mm_add_pd(_mm_mul_pd(nx, a), _mm_mul_pd(ux, b));
    const __m128d oy = _mm_add_pd(_mm_mul_pd(ny, a), _mm_mul_pd(uy, b));
    const __m128d oz = _mm_add_pd(_mm_mul_pd(nz, a), _mm_mul_pd(uz, b));
    // Null where the length is 0 or not finite.
    const __m128d l = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(ox, ox), _mm_mul_pd(oy, oy)), _mm_mul_pd(oz, oz)));
    // The mask is all ones where 0 < l < infinity and zero elsewhere, NaN included, since a
    // comparison with NaN is false. Anding with it clears what the division by a zero length
    // leaves.
    const __m128d unit = _mm_and_pd(_mm_cmpgt_pd(l, zero), _mm_cmplt_pd(l, infinity));
    const __m128d inverse = _mm_div_pd(one, l);
    const __m128d vx = _mm_and_pd(unit, _mm_mul_pd(ox, inverse));
    const __m128d vy = _mm_and_pd(unit, _mm_mul_pd(oy, inverse));
    const __m128d vz = _mm_and_pd(unit, _mm_mul_pd(oz, inverse));
    const __m128d l2 = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy)), _mm_mul_pd(vz, vz)));
    const __m128d some = _mm_cmpgt_pd(l2, zero);
    alignas(16) float v[6][4];
    _mm_store_ps(v[0], _mm_cvtpd_ps(_mm_add_pd(cx, ox)));
    _mm_store_ps(v[1], _mm_cvtpd_ps(_mm_add_pd(cy, oy)));
    _mm_store_ps(v[2], _mm_cvtpd_ps(_mm_add_pd(cz, oz)));
    _mm_store_ps(v[3], _mm_cvtpd_ps(_mm_and_pd(some, _mm_div_pd(vx, l2))));
    _mm_store_ps(v[4], _mm_cvtpd_ps(_mm_and_pd(some, _mm_div_pd(vy, l2))));
    _mm_store_ps(v[5], _mm_cvtpd_ps(_mm_and_pd(some, _mm_div_pd(_mm_xor_pd(vz, sign), l2))));
    for (int lane = 0; lane < 2; ++lane) {
      float* o = out + lane * 6;
      o[0] = v[0][lane];
      o[1] = v[1][lane];
      o[2] = -v[2][lane];
      o[3] = v[3][lane];
      o[4] = v[4][lane];
      o[5] = v[5][lane];
      // The box takes z with the mirrored sign it is stored with, so it bounds the vertices as the
      // mesh holds them and not as the model does.
      grown.Add(v[0][lane], v[1][lane], -v[2][lane]);
    }
  }
#endif
  // Without SSE2 this loop does the whole ring; with it, k and out already stand just past the
  // last pair.
  for (; k < count; ++k, out += 6) {
    const TModelPoint offset = ModelPointAdd(ModelPointScale(n, across[k]), ModelPointScale(u, up[k]));
    const TModelPoint normal = ModelPointNormalize(offset);
    float v[6];
    TYarnMesh::StoreVertex(v, static_cast<float>(c.x + offset.x), static_cast<float>(c.y + offset.y),
                           static_cast<float>(c.z + offset.z), normal.x, normal.y, normal.z);
    std::copy_n(v, 6, out);
    grown.Add(v[0], v[1], v[2]);
  }
  grown.Store(box);
}

// A length of 0 sends a null normal instead of dividing by zero. The normal's z is negated along
// with the position's, otherwise the lighting would belong to the unmirrored surface.
void EmitVertex(TGLCallTable& gl, const TSommet& v) {
  gl.TexCoord2f(v.u, v.v);
  const double l = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
  if (l > 0)
    gl.Normal3f(v.nx / l, v.ny / l, -v.nz / l);
  else
    gl.Normal3f(0, 0, 0);
  // OpenGL looks down -z: the model's z is mirrored.
  gl.Vertex3f(v.x, v.y, -v.z);
}

}  // namespace

TFilNormal::TFilNormal(const TProprieteFil& props, int pointCapacity, int subdivisions, int sides,
                       const TCosSin& cosSin, bool isWarp, int clipLow, int clipHigh)
    : TFil(props, pointCapacity, subdivisions, sides, cosSin, isWarp, clipLow, clipHigh) {
  StrandColors = {props.ColorIndex};
  StrandFlags = {props.Flag};
  Twisted = props.Twisted;
  HalfThickness = props.HalfThickness;
  HalfWidth = props.HalfWidth;
}

// clear alone would keep the capacity, so shrink_to_fit asks for the memory back. PathCount keeps
// its old value; PlaceCaps compares it with the emptied vectors, so DrawTube sends nothing until
// the tube is built again.
void TFilNormal::FreeMesh() {
  Path.clear();
  Path.shrink_to_fit();
  Vertices.clear();
  Vertices.shrink_to_fit();
  PointMarks.clear();
}

// The tangent t is the mean direction of the steps into and out of path point j + 1, each made
// unit length first so that the longer one does not weigh more. n lies across u and t: a weft
// running along x has u = (0, 0, 1), which puts n on the y axis. Rings must be asked for in order
// from 0 with the same first, because SideVector clears it and chooses differently afterwards.
void TFilNormal::RingFrame(int j, double ref, bool& first, TModelPoint& u, TModelPoint& n) const {
  const auto& p = Path;
  u = SideVector(j, ref, first);
  const TModelPoint t = ModelPointNormalize(ModelPointAdd(ModelPointNormalize(ModelPointSub(p[j + 2], p[j + 1])),
                                                          ModelPointNormalize(ModelPointSub(p[j + 1], p[j]))));
  u = ModelPointNormalize(u);
  n = ModelPointCross(u, t);
}

// Multiplying before dividing makes the last angle exactly 360: 8 sides give 0, 45 .. 360 and 7
// give 0, 51, 102 .. 360. Vertex Sides thus closes the ring on vertex 0. Sides must be at least 1,
// which the callers test first.
void TFilNormal::RingOffsets(std::vector<double>& across, std::vector<double>& up) const {
  const int s = Sides;
  across.resize(static_cast<std::size_t>(s) + 1);
  up.resize(static_cast<std::size_t>(s) + 1);
  for (int k = 0; k <= s; ++k) {
    const int a = k * 360 / s;
    across[static_cast<std::size_t>(k)] = HalfWidth * CosSin->Cos(a);
    up[static_cast<std::size_t>(k)] = HalfThickness * CosSin->Sin(a);
  }
}

// Needs a fresh Interpolate: PathCount comes in as the number of path points and goes out as the
// number of rings, two fewer, which PlaceCaps, CapCentre and DrawTube count on. A second call
// without interpolating would lose two more rings.
void TFilNormal::BuildTube() {
  const int pc = PathCount;
  const int s = Sides;
  VertexCount = 0;
  if (pc < 3 || s < 1 || ControlPoints.empty()) {
    Vertices.clear();
    return;
  }
  const auto& p = Path;
  Vertices.assign(static_cast<std::size_t>(pc - 2) * (s + 1) + 2, TSommet{});
  std::vector<double> across, up;
  RingOffsets(across, up);
  double v = View3DRandom(1000) / 100.0;
  // The line a warp starts on: SideVector bends the frame where a control point's x differs from
  // it. For a weft SideVector returns before reading it.
  const double ref = IsWarp ? ControlPoints[0].x : ControlPoints[0].z;
  bool first = true;
  int written = 0;
  for (int j = 0; j <= pc - 3; ++j) {
    TModelPoint u, n;
    RingFrame(j, ref, first, u, n);
    v += 0.01 * ModelPointLength(ModelPointSub(p[j + 1], p[j]));
    for (int k = 0; k <= s; ++k) {
      const TModelPoint offset = ModelPointAdd(ModelPointScale(n, across[static_cast<std::size_t>(k)]),
                                               ModelPointScale(u, up[static_cast<std::size_t>(k)]));
      const TModelPoint normal = ModelPointNormalize(offset);
      TSommet& vx = Vertices[static_cast<std::size_t>(j) * (s + 1) + k];
      vx.x = static_cast<float>(p[j + 1].x + offset.x);
      vx.y = static_cast<float>(p[j + 1].y + offset.y);
      vx.z = static_cast<float>(p[j + 1].z + offset.z);
      vx.nx = normal.x;
      vx.ny = normal.y;
      vx.nz = normal.z;
      vx.u = static_cast<float>(k) / s;
      vx.v = static_cast<float>(v);
      ++written;
    }
  }
  VertexCount = written;
  PathCount = pc - 2;
}

// Needs PathCount as the ring count, so that p[r] is the last ring's centre and p[r + 1] the end
// of the path. The centre moves out by a tenth of the end step: p[0].z = 20 and p[1].z = 10 put it
// at z = 11. The fixed signs, plus at the start and minus at the end, rely on the path running
// from high coordinate to low, as Interpolate's window marks do. Equal x is taken as a path along
// z.
void TFilNormal::CapCentre(bool end, TModelPoint& centre, TModelPoint& normal) const {
  const auto& p = Path;
  const int r = PathCount;
  if (!end) {
    centre = p[1];
    if (p[0].x == p[1].x)
      centre.z = p[1].z + std::abs(p[0].z - p[1].z) / 10;
    else
      centre.x = p[1].x + std::abs(p[0].x - p[1].x) / 10;
    normal = ModelPointNormalize(ModelPointSub(p[0], p[1]));
    return;
  }
  centre = p[r];
  if (p[r].x == p[r + 1].x)
    centre.z = p[r].z - std::abs(p[r].z - p[r + 1].z) / 10;
  else
    centre.x = p[r].x - std::abs(p[r].x - p[r + 1].x) / 10;
  normal = r >= 2 ? ModelPointNormalize(ModelPointSub(p[r - 1], p[r - 2])) : TModelPoint{};
}

bool TFilNormal::PlaceCaps() {
  const int r = PathCount;
  const int s = Sides;
  if (r < 1 || Vertices.size() < static_cast<std::size_t>(r) * (s + 1) + 2 ||
      Path.size() < static_cast<std::size_t>(r) + 2)
    return false;
  auto at = [&](int ring, int k) -> const TSommet& { return Vertices[static_cast<std::size_t>(ring) * (s + 1) + k]; };
  TSommet& c0 = Vertices[static_cast<std::size_t>(r) * (s + 1)];
  TSommet& c1 = Vertices[static_cast<std::size_t>(r) * (s + 1) + 1];
  TModelPoint a, na, b, nb;
  CapCentre(false, a, na);
  CapCentre(true, b, nb);
  c0 = TSommet{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), at(0, s / 2).u,
               at(0, s / 2).v, na.x, na.y, na.z};
  // Counted back from the end of the rings: 10 rings of 9 vertices give 90 - 4 = 86, which is
  // vertex 5 of the last ring.
  const int endUv = std::max(0, VertexCount - s / 2);
  c1 = TSommet{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z),
               Vertices[endUv].u, Vertices[endUv].v, nb.x, nb.y, nb.z};
  return true;
}

void TFilNormal::DrawTube() {
  TGLCallTable* gl = GLCalls();
  if (!gl || !PlaceCaps()) return;
  const int r = PathCount;
  const int s = Sides;
  auto at = [&](int ring, int k) -> const TSommet& { return Vertices[static_cast<std::size_t>(ring) * (s + 1) + k]; };
  gl->Begin(gl::TriangleStrip);
  // One strip: the joins give degenerate triangles, since vertex Sides of a
  // ring repeats vertex 0.
  for (int j = std::max(0, FirstDrawn); j <= LastDrawn - 3 && j + 1 < r; ++j)
    for (int k = 0; k < s; ++k) {
      // Band j joins the rings around path points j + 1 and j + 2, so the bound LastDrawn - 3
      // keeps the strip to points up to LastDrawn - 1.
      EmitVertex(*gl, at(j, k));
      EmitVertex(*gl, at(j + 1, k));
      EmitVertex(*gl, at(j, k + 1));
      EmitVertex(*gl, at(j + 1, k + 1));
    }
  gl->End();
  const TSommet& c0 = Vertices[static_cast<std::size_t>(r) * (s + 1)];
  const TSommet& c1 = Vertices[static_cast<std::size_t>(r) * (s + 1) + 1];
  // Interpolate sets LastDrawn to the index of the path's last point when that point lies above
  // ClipLow; as PathCount now counts the rings, that index is r + 1.
  if (FirstDrawn == 0 || LastDrawn == r + 1) {
    // Each cap turned outwards, as the tube is.
    gl->Begin(gl::Triangles);
    if (FirstDrawn == 0)
      for (int k = 0; k < s; ++k) {
        EmitVertex(*gl, at(0, k + 1));
        EmitVertex(*gl, c0);
        EmitVertex(*gl, at(0, k));
      }
    if (LastDrawn == r + 1)
      for (int k = 0; k < s; ++k) {
        EmitVertex(*gl, at(r - 1, k));
        EmitVertex(*gl, c1);
        EmitVertex(*gl, at(r - 1, k + 1));
      }
    gl->End();
  }
}

void TFilNormal::AppendDraw(const std::array<float, 4>& colour, TYarnMesh& mesh) {
  // The tube of BuildTube and PlaceCaps, each ring written straight into the
  // mesh as AppendStrip and the caps add it: the buffers hold no texture.
  Interpolate();
  mesh.BeginYarn(colour);
  const int pc = PathCount;
  const int s = Sides;
  VertexCount = 0;
  Vertices.clear();
  if (pc < 3 || s < 1 || ControlPoints.empty()) return;
  const int r = pc - 2;
  VertexCount = r * (s + 1);
  PathCount = r;
  const std::size_t ring = static_cast<std::size_t>(s) + 1;
  const auto [first, last] = StripRings(r);
  const bool strip = last >= first;
  const bool startCap = FirstDrawn == 0, endCap = LastDrawn == r + 1;
  mesh.BeginPrimitive(gl::TriangleStrip);
  std::uint32_t stripBase = 0;
  float* stripOut = nullptr;
  // Bands first to last touch one ring more than their own number, hence last + 2 - first. A null
  // pointer ends the yarn here, before a vertex is written.
  if (strip && !(stripOut = mesh.AddVertices(static_cast<std::size_t>(last + 2 - first) * ring, stripBase))) return;
  // The end rings again for the caps, where the strip leaves them out.
  std::vector<float> startRing(startCap ? ring * 6 : 0), endRing(endCap ? ring * 6 : 0);
  std::vector<double> across, up;
  RingOffsets(across, up);
  const auto& p = Path;
  const double ref = IsWarp ? ControlPoints[0].x : ControlPoints[0].z;
  bool firstFrame = true;
  std::array<float, 6> box = TYarnMesh::NoBounds;
  for (int j = 0; j < r; ++j) {
    const bool inStrip = strip && j >= first && j <= last + 1;
    // A ring in the strip goes to the mesh, and the caps copy it from there. An end ring outside
    // the strip goes straight to its cap's buffer. A tube of one ring has no strip, so with both
    // caps it is written to startRing and copied to endRing.
    float* out = inStrip ? stripOut + static_cast<std::size_t>(j - first) * ring * 6
                 : startCap && j == 0 ? startRing.data()
                 : endCap && j == r - 1 ? endRing.data()
                                        : nullptr;
    TModelPoint u, n;
    if (!out) {
      SideVector(j, ref, firstFrame);  // only for the frames after it
      continue;
    }
    RingFrame(j, ref, firstFrame, u, n);
    StoreRing(out, ring, p[j + 1], n, u, across.data(), up.data(), box);
    if (startCap && j == 0 && out != startRing.data()) std::copy_n(out, ring * 6, startRing.data());
    if (endCap && j == r - 1 && out != endRing.data()) std::copy_n(out, ring * 6, endRing.data());
  }
  if (strip) {
    const auto rings = static_cast<std::uint32_t>(ring);
    std::uint32_t* index = mesh.AddIndices(static_cast<std::size_t>(last - first + 1) * ring * 2);
    if (!index) return;
    for (int j = 0; j <= last - first; ++j)
      for (std::uint32_t k = 0; k < rings; ++k) {
        // Vertex Sides lies on vertex 0, so the triangles between one band and the next cover no
        // area and one strip serves all the bands.
        const std::uint32_t a = stripBase + static_cast<std::uint32_t>(j) * rings + k;
        *index++ = a;
        *index++ = a + rings;
      }
  }
  if (!startCap && !endCap) return;
  mesh.BeginPrimitive(gl::Triangles);
  // Each cap: the end ring fanned round its centre.
  auto cap = [&](const std::vector<float>& ringVertices, bool end) {
    std::uint32_t base = 0;
    float* out = mesh.AddVertices(ring + 1, base);
    if (!out) return;
    std::copy(ringVertices.begin(), ringVertices.end(), out);
    TModelPoint centre, normal;
    CapCentre(end, centre, normal);
    float middle[6];
    TYarnMesh::StoreVertex(middle, static_cast<float>(centre.x), static_cast<float>(centre.y),
                           static_cast<float>(centre.z), normal.x, normal.y, normal.z);
    std::copy_n(middle, 6, out + ring * 6);
    // The centre stands out beyond the end ring, so the box must take it in before CloseYarn
    // receives the box.
    TBoxGrowth grown(box);
    grown.Add(middle[0], middle[1], middle[2]);
    grown.Store(box);
    const std::uint32_t centreIndex = base + static_cast<std::uint32_t>(ring);
    for (int k = 0; k < s; ++k) {
      const std::uint32_t a = base + static_cast<std::uint32_t>(k);
      mesh.AddIndex(end ? a : a + 1);
      mesh.AddIndex(centreIndex);
      mesh.AddIndex(end ? a + 1 : a);
    }
  };
  if (startCap) cap(startRing, false);
  if (endCap) cap(endRing, true);
  // Capped at both ends the tube hides its inside; cut by the window it shows it.
  if (strip && startCap && endCap) mesh.CloseYarn(box);
}

// Has to repeat AppendDraw's tests, or the sizes and the mesh part ways. With 10 rings, 8 sides
// and the whole yarn visible, bands 0 to 8 need 90 vertices and 162 indices, and each cap adds 10
// and 24: 110 and 210 in all. InterpolateWindow empties Path and leaves PathCount counting points,
// so a drawing must interpolate again.
void TFilNormal::MeshSize(std::size_t& vertices, std::size_t& indices) {
  vertices = indices = 0;
  InterpolateWindow();
  const int s = Sides;
  // As BuildTube makes the rings (PathCount - 2 of them) and AppendDraw
  // joins them and closes the ends.
  if (PathCount >= 3 && s >= 1 && !ControlPoints.empty()) {
    const int r = PathCount - 2;
    const std::size_t ring = static_cast<std::size_t>(s) + 1;
    const auto [first, last] = StripRings(r);
    if (last >= first) {
      vertices += static_cast<std::size_t>(last + 2 - first) * ring;
      indices += static_cast<std::size_t>(last - first + 1) * ring * 2;
    }
    for (bool cap : {FirstDrawn == 0, LastDrawn == r + 1})
      if (cap) {
        vertices += ring + 1;
        indices += static_cast<std::size_t>(s) * 3;
      }
  }
}

// Interpolate comes first because the previous BuildTube left PathCount counting rings. The tube
// is built with or without a GL table, so the same random numbers are used up either way.
void TFilNormal::Draw(const std::array<float, 4>& colour) {
  Interpolate();
  BuildTube();
  if (TGLCallTable* gl = GLCalls()) {
    gl->Materialfv(gl::Front, gl::Ambient, colour.data());
    gl->Materialfv(gl::Front, gl::Diffuse, colour.data());
  }
  DrawTube();
}
