// Pictures of a run kept in memory or in strip files for other windows:
// the 3D view's face and back (mode 5), the picture of the colourway table,
// the colourway sheet and the card files (mode 7), and the full-repeat
// pictures (mode 14), streamed zone by zone into strip files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simulation/PictureDelivery.h"

// Alpha 255 on every pixel of a 32-bit picture.
void SetOpaque32(TDibImage& picture);

// Mode 5: the shown area (800 x 800, narrower in full width), converted,
// opaque, oriented and then mirrored once more: the 3D view maps it as
// seen from the other side. The picture goes into target.
TSimulationOutput MakeView3DOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& target);

// Mode 7: the physical size at the screen scale of the display width
// setting: Round(3810 / displayWidth x millimetres / 25.4) pixels a side.
int FormPictureSide(double displayWidthValue, double millimetres);
TSimulationOutput MakeFormPictureOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& picture);

// Mode 14 at real scale (100) or full resolution (101).
inline constexpr int FullRepeatRealScale = 100;
inline constexpr int FullRepeatFullResolution = 101;
inline constexpr int FullRepeatCancel = 102;

struct TFullRepeatScale {
  double Sx = 0.0625, Sy = 0.0625;
};
// 100: screen pixels per simulation pixel; 101: one sixteenth.
TFullRepeatScale FullRepeatScaleOf(int renderMode, double displayWidthValue, double displayHeightValue,
                                   int displayResolution);
// Height of the reduced picture: the sum of the zones' truncated heights.
std::int64_t FullRepeatReducedHeight(const TSimulationState& s, double sy);

// The files the full-repeat window loads: mode 100 writes FileName only
// (the reduced picture), 101 the whole picture into FileName and the reduced
// one into SecondFileName. Both are exclusive files of the private folder;
// a stopped run removes them.
struct TFullRepeatFiles {
  int RenderMode = FullRepeatRealScale;
  std::string FileName, SecondFileName;
};
TSimulationOutput MakeFullRepeatOutput(TDeliveryOptions options, TFullRepeatScale scale, TFullRepeatFiles& files);
