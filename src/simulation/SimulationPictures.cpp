// The full-repeat pictures never exist whole in memory: each zone is
// converted and appended to its strip file as soon as it is rendered, and
// the strip file's positive height puts the first pick at the bottom.
#include "simulation/SimulationPictures.h"

#include <algorithm>
#include <cstdio>

#include "document/BitmapStripFile.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"
#include "simulation/ThreadedResample.h"

namespace {

// IDS_1248 once per run, however many zones fail.
std::function<void()> PicturesOnceOnly(const std::function<void()>& report) {
  // The flag is shared because a std::function may be copied: all copies then see the same flag,
  // where a flag held by value would let each copy report once.
  auto shown = std::make_shared<bool>(false);
  return [report, shown] {
    // An empty report is accepted and simply stays silent, so callers need not test for it.
    if (*shown || !report) return;
    *shown = true;
    report();
  };
}

// Gives no result back: a failure is reported through the callback alone, and the callers carry on
// with the picture.
void PicturesConvert(TSimulationContext& run, TDibImage& picture, const TDeliveryOptions& o) {
  ConvertResult(picture, o.DisplayProfile, run.Workers().ThreadCount(), o.OnConversionFailed);
}

}  // namespace

// The alpha byte is the fourth of a pixel, so pixel 2 of a row has it at byte 11. Pictures of
// another depth, or invalid ones, are left alone.
void SetOpaque32(TDibImage& picture) {
  if (!picture.IsValid() || picture.GetBitCount() != 32) return;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    std::uint8_t* p = picture.GetScanLine(y);
    for (int x = 0; x < picture.GetWidth(); ++x) p[4 * x + 3] = 255;
  }
}

// The returned output keeps a reference to target, which must outlive the run. It is assigned as
// the last step, so a stopped run leaves the earlier picture in place.
TSimulationOutput MakeView3DOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& target) {
  return [options = std::move(options), &target](TSimulationContext& run) {
    auto picture = std::make_shared<TDibImage>();
    if (!CreateDib32(*picture, std::max(run.State.ShownWidth, 1), std::max(run.State.ShownHeight, 1))) return false;
    if (!RenderZonesInto(run, *picture, options, nullptr)) return false;
    // The zone buffers have served once the picture is rendered, and giving them back first leaves
    // more memory for the steps that follow.
    run.Buffers.Release();
    PicturesConvert(run, *picture, options);
    SetOpaque32(*picture);
    OrientPicture(*picture, options.FirstEndAtRight);
    MirrorDib32Horizontal(*picture);
    target = std::move(picture);
    return true;
  };
}

// With a display width of 50, a side of 100 mm gives 3810 / 50 x 100 / 25.4 = 300 pixels. A width
// that is zero, negative or not a number counts as 50, and the result is at least 1, so that a
// bitmap can be created.
int FormPictureSide(double displayWidthValue, double millimetres) {
  if (!(displayWidthValue > 0)) displayWidthValue = 50;
  return std::max(delphi::RoundInt(3810.0 / displayWidthValue * millimetres / 25.4), 1);
}

TSimulationOutput MakeFormPictureOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& out) {
  return [options = std::move(options), &out](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    const double dw = run.Settings.DisplayWidthValue;
    auto picture = std::make_shared<TDibImage>();
    if (!CreateDib32(*picture, FormPictureSide(dw, s.PicturePhysicalWidth),
                     FormPictureSide(dw, s.PicturePhysicalHeight)))
      return false;
    TCutEdges edges;
    // The overlay needs the width of the band bitmap, so it is prepared before the buffers are
    // released. The physical sizes are in millimetres and are passed as centimetres, height before
    // width: 250 mm becomes 25.
    if (options.CutEdgeOverlay)
      edges.PrepareForPrint(options.Borders, run.Buffers.BandBitmap.GetWidth(), s.TotalHeightPx,
                            s.PicturePhysicalHeight / 10.0, s.PicturePhysicalWidth / 10.0, run.Settings.Background);
    if (!RenderZonesInto(run, *picture, options, options.CutEdgeOverlay ? &edges : nullptr)) return false;
    run.Buffers.Release();
    PicturesConvert(run, *picture, options);
    OrientPicture(*picture, options.FirstEndAtRight);
    out = std::move(picture);
    return true;
  };
}

// Any mode but real scale gets the default sixteenth. At real scale, a display width of 50 and a
// resolution of 100 give 3810 / 50 / 100 = 0.762. Unusable display sizes count as 50 and an
// unusable resolution as 1, which avoids a division by zero.
TFullRepeatScale FullRepeatScaleOf(int renderMode, double displayWidthValue, double displayHeightValue,
                                   int displayResolution) {
  if (renderMode != FullRepeatRealScale) return {};
  if (!(displayWidthValue > 0)) displayWidthValue = 50;
  if (!(displayHeightValue > 0)) displayHeightValue = 50;
  const double res = displayResolution > 0 ? displayResolution : 1;
  return {3810.0 / displayWidthValue / res, 3810.0 / displayHeightValue / res};
}

