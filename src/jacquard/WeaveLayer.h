// A compound weave made of base weaves, one per pair of a warp yarn and a
// weft yarn, laid out by letter sequences ("AB"): the yarn colours and base
// weaves, the result raster with the yarn palette, its reduction to one
// repeat and its tiling. The composition loop itself is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/FabricTypes.h"
#include "imaging/ZTypes.h"

class TDibImage;
class TZDataBitMap;

// A letter sequence: letters A to P, compared without case.
class TSequence {
public:
  static constexpr int MaxLength = 50;

  TSequence();
  void Parse(const std::string& text);
  // False, after a message, for a text longer than MaxLength (nothing changes).
  bool Analyse(const std::string& text);
  std::int32_t GetDistinctCount() const { return DistinctCount; }

  std::array<std::string, 16> Letters;
  std::array<std::int32_t, MaxLength> DistinctLetters{};
  std::array<std::int32_t, MaxLength> DistinctCounts{};
  std::array<std::int32_t, MaxLength> Positions{};
  std::string Text;
  std::int32_t DistinctCount = 0;
  std::int32_t Length = 0;
};

class TWeaveLayer {
public:
  static constexpr int MaxCodes = 50;
  // A result larger than this on either side is refused.
  static constexpr std::int64_t MaxResultSide = MaxSequenceEntries;
  // Result value of a cell no base weave reaches.
  static constexpr std::uint8_t Unreached = 31;

  TWeaveLayer();
  ~TWeaveLayer();
  TWeaveLayer(const TWeaveLayer&) = delete;
  TWeaveLayer& operator=(const TWeaveLayer&) = delete;

  void SetWarpColor(int i, TColor colour) { WarpColors[std::size_t(i & 15)] = colour; }
  void SetWeftColor(int i, TColor colour) { WeftColors[std::size_t(i & 15)] = colour; }
  void BuildPalette();
  // A reference that the caller keeps owning.
  void SetWeave(int warp, int weft, std::shared_ptr<TZDataBitMap> map);
  // A copy of the picture through its .bmp form.
  void SetWeaveFromDib(int warp, int weft, const TDibImage& image);
  void FreeOwnedWeaves();
  // False, after a message, when a text is too long.
  bool SetSequences(const std::string& warpText, const std::string& weftText);
  void ClearWarpCodes() { WarpCodeCount = 0; }
  // False when the list is full.
  bool AddWarpCode(std::int32_t code);
  void ClearLatCodes() { LatCodeCount = 0; }
  bool AddLatCode(std::int32_t code);
  // The exact repeat of the composition: the sequences' lengths times the
  // turns the base weaves need to come round together. False, after a
  // message, when it exceeds MaxResultSide or a sequence uses a pair
  // without a weave.
  bool ComputeResultSize();
  void AllocateResult(TZDataBitMap& map) const;
  void BuildWeaveIndex();

  // The result of the sequences over the base weaves, each pair advancing
  // one column per end of its warp on a row and one row per row of its weft
  // that holds its warp; composed into an allocated result.
  void ComposeResult(TZDataBitMap& map) const;

  // Reduces map to the smallest horizontal and vertical periods; with
  // divisorsOnly a period must also divide the size, so that tiling the kept
  // block gives the whole map back.
  static void CropToRepeat(TZDataBitMap& map, bool divisorsOnly = false);
  static void TileResult(TZDataBitMap& map, int factor);

  std::int32_t WeftDistinctCount = 0;
  std::int32_t WarpDistinctCount = 0;
  TPalArray Palette;
  TSequence WarpLetterSequence, WeftLetterSequence;
  std::array<std::array<std::int32_t, 16>, 16> PositionTable{};
  std::array<std::array<std::shared_ptr<TZDataBitMap>, 16>, 16> TransposedWeaves;
  std::array<std::array<std::shared_ptr<TZDataBitMap>, 16>, 16> Weaves;
  std::array<TColor, 16> WarpColors{};
  std::array<TColor, 16> WeftColors{};
  bool OwnsWeaves = false;
  std::array<std::int32_t, MaxCodes> LatCodes{};
  std::array<std::int32_t, MaxCodes> WarpCodes{};
  std::int32_t WarpCodeCount = 0, LatCodeCount = 0;
  std::int32_t ResultHeight = 0, ResultWidth = 0;
};
