// Export modes. The strip files are exclusive files of the private folder
// and are removed once their picture is delivered (or the run stops); the
// pictures are written through the atomic writer, so a failed export leaves
// an older file of that name whole.
#include "simulation/SimulationExports.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/BitmapStripFile.h"
#include "document/DMPictures.h"
#include "document/DMServices.h"
#include "document/WaveDistortion.h"
#include "imaging/DffFormat.h"
#include "imaging/PictureIO.h"
#include "platform/BinaryStream.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"
#include "simulation/SimulationPictures.h"
#include "simulation/ThreadedResample.h"

namespace {

// Owner of one file name: the destructor removes the file unless path has been emptied, and
// emptying it is how the file is handed on. It is meant to stay a plain local, since a copy would
// remove the same file a second time.
struct TExportTempFile {
  std::string path;
  ~TExportTempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Throws instead of returning an empty name, because an empty path in TExportTempFile means that
// there is nothing to remove.
std::string ExportTempName(const char* prefix) {
  std::string name = CreatePrivateTempFile(prefix, ".bmp");
  if (name.empty()) throw EFileError("Cannot create a temporary file");
  return name;
}

// The flag sits behind a shared_ptr because std::function copies its target: copies of the
// returned function still share one flag, so the message appears once however many bands fail.
std::function<void()> ExportOnceOnly(const std::function<void()>& report) {
  auto shown = std::make_shared<bool>(false);
  return [report, shown] {
    // An empty report is skipped, as calling an empty std::function throws. The flag is set before
    // the call, so a report that throws or comes back here is not repeated.
    if (*shown || !report) return;
    *shown = true;
    report();
  };
}

// Passes on the address of row 0 and the step from row to row, so d has to stay alive and keep its
// bits while the result is in use.
TPixels32 ExportPixels(const TDibImage& d, bool alpha) {
  return {d.GetWidth(), d.GetHeight(), d.GetScanLine(0), d.RowStep(), alpha};
}

// Three routes: a DFF is built in memory and written atomically, a JPEG with a quality above 0
// likewise, and everything else goes through SavePicture32. With the default quality of 0 a JPEG
// name takes that last route too.
void ExportSave(const std::string& fileName, const TDibImage& d, int dpi, bool alpha, int jpegQuality = 0) {
  const TPixels32 p = ExportPixels(d, alpha);
  const TExportKind kind = ExportKindOf(fileName);
  if (kind == TExportKind::Dff) {
    TBinaryWriter w;
    WriteDffFromPixels32(p, dpi, dpi, w, fileName);
    if (!WriteFileAtomic(fileName, w.Bytes())) throw EFileError(LastWriteError());
    return;
  }
  if (kind == TExportKind::Jpeg && jpegQuality > 0) {
    const auto bytes = picture::WriteJpeg(p, dpi, dpi, jpegQuality);
    if (!WriteFileAtomic(fileName, bytes)) throw EFileError(LastWriteError());
    return;
  }
  // The system's error text is added for Win32Error alone; with another status it could belong to
  // an unrelated call.
  const TPictureStatus st = SavePicture32(fileName, p, dpi, dpi);
  if (st != TPictureStatus::Ok)
    throw EFileError("Cannot write " + fileName + (st == TPictureStatus::Win32Error ? ": " + LastWriteError() : ""));
}

// Band mirrored (when asked), then resampled into its strip of target.
void ExportStrip(TSimulationContext& run, const TDibImage& band, std::int64_t yTop, TDibImage& target, bool hq) {
  const TDibRect rows = StripRows(run.State, yTop, band.GetHeight(), target.GetWidth(), target.GetHeight());
  // A band to which StripRows gives no rows of the target has nothing to contribute.
  if (rows.IsEmpty()) return;
  ResampleBitmap32Threaded(band, target, {0, 0, band.GetWidth(), band.GetHeight()}, rows, hq, run.Workers());
}

// The band's background (alpha 0 after the mask) lets the target show through.
void ExportStripOverBackground(TSimulationContext& run, TDibImage& band, std::int64_t yTop, TDibImage& target,
                               bool hq) {
  const TDibRect rows = StripRows(run.State, yTop, band.GetHeight(), target.GetWidth(), target.GetHeight());
  if (rows.IsEmpty()) return;
  // Changes the band in place, so the band must not be needed in its old form afterwards.
  BackgroundAlphaToMask(band);
  TDibImage strip;
  if (!CreateDib32(strip, rows.Width(), rows.Height())) return;
  // Resampled into a strip of its own and not into target, which already holds the background that
  // this would overwrite.
  ResampleBitmap32Threaded(band, strip, {0, 0, band.GetWidth(), band.GetHeight()},
                           {0, 0, rows.Width(), rows.Height()}, hq, run.Workers());
  for (int y = 0; y < rows.Height(); ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(strip.GetScanLine(y));
    // The strip starts at column 0, the target's part at rows.Left, so only the destination
    // pointer is shifted.
    auto* d = reinterpret_cast<std::uint32_t*>(target.GetScanLine(rows.Top + y)) + rows.Left;
    // Copied or skipped, not blended: a pixel 0x80112233 replaces the target's pixel together with
    // its alpha, while 0x00112233 leaves the background as it is.
    for (int x = 0; x < rows.Width(); ++x)
      if (s[x] >> 24) d[x] = s[x];
  }
}

// The in-memory wave of mode 4: by columns into a second picture, by rows back.
void ExportWaveInMemory(TDibImage& picture, std::int32_t ax, std::int32_t ay, int workers = 1) {
  // A scratch picture between the two passes. The second pass writes back into picture, so the
  // caller's object holds the result.
  TDibImage second;
  WaveDistortByColumn(second, picture, ax, {}, workers);
  WaveDistortByRow(picture, second, ay, {}, workers);
}

// The strip file with both waves, put back under its own name.
void ExportWaveFile(const std::string& fileName, std::int32_t ax, std::int32_t ay) {
  TDibImage picture;
  if (!picture.LoadFromFile(fileName) || !picture.IsValid() || picture.GetBitCount() != 32) {
    // Too large for memory: the file path bends it row by row.
    WaveDistortToBmpFile(fileName, ax, ay);
    return;
  }
  // One worker here, by the default argument; the report picture passes the run's thread count
  // instead.
  ExportWaveInMemory(picture, ax, ay);
  TExportTempFile result{ExportTempName("ZQW")};
  TBitmapStripFile out;
  out.Create(result.path, picture.GetWidth(), picture.GetHeight(), 32);
  // Rows go out from the last to the first because the strip file holds the bottom row first.
  for (int y = picture.GetHeight() - 1; y >= 0; --y)
    out.Append({picture.GetScanLine(y), std::size_t(picture.GetWidth()) * 4});
  out.Close();
  // The file is closed before it is renamed. If the rename fails, result still has its path and
  // its destructor removes the half-way file.
  if (std::rename(result.path.c_str(), fileName.c_str()) != 0) throw EFileError("Cannot write " + fileName);
  // The file now belongs to fileName, so the destructor must not act on the old name.
  result.path.clear();
}

}  // namespace

// 3.77953 pixels a millimetre is about 96 pixels an inch: 100 mm gives 377.953, so 378 pixels. A
// size of 0 still gives 1 pixel, so that a picture can be created.
int ReportPictureSide(double millimetres) { return std::max(delphi::RoundInt(3.77953 * millimetres), 1); }

// The returned function keeps a reference to out, which therefore has to outlive it; options and
// request are held by value. A false return or an exception before the hand-over at the end lets
// the TExportTempFile remove the strip file.
TSimulationOutput MakeReportPictureOutput(TExportOptions options, TReportPictureRequest request, TReportPicture& out) {
  return [options = std::move(options), request, &out](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    const TDeliveryOptions& o = options.Delivery;
    // Declared before strip so that it is destroyed after it: the file object goes first, then the
    // file.
    TExportTempFile file{ExportTempName("ZQW")};
    TBitmapStripFile strip;
    strip.Create(file.path, std::int32_t(s.TotalWidthPx), std::int32_t(s.TotalHeightPx), 32);
    auto picture = std::make_shared<TDibImage>();
    if (request.Resampled &&
        !CreateDib32(*picture, ReportPictureSide(s.PicturePhysicalWidth), ReportPictureSide(s.PicturePhysicalHeight)))
      return false;
    TCutEdges edges;
    if (o.CutEdgeOverlay)
      edges.PrepareForPrint(o.Borders, run.Buffers.BandBitmap.GetWidth(), s.TotalHeightPx,
                            s.PicturePhysicalHeight / 10.0, s.PicturePhysicalWidth / 10.0, run.Settings.Background);
    // One function for all the bands and the final picture, so a conversion that keeps failing is
    // reported once in the whole run.
    const auto failed = ExportOnceOnly(o.OnConversionFailed);
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, o);
    // The order inside a band matters. Cut edges are drawn before mirroring so that they turn with
    // the cloth, and the reduced strip is taken before ConvertResult, because the small picture
    // gets its own conversion later and would otherwise be converted twice.
    const bool done = renderer.RenderZones([&](std::int64_t yTop) {
      TDibImage& band = run.Buffers.BandBitmap;
      if (o.CutEdgeOverlay) edges.Draw(band, yTop, s.TotalHeightPx, o.Switches.EconomicOn);
      // Either switch mirrors the band, and both together still mirror it once.
      if (o.FirstEndAtRight || options.BackSide) MirrorDib32Horizontal(band);
      if (request.Resampled) ExportStrip(run, band, yTop, *picture, o.HighQualityResampling);
      ConvertResult(band, options.PrinterProfile, run.Workers().ThreadCount(), failed);
      strip.AppendBitmap32(band);
    });
    if (!done) return false;
    // Closed here because the wave reads the file again under its name, and the band buffers are
    // released next to leave memory for loading it whole.
    strip.Close();
    run.Buffers.Release();
    if (request.Resampled) {
      // False for the mirroring, as the bands were already mirrored before they were resampled.
      OrientPicture(*picture, false);
      ConvertResult(*picture, request.ForScreen ? o.DisplayProfile : options.PrinterProfile,
                    run.Workers().ThreadCount(), failed);
      // The report shows the picture with the same wave as the file.
      if (request.WaveEffectOn)
        ExportWaveInMemory(*picture, request.WaveAmplitudeX, request.WaveAmplitudeY, run.Workers().ThreadCount());
      out.Picture = std::move(picture);
    } else {
      out.Picture.reset();
    }
    // The file is bent after the picture, from the same amplitudes, and only once it is complete:
    // the wave needs rows and columns of the whole picture.
    if (request.WaveEffectOn) ExportWaveFile(file.path, request.WaveAmplitudeX, request.WaveAmplitudeY);
    out.SimulatedWidthMm = s.PicturePhysicalWidth;
    out.SimulatedHeightMm = s.PicturePhysicalHeight;
    out.FileName = file.path;
    // The caller owns the file from here on. The name is copied to out first and cleared second,
    // so at no point is the file without an owner.
    file.path.clear();
    return true;
  };
}

