// A regular grid over the cube of three byte inputs whose nodes hold Single
// triplets, interpolated trilinearly: one direction of a colour profile
// (Lab bytes to RGB, or RGB to Lab bytes) stored coarsely.
#pragma once

#include <array>
#include <cstdint>

#include "colour/ColourTypes.h"

class TBinaryReader;
class TBinaryWriter;

class TInterpLinearTriplet {
public:
  TTabTriplets Nodes;
  std::int32_t NodeCount = 0;
  std::int32_t SizeX = 0, SizeY = 0, SizeZ = 0;

  // Three size bytes (each 1..255; 0 is refused), then the nodes, the first
  // input slowest: 3 bytes each up to version 5, 3 Singles from version 6.
  // A grid that the stream cannot hold whole is refused with EStreamError
  // and leaves this one unchanged.
  void LoadFromStream(TBinaryReader& stream, std::int32_t version);
  // The stored form, as LoadFromStream reads it for that version.
  void SaveToStream(TBinaryWriter& stream, std::int32_t version) const;

  void SetSize(int x, int y, int z);
  std::int32_t NodeIndex(int i, int j, int k) const { return (i * SizeY + j) * SizeZ + k; }
  TSingleTriplet& Node(int i, int j, int k) { return Nodes[static_cast<std::size_t>(NodeIndex(i, j, k))]; }

  // Trilinear value at the inputs, in single precision throughout.
  void Interpolate(std::uint8_t x, std::uint8_t y, std::uint8_t z, TSingleTriplet& out) const;

private:
  // Cell and fraction of every byte input along one axis, worked out once.
  struct TAxisCell {
    std::int32_t Low = 0, High = 0;
    float Fraction = 0;
  };
  using TAxis = std::array<TAxisCell, 256>;
  static void BuildAxis(TAxis& axis, int size);
  void BuildAxes();

  TAxis axisX_{}, axisY_{}, axisZ_{};
};
