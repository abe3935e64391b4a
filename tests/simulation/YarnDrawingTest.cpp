/*
 * Pins down how yarns are drawn into a band: which crossings count as floats, how float pieces are
 * shaded and cut to a tip, and which pixels the drawing passes write. The float rules are tested
 * on small hand-written matrices, the shaping on solid 6 x 6 pieces whose result can be listed.
 * TFloatFixture then supplies pictures, placements and layers for whole passes of TYarnDrawing.
 * The last two tests compare fast paths, threaded drawing and block-wise replay with wide vectors,
 * with plain drawing pixel by pixel.
 */
#include "simulation/YarnDrawing.h"

#include <gtest/gtest.h>

#include <memory>

#include "SimulationTestSupport.h"
#include "simulation/CrossingComposition.h"

namespace {

// One row of the truth table, judged at the centre cell m[4], which is pick 1, end 1. A cell of 0
// means warp over, 1 means weft over.
struct TFloatCase {
  const char* name;
  std::uint8_t m[9];  // rows: pick 0 (below), 1, 2 (above); columns: end 0, 1, 2
  bool textured;
  bool warpFloat;
  bool weftFloat;
};

TEST(YarnDrawing, FloatTestsFollowTheCrossingTruthTable) {
  const TFloatCase cases[] = {
      {"warp over, neighbour pick below warp over", {1, 0, 1, 1, 0, 1, 1, 1, 1}, false, true, false},
      {"warp over, neighbour pick above warp over", {1, 1, 1, 1, 0, 1, 1, 0, 1}, false, true, false},
      {"isolated warp crossing", {1, 1, 1, 1, 0, 1, 1, 1, 1}, false, true, false},
      {"warp crossing bound left", {1, 1, 1, 0, 0, 1, 1, 1, 1}, false, false, false},
      {"textured: any warp crossing", {1, 1, 1, 0, 0, 1, 1, 1, 1}, true, true, false},
      {"weft over, left neighbour weft over", {0, 0, 0, 1, 1, 0, 0, 0, 0}, false, false, true},
      {"weft over, right neighbour weft over", {0, 0, 0, 0, 1, 1, 0, 0, 0}, false, false, true},
      {"isolated weft crossing", {0, 0, 0, 0, 1, 0, 0, 0, 0}, false, false, true},
      {"weft crossing bound below", {0, 1, 0, 0, 1, 0, 0, 0, 0}, false, false, false},
      {"textured: any weft crossing", {0, 1, 0, 0, 1, 0, 0, 0, 0}, true, false, true},
  };
  // Warp case "bound left": the centre and m[3] are both 0, so the end to the left is also on top
  // and there is no float. The same cells with textured set do give one, since the neighbours then
  // no longer matter.
  for (const auto& c : cases) {
    TCrossingMatrix m;
    BuildCrossings(m, std::vector<std::uint8_t>(c.m, c.m + 9), 3, 3);
    EXPECT_EQ(WarpFloatAt(m, c.textured, 1, 1), c.warpFloat) << c.name;
    EXPECT_EQ(WeftFloatAt(m, c.textured, 1, 1), c.weftFloat) << c.name;
  }
}

TEST(YarnDrawing, FirstEndIsItsOwnLeftNeighbourAndFirstPickLooksOneRepeatUp) {
  // 2 picks x 2 ends: row 0 {0, 1}, row 1 {1, 1}. Pick -1 is row 1.
  TCrossingMatrix m;
  // Cells are listed row by row, cells[p * ends + e], so the first two belong to pick 0.
  BuildCrossings(m, {0, 1, 1, 1}, 2, 2);
  // Warp over at (0, 0), weft over above and below, and end 0 is its own
  // left neighbour (warp over): bound on both sides, not isolated.
  EXPECT_FALSE(WarpFloatAt(m, false, 0, 0));
  EXPECT_TRUE(WeftFloatAt(m, false, 1, 0));
  EXPECT_FALSE(PrevEndWarpFloat(m, 0, 0));
}

// The cast keeps the low byte, which is where LabPixel puts L.
std::vector<std::uint8_t> Lightnesses(const TDibImage& d, int y) {
  std::vector<std::uint8_t> v;
  for (int x = 0; x < d.GetWidth(); ++x) v.push_back(std::uint8_t(PixelAt(d, x, y)));
  return v;
}
// Gives 1 where alpha is exactly 255 and 0 for any lower value; the shift binds tighter than the
// comparison.
std::vector<int> Opaque(const TDibImage& d, int y) {
  std::vector<int> v;
  for (int x = 0; x < d.GetWidth(); ++x) v.push_back(PixelAt(d, x, y) >> 24 == 255);
  return v;
}

TEST(YarnDrawing, LeftTipProfileAndCutOnSixBySix) {
  TDibImage piece;
  FillSolid(piece, 6, 6, LabPixel(100, 128, 128));
  ShapeFloatLeftTip(piece);
  // From the left edge the lightness climbs 5 a column to 115, then drops 15 a column to 85.
  EXPECT_EQ(Lightnesses(piece, 2), (std::vector<std::uint8_t>{100, 105, 110, 115, 100, 85}));
  // The tip sits at row H div 3 = 2 of the left edge.
  EXPECT_EQ(Opaque(piece, 2), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  // The cut deepens with distance from the tip row: row 0 is two rows away and loses one column,
  // row 5 is three away and loses two.
  EXPECT_EQ(Opaque(piece, 0), (std::vector<int>{0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Opaque(piece, 5), (std::vector<int>{0, 0, 1, 1, 1, 1}));
}

TEST(YarnDrawing, RightTipDarkensTowardsTheLeftOnSixBySix) {
  TDibImage piece;
  FillSolid(piece, 6, 6, LabPixel(100, 128, 128));
  ShapeFloatRightTip(piece);
  // The 15 levels of darkening are spread over five column steps, 3 each. The cut mirrors the left
  // tip, taking one column from row 0 and two from row 5, now at the right edge.
  EXPECT_EQ(Lightnesses(piece, 2), (std::vector<std::uint8_t>{85, 88, 91, 94, 97, 100}));
  EXPECT_EQ(Opaque(piece, 0), (std::vector<int>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(Opaque(piece, 5), (std::vector<int>{1, 1, 1, 1, 0, 0}));
}

TEST(YarnDrawing, WarpFloatEndsAreShadedAndPointed) {
  TDibImage piece;
  FillSolid(piece, 6, 6, LabPixel(100, 128, 128));
  ShadeWarpFloatEnds(piece);
  // Shading runs from +15 at row 0 to -15 at row 5. The half step of 7.5 counts as 7 in both
  // directions, giving 107 and 93.
  const std::uint8_t expectedL[6] = {115, 107, 100, 100, 93, 85};
  // Column 2 is cut away in rows 0 and 5, yet its lightness is still checked there: the cut shows
  // in alpha and leaves the shaded L byte in place.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(std::uint8_t(PixelAt(piece, 2, y)), expectedL[y]) << y;
  // The point is at column 6 div 2 = 3, the one pixel left in the first and last rows.
  EXPECT_EQ(Opaque(piece, 0), (std::vector<int>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Opaque(piece, 1), (std::vector<int>{0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Opaque(piece, 3), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Opaque(piece, 5), (std::vector<int>{0, 0, 0, 1, 0, 0}));
  // Too small to shape: unchanged.
  TDibImage thin;
  FillSolid(thin, 3, 6, LabPixel(100, 128, 128));
  ShadeWarpFloatEnds(thin);
  EXPECT_EQ(PixelAt(thin, 0, 0), LabPixel(100, 128, 128));
}

// One weft pick over a 4-end warp, in a 12 x 6 band, with pictures chosen so
// that floats are wider than their drawn sizes.
struct TFloatFixture {
  TDibImage warpPic, weftPic, warpC, weftC, overC;
  TDibImage warpI, weftI, overI;
  std::vector<TPickPlacement> picks;
  std::vector<TEndPlacement> ends;
  std::vector<TSlot> pickSlots, endSlots;
  std::vector<std::uint8_t> pickColours, endColours;
  TCrossingMatrix m;
  // in and t point at the members above, so a copied fixture would still refer to the original's
  // data. Tests may change those members after construction, as PickWithoutWeftDrawsNothing does
  // with pickColours.
  TYarnDrawInputs in;
  TBandTarget t;

  TFloatFixture(const std::vector<std::uint8_t>& matrix, int picksCount) {
    BuildCrossings(m, matrix, picksCount, 4);
    // Index images start as "no yarn", so a pixel that still holds NoYarnIndex was never drawn.
    MakeIndex(warpI, 12, 12);
    MakeIndex(weftI, 12, 12);
    MakeIndex(overI, 12, 12);
    // Yarn pictures are 5 pixels thick against slots of 3, so a centred float piece reaches (5 -
    // 3) / 2 = 1 pixel past its slot on both sides.
    FillSolid(warpPic, 5, 40, LabPixel(50, 128, 128));
    FillSolid(weftPic, 40, 5, LabPixel(200, 128, 128));
    FillSolid(warpC, 12, 12, LabPixel(255, 128, 128));
    FillSolid(weftC, 12, 12, LabPixel(255, 128, 128));
    FillSolid(overC, 12, 12, LabPixel(255, 128, 128));
    for (int p = 0; p < picksCount; ++p) {
      picks.push_back({.Offset = 0, .Top = 3 * p, .Height = 3});
      pickSlots.push_back({.Width = 3});
      pickColours.push_back(0);
    }
    for (int e = 0; e < 4; ++e) {
      ends.push_back({.Offset = 0, .Left = 3 * e, .Left2 = 3 * e, .Width = 3, .Width2 = 3});
      endSlots.push_back({.Width = 3, .DentIndex = e});
      endColours.push_back(0);
    }
    in.WarpPictures[0] = &warpPic;
    in.WeftPictures[0] = &weftPic;
    // Connected after the loops, because push_back may move a vector's storage while it grows.
    in.PickPlacements = picks;
    in.EndPlacements = ends;
    in.PickSlots = pickSlots;
    in.EndSlots = endSlots;
    in.PickColourBytes = pickColours;
    in.EndColourBytes = endColours;
    in.RenderedPickCount = picksCount;
    in.RenderedEndCount = 4;
    in.Crossing = &m;
    t.Warp = {&warpC, &warpI};
    t.Weft = {&weftC, &weftI};
    t.Overhang = {&overC, &overI};
    t.BandWidth = 12;
  }
};

TEST(YarnDrawing, GonflementModeZeroDrawsNoWeftFloats) {
  // Pick 1 floats over ends 0..2; swelling mode 0 leaves it as drawn.
  TFloatFixture f({0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}, 3);
  f.in.GonflementMode = 0;
  TYarnDrawing d(f.in, f.t);
  d.DrawWeftFloats({0, 3});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(IndexAt(f.weftI, x, y), NoYarnIndex);
  // d was built before this change and must follow it, so the mode is read from f.in at drawing
  // time and not kept from construction.
  f.in.GonflementMode = 1;
  d.DrawWeftFloats({0, 3});
  // The 5-pixel float piece centred on pick 1 (rows 3..5) reaches row 2.
  EXPECT_EQ(IndexAt(f.weftI, 4, 2), 1u);
  EXPECT_EQ(PixelAt(f.weftC, 4, 2) >> 24, WeftSlotAlpha(0));
}

TEST(YarnDrawing, PickWithoutWeftDrawsNothing) {
  TFloatFixture f({1, 1, 1, 1}, 1);
  // Colour 255 marks a pick without weft. The matrix has weft over at all four ends, so nothing
  // but this byte can keep the pick from being drawn.
  f.pickColours[0] = 255;
  TYarnDrawing d(f.in, f.t);
  d.DrawWeftYarns({0, 1});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(IndexAt(f.weftI, x, y), NoYarnIndex);
}

TEST(YarnDrawing, WarpFloatsNeedTwoPicksUnlessWarpSwellingIsOn) {
  // End 1 has an isolated warp crossing at pick 1; end 2 floats over picks 2 and 3.
  const std::vector<std::uint8_t> m = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  // Pick 4 would start at row 12, below the 12-row layers, but its cells are all 1 and hold no
  // warp crossing. It is there to close the float of end 2 over picks 2 and 3.
  for (int mode : {1, 0}) {
    TFloatFixture f(m, 5);
    f.in.GonflementMode = mode;
    TYarnDrawing d(f.in, f.t);
    d.DrawWarpFloats({0, 5});
    // The 5-wide piece of end 2 starts one column left of its slot (6..8).
    EXPECT_EQ(IndexAt(f.warpI, 5, 8), 2u) << mode;
    EXPECT_EQ(IndexAt(f.warpI, 4, 8), NoYarnIndex) << mode;
    // End 1's single-pick float only with warp swelling.
    EXPECT_EQ(IndexAt(f.warpI, 2, 4) == 1u, mode == 0) << mode;
  }
}

TEST(YarnDrawing, ThreadedDrawingMatchesSingleThreaded) {
  const std::vector<std::uint8_t> m = {1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1};
  // Two fixtures with equal content, so that the two ways of drawing write to separate layers.
  TFloatFixture a(m, 4), b(m, 4);
  TYarnDrawing da(a.in, a.t), db(b.in, b.t);
  // The four passes run one after another are the reference that the single DrawYarnsThreaded call
  // has to reproduce.
  da.DrawWeftYarns({0, 4});
  da.DrawWarpYarns({0, 4});
  da.DrawWarpFloats({0, 4});
  da.DrawWeftFloats({0, 4});
  TBandWorkerPool pool(2);
  db.DrawYarnsThreaded({0, 4}, true, pool);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(PixelAt(a.warpC, x, y), PixelAt(b.warpC, x, y));
      ASSERT_EQ(PixelAt(a.weftC, x, y), PixelAt(b.weftC, x, y));
      ASSERT_EQ(IndexAt(a.warpI, x, y), IndexAt(b.warpI, x, y));
      ASSERT_EQ(IndexAt(a.weftI, x, y), IndexAt(b.weftI, x, y));
    }
}

TEST(YarnDrawing, ReplayedPiecesInBlocksGiveThePixelsOfDirectDrawing) {
  // Pieces 1 to 9 pixels wide (a warp end is often 2) and 17 to 41 wide (a
  // pick), some stretched, some overlapping, from a source with clear pixels
  // among the opaque ones: replayed a block of 7 rows at a time, with wide
  // vectors or without, they give what drawing them does without.
  const int W = 48, H = 30;
  TDibImage src;
  FillSolid(src, 48, 40, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      PixelRowOf(src, y)[x] = LabPixel(std::uint8_t(5 * x + y), 100, 120, (x * 3 + y) % 7 == 0 ? 0x80 : 0xFF);
  struct TLayers {
    TDibImage c, i;
    TLayers(int w, int h) {
      FillSolid(c, w, h, 0);
      MakeIndex(i, w, h);
    }
  };
  const auto draw = [&](bool wide, bool replay) {
    // The setting outlives this call, so the old value is kept and put back before returning;
    // otherwise it would leak into the next round and into other tests.
    const bool old = UseWideSimulationVectors(wide);
    auto out = std::make_unique<TLayers>(W, H);
    TYarnLayer direct{&out->c, &out->i};
    TBandTarget target;
    target.Warp = direct;
    TYarnBlits blits;
    for (int k = 0; k < 18; ++k) {
      TYarnBlit b;
      b.Layer = &target.Warp;
      b.Source = &src;
      // Worked example, k = 14: 29 pixels wide, stretched to 31. The source rectangles stay inside
      // the 48 x 40 picture.
      b.Sw = k < 10 ? 1 + k % 9 : 17 + 3 * (k - 10);
      b.Dw = k % 5 == 4 ? b.Sw + 2 : b.Sw;
      b.Sx = k % 3, b.Sy = (5 * k) % 11, b.Sh = 20 + k % 4, b.Dh = k % 6 == 5 ? b.Sh + 3 : b.Sh;
      // Some pieces start left of or above the layer, k = 0 at (-2, -1) for instance, so clipping
      // is covered too.
      b.Dx = k < 10 ? 3 * k - 2 : 2 * k - 24, b.Dy = k % 4 - 1;
      b.Alpha = std::uint8_t(WarpSlotAlpha(k % 4));
      b.Index = std::uint16_t(k);
      // Both ways take the pieces in the same order, which matters because they overlap and a
      // later one covers an earlier one. A piece that PrepareYarnBlit turns down is not queued.
      if (!replay) BlitYarnPiece(direct, src, b.Sx, b.Sy, b.Sw, b.Sh, b.Dx, b.Dy, b.Dw, b.Dh, b.Alpha, b.Index);
      else if (PrepareYarnBlit(b)) blits.push_back(std::move(b));
    }
    const TCrossingMatrix m;
    // Blocks begin at rows 0, 7, 14, 21 and 28. The last is cut by the minimum to 2 rows, and
    // pieces of 20 rows or more are split across several blocks.
    for (int r0 = 0; r0 < H && replay; r0 += 7) ReplayYarnBlits(blits, target, m, r0, std::min(H, r0 + 7));
    UseWideSimulationVectors(old);
    return out;
  };
  const auto reference = draw(false, false);
  // All four combinations are compared, including the reference's own, which shows that drawing
  // gives the same result twice.
  for (const bool wide : {false, true})
    for (const bool replay : {false, true}) {
      const auto got = draw(wide, replay);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          ASSERT_EQ(PixelAt(got->c, x, y), PixelAt(reference->c, x, y)) << x << "," << y << wide << replay;
          ASSERT_EQ(IndexAt(got->i, x, y), IndexAt(reference->i, x, y)) << x << "," << y << wide << replay;
        }
    }
}

}  // namespace
