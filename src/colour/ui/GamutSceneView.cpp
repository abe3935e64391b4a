// Fixed-function OpenGL is enough for a few thousand triangles and keeps
// the drawing close to the scene it shows: lights, materials from the vertex
// colours, polygon modes for the wireframes.
#include "colour/ui/GamutSceneView.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QSurfaceFormat>

#include <cmath>
#include <numbers>

namespace {

// Turns a gamut scene into fixed-function OpenGL calls inside a Qt widget. Qt runs initializeGL
// before the first paintGL; it fetches the 2.1 functions into gl_, makes the unit sphere and turns
// each label into a texture. paintGL then reads the scene afresh on each call and hands it to
// DrawSphere, DrawLabels and DrawMesh in that order, all of which rely on the matrices it loaded
// first. While gl_ is null, painting and clean-up do nothing.
constexpr int GamutSphereSlices = 16, GamutSphereStacks = 12;

// Triangles of a unit sphere, three floats a corner.
std::vector<float> GamutUnitSphere() {
  std::vector<float> v;
  // The angle theta starts at the +Y pole: stack 0 gives (0, 1, 0), and stack 6 with slice 0 gives
  // (1, 0, 0). Slice 16 falls on slice 0 again, which closes the seam.
  auto corner = [&v](int stack, int slice) {
    const double theta = std::numbers::pi * stack / GamutSphereStacks;
    const double phi = 2 * std::numbers::pi * slice / GamutSphereSlices;
    v.push_back(static_cast<float>(std::sin(theta) * std::cos(phi)));
    v.push_back(static_cast<float>(std::cos(theta)));
    v.push_back(static_cast<float>(std::sin(theta) * std::sin(phi)));
  };
  // Two triangles a cell make 12 * 16 * 6 = 1152 corners, or 3456 floats. At the poles one of the
  // two shrinks to a line and covers no pixels.
  for (int i = 0; i < GamutSphereStacks; ++i)
    for (int j = 0; j < GamutSphereSlices; ++j) {
      corner(i, j);
      corner(i + 1, j);
      corner(i + 1, j + 1);
      corner(i, j);
      corner(i + 1, j + 1);
      corner(i, j + 1);
    }
  return v;
}

}  // namespace

// The scene is held by reference and must stay alive for as long as the view can paint. The format
// has to be set here, before Qt makes the context from it.
TGamutSceneView::TGamutSceneView(TGamutScene& scene, QWidget* parent) : QOpenGLWidget(parent), scene_(scene) {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setSamples(4);
  format.setDepthBufferSize(24);
  format.setAlphaBufferSize(8);
  setFormat(format);
  setObjectName("GLSceneViewer1");
}

// Textures belong to the context, so it must be current while they are deleted. Without gl_ none
// were made.
TGamutSceneView::~TGamutSceneView() {
  if (gl_ && context()) {
    makeCurrent();
    ReleaseTextures();
    doneCurrent();
  }
}

void TGamutSceneView::ReleaseTextures() {
  for (auto& t : labels_)
    if (t.Id) gl_->glDeleteTextures(1, &t.Id);
  labels_.clear();
}

// The factory returns null when the context cannot offer the 2.1 functions; gl_ then stays null
// and CanDraw reports false.
void TGamutSceneView::initializeGL() {
  gl_ = context() ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context()) : nullptr;
  if (!gl_) return;
  gl_->initializeOpenGLFunctions();
  sphereVertices_ = GamutUnitSphere();

  // One texture per label: 32-pixel bold italic white text.
  QFont font;
  font.setPixelSize(GamutLabelFontPixels);
  font.setBold(true);
  font.setItalic(true);
  const QFontMetrics metrics(font);
  // Textures are stored in the order of scene_.Labels because DrawLabels pairs the two by index. A
  // text changed after this point does not reach its texture.
  for (const auto& label : scene_.Labels) {
    const QString text = QString::fromStdString(label.Text);
    // An italic glyph can lean past its advance width, hence the spare pixels. RGBA8888 has the
    // byte order that GL_RGBA with GL_UNSIGNED_BYTE expects in the upload below.
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height(), QImage::Format_RGBA8888);
    // A new QImage holds uninitialised pixels, which would show around the letters.
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    image = image.mirrored();  // GL rows run bottom-up
    TLabelTexture t;
    gl_->glGenTextures(1, &t.Id);
    gl_->glBindTexture(GL_TEXTURE_2D, t.Id);
    // Only level 0 is uploaded. The default minifying filter wants mipmaps, and without this line
    // the texture would count as incomplete.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      image.constBits());
    t.Width = image.width() * GamutLabelScale;
    t.Height = image.height() * GamutLabelScale;
    labels_.push_back(t);
  }
  gl_->glBindTexture(GL_TEXTURE_2D, 0);
}

