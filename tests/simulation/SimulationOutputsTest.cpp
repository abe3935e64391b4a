/*
 * Checks what the fabric simulation hands to the rest of the program: the preview kept with a
 * saved fabric, the picture delivered for a window, and the effect of cut edges. Each test gets
 * its own temporary folder and a document module holding a new fabric, with the simulation preview
 * installed before anything is saved. The tests then change yarn pictures or settings, save or
 * simulate, and compare the pixels with the plain drawdown or with a second run. Messages raised
 * on the way collect in a scripted user interface, where two tests look at them.
 */
#include "simulation/SimulationOutputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/EnglishTexts.h"
#include "SimulationTestSupport.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/SharedPictures.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

class SimulationOutputs : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's files.
    folder_ = fs::temp_directory_path() / ("simout-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed before TearDown may have left a folder under the same name, so it is
    // emptied first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    dm_->NewDobbyFabric();
    InstallSimulationPreview(*dm_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Solid pictures for every yarn of the colourways in use.
  void GiveYarnsPictures() {
    auto& d = dm_->Doc();
    for (int i = 0; i < MaxColourSlots; ++i) {
      for (auto* y : {&d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)],
                      &d.WeftYarnParams[std::size_t(d.WeftColourway)][std::size_t(i)]}) {
        // Each slot gets an image of its own, so changing one yarn's picture cannot alter
        // another's.
        y->Picture = std::make_shared<TDibImage>();
        // The first component rises with the slot, 60 for slot 0 and 72 for slot 3, so that
        // different yarns stay distinguishable in the result.
        FillSolid(*y->Picture, 40, 8, LabPixel(std::uint8_t(60 + 4 * i), 140, 110));
        y->Nm = 30;
        y->Density = 1;
      }
    }
  }
  // Builds the drawdown without disturbing the preview under test. The build leaves its result in
  // FabricPreviewPicture, so the present pointer is kept and put back afterwards. Holding it also
  // keeps the old image alive, so a caller may pass a reference to it in the same call that runs
  // this method.
  std::shared_ptr<TDibImage> Drawdown() {
    auto keep = dm_->FabricPreviewPicture;
    dm_->BuildDrawdownPreview();
    auto drawdown = dm_->FabricPreviewPicture;
    dm_->FabricPreviewPicture = keep;
    return drawdown;
  }
  // Images of different sizes count as different. The top byte of each pixel is masked out, so a
  // difference in alpha alone does not matter.
  static bool SamePixels(const TDibImage& a, const TDibImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x)
        if ((PixelAt(a, x, y) & 0xFFFFFF) != (PixelAt(b, x, y) & 0xFFFFFF)) return false;
    return true;
  }

  // Declared before dm_, so it is in place before the module is created and is destroyed after it.
  TScopedScriptedUI ui_;
  fs::path folder_;
  std::unique_ptr<TDM> dm_;
};

TEST_F(SimulationOutputs, SaveStoresTheSimulationAsPreview) {
  GiveYarnsPictures();
  ASSERT_TRUE(dm_->SaveFabricFile((folder_ / "s.zqf").string()));
  ASSERT_TRUE(dm_->FabricPreviewPicture);
  EXPECT_EQ(dm_->FabricPreviewPicture->GetWidth(), FilePreviewSize);
  EXPECT_EQ(dm_->FabricPreviewPicture->GetHeight(), FilePreviewSize);
  // Differing from the drawdown is the evidence that the simulation supplied the preview.
  EXPECT_FALSE(SamePixels(*dm_->FabricPreviewPicture, *Drawdown()));
}

