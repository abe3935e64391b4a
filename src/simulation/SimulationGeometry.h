// The pixel geometry of a run: per-end colours and dents, the pixel size of
// a dent and of a pick, the picture size of the mode, the memory budget and
// its zones, the zone buffers, and the placement of every end and pick.
// Inputs are validated before anything is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulation/SimulationContext.h"

class TWindowsMemoryInfo;

// A refusal of the set-up: the message key, shown once, ends the run.
struct TSetupError {
  std::string Key;     // looked up in the table Form
  std::string Suffix;  // appended as it is
  std::string Form = "DM";
  std::string Text() const;
};

// Memory of the machine as the budget sees it, in megabytes.
struct TMemoryFacts {
  std::int64_t AvailablePhysMB = 0;
  std::int64_t TotalPhysMB = 0;
  std::int64_t AvailableVirtualMB = 0;
};
TMemoryFacts MemoryFactsOf(const TWindowsMemoryInfo& info);

// Budget and zones: MemoryReserveMB, AvailableMemoryMB, MemoryBudgetBytes,
// MemoryNeedBytes, ZoneHeightPx (at least 1), ZoneCount, LastZonePartial and
// PartialRows, counting bytesPerPixel for the zone buffers.
std::optional<TSetupError> ComputeMemoryBudget(TSimulationState& state, const TMemoryFacts& memory,
                                               bool secureMemoryStack, std::int32_t memoryLimitMB,
                                               std::int64_t bytesPerRow, std::int64_t fixedBytes);

// The inputs that every size divides by, checked before any allocation.
std::optional<TSetupError> ValidateGeometryInputs(const TSimulationFabric& fabric);

// MissDentSum, the empty dents of one drafting repeat.
void ComputeMissDentSum(const TSimulationFabric& fabric, TSimulationState& state);
// DentPixels, PickPixels, exact quotients, SeparatorPx and DentWire.
void ComputePixelSizes(const TSimulationFabric& fabric, TSimulationState& state, int n);
// TotalWidthPx, TotalHeightPx (and the physical sizes) of the mode.
std::optional<TSetupError> ComputePictureSize(const TSimulationFabric& fabric, TSimulationState& state,
                                              const TSimulationRequest& request, int n);

// Colour bytes and the crossing matrix of the placed ends and picks.
void BuildColourBytesAndCrossing(TSimulationContext& run);

// Hands the per-end and per-pick tables of a finished run (50001 entries
// each, whatever the picture) to the next run's set-up, which sets back the
// entries this run wrote and fills what its own picture reads, in the same
// blocks instead of fresh pages.
void KeepRunTables(TSimulationState& state);

// The whole set-up after the entry checks; the run's state and buffers are
// ready for the band renderer when it returns nothing.
std::optional<TSetupError> PrepareSimulationGeometry(TSimulationContext& run, const TMemoryFacts& memory);

// Picture pixels per millimetre over simulation pixels per millimetre,
// across and along the fabric, of an over-print or pressure picture of
// pictureWidth x pictureHeight pixels shown sizeX x sizeY millimetres large;
// both 0 when a size is not usable.
void MotifScales(const TSimulationFabric& fabric, const TSimulationState& state, int pictureWidth,
                 int pictureHeight, double sizeX, double sizeY, double& scaleX, double& scaleY);

// The weave from the peg plan through the drafting, on the run's copy.
void ComposeWeaveMatrix(TSimulationFabric& fabric);

// Repeat widening before a mode-12 run: the common repeat of a and b,
// multiplied up to at least 300 (and at most 49999).
std::int32_t WidenedRepeat(std::int32_t repeat, std::int32_t other);
