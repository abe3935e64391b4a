// The resampling runs on the simulation's threaded resampler, which maps the
// whole rectangles once and only splits the destination rows, so every band
// count gives the same pixels. Files are read through the strip reader,
// which checks the header against the file's size before a row is read.
#include "reports/SimulationPrinting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/BitmapStripFile.h"
#include "document/WindowsMemoryInfo.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/TextParse.h"
#include "platform/UserInterface.h"
#include "simulation/ThreadedResample.h"

namespace {

constexpr const char* SimPrintMissingBitmap = "Cannot find the bitmap to print";

// In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
int SimPrintRound(double v) { return static_cast<int>(std::nearbyint(v)); }

// Byte 3 of a BGRA pixel is its alpha; the colour bytes stay as they are.
void SimPrintOpaque(TDibImage& image) {
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* row = image.GetScanLine(y);
    for (int x = 0; x < image.GetWidth(); ++x) row[x * 4 + 3] = 255;
  }
}

}  // namespace

// Scales in memory to the exact destination size, then draws pixel for pixel through DrawImage32.
// An empty destination, an invalid image or a failed allocation draws nothing, and the caller is
// not told.
void TPrintCanvas::StretchImage32(const TDibImage& image, TDibRect destination) {
  const int w = destination.Width(), h = destination.Height();
  if (w <= 0 || h <= 0 || !image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  TDibImage scaled;
  if (!scaled.CreateDib(w, h, 32)) return;
  ResampleBitmap32Threaded(image, scaled, {0, 0, image.GetWidth(), image.GetHeight()}, {0, 0, w, h}, false, 1);
  SimPrintOpaque(scaled);
  DrawImage32(scaled, destination.Left, destination.Top);
}

void TPrintCanvas::FillRect(TDibRect rect, std::uint32_t colour) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  TDibImage solid;
  if (!solid.CreateDib(w, h, 32)) return;
  // BGRA rows, as every 32-bit picture here.
  const std::uint8_t px[4] = {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 255};
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = solid.GetScanLine(y);
    for (int x = 0; x < w; ++x) std::memcpy(row + x * 4, px, 4);
  }
  DrawImage32(solid, rect.Left, rect.Top);
}

void ResampleBitmap32Banded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, int bands, bool highQuality,
                            TDibRect dstRect) {
  ResampleBitmap32Threaded(src, dst, srcRect, dstRect, highQuality, std::clamp(bands, 1, MaxPrintResampleBands));
}

// Cuts the destination into tiles and gives each the part of the source it shows, column by
// column. A width of 2500 with tiles of 1024 makes 3 columns; from a source 5000 wide, column 1
// takes 2048 to 4096 and is printed at 1024 to 2048 from the left edge.
std::vector<TResampledTile> ResampledTileLayout(TDibRect destination, int sourceWidth, int sourceHeight, int tile) {
  std::vector<TResampledTile> tiles;
  const int w = destination.Width(), h = destination.Height();
  if (w <= 0 || h <= 0 || tile <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return tiles;
  const double sx = double(sourceWidth) / w, sy = double(sourceHeight) / h;
  // Rounded up, so a narrower tile covers the remainder at the right and bottom; the std::min
  // below cuts it at the destination's edge.
  const int columns = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      TResampledTile t;
      t.Destination.Left = destination.Left + i * tile;
      t.Destination.Top = destination.Top + j * tile;
      t.Destination.Right = std::min(t.Destination.Left + tile, destination.Right);
      t.Destination.Bottom = std::min(t.Destination.Top + tile, destination.Bottom);
      t.Source.Left = SimPrintRound(double(i) * tile * sx);
      t.Source.Top = SimPrintRound(double(j) * tile * sy);
      // The right edge is the same product as the next column's left edge, so both round alike and
      // neighbours meet without gap or overlap. The last column ends exactly on the source's edge,
      // whatever the rounding gives.
      t.Source.Right = i == columns - 1 ? sourceWidth : SimPrintRound((double(i) * tile + tile) * sx);
      t.Source.Bottom = j == rows - 1 ? sourceHeight : SimPrintRound((double(j) * tile + tile) * sy);
      // A tile under half a source pixel rounds to nothing and would print
      // black: it shows the source pixel it lies on.
      if (t.Source.Right <= t.Source.Left) {
        t.Source.Left = std::clamp(int(std::floor(double(i) * tile * sx)), 0, sourceWidth - 1);
        t.Source.Right = t.Source.Left + 1;
      }
      if (t.Source.Bottom <= t.Source.Top) {
        t.Source.Top = std::clamp(int(std::floor(double(j) * tile * sy)), 0, sourceHeight - 1);
        t.Source.Bottom = t.Source.Top + 1;
      }
      tiles.push_back(t);
    }
  }
  return tiles;
}

