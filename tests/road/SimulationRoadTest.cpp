// A designer weaves a white fabric with a dark 2-pick weft stripe every few
// picks and looks at it in the simulation window at the default 100 %: every
// stripe shows, the zoom presets and the wheel change the scale shown, a
// finishing effect changes the picture, and the window goes with its fabric.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWheelEvent>
#include <vector>

#include "DobbyAssistantGo.h"
#include "RoadFixture.h"
#include "colour/CMProfile.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "frame/ui/Ribbon.h"
#include "simulation/ui/SimulF.h"

namespace {

constexpr int StripeEvery = 30;  // picks

struct SimulationRoad : RoadFixture {
  TDobbyAssistantGo assistant;
  void Prepare() override {
    // The screen picture is converted to the display through its profile, as the program loads it.
    if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    ASSERT_TRUE(DisplayProfile);
  }
  // Plain weave, white warp, white weft with two dark picks in every StripeEvery.
  void WeaveStripedFabric() {
    Run("ActNewDobby");
    auto& d = dm.Doc();
    d.WeftRepeat = StripeEvery;
    for (int i = 0; i < StripeEvery; ++i) d.WeftSequence[std::size_t(i)] = i < 2 ? 1 : 0;
    dm.RepeatWeftSequence();
    dm.SetWeftColourCount(dm.CountWeftColoursUsed());
    for (auto& density : d.WeftDensities) density = 100;  // picks per cm: half a screen pixel a pick at 100 %
    dm.UpdateWeftDensities();
    const TLabBytes white{250, 128, 128}, dark{40, 128, 128};
    auto plain = [&](TParamYarnImage& y, TColor& colour, TLabBytes lab) {
      y.ColourCount = 1;
      y.Colours[0] = {lab[0], lab[1], lab[2], 255};
      BuildVirtualYarnImages(y, colour, dm.YarnContext());
    };
    plain(d.WarpYarnParams[0][0], d.ColourwayWarpColours[0][0], white);
    plain(d.WeftYarnParams[0][0], d.ColourwayWeftColours[0][0], white);
    plain(d.WeftYarnParams[0][1], d.ColourwayWeftColours[0][1], dark);
    dm.SelectColourway();
  }
  TSimulForm* Simulate() {
    form->resize(1200, 900);
    Run("ActSimuler");
    QApplication::processEvents();
    EXPECT_TRUE(SimulForm);
    return SimulForm;
  }
  // The picture as the window shows it.
  static QImage Shown(TSimulForm& s) {
    QApplication::processEvents();
    return s.View()->PointerTarget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static std::vector<double> RowLightness(const QImage& image) {
    std::vector<double> rows(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
      double sum = 0;
      for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
      rows[std::size_t(y)] = sum / std::max(image.width(), 1);
    }
    return rows;
  }
};

TEST_F(SimulationRoad, EveryStripeShowsAtTheDefaultViewAndZoomAndEffectsChangeIt) {
  WeaveStripedFabric();
  TSimulForm* simul = Simulate();
  ASSERT_TRUE(simul);
  KeepScreenshot(*form, "Simulation-100.png");
  const QImage shown = Shown(*simul);
  KeepScreenshot(*simul->parentWidget(), "Simulation-window-100.png");
  shown.save(WEAVE_SCREENSHOT_DIR "/Simulation-picture-100.png");
  // At 3 screen pixels a millimetre and 6 picks a millimetre a stripe repeat is 12 rows.
  const double period = StripeEvery / 10.0 * 3.0;
  const std::vector<double> rows = RowLightness(shown);
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  ASSERT_GT(rows.size(), std::size_t(4 * period));
  double lightest = 0;
  for (double v : rows) lightest = std::max(lightest, v);
  // Every window of one repeat holds a stripe row clearly darker than the white fabric.
  int missing = 0, windows = 0;
  for (std::size_t y0 = 2; y0 + std::size_t(period) + 2 < rows.size(); y0 += std::size_t(period)) {
    double darkest = 255;
    for (std::size_t y = y0; y < y0 + std::size_t(period); ++y) darkest = std::min(darkest, rows[y]);
    ++windows;
    if (darkest > lightest - 25) ++missing;
  }
  std::string profile;
  for (std::size_t y = 0; y < std::min<std::size_t>(rows.size(), 4 * std::size_t(period)); ++y)
    profile += std::to_string(int(rows[y])) + " ";
  EXPECT_EQ(missing, 0) << "of " << windows << " stripe repeats; the first rows' lightness: " << profile;

  // A zoom preset shows the fabric at another scale.
  const double rulerAt100 = simul->Ruler(0)->DotPerUnit();
  QMenu* zoom = form->Ribbon()->Menu("PMZoom");
  ASSERT_TRUE(zoom);
  QAction *z100 = nullptr, *z200 = nullptr;
  for (QAction* a : zoom->actions()) {
    if (a->property("Tag").toInt() == 100) z100 = a;
    if (a->property("Tag").toInt() == 200) z200 = a;
  }
  ASSERT_TRUE(z100 && z200);
  emit zoom->triggered(z200);
  QApplication::processEvents();
  ASSERT_EQ(SimulForm, simul);
  EXPECT_DOUBLE_EQ(simul->Ruler(0)->DotPerUnit(), 2 * rulerAt100);
  KeepScreenshot(*simul->parentWidget(), "Simulation-window-200.png");
  EXPECT_NE(Shown(*simul), shown);

  // A notch of the wheel towards the user over the picture zooms in once more, as in the picture views.
  const double before = simul->Ruler(0)->DotPerUnit();
  const QImage at200 = Shown(*simul);
  QWidget* picture = simul->View()->PointerTarget();
  const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
  QWheelEvent wheel(at, picture->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(picture, &wheel);
  QApplication::processEvents();
  ASSERT_EQ(SimulForm, simul);
  EXPECT_DOUBLE_EQ(simul->Ruler(0)->DotPerUnit(), 2 * before);
  EXPECT_NE(Shown(*simul), at200);
  EXPECT_EQ(simul->View()->Picture().size(), simul->ShownSize()) << "the picture still fills the window";
  KeepScreenshot(*simul->parentWidget(), "Simulation-window-wheel.png");
  // Another preset shows its own scale, whatever the wheel did.
  emit zoom->triggered(z100);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(simul->Ruler(0)->DotPerUnit(), rulerAt100);

  // A finishing effect switched on changes the open simulation at once.
  const QImage plain = simul->View()->Picture();
  Act("ActOmbrage")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(SimulForm, simul);
  EXPECT_NE(simul->View()->Picture(), plain);
  const QImage shaded = simul->View()->Picture();
  Act("ActOmbrage")->trigger();
  QApplication::processEvents();
  EXPECT_NE(simul->View()->Picture(), shaded);
  Act("ActTexture")->trigger();
  QApplication::processEvents();
  EXPECT_NE(simul->View()->Picture(), plain);
  KeepScreenshot(*simul->parentWidget(), "Simulation-window-texture.png");

  // A new fabric closes the old one's simulation.
  ui.Answers.push_back(TAnswer::No);
  Run("ActNewDobby");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(SimulForm, nullptr);
  for (QMdiSubWindow* w : form->DocumentArea()->subWindowList())
    EXPECT_FALSE(w->widget() && w->widget()->inherits("TSimulForm"));
}

}  // namespace
