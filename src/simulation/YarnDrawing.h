// Drawing the yarns of one band into the warp, weft and overhang layers: each
// end or pick is a stretched piece of its scaled yarn picture, and floats are
// drawn over them as swollen pieces with shaded, pointed ends. The crossing
// step then decides per pixel which layer shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "simulation/RenderLayers.h"
#include "simulation/SimulationContext.h"

class TBandWorkerPool;
class TDibImage;

// Per-slot pictures at simulation scale (weft along x, warp along y).
using TYarnPictureTable = std::array<const TDibImage*, 32>;

// Everything the drawing reads, all prepared by the run's set-up. Per-end
// and per-pick tables and the crossing matrix are indexed by run index (end
// minus the start end, pick minus the start pick); so are the index layers.
struct TYarnDrawInputs {
  TYarnPictureTable WarpPictures{}, WeftPictures{};
  TYarnPictureTable WarpOverhang1{}, WarpOverhang2{}, WeftOverhang1{}, WeftOverhang2{};
  std::array<bool, 32> WarpOverhangFlags{}, WeftOverhangFlags{};
  bool WarpOverhangYarns = false, WeftOverhangYarns = false;

  std::span<const TPickPlacement> PickPlacements;
  std::span<const TEndPlacement> EndPlacements;
  std::span<const TSlot> PickSlots, EndSlots;
  std::span<const std::int32_t> PickRandomOffsets, EndRandomOffsets;
  std::span<const std::uint8_t> PickColourBytes, EndColourBytes;
  std::int32_t RenderedPickCount = 0, RenderedEndCount = 0;

  const TCrossingMatrix* Crossing = nullptr;

  std::int32_t GonflementMode = 1, GonflementFactor = 3;
  bool TexturedFloats = false, RoundFloatEnds = true, TowelMode = false;
  std::span<const std::uint8_t> TowelPickFlags;  // one repeat
  std::int64_t StartPick = 0;                    // towel flags count absolute picks

  const TPickPlacement& Pick(std::int64_t p) const { return PickPlacements[std::size_t(p)]; }
  const TEndPlacement& End(std::int64_t e) const { return EndPlacements[std::size_t(e)]; }
  const TSlot& PickSlot(std::int64_t p) const { return PickSlots[std::size_t(p)]; }
  const TSlot& EndSlot(std::int64_t e) const { return EndSlots[std::size_t(e)]; }
  std::uint8_t PickColour(std::int64_t p) const;
  std::uint8_t EndColour(std::int64_t e) const;
  std::int32_t PickRandom(std::int64_t p) const;
  std::int32_t EndRandom(std::int64_t e) const;
  // The placed records reach this far (guards against short tables).
  std::int64_t PickLimit() const;
  std::int64_t EndLimit() const;
};

// The inputs of a prepared run.
TYarnDrawInputs YarnDrawInputsOf(const TSimulationContext& run);

// The layers of one band and where it lies in the picture.
struct TBandTarget {
  TYarnLayer Warp, Weft, Overhang;
  int BandWidth = 0;
  std::int64_t ZoneTop = 0;
};

// Run indexes: picks FirstPick <= p < EndPick are drawn.
struct TBandPicks {
  std::int64_t FirstPick = 0, EndPick = 0;
};

// Crossing tests.
// Crossing tests by run index; the pick below the first one comes from the
// weave, the end left of the first one is the first one itself.
bool WarpFloatAt(const TCrossingMatrix& m, bool texturedFloats, std::int32_t p, std::int32_t e);
bool WeftFloatAt(const TCrossingMatrix& m, bool texturedFloats, std::int32_t p, std::int32_t e);
bool NextEndWarpFloat(const TCrossingMatrix& m, std::int32_t p, std::int32_t e);
bool PrevEndWarpFloat(const TCrossingMatrix& m, std::int32_t p, std::int32_t e);

