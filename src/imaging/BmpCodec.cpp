// 32-bit .bmp files for the picture saver: bottom-up BI_RGB rows with the
// resolution in pixels per metre.
#include <cmath>
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "platform/BinaryStream.h"

namespace picture {

std::vector<std::uint8_t> WriteBmp(const TPixels32& p, int dpiX, int dpiY) {
  // 4ull makes the product 64-bit, so the test below sees the true size before it is cut to the
  // header's 32-bit fields. 54 is the 14-byte file header plus the 40-byte info header.
  std::uint64_t image = 4ull * p.Width * p.Height;
  if (image + 54 > 0xFFFFFFFFull) throw EStreamError("Picture too large for a .bmp file", 0);
  TBinaryWriter w;
  w.WriteU8('B');
  w.WriteU8('M');
  w.WriteU32(static_cast<std::uint32_t>(54 + image));
  w.WriteU32(0);
  w.WriteU32(54);
  w.WriteU32(40);
  w.WriteI32(p.Width);
  // A positive height marks rows stored bottom-up, which the loop from the last row down has to
  // match.
  w.WriteI32(p.Height);
  w.WriteU16(1);
  w.WriteU16(32);
  w.WriteU32(0);
  w.WriteU32(static_cast<std::uint32_t>(image));
  // 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811.
  w.WriteI32(static_cast<std::int32_t>(std::lround(dpiX / 0.0254)));
  w.WriteI32(static_cast<std::int32_t>(std::lround(dpiY / 0.0254)));
  w.WriteU32(0);
  w.WriteU32(0);
  w.Bytes().reserve(54 + image);
  for (int y = p.Height - 1; y >= 0; --y) w.WriteBytes(p.Row(y), 4ull * p.Width);
  return w.Take();
}

}  // namespace picture
