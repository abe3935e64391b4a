// A glyph is parsed when it is first drawn or measured, not when its icon is
// made: the main window makes a few hundred icons and shows a few dozen.
#include "frame/ui/IconStore.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <memory>

#include "platform/Folders.h"

namespace {

// Stands for QIcon(path) of an SVG file, which it makes on first use and
// passes every question to; the painting is the SVG engine's own.
class TGlyphIconEngine : public QIconEngine {
public:
  explicit TGlyphIconEngine(QString path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QSize size = rect.size();
    if (painter->device()) size *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(size, mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, 1.0, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("glyph"); }
  QIconEngine* clone() const override { return new TGlyphIconEngine(*this); }

private:
  QIcon& Icon() {
    if (!icon_) icon_ = std::make_shared<QIcon>(path_);
    return *icon_;
  }
  QString path_;
  // Shared by the copies Qt makes of a detached icon: parsed once for all.
  std::shared_ptr<QIcon> icon_;
};

}  // namespace

QString IconFolder() { return QString::fromStdString(ResourcesFolder()) + "icons/"; }

QIcon GlyphIcon(std::string_view glyph) {
  static QHash<QString, QIcon> cache;
  if (glyph.empty()) return {};
  QString name = QString::fromUtf8(glyph.data(), qsizetype(glyph.size()));
  if (auto it = cache.find(name); it != cache.end()) return *it;
  QString path = IconFolder() + name + ".svg";
  QIcon icon = QFile::exists(path) ? QIcon(new TGlyphIconEngine(path)) : QIcon();
  cache.insert(name, icon);
  return icon;
}
