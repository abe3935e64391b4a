// The image list behind every context menu and tool bar of the view kit:
// glyphs with their transparent colour taken out, and the names they were
// looked up by. Glyph and cursor pictures ship as XPM text in the resources.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/zview/ZViewTypes.h"

class TZGlyphList {
public:
  // The picture with every pixel of maskColor (0x00RRGGBB) made transparent;
  // returns the new index.
  int Add(const TZGraphic& picture, std::uint32_t maskColor);
  int Count() const { return static_cast<int>(images_.size()); }
  const TZGraphic& Image(int index) const { return *images_[static_cast<std::size_t>(index)]; }
  void Clear() { images_.clear(); }

private:
  std::vector<std::shared_ptr<const TZGraphic>> images_;
};

// An XPM picture ("w h colours chars [hotX hotY]", colours as #RRGGBB or
// None); null when the text is not one. hotX and hotY get the hot spot, -1
// when the picture has none.
std::shared_ptr<TZGraphic> ReadXpm(std::string_view text, int* hotX = nullptr, int* hotY = nullptr);
