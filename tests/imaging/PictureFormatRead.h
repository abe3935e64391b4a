// A file's bytes read through the registered picture format of that id, and
// a pixel of the 24-bit result, for the picture-format tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../document/DesignFileBytes.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"

namespace picturebytes {

struct TPicRead {
  bool Ok = false;
  std::shared_ptr<TZDataBitMap> Map = std::make_shared<TZDataBitMap>();
  TPictureIOParams Params;
};

inline TPicRead ReadPic(std::int32_t id, const TBytes& bytes, bool previewOnly = false) {
  TPicRead r;
  const TPictureFileFormat* f = FindPictureFormatById(id);
  EXPECT_NE(f, nullptr);
  if (f) r.Ok = ReadPictureWithFormat(*f, bytes, *r.Map, r.Params, previewOnly);
  return r;
}

// 0xRRGGBB of the pixel (x, y from the top).
inline std::uint32_t PicRgb(const TZDataBitMap& m, int x, int y) {
  const std::uint8_t* p = m.Rows()[std::size_t(y)] + 3 * x;
  return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

}  // namespace picturebytes
