/*
 * Checks the solid that shows a profile's RGB gamut in Lab space. BuildGamutSolid samples the RGB
 * cube at 18 levels per channel, converts each sample through the profile and places it in the
 * scene, then joins the cube's six faces with triangles; TGamutScene holds two such solids with
 * axes and markers. The tests cover the mesh layout, the refill on an opacity change and the
 * refusals, and finally compare the vertices with Little CMS. A vertex index stands for the same
 * RGB sample throughout, so the loops here must run in the mesh's order.
 */
#include "colour/GamutSolid.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <lcms2.h>

#include "colour/CMProfile.h"
#include "colour/ColourDifference.h"
#include "colour/GamutScene.h"
#include "colour/StandardProfile.h"

namespace {

// The standard profile in its small form: both directions trilinear grids.
TCMProfile& GamutGridProfile() {
  // Built on the first call and shared by the tests after that, so they must not alter it. The
  // converters are selected after loading, because they depend on what was loaded.
  static TCMProfile p = [] {
    TCMProfile q;
    q.LoadFromBytes(MakeStandardProfileBytes(true, 9), StandardProfileFileName, 0);
    q.SelectConverters();
    return q;
  }();
  return p;
}

// Little CMS doing sRGB to Lab, with the output in doubles so that its own
// rounding does not count: the same sRGB display as TLittleCmsSrgb, its
// primaries scaled by D65/D50 so that D50 Lab lands on our D65-relative Lab.
std::vector<cmsCIELab> GamutLittleCmsLab(const std::vector<std::uint8_t>& rgb) {
  // The profile's white is D50 itself, so Little CMS has no chromatic adaptation left to do and
  // the scaling below is the only one applied.
  const cmsCIExyY* d50 = cmsD50_xyY();
  cmsCIEXYZ d50xyz;
  cmsxyY2XYZ(&d50xyz, d50);
  const double white[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
  const double prim[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
  cmsCIExyYTRIPLE primaries;
  cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
  for (int c = 0; c < 3; ++c) {
    const double x = prim[c][0], y = prim[c][1];
    // Goes from chromaticity to XYZ with Y = 1, then scales X and Z by D50 over D65. Lab divides
    // by D50 later, which leaves the ratio to D65. Y needs no factor, as both whites have Y = 1.
    const double X = x / y * d50xyz.X / white[0], Y = 1.0, Z = (1 - x - y) / y * d50xyz.Z / white[2];
    *p[c] = {X / (X + Y + Z), Y / (X + Y + Z), 1.0};
  }
  // Type 4 takes these as g, a, b, c, d: (a x + b)^g from d upwards and c x below it. With d =
  // 0.04045, byte values up to 10 fall on the straight part.
  const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE srgb = cmsCreateRGBProfile(d50, &primaries, curves);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // The three entries share one curve, so it is freed once; the profile keeps its own copy.
  cmsFreeToneCurve(curve);
  // Without the flag Little CMS may replace the exact steps with a precalculated table, and its
  // error would count in the comparison.
  cmsHTRANSFORM t =
      cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  std::vector<cmsCIELab> out(rgb.size() / 3);
  // The last argument counts pixels, not bytes, which is why out has a third of the size of rgb.
  cmsDoTransform(t, rgb.data(), out.data(), static_cast<cmsUInt32Number>(out.size()));
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return out;
}

}  // namespace

TEST(GamutSolid, MeshHasTheCubesSamplesAndSixFacesInDrawingOrder) {
  TGamutMesh mesh;
  // The sizes follow from 18 levels per channel: 18³ = 5832 vertices, and 6 faces of 17 x 17 cells
  // with 2 triangles each make 3468.
  ASSERT_EQ(BuildGamutSolid(&GamutGridProfile(), mesh, 1.0f), TGamutBuildResult::Built);
  EXPECT_EQ(mesh.Vertices.size(), 5832u);
  EXPECT_EQ(mesh.Colours.size(), 5832u);
  EXPECT_EQ(mesh.Normals.size(), 5832u);
  ASSERT_EQ(mesh.Triangles.size(), 3468u);

  struct {
    int r, g, b;
    std::uint32_t index;
  } indexCases[] = {{0, 0, 0, 0}, {17, 17, 17, 5831}, {3, 5, 7, 1069}};
  for (const auto& c : indexCases) {
    // Red varies slowest and blue fastest: 3 * 324 + 5 * 18 + 7 = 1069.
    EXPECT_EQ(GamutVertexIndex(c.r, c.g, c.b), c.index);
    // The sample of that index is R = 15 r, G = 15 g, B = 15 b.
    const auto& colour = mesh.Colours[c.index];
    EXPECT_FLOAT_EQ(colour[0], c.r * 15 / 255.0f);
    EXPECT_FLOAT_EQ(colour[1], c.g * 15 / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], c.b * 15 / 255.0f);
  }

  // Face B = 0 at r = g = 0: (1,0,0) (0,0,0) (1,1,0) and (1,1,0) (0,0,0) (0,1,0).
  EXPECT_EQ(mesh.Triangles[0], (TGamutTriangle{324, 0, 342}));
  EXPECT_EQ(mesh.Triangles[1], (TGamutTriangle{342, 0, 18}));
  // Then face B = 17: (0,0,17) (1,0,17) (1,1,17).
  EXPECT_EQ(mesh.Triangles[2], (TGamutTriangle{17, 341, 359}));
  // The R faces follow all 17 x 34 x 4 B and G triangles; R = 0 comes first,
  // then face R = 17: (17,0,1) (17,0,0) (17,1,1) and (17,1,1) (17,0,0) (17,1,0).
  EXPECT_EQ(mesh.Triangles[2312], (TGamutTriangle{0, 1, 19}));
  EXPECT_EQ(mesh.Triangles[2314], (TGamutTriangle{5509, 5508, 5527}));
  EXPECT_EQ(mesh.Triangles[2315], (TGamutTriangle{5527, 5508, 5526}));

  // Every vertex is used and every index is in range.
  std::vector<int> used(5832);
  for (const auto& t : mesh.Triangles)
    for (auto v : t) {
      // Has to come before the count: an index out of range ends the test here instead of writing
      // past the end of used.
      ASSERT_LT(v, 5832u);
      ++used[v];
    }
  int unused = 0;
  for (int ri = 0; ri < 18; ++ri)
    for (int gi = 0; gi < 18; ++gi)
      for (int bi = 0; bi < 18; ++bi) {
        // Inner samples stay in the vertex list although no triangle uses them, which keeps the
        // index formula valid for the whole cube. They number 4096, leaving 1736 on the surface.
        const bool surface = ri == 0 || ri == 17 || gi == 0 || gi == 17 || bi == 0 || bi == 17;
        if (!used[GamutVertexIndex(ri, gi, bi)]) ++unused;
        EXPECT_EQ(used[GamutVertexIndex(ri, gi, bi)] > 0, surface);
      }
  EXPECT_EQ(unused, 16 * 16 * 16);
}

TEST(GamutSolid, LabGoesToItsScenePosition) {
  struct {
    float L, a, b;
    TScenePoint at;
  } cases[] = {{50, 20, -30, {-2, 0, -3}}, {0, 0, 0, {0, -10, 0}}, {100, -128, 128, {12.8f, 10, 12.8f}}};
  for (const auto& c : cases) {
    // X = -a / 10, Y = L / 5 - 10 and Z = b / 10, so L = 50 lies at height 0 and positive a goes
    // to negative X.
    const TScenePoint p = LabToScenePosition(c.L, c.a, c.b);
    EXPECT_FLOAT_EQ(p.X, c.at.X);
    EXPECT_FLOAT_EQ(p.Y, c.at.Y);
    EXPECT_FLOAT_EQ(p.Z, c.at.Z);
  }
  // The marker of the same colour sits there and shows.
  TGamutScene scene;
  EXPECT_FALSE(scene.Marker1.Visible);
  scene.ShowMarker1(50, 20, -30);
  EXPECT_TRUE(scene.Marker1.Visible);
  EXPECT_FALSE(scene.Marker2.Visible);
  EXPECT_EQ(scene.Marker1.Position, (TScenePoint{-2, 0, -3}));
}

TEST(GamutSolid, OpacityChangeRefillsColoursAndKeepsTheTriangleList) {
  TGamutScene scene;
  EXPECT_TRUE(scene.Axes.empty());
  ASSERT_EQ(scene.BuildSolid(&GamutGridProfile(), 1, 1.0f), TGamutBuildResult::Built);
  ASSERT_EQ(scene.Axes.size(), 3u);
  EXPECT_EQ(scene.Axes[1].From, (TScenePoint{-12.8f, 0, 0}));
  const std::vector<TGamutTriangle> before = scene.Solid1.Triangles;
  // The address is kept as well as a copy of the content: together they show that the refill
  // neither changed the triangle list nor allocated it anew.
  const auto* storage = scene.Solid1.Triangles.data();
  const std::vector<TScenePoint> vertices = scene.Solid1.Vertices;

  EXPECT_EQ(scene.BuildSolid(&GamutGridProfile(), 1, GamutOpacity(10)), TGamutBuildResult::Refilled);
  ASSERT_EQ(scene.Solid1.Triangles.size(), before.size());
  EXPECT_EQ(scene.Solid1.Triangles.data(), storage);
  EXPECT_EQ(std::memcmp(scene.Solid1.Triangles.data(), before.data(), before.size() * sizeof(TGamutTriangle)), 0);
  EXPECT_EQ(scene.Solid1.Vertices, vertices);
  ASSERT_EQ(scene.Solid1.Colours.size(), 5832u);
  // Opacity 10 of 25 gives 0.4. The assertion stops at the first wrong colour rather than
  // reporting thousands.
  for (const auto& c : scene.Solid1.Colours) ASSERT_FLOAT_EQ(c[3], 0.4f);
  EXPECT_FLOAT_EQ(GamutOpacity(0), 0.0f);
  EXPECT_FLOAT_EQ(GamutOpacity(25), 1.0f);
  EXPECT_TRUE(scene.Solid2.Empty());
}

TEST(GamutSolid, ProfilesWithoutASolidBuildNothing) {
  TCMProfile mode2;
  mode2.LoadFromBytes(MakeStandardProfileBytes(true, 5), StandardProfileFileName, 0);
  // The mode is changed, and the grid below dropped, before the converters are selected, so the
  // selection sees the altered profile.
  mode2.Mode = 2;
  mode2.SelectConverters();
  TCMProfile labOnly;
  labOnly.LoadFromBytes(MakeStandardProfileBytes(true, 5), StandardProfileFileName, 0);
  labOnly.RGBToLabGrid.reset();
  labOnly.SelectConverters();

  struct {
    const TCMProfile* profile;
    TGamutBuildResult result;
  } cases[] = {{nullptr, TGamutBuildResult::NoProfile},
               {&mode2, TGamutBuildResult::NoSolid},
               {&labOnly, TGamutBuildResult::NoRGBToLab}};
  for (const auto& c : cases) {
    TGamutScene scene;
    EXPECT_EQ(scene.BuildSolid(c.profile, 1, 1.0f), c.result);
    EXPECT_TRUE(scene.Solid1.Vertices.empty());
    EXPECT_TRUE(scene.Solid1.Triangles.empty());
    EXPECT_TRUE(scene.Axes.empty());
  }
  // An existing solid is left as it was.
  TGamutMesh mesh;
  ASSERT_EQ(BuildGamutSolid(&GamutGridProfile(), mesh, 0.5f), TGamutBuildResult::Built);
  const auto vertices = mesh.Vertices;
  // Asks for opacity 1 on a mesh built with 0.5. Finding 0.5 afterwards shows that the profile is
  // refused before anything in the mesh is written.
  EXPECT_EQ(BuildGamutSolid(&mode2, mesh, 1.0f), TGamutBuildResult::NoSolid);
  EXPECT_EQ(mesh.Vertices, vertices);
  EXPECT_FLOAT_EQ(mesh.Colours[0][3], 0.5f);
}

TEST(GamutSolid, DefaultDisplayProfileSolidLiesWithinOneDeltaE00OfLittleCms) {
  const auto path = FindStandardProfile();
  ASSERT_TRUE(path.has_value()) << "the build made no standard profile";
  const auto profile = TCMProfile::CreateFromFile(*path);
  ASSERT_NE(profile, nullptr);
  profile->SelectConverters();
  TGamutMesh mesh;
  ASSERT_EQ(BuildGamutSolid(profile.get(), mesh, 1.0f), TGamutBuildResult::Built);

  std::vector<std::uint8_t> rgb;
  // Red outermost and blue innermost, as in GamutVertexIndex, so that lab[i] and mesh.Vertices[i]
  // belong to the same sample.
  for (int ri = 0; ri < 18; ++ri)
    for (int gi = 0; gi < 18; ++gi)
      for (int bi = 0; bi < 18; ++bi)
        for (int v : {ri, gi, bi}) rgb.push_back(static_cast<std::uint8_t>(v * 15));
  const std::vector<cmsCIELab> lab = GamutLittleCmsLab(rgb);
  ASSERT_EQ(lab.size(), 5832u);
  float worst = 0;
  for (std::size_t i = 0; i < lab.size(); ++i) {
    const float L = static_cast<float>(lab[i].L), a = static_cast<float>(lab[i].a), b = static_cast<float>(lab[i].b);
    const TScenePoint p = mesh.Vertices[i];
    // Undoes LabToScenePosition: the point (-2, 0, -3) gives back L = 50, a = 20, b = -30.
    const float ourL = (p.Y + 10.0f) * 5.0f, ourA = -p.X * 10.0f, ourB = p.Z * 10.0f;
    const float dE = DeltaE2000(L, a, b, ourL, ourA, ourB, 1, 1, 1);
    worst = std::max(worst, dE);
    EXPECT_LE(dE, 1.0f) << "sample " << i << ": ours " << ourL << " " << ourA << " " << ourB << ", Little CMS " << L
                        << " " << a << " " << b;
  }
  // Puts the largest difference into the test report even when every sample passes.
  RecordProperty("WorstDeltaE00", std::to_string(worst));
}
