// Replays prepared pages on a QPainter: the preview's widget, the printer
// and the PDF writer draw the same display lists. Also the Qt services of
// the core engine: text measuring with real font metrics and picture
// decoding.
#pragma once

#include <QPointF>
#include <functional>
#include <string>

#include "reports/ReportDisplayList.h"
#include "reports/SimulationPrinting.h"

class QPainter;
class QPrinter;

// What a print does that the preview and the PDF export do not: the
// simulation pictures come from their high-resolution files.
struct TReportPrintJob {
  TSimulationPictureOptions Simulation;
  // The band printer failed and the job was aborted.
  bool Aborted = false;
};

// pixelsPerTenth: device pixels per tenth of a millimetre; origin: where the
// page's top-left corner lands. With a print job the painter draws in the
// device pixels of a printer.
void PaintDisplayPage(QPainter& painter, const TDisplayPage& page, double pixelsPerTenth, QPointF origin = {},
                      TReportPrintJob* job = nullptr);
// Pictures are drawn with a smoothing filter when scaled, for the rest of
// the run once set (the catalogue's previews of thumbnails turn it on).
void SetPreviewHalftone(bool on);
bool PreviewHalftone();
// Installs the font metrics and the picture decoder (needs a QGuiApplication).
void InstallQtReportServices();
// The whole report as a PDF, written atomically; false (old file whole) on failure.
bool WriteReportPdf(const TPreparedReport& report, const std::string& fileName);
// Every page on a set-up printer; false when nothing could be drawn or the
// job was aborted.
bool PaintReportOnPrinter(const TPreparedReport& report, QPrinter& printer, TReportPrintJob* job = nullptr);
// A print from the preview: into outputFile as a PDF when one is given (the
// printing server's job), else on the printer that setUpPrinter sets up (false:
// the user cancelled). Tells the user when nothing could be printed, unless
// the job was aborted, which has said why.
bool PrintReportToFileOrPrinter(const TPreparedReport& report, QPrinter& printer, const std::string& outputFile,
                                const std::function<bool(QPrinter&)>& setUpPrinter, TReportPrintJob* job = nullptr);
