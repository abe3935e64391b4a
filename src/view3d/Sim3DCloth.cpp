/*
 * Shapes a cloth as a grid of vertices and draws its two sides through the installed GL call
 * table. BuildMeshes makes a slightly uneven rest shape and must run first, since it sizes the
 * arrays that the other methods index. Waves and folds start from the rest shape each time, so
 * they do not add up; Tick advances the phase and applies whichever is switched on. Render sets up
 * the camera and lights, uploads changed textures and draws a front and a back mesh from the same
 * vertices.
 */
#include "view3d/Sim3DCloth.h"

#include <cmath>
#include <numbers>
#include <random>

#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"
#include "view3d/GLCallTable.h"

namespace {

// OpenGL enumerants only this viewer needs.
constexpr unsigned CullFaceCap = 0x0B44, Shininess = 0x1601;
constexpr unsigned TextureMagFilter = 0x2800, TextureMinFilter = 0x2801, Linear = 0x2601, LinearMipmapLinear = 0x2703;
constexpr unsigned GenerateMipmap = 0x8191, MaxAnisotropy = 0x84FE;

TModelPoint ToPoint(const TSim3DVertex& v) { return {v.X, v.Y, v.Z}; }

// Rodrigues' rotation by the right-hand rule: (1, 0, 0) turned 90 degrees about the y axis gives
// (0, 0, -1). A null axis leaves the vector as it is.
TModelPoint Rotated(const TModelPoint& v, const TModelPoint& axis, double degrees) {
  const TModelPoint k = ModelPointNormalize(axis);
  if (ModelPointIsNull(k)) return v;
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double d = k.x * v.x + k.y * v.y + k.z * v.z;
  const TModelPoint kv = ModelPointCross(k, v);
  return {v.x * c + kv.x * s + k.x * d * (1 - c), v.y * c + kv.y * s + k.y * d * (1 - c),
          v.z * c + kv.z * s + k.z * d * (1 - c)};
}

void Add(TSim3DVertex& v, double dx, double dy, double dz) {
  v.X = float(v.X + dx);
  v.Y = float(v.Y + dy);
  v.Z = float(v.Z + dz);
}

}  // namespace

void TSim3DCloth::BuildMeshes(unsigned seed) {
  // Two rows and two columns are the least that make a cell. The corrected sizes are stored back
  // because the other methods compute their indices from them.
  const int rows = std::max(MeshRows, 2), cols = std::max(MeshCols, 2);
  MeshRows = rows;
  MeshCols = cols;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> height(-5, 4);
  RestVertices.assign(std::size_t(rows) * cols, {});
  TexCoords.assign(RestVertices.size(), {});
  // Straight normals for both sides; the vertices on the border keep them, as ComputeVertexNormals
  // works on inner vertices only.
  FrontNormals.assign(RestVertices.size(), {0, 1, 0});
  BackNormals.assign(RestVertices.size(), {0, -1, 0});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = std::size_t(r) * cols + c;
      const int h = height(random);
      // Rows run along x and columns along z, one unit apart and centred with integer halves: 5
      // rows span -2 to 2, 4 rows span -2 to 1. The random height stays between about -0.14 and
      // 0.11.
      RestVertices[i] = {float(r - rows / 2), float(h / 35.0), float(c - cols / 2)};
      TexCoords[i] = {float(double(r) / rows), float(double(c) / cols)};
    }
  Vertices = RestVertices;
  Triangles.clear();
  Triangles.reserve(std::size_t(rows - 1) * (cols - 1) * 2);
  for (int a = 0; a + 1 < rows; ++a)
    for (int b = 0; b + 1 < cols; ++b) {
      // Both triangles of a cell run counter-clockwise seen from above, so their front faces up.
      // Changing the order would make Render cull the front mesh.
      Triangles.push_back({a * cols + b, a * cols + b + 1, (a + 1) * cols + b});
      Triangles.push_back({a * cols + b + 1, (a + 1) * cols + b + 1, (a + 1) * cols + b});
    }
  ComputeVertexNormals();
  MarkChanged();
}

