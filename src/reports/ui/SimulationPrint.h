// The four ways of printing the fabric simulation on its own: a picture
// file in the chosen print area with a footer, a large picture file over a
// grid of sheets, the picture in memory, and the sheet with the title and
// colour chips into whose rectangle the renderer then prints.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <memory>
#include <string>

#include "document/ImagePrinterConfig.h"
#include "reports/SimulationPrinting.h"

class TDM;

// The usable page: the paper less one margin, equal on all four sides and
// as large as the largest unprintable one; the resolution per axis.
struct TPrintPageMetrics {
  int Margin = 0;
  int UsableWidth = 0, UsableHeight = 0;
  double DpiX = 0, DpiY = 0;
};
TPrintPageMetrics PrintPageMetrics(QPrinter& printer);

// [Printer Settings] of the program's settings file, read at each print.
struct TSimulationPrintSettings {
  bool NoOptimizations = false, WindowsReduction = false, Compression = false;
  int CompressionRate = 1;
  bool ReduceMemory = true, ResampleOutputs = false, VeryHighQuality = false, CheckMemory = false;
  std::string FooterAddress;
  // What the bitmap printing kit is told by the settings above.
  TImagePrinterConfig Kit;
};
TSimulationPrintSettings ReadSimulationPrintSettings(const TDM& dm);
// The kit's reduction of the pictures it sends: 1 with "Windows Reduction"
// (the driver scales) or without optimisations, else the compression rate
// while the printer compresses; the printer stretches them back.
int SimulationPrintReduction(const TSimulationPrintSettings& s);
// The pass and resampling options the settings and the machine give.
TPassPrintOptions SimulationPassOptions(const TDM& dm, const TSimulationPrintSettings& s);

// The 3D simulation object's print path as the settings ask for it.
TSimulationPictureOptions SimulationPictureOptions(const TDM& dm);

// The canvas of a painter on a printer, in device pixels from its origin.
class TQtPrintCanvas : public TPrintCanvas {
public:
  // Each picture goes to the printer with 1 / reduction of its pixels each way.
  explicit TQtPrintCanvas(QPainter& painter, int reduction = 1) : painter_(painter), reduction_(reduction) {}
  void DrawImage32(const TDibImage& image, int x, int y) override;
  // The printer scales: the picture goes to it whole, or reduced.
  void StretchImage32(const TDibImage& image, TDibRect destination) override;
  void FillRect(TDibRect rect, std::uint32_t colour) override;

private:
  QPainter& painter_;
  int reduction_ = 1;
};

// The picture with (size + reduction - 1) / reduction pixels each way; itself for 1.
QImage ReducedPrintPicture(const QImage& picture, int reduction);


class TSimulationPrinter {
public:
  TSimulationPrinter(TDM& dm, QPrinter& printer);
  ~TSimulationPrinter();

  // Page with footer: prints the file into the print area, then deletes it.
  void PrintSimulationFile(const std::string& fileName);
  // Several pages; width and height in inches. Returns the sheets printed.
  int PrintSimulationMultiPage(const std::string& fileName, double width, double height);
  // The picture in memory, every sheet of its centred grid; inches.
  int PrintSimulationDib(const TDibImage& image, double width, double height);
  // Begins the document and draws the sheet; the painter stays open, moved
  // and clipped, for the caller, who prints into rect and calls EndSheet.
  bool PrintSimulationSheet(TDibRect& rect, bool centre, double width, double height);
  QPainter* SheetPainter() { return sheet_.get(); }
  void EndSheet();

  // A print of ours is under way (the sheet keeps it so until EndSheet).
  static bool Printing();

private:
  bool Begin(QPainter& painter, const std::string& title);
  void MoveOntoMargin(QPainter& painter, const TPrintPageMetrics& m);
  std::string CaptionBase() const;

  TDM& dm_;
  QPrinter& printer_;
  std::unique_ptr<QPainter> sheet_;
};
