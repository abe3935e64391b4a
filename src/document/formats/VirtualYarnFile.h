// The virtual-yarn designer's values of one yarn as its controls show them
// (the twist as typed, the colours by slot), the virtual-yarn file (".zqy")
// that keeps them, and their passage to and from the yarn record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/ParamYarnImage.h"
#include "platform/BinaryStream.h"

inline constexpr std::int32_t VirtualYarnFileVersion = 1;
inline constexpr int VirtualYarnFileColours = 10;
inline constexpr int VirtualYarnFileMaxMaterials = 10;

struct TVirtualYarnValues {
  std::int32_t Version = VirtualYarnFileVersion;
  std::string Name;
  std::int32_t YarnType = 0;
  long double Count = 24;
  std::int32_t CountUnit = cuNm;
  std::int32_t Plies = 1;
  // Turns per metre as typed: 0 stays 0 here.
  std::int32_t Twist = 400;
  std::int32_t TwistDirection = 0;
  std::int32_t Relief = 25;
  std::int32_t Roundness = 10;
  bool OrientedFibres = false;
  std::int32_t Grain = 4;
  std::int32_t Irregularity = 0;
  bool Washable = false;
  std::int32_t PreWash = 0;
  bool CompressRelief = false;
  bool CompressRoundness = false;
  std::vector<TYarnMaterial> Materials{TYarnMaterial{"", 100}};
  long double MaterialFactor = 14;
  long double Price = 6;
  std::int32_t HairLength = 0;
  std::int32_t HairDensity = 0;
  // Per slot: used, its byte-encoded Lab and its share (0..10).
  std::array<bool, VirtualYarnFileColours> Used{};
  std::array<TLabBytes, VirtualYarnFileColours> Colours{};
  std::array<std::int32_t, VirtualYarnFileColours> Shares{};
  friend bool operator==(const TVirtualYarnValues&, const TVirtualYarnValues&) = default;
};

TBytes WriteVirtualYarnFile(const TVirtualYarnValues& values);
// The whole file into a new value: EStreamError for a file cut short or a
// length that does not fit, ERefusedValue for a material count outside
// 1..10, ENewerVirtualYarn for a version above 1.
TVirtualYarnValues ReadVirtualYarnFile(std::span<const std::uint8_t> bytes);

// The controls' values of a record: its colours in slots 1..n, share bars
// scaled so that the largest shows 10 (all 0 when every share is 0).
TVirtualYarnValues VirtualYarnValuesOf(const TParamYarnImage& record, const std::string& name);
// The record from the controls' values: the used slots packed in order,
// twist 0 as 100, an untwisted yarn of several colours as S. The name and
// the deformation settings are not the record's business here.
void StoreVirtualYarnValues(const TVirtualYarnValues& values, TParamYarnImage& record);
