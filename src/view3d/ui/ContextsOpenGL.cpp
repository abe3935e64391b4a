// Qt's frame buffers stand in for window pixel formats and pbuffers: both
// contexts draw into a frame buffer object on an off-screen surface, which
// works the same on any platform that makes an OpenGL context at all.
#include "view3d/ui/ContextsOpenGL.h"

#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFramebufferObjectFormat>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <algorithm>
#include <unordered_map>

#include "view3d/ui/PanelRendu3D.h"

namespace {

// One table serves the contexts made here: a call looks up the current context's functions through
// F() and does nothing when there are none. Mesh numbers are the table's own, and each remembers
// the context that holds its buffers, since a GL buffer name means nothing in another one.
class TQtGLCallTable : public TGLCallTable {
public:
  void Normal3f(double x, double y, double z) override {
    if (auto* f = F()) f->glNormal3f(float(x), float(y), float(z));
  }
  // Bytes are scaled to GL's 0 to 1 range: 255 gives 1.0 and 51 gives 0.2.
  void Color3f(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    if (auto* f = F()) f->glColor3f(r / 255.0f, g / 255.0f, b / 255.0f);
  }
  void Color3fv(const float* rgb) override {
    if (auto* f = F()) f->glColor3fv(rgb);
  }
  void Color4f(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) override {
    if (auto* f = F()) f->glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  }
  void Vertex3f(double x, double y, double z) override {
    if (auto* f = F()) f->glVertex3f(float(x), float(y), float(z));
  }
  void TexCoord2f(float s, float t) override {
    if (auto* f = F()) f->glTexCoord2f(s, t);
  }
  void Materialfv(unsigned face, unsigned name, const float* v) override {
    if (auto* f = F()) f->glMaterialfv(face, name, v);
  }
  void Materialf(unsigned face, unsigned name, float v) override {
    if (auto* f = F()) f->glMaterialf(face, name, v);
  }
  void Lightfv(unsigned light, unsigned name, const float* v) override {
    if (auto* f = F()) f->glLightfv(light, name, v);
  }
  void LightModelfv(unsigned name, const float* v) override {
    if (auto* f = F()) f->glLightModelfv(name, v);
  }
  void BindTexture(unsigned target, unsigned texture) override {
    if (auto* f = F()) f->glBindTexture(target, texture);
  }
  void TexParameteri(unsigned target, unsigned name, int value) override {
    if (auto* f = F()) f->glTexParameteri(target, name, value);
  }
  void TexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border, unsigned format,
                  unsigned type, const void* pixels) override {
    if (auto* f = F()) f->glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
  }
  void Enable(unsigned cap) override {
    if (auto* f = F()) f->glEnable(cap);
  }
  void Disable(unsigned cap) override {
    if (auto* f = F()) f->glDisable(cap);
  }
  void PushMatrix() override {
    if (auto* f = F()) f->glPushMatrix();
  }
  void PopMatrix() override {
    if (auto* f = F()) f->glPopMatrix();
  }
  void Translatef(float x, float y, float z) override {
    if (auto* f = F()) f->glTranslatef(x, y, z);
  }
  void Rotatef(float a, float x, float y, float z) override {
    if (auto* f = F()) f->glRotatef(a, x, y, z);
  }
  void Scalef(float x, float y, float z) override {
    if (auto* f = F()) f->glScalef(x, y, z);
  }
  void ShadeModel(unsigned mode) override {
    if (auto* f = F()) f->glShadeModel(mode);
  }
  void BlendFunc(unsigned s, unsigned d) override {
    if (auto* f = F()) f->glBlendFunc(s, d);
  }
  void CullFace(unsigned mode) override {
    if (auto* f = F()) f->glCullFace(mode);
  }
  void DepthMask(bool flag) override {
    if (auto* f = F()) f->glDepthMask(flag ? GL_TRUE : GL_FALSE);
  }
  void PolygonMode(unsigned face, unsigned mode) override {
    if (auto* f = F()) f->glPolygonMode(face, mode);
  }
  void Clear(unsigned mask) override {
    if (auto* f = F()) f->glClear(mask);
  }
  void Flush() override {
    if (auto* f = F()) f->glFlush();
  }
  void ClearColor(float r, float g, float b, float a) override {
    if (auto* f = F()) f->glClearColor(r, g, b, a);
  }
  // GLU's two matrices, built by Qt and multiplied onto the current matrix.
  void LookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy,
              double uz) override {
    auto* f = F();
    if (!f) return;
    QMatrix4x4 m;
    m.lookAt(QVector3D(float(ex), float(ey), float(ez)), QVector3D(float(cx), float(cy), float(cz)),
             QVector3D(float(ux), float(uy), float(uz)));
    // Qt stores its matrices column by column, as glMultMatrixf reads them, so no transpose is
    // needed. The view is multiplied onto the current matrix, so what that matrix holds beforehand
    // still counts.
    f->glMultMatrixf(m.constData());
  }
  void Viewport(int width, int height) override {
    if (auto* f = F()) f->glViewport(0, 0, width, height);
  }
  void MatrixMode(unsigned mode) override {
    if (auto* f = F()) f->glMatrixMode(mode);
  }
  void LoadIdentity() override {
    if (auto* f = F()) f->glLoadIdentity();
  }
  void Perspective(double fovY, double aspect, double zNear, double zFar) override {
    auto* f = F();
    if (!f) return;
    QMatrix4x4 m;
    m.perspective(float(fovY), float(aspect), float(zNear), float(zFar));
    f->glMultMatrixf(m.constData());
  }
  void Begin(unsigned mode) override {
    if (auto* f = F()) f->glBegin(mode);
  }
  void End() override {
    if (auto* f = F()) f->glEnd();
  }
  unsigned CreateMesh(const float* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                      std::size_t indexCount) override {
    return MakeMesh(vertexCount, indexCount, vertices, indices, nullptr, nullptr);
  }
  // The pointers are nulled first, so that a failed call leaves no stale address. On success they
  // point into mapped storage, which stays mapped until FinishMesh; GL must not draw from it
  // before then.
  unsigned CreateMeshStorage(std::size_t vertexCount, std::size_t indexCount, float*& vertices,
                             std::uint32_t*& indices) override {
    vertices = nullptr;
    indices = nullptr;
    return MakeMesh(vertexCount, indexCount, nullptr, nullptr, &vertices, &indices);
  }
  bool FinishMesh(unsigned mesh) override {
    auto* f = F();
    const auto m = meshes_.find(mesh);
    // The context is compared as well as the number, because the same buffer name may belong to
    // another buffer in the context current now.
    if (!f || m == meshes_.end() || m->second.Context != context_) return false;
    f->glBindBuffer(GL_ARRAY_BUFFER, m->second.Vertices);
    // Both buffers are unmapped before the results are combined, so a failure of the first does
    // not leave the second mapped. GL answers false when the contents were lost while mapped; the
    // mesh then stays listed until DeleteMesh.
    const bool vertices = f->glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->second.Indices);
    const bool indices = f->glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE;
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vertices && indices;
  }
  // first and count are in indices, not bytes: first = 300 starts at byte 1200 of the index
  // buffer. Without normals, the current normal lights the whole draw.
  void DrawMesh(unsigned mesh, unsigned mode, std::size_t first, std::size_t count, bool withNormals) override {
    auto* f = F();
    const auto m = meshes_.find(mesh);
    if (!f || count == 0 || m == meshes_.end() || m->second.Context != context_) return;
    f->glBindBuffer(GL_ARRAY_BUFFER, m->second.Vertices);
    f->glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    // While a buffer is bound, the pointer is an offset into it. A vertex takes 24 bytes, its
    // position at 0 and its normal at 12.
    f->glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    f->glEnableClientState(GL_VERTEX_ARRAY);
    if (withNormals) f->glEnableClientState(GL_NORMAL_ARRAY);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->second.Indices);
    f->glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    // The immediate drawing around it sees no arrays.
    if (withNormals) f->glDisableClientState(GL_NORMAL_ARRAY);
    f->glDisableClientState(GL_VERTEX_ARRAY);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Both bindings go back to 0, else a later call passing an address in memory would have it
    // taken as an offset into this mesh.
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // The number is forgotten whichever context is current, but the GL buffers are deleted only from
  // their own. An unknown number is ignored, so deleting twice does no harm.
  void DeleteMesh(unsigned mesh) override {
    const auto m = meshes_.find(mesh);
    if (m == meshes_.end()) return;
    // Another context's names may be in use there: those go with their context.
    if (auto* f = F(); f && m->second.Context == context_) {
      const GLuint names[2] = {m->second.Vertices, m->second.Indices};
      f->glDeleteBuffers(2, names);
    }
    meshes_.erase(m);
  }
  // A context going away: its buffers go with it, and a new context made at
  // the same address must not find its functions or its meshes.
  void ForgetContext(const QOpenGLContext* c) {
    for (auto m = meshes_.begin(); m != meshes_.end();)
      m = m->second.Context == c ? meshes_.erase(m) : std::next(m);
    // Emptying the cache makes F() look the functions up again, even if the next context has the
    // same address.
    if (context_ == c) {
      context_ = nullptr;
      functions_ = nullptr;
    }
  }
  // The position and the type asked for are not used: reading starts at the lower left corner, in
  // bytes. The bitmap gets its size and zeroed pixels before anything can fail, so a failed read
  // leaves a zeroed picture of the size asked for.
  void ReadPixelsToBitmap(int, int, int width, int height, unsigned format, unsigned,
                          TGLBitmap& bitmap) override {
    width = std::max(0, width);
    height = std::max(0, height);
    const int bpp = format == GL_RGB ? 3 : 4;
    bitmap = TGLBitmap{width, height, bpp, std::vector<std::uint8_t>(std::size_t(width) * height * bpp, 0)};
    auto* f = F();
    if (!f || (format != GL_RGB && format != GL_RGBA) || width == 0 || height == 0) return;
    // A bitmap's B, G, R (A) order, so only the rows are turned.
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Alignment 1 matches the bitmap's rows, which have no padding: 5 RGB pixels take 15 bytes,
    // where GL's default of 4 would start the next row at byte 16.
    f->glReadPixels(0, 0, width, height, bpp == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, bitmap.Pixels.data());
    FlipRows(bitmap.Pixels.data(), std::size_t(width) * bpp, height);
  }

