/*
 * Collects pictures into a slideshow and saves it as a program file. Each picture, from the
 * simulation window or from a file, is reduced if needed, encoded as JPEG and appended to one
 * TSlideshow. That show belongs to a holder object parented to the main window, so the command
 * handlers and SlideshowOf share the same instance. Adding or saving begins the show when it is
 * not active yet.
 */
#include "simulation/ui/SlideshowCommands.h"

#include <QAction>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>
#include <filesystem>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "simulation/Slideshow.h"
#include "frame/FormTranslator.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "simulation/ThreadedResample.h"
#include "simulation/ui/SimulF.h"

namespace {

// SlideshowOf casts whatever direct child bears this name to the holder class, so no other child
// of the main window may use it.
constexpr const char* SlideshowHolderName = "SlideshowHolder";

class TSlideshowHolder : public QObject {
public:
  TSlideshowHolder(TMainWindow& form, const std::string& stub)
      : QObject(&form), Show(stub, PrivateTempFolder() + "weavetmp.tmp") {
    setObjectName(SlideshowHolderName);
  }
  TSlideshow Show;
};

// The player stub: "ss.dat" of the system folder when there is one, else
// the program's own player installed beside it.
std::string SlideshowStubFile(const std::string& systemFolder) {
  const std::string stub = systemFolder + "ss.dat";
  if (FileExists(stub)) return stub;
  std::error_code ec;
  // The error_code overload keeps a failed link lookup from throwing; ec is tested before the
  // derived path is used.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string player = (self.parent_path() / "vexa-slideshow").string();
  return !ec && FileExists(player) ? player : stub;
}

// Falls back to 80 when the main window has no such track bar.
int SlideshowQuality(TMainWindow& form) {
  auto* bar = form.findChild<TFineTrackBar*>(QStringLiteral("QualityTB"));
  return bar ? bar->Position() : 80;
}

TFileDialogRequest SlideshowPictureDialog(const std::string& folder) {
  TFileDialogRequest r;
  r.Filter = "Images|*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.dff *.zqp *.zqt|Fichier Bitmap|*.bmp|PNG|*.png|JPEG|*.jpg *.jpeg";
  r.Folder = folder;
  r.PicturePreview = true;
  return r;
}

TFileDialogRequest SlideshowSaveDialog() {
  TFileDialogRequest r;
  r.Title = FormText("MainForm", "SaveSlideshow.Title", "Sauver un diaporama");
  r.Filter = "Fichier executable|*.exe";
  r.DefaultExt = "exe";
  r.Save = true;
  r.ConfirmOverwrite = true;
  return r;
}

// The quality is read for each picture, so moving the track bar affects later additions and not
// those already in the show.
bool AppendSlideshowPicture(TMainWindow& form, TSlideshow& show, const QImage& picture) {
  const QByteArray jpeg = SlideshowJpeg(picture, SlideshowQuality(form));
  if (jpeg.isEmpty()) {
    UI().ShowMessage("Unable to write the picture as JPEG", TMsgKind::Error);
    return false;
  }
  return show.AppendPicture({reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size())});
}

}  // namespace

// Returns an empty array for a null picture, a bitmap that cannot be created or a failed write;
// callers test for that instead of catching an error.
QByteArray SlideshowJpeg(const QImage& picture, int quality) {
  if (picture.isNull()) return {};
  // Four bytes per pixel, matching the 32-bit bitmaps, which is what lets whole rows be copied
  // below.
  QImage source = picture.convertToFormat(QImage::Format_RGB32);
  int w = 0, h = 0;
  SlideshowPictureSize(source.width(), source.height(), w, h);
  if (w != source.width() || h != source.height()) {
    TDibImage from, to;
    if (!CreateDib32(from, source.width(), source.height()) || !CreateDib32(to, w, h)) return {};
    // Copied row by row through the scan line accessors, so neither the padding nor the row order
    // of the two image types has to agree.
    for (int y = 0; y < source.height(); ++y)
      std::memcpy(from.GetScanLine(y), source.constScanLine(y), std::size_t(source.width()) * 4);
    ResampleBitmap32Threaded(from, to, TDibRect{0, 0, source.width(), source.height()}, TDibRect{0, 0, w, h}, true, 1);
    QImage resampled(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) std::memcpy(resampled.scanLine(y), to.GetScanLine(y), std::size_t(w) * 4);
    source = resampled;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(true);
  if (!writer.write(source)) return {};
  return bytes;
}

TSlideshow* SlideshowOf(TMainWindow& form) {
  auto* holder = form.findChild<QObject*>(SlideshowHolderName, Qt::FindDirectChildrenOnly);
  return holder ? &static_cast<TSlideshowHolder*>(holder)->Show : nullptr;
}

void AttachSlideshowCommands(TMainWindow& form, TDM& dm) {
  // The form owns the holder, so the show reference captured by the handlers stays valid as long
  // as the form's children do.
  auto* holder = new TSlideshowHolder(form, SlideshowStubFile(dm.Settings.SystemFolder));
  TSlideshow& show = holder->Show;
  TMainActions& A = form.Actions();

  A.Attach("ActAddSimul", [&form, &show](QAction*) {
    // Checked before Begin, so that a missing window or picture does not start an empty show.
    if (!SimulForm || !SimulForm->PictureDib().IsValid()) return;
    if (!show.Active() && !show.Begin()) return;
    const TDibImage& dib = SimulForm->PictureDib();
    QImage picture(dib.GetWidth(), dib.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      std::memcpy(picture.scanLine(y), dib.GetScanLine(y), std::size_t(picture.width()) * 4);
    AppendSlideshowPicture(form, show, picture);
  });
  A.AttachUpdate("ActAddSimul", [](QAction* a) { a->setEnabled(SimulForm != nullptr); });

  A.Attach("ActAddImage", [&form, &dm, &show](QAction*) {
    const auto fileName = UI().AskFileName(SlideshowPictureDialog(dm.Settings.PictureFolder));
    // Cancelling returns before Begin and leaves the show as it was.
    if (!fileName) return;
    if (!show.Active() && !show.Begin()) return;
    QImageReader reader(QString::fromStdString(*fileName));
    // Reads a single image, so an animated file contributes one frame.
    const QImage picture = reader.read();
    if (picture.isNull()) {
      UI().ShowMessage("Unable to read the picture " + *fileName + ": " + reader.errorString().toStdString(),
                       TMsgKind::Error);
      return;
    }
    AppendSlideshowPicture(form, show, picture);
  });

  A.Attach("ActCreateVideo", [&show](QAction*) {
    // Without the player there is nothing to save: no dialog either.
    if (!show.Active() && !show.Begin()) return;
    const auto fileName = UI().AskFileName(SlideshowSaveDialog());
    // Cancelling the dialog saves nothing and keeps the pictures collected so far.
    if (fileName) show.SaveTo(*fileName);
  });

  A.Attach("ActClearVideo", [&show](QAction*) { show.Clear(); });
}