std::int64_t FullRepeatReducedHeight(const TSimulationState& s, double sy) {
  if (s.ZoneCount <= 1 && !s.LastZonePartial) return delphi::Trunc(double(s.TotalHeightPx) * sy);
  std::int64_t h = std::int64_t(s.ZoneCount) * delphi::Trunc(double(s.ZoneHeightPx) * sy);
  if (s.LastZonePartial) h += delphi::Trunc(double(s.PartialRows) * sy);
  return h;
}

TSimulationOutput MakeFullRepeatOutput(TDeliveryOptions options, TFullRepeatScale scale, TFullRepeatFiles& files) {
  return [options = std::move(options), scale, &files](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    const bool full = files.RenderMode == FullRepeatFullResolution;
    const std::int64_t reducedW = delphi::Trunc(double(s.TotalWidthPx) * scale.Sx);
    const std::int64_t reducedH = FullRepeatReducedHeight(s, scale.Sy);
    // Refused before any file is created: the strip header takes 32-bit sizes, and a picture
    // narrower than 16 pixels would shrink to width 0 at one sixteenth.
    if (reducedW < 1 || reducedH < 1 || reducedW > 0x7FFFFFFF || reducedH > 0x7FFFFFFF) return false;
    TBitmapStripFile first, second;
    std::string firstName = CreatePrivateTempFile("ZQW", ".bmp");
    std::string secondName = full ? CreatePrivateTempFile("ZQW", ".bmp") : std::string();
    bool delivered = false;
    auto removeFiles = MakeScopeGuard([&] {
      if (delivered) return;
      if (!firstName.empty()) std::remove(firstName.c_str());
      if (!secondName.empty()) std::remove(secondName.c_str());
    });
    if (firstName.empty() || (full && secondName.empty())) throw EFileError("Cannot create a temporary file");
    if (full) {
      first.Create(firstName, std::int32_t(s.TotalWidthPx), std::int32_t(s.TotalHeightPx), 32);
      second.Create(secondName, std::int32_t(reducedW), std::int32_t(reducedH), 32);
    } else {
      first.Create(firstName, std::int32_t(reducedW), std::int32_t(reducedH), 32);
    }
    // The copy is made inside the run, so the once-only flag starts afresh with each run of this
    // output.
    TDeliveryOptions o = options;
    o.OnConversionFailed = PicturesOnceOnly(options.OnConversionFailed);
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, o);
    TDibImage d;
    const bool done = renderer.RenderZones([&](std::int64_t) {
      TDibImage& band = run.Buffers.BandBitmap;
      const int dw = int(delphi::Trunc(band.GetWidth() * scale.Sx));
      // Truncated per zone, as in FullRepeatReducedHeight; the two must stay alike or the size
      // check at the end throws. A zone of 10 rows at one sixteenth gives 0 rows and adds nothing
      // to the reduced file.
      const int dh = int(delphi::Trunc(band.GetHeight() * scale.Sy));
      // Top-down, so that its rows go to the file in one block.
      const bool any = dw > 0 && dh > 0 && CreateDib32(d, dw, -dh);
      const TDibRect all{0, 0, band.GetWidth(), band.GetHeight()};
      if (full) {
        // The band is finished before it is reduced, so the small picture takes over its colours,
        // alpha and mirroring without a second conversion.
        PicturesConvert(run, band, o);
        SetOpaque32(band);
        if (o.FirstEndAtRight) MirrorDib32Horizontal(band);
        if (any) ResampleBitmap32Threaded(band, d, all, {0, 0, dw, dh}, o.HighQualityResampling, run.Workers());
        first.AppendBitmap32(band);
        if (any) second.AppendBitmap32(d);
      } else if (any) {
        // Here the full band is not kept, so it is reduced first and the conversion runs on the
        // reduced picture alone.
        ResampleBitmap32Threaded(band, d, all, {0, 0, dw, dh}, o.HighQualityResampling, run.Workers());
        PicturesConvert(run, d, o);
        SetOpaque32(d);
        if (o.FirstEndAtRight) MirrorDib32Horizontal(d);
        first.AppendBitmap32(d);
      }
    });
    if (!done) return false;
    first.Close();
    second.Close();
    // Four bytes a pixel after the header, so 100 x 155 pixels need 62000 bytes of rows. A
    // difference means that the zones did not add up to the height written in the header.
    const auto expected = [](std::int64_t w, std::int64_t h) { return BitmapStripHeaderSize + std::uint64_t(w * h * 4); };
    if (first.BytesWritten() != (full ? expected(s.TotalWidthPx, s.TotalHeightPx) : expected(reducedW, reducedH)) ||
        (full && second.BytesWritten() != expected(reducedW, reducedH)))
      throw EFileError("The full-repeat picture does not match its header");
    // From here on the files belong to the caller, since setting delivered keeps the guard from
    // removing them.
    files.FileName = firstName;
    files.SecondFileName = secondName;
    delivered = true;
    return true;
  };
}