// Gives the dots per inch at which the picture prints at finished size. With 10 dents per cm, a
// reed space of 160 and a finished width of 150 there are 10.667 dents per cm; at 10 pixels a dent
// that is 270.9, so X is 271. With 9 pixels a pick and 20 picks per cm, Y is 457.
TInkJetResolution InkJetResolution(const TSimulationFabric& f, const TSimulationState& s) {
  const double fw = double(f.FinishedWidth);
  // Without a usable finished width the reed's own density stands in, which amounts to cloth as
  // wide as in the reed.
  const double dentsPerCm = fw > 0 && std::isfinite(fw) ? double(f.ReedNumber) * double(f.ReedSpace) / fw
                                                        : double(f.ReedNumber);
  const double x = s.DentPixels * dentsPerCm * 2.54;
  const double y = s.PickPixels[0] * double(f.WeftFinishedDensity) * 2.54;
  // A value that is not finite or not positive becomes 0. The limit of a million is applied before
  // the cast, which would be undefined for a double outside the range of int.
  auto clampDpi = [](double v) { return std::isfinite(v) && v > 0 ? int(std::min<double>(double(delphi::Round(v)), 1e6)) : 0; };
  return {clampDpi(x), clampDpi(y)};
}

// Works in two passes: the bands stream into a 24-bit strip file, then the TIFF is built from that
// file row by row. The strip file's path is never cleared here, so it is removed on every way out.
TSimulationOutput MakeInkJetOutput(TExportOptions options, std::string fileName) {
  return [options = std::move(options), fileName = std::move(fileName)](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    TExportTempFile file{ExportTempName("multi-")};
    TBitmapStripFile strip;
    strip.Create(file.path, std::int32_t(s.TotalWidthPx), std::int32_t(s.TotalHeightPx), 24);
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, options.Delivery);
    // No colour conversion: the file carries the Lab values.
    const bool done = renderer.RenderZones([&](std::int64_t) {
      TDibImage& band = run.Buffers.BandBitmap;
      if (options.Delivery.FirstEndAtRight) MirrorDib32Horizontal(band);
      strip.AppendLabRows24(band);
    });
    if (!done) return false;
    strip.Close();
    run.Buffers.Release();
    const TInkJetResolution dpi = InkJetResolution(run.Fabric, s);
    TBitmapStripReader reader;
    reader.Open(file.path);
    const TBitmapStripInfo& info = reader.Info();
    // One row's buffer shared by all calls of the row function. RowBytes is the stored length of a
    // row, which may exceed three bytes a pixel.
    std::vector<std::uint8_t> stored(std::size_t(info.RowBytes));
    const auto bytes = picture::WriteTiffLab(info.Width, info.Height, [&](int y, std::uint8_t* lab) {
      // TIFF rows from the top: the strip file's last row first.
      reader.ReadRows(info.Height - 1 - y, 1, stored.data());
      // The strip file stores the three bytes of a pixel in reverse: for x = 1, lab bytes 3, 4 and
      // 5 come from stored bytes 5, 4 and 3.
      for (int x = 0; x < info.Width; ++x) {
        lab[3 * x] = stored[3 * std::size_t(x) + 2];
        lab[3 * x + 1] = stored[3 * std::size_t(x) + 1];
        lab[3 * x + 2] = stored[3 * std::size_t(x)];
      }
    }, dpi.X, dpi.Y);
    reader.Close();
    if (!WriteFileAtomic(fileName, bytes)) throw EFileError(LastWriteError());
    return true;
  };
}

