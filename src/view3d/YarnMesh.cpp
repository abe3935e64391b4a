// Vertices are uploaded in chunks of up to a million: a big jacquard's yarns
// fill hundreds of megabytes, which one staging copy beside the buffers would
// double. Yarns built side by side go straight into GL's storage instead,
// each into its own stretch. Each yarn starts with its colour, as the
// immediate drawing sets it.
#include "view3d/YarnMesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "platform/BandRunner.h"
#include "view3d/Fil.h"
#include "view3d/GLCallTable.h"

namespace {

void PutVertex(float* out, const TSommet& v) { TYarnMesh::StoreVertex(out, v.x, v.y, v.z, v.nx, v.ny, v.nz); }

}  // namespace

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
  FlushIndices = other.FlushIndices;
  vertexTotal_ = other.vertexTotal_;
  lastNormal_ = other.lastNormal_;
  bounds_ = other.bounds_;
  hasNormal_ = other.hasNormal_;
  failed_ = other.failed_;
  ready_ = std::exchange(other.ready_, false);
  DrawAsBuilt = other.DrawAsBuilt;
  drawn_ = other.drawn_;
  boundFamily_ = other.boundFamily_;
  warpsEnded_ = other.warpsEnded_;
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
  bounds_ = NoBounds;
  hasNormal_ = failed_ = ready_ = warpsEnded_ = false;
  drawn_ = 0;
  boundFamily_ = -1;
  slot_ = {};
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
  if (slot_.Active) {
    if (slot_.VertexCount >= slot_.VertexRoom) {
      slot_.Overflow = true;
      return slot_.First;
    }
    PutVertex(slot_.Vertices + slot_.VertexCount * 6, v);
    return slot_.First + static_cast<std::uint32_t>(slot_.VertexCount++);
  }
  const std::size_t at = vertices_.size();
  if (at == 0 && ChunkVertices > 0) Reserve(ChunkVertices + (std::size_t(1) << 14));
  vertices_.resize(at + 6);
  PutVertex(vertices_.data() + at, v);
  return static_cast<std::uint32_t>(at / 6);
}

float* TYarnMesh::AddVertices(std::size_t count, std::uint32_t& first) {
  if (slot_.Active) {
    if (count > slot_.VertexRoom - slot_.VertexCount) {
      slot_.Overflow = true;
      first = slot_.First;
      return nullptr;
    }
    first = slot_.First + static_cast<std::uint32_t>(slot_.VertexCount);
    float* out = slot_.Vertices + slot_.VertexCount * 6;
    slot_.VertexCount += count;
    return out;
  }
  const std::size_t at = vertices_.size();
  if (at == 0 && ChunkVertices > 0) Reserve(ChunkVertices + (std::size_t(1) << 14));
  vertices_.resize(at + count * 6);
  first = static_cast<std::uint32_t>(at / 6);
  return vertices_.data() + at;
}

std::uint32_t* TYarnMesh::AddIndices(std::size_t count) {
  if (slot_.Active) {
    if (count > slot_.IndexRoom - slot_.IndexCount) {
      slot_.Overflow = true;
      return nullptr;
    }
    std::uint32_t* out = slot_.Indices + slot_.IndexCount;
    slot_.IndexCount += count;
    return out;
  }
  const std::size_t at = indices_.size();
  indices_.resize(at + count);
  return indices_.data() + at;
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
  d.First = slot_.Active ? slot_.IndexCount : indices_.size();
  draws_.push_back(d);
}

void TYarnMesh::CloseYarn(const std::array<float, 6>& box) {
  for (std::size_t i = draws_.size(); i-- > 0;) {
    draws_[i].Closed = true;
    if (draws_[i].ColourOnly) break;
  }
  Enclose(box);
}

void TYarnMesh::Enclose(const std::array<float, 6>& box) {
  for (int c = 0; c < 3; ++c) {
    bounds_[c] = std::min(bounds_[c], box[c]);
    bounds_[c + 3] = std::max(bounds_[c + 3], box[c + 3]);
  }
}

