#include "assistants/ui/FullRepeatF.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>

#include "document/BitmapStripFile.h"
#include "colour/CMProfile.h"
#include "document/DM.h"
#include "imaging/DibImage.h"
#include "simulation/SimulationOutputs.h"
#include "imaging/JpegStrips.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// A strip file of w x h whose pixel (x, y from the top) is blue x/80, green y/16.
std::string RepeatStripFile(const char* name, int w, int h) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("repeat-") + std::to_string(::getpid()) + name)).string();
  TBitmapStripFile f;
  f.Create(path, w, h, 32);
  std::vector<std::uint8_t> row(std::size_t(w) * 4);
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    const int y = h - 1 - fileRow;
    for (int x = 0; x < w; ++x) {
      row[4 * std::size_t(x)] = std::uint8_t(x / 80);
      row[4 * std::size_t(x) + 1] = std::uint8_t(y / 16);
      row[4 * std::size_t(x) + 2] = 128;
      row[4 * std::size_t(x) + 3] = 255;
    }
    f.Append(row);
  }
  f.Close();
  return path;
}

TEST(FullRepeatForm, OpensALargePictureScrollsAndShowsTheRightPart) {
  const std::string big = RepeatStripFile("big.bmp", 20000, 4000);
  const std::string small = RepeatStripFile("small.bmp", 1250, 250);
  auto* form = new TFullRepeatForm;
  form->resize(400, 300);
  form->show();
  ASSERT_EQ(FullRepeatForm, form);
  ASSERT_TRUE(form->LoadRepeatImageFile(big, 101));
  EXPECT_FALSE(FileExists(big));
  ASSERT_TRUE(form->LoadSecondRepeatImageFile(small));
  EXPECT_FALSE(FileExists(small));
  TFullRepeatView& v = form->View();
  EXPECT_EQ(v.VirtualSize(), QSize(20000, 4000));
  EXPECT_EQ(v.MaxDivisor, 128);
  v.horizontalScrollBar()->setValue(16000);
  v.verticalScrollBar()->setValue(3200);
  QApplication::processEvents();
  const QImage shot = v.viewport()->grab().toImage();
  // The top-left of the viewport shows picture pixel (16000, 3200): blue 200, green 200.
  const QRgb p = shot.pixel(10, 10);
  EXPECT_NEAR(qBlue(p), 200, 4);
  EXPECT_NEAR(qGreen(p), 200, 4);
  // Ctrl-click at 1 changes nothing; Alt-clicks up to the maximum, then no further.
  v.Click(Qt::ControlModifier);
  EXPECT_EQ(v.Divisor, 1);
  // A real Alt-click on the picture goes through the zoom window to the view.
  const QPointF at(50, 50);
  QMouseEvent press(QEvent::MouseButtonPress, at, v.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::AltModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, v.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::AltModifier);
  QApplication::sendEvent(v.viewport(), &press);
  QApplication::sendEvent(v.viewport(), &release);
  EXPECT_EQ(v.Divisor, 2);
  EXPECT_EQ(v.VirtualSize(), QSize(10000, 2000));
  for (int i = 0; i < 10; ++i) v.Click(Qt::AltModifier);
  EXPECT_EQ(v.Divisor, 128);
  EXPECT_EQ(v.VirtualSize(), QSize((1250 + 7) / 8, (250 + 7) / 8));  // the decoder rounds up
  v.Click(Qt::ControlModifier);
  EXPECT_EQ(v.Divisor, 64);
  form->close();
  QApplication::processEvents();
  EXPECT_EQ(FullRepeatForm, nullptr);
}

TEST(FullRepeatForm, ShortOrForeignFilesAreRefusedAndDeleted) {
  const std::string path = RepeatStripFile("short.bmp", 64, 32);
  std::filesystem::resize_file(path, 54 + 64 * 4 * 10);
  TFullRepeatForm form;
  EXPECT_FALSE(form.LoadRepeatImageFile(path, 100));
  EXPECT_NE(form.LoadError().find("shorter than its header"), std::string::npos) << form.LoadError();
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(form.View().MaxDivisor, 8);
  EXPECT_FALSE(form.LoadRepeatImageFile(path, 100));  // gone: refused too
}

