/*
 * Builds a slideshow through the commands and takes the resulting executable apart again. Pictures
 * come from the simulation window or from files and are collected for the main form. Creating the
 * show writes the player, then the JPEG records, then a trailer, and leaves the collection empty.
 * A short text file plays the player, so its bytes are easy to recognise at the start of the
 * output.
 */
#include "simulation/ui/SlideshowCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>

#include "../../support/MainWindowFixture.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "simulation/Slideshow.h"
#include "frame/ui/FineTrackBar.h"
#include "simulation/ui/SimulF.h"

namespace {

class SlideshowCommandsTest : public WindowFixture {
 protected:
  SlideshowCommandsTest() : WindowFixture({"slidecmd", 7, false}) {}
  // Read in Prepare, so a derived fixture has to change it in its constructor.
  bool withPlayer = true;
  void Prepare() override {
    dm.Settings.SystemFolder = dir + "sys/";
    ForceDirectories(dm.Settings.SystemFolder);
    if (withPlayer) WriteFileAtomic(dm.Settings.SystemFolder + "ss.dat", std::string_view("PLAYER-STUB"));
  }
  void Attach() override { AttachSlideshowCommands(*form, dm); }
  // Writes a picture of one colour into the test's folder and returns its path, ready to be used
  // as a dialog answer.
  std::string Picture(const std::string& name, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    EXPECT_TRUE(image.save(QString::fromStdString(dir + name)));
    return dir + name;
  }
};

// The JPEG records behind the stub, as the player reads them from the trailer.
std::vector<QByteArray> Records(const std::vector<std::uint8_t>& file, std::size_t stubSize, int& count) {
  std::vector<QByteArray> out;
  const std::size_t trailer = file.size() - SlideshowTrailerSize;
  // The trailer begins with the number of pictures as decimal text, in a field of 10 bytes.
  count = std::atoi(std::string(reinterpret_cast<const char*>(&file[trailer]), 10).c_str());
  std::size_t at = stubSize;
  while (at + 4 <= trailer) {
    // A record is a length of four bytes, lowest first, followed by that many bytes of JPEG: 01 02
    // 00 00 means 1 + 2 x 256 = 513.
    const std::uint32_t n = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::uint32_t(file[at + 3]) << 24;
    out.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), qsizetype(n));
    at += 4 + n;
  }
  // Ending exactly on the trailer shows that the lengths add up and nothing lies between the
  // records.
  EXPECT_EQ(at, trailer);
  return out;
}

TEST_F(SlideshowCommandsTest, SimulationAndPictureFilesAreStoredAsProgressiveJpegsOfAtMost1024) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActAddSimul")->isEnabled()) << "no simulation window";
  TSimulForm simul({1, false, 50, 50});
  TDibImage dib;
  ASSERT_TRUE(CreateDib32(dib, 2048, 1536));
  // Dark upper and light lower half, so that the checks below can tell whether scaling kept the
  // content and its orientation.
  for (int y = 0; y < 1536; ++y) std::memset(dib.GetScanLine(y), y < 768 ? 0x20 : 0xE0, 2048 * 4);
  simul.SetPicture(dib);
  form->Actions().RunUpdates();
  Run("ActAddSimul");

  // One answer is used up by each dialog: the tall picture goes to the first add and the small one
  // to the second, after the quality was lowered.
  ui.FileAnswers = {Picture("tall.png", 1536, 2048), Picture("small.png", 100, 50)};
  Run("ActAddImage");
  form->findChild<TFineTrackBar*>("QualityTB")->SetPosition(25);
  Run("ActAddImage");
  EXPECT_EQ(ui.FileDialogs[0].PicturePreview, true);

  ui.FileAnswers = {dir + "show.exe"};
  Run("ActCreateVideo");
  ASSERT_EQ(ui.FileDialogs.size(), 3u);
  EXPECT_EQ(ui.FileDialogs[2].Title, "Sauver un diaporama");
  EXPECT_EQ(ui.FileDialogs[2].Filter, "Fichier executable|*.exe");
  EXPECT_EQ(ui.FileDialogs[2].DefaultExt, "exe");
  const auto file = ReadFileBytes(dir + "show.exe");
  ASSERT_TRUE(file);
  EXPECT_EQ(std::string(file->begin(), file->begin() + 11), "PLAYER-STUB");
  int count = 0;
  const auto records = Records(*file, 11, count);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(count, 3);
  // The longer side is brought down to 1024, so 2048 x 1536 is halved, while 100 x 50 is not
  // enlarged.
  const QSize sizes[] = {{1024, 768}, {768, 1024}, {100, 50}};
  for (std::size_t i = 0; i < 3; ++i) {
    const QImage image = QImage::fromData(records[i], "JPEG");
    EXPECT_EQ(image.size(), sizes[i]) << i;
    // FF C2 is the JPEG marker that starts a progressive frame.
    EXPECT_TRUE(records[i].contains(QByteArray("\xFF\xC2", 2))) << "progressive frame " << i;
  }
  // The two halves of the simulation survive the filter.
  const QImage first = QImage::fromData(records[0], "JPEG");
  // The halves meet at row 384. Row 100 should be near 0x20 = 32 and row 700 near 0xE0 = 224, with
  // room for compression losses.
  EXPECT_LT(qGray(first.pixel(500, 100)), 60);
  EXPECT_GT(qGray(first.pixel(500, 700)), 200);
  // A lower quality gives a smaller picture of the same size.
  EXPECT_LT(SlideshowJpeg(first, 25).size(), SlideshowJpeg(first, 100).size());

  // The next show is empty.
  EXPECT_EQ(SlideshowOf(*form)->ImageCount(), 0);
  Run("ActAddImage");  // cancelled
  EXPECT_EQ(SlideshowOf(*form)->ImageCount(), 0);
}

class SlideshowWithoutPlayerTest : public SlideshowCommandsTest {
 protected:
  SlideshowWithoutPlayerTest() { withPlayer = false; }
};

TEST_F(SlideshowWithoutPlayerTest, EveryCommandReportsTheMissingPlayerAndWritesNothing) {
  ui.FileAnswers = {Picture("small.png", 10, 10)};
  Run("ActAddImage");
  Run("ActCreateVideo");
  // The single dialog is the one that asks for a picture to add.
  EXPECT_EQ(ui.FileDialogs.size(), 1u) << "no save dialog without a player";
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Fichier diaporama manquant!!", "Fichier diaporama manquant!!"}));
  EXPECT_FALSE(FileExists(PrivateTempFolder() + "weavetmp.tmp"));
}

}  // namespace