TExportKind ExportKindOf(const std::string& fileName) {
  std::string e = ExtractFileExt(fileName);
  // The parameter is an unsigned char because tolower is undefined for negative values, which
  // letters outside ASCII can give as plain char.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (e == ".png") return TExportKind::Png;
  if (e == ".jpg" || e == ".jpeg") return TExportKind::Jpeg;
  if (e == ".tif" || e == ".tiff") return TExportKind::Tiff;
  if (e == ".bmp") return TExportKind::Bmp;
  if (e == ".dff") return TExportKind::Dff;
  return TExportKind::Unknown;
}

// Scales the longer side to 1200 in either direction: 6000 x 1500 becomes 1200 x 300, and 600 x
// 300 grows to 1200 x 600. The shorter side is cut to a whole number but kept at 1 or more, as
// with 100000 x 50.
void LowResolutionSize(std::int64_t w, std::int64_t h, int& width, int& height) {
  constexpr std::int64_t side = 1200;
  if (w <= 0 || h <= 0) {
    width = height = 0;
    return;
  }
  if (w >= h) {
    width = int(side);
    height = int(std::max<std::int64_t>(h * side / w, 1));
  } else {
    height = int(side);
    width = int(std::max<std::int64_t>(w * side / h, 1));
  }
}

TSimulationOutput MakeLowResolutionOutput(TExportOptions options, std::string fileName) {
  return [options = std::move(options), fileName = std::move(fileName)](TSimulationContext& run) {
    if (ExportKindOf(fileName) == TExportKind::Unknown) return false;
    const TSimulationState& s = run.State;
    int w = 0, h = 0;
    LowResolutionSize(s.TotalWidthPx, s.TotalHeightPx, w, h);
    TDibImage d;
    if (!CreateDib32(d, w, h)) return false;
    if (!RenderZonesInto(run, d, options.Delivery, nullptr)) return false;
    run.Buffers.Release();
    // Converted after the reduction, so the colours are computed for the small picture only.
    ConvertResult(d, options.Delivery.DisplayProfile, run.Workers().ThreadCount(), options.Delivery.OnConversionFailed);
    OrientPicture(d, options.Delivery.FirstEndAtRight);
    // The resolution shrinks with the pixels, so the printed size stays: 6000 pixels at 300 dpi
    // reduced to 1200 give 60 dpi. Each axis has its own value because each side was rounded by
    // itself.
    const int dpiX = delphi::RoundInt(double(s.SimulationResolution) * w / double(s.TotalWidthPx));
    const int dpiY = delphi::RoundInt(double(s.SimulationResolution) * h / double(s.TotalHeightPx));
    const TPixels32 p = ExportPixels(d, false);
    const auto bytes = ExportKindOf(fileName) == TExportKind::Jpeg ? picture::WriteJpeg(p, dpiX, dpiY, 100)
                                                                   : std::vector<std::uint8_t>();
    // Empty bytes mean that no JPEG was made, and the name's kind then decides between the DFF
    // writer and SavePicture32.
    if (!bytes.empty()) {
      if (!WriteFileAtomic(fileName, bytes)) throw EFileError(LastWriteError());
    } else if (ExportKindOf(fileName) == TExportKind::Dff) {
      TBinaryWriter wr;
      WriteDffFromPixels32(p, dpiX, dpiY, wr, fileName);
      if (!WriteFileAtomic(fileName, wr.Bytes())) throw EFileError(LastWriteError());
    } else if (SavePicture32(fileName, p, dpiX, dpiY) != TPictureStatus::Ok) {
      throw EFileError("Cannot write " + fileName + ": " + LastWriteError());
    }
    return true;
  };
}

