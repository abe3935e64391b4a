// Every routine draws through one painter on the program's printer; a
// document goes to a PDF file instead when the print service holds a name.
// Sizes in inches become printer pixels with the resolution of their own
// axis: heights with the vertical one.
#include "reports/ui/SimulationPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "document/DM.h"
#include "imaging/ui/ZBitmapImage.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/ui/PrintFont.h"
#include "settings/SettingsFile.h"

namespace {

// One flag for the whole program, not per TSimulationPrinter. It is cleared by the guard of
// HoldPrintBusy or, for an open sheet, by EndSheet.
bool simPrintBusy = false;

// Marks the printer busy until the scope ends, when the painter is closed.
auto HoldPrintBusy(QPainter& painter) {
  simPrintBusy = true;
  // The guard refers to the caller's painter, so it must be declared after the painter and thus be
  // destroyed before it. The painter is closed before the flag falls, so the printer is free when
  // the flag says so.
  return MakeScopeGuard([&painter] {
    if (painter.isActive()) painter.end();
    simPrintBusy = false;
  });
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int SimPrintRoundUi(double v) { return static_cast<int>(std::nearbyint(v)); }

// Copies four bytes a pixel, so the image must be 32-bit. The RGB32 format ignores the fourth
// byte, and the result owns its pixels.
QImage SimQImage(const TDibImage& image) {
  QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_RGB32);
  for (int y = 0; y < image.GetHeight(); ++y)
    std::memcpy(out.scanLine(y), image.GetScanLine(y), std::size_t(image.GetWidth()) * 4);
  return out;
}

void SimRemoveFile(const std::string& name) {
  // The error code takes the place of an exception, which must not leave the scope guard that
  // calls this. A file already gone is no error.
  std::error_code ec;
  std::filesystem::remove(name, ec);
}

}  // namespace

TPrintPageMetrics PrintPageMetrics(QPrinter& printer) {
  TPrintPageMetrics m;
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  // The largest of the four unprintable edges is used on all sides, which keeps the usable area
  // centred. On paper of 5000 by 7000 pixels with edges of 100, 150, 100 and 120 the margin is 150
  // and 4700 by 6700 remain.
  m.Margin = std::max({page.left() - paper.left(), page.top() - paper.top(), paper.right() - page.right(),
                       paper.bottom() - page.bottom(), 0});
  m.UsableWidth = std::max(0, paper.width() - 2 * m.Margin);
  m.UsableHeight = std::max(0, paper.height() - 2 * m.Margin);
  m.DpiX = printer.logicalDpiX();
  m.DpiY = printer.logicalDpiY();
  return m;
}

// The file is read at each call, so a changed setting holds from the next print on.
TSimulationPrintSettings ReadSimulationPrintSettings(const TDM& dm) {
  const TDMSettings& st = dm.Settings;
  TSettingsFile file(st.SettingsFolder + "Vexa.ini",
                     TSettingsFolders{st.SettingsFolder, st.AppDataProductFolder, st.DataRootFolder});
  TSimulationPrintSettings s;
  const auto flag = [&file](const char* key, bool def) {
    const std::string v = file.FreeText("Printer Settings", key, def ? "True" : "False");
    // Exactly "True" switches a flag on; any other spelling, such as "true" or "1", counts as off
    // even where the default is on.
    return v == "True";
  };
  s.NoOptimizations = flag("Desactivate optimizations", false);
  s.WindowsReduction = flag("Windows Reduction", false);
  s.Compression = flag("Printer Compression", false);
  // Text that is no integer gives 1; then the range is enforced, so 0 becomes 1 and 200 becomes
  // 64.
  s.CompressionRate = int(std::clamp<std::int64_t>(StrictIntegerText(file.FreeText("Printer Settings", "Compression Rate", "1")).value_or(1), 1, 64));
  // The one flag here that is on when the file does not set it.
  s.ReduceMemory = flag("Reduce memory needs", true);
  s.ResampleOutputs = flag("Resample Print outputs", false);
  s.VeryHighQuality = flag("Very High Quality", false);
  s.CheckMemory = flag("Always Check Memory", false);
  // The same address as the report footer.
  s.FooterAddress = file.FreeText("Printer Settings", "Footer Site", "");
  s.Kit = ConfigureImagePrinter(file, std::max(dm.Settings.ThreadCount, 1));
  return s;
}

