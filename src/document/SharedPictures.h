// The pictures and work images that start-up makes once and the simulation,
// the fabric files and the reports share: work bitmaps, the crinkle and
// fibre textures, the blend overlay, the crossing-yarn arrows, thumbnails
// and previews, and one picture per design colour.
#pragma once

#include <array>
#include <memory>

#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"

struct TSharedPictures {
  std::array<TDibImage, 2> WorkBitmaps;
  std::array<TDibImage, 4> WorkDibs;
  std::array<TZBitmap, 4> CrinkleTextures;
  std::array<std::unique_ptr<TZDataBitMap>, 4> CrinkleDataBitmaps;
  TDibImage FibreTexture;      // 8-bit grey, ten times the resource's size
  TDibImage Jc6Overlay;        // 32-bit, drawn blended
  TDibImage ArrowUp, ArrowDown, ArrowLeft, ArrowRight;
  TDibImage LoadedPreviewPicture, LoadedThumbnail;
  TDibImage DefaultThumbnail, DefaultPreviewPicture;
  std::array<std::shared_ptr<TDibImage>, 256> DesignColourPictures;
};
