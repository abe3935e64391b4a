// The warp centring: the warp colour pattern, and with it the drafting and
// the denting when asked, shifted across the width by whole ends so that
// both selvedge sides look balanced, then written back into the repeats.
#pragma once

#include <cstdint>

struct TFabricDocument;
class TDM;

struct TWarpCentring {
  std::int64_t Offset = 0;       // shift of the colours, in ends
  std::int64_t DraftOffset = 0;  // shift of the drafting and denting at their last rebuild
  int Step = 1;
  bool MoveDrafting = true;      // "Décaler le rentrage avec l'ourdissage"

  void Reset() { *this = TWarpCentring{}; }
  void MoveRight(const TFabricDocument& d);
  void MoveLeft(const TFabricDocument& d);
  // Splits the incomplete repeat evenly between the two sides.
  void AutoCentre(const TFabricDocument& d);

  // What end `end` (0-based, any end of the warp) carries after the shift.
  std::uint8_t Colour(const TFabricDocument& d, std::int64_t end) const;
  std::int32_t Shaft(const TFabricDocument& d, std::int64_t end) const;  // -1: on no shaft
  std::uint8_t Dent(const TFabricDocument& d, std::int64_t end) const;

private:
  void Moved();
};

// Writes the shifted repeats into the fabric (one undo step) and repeats
// them over the whole warp.
void ApplyWarpCentring(TDM& dm, const TWarpCentring& c);
