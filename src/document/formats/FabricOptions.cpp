/*
 * Writes and reads the finishing effects as a flat run of values without tags or length. Both
 * functions must therefore list the same fields in the same order and width. The writer puts out
 * the full set, while the reader needs the file version from its caller, because nothing in the
 * block tells which fields it has.
 */
#include "document/formats/FabricOptions.h"

#include "platform/BinaryStream.h"

void WriteFabricOptions(TBinaryWriter& w, const TFabricOptions& o) {
  w.WriteU32(o.SimulationBackgroundColour);
  w.WriteBool(o.FeltingActive);
  w.WriteI32(o.FeltingDispersion);
  w.WriteI32(o.FeltingIntensity);
  w.WriteBool(o.WashingActive);
  w.WriteI32(o.WashingDispersion);
  w.WriteI32(o.WashingHairLength);
  w.WriteI32(o.WashingDensity);
  w.WriteBool(o.ShadingActive);
  w.WriteI32(o.ShadingIntensity);
  w.WriteBool(o.FadingActive);
  w.WriteBool(o.FadingOnFabric);
  w.WriteBool(o.FadingOnYarns);
  w.WriteI32(o.FadingIntensity);
  w.WriteBool(o.SeersuckerActive);
  w.WriteI32(o.CrinkleUndulation);
  w.WriteI32(o.CrinkleRelief);
  w.WriteBool(o.WaveActive);
  w.WriteI32(o.WaveColumnAmplitude);
  w.WriteI32(o.WaveRowAmplitude);
  w.WriteBool(o.OverPrintActive);
  w.WriteI32(o.OverPrintOpacity);
  w.WriteBool(o.TextureActive);
  w.WriteI32(o.TextureIntensity);
  w.WriteI32(o.SwellingMode);
  w.WriteI32(o.SwellingFactor);
  w.WriteBool(o.TexturedShortFloats);
  // A new field goes after this one, with its own version test in the reader; placed earlier, it
  // would shift the fields behind it in files already written.
  w.WriteI32(o.SwellingDirection);
}

void ReadFabricOptions(TBinaryReader& r, int version, TFabricOptions& o) {
  TFabricOptions d;  // defaults of the fields an older block lacks
  o.SimulationBackgroundColour = r.ReadU32();
  o.FeltingActive = r.ReadBool();
  o.FeltingDispersion = r.ReadI32();
  o.FeltingIntensity = r.ReadI32();
  o.WashingActive = r.ReadBool();
  o.WashingDispersion = r.ReadI32();
  o.WashingHairLength = r.ReadI32();
  o.WashingDensity = r.ReadI32();
  o.ShadingActive = r.ReadBool();
  o.ShadingIntensity = r.ReadI32();
  o.FadingActive = r.ReadBool();
  o.FadingOnFabric = r.ReadBool();
  o.FadingOnYarns = r.ReadBool();
  o.FadingIntensity = r.ReadI32();
  o.SeersuckerActive = r.ReadBool();
  o.CrinkleUndulation = r.ReadI32();
  o.CrinkleRelief = r.ReadI32();
  o.WaveActive = r.ReadBool();
  o.WaveColumnAmplitude = r.ReadI32();
  o.WaveRowAmplitude = r.ReadI32();
  o.OverPrintActive = r.ReadBool();
  o.OverPrintOpacity = r.ReadI32();
  o.TextureActive = r.ReadBool();
  o.TextureIntensity = r.ReadI32();
  // For version 28 the mode becomes 1 and the factor 3 whatever o held before, so swelling is off
  // (1 is odd).
  if (version >= 29) {
    o.SwellingMode = r.ReadI32();
    o.SwellingFactor = r.ReadI32();
  } else {
    o.SwellingMode = d.SwellingMode;
    o.SwellingFactor = d.SwellingFactor;
  }
  // A version 30 block ends before these two: no bytes are read, and they get the same values as
  // the struct's defaults.
  o.TexturedShortFloats = version >= 31 ? r.ReadBool() : false;
  o.SwellingDirection = version >= 32 ? r.ReadI32() : 0;
}
