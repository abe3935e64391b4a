// The transparency settings a zoom control or raster layer applies when it
// draws a typed raster: a mode set, a key colour or palette index, an
// opacity, inverted alpha and an optional alpha map. Every change of a
// setting is told to the owner through OnChange.
#pragma once

#include <cstdint>
#include <functional>

class TZDataBitMap;

enum TTransparencyModeItem : std::uint8_t { tmTranspColor = 1, tmOpacity = 2, tmAlphaBlend = 4, tmAlpha32 = 8 };
using TTransparencyMode = std::uint8_t;  // a set of TTransparencyModeItem bits

// A colour as 0x00BBGGRR.
using TColor = std::uint32_t;

class TZTransparency {
public:
  TZTransparency() = default;
  void Assign(const TZTransparency& source);

  TTransparencyMode Mode() const { return mode_; }
  TColor TranspColor() const { return transpColor_; }
  int TranspIndex() const { return transpIndex_; }
  std::uint8_t Opacity() const { return opacity_; }
  bool InvertAlpha() const { return invertAlpha_; }
  TZDataBitMap* AlphaMap() const { return alphaMap_; }

  void SetMode(TTransparencyMode value);
  void SetTranspColor(TColor value);
  void SetTranspIndex(int value);
  void SetOpacity(std::uint8_t value);
  void SetInvertAlpha(bool value);
  // Not owned; the owner keeps the map alive while it is set.
  void SetAlphaMap(TZDataBitMap* value) { alphaMap_ = value; }

  std::function<void(TZTransparency&)> OnChange;
  // Called once when a mode becomes non-empty: the drawing code makes its
  // blending table then.
  static inline std::function<void()> OnFirstMode;

private:
  void Changed();
  TTransparencyMode mode_ = 0;
  TColor transpColor_ = 0;
  int transpIndex_ = -1;
  std::uint8_t opacity_ = 255;
  TZDataBitMap* alphaMap_ = nullptr;
  bool invertAlpha_ = false;
};
