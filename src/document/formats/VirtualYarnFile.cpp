/*
 * Converts a yarn between three forms: the byte stream of a file, a TVirtualYarnValues, and the
 * record TParamYarnImage. The writer and reader walk the same fields in the same order with no
 * tags between them, so a change to one side must be made to the other. The two record functions
 * are near inverses, but share scaling, clamping and the twist rule make a round trip lossy. A
 * refused or truncated file leaves by exception before any value is returned, so a caller's record
 * is touched only by the separate store step.
 */
#include "document/formats/VirtualYarnFile.h"

#include "document/formats/VirtualYarnRecord.h"

#include <algorithm>
#include <cmath>

#include "platform/DelphiMath.h"

namespace {

// Refuses NaN and both infinities, which an extended can encode, so that later scaling and
// rounding work on finite numbers; what names the field in the message.
long double ReadFiniteExtended(TBinaryReader& r, const char* what) {
  const long double v = r.ReadExtended();
  if (!std::isfinite(v)) throw ERefusedValue(std::string("Virtual-yarn file: ") + what + " is not a number");
  return v;
}

}  // namespace

TBytes WriteVirtualYarnFile(const TVirtualYarnValues& f) {
  TBinaryWriter w;
  w.WriteI32(f.Version);
  w.WriteAnsiString(f.Name);
  w.WriteI32(f.YarnType);
  w.WriteExtended(f.Count);
  w.WriteI32(f.CountUnit);
  w.WriteI32(f.Plies);
  w.WriteI32(f.Twist);
  w.WriteI32(f.TwistDirection);
  w.WriteI32(f.Relief);
  w.WriteI32(f.Roundness);
  w.WriteBool(f.OrientedFibres);
  w.WriteI32(f.Grain);
  w.WriteI32(f.Irregularity);
  w.WriteBool(f.Washable);
  w.WriteI32(f.PreWash);
  w.WriteBool(f.CompressRelief);
  w.WriteBool(f.CompressRoundness);
  w.WriteI32(std::int32_t(f.Materials.size()));
  for (const auto& m : f.Materials) {
    w.WriteI32(m.Percentage);
    w.WriteAnsiString(m.Name);
  }
  w.WriteExtended(f.MaterialFactor);
  w.WriteExtended(f.Price);
  w.WriteI32(f.HairLength);
  w.WriteI32(f.HairDensity);
  // The flags of all ten slots come before any colour data, because unused slots write no colour
  // or share and the reader must know which to skip.
  for (bool used : f.Used) w.WriteBool(used);
  for (int k = 0; k < VirtualYarnFileColours; ++k) {
    if (!f.Used[std::size_t(k)]) continue;
    for (std::uint8_t b : f.Colours[std::size_t(k)]) w.WriteU8(b);
    w.WriteI32(f.Shares[std::size_t(k)]);
  }
  return w.Take();
}

TVirtualYarnValues ReadVirtualYarnFile(std::span<const std::uint8_t> bytes) {
  TBinaryReader r(bytes);
  TVirtualYarnValues f;
  f.Version = r.ReadI32();
  // Checked before any other field, so that a newer layout is not read as this one. Versions 0 and
  // 1 pass.
  if (f.Version > VirtualYarnFileVersion) throw ENewerVirtualYarn();
  if (f.Version < 0) throw ERefusedValue("Virtual-yarn file: version " + std::to_string(f.Version));
  f.Name = r.ReadAnsiString();
  f.YarnType = r.ReadI32();
  f.Count = ReadFiniteExtended(r, "count");
  f.CountUnit = r.ReadI32();
  f.Plies = r.ReadI32();
  f.Twist = r.ReadI32();
  f.TwistDirection = r.ReadI32();
  f.Relief = r.ReadI32();
  f.Roundness = r.ReadI32();
  f.OrientedFibres = r.ReadBool();
  f.Grain = r.ReadI32();
  f.Irregularity = r.ReadI32();
  f.Washable = r.ReadBool();
  f.PreWash = r.ReadI32();
  f.CompressRelief = r.ReadBool();
  f.CompressRoundness = r.ReadBool();
  const std::int32_t materials = r.ReadI32();
  // The count is bounded before it sizes the vector, so a damaged file cannot ask for a huge
  // allocation.
  if (materials < 1 || materials > VirtualYarnFileMaxMaterials)
    throw ERefusedValue("Virtual-yarn file: " + std::to_string(materials) + " materials");
  f.Materials.assign(std::size_t(materials), {});
  for (auto& m : f.Materials) {
    m.Percentage = r.ReadI32();
    m.Name = r.ReadAnsiString();
  }
  f.MaterialFactor = ReadFiniteExtended(r, "material factor");
  f.Price = ReadFiniteExtended(r, "price");
  f.HairLength = r.ReadI32();
  f.HairDensity = r.ReadI32();
  for (auto& used : f.Used) used = r.ReadBool();
  for (int k = 0; k < VirtualYarnFileColours; ++k) {
    // A skipped slot keeps its zero colour and share.
    if (!f.Used[std::size_t(k)]) continue;
    for (auto& b : f.Colours[std::size_t(k)]) b = r.ReadU8();
    f.Shares[std::size_t(k)] = r.ReadI32();
  }
  return f;
}