int SimulationPrintReduction(const TSimulationPrintSettings& s) {
  // A reduction applies only when the kit's setting is present and false; absent or true gives 1,
  // which leaves pictures at full size.
  if (!s.Kit.Reduction || *s.Kit.Reduction) return 1;
  return std::max(s.Kit.ReductionX, 1);
}

QImage ReducedPrintPicture(const QImage& picture, int reduction) {
  if (reduction <= 1 || picture.isNull()) return picture;
  // Rounded up, so that the last partial block keeps a pixel and no side falls to zero: 1001
  // pixels reduced by 2 give 501.
  const int w = (picture.width() + reduction - 1) / reduction, h = (picture.height() + reduction - 1) / reduction;
  return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TPassPrintOptions SimulationPassOptions(const TDM& dm, const TSimulationPrintSettings& s) {
  TPassPrintOptions o;
  // A thread count of zero or less still gives one band.
  o.Bands = std::clamp(dm.Settings.ThreadCount, 1, MaxPrintResampleBands);
  o.VeryHighQuality = s.VeryHighQuality;
  // Free memory is looked up only when checking is on; otherwise zero goes along with the switch
  // that is off.
  const std::uint64_t free = s.CheckMemory ? AvailablePhysicalBytes() : 0;
  o.Budget = PrintMemoryBudget(s.CheckMemory, ReadPrintMemoryReserve(dm.Settings.SettingsFolder), free);
  return o;
}

// Gathers the settings for printing a picture inside a larger page, such as a report's. The footer
// and the driver reduction are not part of it.
TSimulationPictureOptions SimulationPictureOptions(const TDM& dm) {
  const TSimulationPrintSettings s = ReadSimulationPrintSettings(dm);
  TSimulationPictureOptions o;
  o.ReduceMemory = s.ReduceMemory;
  o.ResampleOutputs = s.ResampleOutputs;
  o.Pass = SimulationPassOptions(dm, s);
  return o;
}

void TQtPrintCanvas::DrawImage32(const TDibImage& image, int x, int y) {
  // With a reduction the picture takes the stretching path into a rectangle of its own size: 100
  // by 50 pixels at 2 are sent as 50 by 25 and cover 100 by 50 on paper.
  if (reduction_ > 1) StretchImage32(image, {x, y, x + image.GetWidth(), y + image.GetHeight()});
  else painter_.drawImage(QPoint(x, y), SimQImage(image));
}

void TQtPrintCanvas::StretchImage32(const TDibImage& image, TDibRect d) {
  if (d.IsEmpty() || !image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  // Only the source loses pixels; the rectangle on the paper stays the same.
  painter_.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), ReducedPrintPicture(SimQImage(image), reduction_));
}

void TQtPrintCanvas::FillRect(TDibRect r, std::uint32_t c) {
  if (r.IsEmpty()) return;
  // Red is in the high byte here, the reverse of the yarn colours in PrintSimulationSheet.
  painter_.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)));
}

// Both are kept by reference and must outlive this object.
TSimulationPrinter::TSimulationPrinter(TDM& dm, QPrinter& printer) : dm_(dm), printer_(printer) {}

// A sheet left open is completed here, which also frees the busy flag.
TSimulationPrinter::~TSimulationPrinter() { EndSheet(); }

bool TSimulationPrinter::Printing() { return simPrintBusy; }

