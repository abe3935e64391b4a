/*
 * Writes a virtual yarn's record as one run of fields and reads it back in the same order. Nothing
 * in the stream names a field or marks where one ends, so the two functions must stay in step: a
 * field added, dropped or moved in one has to change in the other, under a new version number. The
 * writer puts out the current version alone, while the reader also takes older ones and fills in
 * what they lack.
 */
#include "document/formats/VirtualYarnRecord.h"

#include "platform/BinaryStream.h"

void WriteVirtualYarn(const TParamYarnImage& y, TBinaryWriter& w) {
  w.WriteI32(VirtualYarnVersion);
  w.WriteBool(y.IsVirtual);
  w.WriteU8(y.YarnType);
  w.WriteSingle(y.Count);
  w.WriteI32(y.CountUnit);
  w.WriteI32(y.Plies);
  w.WriteI32(y.Twist);
  w.WriteU8(y.TwistDirection);
  for (int i = 0; i < 10; ++i) {
    w.WriteI32(y.ColourShares[i]);
    // Stored b, a, L, alpha.
    w.WriteU8(y.Colours[i][2]);
    w.WriteU8(y.Colours[i][1]);
    w.WriteU8(y.Colours[i][0]);
    w.WriteU8(y.Colours[i][3]);
  }
  w.WriteBool(y.CompressRelief);
  w.WriteBool(y.CompressRoundness);
  w.WriteI32(y.Relief);
  w.WriteI32(y.Roundness);
  w.WriteBool(y.OrientedFibres);
  w.WriteI32(y.CheckSize);
  w.WriteI32(y.Spacing);
  w.WriteBool(y.Fadeable);
  for (std::int32_t v : {y.PreWash, y.SegmentsPerColour, y.SegmentLength, y.SegmentLengthRange, y.IrregularCount,
                         y.IrregularVariation, y.MaterialCount})
    w.WriteI32(v);
  w.WriteExtended(y.Density);
  w.WriteBool(y.IsSplit);
  w.WriteCurrencyRaw(y.Price);
  for (std::int32_t v : {y.ReservedValue, y.HairLength, y.HairDensity, y.BandFirstRow, y.BandLastRow, y.ColourCount})
    w.WriteI32(v);
  // All entries of Materials go out, whatever MaterialCount says, and the reader loops over its
  // own Materials in the same way. The size of that container is thus part of the format.
  for (const auto& m : y.Materials) {
    w.WriteAnsiString(m.Name);
    w.WriteI32(m.Percentage);
  }
  w.WriteI32(y.VerticalAmplitude);
  w.WriteI32(y.VerticalVariation);
  w.WriteI32(y.HorizontalAmplitude);
}

void ReadVirtualYarn(TParamYarnImage& record, TBinaryReader& r) {
  const std::int32_t version = r.ReadI32();
  if (version > VirtualYarnVersion) throw ENewerVirtualYarn();
  // Read into a copy: a record cut short leaves the slot as it was.
  TParamYarnImage y = record;
  y.IsVirtual = r.ReadBool();
  y.YarnType = r.ReadU8();
  y.Count = r.ReadSingle();
  y.CountUnit = r.ReadI32();
  // Records before version 22 hold no ply count; reading one there would shift all the fields
  // after it.
  y.Plies = version >= 22 ? r.ReadI32() : 1;
  y.Twist = r.ReadI32();
  y.TwistDirection = r.ReadU8();
  for (int i = 0; i < 10; ++i) {
    y.ColourShares[i] = r.ReadI32();
    // The initialisers of one declaration run from left to right, so the bytes are taken in stored
    // order. As arguments of a single call their order would not be fixed.
    std::uint8_t b = r.ReadU8(), a = r.ReadU8(), l = r.ReadU8(), alpha = r.ReadU8();
    y.Colours[i] = {l, a, b, alpha};
  }
  y.CompressRelief = r.ReadBool();
  y.CompressRoundness = r.ReadBool();
  y.Relief = r.ReadI32();
  y.Roundness = r.ReadI32();
  y.OrientedFibres = r.ReadBool();
  y.CheckSize = r.ReadI32();
  y.Spacing = r.ReadI32();
  y.Fadeable = r.ReadBool();
  for (std::int32_t* v : {&y.PreWash, &y.SegmentsPerColour, &y.SegmentLength, &y.SegmentLengthRange, &y.IrregularCount,
                          &y.IrregularVariation, &y.MaterialCount})
    *v = r.ReadI32();
  y.Density = r.ReadExtended();
  y.IsSplit = r.ReadBool();
  y.Price = r.ReadCurrencyRaw();
  for (std::int32_t* v : {&y.ReservedValue, &y.HairLength, &y.HairDensity, &y.BandFirstRow, &y.BandLastRow, &y.ColourCount})
    *v = r.ReadI32();
  for (auto& m : y.Materials) {
    m.Name = r.ReadAnsiString();
    m.Percentage = r.ReadI32();
  }
  // Nm and CountText are not in the stream: they are worked out from count, unit and plies, which
  // must have been read by now.
  y.Nm = CountToNm(y.Count, y.CountUnit, y.Plies);
  y.CountText = BuildCountText(y.Count, y.CountUnit, y.Plies);
  // The copy began with what the slot held before, so a description left standing would belong to
  // the previous yarn.
  y.Description.clear();
  if (version >= 23) {
    y.VerticalAmplitude = r.ReadI32();
    y.VerticalVariation = r.ReadI32();
    y.HorizontalAmplitude = r.ReadI32();
  } else {
    y.VerticalAmplitude = y.VerticalVariation = y.HorizontalAmplitude = 0;
  }
  record = std::move(y);
}
