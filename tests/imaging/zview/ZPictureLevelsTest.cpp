#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ZWindowFakes.h"
#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ZPictureLevels.h"

namespace {

// Smooth ramps with a fine texture over them, as a scanned fabric has.
std::unique_ptr<TZDataBitMap> Picture(int type, int w, int h) {
  auto m = std::make_unique<TZDataBitMap>();
  if (type == dt8bit) {
    TPalArray pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2 + 40), 0};
    m->AllocateDataInMemory(w, h, 1, dt8bit, true, pal);
  } else {
    m->AllocateDataInMemory(w, h, 3, dt24bit, true);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int grain = ((x * 7) ^ (y * 13)) & 15;
      std::uint8_t* p = m->Rows()[y];
      if (type == dt8bit) {
        p[x] = std::uint8_t(std::min(255, x * 200 / w + y * 40 / h + grain));
      } else {
        p[3 * x] = std::uint8_t(x * 230 / w + grain);
        p[3 * x + 1] = std::uint8_t(y * 230 / h + grain);
        p[3 * x + 2] = std::uint8_t((x + y) * 100 / (w + h) + 2 * grain);
      }
    }
  return m;
}

struct TFrame {
  std::vector<std::uint8_t> Bytes;
  TRect Drawn;
};

// map drawn by the fixture's view into a fresh buffer of the window's size:
// the window's part from (x, y) of the zoomed picture.
TFrame Render(TBoxFixture& f, TZDataBitMap* map, double sx, double sy, int x = 0, int y = 0) {
  TZBitmap target;
  target.AllocateInMemory(f.Box.ClientWidth(), f.Box.ClientHeight(), pf32bit, true);
  for (int j = 0; j < target.Height(); ++j) std::memset(target.Rows()[j], 0x5A, std::size_t(target.Width()) * 4);
  TRenderResult r = f.View().RenderBitmap(map, {x, y, x + target.Width() - 1, y + target.Height() - 1}, target, sx,
                                          sy, -x, -y);
  TFrame out{{}, r.DrawnRect};
  for (int y = 0; y < target.Height(); ++y)
    out.Bytes.insert(out.Bytes.end(), target.Rows()[y], target.Rows()[y] + std::size_t(target.Width()) * 4);
  return out;
}

// Mean absolute difference a channel over blue, green and red.
double MeanDifference(const TFrame& a, const TFrame& b) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.Bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    sum += std::abs(int(a.Bytes[i]) - int(b.Bytes[i]));
    ++n;
  }
  return n ? sum / double(n) : 0;
}

TEST(ZPictureLevels, SmallScalesStayCloseToTheFullPictureReduced) {
  // The box's own picture is drawn from its levels, a twin of it from itself.
  struct {
    int type;
    double sx, sy;
  } cases[] = {{dt8bit, 0.25, 0.25}, {dt8bit, 0.2, 0.2},     {dt8bit, 0.13, 0.1}, {dt8bit, 0.0625, 0.0625},
               {dt8bit, 0.05, 0.05}, {dt8bit, 1 / 512.0, 1 / 512.0}, {dt24bit, 0.24, 0.24}, {dt24bit, 0.125, 0.125},
               {dt24bit, 0.1, 0.1}, {dt24bit, 0.03, 0.07}};
  for (auto c : cases) {
    TBoxFixture f(300, 200);
    auto pic = Picture(c.type, 1601, 1203), twin = Picture(c.type, 1601, 1203);
    f.Box.SetBitmap(pic.get());
    const TFrame fromLevels = Render(f, pic.get(), c.sx, c.sy), fromPicture = Render(f, twin.get(), c.sx, c.sy);
    EXPECT_GT(f.View().Levels().Bytes(), 0u) << c.sx;
    EXPECT_EQ(fromLevels.Drawn, fromPicture.Drawn) << c.sx;
    // At a power of two (the zoom buttons' scales) a level is drawn one to one: today's bytes.
    if (c.sx == c.sy && std::log2(c.sx) == std::round(std::log2(c.sx))) {
      EXPECT_EQ(fromLevels.Bytes, fromPicture.Bytes) << c.sx;
    }
    EXPECT_LT(MeanDifference(fromLevels, fromPicture), 1.5) << c.type << " " << c.sx << " " << c.sy;
  }
}

TEST(ZPictureLevels, LargerScalesAndKeyedDrawsUseThePictureItself) {
  // Nearest pixels from 1 up, every filter between the first level and 1,
  // and a key colour, which a mean of pixels cannot keep: byte for byte.
  struct {
    TResamplingFilter filter;
    double scale;
    bool keyed;
  } cases[] = {{sfStretch, 1.0, false}, {sfStretch, 2.0, false}, {sfStretch, 3.5, false}, {sfBell, 1.5, false},
               {sfBell, 0.5, false},    {sfBell, 0.3, false},    {sfBell, 0.1, true}};
  for (auto c : cases) {
    TBoxFixture f(300, 200);
    auto pic = Picture(dt8bit, 640, 480), twin = Picture(dt8bit, 640, 480);
    f.Box.SetBitmap(pic.get());
    f.View().SetZoomFilter(c.filter);
    if (c.keyed) {
      f.View().Transparency().SetTranspIndex(3);
      f.View().Transparency().SetMode(tmTranspColor);
    }
    const TFrame a = Render(f, pic.get(), c.scale, c.scale), b = Render(f, twin.get(), c.scale, c.scale);
    EXPECT_EQ(a.Bytes, b.Bytes) << c.scale;
    EXPECT_EQ(f.View().Levels().Bytes(), 0u) << c.scale;
  }
}

