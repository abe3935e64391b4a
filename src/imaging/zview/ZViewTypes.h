// Small types of the zoom views and their layers: modifier keys, mouse
// buttons, short-cuts, layer states and the 32-bit pictures that serve as
// glyphs and drawable graphics.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/ZTransparency.h"

class TZComponent;

using TShiftState = std::uint8_t;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TStereoImage : std::uint8_t { spLeft, spRight };

// A short-cut as a menu item keeps it: the virtual key with the modifier bits.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
inline TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  if (key == 0) return 0;
  TShortCut s = key & 0x1FFF;
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

enum TLayerState : std::uint8_t {
  lsDeActivate, lsActivate, lsHide, lsShow, lsOwnerDrawButton, lsShift, lsCtrl, lsAlt, lsRButton, lsHideFromToolbar
};
using TLayerStateSet = std::uint16_t;
inline constexpr TLayerStateSet LayerStateBit(TLayerState s) { return static_cast<TLayerStateSet>(1u << s); }
inline constexpr bool HasLayerState(TLayerStateSet set, TLayerState s) { return (set & LayerStateBit(s)) != 0; }
inline constexpr TLayerStateSet DefaultLayerState = LayerStateBit(lsDeActivate) | LayerStateBit(lsActivate) |
                                                    LayerStateBit(lsHide) | LayerStateBit(lsShow) |
                                                    LayerStateBit(lsOwnerDrawButton);

inline constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clYellow = 0x00FFFF,
                        clBtnFace = 0xF0F0F0;

// A picture of 32-bit pixels 0xAARRGGBB, row 0 on top.
struct TZGraphic {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// Sender is the menu item, the button, or a temporary component carrying the Tag.
using TNotifyEvent = std::function<void(TZComponent* sender)>;