// Format, file name and page mode are set before the painter starts, because a running print job
// cannot change them. On false the painter is inactive, and the callers report it before they mark
// the printer busy.
bool TSimulationPrinter::Begin(QPainter& painter, const std::string& title) {
  const std::string file = TPrintService::Instance().TakeOutputFile();
  if (!file.empty()) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(QString::fromStdString(file));
  }
  printer_.setFullPage(true);
  printer_.setDocName(QString::fromStdString(title));
  return painter.begin(&printer_);
}

// Afterwards (0, 0) is the corner of the usable area and drawing beyond that area is cut off. The
// shift adds to the current one, so repeated calls on one painter need a save and restore around
// each.
void TSimulationPrinter::MoveOntoMargin(QPainter& painter, const TPrintPageMetrics& m) {
  painter.translate(m.Margin, m.Margin);
  painter.setClipRect(QRect(0, 0, m.UsableWidth, m.UsableHeight));
}

std::string TSimulationPrinter::CaptionBase() const {
  const TFabricDocument& d = dm_.Doc();
  // Indexes are checked before the name arrays are read; if a check fails or the name is empty,
  // the bare file name serves.
  const auto valid = [](int i) { return i >= 0 && i < MaxColourways; };
  if (valid(d.CurrentColourway) && !d.ColourwayWeftNames[d.CurrentColourway].empty() && valid(d.WeftColourway))
    return d.FabricFileName + " col " + d.ColourwayWeftNames[d.WeftColourway];
  return d.FabricFileName;
}

void TSimulationPrinter::PrintSimulationFile(const std::string& fileName) {
  if (!FileExists(fileName)) {
    ShowLangMessage("IDS_1325");
    return;
  }
  // The file is the renderer's and goes whatever happens below.
  TScopeGuard removeFile([&fileName] { SimRemoveFile(fileName); });
  const TSimulationPrintSettings settings = ReadSimulationPrintSettings(dm_);
  // The order of declarations matters: on leaving, the guard below ends the job first, then the
  // painter goes, and the file is deleted last, when nothing draws from it any more.
  QPainter painter;
  if (!Begin(painter, "Simulation made with ZA-Zavuv Summit")) {
    ShowLangMessage("IDS_1414");
    return;
  }
  const auto end = HoldPrintBusy(painter);
  // Measured after Begin, since the output format and page mode set there can change the
  // resolution and the page rectangle.
  const TPrintPageMetrics m = PrintPageMetrics(printer_);
  MoveOntoMargin(painter, m);
  TDibRect rect{0, 0, m.UsableWidth, m.UsableHeight};
  const TSimulationPrintArea& a = SimulationPrintArea();
  // The chosen area replaces the full page. It is in millimetres: 50.8 at 600 dpi is pixel 1200.
  if (!a.IsEmpty())
    rect = {SimPrintRoundUi(m.DpiX * a.Left / 25.4), SimPrintRoundUi(m.DpiY * a.Top / 25.4), SimPrintRoundUi(m.DpiX * a.Right / 25.4),
            SimPrintRoundUi(m.DpiY * a.Bottom / 25.4)};
  TQtPrintCanvas canvas(painter, SimulationPrintReduction(settings));
  PrintBmpFileInPasses(fileName, rect, canvas, SimulationPassOptions(dm_, settings));
  std::string footer = "Simulation made with ZA-Zavuv Summit  -  " + settings.FooterAddress;
  const QString text = QString::fromStdString(footer);
  painter.setBrush(Qt::NoBrush);
  painter.setFont(PrintFont(painter.font()));
  const QFontMetrics fm(painter.font(), &printer_);
  // Centred on the bottom line: with a text height of 100 and an ascent of 80 the baseline lies 20
  // pixels above the lower edge. It comes after the picture and so stays on top.
  painter.drawText((m.UsableWidth - fm.horizontalAdvance(text)) / 2, m.UsableHeight - fm.height() + fm.ascent(), text);
}