TEST(FullRepeatForm, StripEncodingCarriesThePicturesLastRows) {
  // 37 rows: the last strip is partial.
  const std::string path = RepeatStripFile("odd.bmp", 96, 37);
  const auto jpeg = EncodeRepeatStripFile(path, 95);
  std::remove(path.c_str());
  TJpegRegion r;
  ASSERT_TRUE(DecodeJpegRegion(jpeg, 1, 0, 30, 96, 7, r));
  EXPECT_EQ(r.Height, 7);
  EXPECT_NEAR(r.Bgra[std::size_t(6) * 96 * 4 + 1], 36 / 16, 2);  // green of row 36
  EXPECT_NEAR(r.Bgra[2], 128, 3);
}

TEST(FullRepeatForm, ShowsTheFullResolutionRepeatOfTheOpenFabric) {
  TScopedScriptedUI ui;
  // The display profile the program loads at its start: the yarns' Lab bytes become screen colours.
  const auto keptProfile = DisplayProfile;
  DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
  ASSERT_TRUE(DisplayProfile);
  struct TRestore {
    std::shared_ptr<TCMProfile> Kept;
    ~TRestore() { DisplayProfile = Kept; }
  } restore{keptProfile};
  TDM dm(std::make_unique<TFabricDocument>(7));
  dm.NewDobbyFabric();
  auto& d = dm.Doc();
  for (int i = 0; i < MaxColourSlots; ++i)
    for (auto* y : {&d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)],
                    &d.WeftYarnParams[std::size_t(d.WeftColourway)][std::size_t(i)]}) {
      y->Picture = std::make_shared<TDibImage>();
      CreateDib32(*y->Picture, 40, 8);
      // Byte-encoded Lab: a mid blue for the warp, a light ochre for the weft.
      FillDib(*y->Picture, y == &d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)] ? 0xFF5A9870u
                                                                                            : 0xFF9C7ACCu);
      y->Nm = 30;
      y->Density = 1;
    }
  // Two warp and two weft colours in blocks: a check of 600 ends by 400 picks.
  d.WarpColourCount = d.WeftColourCount = 2;
  d.WarpRepeat = 600;
  d.WeftRepeat = 400;
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    d.WarpSequence[std::size_t(i)] = std::uint8_t((i % 600) / 50 % 2);
    d.WeftSequence[std::size_t(i)] = std::uint8_t((i % 400) / 40 % 2);
  }
  for (auto* table : {&d.WarpYarnParams[std::size_t(d.WarpColourway)], &d.WeftYarnParams[std::size_t(d.WeftColourway)]})
    FillDib(*(*table)[1].Picture, 0xFF70B040u);
  TFullRepeatFiles files;
  ASSERT_TRUE(SimulateFullRepeat(dm, 101, files));
  TFullRepeatForm form;
  form.resize(500, 360);
  form.show();
  ASSERT_TRUE(form.LoadRepeatImageFile(files.FileName, 101));
  ASSERT_TRUE(form.LoadSecondRepeatImageFile(files.SecondFileName));
  EXPECT_GT(form.View().VirtualSize().width(), 0);
  QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  const QImage shot = form.grab().toImage();
  EXPECT_TRUE(shot.save(WEAVE_SCREENSHOT_DIR "/full-repeat.png"));
  // The first warp block is the mid blue of its Lab bytes, not those bytes read as RGB.
  const QColor warp = shot.pixelColor(100, 150);
  EXPECT_NE(warp, QColor(0x5A, 0x98, 0x70));
  EXPECT_GT(warp.blue(), warp.red() + 30) << warp.name().toStdString();
  form.View().Click(Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_TRUE(form.grab().save(WEAVE_SCREENSHOT_DIR "/full-repeat-half.png"));
}

}  // namespace

TEST(FullRepeatForm, CaptionFollowsTheLanguage) {
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TFullRepeatForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Vue du rapport entier");
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(form.windowTitle().toStdString(), "Ansicht des ganzen Rapports");
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(form.windowTitle().toStdString(), "完整循环视图");
}
