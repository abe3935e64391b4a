// A salesman shows three colourings of a fabric on a customer's screen: each
// simulation goes into the slideshow ("Ajouter"), "Générer" saves the show,
// and the show, started on its own as a program, shows the three pictures
// one after the other. The player runs offscreen and keeps each frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "../support/CommandOutput.h"
#include "DobbyAssistantGo.h"
#include "RoadFixture.h"
#include "colour/CMProfile.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "simulation/ui/SimulF.h"

namespace {

struct TMean {
  double Red = 0, Green = 0, Blue = 0;
};

// The mean colour of a rectangle of a picture.
TMean MeanColour(const QImage& image, QRect r) {
  TMean m;
  r &= image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      m.Red += qRed(c), m.Green += qGreen(c), m.Blue += qBlue(c);
    }
  const double n = std::max(1, r.width() * r.height());
  m.Red /= n, m.Green /= n, m.Blue /= n;
  return m;
}

struct SlideshowRoad : RoadFixture {
  TDobbyAssistantGo assistant;
  void Prepare() override {
    if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    ASSERT_TRUE(DisplayProfile);
    // The player the program is built with is the show's stub.
    dm.Settings.SystemFolder = dir + "system/";
    ForceDirectories(dm.Settings.SystemFolder);
    std::filesystem::copy_file(WEAVE_SLIDESHOW_PLAYER, dm.Settings.SystemFolder + "ss.dat");
  }
  // The plain fabric in one colour of warp and weft.
  void Colour(const TLabBytes& lab) {
    auto& d = dm.Doc();
    for (auto* y : {&d.WarpYarnParams[0][0], &d.WeftYarnParams[0][0]}) {
      y->ColourCount = 1;
      y->Colours[0] = {lab[0], lab[1], lab[2], 255};
    }
    BuildVirtualYarnImages(d.WarpYarnParams[0][0], d.ColourwayWarpColours[0][0], dm.YarnContext());
    BuildVirtualYarnImages(d.WeftYarnParams[0][0], d.ColourwayWeftColours[0][0], dm.YarnContext());
    dm.SelectColourway();
  }
};

TEST_F(SlideshowRoad, ThreeSimulationsMakeAShowThatRunsOnItsOwnAndShowsThemInOrder) {
  Run("ActNewDobby");
  form->resize(1200, 900);
  const TLabBytes colourings[] = {{130, 190, 170}, {150, 70, 170}, {100, 150, 60}};  // red, green, blue
  std::vector<QImage> simulations;
  for (const auto& lab : colourings) {
    Colour(lab);
    Run("ActSimuler");
    QApplication::processEvents();
    ASSERT_TRUE(SimulForm);
    const TDibImage& dib = SimulForm->PictureDib();
    ASSERT_TRUE(dib.IsValid());
    QImage picture(dib.GetWidth(), dib.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      std::memcpy(picture.scanLine(y), dib.GetScanLine(y), std::size_t(picture.width()) * 4);
    simulations.push_back(picture);
    form->Actions().RunUpdates();
    Run("ActAddSimul");
  }
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();

  const std::string show = dir + "three colourings.exe";
  ui.FileAnswers = {show};
  Run("ActCreateVideo");
  ASSERT_TRUE(FileExists(show));
  KeepArtifact(show, "slideshow-three-colourings.exe");
  struct stat st {};
  ASSERT_EQ(::stat(show.c_str(), &st), 0);
  ASSERT_TRUE(st.st_mode & S_IXUSR) << "the show is a program";

  // The show started as the customer starts it; it keeps the frames it shows.
  const std::string frames = dir + "frames/";
  ForceDirectories(frames);
  const std::string out = CommandOutput("QT_QPA_PLATFORM=offscreen '" + show + "' --interval 0 --frames '" + frames +
                                        "' 2>&1; echo \"exit $?\"");
  ASSERT_NE(out.find("exit 0"), std::string::npos) << out;
  ASSERT_FALSE(FileExists(frames + "frame-4.png")) << "the player shows each picture once with --frames";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string file = frames + "frame-" + std::to_string(i + 1) + ".png";
    ASSERT_TRUE(FileExists(file));
    KeepArtifact(file, "slideshow-frame-" + std::to_string(i + 1) + ".png");
    const QImage frame(QString::fromStdString(file));
    ASSERT_FALSE(frame.isNull());
    // The picture fills the screen's height or width in proportion, in the middle, on black.
    const QSize fitted = simulations[std::size_t(i)].size().scaled(frame.size(), Qt::KeepAspectRatio);
    const QRect at(QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2), fitted);
    const TMean shown = MeanColour(frame, at.adjusted(4, 4, -4, -4));
    const TMean made = MeanColour(simulations[std::size_t(i)], simulations[std::size_t(i)].rect());
    EXPECT_NEAR(shown.Red, made.Red, 10);
    EXPECT_NEAR(shown.Green, made.Green, 10);
    EXPECT_NEAR(shown.Blue, made.Blue, 10);
    if (at.left() > 2) {
      const TMean border = MeanColour(frame, QRect(0, 0, at.left() - 1, frame.height()));
      EXPECT_LT(border.Red + border.Green + border.Blue, 3);
    }
  }
}

}  // namespace
