/*
 * Turns the items of prepared pages into QPainter calls and finished documents. PaintDisplayPage
 * does the drawing; the PDF and printer functions start a painter, loop over the report's pages
 * and give it the scale in device pixels per tenth of a millimetre. The printer path can also
 * carry a print job, which switches simulation pictures to their files and brings an abort back to
 * the page loop. Drawing and text measuring build their fonts in the same function, so that
 * measured widths agree with what is painted. The smoothing flag is shared by the whole process.
 */
#include "reports/ui/ReportPainter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/PdfInfo.h"
#include "reports/ReportObjects.h"
#include "reports/ReportTemplate.h"
#include "reports/ui/PrintFont.h"
#include "reports/ui/SimulationPrint.h"

namespace {

// Red sits in bits 16 to 23: 0xFF8000 gives 255, 128, 0. Higher bits are ignored.
QColor PainterColor(TReportColor c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

QFont PainterFont(const TDisplayFont& f, double pixelHeight) {
  QFont font = PrintFont(QString::fromStdString(f.Name));
  // Qt takes whole pixel sizes above zero, so the height is rounded and kept at 1 or more. Callers
  // pass enlarged heights to make the rounding harmless.
  font.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  // Hinting would fit the glyphs to the pixel grid, and widths would no longer grow in proportion
  // to the size.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Page sizes come in tenths of a millimetre: 2100 by 2970 becomes 210 by 297 mm. The fuzzy match
// lets Qt take a nearly equal standard size.
QPageSize PainterPageSize(const TDisplayPage& p) {
  return QPageSize(QSizeF(p.Width / 10.0, p.Height / 10.0), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

bool& HalftoneFlag() {
  static bool on = false;
  return on;
}

}  // namespace

void SetPreviewHalftone(bool on) { HalftoneFlag() = on; }
bool PreviewHalftone() { return HalftoneFlag(); }

// Items are painted in list order, so a later one covers an earlier one. The outer save and
// restore hand the painter back as it came.
void PaintDisplayPage(QPainter& painter, const TDisplayPage& page, double s, QPointF o, TReportPrintJob* job) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  auto rect = [&](const TDisplayItem& i) { return QRectF(o.x() + i.X * s, o.y() + i.Y * s, i.W * s, i.H * s); };
  std::vector<QLineF> edges;
  for (const auto& i : page.Items) {
    switch (i.Kind) {
      case TDisplayKind::Line:
        // At least half a pixel wide, so that a thin line survives a small zoom: width 1 at scale
        // 0.3 would be 0.3 and becomes 0.5.
        painter.setPen(QPen(PainterColor(i.Pen), std::max(i.PenWidth * s, 0.5)));
        painter.drawLine(QPointF(o.x() + i.X * s, o.y() + i.Y * s), QPointF(o.x() + (i.X + i.W) * s, o.y() + (i.Y + i.H) * s));
        break;
      case TDisplayKind::Rect:
      case TDisplayKind::Ellipse: {
        // A pen width of zero means no outline here, while a line item is drawn even then.
        painter.setPen(i.PenWidth > 0 ? QPen(PainterColor(i.Pen), std::max(i.PenWidth * s, 0.5)) : QPen(Qt::NoPen));
        painter.setBrush(i.Filled ? QBrush(PainterColor(i.Fill)) : QBrush(Qt::NoBrush));
        if (i.Kind == TDisplayKind::Rect) painter.drawRect(rect(i));
        else painter.drawEllipse(rect(i));
        break;
      }
      case TDisplayKind::Text: {
        // Tenths of a point to pixels: 254 / 72 tenths of a millimetre per point.
        // The font is made larger and the painter scaled back, so that a
        // size between whole pixels keeps its width at every zoom.
        constexpr double k = 8;
        // A Size of 100 is 10 points, or 35.28 tenths of a millimetre; at scale 1 the enlarged
        // font is 282 pixels high.
        const QFont font = PainterFont(i.Font, i.Font.Size / 10.0 * 254.0 / 72.0 * s * k);
        const QFontMetricsF m(font, painter.device());
        const QString text = QString::fromStdString(i.Text);
        const QRectF r = rect(i);
        const double w = m.horizontalAdvance(text) / k;
        double x = r.left();
        // Nothing clips the text: 120 pixels centred in a box of 100 start 10 pixels left of it.
        if (i.Align == TTextAlign::Centre) x = r.left() + (r.width() - w) / 2;
        if (i.Align == TTextAlign::Right) x = r.right() - w;
        painter.save();
        painter.setFont(font);
        painter.setPen(PainterColor(i.Font.Color));
        // drawText places the baseline, so the ascent brings the top of the text to the top of the
        // box. The move comes before the scaling and is therefore in unscaled device pixels.
        painter.translate(x, r.top() + m.ascent() / k);
        painter.scale(1 / k, 1 / k);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
        break;
      }
      case TDisplayKind::Cells: {
        if (!i.Image || i.Image->Width <= 0 || i.Image->Height <= 0) break;
        // One image pixel stands for one cell, and the first row alone is read.
        const int n = i.Image->Width;
        const QRectF r = rect(i);
        const double w = r.width() / n;
        const std::uint8_t* px = i.Image->Rgba.data();
        // Runs of one fill in one rectangle, then every edge in one call.
        for (int k = 0; k < n;) {
          int e = k + 1;
          while (e < n && std::memcmp(px + 4 * e, px + 4 * k, 4) == 0) ++e;
          // Alpha 0 leaves the cell unpainted; with other values the colour is painted opaque,
          // since alpha is not passed on.
          if (px[4 * k + 3] != 0)
            painter.fillRect(QRectF(r.left() + k * w, r.top(), (e - k) * w, r.height()), QColor(px[4 * k], px[4 * k + 1], px[4 * k + 2]));
          k = e;
        }
        if (i.PenWidth > 0) {
          painter.setPen(QPen(PainterColor(i.Pen), std::max(i.PenWidth * s, 0.5)));
          edges.clear();
          // Three cells give four upright edges, and the two long sides make six lines. They come
          // after the fills, which would otherwise cover them.
          for (int k = 0; k <= n; ++k) edges.push_back(QLineF(r.left() + k * w, r.top(), r.left() + k * w, r.bottom()));
          edges.push_back(QLineF(r.topLeft(), r.topRight()));
          edges.push_back(QLineF(r.bottomLeft(), r.bottomRight()));
          painter.drawLines(edges.data(), int(edges.size()));
        }
        break;
      }
      case TDisplayKind::Image: {
        if (job && i.PrintFile) {
          // After an abort the remaining pictures are skipped; the page loop sees the flag once
          // this page is done.
          if (job->Aborted) break;
          const QRect r = rect(i).toRect();
          TQtPrintCanvas canvas(painter);
          painter.save();
          painter.setRenderHint(QPainter::Antialiasing, false);
          // The right and bottom edges are computed from the size because QRect::right() and
          // bottom() lie one pixel inside.
          const TSimulationPictureOutcome done = PrintSimulationPicture(
              i.PrintFile->FileName, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, canvas,
              [&] {
                // A copy, so that this item's background does not stay in the job's options for
                // the next picture.
                TSimulationPictureOptions o = job->Simulation;
                o.UseBackground = i.PrintFile->UseBackground;
                o.Background = i.PrintFile->Background;
                return o;
              }());
          painter.restore();
          if (done == TSimulationPictureOutcome::AbortJob) job->Aborted = true;
          break;
        }
        if (!i.Image || i.Image->Width <= 0 || i.Image->Height <= 0) break;
        // This QImage borrows the pixels without copying them; the display item keeps them alive
        // during the call. Rows are packed at four bytes a pixel.
        const QImage image(i.Image->Rgba.data(), i.Image->Width, i.Image->Height, i.Image->Width * 4, QImage::Format_RGBA8888);
        // Simulation pictures are drawn with a high-quality filter.
        const bool smooth = i.PrintFile || HalftoneFlag();
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect(i), image);
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        break;
      }
    }
  }
  painter.restore();
}

void InstallQtReportServices() {
  SetReportTextMeasure([](const std::string& text, const TDisplayFont& f) {
    // Measured ten times larger, for the precision of whole pixels.
    const double units = f.Size / 10.0 * 96.0 / 72.0;
    // A Size of 120 is 12 points, or 16 units of 1/96 inch; the font is measured at 160 pixels and
    // the width divided by ten.
    const QFontMetricsF m(PainterFont(f, units * 10));
    return m.horizontalAdvance(QString::fromStdString(text)) / 10.0;
  });
  SetReportPictureDecoder([](std::span<const std::uint8_t> bytes) -> std::shared_ptr<const TDisplayPixels> {
    QImage image;
    // The cap keeps the length within an int. Bytes that Qt cannot decode give a null picture.
    if (!image.loadFromData(bytes.data(), int(std::min<std::size_t>(bytes.size(), 1u << 30)))) return nullptr;
    image = image.convertToFormat(QImage::Format_RGBA8888);
    auto px = std::make_shared<TDisplayPixels>();
    px->Width = image.width();
    px->Height = image.height();
    px->Rgba.resize(std::size_t(px->Width) * std::size_t(px->Height) * 4);
    // Copied by rows, since QImage has its own row stride while the target is packed tight.
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(&px->Rgba[std::size_t(y) * std::size_t(px->Width) * 4], image.constScanLine(y), std::size_t(px->Width) * 4);
    return px;
  });
}

// The document is built in memory and the file is touched last, so a failure to start the painter
// leaves the disk alone.
bool WriteReportPdf(const TPreparedReport& report, const std::string& fileName) {
  if (report.Pages.empty()) return false;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    constexpr int dpi = 600;
    writer.setResolution(dpi);
    writer.setTitle(QString::fromStdString(report.Name));
    writer.setCreator("Vexa-Weave");
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(PainterPageSize(report.Pages[0]));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (std::size_t p = 0; p < report.Pages.size(); ++p) {
      if (p > 0) {
        // A new size takes effect with the page that follows, so it is set before newPage.
        writer.setPageSize(PainterPageSize(report.Pages[p]));
        writer.newPage();
      }
      PaintDisplayPage(painter, report.Pages[p], dpi / 254.0);
    }
    // Ending the painter completes the PDF; the buffer must not be read before that.
    painter.end();
  }
  const QByteArray& bytes = buffer.data();
  if (!report.Author.empty() || !report.Subject.empty()) {
    const std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
    const auto withInfo = AddPdfDocumentInfo(plain, report.Author, report.Subject);
    return WriteFileAtomic(fileName, std::span(withInfo.data(), withInfo.size()));
  }
  return WriteFileAtomic(fileName, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

bool PaintReportOnPrinter(const TPreparedReport& report, QPrinter& printer, TReportPrintJob* job) {
  if (report.Pages.empty()) return false;
  // Puts the origin at the paper's corner instead of the printable area's, as the page coordinates
  // expect.
  printer.setFullPage(true);
  printer.setPageSize(PainterPageSize(report.Pages[0]));
  printer.setDocName(QString::fromStdString(report.Name));
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double s = printer.resolution() / 254.0;
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    if (p > 0) printer.newPage();
    PaintDisplayPage(painter, report.Pages[p], s, {}, job);
    if (job && job->Aborted) {
      // Aborting comes before the painter ends, so that the job is dropped and not completed.
      printer.abort();
      painter.end();
      return false;
    }
  }
  return painter.end();
}

bool PrintReportToFileOrPrinter(const TPreparedReport& report, QPrinter& printer, const std::string& outputFile,
                                const std::function<bool(QPrinter&)>& setUpPrinter, TReportPrintJob* job) {
  if (!outputFile.empty()) {
    // The printing server's file: the job as a PDF document.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(outputFile));
  } else {
    printer.setOutputFileName({});
    printer.setOutputFormat(QPrinter::NativeFormat);
    // A missing callback counts as a cancel: false, with no message.
    if (!setUpPrinter || !setUpPrinter(printer)) return false;
  }
  TBusyCursor busy;
  const bool ok = PaintReportOnPrinter(report, printer, job);
  // An empty name ends printing to a file, so the next use of this printer does not write to the
  // same one.
  printer.setOutputFileName({});
  if (!ok && !(job && job->Aborted)) UI().ShowMessage("Unable to print " + report.Name, TMsgKind::Error);
  return ok;
}