bool TYarnMesh::NearWindowOutside(const TEyeFrame& eye) const {
  if (bounds_[0] > bounds_[3] || bounds_[1] > bounds_[4] || bounds_[2] > bounds_[5]) return false;
  // The window's centre in the model: the turn's transpose undoes it.
  const auto& m = eye.ModelView;
  const double e[3] = {-m[3], -m[7], -eye.Near - m[11]};
  double reach = 0, gap2 = 0;
  for (int c = 0; c < 3; ++c) {
    const double p = m[std::size_t(c)] * e[0] + m[std::size_t(4 + c)] * e[1] + m[std::size_t(8 + c)] * e[2];
    const double gap = std::max({double(bounds_[c]) - p, 0.0, p - double(bounds_[c + 3])});
    gap2 += gap * gap;
    reach = std::max({reach, std::abs(p), std::abs(double(bounds_[c])), std::abs(double(bounds_[c + 3]))});
  }
  // GL transforms in single precision: keep clear of the box by more than it errs.
  return std::sqrt(gap2) > eye.NearReach + 1e-4 * (1 + reach);
}

void TYarnMesh::EndWarps() {
  warpDraws_ = draws_.size();
  warpsEnded_ = true;
}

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
  if (DrawAsBuilt) DrawPending();
}

void TYarnMesh::CloseSlot() {
  std::size_t end = slot_.IndexCount;
  for (std::size_t i = draws_.size(); i-- > 0;)
    if (!draws_[i].ColourOnly) {
      draws_[i].Count = end - draws_[i].First;
      end = draws_[i].First;
    }
  for (std::size_t i = draws_.size(); i-- > 0;)
    if (!draws_[i].ColourOnly && draws_[i].Count) {
      const std::uint32_t last = slot_.Indices[draws_[i].First + draws_[i].Count - 1];
      if (last < slot_.First || last - slot_.First >= slot_.VertexCount) break;
      const float* n = slot_.Vertices + std::size_t(last - slot_.First) * 6 + 3;
      lastNormal_ = {n[0], n[1], n[2]};
      hasNormal_ = true;
      break;
    }
}

