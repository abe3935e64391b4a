// Pages are drawn by the same painter as the preview and the printer, into a
// white picture at ReportPictureDpi; the picture codecs of the imaging
// library write them.
#include "reports/ui/ReportDocumentWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "frame/FormTranslator.h"
#include "imaging/PictureCodecs.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/ReportOfficeExport.h"
#include "reports/ui/ReportPainter.h"

namespace {

// Page sizes are in tenths of a millimetre, 254 to the inch, so the scale is pixels per unit. A
// page of 2100 by 2970 gives 1240 by 1754 pixels after rounding. The lower bound of 1 keeps a
// zero-sized page from producing a null image, which could not be painted on.
QImage DocumentPageImage(const TDisplayPage& page) {
  const double scale = ReportPictureDpi / 254.0;
  const int w = std::max(1, int(page.Width * scale + 0.5)), h = std::max(1, int(page.Height * scale + 0.5));
  QImage image(w, h, QImage::Format_ARGB32);
  // A new QImage holds uninitialised memory, so the fill must come before any drawing. It also
  // makes every pixel opaque, which DocumentPicture relies on when it declares that there is no
  // alpha.
  image.fill(Qt::white);
  // QImage keeps its density per metre: 150 / 0.0254 is 5905.5, stored as 5906.
  const int dotsPerMetre = int(ReportPictureDpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, scale);
  // Painting has to be finished before the image is handed out, since the painter still refers to
  // it.
  painter.end();
  return image;
}

// Wraps the image's own pixel memory without copying it, so the image must live until the codec
// returns. An empty result stands for failure, and also for a format that is not a picture.
std::vector<std::uint8_t> DocumentPicture(const QImage& image, TReportDocumentFormat format) {
  TPixels32 pixels;
  pixels.Width = image.width();
  pixels.Height = image.height();
  pixels.Top = image.constBits();
  // The row step comes from the image rather than from width times four, so the codec follows
  // whatever row layout QImage uses.
  pixels.Step = image.bytesPerLine();
  pixels.HasAlpha = false;
  const int dpi = ReportPictureDpi;
  switch (format) {
    case TReportDocumentFormat::Png: return picture::WritePng(pixels, dpi, dpi);
    case TReportDocumentFormat::Jpeg: return picture::WriteJpeg(pixels, dpi, dpi, 90);
    case TReportDocumentFormat::Tiff: return picture::WriteTiff(pixels, dpi, dpi);
    case TReportDocumentFormat::Bmp: return picture::WriteBmp(pixels, dpi, dpi);
    // Unlike the other four, this call passes no resolution.
    case TReportDocumentFormat::Gif: return picture::WriteGif(pixels);
    default: return {};
  }
}

// The vector is copied into a QByteArray first, because Qt's encoder works on that type.
std::string DocumentBase64(const std::vector<std::uint8_t>& bytes) {
  const QByteArray b = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64();
  return b.toStdString();
}

// Works in one pass over the source, so the ampersands it adds are not escaped again: a<b&c
// becomes a&lt;b&amp;c. Quotes are replaced as well because the result is also placed inside the
// alt attribute. Bytes of UTF-8 sequences pass through unchanged.
std::string DocumentEscapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Each page a PNG picture at its size; its texts go along as the
// picture's alternative text.
std::string DocumentHtml(const TPreparedReport& report) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + DocumentEscapeHtml(report.Name) +
                    "</title></head><body style=\"background:#808080\">\n";
  for (const auto& page : report.Pages) {
    std::string alt;
    // Cells of all lines are joined into one string, with a space put in only once something is
    // there already.
    for (const auto& line : ReportPageTextLines(page))
      for (const auto& cell : line) alt += (alt.empty() ? "" : " ") + cell;
    const auto png = DocumentPicture(DocumentPageImage(page), TReportDocumentFormat::Png);
    // One page without a picture gives up the whole document; the empty string makes
    // WriteReportDocument write nothing.
    if (png.empty()) return {};
    // Dividing tenths of a millimetre by 100 gives centimetres, so a width of 2100 is shown as 21
    // cm whatever the picture's pixel count.
    out += "<p><img style=\"width:" + std::to_string(page.Width / 100.0) + "cm;height:" + std::to_string(page.Height / 100.0) +
           "cm;background:white\" alt=\"" + DocumentEscapeHtml(alt) + "\" src=\"data:image/png;base64," + DocumentBase64(png) +
           "\"></p>\n";
  }
  return out + "</body></html>\n";
}

// Each page a PNG picture at its size in twips, a page break between pages.
std::string DocumentRtf(const TPreparedReport& report) {
  static constexpr char hex[] = "0123456789abcdef";
  // Tenths of a millimetre to twips: 1440 / 254.
  auto twips = [](std::int32_t tenths) { return std::to_string(long(tenths) * 1440L / 254); };
  // The paper size is taken from the first page and holds for the whole document, so there must be
  // at least one page; WriteReportDocument checks that beforehand. The division truncates: 2100
  // becomes 11905 twips and 2970 becomes 16837.
  std::string out = "{\\rtf1\\ansi\\deff0\\paperw" + twips(report.Pages[0].Width) + "\\paperh" +
                    twips(report.Pages[0].Height) + "\\margl0\\margr0\\margt0\\margb0\n";
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const auto& page = report.Pages[p];
    const QImage image = DocumentPageImage(page);
    const auto png = DocumentPicture(image, TReportDocumentFormat::Png);
    if (png.empty()) return {};
    const std::string twipsW = twips(page.Width), twipsH = twips(page.Height);
    // The break goes before each page but the first, so no blank page follows the last one.
    if (p) out += "\\page\n";
    // The picture's own size is given in pixels, the size it should be shown at in twips.
    out += "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) + "\\picwgoal" +
           twipsW + "\\pichgoal" + twipsH + "\n";
    // RTF carries the picture as hexadecimal text, high digit first: byte 0x89 is written as "89".
    // A line break after every 64 bytes keeps lines at 128 digits.
    for (std::size_t i = 0; i < png.size(); ++i) {
      out += hex[png[i] >> 4];
      out += hex[png[i] & 15];
      if (i % 64 == 63) out += '\n';
    }
    out += "}\n";
  }
  return out + "}\n";
}

