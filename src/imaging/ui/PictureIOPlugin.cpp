// Compiled with QT_STATICPLUGIN: the plug-in lives in the program, and the
// picture dialog's unit imports it so that every user of the dialog has it.
#include "imaging/ui/PictureIOPlugin.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QIODevice>

#include <cstring>

#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "imaging/ui/ZBitmapImage.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

// Files larger than this are not taken whole into memory for a picture.
constexpr qint64 MaxPluginPictureBytes = qint64(1) << 31;

// A view, not a copy: the byte array must outlive it and stay unchanged.
std::span<const std::uint8_t> PluginBytes(const QByteArray& a) {
  return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

// The dot put before the key makes PictureFormatOf treat it as an extension; a bare "zqf" would be
// left to the probes. An empty key leaves the choice to the probes alone.
const TPictureFileFormat* PluginFormatOf(const QByteArray& key, std::span<const std::uint8_t> bytes) {
  return PictureFormatOf(key.isEmpty() ? std::string() : "." + key.toStdString(), bytes);
}

class TPictureIOHandler : public QImageIOHandler {
public:
  // Peeks, so the bytes are still there for read(). Probes see only the first 24 bytes here, and
  // PatPictureFormatId is not asked, so its record is accepted only by key. A known key is enough
  // for true even when no probe agrees; read() looks at the whole content afterwards.
  bool canRead() const override {
    if (!device() || !device()->isReadable()) return false;
    const QByteArray head = device()->peek(24);
    for (const auto& f : PictureFileFormats())
      if (f.Read && f.Probe && head.size() >= 24 && f.Id != PatPictureFormatId && f.Probe(PluginBytes(head))) return true;
    return !format().isEmpty() && FindPictureFormatByExtension(format().toStdString()) != nullptr;
  }

  bool read(QImage* image) override {
    if (!device() || device()->size() > MaxPluginPictureBytes) return false;
    const QByteArray all = device()->readAll();
    const TPictureFileFormat* f = PluginFormatOf(format(), PluginBytes(all));
    if (!f || !f->Read) return false;
    TZDataBitMap map;
    TPictureIOParams params;
    // The program's errors end here as false, the way Qt's reader is told of a failure.
    try {
      if (!ReadPictureWithFormat(*f, PluginBytes(all), map, params)) return false;
    } catch (const EWeaveError&) {
      return false;
    }
    if (!map.Allocated() || map.Width() <= 0) return false;
    // ZBitmapToQImage may return an image that borrows map's rows, and map is gone when this
    // method returns; copy() gives the image pixels of its own.
    QImage out = ZBitmapToQImage(map).copy();
    if (out.isNull()) return false;
    // From dots per inch to dots per metre, rounded: 72 / 0.0254 is 2834.6 and becomes 2835.
    // write() turns 2835 back into 72.
    if (params.DpiX > 0 && params.DpiY > 0) {
      out.setDotsPerMeterX(int(params.DpiX / 0.0254 + 0.5));
      out.setDotsPerMeterY(int(params.DpiY / 0.0254 + 0.5));
    }
    // These keys are the ones ReadPicturePreview asks for; change them together.
    out.setText("Size", QString("%1 x %2").arg(params.Width).arg(params.Height));
    out.setText("Info1", QString::fromStdString(params.Info1));
    out.setText("Info2", QString::fromStdString(params.Info2));
    *image = out;
    return true;
  }

  bool write(const QImage& image) override {
    const TPictureFileFormat* f = FindPictureFormatByExtension(format().toStdString());
    if (!f || !f->Write || !device()) return false;
    TZDataBitMap map;
    // An indexed image keeps its indexes and palette; any other format is turned into 24 bits with
    // blue first, the byte order of pf24bit rows. Only the pixel bytes of each row are copied,
    // since Qt pads its lines to 4 bytes: a row 5 pixels wide has 15 bytes in a line of 16.
    if (image.format() == QImage::Format_Indexed8) {
      TPalArray pal;
      for (QRgb c : image.colorTable()) {
        TPalEntry e;
        e.Red = std::uint8_t(qRed(c));
        e.Green = std::uint8_t(qGreen(c));
        e.Blue = std::uint8_t(qBlue(c));
        pal.push_back(e);
      }
      map.AllocateInMemory(image.width(), image.height(), pf8bit, false, pal);
      for (int y = 0; y < image.height(); ++y) std::memcpy(map.Rows()[std::size_t(y)], image.constScanLine(y), std::size_t(image.width()));
    } else {
      const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
      map.AllocateInMemory(bgr.width(), bgr.height(), pf24bit, false);
      for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(map.Rows()[std::size_t(y)], bgr.constScanLine(y), std::size_t(bgr.width()) * 3);
    }
    TPictureIOParams params;
    params.DpiX = int(image.dotsPerMeterX() * 0.0254 + 0.5);
    params.DpiY = int(image.dotsPerMeterY() * 0.0254 + 0.5);
    // The picture is complete in memory before the device sees a byte, so a refused one writes
    // nothing. A short write counts as failure.
    TBinaryWriter out;
    if (!WritePictureWithFormat(*f, map, params, out)) return false;
    return device()->write(reinterpret_cast<const char*>(out.Bytes().data()), qint64(out.Bytes().size())) ==
           qint64(out.Bytes().size());
  }
};

}  // namespace

class TPictureFormatPlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "PictureIOPlugin.json")

public:
  // With a key, the record's callbacks decide and the device is not looked at. Without one, only
  // reading can be offered, and the content decides.
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
    if (!format.isEmpty()) {
      const TPictureFileFormat* f = FindPictureFormatByExtension(format.toLower().toStdString());
      if (!f) return {};
      Capabilities c;
      if (f->Read) c |= CanRead;
      if (f->Write) c |= CanWrite;
      return c;
    }
    if (!device || !device->isOpen() || !device->isReadable()) return {};
    // No format is set on this handler, so canRead() cannot fall back on the extension and answers
    // by the probes alone.
    TPictureIOHandler probe;
    probe.setDevice(device);
    return probe.canRead() ? Capabilities(CanRead) : Capabilities();
  }

  // The caller owns the returned handler; the device stays the caller's too.
  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
    auto* h = new TPictureIOHandler;
    h->setDevice(device);
    h->setFormat(format.toLower());
    return h;
  }
};

// Gives the first extension of the record that takes the file, not the file's own: a record
// listing "abc;def" yields "abc" for a file named "x.def" too. The same size limit as in read()
// applies, as the file is loaded whole for the probes.
QString RegisteredPictureFormatKey(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPluginPictureBytes) return {};
  const QByteArray all = file.readAll();
  const TPictureFileFormat* f = PictureFormatOf(fileName.toStdString(), PluginBytes(all));
  if (!f) return {};
  const std::string ext = f->Extensions.substr(0, f->Extensions.find(';'));
  return QString::fromStdString(ext).toLower();
}

#include "PictureIOPlugin.moc"
