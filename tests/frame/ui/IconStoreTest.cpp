/*
 * Compares icons from GlyphIcon with plain QIcons made from the same SVG files, by reported sizes,
 * by pixmap and by painting into a rectangle, and checks that an unknown name gives a null icon.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include "frame/ui/IconStore.h"

namespace {

// Paints over an opaque colour, so that differences in transparency and in placement both show.
// The 48 by 40 image has room for the rectangles used: (1, 2, 20, 36) ends at 21 by 38.
QImage Painted(const QIcon& icon, QRect rect, QIcon::Mode mode, QIcon::State state) {
  QImage image(48, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(0xFF405060u);
  QPainter p(&image);
  icon.paint(&p, rect, Qt::AlignCenter, mode, state);
  return image;
}

// A glyph parsed when first drawn draws as the SVG icon made at once: every
// shipped glyph, in every mode, at the sizes the windows use, square or not.
TEST(IconStore, GlyphsDrawAsTheSvgIconOfTheirFile) {
  const QStringList files = QDir(IconFolder()).entryList({"*.svg"}, QDir::Files);
  // An empty or wrong folder would let the loop pass without comparing anything.
  ASSERT_GT(files.size(), 100);
  for (const QString& file : files) {
    const QString name = file.chopped(4);
    const QIcon glyph = GlyphIcon(name.toStdString()), plain(IconFolder() + file);
    ASSERT_EQ(glyph.isNull(), plain.isNull()) << file.toStdString();
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
      for (int size : {16, 20, 24, 32}) {
        EXPECT_EQ(glyph.actualSize(QSize(size, size), mode), plain.actualSize(QSize(size, size), mode)) << file.toStdString();
        EXPECT_EQ(glyph.pixmap(size, mode).toImage(), plain.pixmap(size, mode).toImage()) << file.toStdString() << " " << size;
      }
      for (QRect rect : {QRect(0, 0, 16, 16), QRect(3, 5, 32, 24), QRect(1, 2, 20, 36)})
        EXPECT_EQ(Painted(glyph, rect, mode, QIcon::Off), Painted(plain, rect, mode, QIcon::Off)) << file.toStdString();
    }
    EXPECT_EQ(glyph.availableSizes(), plain.availableSizes()) << file.toStdString();
  }
  EXPECT_TRUE(GlyphIcon("no-such-glyph").isNull());
  EXPECT_TRUE(GlyphIcon("").isNull());
}

}  // namespace