TEST(ZPictureLevels, EveryChangeOfThePictureReachesTheLevels) {
  // After a change the box draws what a box that never saw the old pixels draws.
  using TChange = std::function<void(TBoxFixture&, TZDataBitMap&)>;
  const TRect spot{500, 300, 540, 333};
  auto paintSpot = [&](TZDataBitMap& m) {
    for (int y = spot.Top; y <= spot.Bottom; ++y)
      for (int x = spot.Left; x <= spot.Right; ++x) m.Rows()[y][x] = std::uint8_t(255 - m.Rows()[y][x]);
  };
  struct {
    const char* name;
    TChange change;
  } cases[] = {
      {"cells", [&](TBoxFixture& f, TZDataBitMap& m) { paintSpot(m); f.Box.UpdateRect(true, &spot); }},
      {"whole", [&](TBoxFixture& f, TZDataBitMap& m) { paintSpot(m); f.Box.UpdateRect(true, nullptr); }},
      {"modified flag", [&](TBoxFixture&, TZDataBitMap& m) { paintSpot(m); m.SetModified(true); }},
      {"same bitmap again", [&](TBoxFixture& f, TZDataBitMap& m) { paintSpot(m); f.Box.SetBitmap(&m); }},
      {"palette", [](TBoxFixture&, TZDataBitMap& m) {
         TPalArray pal = m.Palette();
         for (auto& e : pal) std::swap(e.Blue, e.Red);
         m.SetPalette(pal);
       }},
      {"reallocated", [](TBoxFixture&, TZDataBitMap& m) {
         auto other = Picture(dt8bit, 900, 1400);
         m.Swap(*other);
       }},
  };
  for (auto& c : cases) {
    TBoxFixture f(300, 200);
    auto pic = Picture(dt8bit, 1601, 1203);
    f.Box.SetBitmap(pic.get());
    f.View().SetUseZoom(false);
    f.View().SetScaleXY(false, 0.1, 0.1);
    f.Platform.PaintAll();
    ASSERT_GT(f.View().Levels().Bytes(), 0u);
    c.change(f, *pic);
    f.Platform.PaintAll();
    const TFrame after = Render(f, pic.get(), 0.1, 0.1);
    TBoxFixture fresh(300, 200);
    fresh.Box.SetBitmap(pic.get());
    EXPECT_EQ(after.Bytes, Render(fresh, pic.get(), 0.1, 0.1).Bytes) << c.name;
  }
}

TEST(ZPictureLevels, PartsOfALevelAreMadeWhereTheViewFirstGoes) {
  // A window's worth of the zoomed picture at a time, the level's tiles made
  // as they come into view: at a power of two the picture's own bytes.
  TBoxFixture f(300, 200);
  auto pic = Picture(dt8bit, 4000, 3000), twin = Picture(dt8bit, 4000, 3000);
  f.Box.SetBitmap(pic.get());
  for (auto [x, y] : {std::pair{120, 300}, std::pair{0, 0}, std::pair{700, 550}, std::pair{350, 275}, std::pair{690, 20}})
    EXPECT_EQ(Render(f, pic.get(), 0.25, 0.25, x, y).Bytes, Render(f, twin.get(), 0.25, 0.25, x, y).Bytes)
        << x << " " << y;
}

TEST(ZPictureLevels, LevelsTakeAThirdOfThePictureAtMost) {
  struct {
    int type, bands, first;
  } cases[] = {{dt1bit, 1, 4}, {dt4bit, 1, 3}, {dt8bit, 1, 2}, {dt16bit, 1, 2},
               {dt24bit, 3, 2}, {dt32bit, 4, 1}, {dtFloat, 1, 0}};
  for (auto c : cases) {
    TZDataBitMap m;
    m.AllocateDataInMemory(2000, 1000, c.bands, c.type, true);
    EXPECT_EQ(TZPictureLevels::FirstLevelOf(m), c.first) << c.type;
    if (c.first == 0) continue;
    TZPictureLevels levels;
    int factor = 0;
    for (double s = 0.45; s > 1e-3; s /= 2) levels.LevelFor(m, nullptr, s, s, {0, 0, 1999, 999}, factor);
    const double picture = double(m.DataWidth()) * m.DataHeight() * [&] {
      switch (c.type) {
        case dt1bit: return 1 / 8.0;
        case dt4bit: return 0.5;
        case dt16bit: return 2.0;
        default: return double(c.bands);
      }
    }();
    // Level headers and row padding on top of the pixels.
    EXPECT_LT(double(levels.Bytes()), picture / 3 * 1.02 + 4096) << c.type;
  }
}

}  // namespace