private:
  // The functions of the context current now; null when none is.
  QOpenGLFunctions_2_1* F() {
    // The lookup is repeated only when the current context changes. A failed lookup is kept as
    // null too, so the calls stay silent until another context becomes current.
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (c != context_) {
      context_ = c;
      functions_ = c ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(c) : nullptr;
      if (functions_ && !functions_->initializeOpenGLFunctions()) functions_ = nullptr;
    }
    return functions_;
  }
  // A mesh's two buffers, filled from the data given or, with mapped, left
  // without data and mapped for the caller to write: nothing is copied
  // (read and write: the mesh reads back the normal of its last vertex).
  // 0 when GL has no room: the caller draws vertex by vertex instead.
  unsigned MakeMesh(std::size_t vertexCount, std::size_t indexCount, const float* vertexData,
                    const std::uint32_t* indexData, float** mappedVertices, std::uint32_t** mappedIndices) {
    // F() must come first: it also brings context_ up to date, which is recorded below as the
    // owner of the mesh.
    auto* f = F();
    if (!f || vertexCount == 0) return 0;
    const bool map = mappedVertices && mappedIndices;
    // Errors left by earlier calls are not this upload's.
    for (int i = 0; i < 16 && f->glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint names[2] = {0, 0};
    void* mapped[2] = {nullptr, nullptr};
    f->glGenBuffers(2, names);
    f->glBindBuffer(GL_ARRAY_BUFFER, names[0]);
    // Six floats a vertex: 1000 vertices take 24000 bytes. With null data GL only reserves the
    // storage, and its contents are undefined until written.
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * 6 * sizeof(float)), vertexData, GL_STATIC_DRAW);
    if (map) mapped[0] = f->glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
    // An empty buffer cannot be mapped, so a mesh without indices gets room for one; otherwise it
    // would count as a failure below.
    const std::size_t indexRoom = map ? std::max<std::size_t>(indexCount, 1) : indexCount;
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexRoom * sizeof(std::uint32_t)), indexData, GL_STATIC_DRAW);
    if (map) mapped[1] = f->glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_WRITE);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One check here covers the whole upload, since GL keeps an error until it is read. Deleting
    // is right after a partial failure too, as glDeleteBuffers skips names that are 0.
    if (f->glGetError() != GL_NO_ERROR || !names[0] || !names[1] || (map && (!mapped[0] || !mapped[1]))) {
      f->glDeleteBuffers(2, names);  // unmaps what was mapped
      return 0;
    }
    if (map) {
      *mappedVertices = static_cast<float*>(mapped[0]);
      *mappedIndices = static_cast<std::uint32_t*>(mapped[1]);
    }
    // Numbers start at 1, which keeps 0 free to mean failure, and a deleted mesh's number is not
    // handed out again by the next upload.
    meshes_[++lastMesh_] = {context_, names[0], names[1]};
    return lastMesh_;
  }
  struct TMesh {
    // Only compared with the current context, never followed, and not owned.
    const QOpenGLContext* Context;
    GLuint Vertices, Indices;
  };
  QOpenGLContext* context_ = nullptr;
  QOpenGLFunctions_2_1* functions_ = nullptr;
  std::unordered_map<unsigned, TMesh> meshes_;
  unsigned lastMesh_ = 0;
};

