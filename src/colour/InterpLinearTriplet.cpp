// Trilinear interpolation of a profile grid. The cell and fraction of each
// possible input byte are computed once per axis, by the same single
// precision steps as a direct computation, so the results are the same.
#include "colour/InterpLinearTriplet.h"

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
