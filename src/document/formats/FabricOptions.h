// The look of the finishing effects that a fabric file carries with it:
// felting, washing, shading, fading, seersucker, wave, over-print, texture
// and swelling, with the simulation background. The block has no length of
// its own; its fields grow with the file version (66 bytes from version 23,
// 74 from 29, 75 from 31, 79 from 32).
#pragma once

#include <cstdint>

#include "document/FabricTypes.h"

class TBinaryReader;
class TBinaryWriter;

struct TFabricOptions {
  TColor SimulationBackgroundColour = 0xFFFFFF;
  bool FeltingActive = false;
  std::int32_t FeltingDispersion = 2;
  std::int32_t FeltingIntensity = 8;
  bool WashingActive = false;
  std::int32_t WashingDispersion = 2;
  std::int32_t WashingHairLength = 20;
  std::int32_t WashingDensity = 3;
  bool ShadingActive = false;
  std::int32_t ShadingIntensity = 5;
  bool FadingActive = false;
  bool FadingOnFabric = true;
  bool FadingOnYarns = false;
  std::int32_t FadingIntensity = 30;
  bool SeersuckerActive = false;
  std::int32_t CrinkleUndulation = 8;
  std::int32_t CrinkleRelief = 25;
  bool WaveActive = false;
  std::int32_t WaveColumnAmplitude = 5;
  std::int32_t WaveRowAmplitude = 5;
  bool OverPrintActive = false;
  std::int32_t OverPrintOpacity = 250;
  bool TextureActive = false;
  std::int32_t TextureIntensity = 17;
  // Swelling is on while the mode is even: the direction while on, direction + 1 while off.
  std::int32_t SwellingMode = 1;
  std::int32_t SwellingFactor = 3;
  bool TexturedShortFloats = false;
  std::int32_t SwellingDirection = 0;  // 0 warp, 2 weft
  // Not stored in the file: a read keeps them.
  bool PressureActive = false;
  std::int32_t PressureIntensity = 40;

  bool SwellingOn() const { return SwellingMode % 2 == 0; }
  friend bool operator==(const TFabricOptions&, const TFabricOptions&) = default;
};

// Fields of the current version, 79 bytes.
void WriteFabricOptions(TBinaryWriter& w, const TFabricOptions& options);
// Fields 1 to 24, then those the version carries; the others get their
// defaults and the pressure settings stay as they are.
void ReadFabricOptions(TBinaryReader& r, int version, TFabricOptions& options);
