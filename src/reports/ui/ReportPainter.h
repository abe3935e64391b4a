// Replays prepared pages on a QPainter: the preview's widget, the printer
// and the PDF writer draw the same display lists. Also the Qt services of
// the core engine: text measuring with real font metrics and picture
// decoding.
#pragma once

#include <QPointF>
#include <string>

#include "reports/ReportDisplayList.h"

class QPainter;
class QPrinter;

// pixelsPerTenth: device pixels per tenth of a millimetre; origin: where the
// page's top-left corner lands.
void PaintDisplayPage(QPainter& painter, const TDisplayPage& page, double pixelsPerTenth, QPointF origin = {});
// Installs the font metrics and the picture decoder (needs a QGuiApplication).
void InstallQtReportServices();
// The whole report as a PDF, written atomically; false (old file whole) on failure.
bool WriteReportPdf(const TPreparedReport& report, const std::string& fileName);
// Every page on a set-up printer; false when nothing could be drawn.
bool PaintReportOnPrinter(const TPreparedReport& report, QPrinter& printer);