// All pages one below the other, 1 unit a tenth of a millimetre.
std::string DocumentSvg(const TPreparedReport& report) {
  // The drawing is as wide as the widest page and as high as all pages together: two pages of 2100
  // by 2970 need 2100 by 5940.
  int width = 0, height = 0;
  for (const auto& page : report.Pages) {
    width = std::max(width, page.Width);
    height += page.Height;
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  // At 254 dots per inch one drawing unit is a tenth of a millimetre, so pages are painted at
  // scale 1.0 and keep their real size. These settings must be made before the painter begins.
  svg.setResolution(254);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setTitle(QString::fromStdString(report.Name));
  QPainter painter;
  if (!painter.begin(&svg)) return {};
  int top = 0;
  for (const auto& page : report.Pages) {
    // Only the page's own rectangle is whitened, so the space beside a narrower page stays
    // unpainted.
    painter.fillRect(QRect(0, top, page.Width, page.Height), Qt::white);
    PaintDisplayPage(painter, page, 1.0, QPointF(0, top));
    top += page.Height;
  }
  // The generator completes its output when painting ends, so the buffer may be read only after
  // this.
  painter.end();
  return buffer.data().toStdString();
}

}  // namespace

// Picks the writer for the format and turns its outcome into a list of file names, where an empty
// list means that nothing can be reported as written. A format that no case handles ends the same
// way.
std::vector<std::string> WriteReportDocument(const TPreparedReport& report, TReportDocumentFormat format,
                                             const std::string& fileName) {
  // Besides refusing an empty report, this protects the RTF writer, which reads the first page
  // unconditionally.
  if (report.Pages.empty()) return {};
  auto one = [&](bool ok) { return ok ? std::vector<std::string>{fileName} : std::vector<std::string>{}; };
  // For builders that signal failure with an empty string: such content is not written, so an
  // existing file is not replaced by an empty one. Text and CSV do not go through here, so their
  // content is written even when empty.
  auto text = [&](const std::string& content) { return one(!content.empty() && WriteFileAtomic(fileName, content)); };
  switch (format) {
    case TReportDocumentFormat::Pdf: return one(WriteReportPdf(report, fileName));
    case TReportDocumentFormat::Prepared: return one(report.Save(fileName));
    case TReportDocumentFormat::Text: return one(WriteFileAtomic(fileName, ReportDocumentText(report)));
    case TReportDocumentFormat::Csv: return one(WriteFileAtomic(fileName, ReportDocumentCsv(report)));
    case TReportDocumentFormat::Html: return text(DocumentHtml(report));
    case TReportDocumentFormat::Rtf: return text(DocumentRtf(report));
    case TReportDocumentFormat::Svg: return text(DocumentSvg(report));
    case TReportDocumentFormat::Ods: return one(WriteReportOds(report, fileName));
    case TReportDocumentFormat::Xlsx: return one(WriteReportXlsx(report, fileName));
    case TReportDocumentFormat::XmlSheet: return text(ReportSpreadsheetXml(report));
    case TReportDocumentFormat::Odt: {
      std::vector<std::vector<std::uint8_t>> pictures;
      // One picture for each page, in page order, as the ODT writer receives them beside the
      // report.
      for (const auto& page : report.Pages) pictures.push_back(DocumentPicture(DocumentPageImage(page), TReportDocumentFormat::Png));
      return one(WriteReportOdt(report, pictures, fileName));
    }
    case TReportDocumentFormat::Png:
    case TReportDocumentFormat::Tiff:
    case TReportDocumentFormat::Bmp:
    case TReportDocumentFormat::Jpeg:
    case TReportDocumentFormat::Gif: {
      std::vector<std::string> files;
      for (std::size_t p = 0; p < report.Pages.size(); ++p) {
        const auto bytes = DocumentPicture(DocumentPageImage(report.Pages[p]), format);
        // The name is derived from the chosen file name and the page's index, counted from 0.
        const std::string name = ReportDocumentPageFileName(fileName, int(p));
        if (bytes.empty() || !WriteFileAtomic(name, std::span(bytes.data(), bytes.size()))) return {};
        files.push_back(name);
      }
      return files;
    }
  }
  return {};
}

// The same format list builds the dialog's filter and later interprets the extension of the chosen
// name, so the two have to stay in step. Cancelling ends quietly, while an empty result from the
// writer brings up the error message.
void ExportReportWithDialog(const TPreparedReport& report) {
  TFileDialogRequest request;
  request.Title = FormText("CustPreviewForm", "ActExport", "Exporter l'impression");
  request.Filter = ReportDocumentFilter(PreviewExportFormats());
  request.DefaultExt = "pdf";
  request.FileName = SanitizeFileName(report.Name) + ".pdf";
  request.Save = true;
  request.ConfirmOverwrite = true;
  auto file = UI().AskFileName(request);
  if (!file) return;
  const auto format = ReportDocumentFormatOfFile(PreviewExportFormats(), *file);
  if (!format) return;
  // Created only once the dialog has answered, so the user does not choose a file under a busy
  // cursor.
  TBusyCursor busy;
  if (WriteReportDocument(report, *format, *file).empty()) ShowLangMessage("IDS_712", {}, TMsgKind::Error);
}
