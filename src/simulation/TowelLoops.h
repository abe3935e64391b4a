// The loops of a towel simulation: a cache of small loop pictures, ten
// variants for each loop height and warp colour, each a pile shape in three
// shades roughened by scattering its pixels, and the band step that stamps
// them on the loop picks, later picks over earlier ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "document/FabricTypes.h"
#include "document/ParamYarnImage.h"

class TDibImage;
struct TSimulationContext;

inline constexpr int TowelLoopHeightSlots = 16;  // loop heights 0..15 (codes 230 + h)
inline constexpr int TowelLoopColourSlots = 32;  // warp colours 0..31
inline constexpr int TowelLoopVariants = 10;

struct TTowelLoopBitmaps {
  // Slot of (height, warp colour, variant); -1 outside the cache.
  static int Slot(int height, int colour, int variant);
  // Null where no picture was built.
  const TDibImage* At(int height, int colour, int variant) const;
  std::array<std::shared_ptr<TDibImage>, TowelLoopHeightSlots * TowelLoopColourSlots * TowelLoopVariants> Slots;
};

// 1 + the largest of the first repeat entries of the pick loop heights
// (clamped to the cache), 1 for an empty repeat.
int TowelLoopHeightCount(const TByteSequence& pickHeights, std::int32_t repeat);

struct TTowelLoopSource {
  int HeightCount = 1;
  std::array<long double, TowelLoopHeightSlots> LoopHeights{};  // millimetres
  std::int32_t DentPixels = 1;
  long double ReedNumber = 0;
  int WarpYarnCount = 0;
  std::array<TLabBytes, TowelLoopColourSlots> Colours{};
  int PileRelief = 45;
};

// The pictures of every height below HeightCount, warp yarn and variant:
// loop height H = Round(DentPixels x height x ReedNumber / 10), width
// Round(H x 10 / (18 + Random(4))), stroke 27, sizes varied by 75 %.
void BuildYarnTextureBitmaps(TTowelLoopBitmaps& cache, const TTowelLoopSource& source,
                             const std::function<int(int)>& random);
// Every slot emptied.
void FreeYarnTextureBitmaps(TTowelLoopBitmaps& cache);
// The run's loop pictures from its fabric copy, geometry and settings.
void BuildTowelLoopPictures(TSimulationContext& run);

// The loop picture blended onto the band with its top-left corner at (x, y):
// alpha 0 keeps the band, any other alpha mixes in the loop (alpha 255).
void StampTowelLoop(TDibImage& band, const TDibImage& loop, int x, int y);
// The towel step of the band whose picks firstPick <= p < endPick (run
// indexes) start at picture row yTop: the loops of the flagged picks up to 20
// picks beyond either edge, from the last pick down to the first.
void DrawTowelLoops(TDibImage& band, const TTowelLoopBitmaps& cache, const TSimulationContext& run,
                    std::int64_t firstPick, std::int64_t endPick, std::int64_t yTop);