void TYarnMesh::AddYarns(const std::vector<TYarnSize>& sizes, int workers,
                         const std::function<void(std::size_t, TYarnMesh&)>& build, std::size_t warpsEnd) {
  if (warpsEnd == sizes.size()) {
    AddYarns(sizes, workers, build);
    EndWarps();
    return;
  }
  if (sizes.empty() || failed_) {
    if (warpsEnd != NoWarpsEnd) EndWarps();
    return;
  }
  // What was added one by one keeps buffers of its own.
  if (!vertices_.empty() || (!draws_.empty() && draws_.back().Buffer == buffers_.size())) Flush();
  struct TStore {
    std::size_t Vertices = 0, Indices = 0, FirstYarn = 0, Yarns = 0;
    float* VertexData = nullptr;
    std::uint32_t* IndexData = nullptr;
  };
  struct TPlace {
    std::size_t Store = 0, Vertex = 0, Index = 0;
  };
  std::vector<TStore> stores(1);
  std::vector<TPlace> places(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (ChunkVertices > 0 && stores.back().Vertices >= ChunkVertices) stores.push_back({0, 0, i, 0});
    TStore& b = stores.back();
    places[i] = {stores.size() - 1, b.Vertices, b.Indices};
    b.Vertices += sizes[i].Vertices;
    b.Indices += sizes[i].Indices;
    ++b.Yarns;
  }
  // GL's storage is made on this thread, buffer after buffer, while the
  // other threads already write the yarns of those made (the zeroed memory of
  // a big fabric takes a while to come). Every buffer is made before the
  // frame draws any: the drawing's memory then never lies between them.
  const std::size_t firstBuffer = buffers_.size();
  buffers_.reserve(firstBuffer + stores.size());
  std::vector<unsigned> names(stores.size(), 0);
  TGLCallTable* gl = GLCalls();
  std::atomic<std::size_t> made{0};
  std::atomic<bool> abandoned{false};
  std::exception_ptr storageError;
  auto makeStorage = [&] {
    try {
      for (std::size_t k = 0; k < stores.size(); ++k) {
        TStore& b = stores[k];
        if (b.Vertices > 0) {
          names[k] = gl ? gl->CreateMeshStorage(b.Vertices, b.Indices, b.VertexData, b.IndexData) : 0;
          if (!names[k]) break;
        }
        made.store(k + 1, std::memory_order_release);
        made.notify_all();
      }
    } catch (...) {
      storageError = std::current_exception();
    }
    if (made.load(std::memory_order_relaxed) < stores.size()) {
      failed_ = true;
      abandoned.store(true, std::memory_order_relaxed);
      made.store(stores.size(), std::memory_order_release);
      made.notify_all();
    }
  };
  struct TBuilt {
    std::vector<TDraw> Draws;
    std::array<double, 3> Normal{};
    std::array<float, 6> Bounds = NoBounds;
    bool HasNormal = false, Fits = true;
  };
  std::vector<TBuilt> built(sizes.size());
  std::vector<std::atomic<std::size_t>> done(stores.size());
  std::atomic<std::size_t> next{0}, finished{0};
  std::exception_ptr error;
  std::atomic_flag errorTaken;
  auto buildYarn = [&](std::size_t i) {
    const TPlace& p = places[i];
    const TStore& store = stores[p.Store];
    for (std::size_t m; (m = made.load(std::memory_order_acquire)) <= p.Store;) made.wait(m, std::memory_order_acquire);
    // Without its buffer the yarn is counted, not built.
    if (abandoned.load(std::memory_order_relaxed)) {
      built[i].Fits = false;
    } else {
      try {
        TYarnMesh slot(lit_);
        slot.ChunkVertices = 0;
        slot.slot_ = {true, store.VertexData + p.Vertex * 6, store.IndexData + p.Index,
                      static_cast<std::uint32_t>(p.Vertex), sizes[i].Vertices, sizes[i].Indices};
        build(i, slot);
        slot.CloseSlot();
        TBuilt& out = built[i];
        out.Fits = !slot.slot_.Overflow && slot.slot_.VertexCount == sizes[i].Vertices &&
                   slot.slot_.IndexCount == sizes[i].Indices;
        out.Draws = std::move(slot.draws_);
        out.Normal = slot.lastNormal_;
        out.HasNormal = slot.hasNormal_;
        out.Bounds = slot.bounds_;
        slot.slot_ = {};
      } catch (...) {
        built[i].Fits = false;
        if (!errorTaken.test_and_set()) error = std::current_exception();
      }
    }
    // Counted whatever happened, so that the caller never waits for it.
    done[p.Store].fetch_add(1, std::memory_order_release);
    finished.fetch_add(1, std::memory_order_release);
    finished.notify_one();
  };
  // On the calling thread only: ends each buffer whose yarns are all in, in
  // order, takes their draws, and draws them when the frame is drawn as built.
  std::size_t closed = 0;
  auto closeReady = [&] {
    if (abandoned.load(std::memory_order_relaxed)) return;
    for (; closed < stores.size() && done[closed].load(std::memory_order_acquire) == stores[closed].Yarns; ++closed) {
      if (names[closed] && !gl->FinishMesh(names[closed])) failed_ = true;
      buffers_.push_back(names[closed]);
      for (std::size_t i = stores[closed].FirstYarn; i < stores[closed].FirstYarn + stores[closed].Yarns; ++i) {
        if (i == warpsEnd) EndWarps();
        // A yarn that did not fill its stretch exactly would draw garbage.
        if (!built[i].Fits) failed_ = true;
        for (TDraw d : built[i].Draws) {
          d.Buffer = firstBuffer + closed;
          d.First += places[i].Index;
          draws_.push_back(d);
        }
        if (built[i].HasNormal) {
          lastNormal_ = built[i].Normal;
          hasNormal_ = true;
        }
        Enclose(built[i].Bounds);
      }
      vertexTotal_ += stores[closed].Vertices;
      if (DrawAsBuilt) DrawPending();
    }
  };
  // One band a thread, each taking the next yarn as it frees up. The
  // caller's band also ends and draws the buffers as they fill, building
  // yarns itself while none is ready; the others wait for it only until
  // their yarn's storage is made.
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> callerBand{false};
  try {
    RunBandsBeside(std::max(workers, 1), std::max(workers, 1), makeStorage, [&](int, int) {
      const bool closer = std::this_thread::get_id() == caller && !callerBand.exchange(true);
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < sizes.size();) {
        buildYarn(i);
        if (closer) closeReady();
      }
      if (!closer) return;
      while (closed < stores.size() && !abandoned.load(std::memory_order_relaxed)) {
        const std::size_t seen = finished.load(std::memory_order_acquire);
        closeReady();
        if (closed < stores.size()) finished.wait(seen, std::memory_order_acquire);
      }
    });
  } catch (...) {
    buffers_.insert(buffers_.end(), names.begin() + std::ptrdiff_t(closed), names.end());
    throw;
  }
  if (abandoned.load(std::memory_order_relaxed)) {
    for (unsigned name : names)
      if (name) gl->FinishMesh(name);
    buffers_.insert(buffers_.end(), names.begin(), names.end());
    if (warpsEnd != NoWarpsEnd) EndWarps();
    if (storageError) std::rethrow_exception(storageError);
    return;
  }
  closeReady();
  if (error) std::rethrow_exception(error);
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

