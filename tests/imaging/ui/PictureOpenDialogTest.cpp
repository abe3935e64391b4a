// The picture dialog's pane and Qt's image reader over the registered
// formats: the program's own files open as pictures wherever Qt reads one.
#include "imaging/ui/PictureOpenDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>

#include "../../support/WaitForEvents.h"
#include "../PictureFormatBytes.h"
#include "imaging/DffFormat.h"
#include "imaging/ui/PictureIOPlugin.h"
#include "platform/Files.h"

namespace {

using picturebytes::Bmp24;
using picturebytes::Deflated;
using picturebytes::Head;
using picturebytes::Hex;
using picturebytes::Le32;
using picturebytes::Plain;
using picturebytes::operator+;

// A dobby fabric written today: version 32, E = 1; its preview is a twill of two colours.
TBytes DialogFabricFile() {
  return Head("ZQFFILEFORMAT", 123, 123) + Plain(32, 32, 0x808080) +
         Bmp24(123, 123, [](int x, int y) { return (x / 8 + y / 8) % 4 < 2 ? 0x1F3A93u : 0xE8D8B0u; }) + Hex("20 01 00");
}

// A 4 x 2 paint design of version 4, 8 bits, two colours.
TBytes DialogPaintDesignFile() {
  const TBytes body = Hex("02000000 C00000 0000C0") + Hex("01010000") + Hex("00010000");
  return Head("ZQPFILEFORMAT", 2, 2) + Hex("04000000 00000000 02000000 00000000 08000000 48000000 48000000") +
         Le32(std::uint32_t(body.size())) + Deflated(body);
}

class PictureOpenDialogTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Put(const QString& name, const TBytes& bytes) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(WriteFileAtomic(path.toStdString(), bytes));
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(PictureOpenDialogTest, QtReadsTheRegisteredFormatsWithTheirTexts) {
  const QString fabric = Put("twill.zqf", DialogFabricFile());
  QImageReader reader(fabric);
  QImage image;
  ASSERT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(123, 123));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0x1F, 0x3A, 0x93));
  EXPECT_EQ(image.text("Info1"), "Dobby - Version 32");
  EXPECT_EQ(image.text("Info2"), "Non Exported");
  // The signature tells the format whatever the name says.
  const QString renamed = Put("twill.picture", DialogFabricFile());
  EXPECT_EQ(RegisteredPictureFormatKey(renamed), "zqf");
  EXPECT_FALSE(ReadPicturePreview(renamed).Image.isNull());

  const QString design = Put("two.zqp", DialogPaintDesignFile());
  QImage zqp(design);
  ASSERT_FALSE(zqp.isNull());
  EXPECT_EQ(zqp.pixel(0, 0), qRgb(0xC0, 0, 0));  // bottom-up: the last stored row is the top
  EXPECT_EQ(zqp.pixel(0, 1), qRgb(0, 0, 0xC0));
  EXPECT_EQ(zqp.text("Info1"), "Nombre de Couleurs : 2");

  // A paint design written through Qt opens again as the same picture.
  const QString written = dir_.filePath("written.zqp");
  QImage red(6, 3, QImage::Format_RGB32);
  red.fill(qRgb(200, 10, 20));
  QImageWriter writer(written, "zqp");
  ASSERT_TRUE(writer.write(red)) << writer.errorString().toStdString();
  QImage back(written);
  ASSERT_EQ(back.size(), QSize(6, 3));
  EXPECT_EQ(back.pixel(5, 2), qRgb(200, 10, 20));
  // Fabric files are not written as pictures: that would leave a fabric no reader takes.
  EXPECT_FALSE(QImageWriter(dir_.filePath("lost.zqf"), "zqf").write(red));
}

TEST_F(PictureOpenDialogTest, PaneShowsThePictureAndItsTwoTexts) {
  const QString fabric = Put("twill.zqf", DialogFabricFile());
  Put("two.zqp", DialogPaintDesignFile());
  std::vector<std::uint8_t> px(400 * 200 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 180, px[i + 1] = 90, px[i + 2] = 30, px[i + 3] = 255;
  TPixels32 pixels{400, 200, px.data(), 400 * 4, true};
  TBinaryWriter dff;
  WriteDffFromPixels32(pixels, 96, 96, dff, "");
  const QString dffPath = Put("simulation.dff", dff.Bytes());

  TPictureOpenDialog dialog(nullptr, "Ouvrir une image", dir_.path(),
                            "Design file (*.zqf *.zqp *.dff);;Vexa-Weave Fabric (*.zqf)");
  dialog.resize(900, 480);
  dialog.show();
  dialog.selectFile(fabric);
  dialog.ShowPreview(fabric);
  auto* info1 = dialog.findChild<QLabel*>("PictureInfo1");
  auto* info2 = dialog.findChild<QLabel*>("PictureInfo2");
  auto* size = dialog.findChild<QLabel*>("PictureSize");
  auto* picture = dialog.findChild<QLabel*>("PicturePreview");
  ASSERT_TRUE(info1 && info2 && size && picture);
  EXPECT_EQ(info1->text(), "Dobby - Version 32");
  EXPECT_EQ(info2->text(), "Non Exported");
  EXPECT_EQ(size->text(), "123 x 123");
  EXPECT_FALSE(picture->pixmap().isNull());
  // The list is filled in the background: the screenshot waits for the
  // three files of the filter.
  auto* list = dialog.findChild<QListView*>("listView");
  ASSERT_TRUE(list);
  EXPECT_TRUE(WaitForEvents([list] { return list->model()->rowCount(list->rootIndex()) >= 3; }));
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  dialog.grab().save(WEAVE_SCREENSHOT_DIR "/picture-open-dialog.png");

  // The DFF shows its preview and the whole picture's size.
  dialog.ShowPreview(dffPath);
  EXPECT_EQ(size->text(), "400 x 200");
  EXPECT_EQ(dialog.Preview().Image.size(), QSize(123, 62));
  // A file that is no picture empties the pane.
  dialog.ShowPreview(Put("notes.txt", Hex("0102030405060708090A")));
  EXPECT_TRUE(dialog.Preview().Image.isNull());
  EXPECT_TRUE(info1->text().isEmpty());
}

}  // namespace