// Needs memory for one tile beside the source, not for the complete scaled picture. Tiles drawn
// before a failed allocation stay on the canvas. An empty destination has no tiles and returns
// true.
bool DrawBitmapInResampledTiles(TPrintCanvas& canvas, const TDibImage& source, TDibRect destination, int tile,
                                const TResamplePrintOptions& options) {
  if (!source.IsValid() || source.GetWidth() == 0 || source.GetHeight() == 0) {
    UI().ShowMessage("Not enough memory to apply the antimoirré effect", TMsgKind::Error);
    return false;
  }
  TDibImage buffer;
  for (const TResampledTile& t : ResampledTileLayout(destination, source.GetWidth(), source.GetHeight(), tile)) {
    const int w = t.Destination.Width(), h = t.Destination.Height();
    // One tile bitmap serves every tile of its size.
    if (buffer.GetWidth() != w || buffer.GetHeight() != h) {
      if (!buffer.CreateDib(w, h, 32)) {
        UI().ShowMessage("Not enough memory to apply the antimoirré effect", TMsgKind::Error);
        return false;
      }
    }
    ResampleBitmap32Banded(source, buffer, t.Source, options.Bands, options.VeryHighQuality, {0, 0, w, h});
    // The source's alpha is not ours to change; the copy is opaque.
    SimPrintOpaque(buffer);
    canvas.DrawImage32(buffer, t.Destination.Left, t.Destination.Top);
  }
  return true;
}

// Splits a picture of 4 bytes a pixel into passes that fit the budget. For 1000 x 1000 pixels and
// a budget of 1,500,000 bytes, a row takes 4000 and 375 rows fit, which makes 3 passes of 333 rows
// and 1 leftover row. An empty picture returns the plan's default values.
TPrintPassPlan PlanPrintPasses(std::int64_t width, std::int64_t height, std::uint64_t budget) {
  TPrintPassPlan plan;
  if (width <= 0 || height <= 0) return plan;
  const std::uint64_t rowBytes = std::uint64_t(width) * 4;
  if (rowBytes * std::uint64_t(height) <= budget) {
    plan.Whole = true;
    plan.Passes = 1;
    plan.RowsPerPass = height;
    return plan;
  }
  // At least one row per pass, even if a single row is larger than the budget; otherwise the next
  // line would divide by 0.
  const std::int64_t r0 = std::max<std::int64_t>(1, std::int64_t(budget / rowBytes));
  plan.Passes = (height + r0 - 1) / r0;
  // Passes was rounded up, so this never exceeds r0. The remainder is smaller than the number of
  // passes.
  plan.RowsPerPass = height / plan.Passes;
  plan.LeftoverRows = height % plan.Passes;
  return plan;
}

