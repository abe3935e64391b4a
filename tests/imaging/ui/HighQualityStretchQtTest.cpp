/*
 * Scales one smooth test picture with our bilinear and bicubic stretch and with Qt, then bounds
 * the largest difference in any colour channel. The targets cover halving, doubling and an uneven
 * shrink. Both sides work in 32-bit RGB, so pixels compare directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "imaging/HighQualityStretch.h"

namespace {

// On a smooth picture our stretches and Qt's smooth scaling agree closely.
TEST(HighQualityStretchQt, AgreesWithQtSmoothScalingOnSmoothPictures) {
  QImage src(120, 90, QImage::Format_RGB32);
  // The formulas stay within a byte, for example blue ends at 119 * 2.1 = 249, so no channel wraps
  // into a hard edge.
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb(static_cast<int>(127.5 + 127 * std::sin(x / 9.0)), 2 * y, static_cast<int>(x * 2.1)));
  TPixelView from{src.width(), src.height(), src.bits(), src.bytesPerLine(), 4};
  for (auto [w, h] : {std::pair{60, 45}, std::pair{240, 180}, std::pair{97, 31}}) {
    QImage qt = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    for (bool bilinear : {true, false}) {
      QImage ours(w, h, QImage::Format_RGB32);
      StretchHighQuality(from, {w, h, ours.bits(), ours.bytesPerLine(), 4}, bilinear);
      int worst = 0;
      // The outermost ring of pixels is not compared.
      for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
          QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
      EXPECT_LE(worst, 4) << w << "x" << h << (bilinear ? " bilinear" : " bicubic");
    }
  }
}

}  // namespace
