// The photo-realistic card's picture routines: the noise of the irregular
// effect, the colour adjustment of the ribbon's track bars, the CMYK
// separation and the shaded layer of one separation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TDibImage;
class TZDataBitMap;
class TShadedWeave;

std::uint8_t ClampByte(int v);
// One draw a pixel, added to its three channels (24-bit pictures).
void AddRgbNoise(TZDataBitMap& picture, int range, const std::function<int(int)>& random);
struct TCmyk {
  int C = 0, M = 0, Y = 0, K = 0;
};
TCmyk RgbToCmyk(int r, int g, int b, int blackPercent);
// Hue + hue degrees, saturation - saturation %, lightness - lightness % (all
// clamped), then v' = clamp(128 + (v - 128)(100 + contrast) / 100) a channel.
void AdjustRgb(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, int hue, int saturation, int lightness, int contrast);
void ShiftWeaveColumns(const TDibImage& source, TDibImage& target, int shift);
// Layer (x, row) := the shaded weave's point for Grey (x, row), rows as map rows.
void BuildShadedLayer(const TZDataBitMap& grey, std::shared_ptr<TZDataBitMap>& layer, const TDibImage& weave,
                      bool vertical, int shift);
