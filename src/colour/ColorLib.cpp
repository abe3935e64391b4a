// Colour-list entries and the ".clr" file: a version byte, a reserved byte,
// the entry count, then the entries in the layout of that version.
#include "colour/ColorLib.h"

#include "colour/ColourDifference.h"
#include "colour/Colorimetry.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace {

// 21-byte short string of the old layouts: length byte, then 20 characters.
std::string ReadShortString20(TBinaryReader& stream) {
  // The 20 characters are consumed whatever the length byte says, which leaves the stream exactly
  // 21 bytes further on; a length of 200 is cut to 20.
  const std::uint8_t length = stream.ReadU8();
  const auto chars = stream.ReadSpan(20);
  const std::size_t n = length < 20 ? length : 20;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(chars.data()), n));
}

// Smallest entry of each version, to check a declared count against the file.
std::uint64_t MinEntryBytes(int version) {
  // Four string lengths, three 10-byte extendeds, the spectrum flag, the illuminant and the
  // observer: 16 + 30 + 1 + 1 + 4 = 52 bytes for an entry with empty strings and no spectrum.
  if (version >= 4) return 4 * 4 + 3 * 10 + 1 + 1 + 4;
  if (version == 3) return 4 + 3 * 10;
  if (version == 2) return 21 + 3 * 10;
  if (version == 1) return 21 + 3 * 4;
  return 0;
}

}  // namespace

// Ties the Lab values to the viewing condition they were set under, so it has to run whenever they
// are set by hand.
void TColorLib::Stamp() {
  Illuminant = CurrentIlluminant();
  Observer = CurrentObserver();
}

// A curve describes one particular colour, so changing a single coordinate makes the held one
// wrong and it is dropped.
void TColorLib::SetL(long double value) {
  L = value;
  Spectrum.reset();
  Stamp();
}

void TColorLib::SetA(long double value) {
  A = value;
  Spectrum.reset();
  Stamp();
}

void TColorLib::SetB(long double value) {
  B = value;
  Spectrum.reset();
  Stamp();
}

// The given Lab values always win; the curve is only kept as supporting data when it reproduces
// them under the current selection.
void TColorLib::SetColor(const TSpectralCurve* spectrum, const std::string& name, long double l, long double a,
                         long double b) {
  L = l;
  A = a;
  B = b;
  Name = name;
  Spectrum.reset();
  if (spectrum != nullptr && spectrum->Count() > 0) {
    float sl, sa, sb;
    // SpectrumToLab comes first because its false result skips the comparison, so a curve without
    // a defined colour is never kept.
    if (SpectrumToLab(*spectrum, sl, sa, sb) &&
        DeltaE2000(static_cast<double>(l), static_cast<double>(a), static_cast<double>(b), sl, sa, sb) < 0.1f) {
      // The copy is held in Single form whatever class the source curve has.
      auto copy = std::make_unique<TSpectralCurveSingle>();
      copy->Assign(*spectrum);
      Spectrum = std::move(copy);
    }
  }
  Stamp();
}

// The copy constructor and operator= both come through here, so a new field has to be added to
// this list or copies lose it. The curve is cloned because each entry owns its own.
void TColorLib::Assign(const TColorLib& source) {
  if (&source == this) return;
  Spectrum = source.Spectrum ? source.Spectrum->Clone() : nullptr;
  Name = source.Name;
  L = source.L;
  A = source.A;
  B = source.B;
  Extra1 = source.Extra1;
  Extra2 = source.Extra2;
  Extra3 = source.Extra3;
  Observer = source.Observer;
  Illuminant = source.Illuminant;
}