// Nothing to do here, since paintGL sets the viewport and projection from the current size every
// time.
void TGamutSceneView::resizeGL(int, int) {}

void TGamutSceneView::paintGL() {
  if (!gl_) return;
  // Background is packed as 0xRRGGBB: 0x800000 gives 128 / 255, about 0.5, for red and 0 for the
  // others.
  const float bg[3] = {((scene_.Background >> 16) & 0xFF) / 255.0f, ((scene_.Background >> 8) & 0xFF) / 255.0f,
                       (scene_.Background & 0xFF) / 255.0f};
  gl_->glClearColor(bg[0], bg[1], bg[2], 1.0f);
  gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl_->glEnable(GL_DEPTH_TEST);
  gl_->glDepthFunc(GL_LEQUAL);
  gl_->glEnable(GL_MULTISAMPLE);

  // The viewport counts device pixels while width() and height() are logical: 800 x 500 at a ratio
  // of 1.5 becomes 1200 x 750.
  const qreal ratio = devicePixelRatioF();
  const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
  gl_->glViewport(0, 0, w, h);
  gl_->glMatrixMode(GL_PROJECTION);
  gl_->glLoadMatrixf(scene_.Camera.ProjectionMatrix(width(), height()).data());
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glLoadMatrixf(scene_.Camera.ViewMatrix().data());

  // The omni light, placed in scene coordinates.
  const float lightPos[4] = {10, 10, 10, 1};
  const float ambient[4] = {0.4f, 0.4f, 0.4f, 1};
  const float diffuse[4] = {0.85f, 0.85f, 0.85f, 1};
  const float black[4] = {0, 0, 0, 1};
  // GL transforms the position by the modelview matrix in force at this call, so the view matrix
  // must already be loaded for the light to stay fixed in the scene.
  gl_->glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
  gl_->glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  gl_->glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  gl_->glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  gl_->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  gl_->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  gl_->glEnable(GL_LIGHT0);
  // DrawSphere scales its normals along with its vertices; this brings them back to unit length
  // before lighting.
  gl_->glEnable(GL_NORMALIZE);
  gl_->glShadeModel(GL_SMOOTH);

  // Axes, unlit white.
  gl_->glDisable(GL_LIGHTING);
  gl_->glColor4f(1, 1, 1, 1);
  for (const auto& axis : scene_.Axes) {
    gl_->glLineWidth(axis.Width);
    gl_->glBegin(GL_LINES);
    gl_->glVertex3f(axis.From.X, axis.From.Y, axis.From.Z);
    gl_->glVertex3f(axis.To.X, axis.To.Y, axis.To.Z);
    gl_->glEnd();
  }
  gl_->glLineWidth(1);

  gl_->glEnable(GL_LIGHTING);
  gl_->glEnable(GL_COLOR_MATERIAL);
  // Lets the colour given by glColor4f or by the colour array act as the lit material.
  gl_->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  for (const auto* s : {&scene_.Marker1, &scene_.Marker2})
    if (s->Visible) DrawSphere(*s);
  for (const auto& s : scene_.LibrarySpheres) DrawSphere(s);

  DrawLabels();

  // The solids last, blended over what lies behind them.
  gl_->glEnable(GL_BLEND);
  gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawMesh(scene_.Solid1, scene_.Wireframe1);
  DrawMesh(scene_.Solid2, scene_.Wireframe2);
  gl_->glDisable(GL_BLEND);
  gl_->glDisable(GL_COLOR_MATERIAL);
  gl_->glDisable(GL_LIGHTING);
}

void TGamutSceneView::DrawMesh(const TGamutMesh& mesh, bool wireframe) {
  // One index picks the vertex, normal and colour together, so arrays of unequal length could be
  // read past their end.
  if (mesh.Empty() || mesh.Vertices.size() != mesh.Colours.size() || mesh.Normals.size() != mesh.Vertices.size())
    return;
  bool opaque = true;
  for (const auto& c : mesh.Colours)
    if (c[3] < 1.0f) {
      opaque = false;
      break;
    }
  // A see-through solid does not hide what is drawn after it.
  gl_->glDepthMask(opaque ? GL_TRUE : GL_FALSE);
  // Wireframe turns only the front faces into lines; the back faces stay filled and show through
  // the net.
  gl_->glPolygonMode(GL_FRONT, wireframe ? GL_LINE : GL_FILL);
  gl_->glPolygonMode(GL_BACK, GL_FILL);
  gl_->glEnableClientState(GL_VERTEX_ARRAY);
  gl_->glEnableClientState(GL_NORMAL_ARRAY);
  gl_->glEnableClientState(GL_COLOR_ARRAY);
  gl_->glVertexPointer(3, GL_FLOAT, sizeof(TScenePoint), mesh.Vertices.data());
  gl_->glNormalPointer(GL_FLOAT, sizeof(TScenePoint), mesh.Normals.data());
  gl_->glColorPointer(4, GL_FLOAT, sizeof(TGamutColour), mesh.Colours.data());
  gl_->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.Triangles.size() * 3), GL_UNSIGNED_INT,
                      mesh.Triangles.data());
  // DrawSphere sets no colour array. One left enabled would override its glColor4f with this
  // mesh's colours.
  gl_->glDisableClientState(GL_COLOR_ARRAY);
  gl_->glDisableClientState(GL_NORMAL_ARRAY);
  gl_->glDisableClientState(GL_VERTEX_ARRAY);
  gl_->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Must be restored, because glClear obeys the depth mask and would otherwise leave the depth
  // buffer uncleared in the next frame.
  gl_->glDepthMask(GL_TRUE);
}

