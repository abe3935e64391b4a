// Step order, switches and progress of one band. Each zone draws three picks
// beyond each of its edges so that yarns crossing the zone boundary are whole.
#include "simulation/BandRenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "simulation/BandWorkers.h"
#include "simulation/CrossingComposition.h"
#include "simulation/FinishingEffects.h"
#include "simulation/SimulationSupport.h"

namespace {

// The recording of a band's drawing is one entry a piece, an end or a pick
// (some 350 KB for 2400 ends): a block that large is fresh pages each time it
// is made, so it is kept between bands and runs, up to KeptBlitBytes.
constexpr std::size_t KeptBlitBytes = std::size_t(64) << 20;

struct TKeptBlits {
  std::mutex Lock;
  TYarnBlits Blits;
};

TKeptBlits& KeptBlits() {
  static TKeptBlits kept;
  return kept;
}

TYarnBlits TakeBlits() {
  TYarnBlits blits;
  TKeptBlits& k = KeptBlits();
  std::lock_guard<std::mutex> lock(k.Lock);
  blits.swap(k.Blits);
  return blits;
}

void KeepBlits(TYarnBlits& blits) {
  blits.clear();  // the float pieces go with their entries
  if (blits.capacity() * sizeof(TYarnBlit) > KeptBlitBytes) return;
  TKeptBlits& k = KeptBlits();
  std::lock_guard<std::mutex> lock(k.Lock);
  if (blits.capacity() > k.Blits.capacity()) k.Blits.swap(blits);
}

// The layers of one block of rows. The zone's layers would be written back
// to memory and read in again from it (a pixel's layers take three times
// the bytes of its picture pixel); a block's own layers, used by block after
// block, stay in cache. Only a step that reads the zone's layers after the
// band (the crinkle of the seersucker) needs the zone's.
struct TBlockLayers {
  TDibImage WarpColour, WeftColour, OverhangColour, WarpIndex, WeftIndex, OverhangIndex;
  TCrossingCarry Carry;  // from block to block of one worker's rows

  bool Holds(int width, int rows, bool overhang) const {
    const auto fits = [&](const TDibImage& d) { return d.IsValid() && d.GetWidth() == width && d.GetHeight() >= rows; };
    return fits(WarpColour) && fits(WeftColour) && fits(WarpIndex) && fits(WeftIndex) &&
           (!overhang || (fits(OverhangColour) && fits(OverhangIndex)));
  }
  bool Make(int width, int rows, bool overhang) {
    bool ok = CreateDib32(WarpColour, width, -rows) && CreateDib32(WeftColour, width, -rows) &&
              CreateDib16(WarpIndex, width, -rows) && CreateDib16(WeftIndex, width, -rows);
    if (ok && overhang) ok = CreateDib32(OverhangColour, width, -rows) && CreateDib16(OverhangIndex, width, -rows);
    return ok;
  }
  // Rows 0 .. rows - 1 of the index layers hold no yarn.
  void ClearIndexes(int rows, bool overhang) {
    for (TDibImage* d : {&WarpIndex, &WeftIndex, overhang ? &OverhangIndex : nullptr})
      if (d)
        for (int r = 0; r < rows; ++r) std::memset(d->GetScanLine(r), 0xFF, std::size_t(d->RowSize()));
  }
};

// Kept between bands and runs, one set a worker at a time.
struct TKeptBlockLayers {
  std::mutex Lock;
  std::vector<std::unique_ptr<TBlockLayers>> Sets;
};

TKeptBlockLayers& KeptBlockLayers() {
  static TKeptBlockLayers kept;
  return kept;
}

std::unique_ptr<TBlockLayers> TakeBlockLayers(int width, int rows, bool overhang) {
  std::unique_ptr<TBlockLayers> set;
  {
    TKeptBlockLayers& k = KeptBlockLayers();
    std::lock_guard<std::mutex> lock(k.Lock);
    for (auto it = k.Sets.begin(); it != k.Sets.end(); ++it)
      if ((*it)->Holds(width, rows, overhang)) {
        set = std::move(*it);
        k.Sets.erase(it);
        return set;
      }
    // Sets of another size are not kept for later.
    if (!k.Sets.empty()) {
      set = std::move(k.Sets.back());
      k.Sets.pop_back();
    }
  }
  if (!set) set = std::make_unique<TBlockLayers>();
  if (!set->Make(width, rows, overhang)) return nullptr;
  return set;
}

void KeepBlockLayers(std::unique_ptr<TBlockLayers> set) {
  if (!set) return;
  TKeptBlockLayers& k = KeptBlockLayers();
  std::lock_guard<std::mutex> lock(k.Lock);
  k.Sets.push_back(std::move(set));
}

}  // namespace

