// One named CIELAB colour of a colour list, with the reflectance it was
// measured from when that still matches it; and the ".clr" file of a list.
#pragma once

#include <span>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/SpectralCurve.h"

class TBinaryReader;
class TBinaryWriter;

class TColorLib {
public:
  TColorLib() = default;
  TColorLib(const TColorLib& other) { Assign(other); }
  TColorLib& operator=(const TColorLib& other) {
    Assign(other);
    return *this;
  }
  virtual ~TColorLib() = default;

  long double L = 0, A = 0, B = 0;
  std::unique_ptr<TSpectralCurve> Spectrum;
  std::uint8_t Illuminant = 0;
  std::int32_t Observer = 0;
  std::string Name, Extra1, Extra2, Extra3;

  // Each drops the spectrum and stamps the current illuminant and observer.
  void SetL(long double value);
  void SetA(long double value);
  void SetB(long double value);
  // Keeps a copy of spectrum only when its Lab lies within CIEDE2000 0.1 of (L, a, b).
  void SetColor(const TSpectralCurve* spectrum, const std::string& name, long double L, long double a, long double b);
  void Assign(const TColorLib& source);

  // One entry in the layout of the file version; a spectrum is read with its
  // Lab recomputed under the current selection. Throws EStreamError on an
  // entry cut short or a spectrum without a usable grid; the entry is then unchanged.
  virtual void ReadFromStream(TBinaryReader& stream, int version);
  // Version 4 layout.
  virtual void WriteToStream(TBinaryWriter& stream) const;

private:
  void Stamp();
};

using TColorLibList = std::vector<std::unique_ptr<TColorLib>>;

inline constexpr int ColorLibFileVersion = 4;
// Entries a list file may declare; a version-0 entry holds no bytes at all.
inline constexpr std::int32_t MaxColorLibEntries = 1000000;

// False, list untouched, when the file is missing, of version 5 or more, or
// its reserved byte is not 0. A file that cannot be read throws EFileError;
// one cut short or holding impossible counts throws EStreamError, and the
// list is untouched then too.
bool LoadColorLibFile(TColorLibList& list, const std::string& fileName);
// The same from the bytes of a file: false for a refused head, EStreamError for damage.
bool LoadColorLibBytes(TColorLibList& list, std::span<const std::uint8_t> bytes);
// Writes version 4 through a temporary file; false (old file whole) on failure.
bool SaveColorLibFile(const TColorLibList& list, const std::string& fileName);
// The file's bytes, as SaveColorLibFile writes them.
std::vector<std::uint8_t> ColorLibFileBytes(const TColorLibList& list);
