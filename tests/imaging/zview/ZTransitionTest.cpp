/*
 * Checks the frame timing and geometry of picture transitions, and a full run through a window. A
 * speed yields a list of percentages, and a percentage with an effect yields a source and a
 * destination rectangle for copying the new view over the old one. In a window SetBitmap plays the
 * frames before it returns; a view without a window changes picture at once.
 */
#include <gtest/gtest.h>

#include "ZWindowFakes.h"
#include "imaging/zview/ZTransition.h"

namespace {

TEST(ZTransition, FrameSequencesOfTheThreeSpeeds) {
  auto slow = TransitionFrameSequence(tsSlow);
  ASSERT_EQ(slow.size(), 500u);
  // The values fit step * 100 / count, cut to a whole number and counted from step 1: with 500
  // steps, 1 to 4 give 0 and step 5 gives 1.
  EXPECT_EQ(std::vector<int>(slow.begin(), slow.begin() + 6), (std::vector<int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(slow.back(), 100);
  auto normal = TransitionFrameSequence(tsNormal);
  ASSERT_EQ(normal.size(), 100u);
  EXPECT_EQ(normal.front(), 1);
  auto fast = TransitionFrameSequence(tsFast);
  ASSERT_EQ(fast.size(), 20u);
  EXPECT_EQ(fast.front(), 5);
  EXPECT_EQ(fast.back(), 100);
}

TEST(ZTransition, FrameRectanglesAtHalfway) {
  struct { TTransEffect effect; TRect source, dest; } cases[] = {
      {trLStretch, {0, 0, 200, 100}, {0, 0, 100, 100}},
      {trRStretch, {0, 0, 200, 100}, {100, 0, 200, 100}},
      {trTStretch, {0, 0, 200, 100}, {0, 0, 200, 50}},
      {trBStretch, {0, 0, 200, 100}, {0, 50, 200, 100}},
      {trLSlide, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {trBSlide, {0, 50, 200, 100}, {0, 50, 200, 100}}};
  // A stretch squeezes the whole source into half the area, while a slide copies a half-size part
  // at its own scale.
  for (auto c : cases) {
    TRect s, d;
    TransitionFrameRects(c.effect, {0, 0, 200, 100}, 50, s, d);
    EXPECT_EQ(s, c.source) << int(c.effect);
    EXPECT_EQ(d, c.dest) << int(c.effect);
  }
}

TEST(ZTransition, RunsItsFramesInsideSetBitmapThroughTheWindow) {
  TBoxFixture f(40, 30);
  auto first = MakePicture(40, 30);
  f.Box.SetBitmap(first.get());
  f.Platform.PaintAll();
  f.View().Transition().Effect = trLStretch;
  f.View().Transition().Speed = tsSlow;
  std::vector<int> seen;
  // Installed after the first picture is in place, so the frames counted belong to the second
  // SetBitmap alone.
  f.Platform.OnFrame = [&] { seen.push_back(f.View().Transition().Progress()); };
  auto next = MakePicture(40, 30);
  f.Box.SetBitmap(next.get());
  ASSERT_EQ(seen.size(), 500u);
  EXPECT_EQ(std::count(seen.begin(), seen.begin() + 5, 0), 4);
  // Once the run ends, progress is back at -1 and the view of the incoming picture is gone.
  EXPECT_EQ(f.View().Transition().Progress(), -1);
  EXPECT_EQ(f.View().Transition().NextView(), nullptr);
  EXPECT_EQ(f.View().Bitmap(), next.get());
}

TEST(ZTransition, DoesNotRunWithoutAScrollingWindow) {
  TZBitmapControl view;  // no window
  view.Transition().Effect = trLStretch;
  auto pic = MakePicture(10, 10);
  view.SetBitmap(pic.get());
  EXPECT_EQ(view.Transition().Progress(), -1);
  EXPECT_EQ(view.Bitmap(), pic.get());
}

TEST(ZTransition, StretchedFrameFillsTheLeftPartWithTheWholeNewView) {
  TZBitmap from, to;
  from.AllocateInMemory(200, 100, pf32bit, true);
  to.AllocateInMemory(200, 100, pf32bit, true);
  // A pixel holds its own column number, so the copy reveals which column it was taken from: 200
  // columns into 100 makes column 99 come from 198.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) reinterpret_cast<std::uint32_t*>(from.Rows()[y])[x] = static_cast<std::uint32_t>(x);
  TRect s, d;
  TransitionFrameRects(trLStretch, {0, 0, 200, 100}, 50, s, d);
  StretchCopy32(from, s, to, d);
  auto px = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(to.Rows()[y])[x]; };
  EXPECT_EQ(px(0, 0), 0u);
  EXPECT_EQ(px(99, 99), 198u);  // every other column of the new view
  EXPECT_EQ(px(100, 0), 0u);    // the old view stays on the right
}

}  // namespace
