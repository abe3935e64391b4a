// What a zoom window shows around and behind its picture: a solid colour,
// five gradients from the window's colour to EndColor, or a tiled picture
// from a file or a resource of the program. It paints into the view's back
// buffer, which covers the window's client area.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/ZBitmap.h"
#include "imaging/zview/ZViewTypes.h"

enum TGradientStyle : std::uint8_t {
  gsNone, gsHorizontal, gsVertical, gsVerticalCenter, gsHorizontalCenter, gsRectangle, gsFileBitmap, gsResourceBitmap
};

class TZBackground {
public:
  TZBackground() = default;
  TZBackground(const TZBackground&) = delete;
  TZBackground& operator=(const TZBackground&) = delete;

  // Copies EndColor, BitmapName, Style and the picture; not Scale.
  void Assign(const TZBackground& other);

  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor value);
  const std::string& BitmapName() const { return bitmapName_; }
  void SetBitmapName(const std::string& value);
  TGradientStyle Style() const { return style_; }
  void SetStyle(TGradientStyle value);
  float Scale() const { return scale_; }
  void SetScale(float value);
  // The tiled picture of the bitmap styles (32-bit), or null.
  const TZBitmap* Bitmap() const { return bitmap_.get(); }
  bool IsGradient() const { return style_ >= gsHorizontal && style_ <= gsRectangle; }

  // The window repaints itself.
  std::function<void()> OnChanged;

  // area is a window rectangle (Right and Bottom just outside) of buffer.
  void PaintTo(TZBitmap& buffer, const TRect& area, TColor startColor) const;
  // True, with its pixel, when PaintTo fills with the one colour startColor.
  bool PlainColour(TColor startColor, std::uint32_t& pixel) const;
  void LoadBitmap();
  void Changed() {
    if (OnChanged) OnChanged();
  }

  // Where resource pictures come from: the bytes of a .bmp by name. The
  // default (also restored by null) reads "pictures/" + name + ".bmp" of the resources.
  static void SetResourceLoader(std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)> loader);

private:
  TColor endColor_ = clBlack;
  std::string bitmapName_;
  TGradientStyle style_ = gsNone;
  float scale_ = 1.0f;
  std::unique_ptr<TZBitmap> bitmap_;
};
