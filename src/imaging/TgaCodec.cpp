// 24-bit .tga files for the picture saver: run-length coded true colour
// (image type 10), rows from the top down with the top-left origin flag
// (readers that ignore the flag read it the right way up too), packets
// never crossing a row, and the version 2 footer.
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "platform/BinaryStream.h"

namespace picture {

namespace {

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 3) == 0; }

void WriteTgaRow(TBinaryWriter& w, const std::uint8_t* row, int width) {
  for (int x = 0; x < width;) {
    const std::uint8_t* at = row + x * 4;
    int run = 1;
    while (x + run < width && run < 128 && SamePixel(at, row + (x + run) * 4)) ++run;
    if (run > 1) {
      w.WriteU8(std::uint8_t(0x80 | (run - 1)));
      w.WriteBytes(at, 3);
      x += run;
      continue;
    }
    // A raw packet up to the next pair of equal pixels.
    int raw = 1;
    while (x + raw < width && raw < 128 &&
           !(x + raw + 1 < width && SamePixel(row + (x + raw) * 4, row + (x + raw + 1) * 4)))
      ++raw;
    w.WriteU8(std::uint8_t(raw - 1));
    for (int i = 0; i < raw; ++i) w.WriteBytes(row + (x + i) * 4, 3);
    x += raw;
  }
}

}  // namespace

std::vector<std::uint8_t> WriteTga(const TPixels32& p) {
  if (p.Width > 0xFFFF || p.Height > 0xFFFF) throw EStreamError("Picture too large for a .tga file", 0);
  TBinaryWriter w;
  w.WriteU8(0);   // no identification field
  w.WriteU8(0);   // no colour map
  w.WriteU8(10);  // run-length coded true colour
  for (int i = 0; i < 5; ++i) w.WriteU8(0);
  w.WriteU16(0);
  w.WriteU16(0);
  w.WriteU16(std::uint16_t(p.Width));
  w.WriteU16(std::uint16_t(p.Height));
  w.WriteU8(24);
  w.WriteU8(0x20);  // top-left origin, no alpha bits
  for (int y = 0; y < p.Height; ++y) WriteTgaRow(w, p.Row(y), p.Width);
  w.WriteU32(0);  // no extension area
  w.WriteU32(0);  // no developer directory
  static const char signature[] = "TRUEVISION-XFILE.";
  w.WriteBytes(reinterpret_cast<const std::uint8_t*>(signature), sizeof signature);
  return w.Take();
}

}  // namespace picture
