// The slideshow player: the program that a saved show starts with. It reads
// the pictures behind itself in its own file (or in the show file it is
// given), and shows them one after another on a black screen, each fitted
// whole, until Escape. A key or a click goes on at once; left goes back.
//
//   vexa-slideshow [show] [--interval milliseconds] [--frames folder]
//
// --frames keeps a picture of each frame shown (frame-1.png, ...) and ends
// after the last picture: the check of a show without a person at the screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "simulation/Slideshow.h"

namespace {

class TSlideshowPlayer : public QWidget {
public:
  TSlideshowPlayer(std::vector<QImage> pictures, int interval, QString frames)
      : pictures_(std::move(pictures)), frames_(std::move(frames)) {
    setWindowTitle("Vexa-Weave");
    setCursor(Qt::BlankCursor);
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { Show(index_ + 1); });
  }
  void Start() {
    showFullScreen();
    Show(0);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QImage& picture = pictures_[std::size_t(index_)];
    // Fitted whole, in proportion, in the middle of the screen.
    QSize shown = picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect at(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(at, picture);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Q) close();
    else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Backspace) Show(index_ - 1);
    else Show(index_ + 1);
  }
  void mousePressEvent(QMouseEvent*) override { Show(index_ + 1); }

private:
  void Show(int index) {
    const int count = int(pictures_.size());
    if (!frames_.isEmpty() && index >= count) {
      close();
      return;
    }
    index_ = ((index % count) + count) % count;
    update();
    if (!frames_.isEmpty()) {
      // The frame as it is painted on the screen.
      grab().toImage().save(QDir(frames_).filePath(QString("frame-%1.png").arg(index_ + 1)));
    }
    timer_.start();
  }

  std::vector<QImage> pictures_;
  QString frames_;
  QTimer timer_;
  int index_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString showFile = QCoreApplication::applicationFilePath(), frames;
  int interval = 5000;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--interval" && i + 1 < args.size()) interval = std::max(args[++i].toInt(), 0);
    else if (args[i] == "--frames" && i + 1 < args.size()) frames = args[++i];
    else showFile = args[i];
  }
  QFile file(showFile);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "Cannot read %s\n", qPrintable(showFile));
    return 2;
  }
  const QByteArray bytes = file.readAll();
  const auto records =
      ReadSlideshowPictures({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
  std::vector<QImage> pictures;
  if (records)
    for (const auto& jpeg : *records) {
      QImage picture = QImage::fromData(jpeg.data(), int(jpeg.size()), "JPG");
      // A damaged picture is left out; the others still show.
      if (!picture.isNull()) pictures.push_back(std::move(picture));
    }
  if (pictures.empty()) {
    std::fprintf(stderr, "%s holds no slideshow\n", qPrintable(showFile));
    return 2;
  }
  TSlideshowPlayer player(std::move(pictures), interval, frames);
  player.Start();
  return app.exec();
}
