// The cloth of the 3D simulation viewer: a 32 x 32 vertex grid with a
// slightly random surface, drawn twice (the face picture on top, the back
// picture underneath), its vertex normals, the travelling wave, the four
// corner folds and the folding animation; the camera that turns around it;
// and the drawing of both meshes through the GL call table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view3d/ModelPoint.h"

class TDibImage;

// One vertex as the mesh keeps it: three singles.
struct TSim3DVertex {
  float X = 0, Y = 0, Z = 0;
  bool operator==(const TSim3DVertex&) const = default;
};

// The four corner folds: bd bottom right, hg top left, bg bottom left,
// hd top right.
enum class TSim3DCorner { BottomRight, TopLeft, BottomLeft, TopRight };

class TSim3DCloth {
public:
  int MeshRows = 32, MeshCols = 32;
  int TextureSpan = 800;
  // The rest shape; vertex i = r * MeshCols + c.
  std::vector<TSim3DVertex> RestVertices;
  // Both meshes share the grid and its texture coordinates; the back mesh
  // has its own normals and the opposite orientation.
  std::vector<TSim3DVertex> Vertices;
  std::vector<TSim3DVertex> FrontNormals, BackNormals;
  std::vector<std::array<float, 2>> TexCoords;
  // Front orientation, three vertex indices a triangle.
  std::vector<std::array<int, 3>> Triangles;

  int WaveFrequency = 3;  // 5 - FreqTB
  int FoldLift = 2;
  double AnimPhase = 0, AnimSpeed = 0.2, WaveAmplitude = 1 - 1.0 / 6;
  bool WaveOn = false, FoldOn = false;
  // Counts every "mesh changed": the view redraws when it moves.
  int Revision = 0;

  // The grid and its random heights from seed (-5..4, over 35).
  void BuildMeshes(unsigned seed);
  void ComputeVertexNormals();
  void RestoreRestShape();
  // The rest shape with its normals (the reset button).
  void Reset();
  void ApplyWave(double phase);
  // A fold of one corner from the rest shape; m is the fold line's index
  // (MeshRows / 2 rounded for the buttons).
  void FoldCorner(TSim3DCorner corner, int m);
  void FoldCorner(TSim3DCorner corner);
  // The bottom-right fold whose line follows the phase; foldRange is the
  // fold amplitude bar's position.
  void ApplyFoldAnimation(int foldRange);
  // Index of the animated fold line at the phase.
  static int AnimatedFoldIndex(double phase, int foldRange);

  // The settings of the animation bars.
  void SetSpeed(int position) { AnimSpeed = 1.0 / std::max(position, 1); }
  void SetFrequency(int position) { WaveFrequency = 5 - position; }
  void SetAmplitude(int position) { WaveAmplitude = 1 - 1.0 / std::max(position, 1); }
  // 0 static, 1 wave, 2 folding; the static and wave choices reset the shape.
  void ChooseAnimation(int item);
  // One timer tick.
  void Tick(int foldRange);

private:
  void MarkChanged() { ++Revision; }
};

// The camera: it turns around the cloth's centre and zooms by its scene
// scale; it starts above the cloth, 176 units away, looking down with +z up.
struct TSim3DCamera {
  TModelPoint Target{0, 0, 0};
  TModelPoint Position{0, 176, 0};
  TModelPoint Up{0, 0, 1};
  double SceneScale = 1;
  double FieldOfView = 72.45;  // degrees, at scene scale 1
  double DepthOfView = 1000;

  // Pitch about the camera's right axis, then turn about its up axis (degrees).
  void MoveAroundTarget(double pitch, double turn);
  // The vertical field of view at the scene scale.
  double ScaledFieldOfView() const;
};

// The zoom bar: the camera's scene scale and the bar's hint at a position.
inline double Sim3DZoomScale(int position) { return position / 10.0; }
std::string Sim3DZoomHint(int position);

// A picture as a texture: RGBA rows, the picture's bottom row first.
struct TSim3DTexture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};
// 24- and 32-bit pictures; any other (or none) gives an empty texture.
TSim3DTexture MakeSim3DTexture(const TDibImage* picture);

// The viewer's scene: the cloth, the camera, four lights and two materials,
// drawn through the GL call table into the current context.
class TSim3DScene {
public:
  TSim3DCloth Cloth;
  TSim3DCamera Camera;
  TSim3DTexture Front, Back;
  std::uint32_t Background = 16053492;  // 0x00BBGGRR

  void SetTextures(const TDibImage* front, const TDibImage* back);
  // The texture repeat of a picture side (TextureSpan / side).
  double TextureScale(int side) const { return side > 0 ? double(Cloth.TextureSpan) / side : 1.0; }
  void Render(int width, int height);

  static constexpr unsigned FrontTextureName = 1, BackTextureName = 2;

private:
  void UploadTextures();
  void DrawMesh(bool back);
  bool texturesDirty_ = true;
};

// The face and back pictures the 2D simulation left for the viewer; the
// viewer frees both when it closes.
std::shared_ptr<TDibImage>& Sim3DFrontPicture();
std::shared_ptr<TDibImage>& Sim3DBackPicture();
