// Trilinear interpolation of a profile grid. The cell and fraction of each
// possible input byte are computed once per axis, by the same single
// precision steps as a direct computation, so the results are the same.
#include "colour/InterpLinearTriplet.h"

#include <emmintrin.h>

#include <vector>

#include "platform/BinaryStream.h"

void TInterpLinearTriplet::BuildAxis(TAxis& axis, int size, int stride) {
  for (int v = 0; v < 256; ++v) {
    const float t = static_cast<float>(v) / 255.0f;
    const float p = static_cast<float>(size - 1) * t;
    const int c = static_cast<int>(p);
    TAxisCell& cell = axis[static_cast<std::size_t>(v)];
    cell.Low = c * stride;
    cell.High = (c >= size - 1 ? c : c + 1) * stride;
    cell.Fraction = p - static_cast<float>(c);
  }
}

void TInterpLinearTriplet::BuildAxes() {
  BuildAxis(axisX_, SizeX, SizeY * SizeZ);
  BuildAxis(axisY_, SizeY, SizeZ);
  BuildAxis(axisZ_, SizeZ, 1);
}

void TInterpLinearTriplet::SetSize(int x, int y, int z) {
  SizeX = x;
  SizeY = y;
  SizeZ = z;
  NodeCount = x * y * z;
  Nodes.assign(static_cast<std::size_t>(NodeCount), TSingleTriplet{});
  BuildAxes();
}

void TInterpLinearTriplet::LoadFromStream(TBinaryReader& stream, std::int32_t version) {
  const int x = stream.ReadU8(), y = stream.ReadU8(), z = stream.ReadU8();
  if (x == 0 || y == 0 || z == 0) stream.Fail("profile grid with a size of 0");
  const std::uint64_t count = static_cast<std::uint64_t>(x) * y * z;
  const std::uint64_t nodeBytes = version >= 6 ? 12 : 3;
  if (count * nodeBytes > stream.Remaining()) stream.Fail("profile grid longer than the file");
  TInterpLinearTriplet read;
  read.SetSize(x, y, z);
  for (TSingleTriplet& n : read.Nodes) {
    if (version >= 6) {
      n.X = stream.ReadSingle();
      n.Y = stream.ReadSingle();
      n.Z = stream.ReadSingle();
    } else {
      n.X = stream.ReadU8();
      n.Y = stream.ReadU8();
      n.Z = stream.ReadU8();
    }
  }
  *this = std::move(read);
}

void TInterpLinearTriplet::SaveToStream(TBinaryWriter& stream, std::int32_t version) const {
  stream.WriteU8(static_cast<std::uint8_t>(SizeX));
  stream.WriteU8(static_cast<std::uint8_t>(SizeY));
  stream.WriteU8(static_cast<std::uint8_t>(SizeZ));
  for (const TSingleTriplet& n : Nodes) {
    if (version >= 6) {
      stream.WriteSingle(n.X);
      stream.WriteSingle(n.Y);
      stream.WriteSingle(n.Z);
    } else {
      stream.WriteU8(static_cast<std::uint8_t>(n.X));
      stream.WriteU8(static_cast<std::uint8_t>(n.Y));
      stream.WriteU8(static_cast<std::uint8_t>(n.Z));
    }
  }
}

void TInterpLinearTriplet::InterpolatePixels(std::uint32_t* pixels, std::size_t count) const {
  if (count == 0) return;
  if (Nodes.empty()) {
    // Interpolate leaves its zero output: every result byte is 0.
    for (std::size_t i = 0; i < count; ++i) pixels[i] &= 0xFF000000u;
    return;
  }
  // The nodes as four floats each, so that one lane holds one of X, Y, Z:
  // every lane goes through the very single-precision steps of Interpolate.
  // The vector drops the lanes' may-alias attribute, which lanes read only as lanes do not need.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
  std::vector<__m128> nodes(Nodes.size());
#pragma GCC diagnostic pop
  for (std::size_t i = 0; i < Nodes.size(); ++i) nodes[i] = _mm_setr_ps(Nodes[i].X, Nodes[i].Y, Nodes[i].Z, 0.0f);
  const __m128* n = nodes.data();
  const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f), magic = _mm_set1_ps(8388608.0f);
  auto lerp = [](__m128 a, __m128 b, __m128 f) { return _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a))); };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    const TAxisCell& cx = axisX_[v & 0xFF];
    const TAxisCell& cy = axisY_[(v >> 8) & 0xFF];
    const TAxisCell& cz = axisZ_[(v >> 16) & 0xFF];
    const __m128 fx = _mm_set1_ps(cx.Fraction), fy = _mm_set1_ps(cy.Fraction), fz = _mm_set1_ps(cz.Fraction);
    const __m128 a = lerp(n[cx.Low + cy.Low + cz.Low], n[cx.High + cy.Low + cz.Low], fx);
    const __m128 b = lerp(n[cx.Low + cy.High + cz.Low], n[cx.High + cy.High + cz.Low], fx);
    const __m128 c = lerp(n[cx.Low + cy.Low + cz.High], n[cx.High + cy.Low + cz.High], fx);
    const __m128 d = lerp(n[cx.Low + cy.High + cz.High], n[cx.High + cy.High + cz.High], fx);
    const __m128 value = lerp(lerp(a, b, fy), lerp(c, d, fy), fz);
    // Not above 0.5 (NaN too): 0; from 255 on: 255; else rounded by adding 2^23.
    __m128 r = _mm_min_ps(_mm_sub_ps(_mm_add_ps(value, magic), magic), top);
    r = _mm_and_ps(r, _mm_cmpgt_ps(value, half));
    alignas(16) std::int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(r));
    pixels[i] = (v & 0xFF000000u) | (std::uint32_t(out[0]) << 16) | (std::uint32_t(out[1]) << 8) | std::uint32_t(out[2]);
  }
}
