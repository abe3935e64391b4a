// The strips of the zones tile the target without overlap: zone z covers
// rows Trunc(z x ZoneHeight / TotalHeight x Height) up to the next zone's.
#include "simulation/PictureDelivery.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/DelphiMath.h"
#include "simulation/ThreadedResample.h"

// Both ends go through the same truncation, and the bottom comes from ZoneHeightPx, not from the
// band's own height, so one strip ends exactly where the next begins. With 1000 picture rows,
// zones of 300 and 123 target rows, the band at 300 gets Trunc(36.9) = 36 up to Trunc(73.8) = 73,
// and the band at 600 starts at 73.
TDibRect StripRows(const TSimulationState& s, std::int64_t yTop, int bandHeight, int targetWidth, int targetHeight) {
  // One complete zone fills the target outright; a zero height must leave here too, before it
  // becomes a divisor.
  if (s.TotalHeightPx <= 0 || (s.ZoneCount == 1 && !s.LastZonePartial)) return {0, 0, targetWidth, targetHeight};
  const auto row = [&](std::int64_t pictureRow) {
    return int(std::clamp<std::int64_t>(
        delphi::Trunc(double(pictureRow) / double(s.TotalHeightPx) * targetHeight), 0, targetHeight));
  };
  const int top = row(yTop);
  // The band that reaches the picture's end takes all remaining target rows, so truncation cannot
  // leave any unfilled.
  const bool last = yTop + bandHeight >= s.TotalHeightPx;
  const int bottom = last ? targetHeight : row(yTop + s.ZoneHeightPx);
  return {0, top, targetWidth, bottom};
}

void OrientPicture(TDibImage& picture, bool firstEndAtRight) {
  if (!picture.IsValid() || picture.GetBitCount() != 32) return;
  if (firstEndAtRight) MirrorDib32Horizontal(picture);
  const int h = picture.GetHeight();
  const std::size_t bytes = std::size_t(picture.GetWidth()) * 4;
  std::vector<std::uint8_t> swap(bytes);
  // Swapping stops at the middle; with 123 rows there are 61 swaps and row 61 stays where it is.
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* a = picture.GetScanLine(y);
    std::uint8_t* b = picture.GetScanLine(h - 1 - y);
    std::memcpy(swap.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, swap.data(), bytes);
  }
}

void SetUpDeliveryRenderer(TBandRenderer& renderer, const TDeliveryOptions& options) {
  renderer.StepProgress = options.StepProgress;
  OverrideBandEffects(renderer.Effects, options.Effects);
  renderer.Switches = options.Switches;
}

// The callback receives only the band's top row and takes the pixels from the run's single band
// bitmap, so each strip is resampled before the callback returns.
bool RenderZonesInto(TSimulationContext& run, TDibImage& target, const TDeliveryOptions& options,
                     const TCutEdges* cutEdges) {
  TBandRenderer renderer(run);
  SetUpDeliveryRenderer(renderer, options);
  return renderer.RenderZones([&](std::int64_t yTop) {
    TDibImage& band = run.Buffers.BandBitmap;
    // The overlay goes into the band at picture scale, before resampling, so it shrinks or grows
    // with the cloth.
    if (cutEdges) cutEdges->Draw(band, yTop, run.State.TotalHeightPx, options.Switches.EconomicOn);
    const TDibRect rows = StripRows(run.State, yTop, band.GetHeight(), target.GetWidth(), target.GetHeight());
    // A small target can leave a band no row: with zones of 50 in 10000 rows and 123 target rows,
    // the first strip is 0 to Trunc(0.615) = 0.
    if (rows.IsEmpty()) return;
    ResampleBitmap32Threaded(band, target, {0, 0, band.GetWidth(), band.GetHeight()}, rows,
                             options.HighQualityResampling, run.Workers());
  });
}

namespace {

void Finish(TSimulationContext& run, TDibImage& picture, const TDeliveryOptions& options) {
  // The band buffers end here, so anything that reads them, such as the band width for the cut
  // edges, has to come earlier.
  run.Buffers.Release();
  ConvertResult(picture, options.DisplayProfile, run.Workers().ThreadCount(), options.OnConversionFailed);
  OrientPicture(picture, options.FirstEndAtRight);
}

}  // namespace

TSimulationOutput MakeWindowOutput(TDeliveryOptions options, std::function<void(TDibImage&)> show) {
  return [options = std::move(options), show = std::move(show)](TSimulationContext& run) {
    const TSimulationRequest& rq = run.Request;
    TDibImage picture;
    if (!CreateDib32(picture, std::max(rq.ShownWidth, 1), std::max(rq.ShownHeight, 1))) return false;
    TCutEdges edges;
    const bool cut = options.CutEdgeOverlay;
    if (cut) {
      // The shown size is taken back to unzoomed pixels, 800 at zoom 2 giving 400; a zoom of zero
      // or less counts as 1.
      const double zoom = run.State.ZoomFactor > 0 ? run.State.ZoomFactor : 1.0;
      edges.PrepareForScreen(options.Borders, int(delphi::Round(rq.ShownWidth / zoom)),
                             int(delphi::Round(rq.ShownHeight / zoom)), run.Buffers.BandBitmap.GetWidth(),
                             run.State.TotalHeightPx, run.Settings.DisplayWidthValue, run.Settings.Background);
    }
    if (!RenderZonesInto(run, picture, options, cut ? &edges : nullptr)) return false;
    Finish(run, picture, options);
    // The picture is local to this call, so show must copy or take over the pixels if it needs
    // them afterwards.
    if (show) show(picture);
    return true;
  };
}

// The output keeps a reference to preview, which must therefore outlive it; preview is replaced
// only after a complete run, so a failure leaves the earlier one in place.
TSimulationOutput MakeFilePreviewOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& preview) {
  return [options = std::move(options), &preview](TSimulationContext& run) {
    auto picture = std::make_shared<TDibImage>();
    if (!CreateDib32(*picture, FilePreviewSize, FilePreviewSize)) return false;
    if (!RenderZonesInto(run, *picture, options, nullptr)) return false;
    Finish(run, *picture, options);
    preview = std::move(picture);
    return true;
  };
}