TQtGLCallTable& QtTable() {
  static TQtGLCallTable table;
  return table;
}

}  // namespace

// A table installed earlier is kept. The Qt one is a static object, so the pointer handed over
// stays valid while the program runs.
void InitGLCallTable() {
  if (!GLCallTableReady()) SetGLCallTable(&QtTable());
}

TQtGLContext::TQtGLContext() = default;

// The table forgets the context while its address is still its own. The frames hold GL objects, so
// they are released with the context current; the resets at the end matter only when it could not
// be made current.
TQtGLContext::~TQtGLContext() {
  ForgetIfCurrent();
  QtTable().ForgetContext(context_.get());
  if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
    frame_.reset();
    resolved_.reset();
    context_->doneCurrent();
  }
  frame_.reset();
  resolved_.reset();
}

// The context and surface stay local until each step has succeeded. After a failure the members
// remain null, and MakeCurrent answers false.
void TQtGLContext::Create() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(16);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(8);
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(format);
  if (!context->create()) return;
  auto surface = std::make_unique<QOffscreenSurface>();
  // The surface follows the format the context really got, which may differ from the one
  // requested, so that the two are compatible.
  surface->setFormat(context->format());
  surface->create();
  if (!surface->isValid() || !context->makeCurrent(surface.get())) return;
  // Our drawing needs the fixed-function pipeline.
  if (!QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context.get())) {
    // Released before the locals are destroyed, as the surface goes first and must not still be in
    // use by the context.
    context->doneCurrent();
    return;
  }
  context_ = std::move(context);
  surface_ = std::move(surface);
  MakeCurrent();
}

