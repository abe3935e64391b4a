// Everything one simulation run works on: its own copy of the parts of the
// fabric it reads (repeats widened, picks doubled for a needle loom, weave
// inverted for the back side: the document itself is never touched), the
// settings of the run, the geometry worked out before any pixel is drawn,
// the per-end and per-pick records, the crossing matrix, the zone buffers
// and the worker pool. The band renderer reads these and draws into the
// buffers.
//
// Per-end and per-pick lists are indexed by run index: end - StartEnd and
// pick - StartPick. The index layers hold run indexes too, so that they fit
// 16 bits whatever the start.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricDocument.h"
#include "document/formats/FabricOptions.h"
#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/CrossingMatrix.h"
#include "simulation/SimulationBuffers.h"

class TCMProfile;
struct TTowelLoopBitmaps;

// What the caller asks for (the arguments and globals of a run).
struct TSimulationRequest {
  std::int32_t Mode = 0;        // SimulationMode
  std::int32_t Resolution = 600;  // SimulationResolution, dots per inch
  std::int32_t YarnSize = 10;
  bool RoundFloatEnds = true;
  long double Width = 0;   // millimetres, modes 4, 7, 13
  long double Height = 0;
  std::int32_t StartEnd = 0;
  std::int32_t StartPick = 0;
  bool BackSide = false;
  double ZoomFactor = 1.0;  // the main window's zoom, percent / 100
  // Screen pixels of the area shown (modes 0 and 5 use 800 x 800).
  std::int32_t ShownWidth = 0;
  std::int32_t ShownHeight = 0;
  // The seed of the run's random numbers; 0 keeps the settings' own.
  std::uint32_t RandomSeed = 0;
};

// The settings a run reads, copied at its start.
struct TSimulationSettings {
  bool NewSimulationMethod = false;  // [Simulation] "Method" = 0
  bool OptimizedDpi = false;
  std::int32_t YarnSizeVariation = 400;
  bool PreciseDensities = false;
  bool NeedleLoomMode = false;
  bool FullWidthSimulation = false;
  bool CompressYarnsInMemory = false;
  bool SecureMemoryStack = true;
  std::int32_t MemoryLimitMB = 1024;
  bool IndependentSelvedges = true;
  double DisplayWidthValue = 50;
  double ZoomFactor = 1.0;
  std::int32_t ThreadCount = 1;
  TBackgroundFill Background;
  TFabricOptions Effects;  // felting, washing, texture (relief) and the others
  bool AnyYarnWithPile = false;
  // The shading texture (8-bit grey, owned by the data module) and the
  // pressure picture with its mean grey level and size; null when none.
  const TDibImage* FibreTexture = nullptr;
  std::shared_ptr<const TDibImage> PressurePicture;
  std::int64_t PressureMeanLevel = 0;
  std::int32_t PressureWidthMm = 100, PressureHeightMm = 100;
  // The over-print motif (byte-encoded Lab with alpha), its size and the
  // colours that receive it; null when none.
  std::shared_ptr<const TDibImage> OverPrintPicture;
  std::int32_t OverPrintWidthMm = 100, OverPrintHeightMm = 100;
  std::array<bool, MaxColourSlots> OverPrintWarpColours{}, OverPrintWeftColours{};
  // [Simulation] "Hair angle", "Pile Relief" and "New raising".
  std::int32_t HairAngle = 180;
  std::int32_t PileRelief = 45;
  bool NewRaising = false;
  // 0 draws a fresh seed for the run's random numbers.
  std::uint32_t RandomSeed = 0;
};

