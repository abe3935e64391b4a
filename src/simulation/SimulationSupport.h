// Small routines the simulation uses while it prepares a run and renders
// its bands: yarn checks and the finest yarn, scaling, turning and widening
// of yarn pictures, slot sizing of ends and picks, counts of dents and
// picks, repeat sizes, and the relief step. They read the run's fabric copy
// and write only the run's state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "simulation/SimulationContext.h"

class TDibImage;

// Relative diameter of a yarn: sqrt(830 / Nm) / material factor; 0 when
// the count or the factor is not usable.
double YarnRelativeDiameter(const TParamYarnImage& yarn);
// The record's size variation in percent (0..100).
std::int32_t YarnIrregularity(const TParamYarnImage& yarn);
// The yarn has a second and a third picture drawn beside its band.
bool YarnHasOverhang(const TParamYarnImage& yarn);

// Every warp yarn 0..WarpColourCount-1, then every weft yarn, has a picture;
// false with the first one that has none.
bool CheckAllYarnImagesSet(const TSimulationFabric& fabric, int& index, bool& isWeft);
// Stores every yarn's relative diameter in the run's records and returns
// the slot (warp 0..15, weft 16 + j) of the finest; warp first, ties to the earlier.
std::int32_t FindFinestYarnIndex(TSimulationFabric& fabric);
// The coarsest, from the stored diameters, same order and tie rule.
std::int32_t FindCoarsestYarnIndex(const TSimulationFabric& fabric);
// The stored diameter of a slot (warp below 16, weft 16 + j).
double SlotDiameter(const TSimulationFabric& fabric, std::int32_t slot);

// Yarn pictures at simulation scale into the state's tables.
void ScaleYarnPicturesBySize(TSimulationContext& run, int n);
void ScaleYarnPicturesByResolution(TSimulationContext& run);
void ScaleOverhangPicturesBySize(TSimulationContext& run, int n);
void ScaleOverhangPicturesByResolution(TSimulationContext& run);

// Yarn pictures a run derives from others (scaled, laid out) are kept for
// the next run: one that derives a picture the same way from the same
// pixels takes the kept picture, which nothing writes, instead of working
// it out again in fresh blocks. 32-bit sources only, up to a bounded size.
enum class TDerivation { Lanczos = 1, Stretch, Widen, WidenAndTurn };
// how: the derivation and its sizes; make derives the picture anew.
std::shared_ptr<TDibImage> DerivedPicture(const TDibImage& source, const std::array<std::int64_t, 3>& how,
                                          const std::function<std::shared_ptr<TDibImage>()>& make);
// A run's set-up: from its start it finds what the last run derived; after
// Finish (or its end) only what this run derived is kept.
class TDerivedPicturesOfRun {
 public:
  TDerivedPicturesOfRun();
  ~TDerivedPicturesOfRun() { Finish(); }
  TDerivedPicturesOfRun(const TDerivedPicturesOfRun&) = delete;
  TDerivedPicturesOfRun& operator=(const TDerivedPicturesOfRun&) = delete;
  void Finish();
};

// Lanczos (a = 3) resize of all of src into all of dst's size.
bool ResizeDibLanczos(TDibImage& src, TDibImage& dst);
// The transpose: pixel (x, y) of the result is pixel (y, x) of the source.
std::shared_ptr<TDibImage> TurnYarnPicture(const TDibImage& picture);
// extra pixels wider, the source repeated side by side from x = 0.
std::shared_ptr<TDibImage> WidenYarnPicture(const TDibImage& picture, int extra);
// Keeps alpha, takes the colour's a and b, lightness x colour L / 255.
void TintDibWithColour(TDibImage& picture, TColor colour, const TCMProfile* profile);

// Slot sizing (geometry of ends in dents, picks in groups).
void SizeEndSlot(TSlot& slot, std::int32_t natural, std::int32_t needed, std::int32_t from, std::int32_t to);
void SizePickSlot(TSlot& slot, std::int32_t natural, std::int32_t needed, std::int32_t available);
// Leftover of the last end of a dent (last pick of a group), by run index.
void SetSlotLeftover(TSimulationState& state, std::int32_t index, std::int32_t space, bool isEnd);

// Counts and lengths.
std::int32_t CountDentsOverEnds(const TSimulationFabric& fabric, std::int32_t n);
std::int32_t CountDentsFullWidth(const TSimulationFabric& fabric);
std::int32_t CountLeftSelvedgeDents(const TSimulationFabric& fabric);
std::int32_t CountRightSelvedgeDents(const TSimulationFabric& fabric);
std::int32_t CountAdvancingPicks(const TSimulationFabric& fabric, std::int32_t n);
std::int64_t SumPickPixels(const TSimulationFabric& fabric, const TSimulationState& state, std::int32_t n);
bool HasSeveralWeftDensities(const TSimulationFabric& fabric);
std::int32_t GetPickRepeatClamped(const TSimulationFabric& fabric);
std::int32_t GetEndRepeatClamped(const TSimulationFabric& fabric);
double GetRepeatWidth(const TSimulationFabric& fabric);
double GetWeftRepeatLength(const TSimulationFabric& fabric);
std::int32_t DentsForLength(const TSimulationFabric& fabric, double length);
std::int64_t CountPicksInLength(const TSimulationFabric& fabric, std::int32_t startPick,
                                const std::array<std::int32_t, DensityIndexCount>& weights, double length);

// Band step 5: shades the runs of warp and weft pixels of a 32-bit band by
// intensity (rows on the pool's slices, then columns).
void ApplyRelief(TDibImage& band, int intensity, TBandWorkerPool& pool);
void ApplyReliefRows(TDibImage& band, int intensity, int firstRow, int lastRow);
void ApplyReliefColumns(TDibImage& band, int intensity, int firstColumn, int lastColumn);