// Prints the tile over as many sheets as the size needs and returns how many were drawn, zero when
// nothing was. The file is left in place, unlike in PrintSimulationFile.
int TSimulationPrinter::PrintSimulationMultiPage(const std::string& fileName, double width, double height) {
  const bool centre = UI().Ask(LangText("IDS_1688"), TMsgButtons::YesNo) == TAnswer::Yes;
  if (simPrintBusy) {
    ShowLangMessage("IDS_1398");
    return 0;
  }
  // Sheets without their tile are no print: the file is checked first.
  if (!FileExists(fileName)) {
    ShowLangMessage("IDS_1325");
    return 0;
  }
  const TSimulationPrintSettings settings = ReadSimulationPrintSettings(dm_);
  QPainter painter;
  if (!Begin(painter, "ZA-Zavuv Summit " + dm_.Doc().FabricFileName)) {
    ShowLangMessage("IDS_1414");
    return 0;
  }
  const auto end = HoldPrintBusy(painter);
  const TPrintPageMetrics m = PrintPageMetrics(printer_);
  const TPrintPageGrid grid = PlanPrintPageGrid(width, height, m.DpiX, m.DpiY, m.UsableWidth, m.UsableHeight, centre);
  const int pages = grid.Columns * grid.Rows;
  if (pages <= 0 ||
      UI().Ask(LangText("IDS_1416") + std::to_string(pages) + LangText("IDS_1417"), TMsgButtons::YesNo) != TAnswer::Yes) {
    // Nothing was drawn: the empty document is dropped.
    printer_.abort();
    return 0;
  }
  const TPassPrintOptions options = SimulationPassOptions(dm_, settings);
  TProgressScope progress(LangText("IDS_1711"), pages);
  int printed = 0;
  for (int r = 1; r <= grid.Rows; ++r) {
    for (int c = 1; c <= grid.Columns; ++c) {
      // Sheets count along the rows: with three columns, column 1 of row 2 is sheet 4.
      const int p = (r - 1) * grid.Columns + c;
      // Without this the margin would be added again on each sheet and the picture would drift.
      painter.save();
      MoveOntoMargin(painter, m);
      TQtPrintCanvas canvas(painter, SimulationPrintReduction(settings));
      // The file is run through again for each sheet with a placement of its own; the clip drops
      // what falls outside this sheet.
      PrintBmpFileInPasses(fileName, grid.SheetPlacement(c, r, m.UsableWidth, m.UsableHeight), canvas, options);
      QFont font = PrintFont("Arial");
      // DpiY was read from this same printer value, so the factor is 1 and the caption has 10
      // points.
      font.setPointSizeF(10.0 * m.DpiY / printer_.logicalDpiY());
      painter.setFont(font);
      const std::string caption = CaptionBase() + " " + std::to_string(c) + " : " + std::to_string(r);
      const QFontMetrics fm(font, &printer_);
      painter.setPen(Qt::black);
      painter.drawText(0, fm.ascent(), QString::fromStdString(caption));
      painter.restore();
      ++printed;
      const bool go = UI().StepProgress(p);
      // Stopping here does not abort: the sheets drawn so far are printed when the guard ends the
      // painter.
      if (!go) return printed;
      // A new page after the last sheet would come out blank.
      if (p < pages) printer_.newPage();
    }
  }
  return printed;
}

