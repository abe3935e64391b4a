// The yarns of a fabric as vertex buffers: built once when the fabric is
// built, then drawn at every frame by index ranges, so that turning, zooming
// and lighting send no vertex again. It holds what the immediate drawing
// sends, vertex for vertex: z mirrored for OpenGL and unit normals.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TSommet;
class TGLCallTable;

// Where a frame's eye sees the model from: the rows of the model-view
// matrix, a turn and a shift, that give eye x, y and z (four columns each);
// the depth of the projection's near plane, and how far the window it cuts
// from the view reaches from its centre.
struct TEyeFrame {
  std::array<double, 12> ModelView{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  double Near = 0, NearReach = 0;
};

class TYarnMesh {
public:
  // lit: tubes lit by their normals, drawn with the yarn textures bound;
  // else lines lit by the current normal, as the line sketch draws them.
  explicit TYarnMesh(bool lit = true) : lit_(lit) {}
  ~TYarnMesh();
  // A moved mesh takes the buffers with it.
  TYarnMesh(TYarnMesh&& other) noexcept;
  TYarnMesh& operator=(TYarnMesh&& other) noexcept;

  // Releases the buffers: at once when the context that made them is current,
  // else with that context.
  void Clear();
  // Starts a yarn (or a strand) drawn in that colour.
  void BeginYarn(const std::array<float, 4>& colour);
  // The index of the vertex in the yarn's buffer.
  std::uint32_t AddVertex(const TSommet& v);
  // Room for count indices in a row, as many AddIndex calls; null when the
  // yarn's stretch has no room.
  std::uint32_t* AddIndices(std::size_t count);
  // Room for count vertices in a row, numbered from first on, that the
  // caller writes with StoreVertex; null when the yarn's stretch has no room.
  float* AddVertices(std::size_t count, std::uint32_t& first);
  // A vertex as AddVertex stores it: OpenGL looks down -z, and the normal
  // is made unit.
  static void StoreVertex(float* out, float x, float y, float z, double nx, double ny, double nz) {
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    out[0] = x;
    out[1] = y;
    out[2] = -z;
    out[3] = l > 0 ? static_cast<float>(nx / l) : 0.0f;
    out[4] = l > 0 ? static_cast<float>(ny / l) : 0.0f;
    out[5] = l > 0 ? static_cast<float>(-nz / l) : 0.0f;
  }
  // Room for that many vertices and their indices.
  void Reserve(std::size_t vertices);
  // A primitive of the indices added after it, until the next one.
  void BeginPrimitive(unsigned mode);
  void AddIndex(std::uint32_t index) {
    if (!slot_.Active)
      indices_.push_back(index);
    else if (slot_.IndexCount < slot_.IndexRoom)
      slot_.Indices[slot_.IndexCount++] = index;
    else
      slot_.Overflow = true;
  }
  // The draws added so far are the warps', drawn with texture 0; the rest
  // with texture 1, as the immediate drawing binds them.
  void EndWarps();
  // Yarns built side by side, each straight into its own stretch of GL's
  // storage: sizes holds each yarn's vertices and indices, build(i, slot)
  // adds yarn i to slot (on any thread, calling no GL) exactly as it would to
  // this mesh. The first warpsEnd yarns are warps: EndWarps falls between
  // them and the rest. The buffers split where AddVertex splits them, so that
  // they hold the same bytes whatever the worker count.
  struct TYarnSize {
    std::size_t Vertices = 0, Indices = 0;
  };
  static constexpr std::size_t NoWarpsEnd = ~std::size_t(0);
  void AddYarns(const std::vector<TYarnSize>& sizes, int workers,
                const std::function<void(std::size_t, TYarnMesh&)>& build, std::size_t warpsEnd = NoWarpsEnd);
  // Uploads what is left; false (and nothing kept) when the table made no buffer.
  bool Finish();

  // With an eye whose near window lies outside every yarn, the closed yarns
  // are drawn without their back faces: every ray of the frame then enters
  // a closed yarn through a front face, which hides the back ones anyway.
  void Draw(const TEyeFrame* eye = nullptr) const;
  // The yarn begun last is a closed surface, its faces turned outwards,
  // within box (its vertices as stored: min x, y, z, then max x, y, z).
  void CloseYarn(const std::array<float, 6>& box);
  static constexpr std::array<float, 6> NoBounds{HUGE_VALF, HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  // The box of the closed yarns; min above max while there is none.
  const std::array<float, 6>& Bounds() const { return bounds_; }
  // Whether the eye's near window lies clear of that box.
  bool NearWindowOutside(const TEyeFrame& eye) const;
  // Draws each buffer as soon as it is made, with the calls Draw makes in
  // the order it makes them, so that the frame that builds the buffers shows
  // them at once; DrawRest then draws what is left of that frame.
  bool DrawAsBuilt = false;
  void DrawRest();
  bool Ready() const { return ready_; }
  std::size_t VertexCount() const { return vertexTotal_; }
  std::size_t BufferCount() const { return buffers_.size(); }

  // Draw hands the draws to the rasteriser each time this many indices more
  // were sent (0 at the end only): on a big fabric Mesa's threads then fill
  // the first yarns while the next are binned. The pixels are the same.
  std::size_t FlushIndices = 500000;
  // A new buffer starts at the first yarn past this many vertices; 0 never
  // starts one.
  std::size_t ChunkVertices = std::size_t(1) << 20;  // 24 MB

private:
  struct TDraw {
    std::size_t Buffer = 0;  // into buffers_
    bool ColourOnly = false;  // sets the yarn's colour, draws nothing
    bool Closed = false;      // of a yarn whose back faces never show
    unsigned Mode = 0;
    std::size_t First = 0, Count = 0;
    std::array<float, 4> Colour{};
  };
  void Flush();
  void DrawOne(TGLCallTable& gl, const TDraw& d) const;
  void BindFamily(TGLCallTable& gl, int family);
  void DrawPending();
  // A yarn's stretch of storage, for AddYarns: vertex i goes to
  // Vertices + 6 i and is numbered First + i.
  struct TSlot {
    bool Active = false;
    float* Vertices = nullptr;
    std::uint32_t* Indices = nullptr;
    std::uint32_t First = 0;
    std::size_t VertexRoom = 0, IndexRoom = 0, VertexCount = 0, IndexCount = 0;
    bool Overflow = false;
  };
  // Ends a slot's draws: their counts, and the normal of its last vertex drawn.
  void CloseSlot();
  void Enclose(const std::array<float, 6>& box);

  std::vector<float> vertices_;  // x, y, z, nx, ny, nz
  std::vector<std::uint32_t> indices_;
  std::vector<TDraw> draws_;
  std::vector<unsigned> buffers_;
  std::size_t warpDraws_ = 0, vertexTotal_ = 0;
  std::array<double, 3> lastNormal_{0, 0, 1};
  std::array<float, 6> bounds_ = NoBounds;
  bool lit_ = true, hasNormal_ = false, failed_ = false, ready_ = false;
  TSlot slot_;
  // Drawn as built: draws_ drawn so far, the family whose texture is bound.
  std::size_t drawn_ = 0;
  int boundFamily_ = -1;
  bool warpsEnded_ = false;
};
