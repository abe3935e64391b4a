// The towel (terry) mode of a multi-warp jacquard fabric without the
// window: the towel layer beside the weft pattern and its palette, the
// switch of the mode, and the enabling rules of the "Eponge" tool bar and of
// the special-weave openers.
#pragma once

#include <cstdint>

#include "imaging/ZTypes.h"

class TDM;
struct TFabricDocument;

// The towel layer's 256 colours: the system palette's first entries (black
// where it has none), 64..99 drawn from seed, the warp colours at 100, the
// weft colours at 200, the lat marks at 230, blue at 254 and white at 255.
TPalArray BuildTowelPalette(const TFabricDocument& d, std::uint32_t seed);

// A fresh towel layer: two columns per design line holding 255 then 230, and
// no loop lats. A layer already set up is replaced only after IDS_191 is
// answered Yes; false when nothing changed.
bool InitTowelMode(TDM& dm, std::uint32_t seed);
// The towel switch: TowelMode set, and a first layer made (without asking)
// when there is none. Switching off keeps the layer for the next time.
void SetTowelMode(TDM& dm, bool on, std::uint32_t seed);
// "Inverser": each line marked 255 becomes 254 and every other line 255
// (the zone mark is the first byte of the line); false without a layer.
bool InvertTowelZones(TDM& dm);

struct TTowelRules {
  // Loops need a warp of their own: the mode goes with more than one warp.
  static bool ModeEnabled(const TFabricDocument& d);
  // ActModeEponge's update: a fabric of one warp is no towel, whatever its file said.
  static void FollowWarpLayers(TFabricDocument& d);
  static bool InitEnabled(const TFabricDocument& d);
  // ActinverserGalon: a towel layer that holds data.
  static bool InvertEnabled(const TFabricDocument& d);
  // ActHauteurBoucle.
  static bool LoopHeightEnabled(const TFabricDocument& d);
  // ActEncantrage: the creel table of a dobby fabric.
  static bool CreelTableEnabled(const TFabricDocument& d);
};
