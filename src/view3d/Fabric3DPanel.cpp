// Every operation that changes the picture ends with Render; Render makes the
// view's own context current first, so that other GL windows open at the
// same time do not receive its frames.
#include "view3d/Fabric3DPanel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <new>
#include <numbers>
#include <random>

namespace {

// The low byte is red and the top byte is ignored; alpha comes out as 1. For example 0x00FF8000
// gives red 0, green 128/255 = 0.502 and blue 1.
std::array<float, 4> ColourOf(std::uint32_t c) {
  return {(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f};
}

}  // namespace

TFabric3DPanel::TFabric3DPanel() = default;

TFabric3DPanel::~TFabric3DPanel() {
  // The model goes first, then the context it was drawn in, which takes the
  // buffers that could not be freed without it current. (Making it current
  // here would bind a frame of a host that may be gone.)
  sketch_.Clear();
  Tissu.reset();
  Context.reset();
}

// The order matters. The context comes first because SetDefaults and SetupFabricLighting skip
// their GL calls without one, and RecentreWindow needs Width and Height. FitZoomToCounts runs last
// since it replaces the starting Distance, using the counts SetDefaults has just set; with a zero
// or negative size it returns early and -height / 8 stays.
void TFabric3DPanel::Init(const TContextMaker& makeContext, int width, int height) {
  Width = width;
  Height = height;
  try {
    if (makeContext) Context = makeContext();
    Moving = false;
    Tissu = std::make_unique<TTissu>();
    RecentreWindow();
    PanX = 0;
    PanY = 0;
    Distance = -height / 8.0;
    AngleX = -90;
    AngleY = 0;
    AngleZ = 0;
    SetDefaults();
    SetupFabricLighting();
    FitZoomToCounts();
  } catch (...) {
    // The view is initialised whatever failed: later calls work on what exists.
  }
  Initialised = true;
}

void TFabric3DPanel::SetDefaults() {
  WeaveEnds = 4;
  WeavePicks = 4;
  Weave.assign(4, std::vector<std::uint8_t>(4, 0));
  // A cell is 1 when exactly one of its row and column is odd, which makes a plain weave: row 0
  // reads 0 1 0 1 and row 1 reads 1 0 1 0.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) Weave[r][c] = ((r % 2 == 0) != (c % 2 == 0)) ? 1 : 0;
  WarpColorIdx.assign(4, 0);
  WeftColorIdx.assign(4, 0);
  Layout = TYarnLayout{};
  Pile.PileEnds.assign(4, false);
  Pile.PilePicks.assign(4, false);
  Pile.PileHeights = {3};
  std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> channel(0, 254);
  for (int i = 0; i < 16; ++i) {
    TProprieteFil p;
    p.ColorIndex = i;
    p.Colour = {channel(random) / 255.0f, channel(random) / 255.0f, channel(random) / 255.0f, 1.0f};
    WarpProps[i] = p;
    WeftProps[i] = p;
  }
  Separation = 3.0f;
  StartEnd = StartPick = 0;
  Sides = 8;
  Subdivisions = 10;
  LayerMode = 0;
  LayerSetting = 0;
  WarpShown = WeftShown = 8;
  if (TGLCallTable* gl = GLCalls(); gl && Context) {
    gl->MatrixMode(gl::Projection);
    gl->LoadIdentity();
    gl->Perspective(FieldOfView, Height > 0 ? static_cast<double>(Width) / Height : 1.0, NearDepth, FarDepth);
    // ModelView must be the mode left selected, because Render calls LoadIdentity and the
    // transforms without choosing a matrix. Resize ends its projection change the same way.
    gl->MatrixMode(gl::ModelView);
    gl->LoadIdentity();
    gl->Enable(gl::DepthTest);
  }
}

void TFabric3DPanel::SetupFabricLighting() {
  TGLCallTable* gl = GLCalls();
  if (!gl || !Context) return;
  const float material[4] = {0.933f, 0.878f, 0.384f, 1.0f};
  gl->Materialfv(gl::FrontAndBack, gl::Ambient, material);
  gl->Materialfv(gl::FrontAndBack, gl::Diffuse, material);
  // A light at that point (w = 1), in front of the sample.
  const float position[4] = {0, 0, -10, 1};
  const float ambient[4] = {0.5f, 0.5f, 0.5f, 1};
  const float white[4] = {1, 1, 1, 1};
  // GL transforms a light position by the model-view matrix current at this call. SetDefaults has
  // just left the identity there, so the light stays fixed relative to the eye while the sample
  // turns beneath it.
  gl->Lightfv(gl::Light0, gl::Position, position);
  gl->Lightfv(gl::Light0, gl::Ambient, ambient);
  gl->Lightfv(gl::Light0, gl::Diffuse, white);
  gl->Lightfv(gl::Light0, gl::Specular, white);
  gl->Enable(gl::Lighting);
  gl->Enable(gl::Light0);
}

// The window is centred on zero with integer halves, so a width of 801 gives -400..400.
// VisitSketch tests segments against it and BuildFabric hands it to the yarn build.
void TFabric3DPanel::RecentreWindow() {
  ViewXMin = -(Width / 2);
  ViewXMax = Width / 2;
  ViewYMin = -(Height / 2);
  ViewYMax = Height / 2;
}

void TFabric3DPanel::Resize(int width, int height) {
  if (!Initialised) return;
  Width = width;
  Height = height;
  // Viewport and matrix calls act on whichever context is current, so this one has to be selected
  // before them.
  if (Context) Context->MakeCurrent();
  if (TGLCallTable* gl = GLCalls(); gl && Context) {
    gl->Viewport(width, height);
    gl->MatrixMode(gl::Projection);
    gl->LoadIdentity();
    gl->Perspective(FieldOfView, height > 0 ? static_cast<double>(width) / height : 1.0, NearDepth, FarDepth);
    gl->MatrixMode(gl::ModelView);
    gl->LoadIdentity();
    gl->Enable(gl::DepthTest);
  }
  // A new size also drops whatever shift earlier drags gave the window.
  RecentreWindow();
}

void TFabric3DPanel::MouseDown(TMouseButton, TShiftState, int x, int y) {
  DragStartX = x;
  DragStartY = y;
}

void TFabric3DPanel::MouseMove(TShiftState shift, int x, int y) {
  // LastX and LastY follow every move, with or without a button held, so these are steps since the
  // previous move and not since MouseDown.
  const int dx = x - LastX, dy = y - LastY;
  // The three button tests are independent: with two buttons held both changes apply, each drawing
  // its own frame. Setting Moving before Render is what selects the line sketch.
  if (shift & ssLeft) {
    // One pixel is one degree. Render negates AngleX, so moving the pointer down by 10 adds 10
    // degrees to the turn about x.
    AngleX -= dy;
    AngleY -= dx;
    Moving = true;
    Render();
  }
  if (shift & ssRight) {
    Distance -= dy;
    Moving = true;
    Render();
  }
  if (shift & ssMiddle) {
    // Mouse y grows downwards and GL's y upwards, hence the opposite signs for the two pans.
    PanY -= dy;
    PanX += dx;
    Moving = true;
    Render();
  }
  LastX = x;
  LastY = y;
}

void TFabric3DPanel::MouseUp(TMouseButton button, TShiftState, int x, int y) {
  if (button == mbRight) {
    RecentreWindow();
  } else {
    // The whole drag since MouseDown is added to both ends, so the window keeps its size:
    // -400..400 dragged 50 to the right becomes -350..450. The y limits go the other way because
    // mouse y grows downwards.
    ViewXMin += x - DragStartX;
    ViewXMax += x - DragStartX;
    ViewYMin -= y - DragStartY;
    ViewYMax -= y - DragStartY;
  }
  // Cleared before Render so that the frame ending a drag shows the tubes again.
  Moving = false;
  Render();
}

void TFabric3DPanel::BuildFabric() {
  // A setting other than 1 or 2 counts as 0.
  LayerMode = LayerSetting == 2 ? 2 : LayerSetting == 1 ? 1 : 0;
  if (!Tissu) Tissu = std::make_unique<TTissu>();
  TYarnBuild build;
  build.WarpColorIdx = WarpColorIdx;
  build.WeftColorIdx = WeftColorIdx;
  build.WarpCount = WarpShown;
  build.WeftCount = WeftShown;
  build.Subdivisions = Subdivisions;
  build.Sides = Sides;
  build.StartEnd = StartEnd;
  build.StartPick = StartPick;
  build.ViewXMin = ViewXMin;
  build.ViewXMax = ViewXMax;
  build.ViewYMin = ViewYMin;
  build.ViewYMax = ViewYMax;
  build.AllowTwisted = false;
  build.Layout = Layout;
  // The weave size is written into the build's copy of the layout, leaving the Layout member as it
  // was.
  build.Layout.WeaveWidth = WeaveEnds;
  build.Layout.WeaveHeight = WeavePicks;
  // Paths are computed only when the yarns were built, but a frame is drawn either way.
  if (Tissu->BuildYarns(WarpProps, WeftProps, build))
    Tissu->ComputePaths(LayerMode, Separation, Pile, Weave, StartEnd, StartPick);
  Render();
}

void TFabric3DPanel::Render() {
  // Without its own context current the frame would land in another
  // window's, and the buffers made for it there.
  if (!Context || !Context->MakeCurrent()) return;
  TGLCallTable* gl = GLCalls();
  if (!gl) return;
  gl->ClearColor(0, 0, 0, 1);
  gl->Clear(gl::ColorBufferBit | gl::DepthBufferBit);
  gl->LoadIdentity();
  gl->ShadeModel(gl::Smooth);
  // GL applies these to a vertex in reverse: the turn about z first, then y, then x, and the shift
  // last. PanX, PanY and Distance therefore stay along the screen's axes however the sample is
  // turned. EyeFrame repeats this sequence and must change with it.
  gl->Translatef(static_cast<float>(PanX), static_cast<float>(PanY), static_cast<float>(Distance));
  gl->Rotatef(static_cast<float>(-AngleX), 1, 0, 0);
  gl->Rotatef(static_cast<float>(180 - AngleY), 0, 1, 0);
  gl->Rotatef(static_cast<float>(-AngleZ), 0, 0, 1);
  if (Tissu) {
    if (!Moving) {
      const TEyeFrame eye = EyeFrame();
      Tissu->Draw(false, &eye);
    } else {
      DrawSketch();
    }
  }
  PresentCurrentContext();
}

TEyeFrame TFabric3DPanel::EyeFrame() const {
  // As glRotate turns about a unit axis, by degrees.
  using TRows = std::array<std::array<double, 3>, 3>;
  auto turn = [](double degrees, int axis) {
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    TRows r{};
    // The two other axes are taken in cyclic order so the sine signs match glRotate. Axis 0 gives
    // i = 1, j = 2, with -s in row 1, column 2; axis 1 gives i = 2, j = 0, with -s in row 2,
    // column 0.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r[std::size_t(axis)][std::size_t(axis)] = 1;
    r[std::size_t(i)][std::size_t(i)] = r[std::size_t(j)][std::size_t(j)] = c;
    r[std::size_t(i)][std::size_t(j)] = -s;
    r[std::size_t(j)][std::size_t(i)] = s;
    return r;
  };
  auto times = [](const TRows& a, const TRows& b) {
    TRows r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
  };
  const TRows turned = times(times(turn(-AngleX, 0), turn(180 - AngleY, 1)), turn(-AngleZ, 2));
  TEyeFrame eye;
  const double shift[3] = {PanX, PanY, Distance};
  for (std::size_t i = 0; i < 3; ++i) {
    // Stored row by row, four entries to a row, with the shift as the fourth.
    for (std::size_t j = 0; j < 3; ++j) eye.ModelView[i * 4 + j] = turned[i][j];
    eye.ModelView[i * 4 + 3] = shift[i];
  }
  eye.Near = NearDepth;
  // The projection's field of view high, as wide as the frame.
  const double high = NearDepth * std::tan(FieldOfView / 2 * std::numbers::pi / 180);
  const double wide = high * (Height > 0 ? static_cast<double>(Width) / Height : 1.0);
  // Distance from the centre of the near plane to its corner. For an 800 by 600 view, high is 0.5
  // * tan(22.5 degrees) = 0.207 and wide is 0.276, so the reach is about 0.345.
  eye.NearReach = std::hypot(high, wide);
  return eye;
}

void TFabric3DPanel::VisitSketch(bool wefts, const std::function<void(const std::array<float, 4>&)>& yarn,
                                 const std::function<void(const TModelPoint&, const TModelPoint&, bool)>& segment) const {
  auto family = [&](const TFilList& yarns, int first, int last, const std::vector<std::uint8_t>& idx,
                    const TYarnRecords& props, bool isWarp) {
    // The colour list is read before it is wrapped, so an empty one has to leave here; that family
    // is then not sketched.
    if (idx.empty()) return;
    // k counts from the first yarn visited, not from yarn 0, so the first colour index always
    // falls on the first yarn shown.
    std::size_t k = 0;
    for (int i = std::max(0, first); i <= last && i < static_cast<int>(yarns.size()); ++i) {
      const TFil& y = *yarns[i];
      // The mask keeps the index within the 16 records: 17 uses record 1.
      std::array<float, 4> c = props[idx[k] & 15].Colour;
      c[3] = 1.0f;
      // Advanced before the short-yarn test below, so a yarn with fewer than two points still uses
      // up its colour and the later ones keep theirs.
      if (++k >= idx.size()) k = 0;
      const int n = std::min<int>(y.ControlPointCount, static_cast<int>(y.ControlPoints.size()));
      if (n < 2) continue;
      yarn(c);
      for (int s = 0; s + 1 < n; ++s) {
        const TModelPoint& a = y.ControlPoints[s];
        const TModelPoint& b = y.ControlPoints[s + 1];
        const double along = isWarp ? a.z : a.x;
        // Only the segment's first point is tested, and strictly, so a segment may reach past the
        // window's edge. Warps are measured along z against the Y limits, wefts along x against
        // the X limits.
        segment(a, b, isWarp ? (ViewYMin < along && along < ViewYMax) : (ViewXMin < along && along < ViewXMax));
      }
    }
  };
  if (!wefts)
    family(Tissu->WarpYarns, Tissu->FirstWarp, Tissu->LastWarp, WarpColorIdx, WarpProps, true);
  else
    family(Tissu->WeftYarns, Tissu->FirstWeft, Tissu->LastWeft, WeftColorIdx, WeftProps, false);
}

void TFabric3DPanel::BuildSketch() {
  sketch_.Clear();
  try {
    // One primitive of lines a yarn draws what a primitive a segment drew.
    for (bool wefts : {false, true}) {
      // Warps must be visited before wefts, as EndWarps marks the boundary between them in the
      // mesh.
      VisitSketch(
          wefts,
          [&](const std::array<float, 4>& c) {
            sketch_.BeginYarn(c);
            sketch_.BeginPrimitive(gl::Lines);
          },
          [&](const TModelPoint& a, const TModelPoint& b, bool inside) {
            if (!inside) return;
            for (const TModelPoint* p : {&a, &b}) {
              TSommet v;
              v.x = static_cast<float>(p->x);
              v.y = static_cast<float>(p->y);
              v.z = static_cast<float>(p->z);
              // Lines take their vertices in pairs, so an inner control point is added once for
              // each segment it joins: five points in the window make four segments and eight
              // vertices.
              sketch_.AddIndex(sketch_.AddVertex(v));
            }
          });
      if (!wefts) sketch_.EndWarps();
    }
    sketch_.Finish();
  } catch (const std::bad_alloc&) {
    sketch_.Clear();  // drawn line by line instead
  }
}

void TFabric3DPanel::DrawSketch() {
  TGLCallTable* gl = GLCalls();
  if (Tissu->UseVertexBuffers) {
    // The key has to hold everything VisitSketch reads: the yarns through Tissu and its
    // Generation, the window, the colour indices and the colours. An input added there but not
    // here would leave an outdated sketch on screen.
    TSketchKey key{Tissu.get(), Tissu->Generation, ViewXMin, ViewXMax, ViewYMin, ViewYMax, WarpColorIdx, WeftColorIdx,
                   {}, {}};
    for (std::size_t i = 0; i < 16; ++i) {
      key.WarpColours[i] = WarpProps[i].Colour;
      key.WeftColours[i] = WeftProps[i].Colour;
    }
    if (sketchKey_ != key) {
      // Stored before building, so a build that ran out of memory is not tried again on every
      // frame of the drag, only once the key changes.
      sketchKey_ = key;
      BuildSketch();
    }
    if (sketch_.Ready()) {
      sketch_.Draw();
      return;
    }
  }
  // Each segment on its own, in the colour set again for each.
  std::array<float, 4> colour{};
  for (bool wefts : {false, true})
    VisitSketch(
        wefts, [&](const std::array<float, 4>& c) { colour = c; },
        [&](const TModelPoint& a, const TModelPoint& b, bool inside) {
          gl->Materialfv(gl::Front, gl::Diffuse, colour.data());
          gl->Materialfv(gl::Front, gl::Ambient, colour.data());
          if (!inside) return;
          gl->Begin(gl::Lines);
          gl->Vertex3f(a.x, a.y, -a.z);
          gl->Vertex3f(b.x, b.y, -b.z);
          gl->End();
        });
}

void TFabric3DPanel::SetWeave(const TWeaveMatrix& weave, int ends, int picks) {
  WeaveEnds = std::max(1, ends);
  WeavePicks = std::max(1, picks);
  // Cells the given matrix lacks stay 0 and those beyond ends or picks are dropped. The new weave
  // reaches the yarn paths at the next BuildFabric.
  Weave.assign(WeavePicks, std::vector<std::uint8_t>(WeaveEnds, 0));
  for (int r = 0; r < WeavePicks && r < static_cast<int>(weave.size()); ++r)
    for (int c = 0; c < WeaveEnds && c < static_cast<int>(weave[r].size()); ++c) Weave[r][c] = weave[r][c];
}

void TFabric3DPanel::SetWarpYarnColor(std::uint32_t colour, int index) {
  // An index outside 0..15 is ignored. No frame is drawn here.
  if (index >= 0 && index < 16) WarpProps[index].Colour = ColourOf(colour);
}

void TFabric3DPanel::SetWeftYarnColor(std::uint32_t colour, int index) {
  if (index >= 0 && index < 16) WeftProps[index].Colour = ColourOf(colour);
}

void TFabric3DPanel::SetWarpColorIndices(const std::vector<std::int32_t>& indices, int count) {
  // A negative count becomes 0 and a large one stops at the list's length. An empty result leaves
  // the warps out of the sketch.
  count = std::clamp<int>(count, 0, static_cast<int>(indices.size()));
  WarpColorIdx.assign(count, 0);
  // Only the low byte is kept, and VisitSketch later masks it to four bits: 300 is stored as 44
  // and picks record 12.
  for (int i = 0; i < count; ++i) WarpColorIdx[i] = static_cast<std::uint8_t>(indices[i] & 0xFF);
  Render();
}

void TFabric3DPanel::SetWeftColorIndices(const std::vector<std::int32_t>& indices, int count) {
  count = std::clamp<int>(count, 0, static_cast<int>(indices.size()));
  WeftColorIdx.assign(count, 0);
  for (int i = 0; i < count; ++i) WeftColorIdx[i] = static_cast<std::uint8_t>(indices[i] & 0xFF);
  Render();
}

void TFabric3DPanel::ShowFrontSide() {
  AngleX = -90;
  AngleY = 0;
  AngleZ = 0;
  Render();
}

void TFabric3DPanel::ShowBackSide() {
  AngleX = -90;
  AngleY = 0;
  // The back view differs from the front only by this half turn; pan and distance are kept in
  // both.
  AngleZ = 180;
  Render();
}

void TFabric3DPanel::RotateFabric(bool fast) {
  for (int i = 0; i < 36; ++i) {
    AngleX = -90;
    AngleY = 0;
    // 36 steps of 5 degrees add 180, so a turn begun at the front view ends at the angles of
    // ShowBackSide, and a second turn carries on from there.
    AngleZ += 5;
    if (fast) Moving = true;
    Render();
  }
  // The steps of a fast turn are sketched, so the last Render is needed to bring the tubes back.
  if (fast) Moving = false;
  Render();
}

void TFabric3DPanel::FitZoom(int ends, int picks) {
  if (ends <= 0 || picks <= 0 || Width <= 0 || Height <= 0) return;
  // Pixels available per yarn, with the counts widened by a fifth as a margin; the tighter
  // direction wins. At 800 by 600 with 8 ends and 8 picks this is min(83.3, 62.5) = 62.5, giving a
  // Distance of about -13.55. Doubling both counts doubles the distance.
  const double fit = std::min(Width / (ends * 1.2), Height / (picks * 1.2));
  if (fit > 0) Distance = -847 / fit;
}

void TFabric3DPanel::ZoomIn() {
  // Halving keeps the sign, so repeated steps approach the viewpoint without passing it, and
  // ZoomOut undoes one step.
  Distance /= 2;
  Render();
}

void TFabric3DPanel::ZoomOut() {
  Distance *= 2;
  Render();
}
