/*
 * Carries marker blocks to and from QClipboard as raw bytes under a MIME type.
 */
#include "imaging/zview/ui/ZMarkerClipboardQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
// Blocks above this size are not ours.
constexpr qsizetype MarkerClipMaxBytes = qsizetype(1) << 28;
}  // namespace

void TZQtMarkerClipboard::SetData(const std::string& mime, const std::vector<std::uint8_t>& bytes) {
  QClipboard* clip = QGuiApplication::clipboard();
  if (!clip) return;
  auto* data = new QMimeData;
  data->setData(QString::fromStdString(mime),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes ownership of data, so it is not deleted here.
  clip->setMimeData(data);
}

// Leaves bytes untouched whenever it returns false: no clipboard, format absent, or block too
// large.
bool TZQtMarkerClipboard::GetData(const std::string& mime, std::vector<std::uint8_t>& bytes) {
  QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* data = clip ? clip->mimeData() : nullptr;
  QString type = QString::fromStdString(mime);
  if (!data || !data->hasFormat(type)) return false;
  QByteArray raw = data->data(type);
  // The limit is 256 MiB, checked before the bytes are copied into the caller's vector.
  if (raw.size() > MarkerClipMaxBytes) return false;
  bytes.assign(raw.begin(), raw.end());
  return true;
}

bool TZQtMarkerClipboard::HasFormat(const std::string& mime) {
  QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* data = clip ? clip->mimeData() : nullptr;
  return data && data->hasFormat(QString::fromStdString(mime));
}

void InstallMarkerClipboard() {
  // Static, because only the address is handed over and it must stay valid after this function
  // returns.
  static TZQtMarkerClipboard host;
  SetMarkerClipboardHost(&host);
}
