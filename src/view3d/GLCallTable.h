// The table through which every GL call of the 3D weave view goes, and the
// rendering context that the view draws into. The core holds only the table's
// shape: the OpenGL implementation is installed by the window layer
// (InitGLCallTable), and tests install a recorder to check what is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The OpenGL 1.1 enumerants the view passes through the table.
namespace gl {
constexpr unsigned Lines = 0x0001, Triangles = 0x0004, TriangleStrip = 0x0005;
constexpr unsigned Front = 0x0404, Back = 0x0405, FrontAndBack = 0x0408;
constexpr unsigned Ambient = 0x1200, Diffuse = 0x1201, Specular = 0x1202, Position = 0x1203;
constexpr unsigned Light0 = 0x4000, Lighting = 0x0B50, DepthTest = 0x0B71, Texture2D = 0x0DE1, CullFace = 0x0B44;
constexpr unsigned Smooth = 0x1D01, Flat = 0x1D00;
constexpr unsigned ModelView = 0x1700, Projection = 0x1701;
constexpr unsigned ColorBufferBit = 0x4000, DepthBufferBit = 0x0100;
constexpr unsigned Rgb = 0x1907, Rgba = 0x1908, UnsignedByte = 0x1401;
}  // namespace gl

// A picture read back from GL: rows top-down, bytes per pixel 1, 3 (B, G, R)
// or 4 (B, G, R, A), as a device-independent bitmap holds them.
struct TGLBitmap {
  int Width = 0, Height = 0;
  int BytesPerPixel = 4;
  std::vector<std::uint8_t> Pixels;  // Height rows of Width * BytesPerPixel
  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Width * BytesPerPixel; }
  const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width * BytesPerPixel; }
};

class TGLCallTable {
public:
  virtual ~TGLCallTable() = default;
  virtual void Normal3f(double x, double y, double z) = 0;
  virtual void Color3f(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
  virtual void Color3fv(const float* rgb) = 0;
  virtual void Color4f(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) = 0;
  virtual void Vertex3f(double x, double y, double z) = 0;
  virtual void TexCoord2f(float s, float t) = 0;
  virtual void Materialfv(unsigned face, unsigned name, const float* values) = 0;
  virtual void Materialf(unsigned face, unsigned name, float value) = 0;
  virtual void Lightfv(unsigned light, unsigned name, const float* values) = 0;
  virtual void LightModelfv(unsigned name, const float* values) = 0;
  virtual void BindTexture(unsigned target, unsigned texture) = 0;
  virtual void TexParameteri(unsigned target, unsigned name, int value) = 0;
  virtual void TexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                          unsigned format, unsigned type, const void* pixels) = 0;
  virtual void Enable(unsigned cap) = 0;
  virtual void Disable(unsigned cap) = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void Translatef(float x, float y, float z) = 0;
  virtual void Rotatef(float angle, float x, float y, float z) = 0;
  virtual void Scalef(float x, float y, float z) = 0;
  virtual void ShadeModel(unsigned mode) = 0;
  virtual void BlendFunc(unsigned source, unsigned destination) = 0;
  virtual void CullFace(unsigned mode) = 0;
  virtual void DepthMask(bool flag) = 0;
  virtual void PolygonMode(unsigned face, unsigned mode) = 0;
  virtual void Clear(unsigned mask) = 0;
  // Hands what was drawn so far to the rasteriser, without waiting for it.
  virtual void Flush() = 0;
  virtual void ClearColor(float r, float g, float b, float a) = 0;
  virtual void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
                      double upX, double upY, double upZ) = 0;
  virtual void Viewport(int width, int height) = 0;  // glViewport(0, 0, width, height)
  virtual void MatrixMode(unsigned mode) = 0;
  virtual void LoadIdentity() = 0;
  virtual void Perspective(double fovY, double aspect, double zNear, double zFar) = 0;
  virtual void Begin(unsigned mode) = 0;
  virtual void End() = 0;
  // Vertex buffers in the current context: vertexCount vertices of six floats
  // (x, y, z, nx, ny, nz) and their indices, uploaded once; 0 when none could
  // be made. A mesh draws only in the context that made it; deleted while
  // another is current, it is freed with its own context.
  virtual unsigned CreateMesh(const float* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                              std::size_t indexCount) = 0;
  // count indices from first, as one primitive of that mode, lit by the
  // mesh's normals, or (withNormals false) by the current normal.
  virtual void DrawMesh(unsigned mesh, unsigned mode, std::size_t first, std::size_t count, bool withNormals) = 0;
  virtual void DeleteMesh(unsigned mesh) = 0;
  // A mesh whose vertices and indices the caller writes in place, from any
  // thread and without a GL call, until FinishMesh: the storage is GL's own,
  // so the vertices are never held twice. 0 (and null pointers) when none
  // could be made.
  virtual unsigned CreateMeshStorage(std::size_t vertexCount, std::size_t indexCount, float*& vertices,
                                     std::uint32_t*& indices) = 0;
  // Ends the writing; false when GL lost the storage meanwhile.
  virtual bool FinishMesh(unsigned mesh) = 0;
  // Reads Width x Height from (0, 0) whatever x and y say, as bytes whatever
  // type says; GL_RGB gives a 24-bit bitmap, GL_RGBA a 32-bit one, any other
  // format an empty 32-bit one.
  virtual void ReadPixelsToBitmap(int x, int y, int width, int height, unsigned format, unsigned type,
                                  TGLBitmap& bitmap) = 0;
};

// The installed table; null until the window layer (or a test) sets one.
TGLCallTable* GLCalls();
bool GLCallTableReady();
// Installs table (not owned) and marks the table ready; null clears it.
void SetGLCallTable(TGLCallTable* table);

// Turns height rows of rowBytes upside down in place: glReadPixels gives
// them bottom-up.
void FlipRows(std::uint8_t* pixels, std::size_t rowBytes, int height);

// A context the view draws into: made current before drawing, presented after.
class T3DRenderingContext {
public:
  virtual ~T3DRenderingContext() = default;
  // Makes this the current context (CurrentRenderingContext whatever the result).
  virtual bool MakeCurrent() = 0;
  virtual void Present() = 0;

protected:
  void BecomeCurrent();
  void ForgetIfCurrent();
};

// The context made current last. A context that is freed while current
// clears it, so that a late present never reaches a freed context.
T3DRenderingContext*& CurrentRenderingContext();
// False when no context was made current; else presents it.
bool PresentCurrentContext();
