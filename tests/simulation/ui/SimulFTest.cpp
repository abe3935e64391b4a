/*
 * Exercises the simulation window on its own, without the main window: four rulers around a
 * picture view, a popup menu, and saving to picture files. Rulers 0 and 1 measure the width and 2
 * and 3 the height, and they take their scale from the renderer's resolution and the picture's
 * zoom. Tests hand a picture to the form and then drive it by mouse events, menu actions or direct
 * calls. Dialogs are answered and messages collected by a scripted user interface, and the written
 * files are decoded by ImageMagick as an independent reader.
 */
#include "simulation/ui/SimulF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <filesystem>
#include <unistd.h>

#include "../../imaging/ImageMagick.h"
#include "TwillFixture.h"
#include "imaging/DibImage.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

TEST(SimulF, RulerUnitsFollowTheDensityUnit) {
  // Any other factor keeps the form's own millimetres.
  struct {
    double factor;
    TRulerUnit units;
  } cases[] = {{1, TRulerUnit::ruCenti},
               {0.1, TRulerUnit::ruMilli},
               {2.54, TRulerUnit::ruInch},
               {7, TRulerUnit::ruMilli}};
  // The starting scale of 3 pixels a millimetre is 30 a centimetre, which is then multiplied by
  // the factor of the ruler's unit.
  for (const auto& c : cases) {
    TSimulForm form({c.factor, false, 50, 50});
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(form.Ruler(i)->Units(), c.units) << c.factor;
      EXPECT_TRUE(form.Ruler(i)->HairLine()) << i;
      // 3 pixels a millimetre until the renderer says otherwise.
      EXPECT_NEAR(form.Ruler(i)->DotPerUnit(), 30 * RulerUnitFactor(c.units), 1e-9) << c.factor;
    }
  }
}

TEST(SimulF, FirstEndAtRightReversesTheWidthRulers) {
  TSimulForm form({1, true, 50, 50});
  EXPECT_TRUE(form.Ruler(0)->Inverted());
  EXPECT_TRUE(form.Ruler(1)->Inverted());
  EXPECT_FALSE(form.Ruler(2)->Inverted());
}

TEST(SimulF, OpenWhileItExistsAndClosedAfter) {
  // Has to live on the heap, because closing the form deletes it.
  auto* form = new TSimulForm({1, false, 50, 50});
  EXPECT_TRUE(SimulationFormOpen);
  EXPECT_EQ(SimulForm, form);
  form->close();  // deletes itself
  // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
  // before the globals are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(SimulationFormOpen);
  EXPECT_EQ(SimulForm, nullptr);
}

TEST(SimulF, HairLinesFollowThePointerAndEveryButtonOpensTheMenu) {
  TSimulForm form({1, false, 50, 50});
  TDibImage picture;
  CreateDib32(picture, 50, 40);
  form.SetPicture(picture);
  form.resize(300, 300);
  form.show();
  QWidget* label = form.View()->PointerTarget();
  // Sent straight to the label in its own coordinates: x = 12 must reach the two width rulers and
  // y = 7 the two height rulers.
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 7), label->mapToGlobal(QPointF(12, 7)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(label, &move);
  EXPECT_EQ(form.Ruler(0)->HairLinePos(), 12);
  EXPECT_EQ(form.Ruler(1)->HairLinePos(), 12);
  EXPECT_EQ(form.Ruler(2)->HairLinePos(), 7);
  EXPECT_EQ(form.Ruler(3)->HairLinePos(), 7);
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
    // Hidden before each press, so that a menu left open by the previous button cannot satisfy the
    // check.
    form.PopupMenu()->hide();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), b, b,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    EXPECT_TRUE(form.PopupMenu()->isVisible()) << int(b);
  }
  form.PopupMenu()->hide();
  const QStringList items = {form.PopupMenu()->actions()[0]->text(), form.PopupMenu()->actions()[1]->text()};
  EXPECT_EQ(items, (QStringList{"&Sauver L'image", "Envoyer par e-mail"}));
}

TEST(SimulF, FollowsTheLanguageWhileOpen) {
  // Restores the language on leaving the test, even when an assertion ends it early. It is
  // declared before the form, so the form is destroyed first and does not see the change back.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TSimulForm form(TSimulForm::TSettings{});
  // Reads the text from the action at each call, so it returns the wording after the latest
  // language change.
  auto item = [&](int i) { return form.PopupMenu()->actions()[i]->text().toStdString(); };
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(item(0), "Bild &speichern");
  EXPECT_EQ(item(1), "Per E-Mail senden");
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(form.windowTitle().toStdString(), "仿真");
  EXPECT_EQ(item(0), "保存图像(&S)");
}

TEST(SimulF, RulersFollowTheZoomOfThePicture) {
  TSimulForm form({1, false, 50, 50});
  TDibImage picture;
  CreateDib32(picture, 50, 40);
  form.SetPicture(picture);
  form.SetRulerScale(2);  // pixels a millimetre; the rulers count centimetres
  // 2 pixels a millimetre x 10 millimetres a centimetre = 20. Doubling the zoom below makes it 40
  // without another call to SetRulerScale.
  EXPECT_DOUBLE_EQ(form.Ruler(0)->DotPerUnit(), 20);
  form.View()->Box()->Image().SetZoom(1);  // 200 %
  EXPECT_DOUBLE_EQ(form.Ruler(0)->DotPerUnit(), 40);
  EXPECT_DOUBLE_EQ(form.Ruler(3)->DotPerUnit(), 40);
}