TBandRenderer::TBandRenderer(TSimulationContext& run) : run_(run) {
  Effects.Relief = [](TSimulationContext& r, TDibImage& band, std::int64_t) {
    ApplyRelief(band, r.Settings.Effects.TextureIntensity, r.Workers());
  };
  InstallFinishingEffects(Effects);
}

void OverrideBandEffects(TBandEffects& into, const TBandEffects& from) {
  TBandStep TBandEffects::* const steps[] = {
      &TBandEffects::Relief,     &TBandEffects::Delavage,  &TBandEffects::DelavageAll,   &TBandEffects::Pile,
      &TBandEffects::Feutrage,   &TBandEffects::AllOverPile, &TBandEffects::Seersucker, &TBandEffects::TowelLoops,
      &TBandEffects::Surimpression, &TBandEffects::Pressure, &TBandEffects::Ombrage,     &TBandEffects::Economic};
  for (auto step : steps)
    if (from.*step) into.*step = from.*step;
}

bool TBandRenderer::SingleZone() const { return run_.State.ZoneCount == 1 && !run_.State.LastZonePartial; }

void TBandRenderer::Progress(int step) {
  if (StepProgress && SingleZone()) StepProgress(step, 14);
}

void TBandRenderer::Done(int step) {
  if (StepDone) StepDone(step);
}

void TBandRenderer::RenderSimulationBand(std::int64_t firstPick, std::int64_t endPick, std::int64_t yTop) {
  TSimulationState& s = run_.State;
  TSimulationBuffers& buf = run_.Buffers;
  const TFabricOptions& fx = run_.Settings.Effects;
  const bool towel = run_.Fabric.TowelMode;
  const bool overhang = !towel && s.WeftOverhangYarns && buf.HasOverhangLayer;
  TBandWorkerPool& pool = run_.Workers();
  const bool threaded = pool.ThreadCount() > 1;
  s.BandFirstPick = firstPick;
  s.BandEndPick = endPick;

  // 1. to 4. Clear, yarns, floats and overhangs, crossing. The drawing is
  // recorded first, then the four steps run together on blocks of rows that
  // stay in cache: each pixel is cleared, drawn in the recorded order and
  // crossed as the steps one after the other would leave it.
  Progress(1);
  Done(1);
  const TYarnDrawInputs in = YarnDrawInputsOf(run_);
  TBandTarget target;
  target.Warp = {&buf.WarpColourImage, &buf.WarpIndexImage};
  target.Weft = {&buf.WeftColourImage, &buf.WeftIndexImage};
  if (overhang) target.Overhang = {&buf.OverhangColourImage, &buf.OverhangIndexImage};
  target.BandWidth = buf.BandBitmap.GetWidth();
  target.ZoneTop = yTop;
  TYarnDrawing draw(in, target);
  TYarnBlits blits = TakeBlits();
  draw.RecordInto(&blits);
  const TBandPicks picks{firstPick, endPick};
  if (!threaded) draw.Progress = [this](int step) { Progress(step); };
  draw.DrawWeftYarns(picks);
  draw.DrawWarpYarns(picks);
  draw.Progress = nullptr;
  Progress(5);
  Progress(6);
  Done(2);
  draw.DrawWarpFloats(picks);
  if (overhang) draw.HideAndMergeOverhang();
  draw.DrawWeftFloats(picks);
  Progress(7);
  Done(3);

  const std::uint32_t background = BackgroundPixel(run_.Settings.Background);
  const int rows = buf.BandBitmap.GetHeight();
  // About 2 MB of buffer rows a block: the layers of a block are written by
  // the clear and the drawing and read by the crossing before they leave the cache.
  const std::int64_t rowBytes = TSimulationBuffers::BytesPerRow(std::max(target.BandWidth, 1), false, overhang);
  const int blockRows =
      int(std::clamp<std::int64_t>((std::int64_t(2) << 20) / std::max<std::int64_t>(rowBytes, 1), 1, 256));
  const bool zoneLayers = fx.SeersuckerActive;
  const int layerWidth = std::max({target.Warp.Width(), target.Weft.Width(), overhang ? target.Overhang.Width() : 0});
  pool.Run(rows, [&](int first, int last) {
    std::unique_ptr<TBlockLayers> own;
    if (!zoneLayers && layerWidth > 0) own = TakeBlockLayers(layerWidth, std::min(blockRows, last - first + 1), overhang);
    if (!own) {
      for (int r0 = first; r0 <= last; r0 += blockRows) {
        const int r1 = std::min(last + 1, r0 + blockRows);
        FillSimulationIndexRows(buf, overhang, r0, r1 - 1);
        ReplayYarnBlits(blits, target, s.CrossingMatrix, r0, r1);
        ComposeCrossingRowsOnBackground(buf.BandBitmap, target.Warp, target.Weft, s.CrossingMatrix, background, r0,
                                        r1 - 1);
      }
      return;
    }
    TBandTarget into = target;
    into.Warp = {&own->WarpColour, &own->WarpIndex};
    into.Weft = {&own->WeftColour, &own->WeftIndex};
    if (overhang) into.Overhang = {&own->OverhangColour, &own->OverhangIndex};
    own->Carry.Row = -2;
    for (int r0 = first; r0 <= last; r0 += blockRows) {
      const int r1 = std::min(last + 1, r0 + blockRows);
      own->ClearIndexes(r1 - r0, overhang);
      ReplayYarnBlitsInto(blits, target, into, r0, s.CrossingMatrix, r0, r1);
      ComposeCrossingRowsOnBackgroundFrom(buf.BandBitmap, into.Warp, into.Weft, r0, s.CrossingMatrix, background, r0,
                                          r1 - 1, &own->Carry);
    }
    own->Carry.Row = -2;
    KeepBlockLayers(std::move(own));
  });
  KeepBlits(blits);
  Progress(8);
  Done(4);

  TDibImage& band = buf.BandBitmap;
  const auto step = [&](const TBandStep& fn, bool on) {
    if (on && fn) fn(run_, band, yTop);
  };
  // 5. Relief.
  step(Effects.Relief, fx.TextureActive);
  Progress(9);
  // 6. Washed-out.
  if (fx.FadingActive && fx.FadingOnYarns) step(Effects.Delavage, true);
  else if (fx.FadingActive && fx.FadingOnFabric) step(Effects.DelavageAll, true);
  Progress(10);
  // 7. Pile.
  step(Effects.Pile, run_.Settings.AnyYarnWithPile);
  Progress(11);
  // 8. Felting.
  step(Effects.Feutrage, fx.FeltingActive);
  Progress(12);
  // 9. Washing.
  step(Effects.AllOverPile, fx.WashingActive);
  Progress(13);
  // 10..15. Seersucker, towel loops, over-print, pressure, shading, economic.
  step(Effects.Seersucker, fx.SeersuckerActive);
  step(Effects.TowelLoops, towel);
  step(Effects.Surimpression, fx.OverPrintActive);
  step(Effects.Pressure, fx.PressureActive);
  step(Effects.Ombrage, fx.ShadingActive);
  step(Effects.Economic, Switches.EconomicOn);
  Progress(14);
  Done(15);
}