int TSimulationPrinter::PrintSimulationDib(const TDibImage& image, double width, double height) {
  if (simPrintBusy) {
    ShowLangMessage("IDS_1424");
    return 0;
  }
  // Tested before Begin, so that a picture without pixels starts no print job.
  if (!image.IsValid() || image.GetWidth() == 0 || image.GetHeight() == 0) return 0;
  QPainter painter;
  if (!Begin(painter, "ZA-Zavuv Summit")) {
    ShowLangMessage("IDS_1441");
    return 0;
  }
  const auto end = HoldPrintBusy(painter);
  const TPrintPageMetrics m = PrintPageMetrics(printer_);
  const TPrintPageGrid grid = PlanPrintPageGrid(width, height, m.DpiX, m.DpiY, m.UsableWidth, m.UsableHeight, true);
  const int pages = grid.Columns * grid.Rows;
  if (pages <= 0) {
    printer_.abort();
    return 0;
  }
  // 32-bit pictures as they are; others through their 24-bit rows.
  QImage picture;
  if (image.GetBitCount() == 32) {
    picture = SimQImage(image);
  } else {
    picture = DibToRgb888Image(image);
  }
  // This job's kit halves the picture each way when the printer compresses,
  // whatever the rate, and lets the driver scale it.
  if (ReadSimulationPrintSettings(dm_).Compression) picture = ReducedPrintPicture(picture, 2);
  TProgressScope progress("Printing", pages);
  int printed = 0;
  for (int r = 1; r <= grid.Rows; ++r) {
    for (int c = 1; c <= grid.Columns; ++c) {
      const int p = (r - 1) * grid.Columns + c;
      // Asked before the sheet is drawn, and a stop drops the whole job, unlike in
      // PrintSimulationMultiPage. The count returned is that of the sheets already drawn.
      if (!UI().StepProgress(p)) {
        printer_.abort();
        ShowLangMessage("IDS_1445");
        return printed;
      }
      painter.save();
      MoveOntoMargin(painter, m);
      const TDibRect at = grid.SheetPlacement(c, r, m.UsableWidth, m.UsableHeight);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      // The whole picture is scaled to the placement for each sheet, and the clip keeps the part
      // that belongs there.
      painter.drawImage(QRect(at.Left, at.Top, at.Width(), at.Height()), picture);
      painter.restore();
      ++printed;
      if (p < pages) printer_.newPage();
    }
  }
  return printed;
}