void TGamutSceneView::DrawSphere(const TGamutSphere& sphere) {
  // GL applies the last transform first: the unit sphere is scaled about its own centre, then
  // moved. The push and pop keep this from the next object.
  gl_->glPushMatrix();
  gl_->glTranslatef(sphere.Position.X, sphere.Position.Y, sphere.Position.Z);
  gl_->glScalef(sphere.Radius, sphere.Radius, sphere.Radius);
  gl_->glColor4f(sphere.Colour[0], sphere.Colour[1], sphere.Colour[2], sphere.Colour[3]);
  gl_->glEnableClientState(GL_VERTEX_ARRAY);
  gl_->glEnableClientState(GL_NORMAL_ARRAY);
  gl_->glVertexPointer(3, GL_FLOAT, 0, sphereVertices_.data());
  gl_->glNormalPointer(GL_FLOAT, 0, sphereVertices_.data());
  gl_->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sphereVertices_.size() / 3));
  gl_->glDisableClientState(GL_NORMAL_ARRAY);
  gl_->glDisableClientState(GL_VERTEX_ARRAY);
  gl_->glPopMatrix();
}

void TGamutSceneView::DrawLabels() {
  gl_->glDisable(GL_LIGHTING);
  gl_->glEnable(GL_TEXTURE_2D);
  gl_->glEnable(GL_ALPHA_TEST);
  // Discards nearly transparent texels, so the empty part of a label writes no depth and cannot
  // hide the solids drawn later.
  gl_->glAlphaFunc(GL_GREATER, 0.1f);
  gl_->glEnable(GL_BLEND);
  gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl_->glColor4f(1, 1, 1, 1);
  // Of each pair only the copy that faces the camera is drawn.
  gl_->glEnable(GL_CULL_FACE);
  gl_->glCullFace(GL_BACK);
  // Both sizes are checked because a label added to the scene after initializeGL has no texture.
  for (std::size_t i = 0; i < labels_.size() && i < scene_.Labels.size(); ++i) {
    const auto& label = scene_.Labels[i];
    const auto& t = labels_[i];
    gl_->glPushMatrix();
    gl_->glTranslatef(label.Position.X, label.Position.Y, label.Position.Z);
    gl_->glRotatef(label.Turn, 0, 1, 0);
    gl_->glBindTexture(GL_TEXTURE_2D, t.Id);
    // The quad starts at x = 0 and is centred in height, so Turn swings a label about its left
    // edge. Its corners run counter-clockwise seen from +Z, the side culling treats as the front.
    const float y0 = -t.Height / 2, y1 = t.Height / 2;
    gl_->glBegin(GL_QUADS);
    gl_->glTexCoord2f(0, 0);
    gl_->glVertex3f(0, y0, 0);
    gl_->glTexCoord2f(1, 0);
    gl_->glVertex3f(t.Width, y0, 0);
    gl_->glTexCoord2f(1, 1);
    gl_->glVertex3f(t.Width, y1, 0);
    gl_->glTexCoord2f(0, 1);
    gl_->glVertex3f(0, y1, 0);
    gl_->glEnd();
    gl_->glPopMatrix();
  }
  gl_->glBindTexture(GL_TEXTURE_2D, 0);
  // The solids that follow need their back faces, so culling must not stay on.
  gl_->glDisable(GL_CULL_FACE);
  gl_->glDisable(GL_BLEND);
  gl_->glDisable(GL_ALPHA_TEST);
  gl_->glDisable(GL_TEXTURE_2D);
  gl_->glEnable(GL_LIGHTING);
}

// The probe runs once and its answer is kept for the rest of the process.
bool TGamutSceneView::OpenGLAvailable() {
  static const bool available = [] {
    QOpenGLContext probe;
    return probe.create();
  }();
  return available;
}
