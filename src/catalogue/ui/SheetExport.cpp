/*
 * Turns a prepared report into files, the chosen name's extension deciding the route. PDF, RTF and
 * HTML go to the report writers as one document, and text is gathered from the display lists into
 * one file. SVG and the raster formats run through a page loop that writes one file a page. All
 * routes report alike: true on success, otherwise false with the reason left in the caller's error
 * string.
 */
#include "catalogue/ui/SheetExport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>

#include "imaging/PictureIO.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "reports/ui/ReportDocumentWriter.h"
#include "reports/ui/ReportPainter.h"

namespace {

// Pictures of the pages at 150 dots an inch: an A4 page is 1240 x 1754.
constexpr int SheetPictureDpi = 150;

// The cast matters: tolower is undefined for a negative char, which bytes above 127 are where char
// is signed.
std::string LowerText(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The result is constantly false, so callers can return it directly or chain it after ||. A null
// error pointer just drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool WriteBytes(const std::string& file, const QByteArray& bytes, std::string* error) {
  if (WriteFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))))
    return true;
  return Fail(error, LastWriteError());
}

// Page sizes are in tenths of a millimetre, 254 to the inch, so s is 150 / 254, about 0.59. A
// width of 2100 gives 1240.2, and adding 0.5 before the cut to int rounds it to 1240. The lower
// bound of 1 keeps a tiny page from making a null image, which could not be painted on.
QImage PagePicture(const TDisplayPage& page) {
  const double s = SheetPictureDpi / 254.0;
  QImage image(std::max(1, int(page.Width * s + 0.5)), std::max(1, int(page.Height * s + 0.5)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, s);
  painter.end();
  return image;
}

bool WritePicture(const TDisplayPage& page, const std::string& file, std::string* error) {
  // The pixel record below only points into this image, so the image must live until the save has
  // returned.
  const QImage image = PagePicture(page);
  // Blue, green, red, unused: the byte order of RGB32 on this machine.
  const TPixels32 pixels{image.width(), image.height(), image.constBits(), image.bytesPerLine(), false};
  const TPictureStatus status = SavePicture32(file, pixels, SheetPictureDpi, SheetPictureDpi);
  if (status == TPictureStatus::Ok) return true;
  // Only a Win32 failure has a system error text to fetch; the other failures get a fixed
  // sentence.
  return Fail(error, status == TPictureStatus::Win32Error ? LastWriteError() : "the picture could not be encoded");
}

bool WriteSvg(const TDisplayPage& page, const std::string& file, const std::string& title, std::string* error) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The generator and painter live in this inner block so that the drawing is complete in the
    // buffer before its bytes are read below.
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setTitle(QString::fromStdString(title));
    svg.setResolution(254);  // one unit a tenth of a millimetre
    svg.setSize(QSize(page.Width, page.Height));
    // View box and size are equal, so one drawing unit is one page unit and the page is painted at
    // scale 1.0.
    svg.setViewBox(QRect(0, 0, page.Width, page.Height));
    QPainter painter;
    if (!painter.begin(&svg)) return Fail(error, "the drawing could not be started");
    painter.fillRect(QRect(0, 0, page.Width, page.Height), Qt::white);
    PaintDisplayPage(painter, page, 1.0);
    painter.end();
  }
  return WriteBytes(file, buffer.data(), error);
}

// Every text of every page, one a line, pages apart by a form feed; in the files' code page.
bool WriteText(const TPreparedReport& report, const std::string& file, std::string* error) {
  std::string text;
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    // The separator goes before each page but the first, so two pages holding A and B give
    // "A\r\n\f\r\nB\r\n". A page without text still gets its form feed.
    if (p > 0) text += "\f\r\n";
    for (const auto& item : report.Pages[p].Items)
      if (item.Kind == TDisplayKind::Text) text += item.Text + "\r\n";
  }
  const std::string ansi = Utf8ToAnsi(text);
  return WriteBytes(file, QByteArray(ansi.data(), qsizetype(ansi.size())), error);
}

}  // namespace

const std::string& SheetExportFilter() {
  static const std::string filter =
      "Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|HyperText Markup Language (*.htm)|*.htm|"
      "Scalable Vector Graphics (*.svg)|*.svg|Text Document (*.txt)|*.txt|"
      "Portable Network Graphics (*.png)|*.png|Tagged Image File Format (*.tif)|*.tif|"
      "Windows Bitmap (*.bmp)|*.bmp|JPEG File Interchange Format (*.jpg)|*.jpg|"
      "Graphics Interchange Format (*.gif)|*.gif";
  return filter;
}

std::string SheetPageFileName(const std::string& fileName, int index) {
  // The first page keeps the chosen name. For "sheet.png", index 2 cuts off ".png" and gives
  // "sheet-3.png".
  if (index == 0) return fileName;
  const std::string ext = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - ext.size()) + "-" + std::to_string(index + 1) + ext;
}

bool ExportSheetPages(const TPreparedReport& report, const std::string& chosen, std::string* error) {
  if (report.Pages.empty()) return Fail(error, "the preview has no page");
  std::string file = chosen;
  std::string ext = LowerText(ExtractFileExt(file));
  static const char* const known[] = {".pdf", ".rtf", ".htm", ".html", ".svg", ".txt", ".png", ".tif", ".tiff", ".bmp", ".jpg", ".jpeg", ".gif"};
  // An unknown extension is kept and ".pdf" added after it, so "plan.v2" becomes "plan.v2.pdf".
  // The name and ext change together because the branches below test ext but write to file.
  if (std::find(std::begin(known), std::end(known), ext) == std::end(known)) {
    file += ".pdf";
    ext = ".pdf";
  }
  if (ext == ".pdf") return WriteReportPdf(report, file) || Fail(error, LastWriteError());
  // The report writer's documents: every page a picture in one file.
  if (ext == ".rtf" || ext == ".htm" || ext == ".html") {
    const auto format = ext == ".rtf" ? TReportDocumentFormat::Rtf : TReportDocumentFormat::Html;
    return !WriteReportDocument(report, format, file).empty() || Fail(error, LastWriteError());
  }
  if (ext == ".txt") return WriteText(report, file, error);
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const std::string name = SheetPageFileName(file, int(p));
    const bool ok = ext == ".svg" ? WriteSvg(report.Pages[p], name, report.Name, error)
                                  : WritePicture(report.Pages[p], name, error);
    // Stops at the first page that fails; the files of earlier pages stay on disk.
    if (!ok) return false;
  }
  return true;
}
