// Drawing the yarns of one band into the warp, weft and overhang layers: each
// end or pick is a stretched piece of its scaled yarn picture, and floats are
// drawn over them as swollen pieces with shaded, pointed ends. The crossing
// step then decides per pixel which layer shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "simulation/RenderLayers.h"

class TDibImage;

struct TYarnPlacement {
  // Picks: Left2/Width2 unused. Offset is where along its picture the yarn starts.
  std::int32_t Offset = 0, Left = 0, Left2 = 0, Width = 0, Width2 = 0, ColourIndex = 0;
  std::int32_t Top = 0, Height = 0;
};

struct TYarnSlot {
  // Width holds a pick's drawn height; DentIndex a pick's group.
  std::int32_t Width = 0, Gap = 0, DentGap = 0, DentIndex = 0, EndsInDent = 0;
  float Leftover = 0;
};

// Per-slot pictures at simulation scale (weft along x, warp along y).
using TYarnPictureTable = std::array<const TDibImage*, 32>;

// Everything the drawing reads; the renderer's set-up fills it. The per-end
// and per-pick tables are indexed by end or pick number minus their base.
struct TYarnDrawInputs {
  TYarnPictureTable WarpPictures{}, WeftPictures{};
  TYarnPictureTable WarpOverhang1{}, WarpOverhang2{}, WeftOverhang1{}, WeftOverhang2{};
  std::array<bool, 32> WarpOverhangFlags{}, WeftOverhangFlags{};
  bool WarpOverhangYarns = false, WeftOverhangYarns = false;

  std::span<const TYarnPlacement> PickPlacements, EndPlacements;
  std::span<const TYarnSlot> PickSlots, EndSlots;
  std::span<const std::int32_t> PickRandomOffsets, EndRandomOffsets;
  std::span<const std::uint8_t> PickColourBytes, EndColourBytes;
  std::int64_t PickBase = 0, EndBase = 0;
  std::int32_t RenderedPickCount = 0, RenderedEndCount = 0;

  TCrossingView Crossing;

  std::int32_t GonflementMode = 1, GonflementFactor = 3;
  bool TexturedFloats = false, RoundFloatEnds = true, TowelMode = false;
  std::span<const std::uint8_t> TowelPickFlags;  // one repeat

  const TYarnPlacement& Pick(std::int64_t p) const { return PickPlacements[std::size_t(p - PickBase)]; }
  const TYarnPlacement& End(std::int64_t e) const { return EndPlacements[std::size_t(e - EndBase)]; }
  const TYarnSlot& PickSlot(std::int64_t p) const { return PickSlots[std::size_t(p - PickBase)]; }
  const TYarnSlot& EndSlot(std::int64_t e) const { return EndSlots[std::size_t(e - EndBase)]; }
  std::uint8_t PickColour(std::int64_t p) const;
  std::uint8_t EndColour(std::int64_t e) const;
  std::int32_t PickRandom(std::int64_t p) const;
  std::int32_t EndRandom(std::int64_t e) const;
};

// The layers of one band and where it lies in the picture.
struct TBandTarget {
  TYarnLayer Warp, Weft, Overhang;
  int BandWidth = 0;
  std::int64_t ZoneTop = 0;
};

struct TBandPicks {
  std::int64_t FirstPick = 0, EndPick = 0;  // FirstPick <= p < EndPick
  std::int64_t StartPick = 0, StartEnd = 0;
};

// Crossing tests.
bool WarpFloatAt(const TCrossingView& m, bool texturedFloats, std::int64_t p, std::int64_t e);
bool WeftFloatAt(const TCrossingView& m, bool texturedFloats, std::int64_t p, std::int64_t e);
bool NextEndWarpFloat(const TCrossingView& m, std::int64_t p, std::int64_t e);
bool PrevEndWarpFloat(const TCrossingView& m, std::int64_t p, std::int64_t e);

// Piece finishers on a 32-bit picture (byte 0 lightness, byte 3 alpha).
void ShadeWarpFloatEnds(TDibImage& piece);
void ShapeFloatLeftTip(TDibImage& piece);
void ShapeFloatRightTip(TDibImage& piece);

// Nearest-neighbour copy of the fully opaque source pixels from the source
// rectangle to the destination rectangle, with the given alpha and index.
// Both rectangles are clipped; source pixels outside the source are skipped.
void BlitYarnPiece(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                   int dh, std::uint8_t alpha, std::uint32_t index);

class TYarnDrawing {
public:
  using TProgress = std::function<void(int step)>;
  TYarnDrawing(const TYarnDrawInputs& in, TBandTarget& target) : in_(in), t_(target) {}

  // Progress 3 and 4 are asked for only through this hook, which the band
  // renderer sets when the picture has a single zone and it runs single-threaded.
  TProgress Progress;

  void DrawWeftYarns(const TBandPicks& b);
  void DrawWarpYarns(const TBandPicks& b);
  void DrawWarpFloats(const TBandPicks& b);
  void DrawWeftFloats(const TBandPicks& b);
  // Warp on one thread, weft on another, each with its floats when asked.
  void DrawYarnsThreaded(const TBandPicks& b, bool withFloats);

private:
  std::int64_t LastPick(const TBandPicks& b) const { return b.StartPick + in_.RenderedPickCount; }
  TYarnLayer& WeftTarget(int colour);
  bool IsOverhangWeft(int colour) const;
  void DrawWeftFloatPiece(const TBandPicks& b, std::int64_t p, std::int64_t e, int colour, int T, int J);

  const TYarnDrawInputs& in_;
  TBandTarget& t_;
};
