// A regular grid over the cube of three byte inputs whose nodes hold Single
// triplets, interpolated trilinearly: one direction of a colour profile
// (Lab bytes to RGB, or RGB to Lab bytes) stored coarsely.
#pragma once

#include <array>
#include <cstddef>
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
  void Interpolate(std::uint8_t x, std::uint8_t y, std::uint8_t z, TSingleTriplet& out) const {
    if (Nodes.empty()) return;
    const TAxisCell& cx = axisX_[x];
    const TAxisCell& cy = axisY_[y];
    const TAxisCell& cz = axisZ_[z];
    const TSingleTriplet* n = Nodes.data();
    // Node (i, j, k) lies at i x SizeY x SizeZ + j x SizeZ + k; the cells
    // hold those offsets already.
    const TSingleTriplet& v000 = n[cx.Low + cy.Low + cz.Low];
    const TSingleTriplet& v100 = n[cx.High + cy.Low + cz.Low];
    const TSingleTriplet& v010 = n[cx.Low + cy.High + cz.Low];
    const TSingleTriplet& v110 = n[cx.High + cy.High + cz.Low];
    const TSingleTriplet& v001 = n[cx.Low + cy.Low + cz.High];
    const TSingleTriplet& v101 = n[cx.High + cy.Low + cz.High];
    const TSingleTriplet& v011 = n[cx.Low + cy.High + cz.High];
    const TSingleTriplet& v111 = n[cx.High + cy.High + cz.High];
    const float fx = cx.Fraction, fy = cy.Fraction, fz = cz.Fraction;
    auto component = [&](float TSingleTriplet::*m) {
      const float a = v000.*m + fx * (v100.*m - v000.*m);
      const float b = v010.*m + fx * (v110.*m - v010.*m);
      const float c = v001.*m + fx * (v101.*m - v001.*m);
      const float d = v011.*m + fx * (v111.*m - v011.*m);
      const float e = a + fy * (b - a);
      const float f = c + fy * (d - c);
      return e + fz * (f - e);
    };
    out.X = component(&TSingleTriplet::X);
    out.Y = component(&TSingleTriplet::Y);
    out.Z = component(&TSingleTriplet::Z);
  }

  // Pixels whose bytes 0, 1 and 2 are the inputs x, y and z, in place: the
  // value's X, Y and Z rounded half to even and held to 0..255 go to bytes
  // 2, 1 and 0, byte 3 stays. The bytes are those of Interpolate followed
  // by the profile's byte rounding, four lanes at a time.
  void InterpolatePixels(std::uint32_t* pixels, std::size_t count) const;

private:
  // Cell and fraction of every byte input along one axis, worked out once;
  // Low and High are node offsets (cell index times the axis stride).
  struct TAxisCell {
    std::int32_t Low = 0, High = 0;
    float Fraction = 0;
  };
  using TAxis = std::array<TAxisCell, 256>;
  static void BuildAxis(TAxis& axis, int size, int stride);
  void BuildAxes();

  TAxis axisX_{}, axisY_{}, axisZ_{};
};