// Without the check the budget is a fixed 100,000,000 bytes. With it, 600,000,000 free bytes and a
// reserve of 128 leave 472,000,000, and the result is capped at 1,000,000,000. If the reserve
// would take everything, the free amount is returned whole, as the unsigned subtraction would
// wrap.
std::uint64_t PrintMemoryBudget(bool checkMemory, std::int64_t reserveMegabytes, std::uint64_t freeBytes) {
  if (!checkMemory) return 100'000'000;
  // The clamp keeps the product at 10^15 or less, well inside 64 bits, and turns a negative
  // reserve into 0.
  const std::uint64_t reserve = std::uint64_t(std::clamp<std::int64_t>(reserveMegabytes, 0, 1'000'000'000)) * 1'000'000;
  if (freeBytes <= reserve) return freeBytes;
  return std::min<std::uint64_t>(1'000'000'000, freeBytes - reserve);
}

std::uint64_t AvailablePhysicalBytes() {
  TWindowsMemoryInfo& info = WindowsMemoryInfo();
  // Refreshed on each call, so the answer follows the memory in use now and can differ between two
  // prints.
  info.Refresh();
  return info.AvailPhysBytes;
}

std::int64_t ReadPrintMemoryReserve(const std::string& settingsFolder) {
  if (settingsFolder.empty()) return 128;
  TIniFile ini(settingsFolder + "/Zelmora.Ini");
  const std::string text = ini.ReadString("Simulation", "Memoire", "128");
  // stoll reads the leading digits and ignores what follows, so "256 MB" gives 256. It throws for
  // text without a number or out of range; both end at 128, as a negative value does.
  try {
    const std::int64_t v = std::stoll(text);
    return v < 0 ? 128 : v;
  } catch (...) {
    return 128;
  }
}

namespace {

// File rows [first, first + count) counted from the bottom; the first of
// them lands on the bitmap's last row, as the file stores them. A bitmap of
// the pass's size is reused, and a bottom-up one takes the rows straight
// from the file, so a pass holds no second copy of its rows.
bool SimPrintFillPass(const TBitmapStripReader& reader, std::int64_t first, int count, TDibImage& bitmap) {
  const int width = reader.Info().Width;
  if (bitmap.GetWidth() != width || bitmap.GetHeight() != count || bitmap.GetBitCount() != 32)
    if (!bitmap.CreateDib(width, count, 32)) return false;
  // With equal row sizes a bottom-up bitmap has the file's own layout, so one read fills it.
  // Otherwise the rows are placed one by one below.
  if (!bitmap.IsTopDown() && bitmap.RowSize() == reader.Info().RowBytes) {
    reader.ReadRows(first, count, bitmap.Bits());
    return true;
  }
  for (int k = 0; k < count; ++k) reader.ReadRows(first + k, 1, bitmap.GetScanLine(count - 1 - k));
  return true;
}

}  // namespace

// Prints the file in the passes that PlanPrintPasses allows, using one bitmap for all of them, so
// the file is never held whole unless it fits the budget. Passes already drawn stay on the canvas
// when a later one fails. Read errors arrive as exceptions and end in a message.
TPassPrintResult PrintBmpFileInPasses(const std::string& fileName, TDibRect destination, TPrintCanvas& canvas,
                                      const TPassPrintOptions& options) {
  TPassPrintResult result;
  TBitmapStripInfo info;
  if (!ReadBitmapStripInfo(fileName, info) || info.BitsPerPixel != 32) {
    UI().ShowMessage(SimPrintMissingBitmap, TMsgKind::Error);
    return result;
  }
  result.Plan = PlanPrintPasses(info.Width, info.Height, options.Budget);
  TBitmapStripReader reader;
  try {
    reader.Open(fileName);
    const TPrintPassPlan& plan = result.Plan;
    TDibImage bitmap;
    if (plan.Whole) {
      if (!SimPrintFillPass(reader, 0, info.Height, bitmap)) {
        UI().ShowMessage("Not enough memory to apply the antimoirré effect in one pass", TMsgKind::Error);
        return result;
      }
      result.LargestPassBytes = std::uint64_t(info.Width) * 4 * info.Height;
      result.Printed = DrawBitmapInResampledTiles(canvas, bitmap, destination, 1024, options);
      return result;
    }
    // Each pass gets an equal, rounded-down share of the height: 1000 pixels in 3 passes are 333
    // each, with 1 pixel left at the top.
    const int band = destination.Height() / int(plan.Passes);
    for (std::int64_t t = 0; t < plan.Passes; ++t) {
      if (!SimPrintFillPass(reader, t * plan.RowsPerPass, int(plan.RowsPerPass), bitmap)) {
        UI().ShowMessage("Not enough memory to apply the antimoirré effect in multiple pass", TMsgKind::Error);
        return result;
      }
      result.LargestPassBytes = std::max<std::uint64_t>(result.LargestPassBytes,
                                                        std::uint64_t(info.Width) * 4 * plan.RowsPerPass);
      // File rows begin at the picture's bottom, so the passes climb from the destination's
      // bottom: with Bottom at 1000 and bands of 333, pass 0 covers 667 to 1000 and pass 1 covers
      // 334 to 667.
      const TDibRect passRect{destination.Left, destination.Bottom - int(t + 1) * band, destination.Right,
                              destination.Bottom - int(t) * band};
      if (!DrawBitmapInResampledTiles(canvas, bitmap, passRect, 1024, options)) return result;
    }
    // The leftover rows are the last in the file, so the top of the picture, and they are scaled
    // into the strip above the last band. If the bands already reach the top, they are not drawn.
    if (plan.LeftoverRows > 0) {
      const int topOfLastBand = destination.Bottom - int(plan.Passes) * band;
      if (!SimPrintFillPass(reader, plan.Passes * plan.RowsPerPass, int(plan.LeftoverRows), bitmap)) {
        UI().ShowMessage("Not enough memory to apply the antimoirré effect in multiple pass", TMsgKind::Error);
        return result;
      }
      if (topOfLastBand > destination.Top)
        DrawBitmapInResampledTiles(canvas, bitmap, {destination.Left, destination.Top, destination.Right, topOfLastBand},
                                   1024, options);
    }
    result.Printed = true;
  } catch (const std::exception&) {
    UI().ShowMessage(SimPrintMissingBitmap, TMsgKind::Error);
  }
  return result;
}

// Prints from top to bottom with plain stretching, holding bandBytes of source rows or at least
// one row. No message is shown here; the caller reports a false. Bands drawn before a failure stay
// on the canvas.
bool PrintBmpFileInBands(const std::string& fileName, TDibRect destination, TPrintCanvas& canvas,
                         std::uint64_t bandBytes) {
  TBitmapStripInfo info;
  if (!ReadBitmapStripInfo(fileName, info) || info.BitsPerPixel != 32 || info.Width <= 0 || info.Height <= 0) return false;
  if (destination.IsEmpty()) return true;
  const std::int64_t height = info.Height;
  const std::int64_t rows = std::clamp<std::int64_t>(std::int64_t(bandBytes / (std::uint64_t(info.Width) * 4)), 1, height);
  const double step = double(destination.Height()) / double(height);
  try {
    TBitmapStripReader reader;
    reader.Open(fileName);
    TDibImage band;
    // Bands from the picture's top, which is the file's end.
    for (std::int64_t top = 0; top < height; top += rows) {
      const int count = int(std::min(rows, height - top));
      // With 2500 rows and bands of 1000, the reads start at file rows 1500, 500 and 0, the last
      // for 500 rows.
      if (!SimPrintFillPass(reader, height - top - count, count, band)) return false;
      // Both edges use the same formula, so a band starts where the one above it ended. When the
      // picture is shrunk strongly, a band can round to no height and is skipped.
      const int y0 = destination.Top + SimPrintRound(double(top) * step);
      const int y1 = destination.Top + SimPrintRound(double(top + count) * step);
      if (y1 > y0) canvas.StretchImage32(band, {destination.Left, y0, destination.Right, y1});
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The background is painted first, so it shows even when the file is missing. ReduceMemory chooses
// between reading in parts and reading the file whole, and ResampleOutputs between tiles and plain
// stretching. A failure in the banded path alone returns AbortJob; the other failures after the
// file was found return Failed.
TSimulationPictureOutcome PrintSimulationPicture(const std::string& fileName, TDibRect rect, TPrintCanvas& canvas,
                                                 const TSimulationPictureOptions& options) {
  if (options.UseBackground) canvas.FillRect(rect, options.Background);
  if (fileName.empty() || !FileExists(fileName)) {
    UI().ShowMessage("Fichier Haute Résolution non trouvé", TMsgKind::Error);
    return TSimulationPictureOutcome::NoFile;
  }
  if (options.ReduceMemory) {
    if (options.ResampleOutputs)
      return PrintBmpFileInPasses(fileName, rect, canvas, options.Pass).Printed ? TSimulationPictureOutcome::Printed
                                                                               : TSimulationPictureOutcome::Failed;
    if (PrintBmpFileInBands(fileName, rect, canvas, options.BandBytes)) return TSimulationPictureOutcome::Printed;
    UI().ShowMessage("Erreur lors de l'impression de la simulation", TMsgKind::Error);
    return TSimulationPictureOutcome::AbortJob;
  }
  // The whole file at once.
  TBitmapStripInfo info;
  // Checked before the bitmap is created, because its size comes from this header and the fill
  // works with 32-bit rows.
  if (!ReadBitmapStripInfo(fileName, info) || info.BitsPerPixel != 32 || info.Width <= 0 || info.Height <= 0) {
    UI().ShowMessage(SimPrintMissingBitmap, TMsgKind::Error);
    return TSimulationPictureOutcome::Failed;
  }
  TDibImage picture;
  try {
    TBitmapStripReader reader;
    reader.Open(fileName);
    if (!SimPrintFillPass(reader, 0, info.Height, picture)) {
      UI().ShowMessage(options.ResampleOutputs ? "Not enough memory to apply the antimoirré effect in Monobloc"
                                               : SimPrintMissingBitmap,
                       TMsgKind::Error);
      return TSimulationPictureOutcome::Failed;
    }
  } catch (const std::exception&) {
    UI().ShowMessage(SimPrintMissingBitmap, TMsgKind::Error);
    return TSimulationPictureOutcome::Failed;
  }
  if (options.ResampleOutputs)
    return DrawBitmapInResampledTiles(canvas, picture, rect, 1024, options.Pass) ? TSimulationPictureOutcome::Printed
                                                                                 : TSimulationPictureOutcome::Failed;
  canvas.StretchImage32(picture, rect);
  return TSimulationPictureOutcome::Printed;
}

// Takes the smaller of the two scales, so the picture fits the page both ways and keeps its
// proportions. A 10 x 5 picture on a 1000 x 800 page is scaled by 100 to 1000 x 500, with Left 0
// and Top 400 - 250 = 150.
TDibRect CentredPrintRectangle(double width, double height, int pageWidth, int pageHeight) {
  // Written as !(width > 0) so that NaN is refused too; width <= 0 would let it through.
  if (!(width > 0) || !(height > 0) || pageWidth <= 0 || pageHeight <= 0) return {};
  const double scale = std::min(pageWidth / width, pageHeight / height);
  const double fw = width * scale, fh = height * scale;
  TDibRect r;
  r.Left = pageWidth / 2 - int(std::trunc(fw / 2));
  r.Top = pageHeight / 2 - int(std::trunc(fh / 2));
  r.Right = r.Left + int(std::trunc(fw));
  r.Bottom = r.Top + int(std::trunc(fh));
  return r;
}

TPassPrintResult PrintSimulationFileCentred(const std::string& fileName, TPrintCanvas& canvas, double width,
                                            double height, int pageWidth, int pageHeight,
                                            const TPassPrintOptions& options) {
  return PrintBmpFileInPasses(fileName, CentredPrintRectangle(width, height, pageWidth, pageHeight), canvas, options);
}

// Columns and rows count from 1. The rectangle is the complete picture, shifted so that the wanted
// page's part falls on the sheet: with a usable width of 1000 and OffsetX 250, column 2 puts the
// left edge at -750.
TDibRect TPrintPageGrid::SheetPlacement(int column, int row, int usableWidth, int usableHeight) const {
  const int left = OffsetX - (column - 1) * usableWidth, top = OffsetY - (row - 1) * usableHeight;
  return {left, top, left + Width, top + Height};
}

// 15 inches at 100 dpi are 1500 pixels; with 1000 usable per sheet that takes 2 columns, and
// centring gives an OffsetX of 1000 - 750 = 250. Unusable sizes return the grid with its default
// values.
TPrintPageGrid PlanPrintPageGrid(double widthInches, double heightInches, double dpiX, double dpiY,
                                 int usableWidth, int usableHeight, bool centre) {
  TPrintPageGrid g;
  if (usableWidth <= 0 || usableHeight <= 0) return g;
  const double w = widthInches * dpiX, h = heightInches * dpiY;
  // The upper limit keeps the rounded sizes within int; the finite test has to catch NaN, which
  // passes all the comparisons after it.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w > 1e9 || h > 1e9) return g;
  g.Width = SimPrintRound(w);
  g.Height = SimPrintRound(h);
  g.Columns = (g.Width + usableWidth - 1) / usableWidth;
  g.Rows = (g.Height + usableHeight - 1) / usableHeight;
  if (centre) {
    g.OffsetX = (g.Columns * usableWidth) / 2 - g.Width / 2;
    g.OffsetY = (g.Rows * usableHeight) / 2 - g.Height / 2;
  }
  return g;
}

// One area for the whole process, created on the first call. Callers get a reference, so a change
// made through it is seen by all the others.
TSimulationPrintArea& SimulationPrintArea() {
  static TSimulationPrintArea area;
  return area;
}