TEST(SimulF, SavedResolutionFromTheDisplayValues) {
  int x = 0, y = 0;
  ASSERT_TRUE(SimulationSaveResolution(50, 40, x, y));
  EXPECT_EQ(x, 76);  // Round(3810 / 50) = Round(76.2)
  EXPECT_EQ(y, 95);  // Round(95.25)
  // A display value of 0 would be the divisor, so no resolution is given.
  EXPECT_FALSE(SimulationSaveResolution(0, 40, x, y));
  EXPECT_TRUE(SimulationSaveFilters().starts_with("JPEG Bitmap (JPG)|*.jpg|TIFF Bitmap (TIF)|*.tif|"));
}

TEST(SimulF, SavesThePictureAsPngAndRefusesAnUnknownFormat) {
  TScopedScriptedUI ui;
  TSimulForm form({1, false, 50, 50});
  TDibImage picture;
  CreateDib32(picture, 8, 6);
  form.SetPicture(picture);
  const std::string dir = ::testing::TempDir();
  EXPECT_TRUE(form.SavePicture(dir + "simul-save.png"));
  TDibImage back;
  EXPECT_FALSE(form.SavePicture(dir + "simul-save.unknown"));
  // Counts over both saves: the PNG adds no message and the unknown extension exactly one.
  EXPECT_EQ(ui.Messages.size(), 1u);
}

// Every format the save dialog offers is written through "&Sauver L'image"
// and read back by ImageMagick with the picture's size and pixels (grey for
// the greymap, black below the middle grey for the bitmap, near for JPEG).
TEST(SimulF, SaveImageWritesEveryOfferedFormatAsImageMagickReadsIt) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick is not installed";
  TScopedScriptedUI ui;
  TSimulForm form({1, false, 50, 50});
  // Odd sizes on purpose of the row ends: 37 pixels fill neither whole bytes at one bit a pixel
  // nor, with 37 x 3 = 111 bytes, a multiple of four.
  constexpr int W = 37, H = 23;
  TDibImage picture;
  ASSERT_TRUE(CreateDib32(picture, W, H));
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Runs of equal pixels and single ones, dark and light, for the coders' both paths.
      const std::uint8_t r = std::uint8_t(x < 20 ? 200 : x * 6), g = std::uint8_t(y * 11), b = std::uint8_t((x / 4 + y) % 2 ? 250 : 10);
      // The colours stay within a byte: the largest are 36 x 6 = 216 for red and 22 x 11 = 242 for
      // green.
      std::uint8_t* p = picture.GetScanLine(y) + x * 4;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      // The bitmap holds blue first, while the reference is kept as red, green, blue in row order,
      // so pixel k starts at byte k x 3.
      rgb.insert(rgb.end(), {r, g, b});
    }
  form.SetPicture(picture);
  QAction* save = form.PopupMenu()->findChild<QAction*>("SauverLimage1_OLD");
  ASSERT_NE(save, nullptr);
  const std::string dir = ::testing::TempDir() + "simul-formats-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  std::vector<std::string> extensions;
  const std::string filters = SimulationSaveFilters();
  // Takes the text between "*." and the next bar, so "JPEG Bitmap (JPG)|*.jpg|" yields "jpg". The
  // last pattern may have no bar after it and then runs to the end.
  for (std::size_t at = filters.find("*."); at != std::string::npos; at = filters.find("*.", at + 2))
    extensions.push_back(filters.substr(at + 2, filters.find('|', at) == std::string::npos ? std::string::npos
                                                                                              : filters.find('|', at) - at - 2));
  ASSERT_EQ(extensions.size(), 11u);
  // The weights add up to 1000 and the 500 rounds to nearest. The first pixel (200, 0, 10) gives
  // 61440 / 1000 = 61, which the bitmap format must turn into 0 as it is below 128.
  const auto grey = [](const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; };
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    const std::string& ext = extensions[i];
    SCOPED_TRACE(ext);
    // The index keeps the names apart if two filters share an extension; the resolution check at
    // the end relies on it too.
    const std::string file = dir + "picture" + std::to_string(i) + "." + ext;
    ui.FileAnswers = {file};
    save->trigger();
    ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
    EXPECT_EQ(imagemagick::Identify("%w %h", file), std::to_string(W) + " " + std::to_string(H));
    // These two formats are read back as one channel, 37 x 23 = 851 bytes, and the others as
    // three.
    const bool greyOnly = ext == "pgm" || ext == "pbm";
    const std::vector<std::uint8_t> back = imagemagick::Pixels(file, greyOnly ? "gray" : "rgb");
    ASSERT_EQ(back.size(), greyOnly ? std::size_t(W * H) : rgb.size());
    // Largest absolute difference, which must be 0 for the formats other than JPEG. JPEG is judged
    // by the signed sums instead, where errors in both directions cancel, and may drift by 4
    // levels on average.
    int worst = 0;
    double sums[3] = {0, 0, 0};  // of the differences, per channel, for JPEG
    for (int k = 0; k < W * H; ++k) {
      const std::uint8_t* want = rgb.data() + k * 3;
      if (ext == "pgm") worst = std::max(worst, std::abs(back[k] - grey(want)));
      else if (ext == "pbm") worst = std::max(worst, std::abs(back[k] - (grey(want) < 128 ? 0 : 255)));
      else
        for (int c = 0; c < 3; ++c) {
          worst = std::max(worst, std::abs(back[k * 3 + c] - want[c]));
          sums[c] += back[k * 3 + c] - want[c];
        }
    }
    // JPEG rings at the stripes' edges: its picture keeps its mean colours.
    if (ext == "jpg")
      for (double s : sums) EXPECT_LE(std::abs(s) / (W * H), 4.0);
    else EXPECT_EQ(worst, 0);
  }
  // PaintBrush keeps the resolution of the display values, as TIFF does.
  EXPECT_EQ(imagemagick::Identify("%x %y", dir + "picture2.pcx"), "76 76");
  // After a failure the pictures stay on disk for inspection.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
