// Vertices are uploaded in chunks of up to a million: a big jacquard's yarns
// fill hundreds of megabytes, which one staging copy beside the buffers would
// double. Each yarn starts with its colour, as the immediate drawing sets it.
#include "view3d/YarnMesh.h"

#include <cmath>
#include <utility>

#include "view3d/Fil.h"
#include "view3d/GLCallTable.h"

TYarnMesh::~TYarnMesh() { Clear(); }

TYarnMesh::TYarnMesh(TYarnMesh&& other) noexcept { *this = std::move(other); }

TYarnMesh& TYarnMesh::operator=(TYarnMesh&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  vertices_ = std::move(other.vertices_);
  indices_ = std::move(other.indices_);
  draws_ = std::move(other.draws_);
  buffers_ = std::exchange(other.buffers_, {});
  warpDraws_ = other.warpDraws_;
  lit_ = other.lit_;
  ChunkVertices = other.ChunkVertices;
  vertexTotal_ = other.vertexTotal_;
  lastNormal_ = other.lastNormal_;
  hasNormal_ = other.hasNormal_;
  failed_ = other.failed_;
  ready_ = std::exchange(other.ready_, false);
  other.Clear();
  return *this;
}

void TYarnMesh::Clear() {
  if (TGLCallTable* gl = GLCalls())
    for (unsigned b : buffers_)
      if (b) gl->DeleteMesh(b);
  buffers_.clear();
  vertices_.clear();
  vertices_.shrink_to_fit();
  indices_.clear();
  indices_.shrink_to_fit();
  draws_.clear();
  warpDraws_ = vertexTotal_ = 0;
  lastNormal_ = {0, 0, 1};
  hasNormal_ = failed_ = ready_ = false;
}

void TYarnMesh::BeginYarn(const std::array<float, 4>& colour) {
  if (ChunkVertices > 0 && vertices_.size() / 6 >= ChunkVertices) Flush();
  TDraw d;
  d.Buffer = buffers_.size();
  d.ColourOnly = true;
  d.Colour = colour;
  draws_.push_back(d);
}

std::uint32_t TYarnMesh::AddVertex(const TSommet& v) {
  const std::size_t at = vertices_.size();
  if (at == 0 && ChunkVertices > 0) Reserve(ChunkVertices + (std::size_t(1) << 14));
  // As the immediate drawing sends it: OpenGL looks down -z.
  const double l = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
  vertices_.push_back(v.x);
  vertices_.push_back(v.y);
  vertices_.push_back(-v.z);
  vertices_.push_back(l > 0 ? static_cast<float>(v.nx / l) : 0.0f);
  vertices_.push_back(l > 0 ? static_cast<float>(v.ny / l) : 0.0f);
  vertices_.push_back(l > 0 ? static_cast<float>(-v.nz / l) : 0.0f);
  return static_cast<std::uint32_t>(at / 6);
}

void TYarnMesh::Reserve(std::size_t vertices) {
  vertices_.reserve(vertices * 6);
  // A strip takes two indices a vertex.
  indices_.reserve(vertices * 2);
}

void TYarnMesh::BeginPrimitive(unsigned mode) {
  TDraw d;
  d.Buffer = buffers_.size();
  d.Mode = mode;
  d.First = indices_.size();
  draws_.push_back(d);
}

void TYarnMesh::EndWarps() { warpDraws_ = draws_.size(); }

void TYarnMesh::Flush() {
  // The counts of this chunk's primitives, each up to the next one's start.
  std::size_t end = indices_.size();
  for (std::size_t i = draws_.size(); i-- > 0 && draws_[i].Buffer == buffers_.size();)
    if (!draws_[i].ColourOnly) {
      draws_[i].Count = end - draws_[i].First;
      end = draws_[i].First;
    }
  // The normal the immediate drawing leaves current: that of the last vertex drawn.
  for (std::size_t i = draws_.size(); i-- > 0 && draws_[i].Buffer == buffers_.size();)
    if (!draws_[i].ColourOnly && draws_[i].Count) {
      const float* n = &vertices_[std::size_t(indices_[draws_[i].First + draws_[i].Count - 1]) * 6 + 3];
      lastNormal_ = {n[0], n[1], n[2]};
      hasNormal_ = true;
      break;
    }
  unsigned b = 0;
  if (!failed_ && !vertices_.empty()) {
    TGLCallTable* gl = GLCalls();
    b = gl ? gl->CreateMesh(vertices_.data(), vertices_.size() / 6, indices_.data(), indices_.size()) : 0;
    if (!b) failed_ = true;
  }
  vertexTotal_ += vertices_.size() / 6;
  buffers_.push_back(b);
  vertices_.clear();
  indices_.clear();
}

void TYarnMesh::Append(TYarnMesh&& piece) {
  if (!draws_.empty() && draws_.back().Buffer == buffers_.size()) Flush();
  for (TDraw d : piece.draws_) {
    d.Buffer = buffers_.size();
    draws_.push_back(d);
  }
  vertices_ = std::move(piece.vertices_);
  indices_ = std::move(piece.indices_);
  piece.Clear();
  Flush();
}

bool TYarnMesh::Finish() {
  if (!vertices_.empty() || (!draws_.empty() && draws_.back().Buffer == buffers_.size())) Flush();
  vertices_.shrink_to_fit();
  indices_.shrink_to_fit();
  if (failed_) {
    Clear();
    failed_ = true;
    return false;
  }
  ready_ = true;
  return true;
}

void TYarnMesh::Draw() const {
  TGLCallTable* gl = GLCalls();
  if (!gl || !ready_) return;
  for (int family = 0; family < 2; ++family) {
    if (lit_) gl->BindTexture(gl::Texture2D, static_cast<unsigned>(family));
    const std::size_t from = family ? warpDraws_ : 0, to = family ? draws_.size() : warpDraws_;
    for (std::size_t i = from; i < to; ++i) {
      const TDraw& d = draws_[i];
      if (d.ColourOnly) {
        gl->Materialfv(gl::Front, gl::Ambient, d.Colour.data());
        gl->Materialfv(gl::Front, gl::Diffuse, d.Colour.data());
      } else {
        gl->DrawMesh(buffers_[d.Buffer], d.Mode, d.First, d.Count, lit_);
      }
    }
  }
  // Arrays leave the current normal undefined; the line sketch is lit by it.
  if (lit_ && hasNormal_) gl->Normal3f(lastNormal_[0], lastNormal_[1], lastNormal_[2]);
}
