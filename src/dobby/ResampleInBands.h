// Stretching the 2D design's off-screen pictures to the zoom, cut into row
// bands of the destination, one worker each. Every band uses the same
// mapping of the whole picture, so the result does not depend on the band
// count: no seam where one band ends.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A 32-bit ARGB picture, rows top-down.
struct TDesignPixels {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  void Resize(int width, int height, std::uint32_t fill);
  std::uint32_t& At(int x, int y) { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

// Fills out[0 .. width - 1] with source row y; called from the workers, so
// it must only read shared state.
using TRowSource = std::function<void(int y, std::uint32_t* out)>;

// Draws a source of sourceWidth x sourceHeight stretched into the rectangle
// (left, top, width, height) of destination. Draft: box filtering of the
// image kit's resampler; otherwise each destination pixel takes the source
// pixel under it (x * sourceWidth div width), so cells stay whole.
void ResampleInBands(int sourceWidth, int sourceHeight, const TRowSource& source, TDesignPixels& destination, int left,
                     int top, int width, int height, int bands, bool draft);
void ResampleInBands(const TDesignPixels& source, TDesignPixels& destination, int left, int top, int width, int height,
                     int bands, bool draft);
