// Stretching the 2D design's off-screen pictures to the zoom, cut into row
// bands of the destination, one worker each. Every band uses the same
// mapping of the whole picture, so the result does not depend on the band
// count: no seam where one band ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A 32-bit ARGB picture, rows top-down.
struct TDesignPixels {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  void Resize(int width, int height, std::uint32_t fill);
  // The new size without a fill: pixels are left as they were, to be drawn over.
  void Reshape(int width, int height);
  std::uint32_t& At(int x, int y) { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

// Rows of 32-bit pixels, one after the other, that someone else holds: a
// picture drawn where it is shown instead of copied there.
struct TDesignPixelsView {
  std::uint32_t* Bits = nullptr;
  int Width = 0, Height = 0;
  TDesignPixelsView() = default;
  TDesignPixelsView(std::uint32_t* bits, int width, int height) : Bits(bits), Width(width), Height(height) {}
  TDesignPixelsView(TDesignPixels& pixels) : Bits(pixels.Pixels.data()), Width(pixels.Width), Height(pixels.Height) {}
  std::uint32_t& At(int x, int y) const { return Bits[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

// Fills out[0 .. width - 1] with source row y; called from the workers, so
// it must only read shared state.
using TRowSource = std::function<void(int y, std::uint32_t* out)>;

// Optional: source rows of the same key hold the same pixels (a fabric's
// picks of one weft colour and one weave row), so one is filtered for all.
using TRowKey = std::function<std::int64_t(int y)>;

// Draws a source of sourceWidth x sourceHeight stretched into the rectangle
// (left, top, width, height) of destination. Draft: box filtering of the
// image kit's resampler; otherwise each destination pixel takes the source
// pixel under it (x * sourceWidth div width), so cells stay whole. With a
// background, every destination pixel that the stretch leaves is set to it,
// as a destination filled with it beforehand would be.
void ResampleInBands(int sourceWidth, int sourceHeight, const TRowSource& source, TDesignPixelsView destination, int left,
                     int top, int width, int height, int bands, bool draft, const TRowKey& key = {},
                     std::optional<std::uint32_t> background = {});
void ResampleInBands(const TDesignPixels& source, TDesignPixels& destination, int left, int top, int width, int height,
                     int bands, bool draft);