void TSim3DCloth::ComputeVertexNormals() {
  const int C = MeshCols;
  if (Vertices.size() != std::size_t(MeshRows) * C) return;
  for (int r = 1; r + 1 < MeshRows; ++r)
    for (int c = 1; c + 1 < C; ++c) {
      const int h = r * C + c;
      // The six neighbours in pairs, one pair for each triangle round the vertex. The pairs follow
      // the diagonal that BuildMeshes cuts through the cells and would have to change with it.
      const int ring[6][2] = {{h - 1, h - C},     {h - C, h - C + 1}, {h - C + 1, h + 1},
                              {h + 1, h + C},     {h + C, h + C - 1}, {h + C - 1, h - 1}};
      const TModelPoint v = ToPoint(Vertices[std::size_t(h)]);
      TModelPoint sum;
      for (const auto& t : ring) {
        const TModelPoint a = ToPoint(Vertices[std::size_t(t[0])]), b = ToPoint(Vertices[std::size_t(t[1])]);
        // Each triangle's normal is brought to length 1 before summing, so large and small
        // triangles weigh the same; a collapsed one adds nothing.
        sum = ModelPointAdd(sum, ModelPointNormalize(ModelPointCross(ModelPointSub(b, a), ModelPointSub(v, a))));
      }
      const TModelPoint n = ModelPointNormalize(sum);
      FrontNormals[std::size_t(h)] = {float(n.x), float(n.y), float(n.z)};
      BackNormals[std::size_t(h)] = {float(n.x), float(-n.y), float(n.z)};
    }
}

void TSim3DCloth::RestoreRestShape() { Vertices = RestVertices; }

void TSim3DCloth::Reset() {
  RestoreRestShape();
  ComputeVertexNormals();
  MarkChanged();
}

void TSim3DCloth::ApplyWave(double phase) {
  if (Vertices.size() != RestVertices.size()) return;
  // A larger WaveFrequency makes longer waves, since it divides the grid position; zero counts as
  // 1 to avoid the division.
  const double f = WaveFrequency != 0 ? WaveFrequency : 1;
  for (int r = 0; r < MeshRows; ++r)
    for (int c = 0; c < MeshCols; ++c) {
      const std::size_t i = std::size_t(r) * MeshCols + c;
      // The phase depends on r + c, so crests run along the diagonals. With a divisor of 5, one
      // wave spans about 31 steps of r + c.
      const double s = std::sin(r / f + phase + c / f) * WaveAmplitude;
      Vertices[i] = RestVertices[i];
      Add(Vertices[i], s / 4, s, s / 4);
    }
  MarkChanged();
  ComputeVertexNormals();
  MarkChanged();
}

void TSim3DCloth::FoldCorner(TSim3DCorner corner) { FoldCorner(corner, int(delphi::Round(MeshRows / 2.0))); }

