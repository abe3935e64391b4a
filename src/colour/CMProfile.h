// One loaded colour profile of the program's own format (".cmp", ".cmr"):
// how one output device (the screen, a printer) reproduces colour. Converts
// between byte-encoded CIELAB and the device's 8-bit RGB in both directions,
// through a full table or a trilinear grid per direction, and answers gamut
// questions. Profiles are only read, never written, by the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "colour/ColorLib.h"
#include "colour/ColourTypes.h"
#include "colour/InterpLinearTriplet.h"
#include "colour/InterpTriplNonLinearCtrlPts.h"
#include "platform/BinaryStream.h"

class TDibImage;

// Byte-encoded Lab: L* x 2.55, a* + 128, b* + 128, formed in single
// precision, rounded half to even and held to 0..255 (out-of-range colours
// are not wrapped round). In a pixel: byte 0 L, 1 a, 2 b, 3 alpha.
std::uint8_t EncodeLabL(float L);
std::uint8_t EncodeLabAB(float ab);
float DecodeLabL(std::uint8_t L);
float DecodeLabAB(std::uint8_t ab);
// Rounded half to even and held to 0..255; NaN gives 0.
inline std::uint8_t ClampToByte(float v) {
  if (!(v > 0.5f)) return 0;
  if (v >= 255.0f) return 255;
  // Adding 2^23 leaves no fraction bits: the sum is rounded to nearest,
  // ties to even, as the default rounding mode does.
  return static_cast<std::uint8_t>((v + 8388608.0f) - 8388608.0f);
}

// One slice of the flat pixel array of a picture conversion, inclusive.
struct TPixelSlice {
  std::int64_t First = 0, Last = -1;
  bool operator==(const TPixelSlice&) const = default;
};
// n slices of P pixels: P div n each, the remainder to the last one.
std::vector<TPixelSlice> PictureSlices(std::int64_t pixelCount, int n);

class TCMProfile {
public:
  using TProgressEvent = std::function<void(TCMProfile& sender, std::int32_t percent)>;
  using TLabToRGBConverter = void (TCMProfile::*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t&,
                                                 std::uint8_t&, std::uint8_t&) const;
  using TRGBToLabConverter = TLabToRGBConverter;
  using TDeltaEFunc = float (*)(float, float, float, float, float, float);

  static constexpr std::size_t TableEntries = 16777216;
  static constexpr std::size_t TableBytes = TableEntries * 3;
  static constexpr const char* Signature = "cmprofileFILEFORMAT";
  static constexpr std::int32_t CurrentVersion = 7;

  std::int32_t Observer = 2;
  std::uint8_t Illuminant = IlluminantD65;
  std::array<std::unique_ptr<TColorLib>, 3> RefColours;
  bool LabToRGBIsTable = false;
  bool RGBToLabIsTable = false;
  std::unique_ptr<TInterpLinearTriplet> RGBToLabGrid;
  std::unique_ptr<TInterpLinearTriplet> LabToRGBGrid;
  // TableBytes each when present: entry LabIndex(p, q, r) at 3 x index.
  // A profile read from a file reads a table's body on its first use, so
  // read them through LabToRGBTableData() and RGBToLabTableData(); setting
  // them here is for profiles built in memory.
  mutable std::unique_ptr<std::uint8_t[]> RGBToLabTable;
  mutable std::unique_ptr<std::uint8_t[]> LabToRGBTable;
  std::array<std::uint8_t, 20> Header{};
  std::int32_t Version = CurrentVersion;
  TDateTime Date = 0;
  std::string Name;
  std::vector<std::string> MeasurementText;
  std::vector<std::string> ParameterText;
  std::string Creator = "ZELMORA";
  std::int32_t MeasureNumber = 0;
  bool MeasureFlag = false;
  std::uint8_t MeasureGeneration = 2;
  std::uint8_t Mode = 0;
  TProgressEvent OnProgress;
  TLabToRGBConverter LabToRGBConverter;
  TRGBToLabConverter RGBToLabConverter;
  TDeltaEFunc DeltaEFunc;
  std::unique_ptr<TInterpTriplNonLinearCtrlPts> CtrlPoints1;
  std::unique_ptr<TInterpTriplNonLinearCtrlPts> CtrlPoints2;

  TCMProfile();
  ~TCMProfile();
  TCMProfile(TCMProfile&&) noexcept;
  TCMProfile& operator=(TCMProfile&&) noexcept;
  TCMProfile(const TCMProfile&) = delete;
  TCMProfile& operator=(const TCMProfile&) = delete;

