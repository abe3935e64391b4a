// A very large picture kept as a JPEG in memory: encoded from strips that
// are asked for on demand (16 rows each), and decoded a region at a time at
// full, half, quarter or eighth scale, so that neither side ever holds the
// whole picture's pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr int JpegStripRows = 16;

// strip(top, rows, bgra) fills rows x width x 4 bytes (blue, green, red,
// alpha; top row first) of the picture rows top..top+rows-1. Throws
// EFileError when the encoder fails (the strip provider may throw too).
using TJpegStripSource = std::function<void(int top, int rows, std::uint8_t* bgra)>;
std::vector<std::uint8_t> EncodeJpegFromStrips(int width, int height, int quality, const TJpegStripSource& strip);

// The picture's size at 1 / denominator (1, 2, 4 or 8); false when the bytes
// are not a JPEG.
bool JpegScaledSize(std::span<const std::uint8_t> jpeg, int denominator, int& width, int& height);

// The pixels of the region (left, top, width, height) of the picture at
// 1 / denominator, clipped to it, as rows of width x 4 bytes (blue, green,
// red, 255). False when nothing could be decoded.
struct TJpegRegion {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Bgra;
};
bool DecodeJpegRegion(std::span<const std::uint8_t> jpeg, int denominator, int left, int top, int width, int height,
                      TJpegRegion& out);
