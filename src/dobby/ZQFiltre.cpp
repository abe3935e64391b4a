// The error is taken after clamping: a pixel whose value with the carried
// error passes 255 spreads only what is left up to 255.
#include "dobby/ZQFiltre.h"

#include <algorithm>
#include <cmath>

#include "dobby/DesignEdit.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

// Turns 8-bit grey pictures into black and white by error diffusion, and uses a dithered grey ramp
// to decide which of two colours each thread of a stretch gets. The generic filter pushes its
// errors into the source pixels; the Floyd-Steinberg one leaves the source alone and carries them
// in two row buffers that are swapped after each row. ApplyDitheredGradient lets BuildDitheredRamp
// fill the map, reads one row of it and writes the colours into the document. The undo snapshot
// must come before that write, and the new repeat before the refill that depends on it.
TPalArray GreyPalette() {
  TPalArray palette(256);
  for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return palette;
}

std::uint8_t Threshold(int v) { return v >= 128 ? 255 : 0; }

}  // namespace

void TZQFiltre::ProcessPixel(int x, int y, TZDataBitMap& source, TZDataBitMap& destination) {
  std::uint8_t* src = source.Rows()[std::size_t(y)];
  const int s = src[x];
  const int dst = s > 128 ? 255 : 0;
  destination.Rows()[std::size_t(y)][x] = std::uint8_t(dst);
  const int error = s - dst;
  const int half = KernelRows / 2;
  // The output pixel is already written, so a zero divisor only stops the spreading.
  if (Divisor == 0) return;
  for (int i = -half; i <= half; ++i)
    for (int j = -half; j <= half; ++j) {
      const int yy = y + i, xx = x + j;
      if (yy < 0 || yy >= source.Height() || xx < 0 || xx >= source.Width()) continue;
      if (std::size_t(i + half) >= Kernel.size() || std::size_t(j + half) >= Kernel[std::size_t(i + half)].size()) continue;
      std::uint8_t& p = source.Rows()[std::size_t(yy)][xx];
      // A source pixel that is 0 takes no error and stays black.
      if (p == 0) continue;
      // Multiplies before dividing, so small weights are not lost: error -55 with weight 7 and
      // divisor 16 gives -385 / 16 = -24.
      p = std::uint8_t(std::clamp(p + error * Kernel[std::size_t(i + half)][std::size_t(j + half)] / Divisor, 0, 255));
    }
}

void TZQFiltre::Execute(TZDataBitMap& source, TZDataBitMap& destination) {
  const int hr = KernelRows / 2, hc = KernelColumns / 2;
  for (int y = hr; y < source.Height() - hr; ++y)
    for (int x = hc; x < source.Width() - hc; ++x) ProcessPixel(x, y, source, destination);
}

TZQFiltreFloydSteinberg::TZQFiltreFloydSteinberg() {
  KernelRows = 3;
  KernelColumns = 3;
  // Execute takes only KernelRows from here, to leave out the bottom row; ProcessRowPixel has the
  // same weights written out, so a change must be made in both places.
  Kernel = {{0, 0, 0}, {0, 0, 7}, {3, 5, 1}};
  Divisor = 16;
}

void TZQFiltreFloydSteinberg::ProcessPixel(int x, int y, TZDataBitMap& source, TZDataBitMap& destination) {
  const std::size_t w = std::size_t(std::max(source.Width(), 0));
  // The buffers are cleared only when the width changes, so errors survive from call to call.
  // Unlike Execute, this method never swaps them at the end of a row.
  if (CurrentErrors.size() != w) CurrentErrors.assign(w, 0);
  if (NextErrors.size() != w) NextErrors.assign(w, 0);
  ProcessRowPixel(x, source.Rows()[std::size_t(y)], destination.Rows()[std::size_t(y)]);
}

void TZQFiltreFloydSteinberg::ProcessRowPixel(int x, const std::uint8_t* sourceRow, std::uint8_t* destinationRow) {
  const int w = int(CurrentErrors.size());
  const int v = std::clamp(sourceRow[x] + CurrentErrors[std::size_t(x)], 0, 255);
  int e;
  if (v < 128) {
    destinationRow[x] = 0;
    e = v;
  } else {
    destinationRow[x] = 255;
    e = v - 255;
  }
  // Each share from e alone, truncated toward zero: they need not add up to e.
  auto add = [w](std::vector<int>& row, int at, int share) {
    if (at >= 0 && at < w) row[std::size_t(at)] += share;
  };
  // For v = 100 the shares are 6, 18, 31 and 43, together 98.
  add(NextErrors, x + 1, e / 16);
  add(NextErrors, x - 1, 3 * e / 16);
  add(NextErrors, x, 5 * e / 16);
  // This share stays in the current row, where the next pixel reads it, so a row must be walked
  // from left to right.
  add(CurrentErrors, x + 1, 7 * e / 16);
}

