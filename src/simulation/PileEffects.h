// Raised fibres of the band renderer: the pile fibres that sprout from every
// yarn with a pile density, in its own colour, and the all-over pile of the
// washing effect that sprouts from every yarn pixel. Fibres are read from a
// copy of the band taken before the step, so fibres never sprout from
// fibres. A fibre may reach into the rows of another worker's slice: each
// worker draws, clipped to its own rows, every fibre that can reach them, in
// the order of the rows they sprout from, so no pixel has two writers and
// the picture is the one the single-thread routine draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TBandWorkerPool;
class TDibImage;
struct TSimulationFabric;

// A one-pixel line from (x, y) to (Round(length cos t + x), Round(length sin
// t + y)), t = angle in radians held in single precision, in colour with its
// alpha byte forced to 255; the end point itself is not set. Only rows
// firstRow..lastRow of the target are written (all rows by default).
void DrawFibre(TDibImage& target, int x, int y, int length, int angleDegrees, std::uint32_t colour, int firstRow = 0,
               int lastRow = -1);

// True when a warp yarn of the warp colourway or a weft yarn of the weft
// colourway has a pile density above 0.
bool AnyYarnWithPile(const TSimulationFabric& fabric);

inline constexpr int PileTableSize = 1000;

// What the pile of each slot (warp colours 0..31, weft 32..63) is drawn
// from: the chance out of 200 and the length factor in tenths of a millimetre.
struct TPileSlots {
  std::array<std::int32_t, 64> Density{};
  std::array<std::int32_t, 64> LengthFactor{};
};
TPileSlots PileSlotsOf(const TSimulationFabric& fabric);

// Drawn once per run, read by every worker.
struct TPileTables {
  bool Drawn = false;
  std::array<std::int32_t, 64> Density{};
  std::vector<std::uint8_t> Chance;                   // Random(200)
  std::vector<std::int16_t> Angle;                    // Random(2 HairAngle) - HairAngle - 90
  std::array<std::vector<std::int32_t>, 64> Length;  // Random(factor x Round(pxPerMm / 10)) per slot
  int Reach = 0;                                      // the longest fibre, in pixels
};
void DrawPileTables(TPileTables& tables, const TPileSlots& slots, int hairAngle, double pxPerMm,
                    const std::function<int(int)>& random);

// Reads work (the band before the step), draws into rows firstRow..lastRow
// of band the fibres of every source row that can reach them.
void DrawPileRows(TDibImage& band, const TDibImage& work, const TPileTables& tables, std::int64_t zoneTop,
                  int firstRow, int lastRow);
// Copies the band into work, then draws its fibres. False (nothing done)
// when work cannot hold the copy.
bool DrawPile(TDibImage& band, TDibImage& work, const TPileTables& tables, std::int64_t zoneTop,
              TBandWorkerPool& pool);

struct TAllOverPileTables {
  bool Drawn = false;
  std::int32_t Radius = 0, Chance = 0, HairAngle = 0;
  std::int64_t LengthRange = 0;            // Round(pxPerMm / 10) x lengthFactor
  std::vector<std::uint8_t> ChanceValues;  // Random(200)
  std::vector<std::int32_t> Displacement;  // Random(2 radius)
  std::vector<std::int16_t> Angle;
  std::vector<std::int32_t> Length;        // Random(Round(pxPerMm / 10) x lengthFactor)
  std::uint32_t RaisingSeed = 0;           // the random-pixel mode's own numbers
  int Reach = 0;
};
void DrawAllOverPileTables(TAllOverPileTables& tables, int lengthFactor, int chance, int radius, int hairAngle,
                           double pxPerMm, const std::function<int(int)>& random);

void DrawAllOverPileRows(TDibImage& band, const TDibImage& work, const TAllOverPileTables& tables,
                         std::int64_t zoneTop, int firstRow, int lastRow);
// The fibres from width x height random pixels, on the calling thread.
void DrawAllOverPileRaising(TDibImage& band, const TDibImage& work, const TAllOverPileTables& tables,
                            std::int64_t zoneTop);
// Copies the band into work, then draws fibres from every yarn pixel
// (scanning, on the pool) or from random pixels (newRaising). False when
// work cannot hold the copy.
bool DrawAllOverPile(TDibImage& band, TDibImage& work, const TAllOverPileTables& tables, bool newRaising,
                     std::int64_t zoneTop, TBandWorkerPool& pool);