// Piece finishers on a 32-bit picture (byte 0 lightness, byte 3 alpha).
void ShadeWarpFloatEnds(TDibImage& piece);
void ShapeFloatLeftTip(TDibImage& piece);
void ShapeFloatRightTip(TDibImage& piece);

// Nearest-neighbour copy of the fully opaque source pixels from the source
// rectangle to the destination rectangle, with the given alpha and index.
// Both rectangles are clipped; source pixels outside the source are skipped.
void BlitYarnPiece(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                   int dh, std::uint8_t alpha, std::uint16_t index);

// The same, drawing only destination rows rowFirst <= y < rowEnd: a piece
// drawn in blocks of rows gives the pixels of the piece drawn at once.
void BlitYarnPieceRows(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                       int dh, std::uint8_t alpha, std::uint16_t index, int rowFirst, int rowEnd);

// One step of a band's drawing, recorded so that the whole drawing can be
// replayed a block of rows at a time while those rows are in cache. Every
// pixel sees the steps that write it in the recorded order.
struct TYarnBlit {
  enum class TKind : std::uint8_t { Piece, HideOverhang, MergeOverhang };
  TKind Kind = TKind::Piece;
  TYarnLayer* Layer = nullptr;
  const TDibImage* Source = nullptr;
  std::shared_ptr<const TDibImage> Owned;  // a float piece made for this blit
  int Sx = 0, Sy = 0, Sw = 0, Sh = 0, Dx = 0, Dy = 0, Dw = 0, Dh = 0;
  std::uint8_t Alpha = 0;
  std::uint16_t Index = 0;
  // Worked out once when recorded: the destination rows and columns inside
  // the layer, and where each column reads (a shift, or a table of source
  // columns with -1 outside the source).
  bool Ready = false, Shifted = false;
  int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, A = 0, B = 0, SrcH = 0;
  std::int64_t Shift = 0;
  std::vector<int> Columns;
};
using TYarnBlits = std::vector<TYarnBlit>;

// Fills in the worked-out part of a piece blit; false when it draws nothing.
bool PrepareYarnBlit(TYarnBlit& blit);

// Rows rowFirst <= y < rowEnd of every recorded step, in order.
void ReplayYarnBlits(const TYarnBlits& blits, const TBandTarget& target, const TCrossingMatrix& m, int rowFirst,
                     int rowEnd);
// The same into the layers of into, whose row 0 is band row layerTop (a
// block's own layers): a step recorded on a layer of recorded draws on the
// same layer of into.
void ReplayYarnBlitsInto(const TYarnBlits& blits, const TBandTarget& recorded, const TBandTarget& into, int layerTop,
                         const TCrossingMatrix& m, int rowFirst, int rowEnd);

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
  // Warp as one job of the pool, weft as another, each with its floats when asked.
  void DrawYarnsThreaded(const TBandPicks& b, bool withFloats, TBandWorkerPool& pool);
  // From now on the drawing is recorded into blits instead of drawn.
  void RecordInto(TYarnBlits* blits) { record_ = blits; }
  // Records the overhang layer hidden under warp-over ends, then merged into
  // the weft layer (or does both at once when not recording).
  void HideAndMergeOverhang();

private:
  std::int64_t LastPick() const { return std::min<std::int64_t>(in_.RenderedPickCount, in_.PickLimit()); }
  std::int64_t LastEnd() const { return std::min<std::int64_t>(in_.RenderedEndCount, in_.EndLimit()); }
  TYarnLayer& WeftTarget(int colour);
  bool IsOverhangWeft(int colour) const;
  void DrawWeftFloatPiece(std::int32_t p, std::int32_t e, int colour, int T, int J);
  const TCrossingMatrix& M() const;

  // Draws the piece, or records it; owned keeps a float piece alive.
  void Blit(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
            std::uint8_t alpha, std::uint16_t index, std::shared_ptr<const TDibImage> owned = nullptr);

  const TYarnDrawInputs& in_;
  TBandTarget& t_;
  TYarnBlits* record_ = nullptr;
};
