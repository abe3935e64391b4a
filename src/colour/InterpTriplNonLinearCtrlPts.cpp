// Reading of control-point sets.
#include "colour/InterpTriplNonLinearCtrlPts.h"

#include "platform/BinaryStream.h"

void TInterpTriplNonLinearCtrlPts::LoadFromStream(TBinaryReader& stream) {
  stream.ReadI32();
  TInterpTriplNonLinearCtrlPts read;
  read.Flag1 = stream.ReadU8() != 0;
  read.Flag2 = stream.ReadU8() != 0;
  read.PointCount = stream.ReadI32();
  if (read.PointCount < 0 || static_cast<std::uint64_t>(read.PointCount) * 24 > stream.Remaining())
    stream.Fail("control-point count " + std::to_string(read.PointCount) + " past the end");
  read.Sources.resize(static_cast<std::size_t>(read.PointCount));
  read.Targets.resize(static_cast<std::size_t>(read.PointCount));
  for (std::int32_t i = 0; i < read.PointCount; ++i) {
    TSingleTriplet& s = read.Sources[static_cast<std::size_t>(i)];
    TSingleTriplet& t = read.Targets[static_cast<std::size_t>(i)];
    s.X = stream.ReadSingle();
    s.Y = stream.ReadSingle();
    s.Z = stream.ReadSingle();
    t.X = stream.ReadSingle();
    t.Y = stream.ReadSingle();
    t.Z = stream.ReadSingle();
  }
  *this = std::move(read);
}
