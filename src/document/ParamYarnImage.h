// The record of one yarn: count, plies, twist and composition, the settings
// from which a virtual yarn's picture is generated, and the pictures. The
// fabric document holds one per colour slot, colourway and direction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/FabricTypes.h"

class TDibImage;

// Byte-encoded Lab: L* x 2.55, a* + 128, b* + 128.
using TLabBytes = std::array<std::uint8_t, 3>;
// Turns a screen colour into byte-encoded Lab (the display profile's job).
using TColourToLab = std::function<TLabBytes(TColor)>;
// Turns byte-encoded Lab back into a screen colour.
using TLabToColour = std::function<TColor(const TLabBytes&)>;

enum TCountUnit : std::int32_t { cuNm = 0, cuTex = 1, cuDecitex = 2, cuDenier = 3, cuNe = 4 };

struct TYarnMaterial {
  std::string Name;
  std::int32_t Percentage = 0;
  friend bool operator==(const TYarnMaterial&, const TYarnMaterial&) = default;
};

struct TParamYarnImage {
  bool IsVirtual = false;
  std::uint8_t YarnType = 0;
  float Count = 0;
  std::int32_t CountUnit = cuNm;
  std::int32_t Plies = 1;
  std::int32_t Twist = 0;
  std::uint8_t TwistDirection = 0;
  std::array<std::int32_t, 10> ColourShares{};
  // L, a, b, alpha per entry.
  std::array<std::array<std::uint8_t, 4>, 10> Colours{};
  bool CompressRelief = false;
  bool CompressRoundness = false;
  std::int32_t Relief = 0;
  std::int32_t Roundness = 0;
  bool OrientedFibres = false;
  std::int32_t CheckSize = 0;
  std::int32_t Spacing = 0;
  bool Fadeable = false;
  std::int32_t PreWash = 0;
  std::int32_t SegmentsPerColour = 0;
  std::int32_t SegmentLength = 0;
  std::int32_t SegmentLengthRange = 0;
  std::int32_t IrregularCount = 0;
  std::int32_t IrregularVariation = 0;
  std::int32_t MaterialCount = 0;
  std::array<TYarnMaterial, 10> Materials{};
  // Pictures are rebuilt from the record or the yarn file, never edited in
  // place, so copies of the document share them.
  std::shared_ptr<TDibImage> Picture;
  std::shared_ptr<TDibImage> PicturePart2;
  std::shared_ptr<TDibImage> PicturePart3;
  std::shared_ptr<TDibImage> Picture32;
  double RelativeDiameter = 0;
  long double Nm = 0;
  long double Density = 0;
  bool IsSplit = false;
  std::int64_t Price = 0;  // currency: amount x 10000
  std::int32_t ReservedValue = 0;
  std::int32_t HairLength = 0;
  std::int32_t HairDensity = 0;
  std::int32_t BandFirstRow = 0;
  std::int32_t BandLastRow = 0;
  std::int32_t ColourCount = 0;
  std::string CountText;
  std::string Description;
  TLabBytes DisplayLab{};
  std::array<std::string, 3> PictureFiles;
  std::int32_t VerticalAmplitude = 0;
  std::int32_t VerticalVariation = 0;
  std::int32_t HorizontalAmplitude = 0;
};

// Nm from a count in its unit, divided by the plies; 0 for a count of 0.
long double CountToNm(float count, std::int32_t unit, std::int32_t plies);
// "Nm 40/2", "20 Tex/2", ...
std::string BuildCountText(float count, std::int32_t unit, std::int32_t plies);
// The standard sRGB (D65) conversion, used until a display profile is loaded.
TLabBytes SrgbToLabBytes(TColor colour);
// Its inverse, clamped to the sRGB gamut.
TColor LabBytesToSrgb(const TLabBytes& lab);

// Every field of the file form with Nm, CountText and Description; not the
// pictures, their files, DisplayLab or RelativeDiameter.
void CopyVirtualYarnDefinition(const TParamYarnImage& source, TParamYarnImage& target);
// Count, Nm, CountText, CountUnit and Density, when the target is virtual.
void CopyVirtualYarnSettings(const TParamYarnImage& source, TParamYarnImage& target);

// A plain-colour yarn is one of a single colour; a yarn with a picture of
// the two kinds that take a library colour can be made one.
bool IsPlainColourYarn(const TParamYarnImage& yarn);
bool CanBecomePlainColourYarn(const TParamYarnImage& yarn);

// Makes the record a plain one-colour virtual yarn.
void InitVirtualYarn(TParamYarnImage& record, std::int32_t countUnit, std::int32_t plies, TColor colour,
                     const std::string& materialName, float count, const TColourToLab& toLab = SrgbToLabBytes);