// Rebuilds each vertex from the rest shape, with k as its diagonal and m placing the fold. Near
// the fold the height rises in steps towards FoldLift; further out the flap lies at full lift,
// mirrored back over the cloth.
void TSim3DCloth::FoldCorner(TSim3DCorner corner, int m) {
  if (Vertices.size() != RestVertices.size()) return;
  const double L = FoldLift;
  for (int r = 0; r < MeshRows; ++r)
    for (int c = 0; c < MeshCols; ++c) {
      const std::size_t i = std::size_t(r) * MeshCols + c;
      TSim3DVertex v = RestVertices[i];
      switch (corner) {
        // The flap is mirrored about diagonal m - 1. With m = 10, a vertex on k = 6 moves 3 in x
        // and 3 in z, which brings it to diagonal 12, as far beyond 9 as it was before it.
        case TSim3DCorner::BottomRight: {
          const int k = r + c;
          if (k == m + 1) Add(v, 0, L / 4, 0);
          if (k == m) Add(v, 0, L / 2, 0);
          if (k == m - 1) Add(v, 0.5, 3 * L / 4, 0.5);
          if (k < m - 1) Add(v, m - k - 1, L, m - k - 1);
          break;
        }
        // The same fold from the opposite corner, mirrored about m + 1: with m = 5, k = 9 moves by
        // -3 in x and z and lands on 3. Subtracting MeshCols counts k from a later diagonal.
        case TSim3DCorner::TopLeft: {
          const int k = r + c - MeshCols;
          if (k == m - 1) Add(v, 0, L / 4, 0);
          if (k == m) Add(v, 0, L / 2, 0);
          if (k == m + 1) Add(v, -0.5, 3 * L / 4, -0.5);
          if (k > m + 1) Add(v, m - k + 1, L, m - k + 1);
          break;
        }
        case TSim3DCorner::BottomLeft: {
          const int k = r - c;
          if (k == m - 1) Add(v, 0, L / 5, 0);
          if (k == m) Add(v, 0, 2 * L / 5, 0);
          if (k == m + 1) Add(v, -0.5, 3 * L / 5, 0.5);
          if (k == m + 2) Add(v, -0.5, 4 * L / 5, 0.5);
          if (k > m + 2) Add(v, 0, L, 0);
          if (k > m + 1) Add(v, m - k + 1, 0, -(m - k + 1));
          break;
        }
        // Here the diagonals run the other way, so x and z move in opposite directions. With m =
        // 4, k = 8 moves 3 in x and -3 in z and lands on 2, mirrored about 5.
        case TSim3DCorner::TopRight: {
          const int k = c - r;
          if (k == m - 1) Add(v, 0, L / 5, 0);
          if (k == m) Add(v, 0, 2 * L / 5, 0);
          if (k == m + 1) Add(v, 0.5, 3 * L / 5, -0.5);
          if (k == m + 2) Add(v, 1, 4 * L / 5, -1);
          if (k > m + 2) Add(v, k - m - 1, L, -(k - m - 1));
          break;
        }
      }
      Vertices[i] = v;
    }
  ComputeVertexNormals();
  MarkChanged();
}

int TSim3DCloth::AnimatedFoldIndex(double phase, int foldRange) {
  // Maps the sine from -1..1 to 0..foldRange, so the fold swings to and fro: with a range of 20,
  // phase 0 gives 10 and a quarter turn gives 20.
  return delphi::RoundInt((std::sin(phase) + 1) * 0.5 * foldRange);
}

void TSim3DCloth::ApplyFoldAnimation(int foldRange) {
  FoldCorner(TSim3DCorner::BottomRight, AnimatedFoldIndex(AnimPhase, foldRange));
}

void TSim3DCloth::ChooseAnimation(int item) {
  switch (item) {
    case 0:
      WaveOn = FoldOn = false;
      Reset();
      break;
    case 1:
      WaveOn = true;
      FoldOn = false;
      Reset();
      break;
    case 2:
      // No reset is needed here, because FoldCorner recomputes every vertex from the rest shape.
      FoldOn = true;
      WaveOn = false;
      break;
    default: break;
  }
}

void TSim3DCloth::Tick(int foldRange) {
  if (WaveOn) {
    AnimPhase += AnimSpeed;
    ApplyWave(AnimPhase);
  } else if (FoldOn) {
    // Folding advances at a third of the wave's speed. Both share AnimPhase, so switching between
    // them carries the phase on.
    AnimPhase += AnimSpeed / 3;
    ApplyFoldAnimation(foldRange);
  }
}

void TSim3DCamera::MoveAroundTarget(double pitch, double turn) {
  TModelPoint offset = ModelPointSub(Position, Target);
  const TModelPoint direction = ModelPointScale(offset, -1);
  const TModelPoint right = ModelPointCross(direction, Up);
  // When the view direction is parallel to Up there is no right axis, and the pitch is skipped.
  // Otherwise Up turns along with the offset, so the camera can pass over the top without
  // flipping.
  if (pitch != 0 && !ModelPointIsNull(ModelPointNormalize(right))) {
    offset = Rotated(offset, right, pitch);
    Up = ModelPointNormalize(Rotated(Up, right, pitch));
  }
  // The turn uses the Up vector already pitched above, so the order of the two steps matters.
  // Rotation keeps the distance to the target.
  if (turn != 0) offset = Rotated(offset, Up, turn);
  Position = ModelPointAdd(Target, offset);
}

