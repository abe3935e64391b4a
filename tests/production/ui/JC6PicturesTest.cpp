// The JC6 presentation pictures: the thumbnail and one picture per colourway,
// each a JPEG of the simulation in its frame, with the document as it was.
#include "production/ui/JC6Pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/UserInterface.h"

namespace {

// Pixels take three bytes with red as the last, so pixel x has its red at 3 * x + 2.
std::shared_ptr<TDibImage> JC6RedSimulation(int w, int h) {
  auto dib = std::make_shared<TDibImage>();
  dib->CreateDib(w, h, 24);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = dib->GetScanLine(y);
    for (int x = 0; x < w; ++x) row[3 * x + 2] = 255;  // blue, green, red
  }
  return dib;
}

QImage JC6Decoded(const std::vector<std::uint8_t>& jpeg) {
  return QImage::fromData(jpeg.data(), int(jpeg.size()), "JPG");
}

// Replaces the simulation with a red area and records what each run sees, so both the pictures and
// the temporary changes to the document can be checked.
TEST(JC6Pictures, AThumbnailThenOnePicturePerColourwayAroundTheSimulation) {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto& d = dm.Doc();
  d.ColourwayCount = 3;
  d.CurrentColourway = 1;
  dm.FabricOptions.SimulationBackgroundColour = 0xFFFFFF;
  dm.Settings.DisplayWidthValue = 150;  // one screen pixel a simulation pixel: 729 x 522
  std::vector<int> colourways;
  std::vector<std::uint32_t> backgrounds;
  std::vector<double> sizes;
  // Notes the weft colourway, background and size in force during the call; they are put back
  // later and could not be seen afterwards.
  const TJC6Simulate simulate = [&](TDM& m, double w, double h) {
    colourways.push_back(m.Doc().WeftColourway);
    backgrounds.push_back(m.FabricOptions.SimulationBackgroundColour);
    sizes = {w, h};
    return JC6RedSimulation(100, 80);
  };

  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  const auto all = MakeJC6Pictures(dm, true, simulate);
  // Four pictures from three runs: the thumbnail needs no simulation of its own.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(colourways, (std::vector<int>{0, 1, 2}));
  // Each run sees the dark background, although the option was white before and is white again at
  // the end.
  EXPECT_EQ(backgrounds, (std::vector<std::uint32_t>(3, 0x141414)));
  EXPECT_NEAR(sizes[0], 729, 1e-9);
  EXPECT_NEAR(sizes[1], 522, 1e-9);
  const QImage thumb = JC6Decoded(all[0]);
  EXPECT_EQ(thumb.size(), QSize(160, 120));
  for (std::size_t i = 1; i < all.size(); ++i) {
    const QImage pic = JC6Decoded(all[i]);
    ASSERT_EQ(pic.size(), QSize(800, 600)) << i;
    if (i == 1) pic.save(QString(WEAVE_SCREENSHOT_DIR) + "/jc6-card-picture.png");
    // The middle of the 100 x 80 simulation, which sits at 72, 79 in the frame.
    const QColor inside = pic.pixelColor(72 + 50, 79 + 40);
    // JPEG is lossy, so the red is checked by limits.
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
  }
  EXPECT_EQ(d.CurrentColourway, 1);
  EXPECT_EQ(dm.FabricOptions.SimulationBackgroundColour, 0xFFFFFFu);

  colourways.clear();
  // Without all colourways there is the thumbnail and one picture, from a single run in the
  // current colourway 1.
  EXPECT_EQ(MakeJC6Pictures(dm, false, simulate).size(), 2u);
  EXPECT_EQ(colourways, std::vector<int>{1});

  // A run that delivers nothing gives no pictures, and the document is back.
  const auto none = MakeJC6Pictures(dm, true, [](TDM&, double, double) { return std::shared_ptr<TDibImage>(); });
  // An empty result must restore colourway and background just as a full one does.
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(d.CurrentColourway, 1);
  EXPECT_EQ(dm.FabricOptions.SimulationBackgroundColour, 0xFFFFFFu);
}

}  // namespace
