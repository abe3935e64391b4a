#include "frame/ui/IconStore.h"

#include <QFile>
#include <QHash>

#include "platform/Folders.h"

QString IconFolder() { return QString::fromStdString(ResourcesFolder()) + "icons/"; }

QIcon GlyphIcon(std::string_view glyph) {
  static QHash<QString, QIcon> cache;
  if (glyph.empty()) return {};
  QString name = QString::fromUtf8(glyph.data(), qsizetype(glyph.size()));
  if (auto it = cache.find(name); it != cache.end()) return *it;
  QString path = IconFolder() + name + ".svg";
  QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
  cache.insert(name, icon);
  return icon;
}