bool TBandRenderer::RenderZones(const std::function<void(std::int64_t)>& handle) {
  TSimulationState& s = run_.State;
  const auto boundary = [](const std::vector<std::int32_t>& v, std::int64_t z) -> std::int64_t {
    return (z >= 0 && z < std::int64_t(v.size())) ? v[std::size_t(z)] : 0;
  };
  for (std::int32_t z = 0; z < s.ZoneCount; ++z) {
    if (run_.SimulationAbort) return false;
    if (StepProgress) StepProgress(z, s.ZoneCount - 1);
    const std::int64_t first = std::max<std::int64_t>(boundary(s.ZoneFirstPick, z) - 3, 0);
    const std::int64_t last = boundary(s.ZoneLastPick, z) + 3;
    RenderSimulationBand(first, last, std::int64_t(z) * s.ZoneHeightPx);
    if (run_.SimulationAbort) return false;
    if (handle) handle(std::int64_t(z) * s.ZoneHeightPx);
  }
  if (!s.LastZonePartial) return true;
  if (run_.SimulationAbort) return false;
  TSimulationBuffers& buf = run_.Buffers;
  const bool work = buf.HasWorkBitmap, overhang = buf.HasOverhangLayer;
  if (buf.Allocate(int(s.TotalWidthPx), int(s.PartialRows), work, overhang) != TBufferAllocResult::Ok) {
    run_.SimulationAbort = true;
    return false;
  }
  const std::int64_t first = std::max<std::int64_t>(boundary(s.ZoneFirstPick, s.ZoneCount) - 3, 0);
  const std::int64_t yTop = s.TotalHeightPx - s.PartialRows;
  RenderSimulationBand(first, s.RenderedPickCount, yTop);
  if (run_.SimulationAbort) return false;
  if (handle) handle(yTop);
  return true;
}