TEST_F(SimulationOutputs, TwoSavesOfOneFabricWriteTheSamePictures) {
  // The new fabric's own yarn pictures, whose yarns the simulation varies.
  const auto saved = [&](const char* name) {
    // An ASSERT macro returns without a value, which this lambda cannot do as it returns a string,
    // hence EXPECT.
    EXPECT_TRUE(dm_->SaveFabricFile((folder_ / name).string()));
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The two initialisers run from left to right, so a.zqf is fully written and read before the
  // second save starts.
  const std::string first = saved("a.zqf"), second = saved("b.zqf");
  // Without this check the test could pass on two equal drawdowns and say nothing about the
  // simulation.
  ASSERT_FALSE(SamePixels(*dm_->FabricPreviewPicture, *Drawdown())) << "the preview is the simulation";
  EXPECT_EQ(first.size(), second.size());
  // Compared as a bool so that a failure does not print two whole binary files; the sizes above
  // give a readable first hint.
  EXPECT_TRUE(first == second);
}

TEST_F(SimulationOutputs, SaveWithoutYarnPicturesKeepsTheDrawdownPreview) {
  // A new fabric's yarns have pictures: take the used ones away.
  auto& d = dm_->Doc();
  d.WarpYarnParams[std::size_t(d.WarpColourway)][0].Picture.reset();
  d.WeftYarnParams[std::size_t(d.WeftColourway)][0].Picture.reset();
  // A stale picture from before must not survive either.
  dm_->FabricPreviewPicture = std::make_shared<TDibImage>();
  FillSolid(*dm_->FabricPreviewPicture, 123, 123, LabPixel(1, 2, 3));
  ASSERT_TRUE(dm_->SaveFabricFile((folder_ / "d.zqf").string()));
  ASSERT_TRUE(dm_->FabricPreviewPicture);
  EXPECT_TRUE(SamePixels(*dm_->FabricPreviewPicture, *Drawdown()));
  // Falling back to the drawdown must be silent, with no message to the user.
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(SimulationOutputs, ScreenSimulationDeliversThePictureOfTheShownArea) {
  // The message checked at the end is compared word for word, so the English texts must be in
  // force during the run.
  TEnglishTexts english;
  GiveYarnsPictures();
  // Zeros would remain if the delivery callback were never called, and the size checks would then
  // fail.
  int w = 0, h = 0;
  const TSimulationResult r = SimulateForWindow(*dm_, 200, 150, 0, 0, [&](TDibImage& p) {
    w = p.GetWidth();
    h = p.GetHeight();
  });
  EXPECT_TRUE(r.Completed);
  EXPECT_FALSE(r.SimulationAbort);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  // No display profile here: the failed conversion is said once, the picture still shown.
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], "Profile to Profile conversion Failed");
}

TEST_F(SimulationOutputs, CutEdgesChangeOnlyTheBorderColumnsAndRows) {
  GiveYarnsPictures();
  TSharedPictures& p = dm_->Pictures();
  LoadDibResource("CR_LEFT", p.ArrowLeft);
  LoadDibResource("CR_RIGHT", p.ArrowRight);
  LoadDibResource("CR_UP", p.ArrowUp);
  LoadDibResource("CR_DOWN", p.ArrowDown);
  ASSERT_TRUE(p.ArrowLeft.IsValid());
  // The picture's pixels, row by row.
  auto simulate = [&](bool cut) {
    // The setting stays on the module after the call, so each run sets it explicitly.
    dm_->Settings.ScissorCut = cut;
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(SimulateForWindow(*dm_, 400, 300, 0, 0, [&](TDibImage& picture) {
                  for (int y = 0; y < picture.GetHeight(); ++y)
                    for (int x = 0; x < picture.GetWidth(); ++x) out.push_back(PixelAt(picture, x, y) & 0xFFFFFF);
                }).Completed);
    return out;
  };
  const std::vector<std::uint32_t> plain = simulate(false), cut = simulate(true);
  // Both sizes are asserted first because the loop below indexes the vectors as 300 rows of 400
  // pixels.
  ASSERT_EQ(plain.size(), 400u * 300u);
  ASSERT_EQ(cut.size(), 400u * 300u);
  // The border is 3.9 mm of fabric: at 150 / 50 pixels a millimetre, 12
  // screen pixels, and one more where the resampling spreads its edge.
  const double perMm = 150.0 / dm_->Settings.DisplayWidthValue;
  // With a display width value of 50, perMm is 3, 3.9 x 3 = 11.7 rounds up to 12, and the 2 added
  // make 14. Columns 14 to 385 and rows 14 to 285 then count as inside.
  const int depth = int(std::ceil(3.9 * perMm)) + 2;
  int changed = 0, inside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      if (plain[std::size_t(y) * 400 + std::size_t(x)] == cut[std::size_t(y) * 400 + std::size_t(x)]) continue;
      ++changed;
      if (x >= depth && x < 400 - depth && y >= depth && y < 300 - depth) ++inside;
    }
  // Two identical pictures would pass the next check too, so some change is required first.
  EXPECT_GT(changed, 0) << "the borders are drawn";
  EXPECT_EQ(inside, 0) << "nothing changes away from the borders";
}

}  // namespace