// Besides the context, this binds a frame of the size wanted now, so a call after a resize
// replaces the frame. A side of 0 becomes 1: a window of 0 by 300 draws into 1 by 300.
bool TQtGLContext::MakeCurrent() {
  BecomeCurrent();
  if (!context_ || !context_->makeCurrent(surface_.get())) return false;
  const QSize size = FrameSize();
  return BindFrame(std::max(1, size.width()), std::max(1, size.height()));
}

// A frame of the right size is kept with its picture. Any other size drops both the frame and its
// resolved copy, before the new one is allocated.
bool TQtGLContext::BindFrame(int width, int height) {
  if (!frame_ || frame_->size() != QSize(width, height)) {
    frame_.reset();
    resolved_.reset();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(samples_);
    frame_ = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
    if (!frame_->isValid() && samples_ > 0) {
      // No multisampling here: plain frames.
      samples_ = 0;
      format.setSamples(0);
      frame_ = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
    }
    if (!frame_->isValid()) {
      // Without a frame, ReadableSize is empty and Present has nothing to read.
      frame_.reset();
      return false;
    }
  }
  return frame_->bind();
}

// Empty unless this context is current and has a frame; Present relies on it before calling
// ReadFrame, which checks neither.
QSize TQtGLContext::ReadableSize() const {
  if (!context_ || !frame_ || QOpenGLContext::currentContext() != context_.get()) return {};
  return frame_->size();
}

