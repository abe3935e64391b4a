// Error diffusion on 8-bit data bitmaps, and the dithered gradient that the
// "Séquence degradée" form lays on a stretch of the warp or the weft: the
// second colour grows more frequent from the first thread to the last, the
// threads chosen by Floyd-Steinberg diffusion of a grey ramp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDM;
class TZDataBitMap;

// The generic filter: a kernel of weights over the neighbours and a divisor.
class TZQFiltre {
public:
  virtual ~TZQFiltre() = default;

  int KernelRows = 0;
  int KernelColumns = 0;
  std::vector<std::vector<int>> Kernel;
  int Divisor = 1;

  // Thresholds one pixel and spreads its error into the source around it.
  virtual void ProcessPixel(int x, int y, TZDataBitMap& source, TZDataBitMap& destination);
  // Every pixel a kernel half away from the edges.
  virtual void Execute(TZDataBitMap& source, TZDataBitMap& destination);
};

// Floyd-Steinberg with two error rows instead of writing into the source.
class TZQFiltreFloydSteinberg : public TZQFiltre {
public:
  TZQFiltreFloydSteinberg();
  void ProcessPixel(int x, int y, TZDataBitMap& source, TZDataBitMap& destination) override;
  // Rows 0 to height - 2; the edge pixels of a row are thresholded alone,
  // the last row keeps the destination as it was.
  void Execute(TZDataBitMap& source, TZDataBitMap& destination) override;
  virtual void ProcessRowPixel(int x, const std::uint8_t* sourceRow, std::uint8_t* destinationRow);

  // The error rows (current, next) of the row being processed.
  std::vector<int> CurrentErrors, NextErrors;
};

// Rows of the ramp, and the row the gradient reads.
inline constexpr int DitheredRampRows = 30;
inline constexpr int DitheredRampRow = 15;

// map := n x 30 pixels dithered from the ramp Round(c * 255 / n); false
// (map untouched) for n below 1.
bool BuildDitheredRamp(int n, TZDataBitMap& map);

// What the form applies: the direction, the two colours and the 1-based
// first and last thread.
struct TDitheredGradient {
  bool Weft = true;
  int FromColour = 0, ToColour = 1;
  int From = 1, To = 1;
};

// Takes the undo snapshot, writes the threads from the ramp, grows the
// repeat to To + 1 (at most 50000) when To reaches it, refills the
// direction and sets its colour count. False with a message, nothing
// changed, when To lies before From.
bool ApplyDitheredGradient(TDM& dm, const TDitheredGradient& gradient, TZDataBitMap& map);