TVirtualYarnValues VirtualYarnValuesOf(const TParamYarnImage& r, const std::string& name) {
  TVirtualYarnValues v;
  v.Name = name;
  v.YarnType = r.YarnType;
  v.Count = r.Count;
  v.CountUnit = r.CountUnit;
  v.Plies = r.Plies;
  v.Twist = r.Twist;
  v.TwistDirection = r.TwistDirection;
  v.Relief = r.Relief;
  v.Roundness = r.Roundness;
  v.OrientedFibres = r.OrientedFibres;
  v.Grain = r.CheckSize;
  v.Irregularity = r.Spacing;
  v.Washable = r.Fadeable;
  v.PreWash = r.PreWash;
  v.CompressRelief = r.CompressRelief;
  v.CompressRoundness = r.CompressRoundness;
  // At least one material is taken even when the record counts 0, as the file reader refuses an
  // empty list.
  const int materials = std::clamp(r.MaterialCount, 1, VirtualYarnFileMaxMaterials);
  v.Materials.assign(r.Materials.begin(), r.Materials.begin() + materials);
  v.MaterialFactor = r.Density;
  // The record holds the price as a whole number of ten-thousandths: 62500 becomes 6.25.
  v.Price = static_cast<long double>(r.Price) / 10000;
  v.HairLength = r.HairLength;
  v.HairDensity = r.HairDensity;
  const int colours = std::clamp(r.ColourCount, 0, VirtualYarnFileColours);
  // Starting at 0 keeps negative shares from becoming the scale, and 64 bits keep the product with
  // 10 from overflowing.
  std::int64_t largest = 0;
  for (int k = 0; k < colours; ++k) largest = std::max<std::int64_t>(largest, r.ColourShares[std::size_t(k)]);
  // The division truncates: shares 3 and 7 give 3 * 10 / 7 = 4 and 10, and a share of 1 beside 20
  // shows 0.
  for (int k = 0; k < colours; ++k) {
    const auto& c = r.Colours[std::size_t(k)];
    v.Used[std::size_t(k)] = true;
    v.Colours[std::size_t(k)] = {c[0], c[1], c[2]};
    // Every share 0 would divide by 0: every bar shows 0.
    v.Shares[std::size_t(k)] =
        largest > 0 ? std::int32_t(std::max<std::int64_t>(r.ColourShares[std::size_t(k)], 0) * 10 / largest) : 0;
  }
  return v;
}

// Updates the record in place. Nm, CountText and the pictures are not recomputed here;
// GenerateVirtualYarnPicture derives them from the values stored.
void StoreVirtualYarnValues(const TVirtualYarnValues& v, TParamYarnImage& r) {
  // Clamped before narrowing to a byte, since 256 would otherwise wrap to 0.
  r.YarnType = std::uint8_t(std::clamp(v.YarnType, 0, 255));
  r.Count = float(v.Count);
  r.CountUnit = v.CountUnit;
  r.Plies = v.Plies;
  // The picture generator divides by the twist and makes the same replacement on its own.
  r.Twist = v.Twist == 0 ? 100 : v.Twist;
  r.TwistDirection = std::uint8_t(std::clamp(v.TwistDirection, 0, 255));
  r.Relief = v.Relief;
  r.Roundness = v.Roundness;
  r.OrientedFibres = v.OrientedFibres;
  r.CheckSize = v.Grain;
  r.Spacing = v.Irregularity;
  r.Fadeable = v.Washable;
  r.PreWash = v.PreWash;
  r.CompressRelief = v.CompressRelief;
  r.CompressRoundness = v.CompressRoundness;
  const std::size_t materials = std::min<std::size_t>(v.Materials.size(), VirtualYarnFileMaxMaterials);
  r.MaterialCount = std::int32_t(materials);
  for (std::size_t i = 0; i < materials; ++i) r.Materials[i] = v.Materials[i];
  r.Density = v.MaterialFactor;
  // Rounding rather than truncating absorbs binary fractions that fall just short of a whole
  // ten-thousandth.
  r.Price = delphi::Round(double(v.Price) * 10000);
  r.HairLength = v.HairLength;
  r.HairDensity = v.HairDensity;
  // With slots 0 and 3 used, their colours land at 0 and 1. Record entries from n on keep their
  // old contents, and ColourCount marks them as not in use.
  int n = 0;
  for (int k = 0; k < VirtualYarnFileColours; ++k) {
    if (!v.Used[std::size_t(k)]) continue;
    const auto& c = v.Colours[std::size_t(k)];
    r.Colours[std::size_t(n)] = {c[0], c[1], c[2], 255};
    r.ColourShares[std::size_t(n)] = v.Shares[std::size_t(k)];
    ++n;
  }
  r.ColourCount = n;
  // Needs the final n, so it follows the packing. With direction 2 the generator fills yarn types
  // 0 to 3 with the first colour alone, which would hide the others.
  if (n > 1 && r.TwistDirection == 2) r.TwistDirection = 0;
}