// The image must have the frame's size, since the area read is the image's own.
void TQtGLContext::ReadFrame(QImage& image) {
  auto* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context_.get());
  if (frame_->format().samples() > 0) {
    if (!resolved_ || resolved_->size() != frame_->size())
      resolved_ = std::make_unique<QOpenGLFramebufferObject>(frame_->size());
    // glReadPixels cannot read a multisampled frame, so its samples are first merged into a plain
    // one. That copy is kept for the next picture of the same size.
    QOpenGLFramebufferObject::blitFramebuffer(resolved_.get(), frame_.get());
    resolved_->bind();
  }
  // Both Qt's rows and GL's packed rows are padded to 4 bytes. R, G, B, A is
  // the frame buffer's own order: Mesa copies it without a swizzle.
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  if (image.format() == QImage::Format_BGR888)
    format = GL_BGR;
  else if (image.format() != QImage::Format_RGBA8888) {
    // The packed type fixes the order within a 32-bit word rather than in memory, so opaque red is
    // 0xFFFF0000 on any processor.
    format = GL_BGRA;  // 0xAARRGGBB words
    type = GL_UNSIGNED_INT_8_8_8_8_REV;
  }
  f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  f->glReadPixels(0, 0, image.width(), image.height(), format, type, image.bits());
  // GL gives the bottom row first and QImage keeps the top one first. Whole rows are swapped,
  // padding included.
  FlipRows(image.bits(), std::size_t(image.bytesPerLine()), image.height());
  // The frame is bound again so that further drawing does not land in the resolved copy.
  if (frame_->format().samples() > 0) frame_->bind();
}

TContextOGLOnScreen::TContextOGLOnScreen(TPanelRendu3D* window, int samples) : window_(window) {
  // Set before Create, which already makes the first frame with it.
  samples_ = std::max(samples, 0);
  Create();
}

QSize TContextOGLOnScreen::FrameSize() const { return window_ ? window_->size() : QSize(1, 1); }

void TContextOGLOnScreen::Present() {
  const QSize size = ReadableSize();
  if (!window_ || size.isEmpty()) return;
  // The window's buffer takes the size of the frame drawn, which may differ from the window's if
  // that was resized since MakeCurrent.
  ReadFrame(window_->FrameBuffer(size.width(), size.height()));
  window_->FrameFilled();
}

TContextOGLOffScreen::TContextOGLOffScreen(TPanelRendu3D* window, QImage* bitmap)
    : window_(window), bitmap_(bitmap), size_(bitmap ? bitmap->size() : QSize()) {
  // Called here rather than in the base constructor: Create asks for FrameSize, which needs this
  // class's size_ already set.
  Create();
}

QSize TContextOGLOffScreen::FrameSize() const { return size_.isValid() && !size_.isEmpty() ? size_ : QSize(1, 1); }

void TContextOGLOffScreen::Present() {
  if (!bitmap_) return;
  const QSize size = ReadableSize();
  if (size.isEmpty()) return;
  QImage::Format format = bitmap_->format();
  if (format == QImage::Format_Invalid) format = QImage::Format_ARGB32;
  const bool direct = format == QImage::Format_BGR888 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
  // A bitmap that fits is written in place. One whose pixels are shared is replaced instead, as
  // writing to it would first copy old pixels that are about to be overwritten.
  if (bitmap_->size() != size || bitmap_->format() != format || !bitmap_->isDetached() || !direct) {
    QImage resized(size, format);
    if (format == QImage::Format_Indexed8) resized.setColorTable(bitmap_->colorTable());
    if (!direct) resized.fill(0);  // only resized: a new picture has no pixels of its own
    *bitmap_ = resized;
  }
  if (direct) ReadFrame(*bitmap_);
}

// Null until a call table is installed, so InitGLCallTable comes first. A context returned here
// may still have failed to start, which MakeCurrent reports.
std::unique_ptr<T3DRenderingContext> CreateRenderingContext(bool onScreen, TPanelRendu3D* window, QImage* bitmap) {
  if (!GLCallTableReady()) return nullptr;
  if (onScreen) return std::make_unique<TContextOGLOnScreen>(window);
  return std::make_unique<TContextOGLOffScreen>(window, bitmap);
}
