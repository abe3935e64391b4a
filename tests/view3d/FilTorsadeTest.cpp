/*
 * Checks the geometry of a yarn twisted from several strands: where each strand's path lies
 * relative to the yarn's own path, how the section is divided by share, and how the pitch turns
 * the strands along the way. Strands fills a property record, Built draws a yarn from it on a
 * straight warp, and Offset measures one strand against the yarn's centre line. Each test seeds
 * the view's random generator before building, so its yarn comes out the same on every run.
 */
#include "view3d/FilTorsade.h"

#include <gtest/gtest.h>

#include "YarnFixtures.h"

namespace {

TProprieteFil Strands(std::vector<int> shares, int pitch = 5) {
  TProprieteFil p;
  p.Twisted = true;
  p.StrandCount = static_cast<int>(shares.size());
  p.TwistPitch = pitch;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    p.Strands[i].Share = shares[i];
    p.Strands[i].Ratio = 0;
    p.Strands[i].ColorIndex = static_cast<int>(i);
  }
  return p;
}

std::unique_ptr<TFilTorsade> Built(const TProprieteFil& p) {
  auto y = WarpWithPoints<TFilTorsade>(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, p);
  y->Draw({1, 1, 1, 1});
  return y;
}

TModelPoint Offset(const TFilTorsade& y, int strand) {
  return ModelPointSub(y.Strands[strand].Slots[1], y.Path[1]);
}

}  // namespace

TEST(FilTorsade, TwoEqualStrandsWindOppositeEachOtherWithoutACore) {
  SeedView3DRandom(11);
  auto y = Built(Strands({50, 50}));
  EXPECT_EQ(y->CoreStrand, -1);
  const TModelPoint a = Offset(*y, 0), b = Offset(*y, 1);
  EXPECT_NEAR(a.x, -b.x, 1e-6);
  EXPECT_NEAR(a.y, -b.y, 1e-6);
  // Each strand holds half the section: pi a b = pi HT HW / 2.
  EXPECT_NEAR(y->Props.Strands[0].A * y->Props.Strands[0].B, 0.5, 1e-12);
  // Half the section as a circle has radius sqrt(0.5), about 0.707. The centre therefore sits 1 -
  // 0.707 = 0.293 out, which makes the strand touch the edge of the unit section from inside.
  EXPECT_NEAR(ModelPointLength(a), 1 - std::sqrt(0.5), 1e-6);
  EXPECT_EQ(y->StrandColors, (std::vector<int>{0, 1}));
}

TEST(FilTorsade, TheLargestStrandIsAStraightCoreAndTheOthersShareTheCircle) {
  SeedView3DRandom(12);
  auto y = Built(Strands({60, 20, 20}));
  EXPECT_EQ(y->CoreStrand, 0);
  EXPECT_EQ(y->Strands[0].Slots[1], y->Path[1]);
  EXPECT_EQ(y->Strands[0].Slots[0], y->Path[0]);
  const TModelPoint a = Offset(*y, 1), b = Offset(*y, 2);
  EXPECT_NEAR(a.x, -b.x, 1e-6);
  EXPECT_NEAR(a.y, -b.y, 1e-6);
  // Ratio 0 read as a circle, and the record says so.
  EXPECT_EQ(y->Props.Strands[1].Ratio, 1.0);
  EXPECT_EQ(y->Strands[1].Vertices.size(), static_cast<std::size_t>(y->PathCount) * 9 + 2);
}

TEST(FilTorsade, NoTwistKeepsEachStrandAtOneAngleAlongThePath) {
  SeedView3DRandom(13);
  auto y = Built(Strands({50, 50}, 0));
  const TModelPoint first = ModelPointSub(y->Strands[0].Slots[1], y->Path[1]);
  const TModelPoint last = ModelPointSub(y->Strands[0].Slots[2], y->Path[y->PathCount]);
  EXPECT_NEAR(first.x, last.x, 1e-9);
  EXPECT_NEAR(first.y, last.y, 1e-9);

  // The same seed repeats the random draws of the untwisted yarn, so a difference at the far end
  // comes from the pitch alone.
  SeedView3DRandom(13);
  auto twisted = Built(Strands({50, 50}, 5));
  const TModelPoint end = ModelPointSub(twisted->Strands[0].Slots[2], twisted->Path[twisted->PathCount]);
  EXPECT_GT(std::abs(end.x - first.x) + std::abs(end.y - first.y), 1e-3);
}