void TZQFiltreFloydSteinberg::Execute(TZDataBitMap& source, TZDataBitMap& destination) {
  const int w = source.Width(), h = source.Height();
  if (w < 1 || h < 1 || destination.Width() < w || destination.Height() < h) return;
  CurrentErrors.assign(std::size_t(w), 0);
  NextErrors.assign(std::size_t(w), 0);
  for (int y = 0; y < h - KernelRows / 2; ++y) {
    const std::uint8_t* src = source.Rows()[std::size_t(y)];
    std::uint8_t* dst = destination.Rows()[std::size_t(y)];
    dst[0] = Threshold(src[0]);
    for (int x = 1; x < w - 1; ++x) ProcessRowPixel(x, src, dst);
    dst[w - 1] = Threshold(src[w - 1]);
    // What was gathered for the row below becomes current; the old row must then be zeroed, or its
    // errors would be counted again.
    std::swap(CurrentErrors, NextErrors);
    std::fill(NextErrors.begin(), NextErrors.end(), 0);
  }
}

bool BuildDitheredRamp(int n, TZDataBitMap& map) {
  if (n < 1) return false;
  const TPalArray palette = GreyPalette();
  TZDataBitMap source;
  source.AllocateInMemory(n, DitheredRampRows, pf8bit, true, palette);
  map.Close();
  map.AllocateInMemory(n, DitheredRampRows, pf8bit, true, palette);
  // The filter skips the last row, which therefore stays at 255.
  map.FillBytes(255);
  for (int r = 0; r < DitheredRampRows; ++r) {
    std::uint8_t* row = source.Rows()[std::size_t(r)];
    // For n = 4 the ramp is 0, 64, 128, 191.
    for (int c = 0; c < n; ++c) row[c] = std::uint8_t(std::nearbyint(double(c * 255) / double(n)));
  }
  TZQFiltreFloydSteinberg filter;
  filter.Execute(source, map);
  return true;
}

bool ApplyDitheredGradient(TDM& dm, const TDitheredGradient& g, TZDataBitMap& map) {
  const int from = std::clamp(g.From, 1, MaxSequenceEntries), to = std::clamp(g.To, 1, MaxSequenceEntries);
  if (to < from) {
    UI().ShowMessage(TDesignEditor::Text("GradientToBeforeFrom",
                                         "Le dernier fil doit suivre le premier : rien n'a été changé."),
                     TMsgKind::Warning);
    return false;
  }
  const int n = to - from + 1;
  // Built before the snapshot, so a refusal leaves the saved undo set alone.
  if (!BuildDitheredRamp(n, map)) return false;
  dm.TakeUndoSnapshot();
  auto& d = dm.Doc();
  TByteSequence& s = g.Weft ? d.WeftSequence : d.WarpSequence;
  std::int32_t& repeat = g.Weft ? d.WeftRepeat : d.WarpRepeat;
  const std::uint8_t* row = map.Rows()[std::size_t(DitheredRampRow)];
  const auto fromColour = std::uint8_t(std::clamp(g.FromColour, 0, 15));
  const auto toColour = std::uint8_t(std::clamp(g.ToColour, 0, 15));
  // Thread numbers start at 1 and the array at 0. The end pixels are thresholded alone, so from
  // two threads up the first gets the first colour and the last the second.
  for (int k = 0; k < n; ++k) s[std::size_t(from - 1 + k)] = row[k] == 255 ? toColour : fromColour;
  // The repeat grows to To + 1 when To reaches it, never past the array.
  if (to >= repeat) repeat = std::min(to + 1, MaxSequenceEntries);
  if (g.Weft) {
    dm.RepeatWeftSequence();
    dm.SetWeftColourCount(dm.CountWeftColoursUsed());
  } else {
    dm.RepeatWarpSequence();
    dm.SetWarpColourCount(dm.CountWarpColoursUsed());
  }
  dm.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
  });
  return true;
}
