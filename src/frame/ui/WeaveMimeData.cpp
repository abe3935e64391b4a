/*
 * Packs a weave's name and picture into one drag payload and unpacks it; both functions must keep
 * the same field order and stream settings.
 */
#include "frame/ui/WeaveMimeData.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

QMimeData* NewWeaveMimeData(const std::string& name, const TBytes& picture) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << QString::fromStdString(name)
      << QByteArray(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
  auto* data = new QMimeData;
  data->setData(WeaveMimeType, bytes);
  data->setText(QString::fromStdString(name));
  return data;
}

bool ReadWeaveMimeData(const QMimeData* data, std::string& name, TBytes& picture) {
  if (!data || !data->hasFormat(WeaveMimeType)) return false;
  QByteArray bytes = data->data(WeaveMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  QString n;
  QByteArray p;
  in >> n >> p;
  // The outputs are written only after this check, so a truncated payload leaves the caller's name
  // and picture unchanged.
  if (in.status() != QDataStream::Ok) return false;
  name = n.toStdString();
  picture.assign(p.begin(), p.end());
  return true;
}