void TColorLib::ReadFromStream(TBinaryReader& stream, int version) {
  // Everything is read into a copy first, so that a refused entry changes nothing.
  TColorLib read;
  // Seeding with the present values decides what a layout leaves alone: versions 1 to 3 keep the
  // three extras, and version 0 keeps the name and Lab too. The spectrum is not seeded, so an old
  // one is dropped in every case.
  read.Extra1 = Extra1;
  read.Extra2 = Extra2;
  read.Extra3 = Extra3;
  read.Name = Name;
  read.L = L;
  read.A = A;
  read.B = B;
  // Stands for layouts 0 to 3, which store no viewing condition; version 4 overwrites both below.
  read.Illuminant = IlluminantD65;
  read.Observer = 2;
  if (version >= 4) {
    read.Name = stream.ReadAnsiString();
    read.Extra1 = stream.ReadAnsiString();
    read.Extra2 = stream.ReadAnsiString();
    read.Extra3 = stream.ReadAnsiString();
    read.L = stream.ReadExtended();
    read.A = stream.ReadExtended();
    read.B = stream.ReadExtended();
    // The first flag tells whether a curve follows, the second, present only then, which class has
    // to read it.
    if (stream.ReadU8() != 0) {
      const bool isByte = stream.ReadU8() != 0;
      std::unique_ptr<TSpectralCurve> curve;
      if (isByte) {
        auto c = std::make_unique<TSpectralCurveByte>();
        c->LoadFromStream(stream);
        curve = std::move(c);
      } else {
        auto c = std::make_unique<TSpectralCurveSingle>();
        c->LoadFromStream(stream);
        curve = std::move(c);
      }
      // The grid is checked before any colour is computed from it; Fail throws, so the entry keeps
      // its old contents.
      if (!curve->IsWellFormed()) stream.Fail("spectrum of a colour entry without a usable grid");
      float l, a, b;
      SpectrumToLab(*curve, l, a, b);
      // Replaces the Lab values read from the file a few lines above.
      read.L = l;
      read.A = a;
      read.B = b;
      read.Spectrum = std::move(curve);
    }
    read.Illuminant = stream.ReadU8();
    read.Observer = stream.ReadI32();
  } else if (version == 3) {
    read.Name = stream.ReadAnsiString();
    read.L = stream.ReadExtended();
    read.A = stream.ReadExtended();
    read.B = stream.ReadExtended();
  } else if (version == 2) {
    read.Name = ReadShortString20(stream);
    read.L = stream.ReadExtended();
    read.A = stream.ReadExtended();
    read.B = stream.ReadExtended();
  } else if (version == 1) {
    read.Name = ReadShortString20(stream);
    // Version 1 holds whole-number coordinates of 4 bytes each, 12 bytes in place of the 30 of
    // later layouts.
    read.L = stream.ReadI32();
    read.A = stream.ReadI32();
    read.B = stream.ReadI32();
  }
  // The only point at which this entry changes; a throw above never gets here.
  Assign(read);
}

// The order must match the version 4 branch of ReadFromStream field by field, since nothing in the
// data names the fields.
void TColorLib::WriteToStream(TBinaryWriter& stream) const {
  stream.WriteAnsiString(Name);
  stream.WriteAnsiString(Extra1);
  stream.WriteAnsiString(Extra2);
  stream.WriteAnsiString(Extra3);
  stream.WriteExtended(L);
  stream.WriteExtended(A);
  stream.WriteExtended(B);
  stream.WriteBool(Spectrum != nullptr);
  if (Spectrum) {
    stream.WriteBool(Spectrum->IsByteCurve());
    if (Spectrum->IsByteCurve())
      static_cast<const TSpectralCurveByte&>(*Spectrum).SaveToStream(stream);
    else
      static_cast<const TSpectralCurveSingle&>(*Spectrum).SaveToStream(stream);
  }
  stream.WriteU8(Illuminant);
  stream.WriteI32(Observer);
}

bool LoadColorLibFile(TColorLibList& list, const std::string& fileName) {
  if (!FileExists(fileName)) return false;
  const auto bytes = ReadFileBytes(fileName);
  if (!bytes) throw EFileError("Cannot read the colour list " + fileName);
  return LoadColorLibBytes(list, *bytes);
}

bool LoadColorLibBytes(TColorLibList& list, std::span<const std::uint8_t> bytes) {
  TBinaryReader stream(bytes);
  const std::uint8_t version = stream.ReadU8();
  if (version >= 5) return false;
  if (stream.ReadU8() != 0) return false;
  const std::int32_t count = stream.ReadI32();
  // The negative test has to come before the cast, which would turn -1 into a huge number, and 64
  // bits keep the product from overflowing. With 100 bytes left, version 4 allows one entry, as
  // two need 104. Version 0 has a minimum of 0, so only MaxColorLibEntries bounds it.
  if (count < 0 || count > MaxColorLibEntries ||
      static_cast<std::uint64_t>(count) * MinEntryBytes(version) > stream.Remaining())
    stream.Fail("impossible entry count " + std::to_string(count) + " of a colour list");
  TColorLibList read;
  read.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TColorLib>();
    entry->ReadFromStream(stream, version);
    read.push_back(std::move(entry));
  }
  // Replaces the list only after the last entry was read, so a throw in the loop leaves the
  // caller's entries in place.
  list = std::move(read);
  return true;
}

std::vector<std::uint8_t> ColorLibFileBytes(const TColorLibList& list) {
  TBinaryWriter stream;
  stream.WriteU8(ColorLibFileVersion);
  stream.WriteU8(0);
  stream.WriteI32(static_cast<std::int32_t>(list.size()));
  // Entries are dereferenced without a test, so the list must hold no null pointer.
  for (const auto& entry : list) entry->WriteToStream(stream);
  return stream.Take();
}

bool SaveColorLibFile(const TColorLibList& list, const std::string& fileName) {
  return WriteFileAtomic(fileName, ColorLibFileBytes(list));
}
