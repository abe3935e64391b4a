// The card picture every jacquard writer packs: one row per pick and one
// column per hook, each pixel telling whether the hook is lifted on the pick,
// made from the fabric's card, the harness tie-up and the loom's function
// hooks. One builder, one member per output family; the members differ in
// polarity, row order, column placement and options.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "production/JacquardMachine.h"
#include "production/StaubliCard.h"

class TDibImage;
struct TFabricDocument;

// Why a card cannot be built for the machine (the card is empty, longer than
// 50000 picks, or the hook table does not fit the machine settings); nothing
// when it can.
std::optional<std::string> CheckCardLimits(const TJacquardMachine& m, const TFabricDocument& d);

class TCardBuilder {
public:
  TCardBuilder(const TJacquardMachine& m, const TFabricDocument& d);

  // The design order of the tie-up mode and the half-depth interleave.
  void RecomputeHookNumbers();
  std::vector<std::int32_t> DesignHookOrder;
  std::vector<std::int32_t> HalfDepthInterleave;

  // Every colour's mixer position back to its start; the export does it once.
  void ResetMixer();
  int MixerSequenceLength(int colour) const;
  // The selector of a pick of weft colour c (255: no weft); a colour with an
  // empty mixer row goes on its own selector.
  int NextWeftSelector(int colour);

  int CountDesignHooks() const;
  int CentreStartEnd() const;
  bool HasFringeHooks() const;
  bool HasSelvedgeHooks() const;
  // Every selvedge hook names a loaded configuration weave.
  bool SelvedgeHooksHaveWeaves() const;
  // Zones of one kind class, each on a multiple of 8 columns.
  int JC5CardWidth() const;
  // Column of each hook in the JC5/JC6 card.
  std::vector<std::int32_t> JC5Columns() const;

  // Lifted 0, pick 1 in the last row; invert and flip after the fringe step.
  // 1-bit, palette red and silver.
  void BuildCardBitmap(TDibImage& picture, bool invert, bool flip);
  // Lifted 255 (index 1), pick order, zones on byte boundaries; 1-bit black and white.
  void BuildJC5CardBitmap(TDibImage& picture);
  // Lifted 255, pick order, one column per hook; 1-bit black and white.
  void BuildBonasCardBitmap(TDibImage& picture);
  // Lifted 0, pick order; the 8-bit picture (0 or 255) is kept.
  void BuildJC3JC4CardBitmap(TDibImage& picture);
  // The card without the tie-up, then 64 columns of weft colour and regulator.
  void BuildGrosseCardBitmap(TDibImage& picture);

  // Called once per pick (pick, picks) by the Bonas member.
  std::function<void(std::int64_t, std::int64_t)> StepProgress;

private:
  enum class TMember { Generic, JC5, Bonas, JC3JC4 };
  void Build(TDibImage& picture, TMember member, bool invert, bool flip);
  std::uint8_t CardPoint(std::int64_t pick, std::int64_t end) const;
  // The pick's entry of the fabric's selvedge weave sequence (0 without its own weaves).
  int Selvedge(std::int64_t pick, bool fabricWeaves) const;

  const TJacquardMachine& m_;
  const TFabricDocument& d_;
  TMixerState mixer_;
  std::array<int, 16> mixerLengths_{};
  int picks_ = 1, ends_ = 1;
};

// A hook kind's class in the JC5/JC6 zones (right border and fringe share 7).
int HookKindClass(std::uint8_t code, bool oneZone);