// The run's copy of the fabric: sequences (already repeated to 50000
// entries), weave, selvedges, technical values and the yarn records of the
// two colourways in use.
struct TSimulationFabric {
  std::int32_t ShaftCount = 0, PegPlanPicks = 0, DraftingRepeat = 0, DentingRepeat = 0;
  std::int32_t WarpRepeat = 1, WeftRepeat = 1, RegulatorRepeat = 1, DensityRepeat = 1;
  std::int32_t TotalEnds = 0, BodyEnds = 0, LeftSelvedgeEnds = 0, RightSelvedgeEnds = 0;
  std::int32_t WarpColourCount = 1, WeftColourCount = 1;
  std::int32_t WarpColourway = 0, WeftColourway = 0, CurrentColourway = 0;
  TByteSequence WarpSequence{0};
  TIntSequence Drafting{0};
  TByteSequence Denting{0};
  TIntSequence MissDents{0};
  TByteSequence WeftSequence{0};
  TByteSequence RegulatorSequence{0};
  TByteSequence DensitySequence{0};
  TByteSequence TowelPickFlags{0};
  TByteSequence TowelPickEnds{0};
  TByteSequence PileHeightSequence{0};
  std::int32_t TowelPickFlagsRepeat = 0, TowelPickEndsRepeat = 0, PileHeightRepeat = 0;
  bool JacquardMode = false;
  bool TowelMode = false;
  TMatrix PegPlan, WeaveMatrix, TowelPileMarks;
  std::array<std::uint8_t, MaxSelvedgeEnds> LeftSelvedgeDenting{}, RightSelvedgeDenting{};
  std::array<std::uint8_t, MaxSelvedgeEnds> LeftSelvedgeColours{}, RightSelvedgeColours{};
  std::array<std::int32_t, MaxSelvedgeEnds> LeftSelvedgeDrafting{}, RightSelvedgeDrafting{};
  long double ReedNumber = 0, ReedSpace = 0, FinishedWidth = 0, Shrinkage = 0;
  long double SeparatorPercent = 0, WeftFinishedDensity = 0;
  std::array<long double, DensityIndexCount> WeftDensities{};
  std::array<long double, DensityIndexCount> PileHeights{};
  // Slots 0..31 of the warp and weft colourway in use (the records share
  // their pictures with the document; the run replaces, never edits them).
  std::array<TParamYarnImage, MaxColourSlots> WarpYarns;
  std::array<TParamYarnImage, MaxColourSlots> WeftYarns;
  std::array<TColor, MaxColourSlots> WarpColours{}, WeftColours{};
  std::array<bool, MaxColourSlots> CrinkleWarpColours{}, CrinkleWeftColours{};
  std::array<std::string, 256> ColourLetters;
};

// The regulator entry and the density index (held to the table) of pick k.
inline std::uint8_t RegulatorAt(const TSimulationFabric& f, std::int64_t k) {
  return SequenceAt(f.RegulatorSequence, k, f.RegulatorRepeat);
}
inline int DensityIndexAt(const TSimulationFabric& f, std::int64_t k) {
  return std::min<int>(SequenceAt(f.DensitySequence, k, f.DensityRepeat), DensityIndexCount - 1);
}

// Space given to one end (or pick) in its dent (or pick group).
struct TSlot {
  std::int32_t Width = 0;       // drawn width (picks: height)
  std::int32_t Gap = 0;         // beside the end within the usable dent
  std::int32_t DentGap = 0;     // the same over the whole dent; 0 for picks
  std::int32_t DentIndex = 0;   // picks: group index
  std::int32_t EndsInDent = 0;  // picks: group size
  float Leftover = 0;           // free space after the last end of a dent
};

struct TPickPlacement {
  std::int32_t Offset = 0;  // start along the yarn picture
  std::int32_t Top = 0;     // first row in the whole picture
  std::int32_t Height = 0;
  std::int32_t ColourIndex = 0;
};

struct TEndPlacement {
  std::int32_t Offset = 0;
  std::int32_t Left = 0;   // first column
  std::int32_t Left2 = 0;  // first column measured from the dent wire
  std::int32_t Width = 0;
  std::int32_t Width2 = 0;
  std::int32_t ColourIndex = 0;
};

struct TLoopSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Run-wide values of the geometry, shared by every band step.
struct TSimulationState {
  std::int32_t SimulationMode = 0;
  std::int32_t SimulationResolution = 600;
  std::int32_t StartEnd = 0;
  std::int32_t StartPick = 0;
  bool RoundFloatEnds = true;
  bool BackSide = false;

  bool NewSimulationMethod = false;
  bool OptimizedDpi = false;
  bool FullWidthSimulation = false;
  bool PreciseDensities = false;
  bool SeveralWeftDensities = false;
  bool WarpOverhangYarns = false;
  bool WeftOverhangYarns = false;

  double SimulationDisplayScale = 3;  // screen pixels per millimetre
  double ZoomFactor = 1;
  double InvZoom = 1;
  std::int32_t YarnPixels = 10;       // n, the finest yarn's thickness
  double PxPerMm = 0;
  std::int32_t FinestYarnIndex = 0, CoarsestYarnIndex = 0;
  double FinestYarnDiameter = 1, CoarsestYarnDiameter = 1;

  std::int32_t DentPixels = 1;
  double DentPixelsExact = 1;
  std::array<std::int32_t, DensityIndexCount> PickPixels{};
  std::array<double, DensityIndexCount> PickPixelsExact{};
  std::int32_t SeparatorPx = 0;
  std::int32_t DentWire = 0;
  std::int64_t MissDentSum = 0;  // 50000 int32 entries: no 32-bit sum holds them

  std::int64_t TotalWidthPx = 0, TotalHeightPx = 0;
  // Screen area of modes 0 and 5, narrowed with the picture in full width.
  std::int32_t ShownWidth = 0, ShownHeight = 0;
  float PicturePhysicalWidth = 0, PicturePhysicalHeight = 0;