// Starts a sheet and leaves it open for the caller to add the picture at rect; EndSheet must
// follow to print it and free the printer. On false no sheet is open and rect is unchanged.
bool TSimulationPrinter::PrintSimulationSheet(TDibRect& rect, bool centre, double width, double height) {
  if (simPrintBusy) {
    UI().ShowMessage("Already printing... Please try again later!", TMsgKind::Warning);
    return false;
  }
  sheet_ = std::make_unique<QPainter>();
  if (!Begin(*sheet_, "ZA-Zavuv Summit " + dm_.Doc().FabricFileName)) {
    sheet_.reset();
    UI().ShowMessage("Printer corrupt or not installed!", TMsgKind::Error);
    return false;
  }
  // Set by hand, because the guard of HoldPrintBusy would close the painter on return.
  simPrintBusy = true;
  QPainter& painter = *sheet_;
  const TPrintPageMetrics m = PrintPageMetrics(printer_);
  const double d = m.DpiY;
  const auto len = [d](double inches) { return SimPrintRoundUi(d * inches); };
  const TFabricDocument& doc = dm_.Doc();
  const int warpCount = std::clamp(doc.WarpColourCount, 0, int(MaxColourSlots));
  const int weftCount = std::clamp(doc.WeftColourCount, 0, int(MaxColourSlots));
  // Eight chips a line; more yarns take further lines instead of covering.
  const int warpLines = std::max(1, (warpCount + 7) / 8), weftLines = std::max(1, (weftCount + 7) / 8);
  // At 600 dpi a line takes 120 + 180 = 300 pixels; the chip uses the 180, and the yarn name goes
  // below it.
  const int lineStep = len(0.2) + len(0.3), chipHeight = len(0.3);
  const int lines = warpLines + weftLines;
  // The chip lines are stacked up from the bottom: two lines in a usable height of 6700 start at
  // 6100.
  const int firstChipRow = m.UsableHeight - lines * lineStep;
  const int top = len(0.4);
  // What remains between title and chips, less two gaps of 0.1 inch: at 600 dpi (6100 - 120) - 240
  // + 1 = 5741.
  const int freeHeight = (firstChipRow - 2 * len(0.1)) - top + 1;
  const int freeWidth = m.UsableWidth + 1;
  // A sixteenth of the width, so eight chips fill the left half.
  const int chipWidth = freeWidth / 16;
  const int w = SimPrintRoundUi(width * m.DpiX), h = SimPrintRoundUi(height * m.DpiY);
  int left = 0, rtop = 0;
  if (centre) {
    // A picture too wide to centre starts at the left edge. With 4700 usable pixels and a width of
    // 3000 it starts at 2350 - 1500 = 850.
    left = freeWidth > w ? m.UsableWidth / 2 - w / 2 : 0;
    rtop = h < freeHeight ? freeHeight / 2 - h / 2 : 0;
  }
  rect = {left, rtop, left + w, rtop + h};
  // Not enclosed in a save and restore, so shift and clip stay in force while the sheet is open,
  // and rect counts from the margin's corner.
  MoveOntoMargin(painter, m);
  QFont title = PrintFont("Arial");
  title.setBold(true);
  title.setPointSizeF(18.0 * d / printer_.logicalDpiY());
  painter.setFont(title);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  const QString titleText = QString::fromStdString(CaptionBase());
  const QFontMetrics tm(title, &printer_);
  painter.drawText((freeWidth - tm.horizontalAdvance(titleText)) / 2, tm.ascent(), titleText);
  // The white band reaches 0.1 inch above the chips and must come before them, or it would cover
  // them.
  painter.fillRect(QRect(0, firstChipRow - SimPrintRoundUi(0.1 * m.DpiX), m.UsableWidth,
                         m.UsableHeight - firstChipRow + SimPrintRoundUi(0.1 * m.DpiX)),
                   Qt::white);
  QFont names = PrintFont("Arial");
  names.setPointSizeF(5.0 * d / printer_.logicalDpiY());
  const QFontMetrics nm(names, &printer_);
  const auto drawYarns = [&](int count, int firstLine, const auto& colourOf, const auto& nameOf) {
    for (int i = 0; i < count; ++i) {
      // Counting from zero, yarn 9 goes to the second line of its group, as the second chip there.
      const int y = firstChipRow + (firstLine + i / 8) * lineStep;
      const int x = (i % 8) * chipWidth;
      const TColor c = colourOf(i);
      // A tenth is left free to the right and below, so that neighbouring chips do not touch.
      painter.fillRect(QRect(x, y, chipWidth - chipWidth / 10, chipHeight - chipHeight / 10),
                       QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      std::string name = std::filesystem::path(nameOf(i)).filename().string();
      // The last four characters are cut as the extension: "wool.abc" shows as "wool". A name of
      // four characters or fewer shows nothing.
      name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
      painter.setFont(names);
      painter.setPen(Qt::black);
      painter.drawText(x, y + chipHeight + nm.ascent(), QString::fromStdString(name));
    }
  };
  // An index outside the colourways would read past the arrays; -1 becomes 0.
  const auto cw = [](int i) { return std::clamp(i, 0, MaxColourways - 1); };
  const int warpWay = cw(doc.WarpColourway), weftWay = cw(doc.WeftColourway);
  drawYarns(warpCount, 0, [&](int i) { return doc.ColourwayWarpColours[warpWay][i]; },
            [&](int i) { return doc.WarpYarnFiles[warpWay][i]; });
  drawYarns(weftCount, warpLines, [&](int i) { return doc.ColourwayWeftColours[weftWay][i]; },
            [&](int i) { return doc.WeftYarnFiles[weftWay][i]; });
  painter.setBrush(Qt::white);
  return true;
}

void TSimulationPrinter::EndSheet() {
  // With no sheet open the busy flag is left alone, since it may belong to another job. That also
  // makes a second call harmless.
  if (!sheet_) return;
  if (sheet_->isActive()) sheet_->end();
  sheet_.reset();
  simPrintBusy = false;
}
