// Binary portable bitmaps for the picture saver: colour (P6), grey (P5) or
// black and white (P4), rows from the top. Grey is the Rec. 601 luma, and
// a pixel is black in a bitmap when its grey is below the middle.
#include <string>

#include "imaging/PictureCodecs.h"
#include "platform/BinaryStream.h"

namespace picture {

std::uint8_t PictureGrey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint8_t((299u * red + 587u * green + 114u * blue + 500u) / 1000u);
}

std::vector<std::uint8_t> WritePnm(const TPixels32& p, TPnmKind kind) {
  const char* magic = kind == TPnmKind::Colour ? "P6" : kind == TPnmKind::Grey ? "P5" : "P4";
  std::string head = std::string(magic) + "\n" + std::to_string(p.Width) + " " + std::to_string(p.Height) + "\n";
  if (kind != TPnmKind::BlackAndWhite) head += "255\n";
  TBinaryWriter w;
  w.WriteBytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
  std::vector<std::uint8_t> line;
  for (int y = 0; y < p.Height; ++y) {
    const std::uint8_t* row = p.Row(y);
    line.assign(kind == TPnmKind::Colour ? std::size_t(p.Width) * 3
                : kind == TPnmKind::Grey ? std::size_t(p.Width)
                                         : (std::size_t(p.Width) + 7) / 8,
                0);
    for (int x = 0; x < p.Width; ++x) {
      const std::uint8_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
      switch (kind) {
        case TPnmKind::Colour:
          line[std::size_t(x) * 3] = r;
          line[std::size_t(x) * 3 + 1] = g;
          line[std::size_t(x) * 3 + 2] = b;
          break;
        case TPnmKind::Grey: line[std::size_t(x)] = PictureGrey(r, g, b); break;
        case TPnmKind::BlackAndWhite:
          // A set bit is black; the first pixel is the high bit.
          if (PictureGrey(r, g, b) < 128) line[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
          break;
      }
    }
    w.WriteBytes(line.data(), line.size());
  }
  return w.Take();
}

}  // namespace picture
