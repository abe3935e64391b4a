// The peg-plan card file ".crd": shafts, picks, the peg plan and the
// regulator sequence, then (version 2) the density sequence and the 16 weft
// densities. Little-endian, no signature. A read fills a card of its own and
// checks every count before anything is sized, so a refused file leaves the
// document untouched; applying the card then changes the document at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/FabricTypes.h"
#include "platform/BinaryStream.h"

struct TFabricDocument;

inline constexpr std::int32_t PegPlanCardVersion = 2;
inline constexpr std::int32_t MaxCardShafts = 256;

struct TPegPlanCard {
  std::int32_t Version = PegPlanCardVersion;
  std::int32_t ShaftCount = 0;
  std::int32_t PegPlanPicks = 0;
  TMatrix PegPlan;  // [picks][shafts], 0 = raised
  std::vector<std::uint8_t> Regulator;  // one entry per pick of the regulator repeat
  // Version 2 only: the density sequence and the weft densities.
  std::optional<std::vector<std::uint8_t>> Densities;
  std::array<long double, DensityIndexCount> WeftDensities{};
};

// Throws ERefusedValue for a count out of range (shafts 1..256, picks,
// regulator and density repeats 1..50000, versions 1..2) and EStreamError
// for a file that ends early.
TPegPlanCard ReadPegPlanCard(const TBytes& bytes);
// Version 2 from the document: each 4-byte sequence entry holds the entry
// and the next three (0 past the 50000th). Throws ERefusedValue for counts
// that the reader would refuse.
TBytes WritePegPlanCard(const TFabricDocument& doc);
// Shafts, picks, peg plan, regulator and, for version 2, the densities go
// into the document. The caller then clamps the drafting to the shafts and
// refills the sequences past their repeats.
void ApplyPegPlanCard(TPegPlanCard card, TFabricDocument& doc);