double TSim3DCamera::ScaledFieldOfView() const {
  const double scale = SceneScale > 0 && std::isfinite(SceneScale) ? SceneScale : 1;
  // Zooming narrows the view angle and leaves the camera where it is. At 90 degrees and scale 2
  // the half-angle tangent falls from 1 to 0.5, which gives about 53 degrees.
  const double half = std::tan(FieldOfView * std::numbers::pi / 360) / scale;
  return 2 * std::atan(half) * 180 / std::numbers::pi;
}

std::string Sim3DZoomHint(int position) {
  return std::to_string(delphi::Round(Sim3DZoomScale(position) * 100)) + " %";
}

TSim3DTexture MakeSim3DTexture(const TDibImage* picture) {
  TSim3DTexture t;
  if (!picture || !picture->IsValid()) return t;
  const int bits = picture->GetBitCount();
  // Other bit depths give an empty texture, which DrawMesh draws as plain white material.
  if (bits != 24 && bits != 32) return t;
  const int bpp = bits / 8, w = picture->GetWidth(), h = picture->GetHeight();
  t.Width = w;
  t.Height = h;
  t.Rgba.resize(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // GL's first row is the bottom one.
    const std::uint8_t* src = picture->GetScanLine(h - 1 - y);
    std::uint8_t* dst = t.Rgba.data() + std::size_t(y) * w * 4;
    for (int x = 0; x < w; ++x, src += bpp, dst += 4) {
      // The source holds blue, green, red; the texture wants red first. Alpha is set to opaque
      // even for 32-bit pictures.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
  return t;
}

void TSim3DScene::SetTextures(const TDibImage* front, const TDibImage* back) {
  Front = MakeSim3DTexture(front);
  Back = MakeSim3DTexture(back);
  // The upload waits for the next Render, so pictures can be set while no GL context is current.
  texturesDirty_ = true;
}

void TSim3DScene::UploadTextures() {
  TGLCallTable* gl = GLCalls();
  texturesDirty_ = false;
  for (const auto& [texture, name] : {std::pair{&Front, FrontTextureName}, std::pair{&Back, BackTextureName}}) {
    if (texture->Empty()) continue;
    gl->BindTexture(gl::Texture2D, name);
    gl->TexParameteri(gl::Texture2D, TextureMagFilter, int(Linear));
    gl->TexParameteri(gl::Texture2D, TextureMinFilter, int(LinearMipmapLinear));
    // Must be set before TexImage2D, since GL makes the smaller levels when the image is loaded;
    // the mipmap minifying filter needs them.
    gl->TexParameteri(gl::Texture2D, GenerateMipmap, 1);
    gl->TexParameteri(gl::Texture2D, MaxAnisotropy, 4);
    gl->TexImage2D(gl::Texture2D, 0, int(gl::Rgba), texture->Width, texture->Height, 0, gl::Rgba, gl::UnsignedByte,
                   texture->Rgba.data());
  }
  gl->BindTexture(gl::Texture2D, 0);
}

void TSim3DScene::DrawMesh(bool back) {
  TGLCallTable* gl = GLCalls();
  const TSim3DTexture& texture = back ? Back : Front;
  const float white[4] = {1, 1, 1, 1}, ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  const float frontSpecular[4] = {0, 0.0314f, 0, 1}, noSpecular[4] = {0, 0, 0, 1};
  gl->Materialfv(gl::Front, gl::Diffuse, white);
  gl->Materialfv(gl::Front, gl::Ambient, ambient);
  gl->Materialfv(gl::Front, gl::Specular, back ? noSpecular : frontSpecular);
  gl->Materialf(gl::Front, Shininess, 0);
  const bool textured = !texture.Empty();
  if (textured) {
    gl->Enable(gl::Texture2D);
    gl->BindTexture(gl::Texture2D, back ? BackTextureName : FrontTextureName);
  } else {
    gl->Disable(gl::Texture2D);
  }
  const float su = float(TextureScale(texture.Width)), sv = float(TextureScale(texture.Height));
  const auto& normals = back ? Cloth.BackNormals : Cloth.FrontNormals;
  gl->Begin(gl::Triangles);
  for (const auto& t : Cloth.Triangles) {
    // The back mesh turns the other way, so that it faces down.
    const std::array<int, 3> order = back ? std::array<int, 3>{t[0], t[2], t[1]} : t;
    for (int i : order) {
      const auto& n = normals[std::size_t(i)];
      const auto& uv = Cloth.TexCoords[std::size_t(i)];
      const auto& v = Cloth.Vertices[std::size_t(i)];
      gl->Normal3f(n.X, n.Y, n.Z);
      gl->TexCoord2f(uv[0] * su, uv[1] * sv);
      gl->Vertex3f(v.X, v.Y, v.Z);
    }
  }
  gl->End();
  if (textured) gl->BindTexture(gl::Texture2D, 0);
}

void TSim3DScene::Render(int width, int height) {
  TGLCallTable* gl = GLCalls();
  if (!gl) return;
  // A height of at least 1 keeps the aspect ratio below from dividing by zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  gl->Viewport(width, height);
  // The lowest byte is red, then green, then blue: 0x0000FF clears to pure red.
  gl->ClearColor((Background & 0xFF) / 255.0f, ((Background >> 8) & 0xFF) / 255.0f,
                 ((Background >> 16) & 0xFF) / 255.0f, 1);
  gl->Clear(gl::ColorBufferBit | gl::DepthBufferBit);
  gl->MatrixMode(gl::Projection);
  gl->LoadIdentity();
  gl->Perspective(Camera.ScaledFieldOfView(), double(width) / height, 1, Camera.DepthOfView);
  gl->MatrixMode(gl::ModelView);
  gl->LoadIdentity();
  const auto& e = Camera.Position;
  const auto& t = Camera.Target;
  const auto& u = Camera.Up;
  gl->LookAt(e.x, e.y, e.z, t.x, t.y, t.z, u.x, u.y, u.z);
  gl->Enable(gl::DepthTest);
  gl->ShadeModel(gl::Smooth);
  gl->Enable(gl::Lighting);
  struct TLight {
    float X, Y, Z, Grey;
  };
  // Two lights above and two below the cloth, all positional.
  const TLight lights[4] = {{-30, 20, -20, 0.5f}, {-30, -20, -20, 0.5f}, {0, 50, 0, 0.8f}, {0, -50, 0, 0.8f}};
  for (unsigned i = 0; i < 4; ++i) {
    const TLight& l = lights[i];
    const float position[4] = {l.X, l.Y, l.Z, 1}, diffuse[4] = {l.Grey, l.Grey, l.Grey, 1}, black[4] = {0, 0, 0, 1};
    // GL transforms a light position by the matrix current at this call. Coming after LookAt, the
    // lights stay fixed to the cloth while the camera moves.
    gl->Lightfv(gl::Light0 + i, gl::Position, position);
    gl->Lightfv(gl::Light0 + i, gl::Diffuse, diffuse);
    gl->Lightfv(gl::Light0 + i, gl::Ambient, black);
    gl->Lightfv(gl::Light0 + i, gl::Specular, diffuse);
    gl->Enable(gl::Light0 + i);
  }
  // Both meshes lie on the same vertices, so culling the faces turned away lets just one of them
  // show at each place; without it they would compete for the same depth.
  gl->Enable(CullFaceCap);
  gl->CullFace(gl::Back);
  if (texturesDirty_) UploadTextures();
  DrawMesh(false);
  DrawMesh(true);
  gl->Disable(gl::Texture2D);
  gl->Disable(CullFaceCap);
}

std::shared_ptr<TDibImage>& Sim3DFrontPicture() {
  static std::shared_ptr<TDibImage> picture;
  return picture;
}

std::shared_ptr<TDibImage>& Sim3DBackPicture() {
  static std::shared_ptr<TDibImage> picture;
  return picture;
}
