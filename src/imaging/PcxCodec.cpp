// 24-bit .pcx files for the picture saver: version 5, three colour planes of
// eight bits, each plane's line run-length coded on its own, as every
// PaintBrush reader expects.
#include <algorithm>

#include "imaging/PictureCodecs.h"
#include "platform/BinaryStream.h"

namespace picture {

namespace {

// Runs of up to 63 equal bytes; a single byte of 0xC0 or more needs a run of one.
void WritePcxRuns(TBinaryWriter& w, const std::uint8_t* line, int count) {
  for (int x = 0; x < count;) {
    int run = 1;
    while (x + run < count && run < 63 && line[x + run] == line[x]) ++run;
    if (run > 1 || line[x] >= 0xC0) w.WriteU8(std::uint8_t(0xC0 | run));
    w.WriteU8(line[x]);
    x += run;
  }
}

}  // namespace

std::vector<std::uint8_t> WritePcx(const TPixels32& p, int dpiX, int dpiY) {
  if (p.Width > 0xFFFF || p.Height > 0xFFFF) throw EStreamError("Picture too large for a .pcx file", 0);
  const int lineBytes = (p.Width + 1) & ~1;  // each plane's line holds an even count of bytes
  const auto dpi = [](int v) { return std::uint16_t(std::clamp(v, 0, 0xFFFF)); };
  TBinaryWriter w;
  w.WriteU8(0x0A);  // ZSoft
  w.WriteU8(5);     // version 3.0 with a 24-bit image
  w.WriteU8(1);     // run-length coded
  w.WriteU8(8);     // bits per pixel and plane
  w.WriteU16(0);
  w.WriteU16(0);
  w.WriteU16(std::uint16_t(p.Width - 1));
  w.WriteU16(std::uint16_t(p.Height - 1));
  w.WriteU16(dpi(dpiX));
  w.WriteU16(dpi(dpiY));
  for (int i = 0; i < 48; ++i) w.WriteU8(0);  // the 16-colour palette, unused
  w.WriteU8(0);
  w.WriteU8(3);  // red, green and blue planes
  w.WriteU16(std::uint16_t(lineBytes));
  w.WriteU16(1);  // colour
  w.WriteU16(0);
  w.WriteU16(0);
  for (int i = 0; i < 54; ++i) w.WriteU8(0);
  std::vector<std::uint8_t> plane(std::size_t(lineBytes), 0);
  for (int y = 0; y < p.Height; ++y) {
    const std::uint8_t* row = p.Row(y);
    for (int channel : {2, 1, 0}) {  // the rows hold blue, green, red
      for (int x = 0; x < p.Width; ++x) plane[std::size_t(x)] = row[x * 4 + channel];
      WritePcxRuns(w, plane.data(), lineBytes);
    }
  }
  return w.Take();
}

}  // namespace picture