  std::int32_t MemoryReserveMB = 0;
  std::int64_t AvailableMemoryMB = 0;
  std::int64_t MemoryBudgetBytes = 0;
  std::int64_t MemoryNeedBytes = 0;
  std::int64_t ZoneHeightPx = 0;
  std::int32_t ZoneCount = 0;
  bool LastZonePartial = false;
  std::int64_t PartialRows = 0;
  // ZoneCount + 1 entries each, pick run indexes.
  std::vector<std::int32_t> ZoneFirstPick, ZoneLastPick;

  // Per end (run index), MaxSequenceEntries entries.
  std::vector<std::int32_t> EndColour, EndDent;
  std::vector<std::uint8_t> EndMissDent;

  // Records of the placed ends and picks (run index), each list bounded by
  // MaxSequenceEntries + 1.
  std::vector<TSlot> EndSlots, PickSlots;
  // The ends of a dent and the picks of a group are consecutive run indexes.
  // Our own, not std::ranges::iota_view, which clang 14 cannot compile with
  // libstdc++ 12 (the sanitizer build).
  struct TIndexRun {
    struct TIterator {
      std::int32_t Value = 0;
      std::int32_t operator*() const { return Value; }
      TIterator& operator++() { ++Value; return *this; }
      bool operator!=(const TIterator& other) const { return Value != other.Value; }
    };
    std::int32_t First = 0, Last = 0;  // Last is one past the run
    TIndexRun() = default;
    TIndexRun(std::int32_t first, std::int32_t last) : First(first), Last(last) {}
    TIterator begin() const { return {First}; }
    TIterator end() const { return {Last}; }
  };
  std::vector<TIndexRun> DentEnds, PickGroups;
  std::vector<std::int32_t> EndRandomOffsets, PickRandomOffsets;
  std::vector<TEndPlacement> EndPlacements;
  std::vector<TPickPlacement> PickPlacements;
  // Entries of the per-end (dents too) and per-pick tables this run wrote,
  // which the next run that takes the tables sets back. The set-up fills only
  // the entries its placement reads, unless a side has an irregular yarn.
  std::int32_t EndEntriesWritten = 0, PickEntriesWritten = 0;
  std::int32_t RenderedEndCount = 0, RenderedPickCount = 0;
  std::int64_t PlacedHeightPx = 0;  // y after the last placed pick
  // Colour per end and per pick (run index).
  std::vector<std::uint8_t> EndColourBytes, PickColourBytes;

  TCrossingMatrix CrossingMatrix;

  // Yarn pictures at simulation scale, per colour slot; warp pictures turned
  // upright and widened by the picture height, weft pictures by its width.
  std::array<std::shared_ptr<TDibImage>, MaxColourSlots> ScaledWarpPictures, ScaledWeftPictures;
  std::array<std::shared_ptr<TDibImage>, MaxColourSlots> ScaledWarpOverhangPictures1, ScaledWarpOverhangPictures2;
  std::array<std::shared_ptr<TDibImage>, MaxColourSlots> ScaledWeftOverhangPictures1, ScaledWeftOverhangPictures2;
  // Length of each yarn picture before widening (the range of the offsets).
  std::array<std::int32_t, MaxColourSlots> WarpPictureLength{}, WeftPictureLength{};

  std::int32_t FeltingPx = 0, WashingPx = 0;
  double OverPrintScaleX = 0, OverPrintScaleY = 0, PressureScaleX = 0, PressureScaleY = 0;
  std::vector<std::uint8_t> SeersuckerColumnRandom;
  std::array<std::array<std::uint8_t, 100>, 100> TowelRandomTable{};
  std::array<TLoopSize, DensityIndexCount> TowelLoopSizes{};
  // The loop pictures of a towel run, built at set-up.
  std::shared_ptr<TTowelLoopBitmaps> TowelLoops;
  // The picks of the band being rendered (run indexes), for the towel step.
  std::int64_t BandFirstPick = 0, BandEndPick = 0;
};

// One run: request, settings, fabric copy, state, buffers and workers.
struct TSimulationContext {
  TSimulationRequest Request;
  TSimulationSettings Settings;
  TSimulationFabric Fabric;
  TSimulationState State;
  TSimulationBuffers Buffers;
  std::unique_ptr<TBandWorkerPool> Pool;
  // The run's random numbers: Random(n) in 0..n-1 (0 when n < 1).
  std::function<int(int)> Random;
  // Set by a failing or cancelled step; the zone loop stops at the next test.
  bool SimulationAbort = false;

  TBandWorkerPool& Workers();
};

// Renders the zones of a prepared run and hands them to the mode's output;
// true when the output stage was reached. The band renderer installs it.
using TSimulationOutput = std::function<bool(TSimulationContext&)>;