// When the cap applies, both sides are computed again from the full size: 12000 x 6000 with
// quality 3 gives 4000 x 2000, which becomes 3000 x 1500. A quality below 1 counts as 1, and
// neither side drops below 1 pixel.
void MappingPictureSize(std::int64_t tw, std::int64_t th, std::int32_t quality, bool capped, int& width,
                        int& height) {
  const std::int64_t q = std::max(quality, 1);
  std::int64_t w = tw / q, h = th / q;
  if (capped && (w > 3000 || h > 3000)) {
    if (tw > th) {
      w = 3000;
      h = th * 3000 / tw;
    } else {
      w = tw * 3000 / std::max<std::int64_t>(th, 1);
      h = 3000;
    }
  }
  width = int(std::clamp<std::int64_t>(w, 1, 0x7FFFFFFF));
  height = int(std::clamp<std::int64_t>(h, 1, 0x7FFFFFFF));
}

std::string MappingFileName() { return PrivateTempFolder() + "mapping.bmp"; }

TSimulationOutput MakeImageExportOutput(TExportOptions options, std::string fileName, bool toMapping) {
  return [options = std::move(options), fileName = std::move(fileName), toMapping](TSimulationContext& run) {
    const TExportKind kind = ExportKindOf(fileName);
    // A mapping run ignores fileName, so only a real export needs a known extension.
    if (!toMapping && kind == TExportKind::Unknown) return false;
    const TSimulationState& s = run.State;
    const TDeliveryOptions& o = options.Delivery;
    int w = 0, h = 0;
    MappingPictureSize(s.TotalWidthPx, s.TotalHeightPx, options.MappingQuality, toMapping || kind == TExportKind::Dff,
                       w, h);
    TDibImage d;
    if (!CreateDib32(d, w, h)) return false;
    const bool semi = options.SemiTransparentBackground;
    // The background goes in before the bands, since their strips only cover pixels that have some
    // alpha. White becomes fully transparent; another colour is filled in. The mask drops the top
    // byte of the colour from the comparison.
    if (semi) {
      const TColor background = run.Settings.Background.Colour;
      if ((background & 0xFFFFFF) == 0xFFFFFF) ClearBitmap32Transparent(d);
      else FillBitmap32ProfiledColour(d, background, options.PrinterProfile, false);
    }
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, o);
    const bool done = renderer.RenderZones([&](std::int64_t yTop) {
      TDibImage& band = run.Buffers.BandBitmap;
      if (semi) ExportStripOverBackground(run, band, yTop, d, o.HighQualityResampling);
      else ExportStrip(run, band, yTop, d, o.HighQualityResampling);
    });
    if (!done) return false;
    run.Buffers.Release();
    ConvertResult(d, options.ExportWithDisplayProfile ? o.DisplayProfile : options.PrinterProfile,
                  run.Workers().ThreadCount(), o.OnConversionFailed);
    // Both ways out save the alpha channel, so without a see-through background it has to be made
    // opaque first.
    if (!semi) SetOpaque32(d);
    OrientPicture(d, o.FirstEndAtRight);
    // The resolution is divided by the same divisor as the pixels: 300 with quality 3 gives 100
    // dpi.
    const int dpi = delphi::RoundInt(double(s.SimulationResolution) / std::max(options.MappingQuality, 1));
    if (toMapping) {
      const auto bytes = picture::WriteBmp(ExportPixels(d, true), dpi, dpi);
      if (!WriteFileAtomic(MappingFileName(), bytes)) throw EFileError(LastWriteError());
    } else {
      ExportSave(fileName, d, dpi, true);
    }
    return true;
  };
}