  // Null when the file does not exist. A file that cannot be read or is
  // refused throws (EFileError, EStreamError); no half-loaded profile is
  // ever returned. Only the start-up display and printer profiles pass
  // makeViewingConditionCurrent, so that a mode-0 profile sets the
  // program's illuminant and observer; other loads leave them alone.
  static std::shared_ptr<TCMProfile> CreateFromFile(const std::string& fileName, TProgressEvent onProgress = {},
                                                    bool makeViewingConditionCurrent = false);
  // Reads the file into this profile; on failure this profile is unchanged.
  void LoadFromFile(const std::string& fileName, bool makeViewingConditionCurrent = false);
  // The same from bytes in memory; fileName gives the name of old versions
  // and modified the date of files without header.
  void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, TDateTime modified,
                     bool makeViewingConditionCurrent = false);

  std::string GetName() const { return Name; }
  std::uint8_t GetMode() const { return Mode; }
  bool HasLabToRGB() const { return HasLabToRGBTable() || LabToRGBGrid; }
  bool HasRGBToLab() const { return HasRGBToLabTable() || RGBToLabGrid; }
  // Present, or still in the file. Safe beside a first use on another thread.
  bool HasLabToRGBTable() const;
  bool HasRGBToLabTable() const;
  // The table, read from the profile's file first if it was not yet: once,
  // whichever threads ask at the same time. Throws EFileError when the file
  // was changed since the profile was loaded or cannot be read now.
  const std::uint8_t* LabToRGBTableData() const;
  const std::uint8_t* RGBToLabTableData() const;

  static std::int32_t LabIndex(std::uint8_t p, std::uint8_t q, std::uint8_t r) { return p * 65536 + q * 256 + r; }
  // Installs both converters from the mode; a form the profile lacks is
  // never installed, the one it has is used instead.
  void SelectConverters();

  // The four converters and the one of a direction the profile lacks
  // (outputs left as they are).
  void LabToRGBTableConverter(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t& R, std::uint8_t& G,
                              std::uint8_t& B) const;
  void LabToRGBGridConverter(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t& R, std::uint8_t& G,
                             std::uint8_t& B) const;
  void RGBToLabTableConverter(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t& L, std::uint8_t& a,
                              std::uint8_t& b) const;
  void RGBToLabGridConverter(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t& L, std::uint8_t& a,
                             std::uint8_t& b) const;
  void NoConverter(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t&, std::uint8_t&, std::uint8_t&) const {}

  // --- Conversions of single colours -------------------------------------
  void LabToRGB(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) const {
    (this->*LabToRGBConverter)(L, a, b, R, G, B);
  }
  void RGBToLab(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t& L, std::uint8_t& a, std::uint8_t& b) const {
    (this->*RGBToLabConverter)(R, G, B, L, a, b);
  }
  void LabFloatToRGB(float L, float a, float b, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) const;
  void RGBToLabFloat(std::uint8_t R, std::uint8_t G, std::uint8_t B, float& L, float& a, float& b) const;
  // Lab bytes 0, 1, 2 to an ARGB value (R in byte 2, B in byte 0); byte 3 kept.
  std::uint32_t LabToRGBPixel(std::uint32_t pixel) const;
  std::uint32_t RGBToLabPixel(std::uint32_t pixel) const;
  // The colour as the device reproduces it.
  void RoundTripLab(float L, float a, float b, float& L2, float& a2, float& b2) const;

  // --- Gamut ---------------------------------------------------------------
  bool IsLabBytesInGamut(std::uint8_t L, std::uint8_t a, std::uint8_t b) const;
  bool IsLabInGamut(float L, float a, float b) const;
  float GamutDeltaE2000(float L, float a, float b) const;
  float GamutDeltaE94(float L, float a, float b) const;

  // --- Colour differences --------------------------------------------------
  static float DeltaE2000(double L1, double a1, double b1, double L2, double a2, double b2, double Kl, double Kc,
                          double Kh);
  static float DeltaE94(float L1, float a1, float b1, float L2, float a2, float b2);

  // Positions in colors of the colours nearest (L, a, b) by CIEDE2000, nearest
  // first; equal differences keep list order. On entry count is the most
  // wanted, on return the number found (never more than the list holds).
  void FindNearestColors(const TColorLibList& colors, bool useThreshold, float L, float a, float b, float threshold,
                         std::int32_t& count, TTabInteger& indices, bool inGamutOnly) const;

  // --- Lab correction ------------------------------------------------------
  static void LabCorrection(TSingleTriplet& offset, float Lorig, float aorig, float borig, float Lfound,
                            float afound, float bfound, float CoefL, float Coefa, float Coefb);
  // Subtracts the rounded offset (L x 2.55) from the Lab bytes, held to 0..255.
  static std::uint32_t ApplyLabCorrection(std::uint32_t pixel, const TSingleTriplet& offset);

  // --- Pictures ------------------------------------------------------------
  // Every pixel from byte-encoded Lab to RGB in place, one slice per worker
  // (workers <= 1: on the calling thread). Alpha bytes are kept. The result
  // does not depend on the worker count. False, picture untouched, without a
  // profile or a Lab-to-RGB direction.
  static bool ConvertPixelsLabToRGB(std::span<std::uint32_t> pixels, const TCMProfile* profile, int workers);
  static bool ConvertPixelsRGBToLab(std::span<std::uint32_t> pixels, const TCMProfile* profile);
  // The same on a 32-bit picture; other pixel formats are refused (false).
  // The worker count defaults to one per processor.
  static bool ConvertBitmapLabToRGB(TDibImage& bitmap, const TCMProfile* profile, int workers = 0);
  static bool ConvertBitmapRGBToLab(TDibImage& bitmap, const TCMProfile* profile);

private:
  struct TPendingTables;
  struct TPendingTable;
  // The file the tables not yet read are in; null when none are.
  std::unique_ptr<TPendingTables> pending_;

  void Parse(TBinaryReader& stream, const std::string& fileName, TDateTime modified);
  void ReadTable(TBinaryReader& stream, std::unique_ptr<std::uint8_t[]>& table, bool labToRGB);
  const std::uint8_t* TableData(std::unique_ptr<std::uint8_t[]>& table, bool labToRGB) const;
  void Progress(std::int32_t percent);
};

// The two profiles of the whole run. When the display and printer settings
// name one file both hold the same object; replacing one never frees what
// the other still uses.
extern std::shared_ptr<TCMProfile> DisplayProfile;
extern std::shared_ptr<TCMProfile> PrinterProfile;

// A profile to look at (the gamut view's comparison): no progress, and the
// program's illuminant and observer stay as they are. Null when missing.
std::shared_ptr<TCMProfile> OpenCMProfile(const std::string& fileName);