void TYarnMesh::DrawOne(TGLCallTable& gl, const TDraw& d) const {
  if (d.ColourOnly) {
    gl.Materialfv(gl::Front, gl::Ambient, d.Colour.data());
    gl.Materialfv(gl::Front, gl::Diffuse, d.Colour.data());
  } else {
    gl.DrawMesh(buffers_[d.Buffer], d.Mode, d.First, d.Count, lit_);
  }
}

void TYarnMesh::Draw(const TEyeFrame* eye) const {
  TGLCallTable* gl = GLCalls();
  if (!gl || !ready_) return;
  // Half the triangles of a closed tube face away: Mesa's rasteriser then
  // never bins nor fills them.
  const bool cull = lit_ && eye && NearWindowOutside(*eye);
  bool culling = false;
  if (cull) gl->CullFace(gl::Back);
  // Mesa's rasteriser starts on what is flushed while the rest is binned.
  std::size_t sent = 0, next = FlushIndices;
  for (int family = 0; family < 2; ++family) {
    if (lit_) gl->BindTexture(gl::Texture2D, static_cast<unsigned>(family));
    const std::size_t from = family ? warpDraws_ : 0, to = family ? draws_.size() : warpDraws_;
    for (std::size_t i = from; i < to; ++i) {
      const TDraw& d = draws_[i];
      if (cull && !d.ColourOnly && d.Closed != culling) {
        culling = d.Closed;
        if (culling)
          gl->Enable(gl::CullFace);
        else
          gl->Disable(gl::CullFace);
      }
      DrawOne(*gl, d);
      sent += d.Count;
      if (FlushIndices && sent >= next) {
        gl->Flush();
        next = sent + FlushIndices;
      }
    }
  }
  if (culling) gl->Disable(gl::CullFace);
  // Arrays leave the current normal undefined; the line sketch is lit by it.
  if (lit_ && hasNormal_) gl->Normal3f(lastNormal_[0], lastNormal_[1], lastNormal_[2]);
}

void TYarnMesh::BindFamily(TGLCallTable& gl, int family) {
  for (; boundFamily_ < family; ++boundFamily_)
    if (lit_) gl.BindTexture(gl::Texture2D, static_cast<unsigned>(boundFamily_ + 1));
}

void TYarnMesh::DrawPending() {
  TGLCallTable* gl = GLCalls();
  if (!gl || failed_) return;
  // The draws of the buffers made so far, with Draw's texture for each family.
  for (; drawn_ < draws_.size() && draws_[drawn_].Buffer < buffers_.size(); ++drawn_) {
    BindFamily(*gl, warpsEnded_ && drawn_ >= warpDraws_ ? 1 : 0);
    DrawOne(*gl, draws_[drawn_]);
  }
}

void TYarnMesh::DrawRest() {
  TGLCallTable* gl = GLCalls();
  if (!gl || !ready_) return;
  DrawPending();
  BindFamily(*gl, 1);
  if (lit_ && hasNormal_) gl->Normal3f(lastNormal_[0], lastNormal_[1], lastNormal_[2]);
}
